// How long the track path takes to answer: positions and frames are asked for many times a frame
// (three runners, the camera, props placed along the track), nearest points now and then.
#include "engine/track/spline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// A 600-unit level: 25 control points winding left and right, climbing and dropping.
std::vector<glm::vec3> levelCourse() {
    std::vector<glm::vec3> points;
    for (int i = 0; i < 25; ++i) {
        const float z = 25.0f * float(i);
        points.push_back({12.0f * std::sin(0.4f * float(i)), 3.0f * std::sin(0.9f * float(i)), z});
    }
    return points;
}

std::vector<double> scatteredFractions() {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::vector<double> fractions(1024);
    for (double& f : fractions) f = fraction(random);
    return fractions;
}

// A runner's pace: 5 units/s at 60 frames/s.
void BM_PositionAtRunnerPace(benchmark::State& state) {
    const glyph::Spline track(levelCourse());
    const double perFrame = track.fractionAtDistance(5.0 / 60.0);
    double fraction = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.positionAt(fraction));
        fraction += perFrame;
        if (fraction > 1.0) fraction = 0.0;
    }
}
BENCHMARK(BM_PositionAtRunnerPace);

void BM_PositionAtScattered(benchmark::State& state) {
    const glyph::Spline track(levelCourse());
    const std::vector<double> fractions = scatteredFractions();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.positionAt(fractions[next]));
        next = (next + 1) % fractions.size();
    }
}
BENCHMARK(BM_PositionAtScattered);

void BM_FrameAt(benchmark::State& state) {
    const glyph::Spline track(levelCourse());
    const std::vector<double> fractions = scatteredFractions();
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(track.frameAt(fractions[next]));
        next = (next + 1) % fractions.size();
    }
}
BENCHMARK(BM_FrameAt);

void BM_NearestFraction(benchmark::State& state) {
    const glyph::Spline track(levelCourse());
    const glm::vec3 beside = track.positionAt(0.37) + glm::vec3(1.5f, 0.5f, 0.0f);
    for (auto _ : state) benchmark::DoNotOptimize(track.nearestFraction(beside));
}
BENCHMARK(BM_NearestFraction);

void BM_BuildTrack(benchmark::State& state) {
    const std::vector<glm::vec3> points = levelCourse();
    for (auto _ : state) benchmark::DoNotOptimize(glyph::Spline(points).length());
}
BENCHMARK(BM_BuildTrack);

} // namespace

BENCHMARK_MAIN();
