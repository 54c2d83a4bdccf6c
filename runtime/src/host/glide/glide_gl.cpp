/*
 * Draws the queued Glide triangles with OpenGL into offscreen framebuffers and moves pixels
 * between those and the guest. create_glide_gl_renderer sets up the program, the buffers and the
 * framebuffers; draw_glide_batches_gl then turns a queue into runs of triangles with equal state
 * and has set_state apply the state before a run is drawn. The other functions clear, copy,
 * overlay or read framebuffers chosen by index. Guest row 0 is kept at framebuffer row 0
 * throughout, so no step here flips the picture. OpenGL's state outlives a call, so the functions
 * set the masks, tests and bindings they depend on.
 */
#include "host/glide/glide_gl.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace recomp {
namespace {

constexpr const char* vertex_source = R"(#version 330 core
uniform vec2 u_texture_scale;
in vec3 a_position;
in vec4 a_color;
in vec2 a_texture;
out vec4 v_color;
out vec3 v_texture;
void main() {
  gl_Position = vec4(a_position.x / 320.0 - 1.0, a_position.y / 240.0 - 1.0, 0.0, 1.0);
  v_color = a_color;
  v_texture = vec3(a_texture * u_texture_scale, a_position.z);
}
)";

// Colours in 0..255 units until the output.
constexpr const char* fragment_source = R"(#version 330 core
uniform sampler2D u_texture;
uniform int u_textured;
uniform ivec4 u_color;
uniform ivec4 u_alpha;
uniform int u_color_invert;
uniform int u_alpha_invert;
uniform vec4 u_constant;
uniform int u_chroma;
uniform vec3 u_chroma_value;
uniform int u_alpha_test;
uniform float u_alpha_reference;
uniform int u_fog_mode;
uniform vec3 u_fog_color;
uniform float u_fog_table[64];
in vec4 v_color;
in vec3 v_texture;
out vec4 o_color;

// unit: function, factor, local source, other source.
vec4 combine(ivec4 unit, int invert, vec4 local, vec4 other, float local_alpha, float other_alpha,
             float texture_alpha) {
  vec4 s;
  switch (unit.y) {
    case 0: s = vec4(0.0); break;
    case 1: s = local; break;
    case 2: s = vec4(other_alpha); break;
    case 3: s = vec4(local_alpha); break;
    case 4: s = vec4(texture_alpha); break;
    case 9: s = 255.0 - local; break;
    case 10: s = vec4(255.0 - other_alpha); break;
    case 11: s = vec4(255.0 - local_alpha); break;
    case 12: s = vec4(255.0 - texture_alpha); break;
    default: s = vec4(255.0); break;
  }
  s /= 255.0;
  vec4 r;
  switch (unit.x) {
    case 0: r = vec4(0.0); break;
    case 1: r = local; break;
    case 2: r = vec4(local_alpha); break;
    case 3: r = other * s; break;
    case 4: r = other * s + local; break;
    case 5: r = other * s + local_alpha; break;
    case 6: r = (other - local) * s; break;
    case 7: r = (other - local) * s + local; break;
    case 8: r = (other - local) * s + local_alpha; break;
    case 9: r = -local * s; break;
    case 16: r = -local * s + local; break;
    case 17: r = -local * s + local_alpha; break;
    default: r = local; break;
  }
  r = clamp(r, 0.0, 255.0);
  return invert != 0 ? 255.0 - r : r;
}

float table_depth(int i) { return exp2(float(3 + (i >> 2))) / float(8 - (i & 3)); }

float fog_amount(float w) {
  w = max(w, 1.0);
  float power = floor(log2(w));
  float part = w / exp2(power);
  int step = int(part >= 8.0 / 7.0) + int(part >= 8.0 / 6.0) + int(part >= 8.0 / 5.0);
  int index = clamp(4 * int(power) + step, 0, 62);
  float near_w = table_depth(index), far_w = table_depth(index + 1);
  return mix(u_fog_table[index], u_fog_table[index + 1], clamp((w - near_w) / (far_w - near_w), 0.0, 1.0));
}

