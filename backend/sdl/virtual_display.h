#pragma once
// An X display for window tests and benchmarks on machines without a screen: when DISPLAY is
// unset, starts Xvfb on a free display number (1080 x 1920, 24 bits) and points DISPLAY at it;
// the destructor stops that Xvfb again. With DISPLAY already set it does nothing.
//
//   VirtualDisplay display;
//   if (!display.ready()) GTEST_SKIP() << display.problem();
#include <string>

#include <sys/types.h>

namespace glyph::sdl {

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }  // why there is no display
    bool started() const { return server_ > 0; }             // true when this object runs Xvfb

private:
    bool tryStart(int number);

    pid_t server_ = -1;
    std::string problem_;
};

} // namespace glyph::sdl
