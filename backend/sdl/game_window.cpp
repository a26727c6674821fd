#include "backend/sdl/game_window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <GLES3/gl3.h>

#include "backend/sdl/debug_view.h"
#include "backend/sdl/device_services.h"
#include "backend/sdl/platform.h"
#include "backend/sdl/render_scale.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/scene_adapter.h"
#include "backend/sdl/sound.h"
#include "backend/sdl/text.h"
#include "backend/sdl/window.h"
#include "backend/sdl/window_events.h"
#include "backend/sdl/window_input.h"
#include "backend/session/session.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/input/pointer.h"
#include "engine/ui/ui.h"

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define GLYPH_DRIVER_ALLOCATIONS_UNCHECKED 1
#endif

namespace glyph::sdl {

namespace {

constexpr double kLongestFrame = 0.25;   // real seconds; a longer stall (a debugger) counts as this

using Clock = std::chrono::steady_clock;

// SDL falls back to drivers that draw into memory when there is no display: a window nobody
// can see, still good for screenshots.
bool invisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    return name == "offscreen" || name == "dummy";
}

// True when GL is drawn by the CPU (Mesa's llvmpipe or softpipe, SwiftShader).
bool softwareRenderer() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string renderer = name ? name : "";
    for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "SwiftShader"})
        if (renderer.find(cpu) != std::string::npos) return true;
    return false;
}

double refreshInterval(const Window& window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window.handle());
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return 1.0 / mode.refresh_rate;
    return 1.0 / 60.0;
}

// Notes a frame that ends with another scene opening.
class SceneOpening : public System {
public:
    void endFrame(World& world) override { opening_ = world.pendingSceneIndex() >= 0; }
    bool opening() const { return opening_; }

private:
    bool opening_ = false;
};

class Loop {
public:
    Loop(const RunOptions& options, const WindowRun& run, GameSession& session, Window& window, std::unique_ptr<FontAtlas> font)
        : options_(options), run_(run), session_(session), window_(window), world_(session.world()),
          assets_(world_.service<AssetsDir>().path), services_(provideDesktopServices(world_, assets_)),
          adapter_(meshes_, pictures_), renderer_(meshes_, pictures_, std::move(font)),
          sound_(SoundPlayer::soundFolder(assets_), DeviceOpening::Later),
          input_(world_), events_(world_, input_, *services_.adverts, options.screenHeight),
          frameInterval_(refreshInterval(window)),
          sceneScale_(RenderScale::fromSettings(assets_, frameInterval_, softwareRenderer())) {
        std::sort(run_.screenshots.begin(), run_.screenshots.end(),
                  [](const auto& a, const auto& b) { return a.at < b.at; });
        renderer_.setSceneSamples(sceneSamplesFromSettings(assets_, softwareRenderer()));
        SDL_StopTextInput();   // SDL starts with text input on; only a focused field wants it
        debugView_.on = run.debugView;
        world_.addSystem(sceneOpening_);
    }

    void run() {
        Clock::time_point last = Clock::now();
        while (!events_.quit() && !finished()) {
            handleEvents();
            if (events_.paused()) {
                SDL_WaitEventTimeout(nullptr, 100);
                last = Clock::now();   // the time spent minimised is not game time
                continue;
            }
            const Clock::time_point now = Clock::now();
            const double dt = std::min(std::chrono::duration<double>(now - last).count(), kLongestFrame);
            last = now;
            frame(dt);
            keepPace(now);
        }
    }

private:
    bool finished() const {
        if (options_.seconds >= 0 && session_.realTime() >= options_.seconds - 1e-9) return true;
        if (options_.frames >= 0 && frames_ >= options_.frames) return true;
        const bool openEnded = options_.seconds < 0 && options_.frames < 0;
        return openEnded && !run_.screenshots.empty() && nextShot_ >= run_.screenshots.size();
    }

