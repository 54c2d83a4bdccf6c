/*
 * Moves 2D pictures between a 640 x 480 buffer in guest memory and the scaled colour buffers,
 * either through OpenGL or on the CPU, depending on whether `g.gl` is set. Both handlers flush
 * queued triangles first, so 2D and 3D keep the order in which the game issued them. A write lock
 * hands out a buffer full of the key colour, and the unlock lays the changed pixels over the
 * colour buffer. In frames with 3D the unlock first saves the area around the pointer, and a later
 * frame without 3D uses that to rebuild a pointer-free background.
 */
#include "host/glide/glide_lfb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/panic.h"
#include "cpu/guest_memory.h"
#include "cpu/import_rule.h"
#include "host/glide/glide_drawing.h"
#include "host/glide/glide_gl.h"
#include "host/glide/glide_handlers.h"
#include "host/glide/glide_state.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

constexpr std::size_t lfb_pixels = lfb_width * lfb_height;
// Divides the 480 rows evenly into 60 jobs, so the row loop in convert_lfb_rows needs no check for
// a short last block.
constexpr std::size_t rows_per_job = 8;

// Drops the low bits of each channel without rounding: 0x00FF8040 becomes 0xFC08.
u16 to_rgb565(u32 c) { return static_cast<u16>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F)); }

// Scales each channel to the full 0 to 255 range, so 31 gives 255 and 16 gives 131. The division
// rounds down, yet to_rgb565 turns every result back into the same 16-bit value.
u32 from_rgb565(u16 p) {
  const u32 red = (p >> 11) * 255 / 31, green = ((p >> 5) & 63) * 255 / 63, blue = (p & 31) * 255 / 31;
  return red << 16 | green << 8 | blue;
}

// The index counts pixels, not bytes. Copying the bytes avoids any demand on the alignment of the
// guest pointer.
u16 guest_pixel(const u8* guest, std::size_t i) {
  u16 p;
  std::memcpy(&p, guest + 2 * i, 2);
  return p;
}

bool tracing_lfb(const CpuState& c) { return c.import_trace && c.import_trace_filter == "lfb"; }

// Buffer 0 is the front buffer, anything else the back buffer.
std::size_t colour_index(const GlideState& g, u32 buffer) { return buffer == 0 ? 1 - g.back_index : g.back_index; }

void fill_with_key(u8* guest) {
  u16 row[lfb_width];
  std::fill(std::begin(row), std::end(row), lfb_key_colour);
  for (std::size_t y = 0; y < lfb_height; ++y) std::memcpy(guest + y * sizeof row, row, sizeof row);
}

// A 2D-only frame starts from the last 3D frame with what lay under the
// pointer put back, so the pointer drawn in that frame doesn't stay behind.
void prepare_2d_frame(GlideState& g) {
  // While this is set, further write locks skip the preparation, which would otherwise wipe 2D
  // pixels already unlocked into the back buffer.
  g.lfb_prepared = true;
  if (g.gl) {
    // The background is taken from the front buffer once and then reused, so 2D drawn in later
    // frames doesn't build up in it.
    if (!g.gl_background_saved) {
      restore_glide_background_gl(*g.gl, 1 - g.back_index, g.gl_saved_rect);
      g.gl_background_saved = true;
    }
    copy_glide_framebuffer_gl(*g.gl, glide_fb::background, g.back_index);
    return;
  }
  if (!g.lfb_background) {
    std::vector<u32> background = g.colour[1 - g.back_index];
    const LfbSavedPixels& saved = g.lfb_saved_pixels;
    // A width of 0 means that nothing was saved, and testing it here also guards the division
    // below. The test of x keeps the unsigned subtraction from wrapping.
    if (saved.width > 0 && saved.x < g.width) {
      const std::size_t count = std::min(saved.width, g.width - saved.x);
      // The height isn't stored but follows from the pixel count: 3072 pixels at width 48 make 64
      // rows. With y at 440 in a buffer of 480 rows, only 40 of them are put back.
      const std::size_t rows = std::min(saved.pixels.size() / saved.width, g.height - std::min(saved.y, g.height));
      for (std::size_t k = 0; k < rows; ++k)
        std::copy_n(saved.pixels.begin() + static_cast<std::ptrdiff_t>(k * saved.width), count,
                    background.begin() + static_cast<std::ptrdiff_t>(g.width * (saved.y + k) + saved.x));
    }
    g.lfb_background = std::move(background);
  }
  g.colour[g.back_index] = *g.lfb_background;
}

