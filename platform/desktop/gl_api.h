#pragma once
// OpenGL 3.3 core entry points. Mesa's libGL exports every core function, so the prototypes are
// enough and no loader is needed.

#ifdef __EMSCRIPTEN__
// The browser build: WebGL2 through OpenGL ES 3.0. BuildProgram turns the GLSL 3.30 sources into
// GLSL ES 3.00, so the painters keep one set of shaders.
#include <GLES3/gl3.h>
#else
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#endif

#include <string>

namespace desktop {

// Compiles and links a vertex + fragment program; throws std::runtime_error with the driver's log.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

}  // namespace desktop
