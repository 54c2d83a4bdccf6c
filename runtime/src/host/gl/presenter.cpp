/*
 * Shows a picture texture in the window and can read the window back. A frame first settles which
 * texture is current, then clears the window to black, draws the picture in a 4:3 area or as an
 * enlarged band of its rows, and blends the overlay on top. The current texture and the overlay
 * flag stay in HostVideo, so a later frame or a read of the window can draw the same thing again.
 */
#include "host/gl/presenter.h"

#include <algorithm>
#include <cstring>

#include "host/video/host_video.h"

namespace recomp {
namespace {

// Vertices 0, 1 and 2 get the corners (0,0), (2,0) and (0,2), which become (-1,-1), (3,-1) and
// (-1,3), a triangle that covers the whole viewport. With u_turn set only the position is flipped,
// not v_at, so texture row 0 moves from the bottom to the top.
constexpr const char* vertex_shader_source = R"(#version 330 core
uniform int u_turn;
out vec2 v_at;
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  v_at = corner;
  if (u_turn != 0) corner.y = 1.0 - corner.y;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* fragment_shader_source = R"(#version 330 core
uniform sampler2D u_picture;
uniform int u_key;
in vec2 v_at;
out vec4 o_color;
void main() {
  vec4 texel = texture(u_picture, v_at);
  if (u_key != 0 && texel.r > 0.99 && texel.g < 0.01 && texel.b > 0.99) discard;
  o_color = texel;
}
)";

constexpr u32 overlay_width = 1920;
constexpr u32 overlay_height = 1440;

// One full-viewport triangle with the texture, row 0 at the top.
void draw_picture(const HostVideo& v, u32 texture, bool keep_scissor = false) {
  const GlFunctions& gl = *v.gl;
  gl.glUseProgram(v.program);
  gl.glUniform1i(v.turn_location, 1);
  gl.glUniform1i(v.key_location, 0);
  gl.glBindVertexArray(v.vertex_array);
  // Nothing sets u_picture, and a sampler uniform starts out as 0, so the texture has to be bound
  // to unit 0.
  gl.glActiveTexture(gl::texture0);
  gl.glBindTexture(gl::texture_2d, texture);
  gl.glDisable(gl::depth_test);
  if (!keep_scissor) gl.glDisable(gl::scissor_test);
  gl.glColorMask(1, 1, 1, 1);
  gl.glDepthMask(0);
  gl.glDrawArrays(gl::triangles, 0, 3);
}

}  // namespace

PresenterBuild build_presenter_program(const GlFunctions& gl) {
  GlBuildResult built = build_program(gl, vertex_shader_source, fragment_shader_source, {});
  if (!built.ok) return {.program = std::nullopt, .log = std::move(built.log)};
  PresenterProgram program{.program = built.name};
  // The core profile needs a vertex array bound for a draw, even when the shader reads no
  // attributes.
  gl.glGenVertexArrays(1, &program.vertex_array);
  program.turn_location = gl.glGetUniformLocation(program.program, "u_turn");
  program.key_location = gl.glGetUniformLocation(program.program, "u_key");
  return {.program = program, .log = {}};
}

u32 create_picture_texture(const GlFunctions& gl, gl::Enum filter) {
  gl::Uint texture = 0;
  gl.glGenTextures(1, &texture);
  gl.glBindTexture(gl::texture_2d, texture);
  gl.glTexParameteri(gl::texture_2d, gl::texture_min_filter, static_cast<gl::Int>(filter));
  gl.glTexParameteri(gl::texture_2d, gl::texture_mag_filter, static_cast<gl::Int>(filter));
  gl.glTexParameteri(gl::texture_2d, gl::texture_wrap_s, gl::clamp_to_edge);
  gl.glTexParameteri(gl::texture_2d, gl::texture_wrap_t, gl::clamp_to_edge);
  gl.glTexParameteri(gl::texture_2d, gl::texture_max_level, 0);
  return texture;
}

PictureArea letterbox_area(i32 window_width, i32 window_height) {
  const i64 w = std::max(window_width, 1);
  const i64 h = std::max(window_height, 1);
  PictureArea area;
  // The window is at least as wide as 4:3, so its height sets the size: 1920x1080 gives 1440x1080
  // with x = 240. Otherwise the width does: 600x800 gives 600x450 with y = 175. The products are
  // 64-bit so that large sizes can't overflow.
  if (w * 480 >= h * 640) {
    area.width = static_cast<i32>(h * 640 / 480);
    area.height = static_cast<i32>(h);
  } else {
    area.width = static_cast<i32>(w);
    area.height = static_cast<i32>(w * 480 / 640);
  }
  area.x = (window_width - area.width) / 2;
  area.y = (window_height - area.height) / 2;
  return area;
}

