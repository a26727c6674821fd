// The headless runner's clock: how many frames a run takes at which rate, seen in the game time
// the log lines carry, and the runs it refuses before the first frame.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>

#include "backend/headless/headless.h"
#include "engine/core/log.h"

namespace glyph::test {
namespace {

// A runner moving 5 units a second along a 100-unit track: its position changes every frame.
const std::string kTrack = std::string(GLYPH_SOURCE_DIR) + "/tests/engine/physics/fixtures/runner_on_track.json";

RunOptions trackRun() {
    RunOptions o;
    o.headless = true;
    o.scene = kTrack;
    o.prefs = ":memory:";
    o.assets = std::string(GLYPH_SOURCE_DIR) + "/assets";
    o.watches = {"runner/TrackFollower.position"};
    return o;
}

// Keeps what the run writes to stderr.
class ErrorCapture {
public:
    ErrorCapture() : previous_(std::cerr.rdbuf(text_.rdbuf())) {}
    ~ErrorCapture() { std::cerr.rdbuf(previous_); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
    std::string text() const { return text_.str(); }

private:
    std::ostringstream text_;
    std::streambuf* previous_;
};

struct RunLength {
    const char* name;
    double seconds;
    long frames;
    double fps;
    const char* lastFrame;   // the log prefix of the run's last frame
    const char* pastEnd;     // the prefix one frame later, which must not appear
};

class RunLengths : public ::testing::TestWithParam<RunLength> {};

TEST_P(RunLengths, EndAfterTheirLastFrame) {
    RunOptions o = trackRun();
    o.seconds = GetParam().seconds;
    o.frames = GetParam().frames;
    o.fps = GetParam().fps;
    Log::Capture log;
    EXPECT_EQ(runHeadless(o), 0);
    EXPECT_TRUE(log.contains(std::string(GetParam().lastFrame) + " watch runner/TrackFollower.position")) << log.text();
    EXPECT_FALSE(log.contains(GetParam().pastEnd)) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Clock, RunLengths,
    ::testing::Values(RunLength{"Seconds", 0.5, -1, 60, "[f 30 t 0.500]", "[f 31 "},
                      RunLength{"SecondsAtThirtyFps", 2, -1, 30, "[f 60 t 2.000]", "[f 61 "},
                      RunLength{"FramesAtThirtyFps", -1, 45, 30, "[f 45 t 1.500]", "[f 46 "},
                      RunLength{"FramesAtTenFps", -1, 12, 10, "[f 12 t 1.200]", "[f 13 "}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedRun {
    const char* name;
    double seconds;
    long frames;
    double fps;
    const char* message;
};

class RefusedRuns : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(RefusedRuns, ExitTwoWithOneLineAndNoFrame) {
    RunOptions o = trackRun();
    o.seconds = GetParam().seconds;
    o.frames = GetParam().frames;
    o.fps = GetParam().fps;
    Log::Capture log;
    ErrorCapture errors;
    EXPECT_EQ(runHeadless(o), 2);
    EXPECT_EQ(errors.text(), std::string("glyphrun: ") + GetParam().message + "\n");
    EXPECT_FALSE(log.contains("watch")) << log.text();
}

INSTANTIATE_TEST_SUITE_P(
    Clock, RefusedRuns,
    ::testing::Values(RefusedRun{"SecondsAndFrames", 1, 10, 60, "give --seconds or --frames, not both"},
                      RefusedRun{"NoFrameRate", 1, -1, 0, "--fps: expected a number above 0"},
                      RefusedRun{"FrameRateNotANumber", -1, 5, std::nan(""), "--fps: expected a number above 0"},
                      RefusedRun{"TooLong", 1e12, -1, 60,
                                 "a run of 1e+12 s at 60 frames a second is too long (at most 6e+10 frames)"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace glyph::test