bool alpha_passes(float alpha) {
  switch (u_alpha_test) {
    case 0: return false;
    case 1: return alpha < u_alpha_reference;
    case 2: return alpha == u_alpha_reference;
    case 3: return alpha <= u_alpha_reference;
    case 4: return alpha > u_alpha_reference;
    case 5: return alpha != u_alpha_reference;
    case 6: return alpha >= u_alpha_reference;
    default: return true;
  }
}

void main() {
  float oow = v_texture.z;
  float w = 1.0 / oow;
  vec4 texel = vec4(255.0);
  if (u_textured != 0) texel = texture(u_texture, v_texture.xy * w) * 255.0;
  if (u_chroma != 0 && all(equal(floor(texel.rgb + 0.5), u_chroma_value))) discard;

  float local_alpha = u_alpha.z == 1 ? u_constant.a : v_color.a;
  float other_alpha = u_alpha.w == 1 ? texel.a : u_alpha.w == 2 ? u_constant.a : v_color.a;
  float alpha = combine(u_alpha, u_alpha_invert, vec4(local_alpha), vec4(other_alpha), local_alpha, other_alpha,
                        texel.a).x;
  if (!alpha_passes(alpha)) discard;

  vec4 local = u_color.z == 1 ? u_constant : v_color;
  vec4 other = u_color.w == 1 ? texel : u_color.w == 2 ? u_constant : v_color;
  vec3 color = combine(u_color, u_color_invert, local, other, local.a, other.a, texel.a).rgb;

  int fog_mode = u_fog_mode & 3;
  float fog = fog_mode == 2 ? fog_amount(w) / 255.0 : fog_mode == 1 ? v_color.a / 255.0 : 0.0;
  if (fog > 0.0) color += (u_fog_color - color) * fog;

  o_color = vec4(color, alpha) / 255.0;
  gl_FragDepth = clamp(oow, 0.0, 1.0);
}
)";

// Three for the position with 1/w, four for the colour and two for the texture coordinates. The
// attribute offsets and the order in which vertices are staged both have to agree with this.
constexpr gl::Int floats_per_vertex = 9;

// Works on the texture bound at the moment. The single level set here holds for render targets;
// upload_texture raises it for mipmaps.
void set_texture_parameters(const GlFunctions& gl, gl::Enum filter) {
  gl.glTexParameteri(gl::texture_2d, gl::texture_min_filter, static_cast<gl::Int>(filter));
  gl.glTexParameteri(gl::texture_2d, gl::texture_mag_filter, static_cast<gl::Int>(filter));
  gl.glTexParameteri(gl::texture_2d, gl::texture_wrap_s, gl::clamp_to_edge);
  gl.glTexParameteri(gl::texture_2d, gl::texture_wrap_t, gl::clamp_to_edge);
  gl.glTexParameteri(gl::texture_2d, gl::texture_max_level, 0);
}

std::string hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::variant<GlideFramebuffer, std::string> create_glide_framebuffer(const GlFunctions& gl, u32 width, u32 height,
                                                                     gl::Enum filter, u32 depth_texture) {
  GlideFramebuffer f;
  gl.glGenTextures(1, &f.texture);
  gl.glBindTexture(gl::texture_2d, f.texture);
  set_texture_parameters(gl, filter);
  gl.glTexImage2D(gl::texture_2d, 0, gl::rgba8, static_cast<gl::Sizei>(width), static_cast<gl::Sizei>(height), 0,
                  gl::rgba, gl::unsigned_byte, nullptr);
  gl.glGenFramebuffers(1, &f.framebuffer);
  gl.glBindFramebuffer(gl::framebuffer, f.framebuffer);
  gl.glFramebufferTexture2D(gl::framebuffer, gl::color_attachment0, gl::texture_2d, f.texture, 0);
  // Several framebuffers can share one depth texture, so its owner is the caller and not the
  // framebuffer made here.
  if (depth_texture != 0)
    gl.glFramebufferTexture2D(gl::framebuffer, gl::depth_attachment, gl::texture_2d, depth_texture, 0);
  const gl::Enum status = gl.glCheckFramebufferStatus(gl::framebuffer);
  if (status != gl::framebuffer_complete)
    return "a " + std::to_string(width) + "x" + std::to_string(height) + " buffer can't be drawn to (status " +
           hex(status) + ")";
  // Storage allocated without data has undefined contents, so the colour starts as opaque black.
  // The depth is left alone.
  gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl.glColorMask(1, 1, 1, 1);
  gl.glDisable(gl::scissor_test);
  gl.glClear(gl::color_buffer_bit);
  return f;
}