bool draw_gl_frame(HostVideo& v, const FrameSource& source, bool with_overlay) {
  if (v.mode == PresentMode::processor) return false;
  const GlFunctions& gl = *v.gl;
  v.last_overlay = with_overlay;
  // The source is taken in before the window's size is looked at, so a picture sent while the
  // window is minimised is still the current one for a later keep frame.
  switch (source.kind) {
    case FrameSource::Kind::texture:
      v.current_texture = source.texture;
      break;
    case FrameSource::Kind::pixels:
      // Rows lie one after the other, whatever the width: a primary of an
      // odd width must not be read past its end.
      gl.glPixelStorei(gl::unpack_alignment, 1);
      gl.glBindTexture(gl::texture_2d, v.picture_texture);
      gl.glTexImage2D(gl::texture_2d, 0, gl::rgb8, static_cast<gl::Sizei>(source.width),
                      static_cast<gl::Sizei>(source.height), 0, source.format, source.type, source.pixels);
      v.current_texture = v.picture_texture;
      break;
    case FrameSource::Kind::keep:
      break;
  }

  int window_width = 0, window_height = 0;
  v.sdl.get_window_size_in_pixels(v.window, &window_width, &window_height);
  gl.glBindFramebuffer(gl::framebuffer, 0);
  gl.glViewport(0, 0, window_width, window_height);
  // The scissor and the colour mask limit glClear too, so both are reset before it.
  gl.glDisable(gl::scissor_test);
  gl.glDisable(gl::blend);
  gl.glColorMask(1, 1, 1, 1);
  gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  gl.glClear(gl::color_buffer_bit);
  // A minimised window has no pixels to draw into.
  if (window_width <= 0 || window_height <= 0) return false;

  const PictureArea area = letterbox_area(window_width, window_height);
  if (v.mode == PresentMode::gl_cropped && v.crop_top > 0 && v.crop_height > 0) {
    if (v.current_texture != 0) {
      // The band of rows fills the whole window at 4:3 width; the picture
      // around it is scaled alike and cut off by the scissor.
      const i64 top = v.crop_top, rows = v.crop_height;
      const i64 full_width = std::max(area.width + 2 * area.x, 1);
      const i64 full_height = std::max(area.height + 2 * area.y, 1);
      i64 band_width, band_height;
      if (full_width * rows < full_height * 640) {
        band_width = full_width;
        band_height = full_width * rows / 640;
      } else {
        band_height = full_height;
        band_width = full_height * 640 / rows;
      }
      const i64 band_x = (full_width - band_width) / 2;
      const i64 band_y = (full_height - band_height) / 2;
      // OpenGL counts y from the bottom, so the rows below the band set the shift. In a 1920x1080
      // window with top 60 and 360 rows the band is 1920x1080 at y = 0; the 60 rows below it are
      // 180 pixels high, so the 1440 pixel high picture starts at y = -180.
      const i64 picture_y = band_y - (480 - top - rows) * band_height / rows;
      gl.glViewport(static_cast<gl::Int>(band_x), static_cast<gl::Int>(picture_y), static_cast<gl::Sizei>(band_width),
                    static_cast<gl::Sizei>(band_height * 480 / rows));
      gl.glEnable(gl::scissor_test);
      gl.glScissor(static_cast<gl::Int>(band_x), static_cast<gl::Int>(band_y), static_cast<gl::Sizei>(band_width),
                   static_cast<gl::Sizei>(band_height));
      draw_picture(v, v.current_texture, true);
      gl.glDisable(gl::scissor_test);
    }
    gl.glViewport(area.x, area.y, area.width, area.height);
  } else {
    gl.glViewport(area.x, area.y, area.width, area.height);
    if (v.current_texture != 0) draw_picture(v, v.current_texture);
  }

  if (with_overlay && v.overlay_surface != nullptr) {
    // SDL may hold drawing commands back in a batch; they have to be carried out before the
    // surface's pixels are uploaded.
    v.sdl.flush_renderer(v.renderer);
    gl.glBindTexture(gl::texture_2d, v.overlay_texture);
    gl.glTexImage2D(gl::texture_2d, 0, gl::rgba8, overlay_width, overlay_height, 0, gl::rgba, gl::unsigned_byte,
                    v.overlay_surface->pixels);
    gl.glEnable(gl::blend);
    // The overlay's colour already contains its alpha: a texel with red 0.5 and alpha 0.5 over a
    // red of 0.4 gives 0.5 + 0.4 * 0.5 = 0.7.
    gl.glBlendFunc(gl::one, gl::one_minus_src_alpha);
    draw_picture(v, v.overlay_texture);
    gl.glDisable(gl::blend);
  }
  return true;
}

std::optional<RgbFrame> read_gl_window_picture(HostVideo& v) {
  if (v.mode == PresentMode::processor) return std::nullopt;
  // A swap leaves the back buffer's contents undefined, so the frame is drawn anew before it is
  // read.
  draw_gl_frame(v, {.kind = FrameSource::Kind::keep}, v.last_overlay);
  int width = 0, height = 0;
  v.sdl.get_window_size_in_pixels(v.window, &width, &height);
  if (width <= 0) return std::nullopt;
  RgbFrame frame{static_cast<u32>(width), static_cast<u32>(std::max(height, 0)), {}};
  if (frame.height == 0) return frame;
  const std::size_t row = std::size_t{frame.width} * 3;
  std::vector<u8> bottom_up(row * frame.height);
  // The buffer has no padding between rows. At a width of 1366 a row is 4098 bytes, which the
  // default alignment of 4 would stretch to 4100.
  v.gl->glPixelStorei(gl::pack_alignment, 1);
  v.gl->glReadPixels(0, 0, width, height, gl::rgb, gl::unsigned_byte, bottom_up.data());
  frame.pixels.resize(bottom_up.size());
  for (u32 y = 0; y < frame.height; ++y)
    std::memcpy(&frame.pixels[y * row], &bottom_up[(frame.height - 1 - y) * row], row);
  return frame;
}

}  // namespace recomp
