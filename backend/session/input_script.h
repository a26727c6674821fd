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
// Object paths may hold spaces and parentheses ("aj (1)"); quote one to keep it in one piece.
// An event applies at the first frame whose real time is at or after T.
#include <string>
#include <vector>

#include "backend/session/field_path.h"

namespace glyph {

struct InputEvent {
    enum Kind { Down, Move, Up, Tap, Draw, Click, Type, Set } kind;
    double time = 0;
    int line = 0;
    int x = 0, y = 0;
    std::string codes;      // draw
    float size = 0;         // draw
    double duration = 0;    // draw
    std::string target;     // click, type: object path
    std::string text;       // type: the text; set: the value as written
    std::optional<FieldPath> path;   // set
};

struct InputScript {
    std::vector<InputEvent> events;   // in time order (stable for equal times)

    // Throws std::runtime_error("input line N: ...") for a line it cannot read.
    static InputScript parse(const std::string& text);
    static InputScript load(const std::string& file);
    // Expands each draw into down, moves and up at the frames of a run at `fps`.
    void expandStrokes(double fps);
};

} // namespace glyph
