#pragma once
// Small helpers around GLES shader programs, for the renderer's own use.
#include <string>

#include <GLES3/gl3.h>

namespace glyph::sdl {

// Compiles and links a program; throws std::runtime_error with the driver's log on failure.
GLuint buildProgram(const char* name, const std::string& vertexSource, const std::string& fragmentSource);

} // namespace glyph::sdl
