/*
 * Turns a vertex and a fragment source into one linked GL program. buildProgram() compiles each
 * stage through compile(), links them and returns the program, which the caller then owns; a
 * failed stage or link deletes its GL objects and throws with the driver's log. A GL context must
 * be current on the calling thread.
 */
#include "backend/sdl/gl_program.h"

#include <stdexcept>
#include <vector>

namespace glyph::sdl {

namespace {

std::string infoLog(GLuint object, bool isProgram) {
    GLint length = 0;
    if (isProgram) {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    // An empty log may report length 0; the single zeroed char kept then still makes a valid empty
    // string.
    std::vector<char> log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    if (isProgram) {
        glGetProgramInfoLog(object, length, nullptr, log.data());
    } else {
        glGetShaderInfoLog(object, length, nullptr, log.data());
    }
    return log.data();
}

GLuint compile(const char* name, GLenum kind, const std::string& source) {
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        // The log belongs to the shader, so it is copied out before the shader is deleted.
        std::string log = infoLog(shader, false);
        glDeleteShader(shader);
        throw std::runtime_error(std::string("shader ") + name + (kind == GL_VERTEX_SHADER ? " (vertex): " : " (fragment): ") + log);
    }
    return shader;
}

} // namespace

GLuint buildProgram(const char* name, const std::string& vertexSource, const std::string& fragmentSource) {
    GLuint vertex = compile(name, GL_VERTEX_SHADER, vertexSource);
    GLuint fragment = 0;
    try {
        fragment = compile(name, GL_FRAGMENT_SHADER, fragmentSource);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them with the program, so a
    // failed link needs just glDeleteProgram.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        std::string log = infoLog(program, true);
        glDeleteProgram(program);
        throw std::runtime_error(std::string("shader ") + name + " (link): " + log);
    }
    return program;
}

} // namespace glyph::sdl
