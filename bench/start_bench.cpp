// The pieces of the way to the first frame that need no window: the first scene (the loader)
// read into a session, and the glyph atlas readied for it (both fonts read, the loader's letters
// made), which a thread does while the window opens. That thread must finish before the window
// and its context are up (about 60 to 80 ms on a software renderer) for none of it to be waited
// for. And the window's GLX context (an X display, no window): what the driver's loading thread
// does once the driver is loaded (the first iteration loads it), while SDL starts; on a software
// renderer that thread is the longest way to the first frame. bench/window_figures measures the
// whole start.
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "backend/sdl/platform.h"
#include "backend/sdl/text.h"
#include "backend/sdl/virtual_display.h"
#include "backend/sdl/window_x11.h"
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

void BM_GlxContext(benchmark::State& state) {
    static glyph::sdl::VirtualDisplay display;
    if (!display.ready()) {
        state.SkipWithError(("no X server: " + display.problem()).c_str());
        return;
    }
    // One kept all along: an X server whose last client leaves starts afresh, and the next to
    // connect waits for that (tens of milliseconds), which a game's start never meets.
    const std::unique_ptr<glyph::sdl::GlxContext> kept = glyph::sdl::GlxContext::make();
    if (!kept) {
        state.SkipWithError("GLX makes no ES 3.0 context here");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<glyph::sdl::GlxContext> context = glyph::sdl::GlxContext::make();
        benchmark::DoNotOptimize(context.get());
    }
}
BENCHMARK(BM_GlxContext)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