// Blits a rectangle between framebuffers with every channel written.
void blit(const GlideGlRenderer& r, u32 from, u32 to, gl::Int sx, gl::Int sy, gl::Int sw, gl::Int sh, gl::Int dx,
          gl::Int dy, gl::Int dw, gl::Int dh) {
  const GlFunctions& gl = r.gl;
  gl.glBindFramebuffer(gl::read_framebuffer, from);
  gl.glBindFramebuffer(gl::draw_framebuffer, to);
  // A blit obeys the scissor of the draw framebuffer. Afterwards the read and draw bindings
  // differ, so whatever draws or reads next has to bind its own framebuffer.
  gl.glDisable(gl::scissor_test);
  gl.glColorMask(1, 1, 1, 1);
  gl.glBlitFramebuffer(sx, sy, sx + sw, sy + sh, dx, dy, dx + dw, dy + dh, gl::color_buffer_bit, gl::nearest);
}

// The depth buffer holds 1/w, which is larger for nearer points, so comparisons of w are turned
// round: 1 becomes greater and 4 becomes less. A point at w = 2 (0.5) thus passes function 1
// against one at w = 4 (0.25). Values from 7 up pass always.
gl::Enum depth_function(u32 f) {
  constexpr gl::Enum map[] = {gl::never, gl::greater, gl::equal, gl::gequal, gl::less, gl::notequal, gl::lequal};
  return f < 7 ? map[f] : gl::always;
}

// The source and destination tables differ at 2 and 6, where each takes the colour of the other
// side. Neither reads the destination's alpha.
gl::Enum blend_source(u32 f) {
  constexpr gl::Enum map[] = {gl::zero, gl::src_alpha, gl::dst_color, gl::one, gl::one, gl::one_minus_src_alpha,
                              gl::one_minus_dst_color, gl::zero};
  return f < 8 ? map[f] : gl::one;
}

gl::Enum blend_destination(u32 f) {
  constexpr gl::Enum map[] = {gl::zero, gl::src_alpha, gl::src_color, gl::one, gl::one, gl::one_minus_src_alpha,
                              gl::one_minus_src_color, gl::zero};
  // Of the values past the table only 15 has a meaning of its own here; the rest count as one.
  if (f < 8) return map[f];
  return f == 15 ? gl::src_color : gl::one;
}

u32 upload_texture(const GlFunctions& gl, const TextureLevels& t) {
  gl::Uint name = 0;
  gl.glGenTextures(1, &name);
  gl.glBindTexture(gl::texture_2d, name);
  set_texture_parameters(gl, gl::linear);
  for (std::size_t i = 0; i < t.levels.size(); ++i)
    gl.glTexImage2D(gl::texture_2d, static_cast<gl::Int>(i), gl::rgba8, static_cast<gl::Sizei>(t.levels[i].width),
                    static_cast<gl::Sizei>(t.levels[i].height), 0, gl::bgra, gl::unsigned_byte,
                    t.levels[i].texels.data());
  // The last level has to be named, or a chain that stops before 1x1 would be incomplete and
  // couldn't be sampled with a mipmap filter. set_state uploads only textures with at least one
  // level, so this is never -1.
  gl.glTexParameteri(gl::texture_2d, gl::texture_max_level, static_cast<gl::Int>(t.levels.size()) - 1);
  gl.glTexParameterf(gl::texture_2d, gl::texture_lod_bias, -0.5f);
  return name;
}

float channel(u32 colour, int shift) { return static_cast<float>((colour >> shift) & 0xFF); }

