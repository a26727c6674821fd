#pragma once
// The scripted pointer of headless runs and tests: one event a line, '#' comments (a '#' inside
// double quotes is text), times in real seconds from the start, pixels with the origin at the
// bottom-left.
//   T down X Y | T move X Y | T up | T tap X Y
//   T draw "CODES" X Y SIZE DURATION   a stroke from (X, Y), one straight diagonal segment of SIZE
//                                      pixels per direction code (1 right-up, 2 left-up, 3 left-down,
//                                      4 right-down), spread over DURATION seconds of frames
//   T click OBJECTPATH                 press the button on that object
//   T type OBJECTPATH TEXT             type TEXT into the input field on that object
//   T set PATH VALUE                   set a reflected field (see field_path.h); the value runs to
//                                      the end of the line, so a list may hold spaces: [1, 2, 3]
//   T screen W H                       the game's screen is now W x H pixels (a resized window)
//   T frame SECONDS                    the frame that starts at T lasts SECONDS: a script with
//                                      frame lines sets the length of each frame of a headless
//                                      run, and runs as many frames as it lists
// Object paths may hold spaces and parentheses ("aj (1)"); quote one to keep it in one piece.
// Inside quotes, \" is a quote and \\ a backslash of the text: "Ro \"Bin\"" types Ro "Bin".
// An event applies at the first frame whose real time is at or after T.
//
// A replay (what --record writes) starts with a head of lines without a time, which a headless
// run takes in place of its own options, so it repeats the recorded race:
//   seed N                             the seed of every random draw
//   scene INDEX|FILE                   the scene the run started in
//   screen W H                         the screen size at the start
//   pref KEY VALUE                     a stored preference at the start: a whole number or a
//                                      JSON text string ("Robin")
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/session/field_path.h"

namespace glyph {

struct InputEvent {
    enum Kind { Down, Move, Up, Tap, Draw, Click, Type, Set, Screen } kind;
    double time = 0;
    int line = 0;
    int x = 0, y = 0;       // pointer events; screen: the width and height
    std::string codes;      // draw
    float size = 0;         // draw
    double duration = 0;    // draw
    std::string target;     // click, type: object path
    std::string text;       // type: the text; set: the value as written
    std::optional<FieldPath> path;   // set
};

// What a replay's head says of the run it came from.
struct ReplayHead {
    std::optional<std::uint32_t> seed;
    std::optional<std::string> scene;
    std::optional<std::pair<int, int>> screen;
    std::vector<std::pair<std::string, nlohmann::json>> prefs;   // a number or a string each

    bool present() const { return seed || scene || screen || !prefs.empty(); }
};

struct InputScript {
    std::vector<InputEvent> events;   // in time order (stable for equal times)
    ReplayHead head;
    std::vector<double> frames;       // recorded frame lengths in real seconds, in order

    // Throws std::runtime_error("input line N: ...") for a line it cannot read.
    static InputScript parse(const std::string& text);
    static InputScript load(const std::string& file);
    // Expands each draw into down, moves and up at the frames of a run at `fps`.
    void expandStrokes(double fps);
};

} // namespace glyph
