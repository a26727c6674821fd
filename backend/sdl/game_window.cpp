#include "backend/sdl/game_window.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "backend/sdl/device_services.h"
#include "backend/sdl/renderer.h"
#include "backend/sdl/scene_adapter.h"
#include "backend/sdl/sound.h"
#include "backend/sdl/window.h"
#include "backend/sdl/window_input.h"
#include "backend/session/session.h"
#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/input/pointer.h"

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

// The game's screen: the design height, the window's aspect.
void fitScreen(Screen& screen, glm::ivec2 drawable, int height) {
    const glm::ivec2 size = glm::max(drawable, glm::ivec2(1));
    screen.height = height;
    screen.width = std::max(1, static_cast<int>(std::lround(static_cast<double>(height) * size.x / size.y)));
}

double refreshInterval(const Window& window) {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window.handle());
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return 1.0 / mode.refresh_rate;
    return 1.0 / 60.0;
}

class Loop {
public:
    Loop(const RunOptions& options, const WindowRun& run, GameSession& session, Window& window)
        : options_(options), run_(run), session_(session), window_(window), world_(session.world()),
          assets_(world_.service<AssetsDir>().path), services_(provideDesktopServices(world_, assets_)),
          adapter_(meshes_, pictures_), renderer_(meshes_, pictures_), sound_(SoundPlayer::soundFolder(assets_)),
          input_(world_), frameInterval_(refreshInterval(window)) {
        std::sort(run_.screenshots.begin(), run_.screenshots.end(),
                  [](const auto& a, const auto& b) { return a.at < b.at; });
        SDL_StopTextInput();   // SDL starts with text input on; only a focused field wants it
    }

    void run() {
        Clock::time_point last = Clock::now();
        while (!quit_ && !finished()) {
            handleEvents();
            if (paused_) {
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

    glm::ivec2 toScreen(glm::vec2 windowPoint) const {
        const Screen& screen = world_.service<Screen>();
        return windowToScreen(windowPoint, glm::vec2(window_.size()), {screen.width, screen.height});
    }

    // The advert panel takes the tap that closes it, and that finger's moves and release.
    void press(glm::vec2 at) {
        if (services_.adverts->isOpen()) {
            services_.adverts->close();
            swallowing_ = true;
            return;
        }
        input_.press(toScreen(at));
    }
    void drag(glm::vec2 at) {
        if (!swallowing_) input_.drag(toScreen(at));
    }
    void release(glm::vec2 at) {
        if (swallowing_) swallowing_ = false;
        else input_.release(toScreen(at));
    }

    void handleEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (window_.handleEvent(e)) continue;
            switch (e.type) {
            case SDL_QUIT: quit_ = true; break;
            case SDL_WINDOWEVENT: windowEvent(e.window); break;
            case SDL_APP_WILLENTERBACKGROUND: setPaused(true); break;
            case SDL_APP_DIDENTERFOREGROUND: setPaused(false); break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) press({e.button.x, e.button.y});
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) drag({e.motion.x, e.motion.y});
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) release({e.button.x, e.button.y});
                break;
            case SDL_FINGERDOWN:
                if (!finger_) {
                    finger_ = e.tfinger.fingerId;
                    press(fingerPoint(e.tfinger));
                }
                break;
            case SDL_FINGERMOTION:
                if (finger_ == e.tfinger.fingerId) drag(fingerPoint(e.tfinger));
                break;
            case SDL_FINGERUP:
                if (finger_ == e.tfinger.fingerId) {
                    finger_.reset();
                    release(fingerPoint(e.tfinger));
                }
                break;
            case SDL_TEXTINPUT: input_.typeText(e.text.text); break;
            case SDL_KEYDOWN: key(e.key); break;
            default: break;
            }
        }
    }

    glm::vec2 fingerPoint(const SDL_TouchFingerEvent& f) const { return glm::vec2(f.x, f.y) * glm::vec2(window_.size()); }

    void key(const SDL_KeyboardEvent& k) {
        if (!input_.editing()) return;
        switch (k.keysym.sym) {
        case SDLK_BACKSPACE: input_.erase(); break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_ESCAPE: input_.confirm(); break;
        default: break;
        }
    }

    void windowEvent(const SDL_WindowEvent& w) {
        if (w.event == SDL_WINDOWEVENT_MINIMIZED || w.event == SDL_WINDOWEVENT_HIDDEN) setPaused(true);
        if (w.event == SDL_WINDOWEVENT_RESTORED || w.event == SDL_WINDOWEVENT_SHOWN || w.event == SDL_WINDOWEVENT_MAXIMIZED)
            setPaused(false);
    }

    void setPaused(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        sound_.pause(paused);
    }

    void frame(double dt) {
        fitScreen(world_.service<Screen>(), window_.drawableSize(), options_.screenHeight);
        input_.frame();
        session_.frame(dt);
        ++frames_;
        sound_.update(world_);
        services_.adverts->update(session_.realTime());
        if (input_.editing() != (SDL_IsTextInputActive() == SDL_TRUE)) {
            if (input_.editing()) SDL_StartTextInput();
            else SDL_StopTextInput();
        }
        adapter_.fill(world_, list_, input_.feedback(session_.realTime()));
        services_.adverts->draw(list_.ui);
        renderer_.draw(list_, window_.drawableSize());
        takeScreenshots();
        window_.present();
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
    RenderList list_;
    double frameInterval_;
    std::size_t nextShot_ = 0;
    long frames_ = 0;
    bool quit_ = false;
    bool paused_ = false;
    bool swallowing_ = false;
    std::optional<SDL_FingerID> finger_;
};

} // namespace

int runWindow(const RunOptions& options, const WindowRun& run) {
    try {
        return runProgram([&] {
            GameSession session(options);
            std::optional<Window> window;
            try {
                WindowOptions w;
                w.fullscreen = run.fullscreen;
                window.emplace(w);
            } catch (const std::exception& e) {
                std::cerr << "glyphrun: " << e.what() << "\n";
                return 1;
            }
            const bool bounded = options.seconds >= 0 || options.frames >= 0 || !run.screenshots.empty();
            if (invisibleDriver() && !bounded) {
                std::cerr << "glyphrun: no display to show the window on (run with --headless, or take --screenshot pictures)\n";
                return 1;
            }
            Loop loop(options, run, session, *window);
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