void set_state(GlideGlRenderer& r, const RasterState& state) {
  const GlFunctions& gl = r.gl;
  const RenderState& s = state.render;
  const bool textured = state.texture && !state.texture->levels.empty();
  u32 texture = 0;
  if (textured) {
    // The key is a bare address. The entry also holds a shared pointer to the same levels, so the
    // address can't be given to another texture while the entry exists.
    auto found = r.textures.find(state.texture.get());
    if (found == r.textures.end())
      found = r.textures.emplace(state.texture.get(), GlideGlTexture{state.texture, upload_texture(gl, *state.texture)})
                  .first;
    texture = found->second.name;
  }

  gl.glEnable(gl::scissor_test);
  // Clip edges are in guest pixels, with the maximum excluded: at scale 2, 10 to 330 becomes x =
  // 20 with a width of 640. Reversed edges give a size of 0, which draws nothing, where a negative
  // size would be an OpenGL error.
  const i64 min_x = std::max(s.clip_min_x, 0), min_y = std::max(s.clip_min_y, 0);
  const i64 max_x = std::max(s.clip_max_x, 0), max_y = std::max(s.clip_max_y, 0);
  gl.glScissor(static_cast<gl::Int>(min_x * r.scale), static_cast<gl::Int>(min_y * r.scale),
               static_cast<gl::Sizei>(std::max<i64>((max_x - min_x) * r.scale, 0)),
               static_cast<gl::Sizei>(std::max<i64>((max_y - min_y) * r.scale, 0)));
  const gl::Boolean colour_mask = s.colour_mask ? 1 : 0;
  gl.glColorMask(colour_mask, colour_mask, colour_mask, colour_mask);

  // OpenGL writes depth only while the depth test is on. Writing without comparing therefore needs
  // the test enabled with a function that always passes.
  if (s.depth_mode == 0) {
    if (s.depth_mask) {
      gl.glEnable(gl::depth_test);
      gl.glDepthFunc(gl::always);
    } else {
      gl.glDisable(gl::depth_test);
    }
  } else {
    gl.glEnable(gl::depth_test);
    gl.glDepthFunc(depth_function(s.depth_function));
  }
  gl.glDepthMask(s.depth_mask ? 1 : 0);

  // Source times one plus destination times zero is a plain overwrite, so blending can be off.
  if (s.blend_source == 4 && s.blend_destination == 0) {
    gl.glDisable(gl::blend);
  } else {
    gl.glEnable(gl::blend);
    gl.glBlendFunc(blend_source(s.blend_source), blend_destination(s.blend_destination));
  }

  const auto& u = r.uniforms;
  const auto unit = [&](i32 location, const CombineUnit& c) {
    gl.glUniform4i(location, static_cast<gl::Int>(c.function), static_cast<gl::Int>(c.factor),
                   static_cast<gl::Int>(c.local), static_cast<gl::Int>(c.other));
  };
  unit(u.color, s.colour_combine);
  gl.glUniform1i(u.color_invert, s.colour_combine.invert);
  unit(u.alpha, s.alpha_combine);
  gl.glUniform1i(u.alpha_invert, s.alpha_combine.invert);
  // The colour is packed with alpha in the top byte, then red, green and blue: 0x80FF4000 is sent
  // as 255, 64, 0, 128. The shader calculates in these units and divides by 255 at the end.
  gl.glUniform4f(u.constant, channel(s.constant_colour, 16), channel(s.constant_colour, 8),
                 channel(s.constant_colour, 0), channel(s.constant_colour, 24));
  gl.glUniform1i(u.chroma, s.chroma_key_on);
  gl.glUniform3f(u.chroma_value, channel(s.chroma_key, 16), channel(s.chroma_key, 8), channel(s.chroma_key, 0));
  gl.glUniform1i(u.alpha_test, static_cast<gl::Int>(s.alpha_test_function));
  // Compared with an alpha that is still in 0..255 units, so the reference has to be in them too.
  gl.glUniform1f(u.alpha_reference, s.alpha_reference);
  gl.glUniform1i(u.fog_mode, static_cast<gl::Int>(s.fog_mode));
  gl.glUniform3f(u.fog_color, channel(s.fog_colour, 16), channel(s.fog_colour, 8), channel(s.fog_colour, 0));
  // Only this mode reads the table. Entry i belongs to w = 2^(3 + i / 4) / (8 - i % 4), with i / 4
  // rounded down, which gives four entries per doubling of w. For w = 3 the shader takes entries 6
  // (2.667) and 7 (3.2) and mixes them at 0.625.
  if ((s.fog_mode & 3) == 2) {
    float table[64];
    for (std::size_t i = 0; i < 64; ++i) table[i] = s.fog_table[i];
    gl.glUniform1fv(u.fog_table, 64, table);
  }

  gl.glUniform1i(u.textured, textured);
  if (textured) {
    gl.glBindTexture(gl::texture_2d, texture);
    // Filter and wrap belong to the texture object and not to the draw, so they are set again for
    // each run: two states may share a texture but differ in these.
    gl.glTexParameteri(gl::texture_2d, gl::texture_mag_filter, s.bilinear ? gl::linear : gl::nearest);
    gl.glTexParameteri(gl::texture_2d, gl::texture_min_filter,
                       s.bilinear ? gl::linear_mipmap_linear : gl::nearest_mipmap_nearest);
    gl.glTexParameteri(gl::texture_2d, gl::texture_wrap_s, s.clamp_s ? gl::clamp_to_edge : gl::repeat);
    gl.glTexParameteri(gl::texture_2d, gl::texture_wrap_t, s.clamp_t ? gl::clamp_to_edge : gl::repeat);
    // Brings guest coordinates to OpenGL's 0..1 range: with an s_scale of 1, an s of 128 becomes
    // 0.5.
    gl.glUniform2f(u.texture_scale, 1.0f / (256.0f * state.texture->s_scale),
                   1.0f / (256.0f * state.texture->t_scale));
  }
}

}  // namespace

