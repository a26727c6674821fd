// glyphrun: reads the command line, picks the backend and runs the game.
#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>

#include "backend/headless/headless.h"
#include "backend/sdl/file_streams.h"
#include "backend/sdl/platform.h"
#include "backend/sdl/sdl_main.h"
#include "backend/session/asset_finder.h"
#include "backend/session/level_check.h"
#include "backend/session/balance.h"
#include "backend/sdl/game_window.h"
#include "backend/session/autoplay.h"
#include "backend/session/options.h"
#include "backend/session/reference.h"
#include "backend/session/session.h"

namespace {

// Option checks whose messages a person can read, and which refuse "nan" and "inf".
CLI::Validator numberCheck(const std::string& expected, const std::function<bool(double)>& fits) {
    // The returned text is the verdict: an empty string accepts the value, anything else is the
    // error shown to the user. Both parameters are captured by value because the validators below
    // are constants that outlive this call.
    return CLI::Validator(
        [expected, fits](std::string& text) -> std::string {
            std::size_t used = 0;
            double value = 0;
            try {
                // stod stops at the first character it can't use and reports the count in used, so
                // "1.5s" gives 1.5 with used 3 of 4 characters and is refused below. It throws on
                // text with no number and on one out of range.
                value = std::stod(text, &used);
            } catch (const std::exception&) {
                used = 0;
            }
            // The finite test comes before fits, since infinity would pass a check such as v >= 0.
            if (used == 0 || used != text.size() || !std::isfinite(value) || !fits(value))
                return "expected " + expected + ", got \"" + text + "\"";
            return {};
        },
        expected);
}

// Takes plain digits only, so "-1", "+5" and "1e3" are refused while leading zeros pass. Both
// bounds are inclusive.
CLI::Validator wholeCheck(const std::string& expected, unsigned long long largest, unsigned long long smallest = 0) {
    return CLI::Validator(
        [expected, largest, smallest](std::string& text) -> std::string {
            // Nineteen digits at most keeps stoull from overflowing: 9999999999999999999 is still
            // below 2 to the 64th. The test must stay first in the condition below, because stoull
            // throws on text with no digits.
            const bool digits = !text.empty() && text.size() <= 19 && text.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoull(text) > largest || std::stoull(text) < smallest)
                return "expected " + expected + ", got \"" + text + "\"";
            return {};
        },
        expected);
}

const CLI::Validator kAtLeastZero = numberCheck("a number of 0 or more", [](double v) { return v >= 0; });
const CLI::Validator kAboveZero = numberCheck("a number above 0", [](double v) { return v > 0; });
const CLI::Validator kChance = numberCheck("a chance from 0 to 1", [](double v) { return v >= 0 && v <= 1; });

// "WxH" in pixels, each side from 1 to 16384 (what a screen or a window can be).
std::optional<std::pair<int, int>> parseScreen(const std::string& text) {
    // Splits at the first x, so "10x20x30" leaves "20x30" as the height, which fails the digit
    // test. A capital X is not a separator.
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return std::nullopt;
    // Returns 0 for a bad side, which is free to mean refusal because a side starts at 1. Five
    // digits at most keeps stoi in range, and "16385" also becomes 0.
    auto side = [](const std::string& digits) -> int {
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
        const int v = std::stoi(digits);
        return v <= 16384 ? v : 0;
    };
    const int w = side(text.substr(0, x)), h = side(text.substr(x + 1));
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::pair{w, h};
}

} // namespace

