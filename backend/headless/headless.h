#pragma once
#include "backend/session/options.h"

namespace glyph {

// Runs the game with no window and no sound on a fixed clock. Returns the exit code:
// 0 for a completed run, 2 (with one line on stderr) when it could not start.
int runHeadless(const RunOptions& options);

} // namespace glyph