// Must run before the unlock writes its pixels, or the pointer itself would be saved along with
// what lies under it.
void save_under_pointer(const MachineState& m, GlideState& g) {
  const LfbRect r = lfb_pointer_rect(m.window.pointer_x, m.window.pointer_y, g.scale, g.width, g.height);
  if (g.gl) {
    // An empty rectangle then leaves no saved area, instead of an older one from another pointer
    // position.
    g.gl_saved_rect.reset();
    if (r.width > 0 && r.height > 0) {
      g.gl_saved_rect = r;
      save_glide_rect_gl(*g.gl, g.back_index, r);
    }
    return;
  }
  LfbSavedPixels& saved = g.lfb_saved_pixels;
  saved.x = r.x;
  saved.y = r.y;
  saved.width = r.width;
  saved.pixels.resize(r.width * r.height);
  const std::vector<u32>& back = g.colour[g.back_index];
  for (std::size_t k = 0; k < r.height; ++k)
    std::copy_n(back.begin() + static_cast<std::ptrdiff_t>(g.width * (r.y + k) + r.x), r.width,
                saved.pixels.begin() + static_cast<std::ptrdiff_t>(k * r.width));
}

void trace_unlock(const u8* guest, u32 buffer) {
  // The bounds start inverted so that the first written pixel sets all four.
  std::size_t count = 0, min_x = lfb_width, max_x = 0, min_y = lfb_height, max_y = 0;
  for (std::size_t i = 0; i < lfb_pixels; ++i) {
    if (guest_pixel(guest, i) == lfb_key_colour) continue;
    ++count;
    const std::size_t x = i % lfb_width, y = i / lfb_width;
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  if (count == 0) min_x = min_y = 0;
  std::printf("lfb unlock buffer %u: %zu pixels written, x %zu-%zu, y %zu-%zu\n", buffer, count, min_x, max_x, min_y,
              max_y);
  std::fflush(stdout);
}

// The write unlock's conversion, shared by the pool's threads: each takes the
// next block of eight guest rows until none is left.
struct LfbConversion {
  u32* colour;
  const u8* guest;
  std::size_t width;  // of the colour buffer
  std::size_t scale;
  // Counts blocks, not rows.
  std::atomic<std::size_t> next_job{0};
};

void convert_lfb_rows(void* argument) {
  LfbConversion& job = *static_cast<LfbConversion*>(argument);
  std::vector<u32> line(job.width);
  for (;;) {
    // Relaxed order is enough because the counter only has to give each thread a different block,
    // and blocks never share output rows. Block 59 starts at row 472; block 60 gives 480, which
    // ends the loop.
    const std::size_t first = job.next_job.fetch_add(1, std::memory_order_relaxed) * rows_per_job;
    if (first >= lfb_height) return;
    for (std::size_t r = first; r < first + rows_per_job; ++r) {
      const u8* row = job.guest + r * lfb_width * 2;
      std::size_t s = 0;
      while (s < lfb_width) {
        if (guest_pixel(row, s) == lfb_key_colour) {
          ++s;
          continue;
        }
        // Collects a run of written pixels, widened by the scale, up to the next key pixel or the
        // end of the row. The run fits in `line` as long as the colour buffer is at least 640
        // times the scale wide.
        std::size_t e = s;
        u32* out = line.data();
        for (; e < lfb_width; ++e) {
          const u16 p = guest_pixel(row, e);
          if (p == lfb_key_colour) break;
          out = std::fill_n(out, job.scale, from_rgb565(p));
        }
        const std::size_t length = (e - s) * job.scale;
        // Repeats the widened run on each host row of the guest row. At scale 2, guest pixels 10
        // to 12 become 6 host pixels from column 20, on rows 2r and 2r + 1.
        for (std::size_t k = 0; k < job.scale; ++k)
          std::memcpy(job.colour + (r * job.scale + k) * job.width + s * job.scale, line.data(), length * 4);
        s = e;
      }
    }
  }
}

}  // namespace

LfbRect lfb_pointer_rect(u32 x, u32 y, u32 scale, std::size_t width, std::size_t height) {
  // Signed 64-bit arithmetic lets x - 16 go below 0 before it is limited. For pointer (10, 100) at
  // scale 2 in a 1280 x 960 buffer, the result is x 0, y 168, 84 wide and 128 high.
  const i64 s = scale;
  const i64 left = std::max<i64>(i64{x} - 16, 0) * s, top = std::max<i64>(i64{y} - 16, 0) * s;
  const i64 right = std::min<i64>((i64{x} + 32) * s, static_cast<i64>(width));
  const i64 bottom = std::min<i64>((i64{y} + 48) * s, static_cast<i64>(height));
  // A pointer beyond the right or bottom edge would give a negative size, which would turn into a
  // huge unsigned one.
  if (right <= left || bottom <= top) return {static_cast<std::size_t>(left), static_cast<std::size_t>(top), 0, 0};
  return {static_cast<std::size_t>(left), static_cast<std::size_t>(top), static_cast<std::size_t>(right - left),
          static_cast<std::size_t>(bottom - top)};
}

