// The pixel pipeline of the processor rasteriser: every pixel of a span goes
// through depth test, texture fetch, chroma key, alpha combine, alpha test,
// colour combine, fog, blending and the writes, in 32-bit floats on the 0 to
// 255 scale. Plain opaque texturing takes a shortcut with the same result.
#pragma once

#include <cstddef>

#include "cpu/types.h"
#include "host/glide_raster/draw_queue.h"

namespace recomp {

// Interpolated attributes at a pixel centre, or their steps from one pixel to
// the next along a row.
struct SpanAttributes {
  double red = 0, green = 0, blue = 0, alpha = 0;
  double oow = 0, sow = 0, tow = 0;
};

// What the pixels of one triangle share: its state and the texture level
// chosen for it, with the factors that turn the game's 0 to 256 texture
// coordinates into texels of that level.
struct TriangleDraw {
  const RenderState* render = nullptr;
  const TextureLevel* level = nullptr;  // none: untextured
  float sx = 0.0f, ty = 0.0f;
};

// Draws `count` pixels from `colour` and `depth` on (one row, left to right):
// the attributes are `first` at the first pixel and advance by `step`.
void draw_span(const TriangleDraw& triangle, u32* colour, float* depth, std::size_t count, const SpanAttributes& first,
               const SpanAttributes& step);

// The shortcut's condition: blending one/zero, a texture, colour combine
// "other times one" with other = texture and no invert, alpha test always,
// chroma key off, no fog.
bool plain_opaque_texturing(const TriangleDraw& triangle);

// Draws every pixel the general way, also where the shortcut applies.
void draw_span_general(const TriangleDraw& triangle, u32* colour, float* depth, std::size_t count,
                       const SpanAttributes& first, const SpanAttributes& step);

// The pipeline that every x86-64 processor runs. Where the processor has
// AVX2, `draw_span` and `draw_span_general` work on eight pixels at a time
// instead, with the same result to the bit.
void draw_span_portable(const TriangleDraw& triangle, u32* colour, float* depth, std::size_t count,
                        const SpanAttributes& first, const SpanAttributes& step);
bool span_drawing_uses_avx2();

// The texel that nearest or bilinear sampling fetches at texel coordinates
// (s, t) of a level.
u32 fetch_texel(const TextureLevel& level, float s, float t, bool bilinear, bool clamp_s, bool clamp_t);

// The fog table's w of index k (0 to 63): 2^((k >> 2) + 3) / (8 - (k & 3)).
float fog_table_w(unsigned k);

}  // namespace recomp
