#include "backend/sdl/window_x11.h"

// Xlib's headers define words such as None, Bool and Status as macros: they stay in this file.
#if defined(GLYPH_X11)
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace glyph::sdl {

std::optional<glm::ivec2> x11WindowSize(SDL_Window* window) {
#if defined(GLYPH_X11) && defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &width, &height, &border, &depth) ||
        width == 0 || height == 0)
        return std::nullopt;
    return glm::ivec2(static_cast<int>(width), static_cast<int>(height));
#else
    (void)window;
    return std::nullopt;
#endif
}

} // namespace glyph::sdl
