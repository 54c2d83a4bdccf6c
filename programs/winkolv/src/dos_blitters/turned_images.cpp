// The steps of a turned image: the image copied into the work buffer with a
// clear border of two pixels (pixel rows, or four planes), one edge of the
// turned outline traced into the edge table, and one screen row of the
// banked page or one column of the planar page filled by stepping an 8.8
// position through the work buffer. Colour 0 is transparent.
#include <algorithm>

#include "cpu/instructions.h"
#include "dos_blitters/turned_images.h"
#include "dos_video/video_calls.h"

namespace kolv {

using namespace turned_images;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

using L = Dos;

constexpr u8 remapped_row = 4;
constexpr u32 map_mask_index = 2;

// Writes the buffer row by row: each row is `bytes` long and the rest of its
// 256 bytes is left as it was.
struct BufferWriter {
  CpuState& c;
  u32 at = L::rotated_image_buffer;

  void zeros(u32 n) {
    for (u32 i = 0; i < n; ++i) wr8(c, at++, 0);
  }
  void byte(u32 v) { wr8(c, at++, v); }
  void next_row(u32 bytes_written) { at += buffer_row - bytes_written; }
  void border_rows(u32 rows, u32 width) {
    for (u32 r = 0; r < rows; ++r) {
      zeros(width + 4);
      next_row(width + 4);
      recomp::service_check(c);
    }
  }
};

struct ImageSize {
  u32 address, h, w;
  bool fits;
};

ImageSize image_size(CpuState& c, u32 number) {
  const u32 image = rd32(c, L::image_pointer_table + 4 * number);
  const u32 h = rd8(c, image);
  if (h >= size_limit) return {image, h, 0, false};
  const u32 w = 8 * rd8(c, image + 1);
  return {image, h, w, w < size_limit};
}

// One image row: 2 zero bytes, its w pixels from `pixel` (translated when
// the row's flag says so), 2 zero bytes.
template <class Pixel>
void image_row(CpuState& c, BufferWriter& out, u32 flags, u32 w, Pixel pixel) {
  const bool remap = (flags & remapped_row) != 0;
  out.zeros(2);
  for (u32 i = 0; i < w; ++i) {
    const u32 p = pixel(i);
    out.byte(remap ? rd8(c, L::colour_remap_table + p) : p);
  }
  out.zeros(2);
  out.next_row(w + 4);
}

// Both preparations: `pixel(row, i)` reads pixel i of the image's row.
template <class Pixel>
void prepare(CpuState& c, const ImageSize& size, Pixel pixel) {
  BufferWriter out{c};
  out.border_rows(2, size.w);
  for (u32 r = 0; r < size.h; ++r) {
    const u32 flags = rd8(c, size.address + 2 + r);
    image_row(c, out, flags, size.w, [&](u32 i) { return pixel(r, i); });
    recomp::service_check(c);
  }
  const u32 extra = size.w > size.h ? size.w - size.h : 0;
  out.border_rows(extra + 2, size.w);
  c.eax = size.h << 16 | size.w;
}

u32 first_pixel(const ImageSize& size) { return (size.address + 2 + size.h + 3) & ~3u; }

// One straight edge from (a0, b0) to (a1, b1), indexed by a: stores b at the
// indexes a0..a1 that lie in [lo, hi). Only the indexes inside the clip
// limits are walked; the position of each is the one that stepping every
// index from a0 on gives. An edge given backwards stores nothing.
void trace_edge(CpuState& c, u32 side, u32 a0, u32 b0, u32 a1, u32 b1, i32 lo, i32 hi) {
  if (a0 == a1 || s32(a0) >= hi || s32(a1) < lo) return;
  if (s32(a0) > s32(a1)) return;
  const u32 slope = static_cast<u32>(divide_signed(c, (b1 - b0) << 8, a1 - a0));
  u32 position = (b0 << 8) + (side == 0 ? 128u : static_cast<u32>(-127));
  const long long first = std::max<long long>(s32(a0), lo);
  const long long last = std::min<long long>(s32(a1), static_cast<long long>(hi) - 1);
  position += slope * static_cast<u32>(first - s32(a0));
  for (long long a = first; a <= last; ++a) {
    wr32(c, edge_entry(static_cast<u32>(a), side), static_cast<u32>(s32(position) >> 8));
    position += slope;
    recomp::service_check(c);
  }
}

// The next bank, all registers kept around the switch.
[[nodiscard]] bool step_to_next_bank(CpuState& c, u32 at) {
  recomp::push_all_registers(c);
  c.eax = static_cast<u32>(get(c, L::svga_current_bank)) + 1;
  if (!recomp::call_guest(c, L::set_svga_bank, at)) return false;
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

namespace turned_images {

i32 divide_signed(CpuState& c, u32 dividend, u32 divisor) {
  c.eax = dividend;
  c.edx = s32(dividend) < 0 ? 0xFFFFFFFFu : 0;
  recomp::divide_i32(c, divisor);
  return s32(c.eax);
}

ClipLimits clip_limits(CpuState& c) {
  return {s32(rd32(c, Dos::view_clip_left.address)), s32(rd32(c, Dos::clip_top.address)),
          s32(rd32(c, Dos::view_width.address)), s32(rd32(c, Dos::view_height.address))};
}

}  // namespace turned_images

void prepare_rotated_image_svga(CpuState& c) {
  recomp::function_entry(c, L::prepare_rotated_image_svga);
  const ImageSize size = image_size(c, c.eax);
  if (!size.fits) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  const u32 pixels = first_pixel(size);
  prepare(c, size, [&](u32 row, u32 i) { return static_cast<u32>(rd8(c, pixels + row * size.w + i)); });
  recomp::guest_return(c);
}

// Pixel 4k + p of the image (row-major) is byte k of plane p.
void prepare_rotated_image_vga(CpuState& c) {
  recomp::function_entry(c, L::prepare_rotated_image_vga);
  const ImageSize size = image_size(c, c.eax);
  if (!size.fits) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  const u32 pixels = first_pixel(size);
  const u32 plane = size.w * size.h >> 2;
  prepare(c, size, [&](u32 row, u32 i) {
    const u32 k = (row * size.w + i) >> 2;
    return static_cast<u32>(rd8(c, pixels + k + (i & 3) * plane));
  });
  recomp::guest_return(c);
}

// The row's byte 0 is at `screen_pointer`, in the bank that is set; a row
// that crosses (or ends on) a bank boundary is walked by its 16-bit window
// offset, switching to the next bank where that wraps.
void draw_affine_row(CpuState& c) {
  constexpr recomp::Routine self = L::draw_affine_row;
  recomp::function_entry(c, self);
  const i32 first = s32(c.eax), last = s32(c.ecx);
  const u32 row = get(c, L::affine_screen_pointer);
  const u32 u_step = get(c, L::affine_u_step), v_step = get(c, L::affine_v_step);
  u32 u = get(c, L::affine_u_start), v = get(c, L::affine_v_start);
  if ((row & 0xFFFF) + banked_row < 0x10000) {
    for (long long x = first; x <= last; ++x) {
      const u8 sample = rd8(c, L::rotated_image_buffer + sample_offset(u, v));
      if (sample != 0) wr8(c, row + static_cast<u32>(x), sample);
      u += u_step;
      v += v_step;
      recomp::service_check(c);
    }
    put(c, L::affine_screen_pointer, row + banked_row);
    return recomp::guest_return(c);
  }
  const u32 high = row & 0xFFFF0000u;
  u32 offset = (row & 0xFFFF) + (static_cast<u32>(first) & 0xFFFF);
  if (offset > 0xFFFF && !step_to_next_bank(c, return_point(self, 1))) return;
  offset &= 0xFFFF;
  for (long long x = first; x <= last; ++x) {
    const u8 sample = rd8(c, L::rotated_image_buffer + sample_offset(u, v));
    if (sample != 0) wr8(c, high | offset, sample);
    offset = (offset + 1) & 0xFFFF;
    if (offset == 0 && !step_to_next_bank(c, return_point(self, 2))) return;
    u += u_step;
    v += v_step;
    recomp::service_check(c);
  }
  offset += static_cast<u32>(static_cast<i32>(banked_row - 1) - last) & 0xFFFF;
  if (offset > 0xFFFF && !step_to_next_bank(c, return_point(self, 3))) return;
  put(c, L::affine_screen_pointer, high | (offset & 0xFFFF));
  recomp::guest_return(c);
}

// `screen_pointer` addresses the column's byte in row 0 of the planar page;
// the plane comes from `plane_mask` through the sequencer's map mask.
void draw_affine_column(CpuState& c) {
  recomp::function_entry(c, L::draw_affine_column);
  const i32 first = s32(c.eax), last = s32(c.ecx);
  recomp::write_io_port(c, dos_video::vga_port::sequencer, 2,
                        static_cast<u32>(get(c, L::affine_plane_mask)) << 8 | map_mask_index);
  u32 address = get(c, L::affine_screen_pointer) + static_cast<u32>(first) * planar_row;
  const u32 u_step = get(c, L::affine_u_step), v_step = get(c, L::affine_v_step);
  u32 u = get(c, L::affine_u_start), v = get(c, L::affine_v_start);
  for (long long y = first; y <= last; ++y) {
    const u8 sample = rd8(c, L::rotated_image_buffer + sample_offset(u, v));
    if (sample != 0) wr8(c, address, sample);
    address += planar_row;
    u += u_step;
    v += v_step;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

void trace_edge_by_rows(CpuState& c) {
  recomp::function_entry(c, L::trace_edge_by_rows);
  const ClipLimits clip = clip_limits(c);
  trace_edge(c, c.eax, c.ebx, c.edx, recomp::stack_argument(c, 1), c.ecx, clip.top, clip.bottom);
  recomp::guest_return(c, 4);
}

void trace_edge_by_columns(CpuState& c) {
  recomp::function_entry(c, L::trace_edge_by_columns);
  const ClipLimits clip = clip_limits(c);
  trace_edge(c, c.eax, c.edx, c.ebx, c.ecx, recomp::stack_argument(c, 1), clip.left, clip.right);
  recomp::guest_return(c, 4);
}

}  // namespace kolv
