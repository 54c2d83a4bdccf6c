// Glide drawn by the graphics card: the two colour buffers are OpenGL
// framebuffers of W x H sharing one depth texture (1/w, larger is nearer),
// each flush is a few draw calls of one program that does Glide's combine
// units, alpha test, chroma key and fog, and the linear frame buffer is read
// and written with blits, pixel reads and a keyed picture draw. Every
// framebuffer holds the game's top row as its row 0. Game thread only; the
// window's OpenGL context must be current.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "cpu/types.h"
#include "host/gl/gl_functions.h"
#include "host/gl/presenter.h"
#include "host/glide/glide_lfb.h"
#include "host/glide/glide_state.h"
#include "host/glide_raster/draw_queue.h"

namespace recomp {

struct GlideFramebuffer {
  u32 framebuffer = 0;
  u32 texture = 0;
};

// The framebuffers by their index.
namespace glide_fb {
inline constexpr std::size_t background = 2;  // the last 3D frame, for 2D-only frames
inline constexpr std::size_t pointer = 3;     // what lay under the pointer
inline constexpr std::size_t read_back = 4;   // 640 x 480, for read locks
}  // namespace glide_fb

struct GlideGlTexture {
  std::shared_ptr<const TextureLevels> levels;  // keeps the texture alive
  u32 name = 0;
};

struct GlideGlRenderer {
  GlFunctions gl;
  u32 scale = 1, width = 640, height = 480;
  u32 program = 0;
  PresenterProgram picture;
  GlideFramebuffer framebuffers[5];
  u32 depth_texture = 0, lfb_texture = 0;
  u32 vertex_array = 0, vertex_buffer = 0;
  std::vector<float> staging;  // nine floats a vertex, reused by every flush
  std::unordered_map<const TextureLevels*, GlideGlTexture> textures;  // by the decoded texture's identity
  struct {
    i32 texture_scale, textured, color, alpha, color_invert, alpha_invert, constant, chroma, chroma_value, alpha_test,
        alpha_reference, fog_mode, fog_color, fog_table;
  } uniforms{};
};

// The renderer at a scale, or the reason it can't be made.
std::variant<GlideGlHandle, std::string> create_glide_gl_renderer(const GlFunctions& gl, u32 scale);

// Draws the queue's triangles into colour framebuffer `index`.
void draw_glide_batches_gl(GlideGlRenderer& r, std::size_t index, const DrawQueue& queue);

// Clears the chosen buffers of framebuffer `index`: colour 0x00RRGGBB, depth
// 0 (farthest) to 1.
void clear_glide_buffer_gl(GlideGlRenderer& r, std::size_t index, bool colour, u32 rgb, bool depth, float value);

// The 640 x 480 RGB565 pixels scaled up over framebuffer `index`, all but
// those of the key colour.
void draw_lfb_gl(GlideGlRenderer& r, std::size_t index, const u8* pixels);

// Framebuffer `index` read down into the 640 x 480 RGB565 pixels at `guest`.
void read_lfb_gl(GlideGlRenderer& r, std::size_t index, u8* guest);

// Framebuffer `index` becomes the background, with the saved pointer
// rectangle (if any) put back over it.
void restore_glide_background_gl(GlideGlRenderer& r, std::size_t index, const std::optional<LfbRect>& rect);

// Blits the whole of framebuffer `from` over framebuffer `to`.
void copy_glide_framebuffer_gl(GlideGlRenderer& r, std::size_t from, std::size_t to);

// Saves the rectangle of framebuffer `index` into the pointer framebuffer.
void save_glide_rect_gl(GlideGlRenderer& r, std::size_t index, const LfbRect& rect);

// Framebuffer `index` as 0xAARRGGBB pixels, top row first.
std::vector<u32> read_glide_front_gl(GlideGlRenderer& r, std::size_t index);

// Deletes the textures that only the cache still holds.
void sweep_glide_textures_gl(GlideGlRenderer& r);

}  // namespace recomp
