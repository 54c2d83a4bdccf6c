// Glide's drawing: guest vertices read into host form, triangles queued with
// a snapshot of the render state and the current texture, and the queue
// flushed into the back buffer when the game clears, swaps or reaches the
// frame buffer.
#pragma once

#include "cpu/types.h"
#include "host/glide_raster/draw_queue.h"

namespace recomp {

struct CpuState;
struct MachineState;
struct GlideState;

// A guest vertex is 60 bytes.
inline constexpr u32 glide_vertex_size = 60;

// The vertex at a guest address: x, y, red, green, blue, alpha, 1/w, s/w,
// t/w at offsets 0, 4, 12, 16, 20, 28, 32, 36, 40. An x or y of 393216.0
// (3 x 2^17) or more loses the snap bias of 786432.0 (3 x 2^18).
RasterVertex read_glide_vertex(CpuState& c, u32 address);

// Queues a triangle with the current texture and the live state, sharing the
// last state entry when both are unchanged.
void queue_triangle(GlideState& g, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c);

// Draws every queued triangle into the back buffer and empties the queue;
// nothing happens when none is queued.
void flush_glide_queue(MachineState& m, GlideState& g);

}  // namespace recomp
