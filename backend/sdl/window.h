#pragma once
// The game window with its OpenGL ES 3.0 context (through EGL, as on a phone).
//
//   Window window;                   // 540 x 960 portrait, resizable, vsync; throws
//                                    // std::runtime_error when no window or context can be had
//   ... renderer.draw(list, window.drawableSize()); window.present();
//
// The window's own surface is not multisampled: a software renderer would pay for every sample
// of every pass, the UI's too, and making the context takes several times as long; the renderer
// multisamples the 3D pass on its own where it is asked to (Renderer::setSceneSamples).
//
// drawableSize() is in real pixels (larger than size() on HiDPI screens). F11 and Alt+Enter
// toggle fullscreen through handleEvent(); the event loop itself belongs to the caller.
#include <optional>
#include <string>

#include <SDL2/SDL.h>
#include <glm/glm.hpp>

namespace glyph::sdl {

struct WindowOptions {
    std::string title = "Glyphrun";
    int width = 540;
    int height = 960;
    bool fullscreen = false;
    bool vsync = true;
};

class Window {
public:
    explicit Window(const WindowOptions& options = {});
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
    std::optional<glm::ivec2> surfaceSize() const;

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    glm::ivec2 windowedSize_;   // what leaving fullscreen returns to
};

} // namespace glyph::sdl
