#pragma once
// What the command line asks of one run of the game.
#include <cstdint>
#include <string>
#include <vector>

namespace glyph {

struct RunOptions {
    bool headless = false;
    std::string scene = "0";          // a build index or a scene file
    double seconds = -1;              // run length; -1: until the window closes (headless: 10 s)
    long frames = -1;
    double fps = 60;                  // headless: each frame is exactly 1/fps real seconds
    std::uint32_t seed = 1;
    int screenWidth = 1080;
    int screenHeight = 1920;
    std::string prefs;                // "" = the user data folder; ":memory:" = nothing kept
    std::string input;                // input script
    std::string record;               // --record: the input script this run writes
    std::vector<std::string> watches; // OBJECTPATH/Component.field or time.scale
    std::vector<std::string> sets;    // PATH=VALUE, applied before the first frame
    std::vector<std::string> removes; // OBJECTPATH or OBJECTPATH/Component, gone after the first frame
    bool dump = false;
    std::string assets;               // "" = the game's own assets folder
    bool autoplay = false;            // the player bot plays (backend/session/autoplay.h)
    double autoplayMiss = 0;          // the bot's chance of a wrong drawing at a board
    double autoplayDelay = 0.4;       // the bot's reaction time in real seconds
    double autoplayPoleMiss = 0;      // the bot's chance of a wrong drawing at a roadside pole board
    bool autoplayBonus = false;       // the bot plays the bonus puzzle where a race's menu offers it
    bool autoplayShop = false;        // the bot buys the cheapest character it can afford, and wears it
};

} // namespace glyph
