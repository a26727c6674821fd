#pragma once
// The X11 side of the window: its size as the X server has it, and the GL ES context the window
// draws through on X11 (GLX: with Mesa's software renderer it hands each frame to the X server
// through shared memory).
#include <memory>
#include <optional>

#include <SDL2/SDL.h>
#include <glm/vec2.hpp>

namespace glyph::sdl {

// The size of a window as the X server has it, for the window whose GL context draws through GLX
// (where EGL cannot be asked about the surface): the driver sizes its buffers by the same figure.
// Empty when the window is not an X11 window or the server does not answer.
std::optional<glm::ivec2> x11WindowSize(SDL_Window* window);

// Lets Xlib be used on two threads at once, each with a display of its own (the window's GLX
// context is made on another thread while SDL opens its display): Xlib then guards its shared
// tables (Xlib from 1.8 on does so by itself). Comes before any other Xlib call of the program;
// does nothing without X11.
void allowXlibOnThreads();

// An OpenGL ES 3.0 context made through GLX on an X connection of its own, for a window SDL
// opens without GL of its own (SDL would load GLX and make and drop a context of its own first,
// only to learn what the driver offers). The context needs no window to be made, so it can be
// made on another thread while SDL starts, and is then handed to the window's thread: release()
// it where it was made, attach() it where it draws. Its connection is used by one thread at a
// time, the one the context is current on; SDL's own connection is never touched.
class GlxContext {
public:
    // The connection, GLX and the context, current on no surface on the calling thread; null where
    // there is no X display, no GLX, or GLX makes no ES 3.0 context. A double-buffered RGB
    // framebuffer with 8 bits a colour, a 24-bit depth and an 8-bit stencil, not multisampled.
    static std::unique_ptr<GlxContext> make();
    ~GlxContext();
    GlxContext(const GlxContext&) = delete;
    GlxContext& operator=(const GlxContext&) = delete;

    // The X visual a window needs for the context to draw into it.
    unsigned long visualId() const;
    // Makes the context current nowhere on the calling thread, so that another can take it.
    void release();
    // Makes the context current on the calling thread, drawing into the window (an X11 window of
    // the visual above); false when it cannot.
    bool attach(SDL_Window* window);
    void setSwapInterval(int interval);
    void swap();

    struct Parts;

private:
    explicit GlxContext(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

} // namespace glyph::sdl
