// The pieces of the way to the first frame that need no window: the first scene (the loader)
// read into a session, and the glyph atlas readied for it (both fonts read, the loader's letters
// made), which a thread does while the window opens. That thread must finish before the window
// and its context are up (about 60 to 80 ms on a software renderer) for none of it to be waited
// for. bench/window_figures measures the whole start.
#include <string>

#include <benchmark/benchmark.h>

#include "backend/sdl/platform.h"
#include "backend/sdl/text.h"
#include "backend/session/options.h"
#include "backend/session/session.h"

namespace {

// The labels of the loader's screen.
const std::u32string kRegular = U"Loading...";
const std::u32string kBold = U"GLYPHRUN Draw the sign. Win the race.";

void BM_FirstSceneSession(benchmark::State& state) {
    glyph::RunOptions o;
    o.headless = true;
    o.prefs = ":memory:";
    for (auto _ : state) {
        glyph::GameSession session(o);
        benchmark::DoNotOptimize(&session.world());
    }
}
BENCHMARK(BM_FirstSceneSession)->Unit(benchmark::kMillisecond);

void BM_ReadFonts(benchmark::State& state) {
    for (auto _ : state) {
        glyph::sdl::FontAtlas atlas(glyph::sdl::FontAtlas::regularPath, glyph::sdl::FontAtlas::boldPath,
                                    glyph::sdl::platform::fontFallback());
        benchmark::DoNotOptimize(atlas.pixels().data());
    }
}
BENCHMARK(BM_ReadFonts)->Unit(benchmark::kMillisecond);

void BM_ReadyAtlasForTheLoader(benchmark::State& state) {
    for (auto _ : state) {
        glyph::sdl::FontAtlas atlas(glyph::sdl::FontAtlas::regularPath, glyph::sdl::FontAtlas::boldPath,
                                    glyph::sdl::platform::fontFallback());
        atlas.prepare(false, kRegular);
        atlas.prepare(true, kBold);
        benchmark::DoNotOptimize(atlas.pixels().data());
    }
}
BENCHMARK(BM_ReadyAtlasForTheLoader)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
