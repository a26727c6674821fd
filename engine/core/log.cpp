/*
 * Sends each log line to one replaceable sink, prefixed with the clock's text when a clock is set.
 * Both live in function-local statics, so they are ready at first use.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace glyph {
namespace {
Log::Sink& sink() {
    static Log::Sink s = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    };
    return s;
}
Log::Clock& clockFn() {
    static Log::Clock c;
    return c;
}
} // namespace

void Log::write(const std::string& message) {
    const auto& c = clockFn();
    sink()(c ? c() + " " + message : message);
}

void Log::setSink(Sink s) { sink() = std::move(s); }
void Log::setClock(Clock c) { clockFn() = std::move(c); }
const Log::Clock& Log::clock() { return clockFn(); }

// The installed sink holds this, so the capture must stay put; nested captures must end in reverse
// order.
Log::Capture::Capture() : previous_(sink()) {
    sink() = [this](const std::string& line) {
        text_ += line;
        text_ += '\n';
    };
}

Log::Capture::~Capture() { sink() = previous_; }

int Log::Capture::count(const std::string& s) const {
    int n = 0;
    for (auto pos = text_.find(s); pos != std::string::npos; pos = text_.find(s, pos + s.size())) ++n;
    return n;
}

} // namespace glyph