void GlideGlRelease::operator()(GlideGlRenderer* renderer) const { delete renderer; }

std::variant<GlideGlHandle, std::string> create_glide_gl_renderer(const GlFunctions& gl, u32 scale) {
  GlideGlHandle r(new GlideGlRenderer);
  r->gl = gl;
  // The names stand in the order of the attribute indices 0, 1 and 2 that are set up further down.
  GlBuildResult built = build_program(gl, vertex_source, fragment_source, {"a_position", "a_color", "a_texture"});
  if (!built.ok) return std::move(built.log);
  r->program = built.name;
  r->scale = scale;
  r->width = 640 * scale;
  r->height = 480 * scale;
  const auto location = [&](const char* name) { return gl.glGetUniformLocation(r->program, name); };
  // Filled by position, so the order has to follow the members of the uniforms struct. A name the
  // linker dropped yields -1, which glUniform calls ignore.
  r->uniforms = {location("u_texture_scale"), location("u_textured"),     location("u_color"),
                 location("u_alpha"),         location("u_color_invert"), location("u_alpha_invert"),
                 location("u_constant"),      location("u_chroma"),       location("u_chroma_value"),
                 location("u_alpha_test"),    location("u_alpha_reference"), location("u_fog_mode"),
                 location("u_fog_color"),     location("u_fog_table")};

  const auto w = static_cast<gl::Sizei>(r->width), h = static_cast<gl::Sizei>(r->height);
  gl.glGenTextures(1, &r->depth_texture);
  gl.glBindTexture(gl::texture_2d, r->depth_texture);
  set_texture_parameters(gl, gl::nearest);
  gl.glTexImage2D(gl::texture_2d, 0, gl::depth_component32f, w, h, 0, gl::depth_component, gl::float_type, nullptr);
  gl.glGenTextures(1, &r->lfb_texture);
  gl.glBindTexture(gl::texture_2d, r->lfb_texture);
  set_texture_parameters(gl, gl::nearest);
  gl.glTexImage2D(gl::texture_2d, 0, gl::rgb8, 640, 480, 0, gl::rgb, gl::unsigned_short_5_6_5, nullptr);
  gl.glPixelStorei(gl::unpack_alignment, 1);
  gl.glPixelStorei(gl::pack_alignment, 1);

  gl.glGenVertexArrays(1, &r->vertex_array);
  gl.glBindVertexArray(r->vertex_array);
  gl.glGenBuffers(1, &r->vertex_buffer);
  gl.glBindBuffer(gl::array_buffer, r->vertex_buffer);
  constexpr gl::Sizei stride = floats_per_vertex * 4;
  // Size in floats and offset in bytes: the colour starts after 3 * 4 = 12 bytes, the texture
  // coordinates after another 16. glVertexAttribPointer records the buffer bound at that time, so
  // the vertex buffer has to be bound first.
  const struct {
    gl::Int size;
    std::uintptr_t offset;
  } attributes[] = {{3, 0}, {4, 12}, {2, 28}};
  for (gl::Uint i = 0; i < 3; ++i) {
    gl.glEnableVertexAttribArray(i);
    gl.glVertexAttribPointer(i, attributes[i].size, gl::float_type, 0, stride,
                             reinterpret_cast<const void*>(attributes[i].offset));
  }
  gl.glUseProgram(r->program);
  gl.glUniform1i(location("u_texture"), 0);

  // The order has to match the indices in glide_fb, and the sizes follow from the use: the
  // background takes a full copy, the pointer buffer a small saved rectangle, and the read-back
  // buffer the 640x480 picture for the guest. The two buffers with depth share one depth texture,
  // so their sizes must stay equal.
  const struct {
    u32 width, height;
    gl::Enum filter;
    bool depth;
  } buffers[5] = {{r->width, r->height, gl::linear, true},
                  {r->width, r->height, gl::linear, true},
                  {r->width, r->height, gl::nearest, false},
                  {48 * scale, 64 * scale, gl::nearest, false},
                  {640, 480, gl::nearest, false}};
  for (std::size_t i = 0; i < 5; ++i) {
    auto made = create_glide_framebuffer(gl, buffers[i].width, buffers[i].height, buffers[i].filter,
                                         buffers[i].depth ? r->depth_texture : 0);
    if (auto* error = std::get_if<std::string>(&made)) return std::move(*error);
    r->framebuffers[i] = std::get<GlideFramebuffer>(made);
  }
  PresenterBuild picture = build_presenter_program(gl);
  if (!picture.program) return std::move(picture.log);
  r->picture = *picture.program;

  // OpenGL keeps an error until it is asked for, so one check at the end covers the calls above.
  if (const gl::Enum error = gl.glGetError(); error != gl::no_error)
    return "OpenGL error " + hex(error) + " while setting up";
  return r;
}

