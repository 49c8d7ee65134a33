#pragma once
// OpenGL 3.3 core entry points. Mesa's libGL exports every core function, so the prototypes are
// enough and no loader is needed.

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace desktop {

// Compiles and links a vertex + fragment program; throws std::runtime_error with the driver's log.
GLuint BuildProgram(const char* name, const char* vertexSource, const char* fragmentSource);

}  // namespace desktop
