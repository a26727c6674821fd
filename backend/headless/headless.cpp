#include "backend/headless/headless.h"

#include "backend/session/session.h"

namespace glyph {
namespace {
constexpr double kDefaultSeconds = 10;   // a run with neither --seconds nor --frames
}

int runHeadless(const RunOptions& options) {
    return runProgram([&] {
        const long frames = runFrames(options, kDefaultSeconds);
        GameSession session(options);
        const double dt = 1.0 / options.fps;
        for (long f = 0; f < frames; ++f) session.frame(dt);
        endRun(session, options);
        return 0;
    });
}

} // namespace glyph
