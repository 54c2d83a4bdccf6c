// Direct pixel drawing. Each routine locks the draw surface for the length
// of one call and writes through the address and pitch the lock reports. In
// low resolution every game pixel is a 2 x 2 block, the game point (x, y)
// at the screen point (2x, 2y + 40). Positions come from the game's callers
// unchecked; whatever lies outside the locked surface is not written.
#include "display_win/pixel_drawing.h"

#include <algorithm>

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd8;
using recomp::return_point;

// The dot's second shade: the colour plus 1, but 212 for 213.
u8 partner_shade(u32 colour) {
  const u8 shade = static_cast<u8>(colour);
  return shade == 213 ? 212 : static_cast<u8>(shade + 1);
}

i64 signed_argument(CpuState& c, unsigned n) { return static_cast<i32>(stack_argument(c, n)); }

i64 floor_div(i64 a, i64 b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The indexes i in [0, count) whose span [first + step i, first + step i +
// extent) meets [low, high), as a half-open range (step > 0). Counts come
// from the game's callers; the loops visit only what can reach the surface.
struct IndexRange {
  i64 begin, end;
};
IndexRange index_range(i64 count, i64 first, i64 step, i64 extent, i64 low, i64 high) {
  const i64 begin = std::max<i64>(0, floor_div(low - extent - first, step) + 1);
  const i64 end = std::min<i64>(count, -floor_div(first - high, step));
  return {begin, std::max(begin, end)};
}

// Locks the draw surface, runs `draw` on it and unlocks it; without a draw
// surface, or when the lock fails, nothing is drawn.
template <class Draw>
void draw_locked(CpuState& c, Routine self, Draw&& draw) {
  const u32 surface = get(c, L::draw_surface);
  if (surface == 0) return recomp::guest_return(c);
  with_guest_locals(c, surface_description::size, [&](u32 description) {
    u32 result;
    GUEST_GO_ON_OR(lock_surface(c, surface, description, return_point(self, 1), result), false);
    if (result != 0) return true;
    draw(locked_surface(c, description));
    return recomp::call_com_method(c, surface, surface_method::unlock, {0}, return_point(self, 2));
  });
}

// A game pixel of low resolution: its 2 x 2 block.
void put_block(CpuState& c, const LockedSurface& s, i64 x, i64 y, u8 colour) {
  s.put(c, x, y, colour);
  s.put(c, x + 1, y, colour);
  s.put(c, x, y + 1, colour);
  s.put(c, x + 1, y + 1, colour);
}

}  // namespace

void draw_hline_high_res(CpuState& c) {
  recomp::function_entry(c, L::draw_hline_high_res);
  const i64 x = signed_argument(c, 1), y = signed_argument(c, 2), length = signed_argument(c, 3);
  const u8 colour = static_cast<u8>(stack_argument(c, 4));
  draw_locked(c, L::draw_hline_high_res, [&](const LockedSurface& s) {
    const IndexRange r = index_range(length, x, 1, 1, 0, s.width);
    for (i64 i = r.begin; i < r.end; ++i) s.put(c, x + i, y, colour);
  });
}

void draw_vline_high_res(CpuState& c) {
  recomp::function_entry(c, L::draw_vline_high_res);
  const i64 x = signed_argument(c, 1), y = signed_argument(c, 2), length = signed_argument(c, 3);
  const u8 colour = static_cast<u8>(stack_argument(c, 4));
  draw_locked(c, L::draw_vline_high_res, [&](const LockedSurface& s) {
    const IndexRange r = index_range(length, y, 1, 1, 0, s.height);
    for (i64 i = r.begin; i < r.end; ++i) s.put(c, x, y + i, colour);
  });
}

void plot_dot_high_res(CpuState& c) {
  recomp::function_entry(c, L::plot_dot_high_res);
  const i64 x = signed_argument(c, 1), y = signed_argument(c, 2);
  const u32 colour = stack_argument(c, 3);
  draw_locked(c, L::plot_dot_high_res, [&](const LockedSurface& s) {
    s.put(c, x, y, partner_shade(colour));
    s.put(c, x + 1, y, static_cast<u8>(colour));
    s.put(c, x, y + 1, static_cast<u8>(colour));
    s.put(c, x + 1, y + 1, partner_shade(colour));
  });
}

// Copies whole dwords: x, the width and both strides lose their low two
// bits.
void copy_block_high_res(CpuState& c) {
  recomp::function_entry(c, L::copy_block_high_res);
  const i32 x = static_cast<i32>(stack_argument(c, 1)), y = static_cast<i32>(stack_argument(c, 2));
  const i32 width = static_cast<i32>(stack_argument(c, 3)), height = static_cast<i32>(stack_argument(c, 4));
  const u32 source = stack_argument(c, 5);
  draw_locked(c, L::copy_block_high_res, [&](const LockedSurface& s) {
    // The start as the game computes it, in 32 bits: the row offset and x
    // in dwords.
    const i32 row_offset = static_cast<i32>(static_cast<u32>(y) * static_cast<u32>(s.pitch));
    const i64 start = static_cast<i32>(4u * static_cast<u32>((row_offset >> 2) + (x >> 2)));
    const i64 bytes = 4 * i64{width / 4};
    const i64 source_stride = width & ~3, destination_stride = s.pitch & ~3;
    if (bytes <= 0 || destination_stride <= 0) return;
    const i64 surface_bytes = i64{s.pitch} * s.height;
    const IndexRange rows = index_range(height, start, destination_stride, bytes, 0, surface_bytes);
    for (i64 row = rows.begin; row < rows.end; ++row) {
      const i64 at = start + row * destination_stride;
      const IndexRange k = index_range(bytes, at, 1, 1, 0, surface_bytes);
      for (i64 i = k.begin; i < k.end; ++i)
        s.put_at(c, at + i, rd8(c, static_cast<u32>(source + row * source_stride + i)));
      recomp::service_check(c);
    }
  });
}

void show_picture_low_res(CpuState& c) {
  recomp::function_entry(c, L::show_picture_low_res);
  const u32 source = stack_argument(c, 1);
  draw_locked(c, L::show_picture_low_res, [&](const LockedSurface& s) {
    for (u32 row = 0; row < 200; ++row) {
      for (u32 column = 0; column < 320; ++column)
        put_block(c, s, 2 * column, low_resolution_top + 2 * row, rd8(c, source + row * 320 + column));
      recomp::service_check(c);
    }
  });
}

void draw_hline_low_res(CpuState& c) {
  recomp::function_entry(c, L::draw_hline_low_res);
  const i64 x = signed_argument(c, 1), y = signed_argument(c, 2), length = signed_argument(c, 3);
  const u8 colour = static_cast<u8>(stack_argument(c, 4));
  draw_locked(c, L::draw_hline_low_res, [&](const LockedSurface& s) {
    const IndexRange r = index_range(length, 2 * x, 2, 2, 0, s.width);
    for (i64 i = r.begin; i < r.end; ++i) put_block(c, s, 2 * x + 2 * i, 2 * y + low_resolution_top, colour);
  });
}

void draw_vline_low_res(CpuState& c) {
  recomp::function_entry(c, L::draw_vline_low_res);
  const i64 x = signed_argument(c, 1), y = signed_argument(c, 2), length = signed_argument(c, 3);
  const u8 colour = static_cast<u8>(stack_argument(c, 4));
  draw_locked(c, L::draw_vline_low_res, [&](const LockedSurface& s) {
    const i64 top = 2 * y + low_resolution_top;
    const IndexRange r = index_range(length, top, 2, 2, 0, s.height);
    for (i64 i = r.begin; i < r.end; ++i) put_block(c, s, 2 * x, top + 2 * i, colour);
  });
}

// Two vertical stripes: the partner shade on the left game pixel, the
// colour on the right, two game rows high.
void plot_dot_low_res(CpuState& c) {
  recomp::function_entry(c, L::plot_dot_low_res);
  const i64 x = signed_argument(c, 1), y = signed_argument(c, 2);
  const u32 colour = stack_argument(c, 3);
  draw_locked(c, L::plot_dot_low_res, [&](const LockedSurface& s) {
    for (i64 row = 0; row < 4; ++row) {
      const i64 screen_y = 2 * y + low_resolution_top + row;
      s.put(c, 2 * x, screen_y, partner_shade(colour));
      s.put(c, 2 * x + 1, screen_y, partner_shade(colour));
      s.put(c, 2 * x + 2, screen_y, static_cast<u8>(colour));
      s.put(c, 2 * x + 3, screen_y, static_cast<u8>(colour));
    }
  });
}

// x is a screen column already; y is a game row.
void copy_block_low_res(CpuState& c) {
  recomp::function_entry(c, L::copy_block_low_res);
  const i64 x = signed_argument(c, 1), y = signed_argument(c, 2);
  const i64 width = signed_argument(c, 3), height = signed_argument(c, 4);
  const u32 source = stack_argument(c, 5);
  draw_locked(c, L::copy_block_low_res, [&](const LockedSurface& s) {
    const i64 top = 2 * y + low_resolution_top;
    const IndexRange rows = index_range(height, top, 2, 2, 0, s.height);
    const IndexRange columns = index_range(width, x, 2, 2, 0, s.width);
    for (i64 row = rows.begin; row < rows.end; ++row) {
      for (i64 i = columns.begin; i < columns.end; ++i)
        put_block(c, s, x + 2 * i, top + 2 * row, rd8(c, static_cast<u32>(source + row * width + i)));
      recomp::service_check(c);
    }
  });
}

}  // namespace kolv
