/*
 * Turns GLSL source text into a linked GL program, or throws with the driver's log. BuildProgram
 * runs Compile for the vertex stage and then the fragment stage; in Emscripten builds Compile
 * first passes the source through ForGles. A GL context must be current, and the caller owns the
 * returned program.
 */
#include "platform/desktop/gl_api.h"

#include <stdexcept>
#include <vector>

namespace desktop {
namespace {

#ifdef __EMSCRIPTEN__
// "#version 330 core" becomes "#version 300 es" with default precisions; the rest of GLSL 3.30 the
// painters use (layout locations, in/out, texture()) reads the same in GLSL ES 3.00.
std::string ForGles(const char* src) {
  std::string s(src);
  const std::string desktop = "#version 330 core";
  const size_t at = s.find(desktop);
  // Source without this exact version line passes through unchanged.
  if (at != std::string::npos)
    s.replace(at, desktop.size(), "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;");
  return s;
}
#endif

GLuint Compile(const char* name, GLenum type, const char* source) {
#ifdef __EMSCRIPTEN__
  // A named string, because src points into it until glShaderSource has copied the text.
  const std::string gles = ForGles(source);
  const char* src = gles.c_str();
#else
  const char* src = source;
#endif
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The extra zero byte keeps the log a valid C string even when the reported length is 0.
    std::vector<char> log(size_t(len) + 1, 0);
    glGetShaderInfoLog(s, len, nullptr, log.data());
    glDeleteShader(s);
    throw std::runtime_error(std::string("GL: shader '") + name + "' does not compile: " + log.data());
  }
  return s;
}

}  // namespace

GLuint BuildProgram(const char* name, const char* vs, const char* fs) {
  GLuint v = Compile(name, GL_VERTEX_SHADER, vs);
  GLuint f = Compile(name, GL_FRAGMENT_SHADER, fs);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Still attached, the shaders are only marked here; GL frees them when the program is deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> log(size_t(len) + 1, 0);
    glGetProgramInfoLog(p, len, nullptr, log.data());
    glDeleteProgram(p);
    throw std::runtime_error(std::string("GL: program '") + name + "' does not link: " + log.data());
  }
  return p;
}

}  // namespace desktop
