#include "backend/headless/headless.h"

#include "backend/session/session.h"

namespace glyph {
namespace {
constexpr double kDefaultSeconds = 10;   // a run with neither --seconds nor --frames
}

int runHeadless(const RunOptions& options) {
    return runProgram([&] {
        long frames = runFrames(options, kDefaultSeconds);
        GameSession session(options);
        // A replay runs its recorded frames, each as long as it was, unless told how long to run.
        const std::vector<double>& recorded = session.recordedFrames();
        if (!recorded.empty() && options.seconds < 0 && options.frames < 0) frames = static_cast<long>(recorded.size());
        const double dt = 1.0 / options.fps;
        for (long f = 0; f < frames; ++f)
            session.frame(static_cast<size_t>(f) < recorded.size() ? recorded[static_cast<size_t>(f)] : dt);
        endRun(session, options);
        return 0;
    });
}

} // namespace glyph