int main(int argc, char** argv) {
    // Comes first so that allocator thresholds it sets apply to the allocations made after it.
    glyph::sdl::platform::returnLargeBlocks();
    // Every file is read through SDL's file streams, which also reach a phone's packaged assets.
    glyph::useFiles(std::make_shared<glyph::sdl::StreamFiles>());
    glyph::RunOptions o;
    CLI::App app{"Glyphrun: draw the shape on the sign ahead, and your runner clears the obstacle."};
    app.set_version_flag("--version", std::string("glyphrun ") + GLYPH_VERSION);
    // The default is text too, so it goes through parseScreen just like a size the user types.
    std::string screen = "1080x1920";
    app.add_flag("--headless", o.headless, "Run without a window or sound, on a fixed clock");
    app.add_option("--scene", o.scene, "Scene to start in: a build index or a scene file (default 0, the loader)");
    // The option is kept in a variable so that --frames can name it as the one it can't be
    // combined with.
    CLI::Option* seconds =
        app.add_option("--seconds", o.seconds, "Run for this many real seconds, then stop")->check(kAtLeastZero);
    app.add_option("--frames", o.frames, "Run for this many frames, then stop")
        ->check(wholeCheck("a whole number of frames", static_cast<unsigned long long>(glyph::kMostFrames)))
        ->excludes(seconds);
    app.add_option("--fps", o.fps, "Headless frame rate: each frame is exactly 1/FPS seconds (default 60)")
        ->check(kAboveZero);
    // The bound is UINT32_MAX, so a larger seed is refused with a message instead of reaching the
    // conversion.
    app.add_option("--seed", o.seed, "Seed of every random draw, so a run can be repeated exactly")
        ->check(wholeCheck("a whole number from 0 to 4294967295", UINT32_MAX));
    app.add_option("--screen", screen, "Screen size WxH in pixels (default 1080x1920)");
    app.add_option("--prefs", o.prefs, "Preference store file, or :memory: to keep nothing");
    app.add_option("--input", o.input, "Input script: scripted pointer, clicks, typing, field sets; or a replay");
    app.add_option("--record", o.record, "Write what the player does as a replay: an input script that "
                                         "--headless --input repeats frame for frame");
    app.add_option("--watch", o.watches, "Log every change of OBJECTPATH/Component.field (or time.scale)");
    app.add_option("--set", o.sets, "Set PATH=VALUE before the first frame");
    app.add_option("--remove", o.removes,
                   "Remove OBJECTPATH, or OBJECTPATH/Component, at the end of the first frame (fault injection)");
    app.add_flag("--dump", o.dump, "Print every behaviour's fields and the stored preferences at the end");
    app.add_option("--assets", o.assets, "Assets folder (default: $GLYPHRUN_ASSETS, else the one next to the program "
                                         "or in its installed data folder)");
    app.add_flag("--autoplay", o.autoplay, "The player bot plays: presses Play, draws every sign, presses Next or Retry");
    app.add_option("--autoplay-miss", o.autoplayMiss, "The bot's chance of a wrong drawing at a board (default 0)")
        ->check(kChance);
    app.add_option("--autoplay-delay", o.autoplayDelay, "The bot's reaction time in seconds after a sign shows (default 0.4)")
        ->check(kAtLeastZero);
    // Defaults are set before parsing, which overwrites them only if the option is given.
    o.autoplayPoleMiss = 0.2;
    app.add_option("--autoplay-pole-miss", o.autoplayPoleMiss, "The bot's chance of a wrong drawing at a roadside pole board (default 0.2)")
        ->check(kChance);
    // The bonus is on by default and the flag is a negative one, so it lands in skipBonus and is
    // turned round after parsing.
    o.autoplayBonus = true;
    bool skipBonus = false;
    app.add_flag("--autoplay-skip-bonus", skipBonus, "The bot plays no bonus puzzle where a race's menu offers one");
    app.add_flag("--autoplay-shop", o.autoplayShop, "The bot also buys the cheapest character it can afford on each menu, and wears it");
    bool demo = false, hasWindow = false, reference = false;
    app.add_flag("--reference", reference, "Print the designer's reference of every component, made from the "
                                           "behaviours' own declarations, then exit");
    app.add_flag("--demo", demo, "A headless demo race from the loader (what scripts/play runs with no display)");
    app.add_flag("--has-window", hasWindow, "Exit 0 if this build can open a window here, else 1");
    std::vector<std::string> checkFiles;
    app.add_option("--check", checkFiles, "Check level scene files for what the race needs, then exit "
                                          "(0 clean, 1 faults found, 2 a file does not load)");
    int balanceRuns = 0;
    glyph::BalanceSettings balance;
    // The least accepted value is 1, which leaves 0 to mean that the option was not given.
    app.add_option("--balance", balanceRuns, "Play every race N times with the bot at a few miss chances and print "
                                             "the balance report, then exit")
        ->check(wholeCheck("a whole number of runs from 1 to 10000", 10000, 1));
    app.add_option("--balance-csv", balance.csv, "--balance: also write the report as CSV to this file; "
                                                 "--check: warn of shapes this report finds rarely accepted");
    app.add_option("--balance-jobs", balance.jobs, "--balance: races played at once (default: one per core, at most 8)")
        ->check(wholeCheck("a whole number of races from 1 to 64", 64));
    glyph::sdl::WindowRun window;
    std::vector<std::string> shotFiles;
    std::vector<double> shotTimes;
    app.add_flag("--fullscreen", window.fullscreen, "Start the window full screen (F11 toggles it)");
    app.add_flag("--debug-view", window.debugView,
                 "Window: start with the debug view on (trigger volumes, tags, rays, runners; F2 toggles it)");
    app.add_option("--screenshot", shotFiles, "Window: save the frame as a PNG at the matching --at time (repeatable)");
    app.add_option("--at", shotTimes, "Window: real seconds from the start of each --screenshot")
        ->check(kAtLeastZero);
    // The checks made after parse throw the same CLI error type as the parser's own, so a bad
    // --screen and an unknown option both end in the last handler, with one message and exit code
    // 2.
    try {
        app.parse(argc, argv);
        if (skipBonus) o.autoplayBonus = false;
        const auto size = parseScreen(screen);
        if (!size) throw CLI::ValidationError("--screen", "expected WxH from 1x1 to 16384x16384, e.g. 1080x1920, got \"" + screen + "\"");
        std::tie(o.screenWidth, o.screenHeight) = *size;
        // Files and times are paired by position, the first --screenshot with the first --at. The
        // counts must match before the loop, which indexes both lists with the same i.
        if (shotFiles.size() != shotTimes.size())
            throw CLI::ValidationError("--screenshot", "each --screenshot FILE needs one --at SECONDS");
        for (std::size_t i = 0; i < shotFiles.size(); ++i) window.screenshots.push_back({shotFiles[i], shotTimes[i]});
        if (o.headless && !shotFiles.empty())
            throw CLI::ValidationError("--screenshot", "pictures are taken of the window, not with --headless");
    } catch (const CLI::CallForHelp& e) {
        // Help and version requests also derive from ParseError, so their handlers must come
        // before the general one, or asking for help would exit with 2. app.exit prints the text
        // and returns 0.
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "glyphrun: " << e.what() << "\n";
        return 2;
    }
    // These two answers need no assets, so they come before the folder lookup and work without
    // one.
    if (hasWindow) return glyph::sdl::canOpenWindow() ? 0 : 1;
    if (reference) {
        glyph::writeReference(std::cout);
        return 0;
    }
    // A nonzero result ends the program before anything below uses o.assets. The field goes in as
    // the folder asked for on the command line and comes out as the one found.
    const int found = glyph::runProgram([&] {
        glyph::AssetPlaces places = glyph::processAssetPlaces(o.assets);
        // An empty answer leaves the folder that processAssetPlaces filled in.
        if (const std::string folder = glyph::sdl::programFolder(); !folder.empty()) places.programFolder = folder;
        places.packaged = glyph::sdl::platform::packagedAssets();
        o.assets = glyph::findAssets(places);
        return 0;
    });
    if (found != 0) return found;
    // Only an empty setting takes the platform's path, so ":memory:" is kept as typed.
    if (o.prefs.empty()) o.prefs = glyph::sdl::platform::preferencePath();
    // From here the first matching mode wins: check, balance, demo, window, headless. With both
    // --demo and --headless the demo runs, and --balance never opens the window through runWindow.
    if (!checkFiles.empty()) return glyph::runLevelCheck(checkFiles, o.assets, std::cout, std::cerr, balance.csv);
    if (balanceRuns > 0) {
        balance.runs = balanceRuns;
        return glyph::runBalance(o, balance);
    }
    if (demo) return glyph::runDemoRace(o);   // headless, the bot playing, until the first race ends
    if (!o.headless) return glyph::sdl::runWindow(o, window);
    return glyph::runHeadless(o);
}
