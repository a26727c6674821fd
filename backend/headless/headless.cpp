#include "backend/headless/headless.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include "backend/session/session.h"

namespace glyph {

int runHeadless(const RunOptions& options) {
    return runProgram([&] {
        GameSession session(options);
        const double dt = 1.0 / options.fps;
        long frames = options.frames;
        if (frames < 0) frames = static_cast<long>(std::llround((options.seconds >= 0 ? options.seconds : 10.0) * options.fps));
        for (long f = 0; f < frames; ++f) session.frame(dt);
        endRun(session, options);
        return 0;
    });
}

} // namespace glyph
