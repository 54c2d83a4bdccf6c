/*
 * Carries the guest's draw calls to the triangle queue and the queue to a renderer. A handler
 * checks the guest addresses, reads the vertices and queues one triangle or a fan; nothing is
 * drawn at that point. flush_glide_queue later hands the whole queue to OpenGL or to the software
 * rasterizer. Triangles refer to their state by index, so the queue's two lists are filled and
 * emptied together.
 */
#include "host/glide/glide_drawing.h"

#include <bit>
#include <chrono>
#include <vector>

#include "cpu/import_rule.h"
#include "host/glide/glide_gl.h"
#include "host/glide/glide_handlers.h"
#include "host/glide_raster/rasterizer.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

float read_float(CpuState& c, u32 address) { return std::bit_cast<float>(rd32(c, address)); }

// At this size a float has steps of 1/16, so adding the bias snaps a coordinate to sixteenths:
// 786532.25 comes back as 100.25. Negative coordinates work too, as 786422.0 gives -10.0.
float without_snap_bias(float v) { return v >= 393216.0f ? v - 786432.0f : v; }

// Whether `count` records of `size` bytes from `address` lie inside the guest
// space; a list that would pass its end is not drawn.
bool guest_array_ok(u32 address, u64 count, u64 size) { return guest_range_ok(address, count * size); }

// Queues the fan around the first vertex.
void queue_fan(GlideState& g, const std::vector<RasterVertex>& vertices) {
  // Five vertices give the triangles 0-1-2, 0-2-3 and 0-3-4. Writing the test as i + 1 < size
  // keeps an empty list from wrapping below zero; fewer than three vertices queue nothing.
  for (std::size_t i = 1; i + 1 < vertices.size(); ++i) queue_triangle(g, vertices[0], vertices[i], vertices[i + 1]);
}

void draw_triangle_arguments(CpuState& c) {
  // All three addresses are checked before the first read, so one bad pointer drops the triangle.
  // The handlers finish the import either way.
  const u32 addresses[3] = {stdcall_argument(c, 1), stdcall_argument(c, 2), stdcall_argument(c, 3)};
  for (u32 a : addresses)
    if (!guest_array_ok(a, 1, glide_vertex_size)) return;
  const RasterVertex a = read_glide_vertex(c, addresses[0]);
  const RasterVertex b = read_glide_vertex(c, addresses[1]);
  const RasterVertex v = read_glide_vertex(c, addresses[2]);
  if (c.machine->glide) queue_triangle(*c.machine->glide, a, b, v);
}

}  // namespace

RasterVertex read_glide_vertex(CpuState& c, u32 address) {
  RasterVertex v;
  v.x = without_snap_bias(read_float(c, address));
  v.y = without_snap_bias(read_float(c, address + 4));
  v.red = read_float(c, address + 12);
  v.green = read_float(c, address + 16);
  v.blue = read_float(c, address + 20);
  v.alpha = read_float(c, address + 28);
  v.oow = read_float(c, address + 32);
  v.sow = read_float(c, address + 36);
  v.tow = read_float(c, address + 40);
  return v;
}

void queue_triangle(GlideState& g, const RasterVertex& a, const RasterVertex& b, const RasterVertex& c) {
  std::shared_ptr<const TextureLevels> texture;
  if (g.texture_source)
    if (auto found = g.texture_cache.find(*g.texture_source); found != g.texture_cache.end()) texture = found->second;

  std::vector<RasterState>& states = g.queue.states;
  // Textures are compared by pointer, not by content. Older entries stay in the list because
  // queued triangles still index them, and their shared pointers keep the texels alive until the
  // flush, even if the cache drops them.
  if (states.empty() || states.back().texture != texture || !(states.back().render == g.render))
    states.push_back({std::move(texture), g.render});
  g.queue.triangles.push_back({static_cast<u32>(states.size() - 1), {a, b, c}});
}

void flush_glide_queue(MachineState& m, GlideState& g) {
  if (g.queue.triangles.empty()) return;
  g.drawn_3d = true;
  const auto start = std::chrono::steady_clock::now();
  if (g.gl) {
    // This renderer takes the queue as const, so it is emptied here. For OpenGL the time measured
    // is that of issuing the commands, not of the GPU's work.
    draw_glide_batches_gl(*g.gl, g.back_index, g.queue);
    g.queue.states.clear();
    g.queue.triangles.clear();
  } else {
    flush_triangles(g.queue, g.colour[g.back_index], g.depth, g.width, g.height, g.scale, g.pool);
  }
  m.presentation.drawing_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void gr_draw_triangle(CpuState& c) {
  draw_triangle_arguments(c);
  finish_import(c, 3, 0);
}

// The three edge flags are ignored: no edge antialiasing.
void gr_aa_draw_triangle(CpuState& c) {
  draw_triangle_arguments(c);
  finish_import(c, 6, 0);
}

// (count, vertex array): a fan around the first vertex.
void gr_draw_polygon_vertex_list(CpuState& c) {
  const u32 count = stdcall_argument(c, 1);
  const u32 array = stdcall_argument(c, 2);
  if (guest_array_ok(array, count, glide_vertex_size)) {
    std::vector<RasterVertex> vertices;
    vertices.reserve(count);
    for (u32 i = 0; i < count; ++i) vertices.push_back(read_glide_vertex(c, array + i * glide_vertex_size));
    if (c.machine->glide) queue_fan(*c.machine->glide, vertices);
  }
  finish_import(c, 2, 0);
}

// (count, index list, vertex array): a fan through the index list.
void gr_draw_polygon(CpuState& c) {
  const u32 count = stdcall_argument(c, 1);
  const u32 indices = stdcall_argument(c, 2);
  const u32 array = stdcall_argument(c, 3);
  if (guest_array_ok(indices, count, 4)) {
    std::vector<RasterVertex> vertices;
    vertices.reserve(count);
    bool inside = true;
    for (u32 k = 0; k < count && inside; ++k) {
      // The sum is 64-bit because an index can be any 32-bit value: 71582789 * 60 would wrap round
      // to 44 and pass the check. One vertex outside drops the whole polygon.
      const u64 at = array + u64{rd32(c, indices + 4 * k)} * glide_vertex_size;
      inside = at + glide_vertex_size <= guest_space_size;
      if (inside) vertices.push_back(read_glide_vertex(c, static_cast<u32>(at)));
    }
    if (inside && c.machine->glide) queue_fan(*c.machine->glide, vertices);
  }
  finish_import(c, 3, 0);
}

}  // namespace recomp
