#pragma once
// Private to the module: the OpenGL 3.3 core API and the small pieces every GL file of the
// renderer shares. GLVND's libGL exports the core entry points, so declaring them with
// GL_GLEXT_PROTOTYPES is all the loading there is. Only the core profile is used: no
// immediate mode, no fixed-function state, a vertex array bound for every draw.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::render_gl {

// Logs every pending GL error with `where`; debug builds only, as glGetError stalls the
// pipeline on some drivers. Returns whether there was none.
#ifdef NDEBUG
inline bool CheckErrors(std::string_view) {
    return true;
}
#else
bool CheckErrors(std::string_view where);
#endif

// A linked program from GLSL 330 core sources; 0 with the compiler's log in `error`.
GLuint BuildProgram(const char* vertexSource, const char* fragmentSource, std::string_view name,
                    std::string* error);

}  // namespace engine::render_gl
