// The pixel pipeline eight pixels at a time, for processors with AVX2. Every
// pixel goes through the same operations in the same order as in the
// portable pipeline, so both leave the same bits; the choices the drawing
// state makes are made once for eight pixels, and the channels of eight
// pixels are worked on together.
#pragma once

#include <cstddef>

#include "host/glide_raster/pixel_pipeline.h"

namespace recomp {

// Only to be called where the processor has AVX2.
void draw_span_general_avx2(const TriangleDraw& triangle, u32* colour, float* depth, std::size_t count,
                            const SpanAttributes& first, const SpanAttributes& step);
void draw_span_shortcut_avx2(const TriangleDraw& triangle, u32* colour, float* depth, std::size_t count,
                             const SpanAttributes& first, const SpanAttributes& step);

}  // namespace recomp