void draw_glide_batches_gl(GlideGlRenderer& r, std::size_t index, const DrawQueue& queue) {
  struct Run {
    u32 state;
    gl::Int first;
    gl::Sizei count;
  };
  std::vector<Run> runs;
  std::vector<float>& staging = r.staging;
  staging.clear();
  for (const QueuedTriangle& t : queue.triangles) {
    const RasterVertex* v = t.vertices;
    const float ax = v[1].x - v[0].x, ay = v[2].y - v[0].y, bx = v[1].y - v[0].y, by = v[2].x - v[0].x;
    // Twice the signed area. (0,0), (10,0), (0,10) gives 100, and with the last two swapped -100;
    // cull mode 1 drops negative areas and mode 2 positive ones. Triangles with no area, or with
    // NaN or infinite coordinates, are skipped.
    const double area = double{ax} * ay - double{bx} * by;
    if (area == 0.0 || !std::isfinite(area)) continue;
    const u32 cull = queue.states[t.state].render.cull_mode;
    if ((cull == 1 && area < 0) || (cull == 2 && area > 0)) continue;
    const auto first = static_cast<gl::Int>(staging.size() / floats_per_vertex);
    for (const RasterVertex& p : t.vertices)
      staging.insert(staging.end(), {p.x, p.y, p.oow, p.red, p.green, p.blue, p.alpha, p.sow, p.tow});
    // Only neighbours are joined, because blending and depth depend on the order of drawing. A
    // culled triangle between two others doesn't split their run, as its vertices were never
    // staged.
    if (!runs.empty() && runs.back().state == t.state)
      runs.back().count += 3;
    else
      runs.push_back({t.state, first, 3});
  }
  if (runs.empty()) return;

  const GlFunctions& gl = r.gl;
  gl.glBindFramebuffer(gl::framebuffer, r.framebuffers[index].framebuffer);
  gl.glViewport(0, 0, static_cast<gl::Sizei>(r.width), static_cast<gl::Sizei>(r.height));
  gl.glUseProgram(r.program);
  gl.glBindVertexArray(r.vertex_array);
  gl.glBindBuffer(gl::array_buffer, r.vertex_buffer);
  // Replaces the buffer's whole storage, so the driver needn't wait for earlier draws that still
  // use the old contents.
  gl.glBufferData(gl::array_buffer, static_cast<gl::Sizeiptr>(staging.size() * sizeof(float)), staging.data(),
                  gl::stream_draw);
  gl.glActiveTexture(gl::texture0);
  for (const Run& run : runs) {
    set_state(r, queue.states[run.state]);
    gl.glDrawArrays(gl::triangles, run.first, run.count);
  }
}

