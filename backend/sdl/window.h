#pragma once
// The game window with its OpenGL ES 3.0 context (through EGL, as on a phone; through GLX on X11).
//
//   Window window;                   // 540 x 960 portrait, resizable, vsync; throws
//                                    // std::runtime_error when no window or context can be had
//   ... renderer.draw(list, window.drawableSize()); window.present();
//
// On X11 the window makes its GLX context itself (GlxContext), or takes the one DriverPreload
// made meanwhile, and SDL opens the window without GL of its own; where that cannot be had, and
// in the test build, SDL makes the context (EGL first in the test build).
//
// The window's own surface is not multisampled: a software renderer would pay for every sample
// of every pass, the UI's too, and making the context takes several times as long; the renderer
// multisamples the 3D pass on its own where it is asked to (Renderer::setSceneSamples).
//
// drawableSize() is in real pixels (larger than size() on HiDPI screens). F11 and Alt+Enter
// toggle fullscreen through handleEvent(); the event loop itself belongs to the caller.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <SDL2/SDL.h>
#include <glm/glm.hpp>

#include "backend/sdl/window_x11.h"

namespace glyph::sdl {

struct WindowOptions {
    std::string title = "Glyphrun";
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool vsync = true;
};

// Loading the GL driver is the longest part of opening a window on a desktop: Mesa's driver,
// with LLVM inside it for the software renderer, is tens of milliseconds of mapping and relocating
// libraries. Made before the video system starts, this loads the driver on a thread of its own
// meanwhile, so the window's GLX or EGL finds it loaded; it waits for that thread when it goes.
// Where another EGL than Mesa's is installed (a graphics card maker's own), and on a phone, where
// the system's EGL comes with the app, it loads nothing. On X11 (not in the test build) the thread
// then makes the window's GLX context on a connection of its own, with no window yet, while SDL
// starts its video system on the window's thread: only GLX is called there, no SDL.
class DriverPreload {
public:
    DriverPreload();
    ~DriverPreload();
    DriverPreload(const DriverPreload&) = delete;
    DriverPreload& operator=(const DriverPreload&) = delete;

    // Waits for the thread; the GLX context it made, current nowhere, for the window to take
    // (null where it made none).
    std::unique_ptr<GlxContext> takeContext();

    // The library loaded: Mesa's software driver, in the GL drivers' folder beside the EGL in use
    // (or the first of LIBGL_DRIVERS_PATH, as Mesa reads it); empty on a phone, without EGL, or
    // where another EGL vendor than Mesa is installed (its driver, not Mesa's, is the one used).
    static std::string driverFile();

private:
    std::unique_ptr<GlxContext> made_;
    std::thread loading_;
};

class Window {
public:
    explicit Window(const WindowOptions& options = {});
    // On X11, with the GLX context `glx` gives once SDL's video system has started (the one
    // DriverPreload::takeContext made meanwhile; GlxContext::make above); where it gives none,
    // SDL makes the context.
    Window(const WindowOptions& options, const std::function<std::unique_ptr<GlxContext>()>& glx);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    glm::ivec2 size() const;          // in window units
    glm::ivec2 drawableSize() const;  // in pixels, as the window really is (whoever sized it)
    bool fullscreen() const;
    void setFullscreen(bool on);
    // Takes F11 and Alt+Enter; true when the event was used.
    bool handleEvent(const SDL_Event& event);
    void present();

    SDL_Window* handle() const { return window_; }

private:
    bool openWithGlx(const WindowOptions& options, Uint32 flags, const std::function<std::unique_ptr<GlxContext>()>& glx);
    void watchEvents();
    static int SDLCALL noteEvent(void* window, SDL_Event* event);
    std::optional<glm::ivec2> surfaceSize() const;
    std::optional<glm::ivec2> askSurfaceSize() const;

    SDL_Window* window_ = nullptr;
    Uint32 windowId_ = 0;
    // The real surface's size is asked of the window system (a round trip to the X server) once
    // a frame and again after SDL reports a change to the window, not at every call: a frame asks
    // for it several times, and once for each event it handles.
    mutable std::optional<glm::ivec2> surface_;
    mutable std::atomic<bool> surfaceKnown_{false};
    SDL_GLContext context_ = nullptr;   // SDL's, or
    std::unique_ptr<GlxContext> glx_;   // the window's own
    glm::ivec2 windowedSize_;   // what leaving fullscreen returns to
};

} // namespace glyph::sdl
