/*
 * Builds GL programs from source text and, in debug builds, drains and logs pending GL errors.
 * BuildProgram compiles the two stages in turn through Compile, links them and returns a program
 * that the caller then owns. A failure deletes the objects made so far, puts the driver's log in
 * `error` if that is not null, and returns 0. A GL context must be current on the calling thread.
 */
#include "engine/render/gl.h"

#include <fmt/format.h>

#include <vector>

#include "engine/core/log.h"

namespace engine::render_gl {

#ifndef NDEBUG
bool CheckErrors(std::string_view where) {
    bool clean = true;
    // A lost context reports forever; a bound stops the loop.
    for (int i = 0; i < 16; ++i) {
        // Each call returns and clears one recorded error, and several can be waiting, hence the
        // loop.
        const GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        clean = false;
        Log::Error(fmt::format("GL error 0x{:04X} in {}", static_cast<unsigned>(e), where));
    }
    return clean;
}
#endif

namespace {

std::string InfoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // At least one zeroed char, so an object without a log (length 0) still gives a terminated,
    // empty string.
    std::vector<char> text(static_cast<size_t>(std::max(length, 1)));
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

GLuint Compile(GLenum stage, const char* source, std::string_view name, std::string* error) {
    const GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (error)
            *error = fmt::format("the {} shader of \"{}\" does not compile: {}",
                                 stage == GL_VERTEX_SHADER ? "vertex" : "fragment", name,
                                 InfoLog(shader, false));
        // The message above needs the shader's log, so the delete has to come after it.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string_view name,
                    std::string* error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, name, error);
    if (!vs) return 0;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, name, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // While attached, a shader is only marked for deletion; it goes away with the program, so
    // neither outcome of the link has shaders left to free.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (error) *error = fmt::format("\"{}\" does not link: {}", name, InfoLog(program, true));
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

}  // namespace engine::render_gl
