// The records of Glide's draw queue: the vertices of a queued triangle, the
// drawing state it is drawn with, and decoded textures. The game thread fills
// the queue; a flush draws it (the processor rasteriser) and empties it.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "cpu/types.h"

namespace recomp {

// One vertex in host form: screen position in 640 x 480 coordinates, the
// iterated colour and alpha (0 to 255), 1/w, s/w and t/w.
struct RasterVertex {
  float x = 0, y = 0;
  float red = 0, green = 0, blue = 0, alpha = 0;
  float oow = 0, sow = 0, tow = 0;
};

// One level of a decoded texture: 0xAARRGGBB texels, rows from the top.
struct TextureLevel {
  std::vector<u32> texels;
  std::size_t width = 0, height = 0;
};

// A decoded texture, largest level first, with the largest level's width and
// height each divided by the larger of the two. A texture may have no levels
// (its LOD range was empty); it is drawn as no texture.
struct TextureLevels {
  std::vector<TextureLevel> levels;
  float s_scale = 1.0f, t_scale = 1.0f;
};

// A combine unit: function, factor, local source, other source, invert.
struct CombineUnit {
  u32 function = 1;  // local
  u32 factor = 0;
  u32 local = 0;  // iterated
  u32 other = 0;  // iterated
  bool invert = false;
  bool operator==(const CombineUnit&) const = default;
};

// The drawing state but the texture, with Glide's values as the game passes
// them and the defaults of a freshly opened Glide.
struct RenderState {
  std::array<u8, 64> fog_table{};
  i32 clip_min_x = 0, clip_min_y = 0, clip_max_x = 640,
      clip_max_y = 480;       // max exclusive
  u32 blend_source = 4;       // one
  u32 blend_destination = 0;  // zero
  u32 constant_colour = 0xFFFFFFFFu;
  u32 cull_mode = 0;
  u32 depth_mode = 0;
  u32 depth_function = 1;       // less
  u32 alpha_test_function = 7;  // always
  float alpha_reference = 0.0f;
  u32 chroma_key = 0;  // low 24 bits
  u32 fog_mode = 0;    // low two bits
  u32 fog_colour = 0;  // low 24 bits
  CombineUnit colour_combine;
  CombineUnit alpha_combine;
  bool clamp_s = false, clamp_t = false;
  bool depth_mask = false;
  bool colour_mask = true;
  bool chroma_key_on = false;
  bool bilinear = true;
  bool operator==(const RenderState&) const = default;
};

// The state a queued triangle is drawn with: a snapshot of the render state
// and the texture current when it was queued.
struct RasterState {
  std::shared_ptr<const TextureLevels> texture;  // none: untextured
  RenderState render;
};

struct QueuedTriangle {
  u32 state = 0;  // index into the queue's states
  RasterVertex vertices[3];
};

// Triangles in drawing order and the states they refer to.
struct DrawQueue {
  std::vector<RasterState> states;
  std::vector<QueuedTriangle> triangles;
};

}  // namespace recomp
