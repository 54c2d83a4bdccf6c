// Draw queues and frames for the processor rasteriser's tests and
// benchmarks: frames at a scale, vertices, textures, random triangles, and
// screen-covering meshes like the game's 3D views.
#pragma once

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "host/glide_raster/rasterizer.h"

namespace recomp::testing {

struct RasterFrame {
  u32 scale = 1;
  std::size_t width = 640, height = 480;
  std::vector<u32> colour;
  std::vector<float> depth;
};

inline RasterFrame make_raster_frame(u32 scale, u32 colour = 0, float depth = 0.0f) {
  RasterFrame f;
  f.scale = scale;
  f.width = 640 * std::size_t{scale};
  f.height = 480 * std::size_t{scale};
  f.colour.assign(f.width * f.height, colour);
  f.depth.assign(f.width * f.height, depth);
  return f;
}

// Draws the queue into the frame (and empties it).
inline void draw_queue(RasterFrame& f, DrawQueue& queue, WorkerPool& pool) {
  flush_triangles(queue, f.colour, f.depth, f.width, f.height, f.scale, pool);
}

inline RasterVertex raster_vertex(float x, float y, float red = 0, float green = 0, float blue = 0, float alpha = 255,
                                  float oow = 1, float sow = 0, float tow = 0) {
  return {x, y, red, green, blue, alpha, oow, sow, tow};
}

// A square texture of `size` texels (a power of two) and every smaller level
// down to 1 x 1, with texels from the generator.
inline std::shared_ptr<TextureLevels> random_texture(std::mt19937& rng, std::size_t size, bool random_alpha) {
  auto t = std::make_shared<TextureLevels>();
  for (std::size_t s = size; s >= 1; s /= 2) {
    TextureLevel level{std::vector<u32>(s * s), s, s};
    for (u32& texel : level.texels) texel = static_cast<u32>(rng()) | (random_alpha ? 0 : 0xFF000000u);
    t->levels.push_back(std::move(level));
  }
  return t;
}

// Plain opaque texturing: the state the shortcut takes.
inline RenderState opaque_texturing() {
  RenderState r;
  r.colour_combine = {3, 8, 0, 1, false};
  return r;
}

// Texture modulated by the vertex colour, alpha from the texture times the
// vertex alpha, blended over the frame and fogged by the table.
inline RenderState blended_fogged_texturing() {
  RenderState r;
  r.colour_combine = {3, 1, 0, 1, false};  // other x local: texture x vertex colour
  r.alpha_combine = {3, 1, 0, 1, false};
  r.blend_source = 1;       // source alpha
  r.blend_destination = 5;  // one minus source alpha
  r.fog_mode = 2;
  r.fog_colour = 0x405060;
  for (std::size_t i = 0; i < r.fog_table.size(); ++i) r.fog_table[i] = static_cast<u8>(i * 4);
  return r;
}

// Opaque texturing with the depth test (less) and depth writes.
inline RenderState depth_tested_texturing() {
  RenderState r = opaque_texturing();
  r.depth_mode = 1;
  r.depth_function = 1;
  r.depth_mask = true;
  return r;
}

// A triangle with every attribute random: positions around the screen (some
// off it), colours, alpha, 1/w from 0.05 to 1, texture coordinates to 512.
inline QueuedTriangle random_triangle(std::mt19937& rng, u32 state, float extent = 700.0f) {
  std::uniform_real_distribution<float> position(-60.0f, extent), colour(0.0f, 255.0f), oow(0.05f, 1.0f),
      coordinate(-64.0f, 512.0f);
  QueuedTriangle t;
  t.state = state;
  for (RasterVertex& v : t.vertices) {
    const float w = oow(rng);
    v = raster_vertex(position(rng), position(rng) * 0.75f, colour(rng), colour(rng), colour(rng), colour(rng), w,
                      coordinate(rng) * w, coordinate(rng) * w);
  }
  return t;
}

// A mesh of cols x rows quads covering the 640 x 480 screen, `layers` times
// over, each quad two triangles with the texture tiled four times across the
// screen and 1/w falling towards the top, like a view of the ground; each layer a little nearer than the last.
inline DrawQueue screen_mesh(const RasterState& state, std::size_t cols, std::size_t rows, std::size_t layers) {
  DrawQueue q;
  q.states.push_back(state);
  const auto vertex = [&](std::size_t i, std::size_t j, std::size_t layer) {
    const float x = 640.0f * static_cast<float>(i) / static_cast<float>(cols);
    const float y = 480.0f * static_cast<float>(j) / static_cast<float>(rows);
    const float oow = (0.25f + 0.75f * y / 480.0f) * (1.0f + 0.1f * static_cast<float>(layer));
    const float s = 4.0f * 256.0f * x / 640.0f, t = 3.0f * 256.0f * y / 480.0f;
    return raster_vertex(x, y, 255.0f - 0.3f * y, 200.0f, 128.0f + 0.2f * x, 96.0f + 0.3f * y, oow, s * oow, t * oow);
  };
  for (std::size_t layer = 0; layer < layers; ++layer)
    for (std::size_t j = 0; j < rows; ++j)
      for (std::size_t i = 0; i < cols; ++i) {
        const RasterVertex a = vertex(i, j, layer), b = vertex(i + 1, j, layer), c = vertex(i, j + 1, layer),
                           d = vertex(i + 1, j + 1, layer);
        q.triangles.push_back({0, {a, b, c}});
        q.triangles.push_back({0, {b, d, c}});
      }
  return q;
}

}  // namespace recomp::testing
