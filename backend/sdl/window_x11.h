#pragma once
// The size of a window as the X server has it, for the window whose GL context draws through GLX
// (where EGL cannot be asked about the surface): the driver sizes its buffers by the same figure.
#include <optional>

#include <SDL2/SDL.h>
#include <glm/vec2.hpp>

namespace glyph::sdl {

// Empty when the window is not an X11 window or the server does not answer.
std::optional<glm::ivec2> x11WindowSize(SDL_Window* window);

} // namespace glyph::sdl