void clear_glide_buffer_gl(GlideGlRenderer& r, std::size_t index, bool colour, u32 rgb, bool depth, float value) {
  const GlFunctions& gl = r.gl;
  gl.glBindFramebuffer(gl::framebuffer, r.framebuffers[index].framebuffer);
  gl.glViewport(0, 0, static_cast<gl::Sizei>(r.width), static_cast<gl::Sizei>(r.height));
  // glClear obeys the scissor and the write masks, which the last run may have left restricted.
  gl.glDisable(gl::scissor_test);
  gl::Bitfield buffers = 0;
  if (colour) {
    gl.glColorMask(1, 1, 1, 1);
    gl.glClearColor(channel(rgb, 16) / 255.0f, channel(rgb, 8) / 255.0f, channel(rgb, 0) / 255.0f, 1.0f);
    buffers |= gl::color_buffer_bit;
  }
  if (depth) {
    gl.glDepthMask(1);
    // The value is in the units of the depth buffer, 1/w, where 0 is the farthest. A clear through
    // one of the framebuffers that share the depth texture clears it for the other as well.
    gl.glClearDepth(std::clamp(value, 0.0f, 1.0f));
    buffers |= gl::depth_buffer_bit;
  }
  if (buffers != 0) gl.glClear(buffers);
}

// Lays a 640x480 picture of 16-bit pixels (614400 bytes) over a framebuffer, enlarged to the
// render size. The key is on, so pixels of 0xF81F, full red and blue without green, are left out
// and the drawing below stays visible. The turn is off because row 0 already belongs at row 0.
// Depth is neither tested nor written.
void draw_lfb_gl(GlideGlRenderer& r, std::size_t index, const u8* pixels) {
  const GlFunctions& gl = r.gl;
  gl.glBindFramebuffer(gl::framebuffer, r.framebuffers[index].framebuffer);
  gl.glViewport(0, 0, static_cast<gl::Sizei>(r.width), static_cast<gl::Sizei>(r.height));
  gl.glActiveTexture(gl::texture0);
  gl.glBindTexture(gl::texture_2d, r.lfb_texture);
  gl.glTexSubImage2D(gl::texture_2d, 0, 0, 0, 640, 480, gl::rgb, gl::unsigned_short_5_6_5, pixels);
  gl.glDisable(gl::blend);
  gl.glUseProgram(r.picture.program);
  gl.glUniform1i(r.picture.turn_location, 0);
  gl.glUniform1i(r.picture.key_location, 1);
  gl.glBindVertexArray(r.picture.vertex_array);
  gl.glDisable(gl::depth_test);
  gl.glDisable(gl::scissor_test);
  gl.glColorMask(1, 1, 1, 1);
  gl.glDepthMask(0);
  gl.glDrawArrays(gl::triangles, 0, 3);
}

