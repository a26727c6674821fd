#pragma once
// The game in a window: `glyphrun` without --headless. One GameSession runs on real time (a
// frame per display refresh, vsync), drawn through the scene adapter and the GLES renderer,
// with sound, the desktop's device services, and the mouse or the first finger as the pointer.
//
//   - The window opens at 540 x 960 (portrait), resizable, HiDPI-aware; --fullscreen starts it
//     full screen and F11 (or Alt+Enter) toggles that.
//   - The game's screen keeps the --screen height (1920 by default) and takes the window's
//     aspect, so a 540 x 960 window is the 1080 x 1920 design screen; window coordinates are
//     scaled to it, with y turned to the bottom-left origin.
//   - Minimised, the game pauses: no frames, no game time, no sound.
//   - --input scripts, --watch, --set and --dump work as in headless runs.
//   - Screenshots: each (FILE, SECONDS) pair saves the frame drawn once the run's real time has
//     reached SECONDS as a PNG. Without --seconds or --frames the run ends after the last one.
//   - Where there is no display SDL draws into memory: such a run must end by itself (seconds,
//     frames or screenshots), else it refuses to start.
#include <string>
#include <vector>

#include "backend/session/options.h"

namespace glyph::sdl {

struct WindowRun {
    bool fullscreen = false;
    bool debugView = false;   // start with the debug view on (F2 switches it)
    struct Screenshot {
        std::string file;
        double at = 0;   // real seconds from the start
    };
    std::vector<Screenshot> screenshots;
};

// Returns the exit code: 0 after a completed run, 1 when no window could be opened, 2 (with one
// line on stderr) when the game could not start.
int runWindow(const RunOptions& options, const WindowRun& run);

// Whether an OpenGL ES 3.0 window can be shown here (a hidden probe window, closed at once);
// drawing into memory for want of a display does not count.
bool canOpenWindow();

} // namespace glyph::sdl
