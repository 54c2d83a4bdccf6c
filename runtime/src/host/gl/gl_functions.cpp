/*
 * Fills the table of OpenGL entry points and offers small helpers that work through it.
 * load_gl_functions must succeed first, since the others call through its pointers. build_program
 * compiles each source with compile_shader, and both turn the driver's status and log into a
 * GlBuildResult through checked.
 */
#include "host/gl/gl_functions.h"

#include <cstdio>
#include <string_view>

#include "base/text.h"

namespace recomp {
namespace {

constexpr gl::Sizei info_log_size = 2048;

// A shader or program whose status is checked: on failure with the first
// min(length, 2048) bytes of its info log (none for a length that is not
// positive).
GlBuildResult checked(gl::Uint name, gl::Enum status_name, void (*get_value)(gl::Uint, gl::Enum, gl::Int*),
                      void (*get_log)(gl::Uint, gl::Sizei, gl::Sizei*, gl::Char*)) {
  // Starts as failure, so a query that writes nothing is not taken for success.
  gl::Int status = 0;
  get_value(name, status_name, &status);
  if (status != 0) return {.name = name, .ok = true, .log = {}};
  char buffer[info_log_size];
  gl::Sizei length = 0;
  get_log(name, info_log_size, &length, buffer);
  std::string log;
  if (length > 0) log.assign(buffer, static_cast<std::size_t>(std::min(length, info_log_size)));
  return {.name = name, .ok = false, .log = std::move(log)};
}

}  // namespace

std::optional<GlFunctions> load_gl_functions(GlProcLoader loader) {
  GlFunctions gl;
#define RECOMP_GL_LOAD(name, result, ...)                                          \
  if (GlProc address = loader(#name)) {                                            \
    gl.name = reinterpret_cast<result (*)(__VA_ARGS__)>(address);                  \
  } else {                                                                         \
    std::fputs("this OpenGL has no " #name "\n", stderr);                          \
    std::fflush(stderr);                                                           \
    return std::nullopt;                                                           \
  }
  // Each list entry expands to one lookup, with its name turned into a string for the loader and
  // its signature used for the cast.
  RECOMP_GL_FUNCTIONS(RECOMP_GL_LOAD)
#undef RECOMP_GL_LOAD
  return gl;
}

std::string gl_get_string(const GlFunctions& gl, gl::Enum name) {
  const std::uint8_t* text = gl.glGetString(name);
  if (text == nullptr) return {};
  return utf8_lossy(reinterpret_cast<const char*>(text));
}

GlBuildResult compile_shader(const GlFunctions& gl, gl::Enum kind, const std::string& source) {
  const gl::Uint shader = gl.glCreateShader(kind);
  const gl::Char* text = source.c_str();
  // With an explicit length the driver does not look for a terminating zero.
  const gl::Int length = static_cast<gl::Int>(source.size());
  gl.glShaderSource(shader, 1, &text, &length);
  gl.glCompileShader(shader);
  return checked(shader, gl::compile_status, gl.glGetShaderiv, gl.glGetShaderInfoLog);
}

GlBuildResult build_program(const GlFunctions& gl, const std::string& vertex_source,
                            const std::string& fragment_source, const std::initializer_list<const char*>& attributes) {
  const gl::Uint program = gl.glCreateProgram();
  for (const auto& [kind, source] : {std::pair{gl::vertex_shader, &vertex_source},
                                     std::pair{gl::fragment_shader, &fragment_source}}) {
    GlBuildResult shader = compile_shader(gl, kind, *source);
    // The result then names the failed shader, not the program, and no link is tried.
    if (!shader.ok) return shader;
    gl.glAttachShader(program, shader.name);
  }
  // Locations count up from 0 in list order. They must be bound before the link, because a binding
  // takes effect only when the program is linked.
  gl::Uint location = 0;
  for (const char* attribute : attributes) gl.glBindAttribLocation(program, location++, attribute);
  gl.glLinkProgram(program);
  return checked(program, gl::link_status, gl.glGetProgramiv, gl.glGetProgramInfoLog);
}

}  // namespace recomp