void read_lfb_gl(GlideGlRenderer& r, std::size_t index, u8* guest) {
  const auto w = static_cast<gl::Int>(r.width), h = static_cast<gl::Int>(r.height);
  blit(r, r.framebuffers[index].framebuffer, r.framebuffers[glide_fb::read_back].framebuffer, 0, 0, w, h, 0, 0, 640,
       480);
  // The blit left the source bound for reading; without this the pixels would come from the
  // full-size buffer. The guest memory has to hold 640 * 480 * 2 = 614400 bytes.
  r.gl.glBindFramebuffer(gl::read_framebuffer, r.framebuffers[glide_fb::read_back].framebuffer);
  r.gl.glReadPixels(0, 0, 640, 480, gl::rgb, gl::unsigned_short_5_6_5, guest);
}

void restore_glide_background_gl(GlideGlRenderer& r, std::size_t index, const std::optional<LfbRect>& rect) {
  const auto w = static_cast<gl::Int>(r.width), h = static_cast<gl::Int>(r.height);
  const u32 background = r.framebuffers[glide_fb::background].framebuffer;
  blit(r, r.framebuffers[index].framebuffer, background, 0, 0, w, h, 0, 0, w, h);
  // The copy still contains what was drawn over the saved rectangle. Putting the pixels from
  // save_glide_rect_gl back on top gives the picture as it was before. The rectangle has to be the
  // one that was saved, as only its pixels are kept and not its place.
  if (rect) {
    const auto x = static_cast<gl::Int>(rect->x), y = static_cast<gl::Int>(rect->y);
    const auto rw = static_cast<gl::Int>(rect->width), rh = static_cast<gl::Int>(rect->height);
    blit(r, r.framebuffers[glide_fb::pointer].framebuffer, background, 0, 0, rw, rh, x, y, rw, rh);
  }
}

void copy_glide_framebuffer_gl(GlideGlRenderer& r, std::size_t from, std::size_t to) {
  const auto w = static_cast<gl::Int>(r.width), h = static_cast<gl::Int>(r.height);
  blit(r, r.framebuffers[from].framebuffer, r.framebuffers[to].framebuffer, 0, 0, w, h, 0, 0, w, h);
}

void save_glide_rect_gl(GlideGlRenderer& r, std::size_t index, const LfbRect& rect) {
  const auto x = static_cast<gl::Int>(rect.x), y = static_cast<gl::Int>(rect.y);
  const auto w = static_cast<gl::Int>(rect.width), h = static_cast<gl::Int>(rect.height);
  // The rectangle is in render pixels and lands at the buffer's origin. Whatever exceeds 48 x 64
  // times the scale is lost, and each save overwrites the last.
  blit(r, r.framebuffers[index].framebuffer, r.framebuffers[glide_fb::pointer].framebuffer, x, y, w, h, 0, 0, w, h);
}

std::vector<u32> read_glide_front_gl(GlideGlRenderer& r, std::size_t index) {
  std::vector<u32> pixels(std::size_t{r.width} * r.height);
  r.gl.glBindFramebuffer(gl::read_framebuffer, r.framebuffers[index].framebuffer);
  r.gl.glPixelStorei(gl::pack_alignment, 1);
  // On a little-endian host the bytes blue, green, red, alpha read as 0xAARRGGBB in a u32. Rows
  // come in framebuffer order, starting with row 0.
  r.gl.glReadPixels(0, 0, static_cast<gl::Sizei>(r.width), static_cast<gl::Sizei>(r.height), gl::bgra,
                    gl::unsigned_byte, pixels.data());
  return pixels;
}

void sweep_glide_textures_gl(GlideGlRenderer& r) {
  for (auto entry = r.textures.begin(); entry != r.textures.end();) {
    // A count of 1 means that only this map still holds the levels: neither the texture cache nor
    // a queued state can ask for them again. The OpenGL name has to be deleted before the entry,
    // since erasing the entry loses the name.
    if (entry->second.levels.use_count() < 2) {
      r.gl.glDeleteTextures(1, &entry->second.name);
      entry = r.textures.erase(entry);
    } else {
      ++entry;
    }
  }
}

}  // namespace recomp