void read_lfb_pixels(const GlideState& g, std::size_t index, u8* guest) {
  const std::vector<u32>& colour = g.colour[index];
  u16 row[lfb_width];
  for (std::size_t y = 0; y < lfb_height; ++y) {
    const u32* from = colour.data() + y * g.scale * g.width;
    for (std::size_t x = 0; x < lfb_width; ++x) row[x] = to_rgb565(from[x * g.scale]);
    std::memcpy(guest + y * sizeof row, row, sizeof row);
  }
}

void write_lfb_pixels(GlideState& g, std::size_t index, const u8* guest) {
  // The job lives on this stack frame, so the pool's threads must be done with it before
  // run_on_pool returns.
  LfbConversion job{g.colour[index].data(), guest, g.width, g.scale};
  run_on_pool(g.pool, convert_lfb_rows, &job);
}

// (lock type, buffer, write mode, origin, pixel pipeline, information record):
// bit 0 of the type set is a write lock; the mode, origin and pixel pipeline
// are ignored, the game always gets the 640 x 480 RGB565 buffer.
void gr_lfb_lock(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 type = stdcall_argument(c, 1), buffer = stdcall_argument(c, 2);
  const u32 mode = stdcall_argument(c, 3), origin = stdcall_argument(c, 4);
  const u32 record = stdcall_argument(c, 6);
  // Traced before the check that Glide is open, hence the fallback values for a missing state.
  if (tracing_lfb(c)) {
    const GlideState* g = m.glide ? &*m.glide : nullptr;
    std::printf("lfb lock kind %u buffer %u mode %u origin %u frame %llu 3d %s queued %zu\n", type, buffer, mode, origin,
                static_cast<unsigned long long>(g ? g->frame_count : 0), g && g->drawn_3d ? "true" : "false",
                g ? g->queue.triangles.size() : std::size_t{0});
    std::fflush(stdout);
  }
  if (!m.glide) panic("Glide isn't open");
  GlideState& g = *m.glide;
  flush_glide_queue(m, g);
  // Timed from after the flush, so drawing the queued triangles doesn't count as 2D time.
  const auto start = std::chrono::steady_clock::now();
  u8* guest = c.memory + g.lfb_address;

  if ((type & 1) == 0) {
    if (g.gl)
      read_lfb_gl(*g.gl, colour_index(g, buffer), guest);
    else
      read_lfb_pixels(g, colour_index(g, buffer), guest);
  } else {
    // Only the first back buffer write lock of a frame without 3D needs this; writes to the front
    // buffer go over the picture already there.
    if (buffer != 0 && !g.drawn_3d && !g.lfb_prepared) prepare_2d_frame(g);
    fill_with_key(guest);
  }

  wr32(c, record + 4, g.lfb_address);
  // The stride in bytes, 1280, without padding between rows.
  wr32(c, record + 8, lfb_width * 2);
  wr32(c, record + 12, 0);  // RGB565
  wr32(c, record + 16, 0);  // upper left
  m.presentation.two_d_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.presentation.two_d_locks += 1;
  finish_import(c, 6, 1);
}

// (lock type, buffer): a read unlock does nothing, open or not.
void gr_lfb_unlock(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 type = stdcall_argument(c, 1), buffer = stdcall_argument(c, 2);
  if (type & 1) {
    if (!m.glide) panic("Glide isn't open");
    GlideState& g = *m.glide;
    // Triangles queued between lock and unlock are drawn now, so the 2D pixels land on top of
    // them.
    flush_glide_queue(m, g);
    const auto start = std::chrono::steady_clock::now();
    const u8* guest = c.memory + g.lfb_address;
    if (buffer == 0)
      ++g.shown_count;  // shown without a swap
    else if (g.drawn_3d)
      save_under_pointer(m, g);
    if (tracing_lfb(c)) trace_unlock(guest, buffer);
    if (g.gl)
      draw_lfb_gl(*g.gl, colour_index(g, buffer), guest);
    else
      write_lfb_pixels(g, colour_index(g, buffer), guest);
    m.presentation.two_d_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  finish_import(c, 2, 1);
}

}  // namespace recomp
