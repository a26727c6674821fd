#include "backend/headless/headless.h"

#include <cmath>
#include <cstdio>
#include <iostream>

#include "backend/session/session.h"

namespace glyph {

int runHeadless(const RunOptions& options) {
    try {
        GameSession session(options);
        const double dt = 1.0 / options.fps;
        long frames = options.frames;
        if (frames < 0) frames = static_cast<long>(std::llround((options.seconds >= 0 ? options.seconds : 10.0) * options.fps));
        for (long f = 0; f < frames; ++f) session.frame(dt);
        if (options.dump) std::cout << session.dump().dump(2) << "\n";
        std::cout.flush();
        return 0;
    } catch (const StartError& e) {
        std::fflush(stdout);
        std::cerr << "glyphrun: " << e.message << "\n";
        return 2;
    }
}

} // namespace glyph
