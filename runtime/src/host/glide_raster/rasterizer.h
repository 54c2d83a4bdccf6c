// The processor rasteriser: draws a draw queue into a colour buffer of
// 0x00RRGGBB pixels and a depth buffer of w values (larger is farther), both
// W x H with rows from the top, at `scale` times the game's 640 x 480.
//
// The frame is cut into horizontal bands that the worker pool draws in
// parallel; each band runs every queued triangle, in queue order, through
// triangle set-up and the pixel pipeline. Every pixel belongs to one band, and
// what a pixel gets does not depend on how the frame was cut.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

#include "cpu/types.h"
#include "host/glide_raster/draw_queue.h"
#include "host/glide_raster/pixel_pipeline.h"
#include "host/pool/worker_pool.h"

namespace recomp {

// One horizontal band: its slices of both buffers, whole rows each.
struct BandJob {
  u32* colour = nullptr;
  std::size_t colour_count = 0;
  float* depth = nullptr;
  std::size_t depth_count = 0;
  std::size_t width = 0;      // pixels a row
  std::size_t first_row = 0;  // of the frame
  std::size_t rows = 0;
  float scale = 1.0f;
};

// Queued triangles at or above this count are drawn on the pool; fewer are
// drawn on the calling thread.
inline constexpr std::size_t pool_triangle_threshold = 64;

// Cuts the buffers into bands of `band_rows` rows (the last may be shorter),
// as many as the shorter buffer holds.
std::vector<BandJob> split_bands(std::span<u32> colour, std::span<float> depth, std::size_t width, std::size_t height,
                                 std::size_t band_rows, float scale);

// The bands of one flush, handed out from the end, and the queue they draw.
struct BandList {
  std::vector<BandJob> bands;
  std::atomic<std::size_t> remaining{0};
  const DrawQueue* queue = nullptr;
};

// The body every participating thread runs: takes bands until none is left
// and draws every queued triangle into each.
void raster_band_jobs(BandList& list);

// The threads a flush of `triangles` triangles draws on: the pool's workers
// and the caller, or the caller alone for a small batch.
std::size_t flush_thread_count(std::size_t triangles, const WorkerPool& pool);

// Draws every queued triangle of the queue into the buffers and empties the
// queue (its texture references are released).
void flush_triangles(DrawQueue& queue, std::span<u32> colour, std::span<float> depth, std::size_t width,
                     std::size_t height, u32 scale, WorkerPool& pool);

// What draws the spans of a triangle: `draw_span`, or for comparisons the
// general path alone.
using SpanDrawer = void (*)(const TriangleDraw&, u32* colour, float* depth, std::size_t count,
                            const SpanAttributes& first, const SpanAttributes& step);

// Draws one triangle of the queue into one band (set-up and pixel pipeline).
void draw_triangle_in_band(const BandJob& band, const RasterState& state, const QueuedTriangle& triangle,
                           SpanDrawer span = draw_span);

}  // namespace recomp