    void handleEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (window_.handleEvent(e)) continue;
            if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F2) {
                debugView_.toggle();
                continue;
            }
            events_.handle(e, {window_.size(), window_.drawableSize()});
        }
        if (events_.paused() != soundPaused_) {
            soundPaused_ = events_.paused();
            sound_.pause(soundPaused_);
        }
    }

    void frame(double dt) {
        const Clock::time_point begun = Clock::now();
        fitScreen(world_.service<Screen>(), window_.drawableSize(), options_.screenHeight);
        input_.frame(dt);
        session_.frame(dt);
        const bool sceneOpened = sceneOpening_->opening();
        ++frames_;
        sound_.update(world_);
        services_.adverts->update(session_.realTime());
        if (input_.editing() != (SDL_IsTextInputActive() == SDL_TRUE)) {
            if (input_.editing()) SDL_StartTextInput();
            else SDL_StopTextInput();
        }
        adapter_.fill(world_, list_, input_.feedback(session_.realTime()));
        debugView_.add(world_, list_);
        services_.adverts->draw(list_.ui);
        renderer_.setSceneScale(sceneScale_.scale());
        renderer_.draw(list_, window_.drawableSize());
        takeScreenshots();
        window_.present();
        sceneScale_.frameTook(std::chrono::duration<double>(Clock::now() - begun).count());
        if (frames_ == 1) {
            // Only now: opening the device loads the mixer and its codecs' libraries (tens of
            // them), and while the library loader is busy with those, the GL driver waits for it
            // at each shader it compiles for the first frame.
            sound_.openAside();
            reportFirstFrame();
        }
        // The first frame and a scene's first frame end a burst of frees: the last scene's
        // objects, what the GL driver made to build its programs or to draw what it had not
        // drawn before. What of it the heap keeps between blocks in use would stay resident for
        // nothing until the heap grew into it again.
        if (frames_ == 1 || sceneOpened) platform::returnFreePages();
    }

    // For bench/window_figures: with GLYPHRUN_STARTUP_CLOCK set, the moment the first frame is on
    // the screen, on the clock the script started the program by.
    static void reportFirstFrame() {
        const char* wanted = std::getenv("GLYPHRUN_STARTUP_CLOCK");
        if (!wanted || !*wanted) return;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::fprintf(stderr, "first frame shown: monotonic %lld ns\n",
                     static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    }

    void takeScreenshots() {
        bool captured = false;
        Picture shot;
        while (nextShot_ < run_.screenshots.size() && run_.screenshots[nextShot_].at <= session_.realTime() + 1e-9) {
            const std::string& file = run_.screenshots[nextShot_++].file;
            if (!captured) shot = captureFrame(window_.drawableSize());
            captured = true;
            if (savePng(shot, file)) Log::write("screenshot " + file);
            else std::cerr << "glyphrun: cannot write the screenshot " << file << "\n";
        }
    }

    // Without vsync (a virtual display, a driver that ignores it) frames would run flat out.
    void keepPace(Clock::time_point frameStart) const {
        const auto due = frameStart + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frameInterval_ * 0.95));
        std::this_thread::sleep_until(due);
    }

    const RunOptions& options_;
    WindowRun run_;
    GameSession& session_;
    Window& window_;
    World& world_;
    std::string assets_;
    DesktopServices services_;
    MeshLibrary meshes_;
    PictureLibrary pictures_;
    SceneAdapter adapter_;
    Renderer renderer_;
    SoundPlayer sound_;
    WindowInput input_;
    WindowEvents events_;
    RenderList list_;
    DebugView debugView_;
    double frameInterval_;
    RenderScale sceneScale_;
    std::size_t nextShot_ = 0;
    long frames_ = 0;
    bool soundPaused_ = false;
    std::shared_ptr<SceneOpening> sceneOpening_ = std::make_shared<SceneOpening>();
};

// The letters of the labels the first scene shows, regular and bold: what the first frame will
// want of the glyph atlas, mostly (a behaviour may still change a label before it is drawn).
std::array<std::u32string, 2> firstLetters(const World& world) {
    std::array<std::u32string, 2> letters;
    for (const Text* text : world.findObjectsOfType<Text>())
        if (text->enabled()) letters[text->bold ? 1 : 0] += decodeUtf8(text->text);
    for (std::u32string& l : letters) {
        std::sort(l.begin(), l.end());
        l.erase(std::unique(l.begin(), l.end()), l.end());
    }
    return letters;
}

// Reads the fonts and makes the first scene's glyphs on a thread of its own while the window and
// its context open: no GL there, the renderer uploads the atlas once it has it. A font that cannot
// be read throws from get(), where the renderer would have thrown reading it itself.
std::future<std::unique_ptr<FontAtlas>> readyFont(const World& world) {
    return std::async(std::launch::async, [letters = firstLetters(world)] {
        auto atlas = std::make_unique<FontAtlas>(FontAtlas::regularPath, FontAtlas::boldPath, platform::fontFallback());
        atlas->prepare(false, letters[0]);
        atlas->prepare(true, letters[1]);
        return atlas;
    });
}

} // namespace

int runWindow(const RunOptions& options, const WindowRun& run) {
    try {
        return runProgram([&] {
            DriverPreload driver;   // meanwhile: the scene, the fonts, the video system
            GameSession session(options);
            std::future<std::unique_ptr<FontAtlas>> font = readyFont(session.world());
            std::optional<Window> window;
            try {
                WindowOptions w;
                w.fullscreen = run.fullscreen;
                window.emplace(w, [&driver] { return driver.takeContext(); });
            } catch (const std::exception& e) {
                std::cerr << "glyphrun: " << e.what() << "\n";
                return 1;
            }
            const bool bounded = options.seconds >= 0 || options.frames >= 0 || !run.screenshots.empty();
            if (invisibleDriver() && !bounded) {
                std::cerr << "glyphrun: no display to show the window on (run with --headless, or take --screenshot pictures)\n";
                return 1;
            }
            Loop loop(options, run, session, *window, font.get());
            loop.run();
            endRun(session, options);
            return 0;
        });
    } catch (const std::exception& e) {
        std::cerr << "glyphrun: " << e.what() << "\n";
        return 1;
    }
}

bool canOpenWindow() {
#ifdef GLYPH_DRIVER_ALLOCATIONS_UNCHECKED
    __lsan::ScopedDisabler driverAllocations;
#endif
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    if (invisibleDriver()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    bool ok = false;
    if (SDL_Window* probe = SDL_CreateWindow("Glyphrun", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN)) {
        if (SDL_GLContext context = SDL_GL_CreateContext(probe)) {
            ok = true;
            SDL_GL_DeleteContext(context);
        }
        SDL_DestroyWindow(probe);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return ok;
}

} // namespace glyph::sdl
