#include "platform/desktop/gl_api.h"

#include <stdexcept>
#include <vector>

namespace desktop {
namespace {

GLuint Compile(const char* name, GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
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
