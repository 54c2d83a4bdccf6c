// The OpenGL 3.3 core entry points that the presenter and the OpenGL drawing
// of 3D frames call, looked up once by name through a get-proc-address
// function (SDL's loader in the program, EGL's in tests).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "cpu/types.h"

namespace recomp {

namespace gl {
using Enum = std::uint32_t;
using Uint = std::uint32_t;
using Int = std::int32_t;
using Sizei = std::int32_t;
using Float = float;
using Double = double;
using Boolean = std::uint8_t;
using Bitfield = std::uint32_t;
using Char = char;
using Sizeiptr = std::intptr_t;

// glGetError hands back one recorded error per call, so a caller that wants a clean start reads
// until it gets this value.
inline constexpr Enum no_error = 0;
// Every three vertices form a separate triangle; one or two left over at the end draw nothing.
inline constexpr Enum triangles = 0x0004;
// As a blend factor it takes the colour unchanged. With one_minus_src_alpha as the destination
// factor this suits premultiplied colours: source 0.25 with alpha 0.25 over 0.8 gives 0.25 + 0.8 *
// 0.75 = 0.85.
inline constexpr Enum one = 1;
inline constexpr Enum one_minus_src_alpha = 0x0303;
// While this is disabled, draws do not write depth either, whatever glDepthMask says. To write
// depth without comparing, enable it and use the function `always`.
inline constexpr Enum depth_test = 0x0B71;
// The scissor box limits glClear and the destination of glBlitFramebuffer as well as draws, so a
// box left enabled also cuts those.
inline constexpr Enum scissor_test = 0x0C11;
inline constexpr Enum blend = 0x0BE2;
// Each row of an upload starts at a multiple of this, 4 by default. Three rgb pixels of one byte
// per component are 9 bytes, yet the next row is read from byte 12 unless the alignment is set to
// 1.
inline constexpr Enum unpack_alignment = 0x0CF5;
// The same rule for glReadPixels: the target buffer must have room for the padding between rows.
inline constexpr Enum pack_alignment = 0x0D05;
inline constexpr Enum texture_2d = 0x0DE1;
// One byte per component, so a pixel takes 3 bytes as rgb and 4 as rgba or bgra.
inline constexpr Enum unsigned_byte = 0x1401;
inline constexpr Enum rgb = 0x1907;
inline constexpr Enum rgba = 0x1908;
// This and version are names for glGetString, which needs a current context to answer.
inline constexpr Enum renderer = 0x1F01;
inline constexpr Enum version = 0x1F02;
// Usable as a texture filter and as the filter of glBlitFramebuffer. A blit that includes the
// depth buffer accepts only this one.
inline constexpr Enum nearest = 0x2600;
inline constexpr Enum linear = 0x2601;
inline constexpr Enum texture_mag_filter = 0x2800;
// The default minifying filter reads mipmaps, so a texture with only level 0 is incomplete until
// this is changed or texture_max_level is set to 0.
inline constexpr Enum texture_min_filter = 0x2801;
// The wrap mode is set separately for s, the horizontal coordinate, and t, the vertical one; both
// start as repeat.
inline constexpr Enum texture_wrap_s = 0x2802;
inline constexpr Enum texture_wrap_t = 0x2803;
// The sized formats say how the texture is stored; rgb, rgba and bgra say how the caller's pixels
// are laid out.
inline constexpr Enum rgb8 = 0x8051;
inline constexpr Enum rgba8 = 0x8058;
// Blue comes first in memory. With unsigned_byte this matches 32-bit words 0xAARRGGBB on a
// little-endian machine.
inline constexpr Enum bgra = 0x80E1;
// Keeps linear filtering at the border from mixing in texels of the opposite edge, as repeat
// would.
inline constexpr Enum clamp_to_edge = 0x812F;
inline constexpr Enum texture_max_level = 0x813D;
// One 16-bit word per pixel with red in the top five bits: 0xF800 is pure red, 0x07E0 green and
// 0x001F blue. It goes with the format rgb.
inline constexpr Enum unsigned_short_5_6_5 = 0x8363;
// Unit i is texture0 + i for glActiveTexture, whereas a sampler uniform takes the plain number i.
inline constexpr Enum texture0 = 0x84C0;
inline constexpr Enum fragment_shader = 0x8B30;
inline constexpr Enum vertex_shader = 0x8B31;
inline constexpr Enum compile_status = 0x8B81;
inline constexpr Enum link_status = 0x8B82;
// Binding to this target sets both the read and the draw framebuffer; read_framebuffer and
// draw_framebuffer set one and leave the other.
inline constexpr Enum framebuffer = 0x8D40;
// Shares its value with no_error; the parameter it is passed to decides the meaning.
inline constexpr Enum zero = 0;
// The eight comparisons put the incoming depth on the left. Their low three bits combine less (1),
// equal (2) and greater (4): lequal is 0x0203 because 1 + 2 = 3, and notequal is 0x0205 because 1
// + 4 = 5.
inline constexpr Enum never = 0x0200;
inline constexpr Enum less = 0x0201;
inline constexpr Enum equal = 0x0202;
inline constexpr Enum lequal = 0x0203;
inline constexpr Enum greater = 0x0204;
inline constexpr Enum notequal = 0x0205;
inline constexpr Enum gequal = 0x0206;
inline constexpr Enum always = 0x0207;
// As the destination factor, with zero for the source, it multiplies the two colours: 0.5 drawn
// over 0.8 leaves 0.4. The pair dst_color and zero gives the same product.
inline constexpr Enum src_color = 0x0300;
inline constexpr Enum one_minus_src_color = 0x0301;
inline constexpr Enum src_alpha = 0x0302;
inline constexpr Enum dst_color = 0x0306;
inline constexpr Enum one_minus_dst_color = 0x0307;
// Carries a suffix because `float` is a keyword in C++.
inline constexpr Enum float_type = 0x1406;
// The layout of depth pixels in a transfer; depth_component32f is a storage format for them.
inline constexpr Enum depth_component = 0x1902;
// The mipmap filters are valid only for texture_min_filter; texture_mag_filter takes nearest or
// linear.
inline constexpr Enum nearest_mipmap_nearest = 0x2700;
inline constexpr Enum linear_mipmap_linear = 0x2703;
// Only the fraction of the coordinate counts: 1.25 samples at 0.25, and -0.25 at 0.75.
inline constexpr Enum repeat = 0x2901;
// Added to the computed mipmap level, so +1.0 moves to a level of half the size and a negative
// bias sharpens. It can be fractional, hence glTexParameterf.
inline constexpr Enum texture_lod_bias = 0x8501;
// glVertexAttribPointer records the buffer bound here at the time of its call, and its pointer
// argument is then a byte offset into that buffer.
inline constexpr Enum array_buffer = 0x8892;
// A hint for data that is rewritten often and drawn few times; it does not restrict how the buffer
// may be used.
inline constexpr Enum stream_draw = 0x88E0;
// The source of glBlitFramebuffer and of glReadPixels.
inline constexpr Enum read_framebuffer = 0x8CA8;
inline constexpr Enum draw_framebuffer = 0x8CA9;
inline constexpr Enum depth_component32f = 0x8CAC;
// Any other result of glCheckFramebufferStatus means that drawing to the framebuffer or reading
// from it fails with an error.
inline constexpr Enum framebuffer_complete = 0x8CD5;
// Colour attachment i is this value plus i.
inline constexpr Enum color_attachment0 = 0x8CE0;
inline constexpr Enum depth_attachment = 0x8D00;
// The buffer bits can be joined: 0x4100 names colour and depth together. A depth clear has no
// effect while glDepthMask is off.
inline constexpr Bitfield depth_buffer_bit = 0x0100;
inline constexpr Bitfield color_buffer_bit = 0x4000;
}  // namespace gl

// Every entry point: its name, result and parameters, in lookup order.
#define RECOMP_GL_FUNCTIONS(X)                                                                                      \
  X(glViewport, void, gl::Int x, gl::Int y, gl::Sizei width, gl::Sizei height)                                      \
  X(glScissor, void, gl::Int x, gl::Int y, gl::Sizei width, gl::Sizei height)                                       \
  X(glEnable, void, gl::Enum capability)                                                                            \
  X(glDisable, void, gl::Enum capability)                                                                           \
  X(glClearColor, void, gl::Float red, gl::Float green, gl::Float blue, gl::Float alpha)                            \
  X(glClearDepth, void, gl::Double depth)                                                                           \
  X(glClear, void, gl::Bitfield mask)                                                                               \
  X(glColorMask, void, gl::Boolean red, gl::Boolean green, gl::Boolean blue, gl::Boolean alpha)                     \
  X(glDepthMask, void, gl::Boolean flag)                                                                            \
  X(glDepthFunc, void, gl::Enum function)                                                                           \
  X(glBlendFunc, void, gl::Enum source, gl::Enum destination)                                                       \
  X(glGenTextures, void, gl::Sizei count, gl::Uint* textures)                                                       \
  X(glDeleteTextures, void, gl::Sizei count, const gl::Uint* textures)                                              \
  X(glBindTexture, void, gl::Enum target, gl::Uint texture)                                                         \
  X(glActiveTexture, void, gl::Enum unit)                                                                           \
  X(glTexImage2D, void, gl::Enum target, gl::Int level, gl::Int internal_format, gl::Sizei width, gl::Sizei height, \
    gl::Int border, gl::Enum format, gl::Enum type, const void* pixels)                                             \
  X(glTexSubImage2D, void, gl::Enum target, gl::Int level, gl::Int x, gl::Int y, gl::Sizei width, gl::Sizei height, \
    gl::Enum format, gl::Enum type, const void* pixels)                                                             \
  X(glTexParameteri, void, gl::Enum target, gl::Enum name, gl::Int value)                                           \
  X(glTexParameterf, void, gl::Enum target, gl::Enum name, gl::Float value)                                         \
  X(glPixelStorei, void, gl::Enum name, gl::Int value)                                                              \
  X(glReadPixels, void, gl::Int x, gl::Int y, gl::Sizei width, gl::Sizei height, gl::Enum format, gl::Enum type,    \
    void* pixels)                                                                                                   \
  X(glGenFramebuffers, void, gl::Sizei count, gl::Uint* framebuffers)                                               \
  X(glBindFramebuffer, void, gl::Enum target, gl::Uint framebuffer)                                                 \
  X(glFramebufferTexture2D, void, gl::Enum target, gl::Enum attachment, gl::Enum texture_target, gl::Uint texture,  \
    gl::Int level)                                                                                                  \
  X(glCheckFramebufferStatus, gl::Enum, gl::Enum target)                                                            \
  X(glBlitFramebuffer, void, gl::Int source_x0, gl::Int source_y0, gl::Int source_x1, gl::Int source_y1,            \
    gl::Int destination_x0, gl::Int destination_y0, gl::Int destination_x1, gl::Int destination_y1,                 \
    gl::Bitfield mask, gl::Enum filter)                                                                             \
  X(glCreateShader, gl::Uint, gl::Enum kind)                                                                        \
  X(glShaderSource, void, gl::Uint shader, gl::Sizei count, const gl::Char* const* texts, const gl::Int* lengths)   \
  X(glCompileShader, void, gl::Uint shader)                                                                         \
  X(glGetShaderiv, void, gl::Uint shader, gl::Enum name, gl::Int* value)                                            \
  X(glGetShaderInfoLog, void, gl::Uint shader, gl::Sizei size, gl::Sizei* length, gl::Char* log)                    \
  X(glCreateProgram, gl::Uint, void)                                                                                \
  X(glAttachShader, void, gl::Uint program, gl::Uint shader)                                                        \
  X(glBindAttribLocation, void, gl::Uint program, gl::Uint index, const gl::Char* name)                             \
  X(glLinkProgram, void, gl::Uint program)                                                                          \
  X(glGetProgramiv, void, gl::Uint program, gl::Enum name, gl::Int* value)                                          \
  X(glGetProgramInfoLog, void, gl::Uint program, gl::Sizei size, gl::Sizei* length, gl::Char* log)                  \
  X(glUseProgram, void, gl::Uint program)                                                                           \
  X(glGetUniformLocation, gl::Int, gl::Uint program, const gl::Char* name)                                          \
  X(glUniform1i, void, gl::Int location, gl::Int v0)                                                                \
  X(glUniform1f, void, gl::Int location, gl::Float v0)                                                              \
  X(glUniform2f, void, gl::Int location, gl::Float v0, gl::Float v1)                                                \
  X(glUniform3f, void, gl::Int location, gl::Float v0, gl::Float v1, gl::Float v2)                                  \
  X(glUniform4f, void, gl::Int location, gl::Float v0, gl::Float v1, gl::Float v2, gl::Float v3)                    \
  X(glUniform4i, void, gl::Int location, gl::Int v0, gl::Int v1, gl::Int v2, gl::Int v3)                            \
  X(glUniform1fv, void, gl::Int location, gl::Sizei count, const gl::Float* values)                                 \
  X(glGenVertexArrays, void, gl::Sizei count, gl::Uint* arrays)                                                     \
  X(glBindVertexArray, void, gl::Uint array)                                                                        \
  X(glGenBuffers, void, gl::Sizei count, gl::Uint* buffers)                                                         \
  X(glBindBuffer, void, gl::Enum target, gl::Uint buffer)                                                           \
  X(glBufferData, void, gl::Enum target, gl::Sizeiptr size, const void* data, gl::Enum usage)                       \
  X(glEnableVertexAttribArray, void, gl::Uint index)                                                                \
  X(glVertexAttribPointer, void, gl::Uint index, gl::Int size, gl::Enum type, gl::Boolean normalized,               \
    gl::Sizei stride, const void* pointer)                                                                          \
  X(glDrawArrays, void, gl::Enum mode, gl::Int first, gl::Sizei count)                                              \
  X(glGetString, const std::uint8_t*, gl::Enum name)                                                                \
  X(glGetError, gl::Enum, void)

// The table: one member per entry point, named as the entry point.
struct GlFunctions {
// Turns a list entry into a function pointer member, so that glEnable becomes void
// (*glEnable)(gl::Enum capability). A new entry in the list gets its member here and its lookup in
// load_gl_functions without further edits.
#define RECOMP_GL_MEMBER(name, result, ...) result (*name)(__VA_ARGS__) = nullptr;
  RECOMP_GL_FUNCTIONS(RECOMP_GL_MEMBER)
#undef RECOMP_GL_MEMBER
};

// A loader: the address of the named entry point, or nullptr.
using GlProc = void (*)();
using GlProcLoader = GlProc (*)(const char* name);

// Looks up every entry point in order. The first one missing writes
// "this OpenGL has no <name>" and a line feed to standard error, and the
// result is none.
std::optional<GlFunctions> load_gl_functions(GlProcLoader loader);

// glGetString as text: empty when the driver gives none; bytes that are not
// UTF-8 become U+FFFD.
std::string gl_get_string(const GlFunctions& gl, gl::Enum name);

// A compiled shader, or the compiler's log.
struct GlBuildResult {
  // After a failed build_program this is the shader that did not compile, or the program when the
  // link failed.
  u32 name = 0;  // the shader or program, also when it failed
  bool ok = false;
  // Empty on success, and also on failure when the driver reports no log, so test ok and not this.
  std::string log;  // the info log on failure (at most 2048 bytes)
};

// The kind is vertex_shader or fragment_shader. The result has to be checked through ok, since a
// shader that failed to compile still comes back with its name.
GlBuildResult compile_shader(const GlFunctions& gl, gl::Enum kind, const std::string& source);

// A program of a vertex and a fragment shader with attribute i bound to
// location i; the first failing compile or the link gives its log. Nothing is
// deleted on failure.
GlBuildResult build_program(const GlFunctions& gl, const std::string& vertex_source,
                            const std::string& fragment_source, const std::initializer_list<const char*>& attributes);

}  // namespace recomp
