// The screen block under the pointer on the 640-pixel SVGA screen, seen
// through the 64 KB window at 0xA0000 one bank at a time: clipped to the
// view's bounds and copied into a buffer of 16 rows of 16 bytes, each pixel
// where it lies in the full block. Rows that lie in one bank are copied
// whole; a row that crosses into the next bank byte by byte.
#include "text/screen_block.h"

#include <utility>

namespace kolv {
namespace {

using L = Dos;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

constexpr u32 window = 0xA0000;
constexpr u32 window_end = 0xB0000;
constexpr u32 screen_row_bytes = 640;
constexpr u32 block_size = 16;

// Fields of `save_block`.
constexpr u32 block_x = 0, block_y = 4, block_width = 8, block_height = 12, block_skip = 16;

u32 field(CpuState& c, u32 offset) { return rd32(c, L::save_block + offset); }
void set_field(CpuState& c, u32 offset, u32 value) { wr32(c, L::save_block + offset, value); }

// Maps the bank after the current one, keeping every register.
[[nodiscard]] bool next_bank(CpuState& c, recomp::Routine self, u32 site) {
  recomp::push_all_registers(c);
  recomp::set_ax(c, get(c, L::current_svga_bank) + 1u);
  GUEST_CALL_OR(c, L::set_svga_bank, return_point(self, site), false);
  recomp::pop_all_registers(c);
  return true;
}

// After rows that ended at or past the window's end: the next bank, and the
// address back inside the window.
[[nodiscard]] bool wrap_into_next_bank(CpuState& c, recomp::Routine self, u32 site) {
  if (c.esi < window_end) return true;
  GUEST_GO_ON_OR(next_bank(c, self, site), false);
  c.esi -= 0x10000;
  return true;
}

// A row routine with the screen at ESI and the buffer at EDI, exchanged
// around the call as the block routine keeps them the other way round.
[[nodiscard]] bool copy_rows(CpuState& c, recomp::Routine routine, u32 site) {
  std::swap(c.esi, c.edi);
  GUEST_CALL_OR(c, routine, return_point(L::save_screen_block_svga, site), false);
  std::swap(c.esi, c.edi);
  return true;
}

}  // namespace

void save_screen_block_svga(CpuState& c) {
  const recomp::Routine self = L::save_screen_block_svga;
  recomp::function_entry(c, self);
  i32 x = recomp::ax(c), y = recomp::bx(c);
  set_field(c, block_x, static_cast<u32>(x));
  set_field(c, block_y, static_cast<u32>(y));
  set_field(c, block_width, block_size);
  set_field(c, block_height, block_size);
  set_field(c, block_skip, 0);
  const i32 left = static_cast<i32>(rd32(c, L::view_origin_x.address));
  const i32 top = static_cast<i32>(rd32(c, L::view_origin_y.address));
  const i32 right = static_cast<i32>(rd32(c, L::view_width.address));
  const i32 bottom = static_cast<i32>(rd32(c, L::view_height.address));
  if (y >= bottom || y + 16 <= 0 || x >= right || x + 16 <= 0) return recomp::guest_return(c);

  // Cuts at the edges: the buffer keeps each copied pixel at its place in
  // the full block, and the skip steps over the columns cut away.
  i32 width = block_size, height = block_size;
  u32 skip = 0;
  bool narrow = false;
  if (y < top) {
    const i32 cut = top - y;
    if (cut >= height) return recomp::guest_return(c);
    height -= cut;
    c.esi += static_cast<u32>(cut) * block_size;
    y = top;
  }
  if (y + height > bottom) height = bottom - y;
  if (x < left) {
    const i32 cut = left - x;
    if (cut >= width) return recomp::guest_return(c);
    width -= cut;
    skip += static_cast<u32>(cut);
    c.esi += static_cast<u32>(cut);
    x = left;
    narrow = true;
  }
  if (x + width > right) {
    const i32 cut = x + width - right;
    width -= cut;
    skip += static_cast<u32>(cut);
    narrow = true;
  }
  set_field(c, block_width, static_cast<u32>(width));
  set_field(c, block_height, static_cast<u32>(height));
  set_field(c, block_skip, skip);

  x += static_cast<i32>(rd32(c, L::screen_origin));
  y += static_cast<i32>(rd32(c, L::screen_origin + 4));
  set_field(c, block_x, static_cast<u32>(x));
  set_field(c, block_y, static_cast<u32>(y));
  c.edi = static_cast<u32>(y) * screen_row_bytes + static_cast<u32>(x);
  c.eax = (c.edi >> 16) + get(c, L::svga_bank_base);
  recomp::push32(c, c.edi);
  GUEST_CALL(c, L::set_svga_bank, return_point(self, 1));
  c.edi = recomp::pop32(c);
  c.edi = window + (c.edi & 0xFFFF);

  const recomp::Routine rows_routine = narrow ? L::save_narrow_rows_svga : L::save_full_rows_svga;
  while (field(c, block_height) != 0) {
    const u32 row = field(c, block_y);
    const u8 run = rd8(c, L::bank_row_runs + row);
    const u32 left_to_copy = field(c, block_height);
    recomp::set_bl(c, field(c, block_width));
    c.ecx = narrow ? field(c, block_skip) : 0;
    if (run == 0) {
      if (!copy_rows(c, L::save_row_across_bank_svga, 2)) return;
      set_field(c, block_y, row + 1);
      set_field(c, block_height, left_to_copy - 1);
    } else if (left_to_copy < run) {
      recomp::set_dl(c, left_to_copy);
      if (!copy_rows(c, rows_routine, 3)) return;
      set_field(c, block_height, 0);
    } else {
      recomp::set_dl(c, run);
      if (!copy_rows(c, rows_routine, 4)) return;
      set_field(c, block_y, row + run);
      set_field(c, block_height, left_to_copy - run);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// DL rows of 16 bytes, as four dword moves each; the screen steps 640 bytes
// a row, the buffer 16.
void save_full_rows_svga(CpuState& c) {
  const recomp::Routine self = L::save_full_rows_svga;
  recomp::function_entry(c, self);
  do {
    for (u32 k = 0; k < 4; ++k) recomp::move_string(c, 4, 0);
    c.ecx = screen_row_bytes - block_size;
    c.esi += c.ecx;
    recomp::set_dl(c, recomp::dl(c) - 1u);
  } while (recomp::dl(c) != 0);
  if (!wrap_into_next_bank(c, self, 1)) return;
  recomp::guest_return(c);
}

// One row of BL bytes, the next bank mapped where the window address wraps;
// the buffer then skips ECX bytes.
void save_row_across_bank_svga(CpuState& c) {
  const recomp::Routine self = L::save_row_across_bank_svga;
  recomp::function_entry(c, self);
  const u8 count = recomp::bl(c);
  for (u32 k = 0; k < count; ++k) {
    recomp::set_al(c, rd8(c, c.esi));
    recomp::wr8(c, c.edi, c.eax);
    c.edi += 1;
    recomp::set_si(c, recomp::si(c) + 1u);
    if (recomp::si(c) == 0 && !next_bank(c, self, 1)) return;
  }
  recomp::set_dh(c, count);
  c.ebx = screen_row_bytes - count;
  c.esi += c.ebx;
  if (!wrap_into_next_bank(c, self, 2)) return;
  c.edi += c.ecx;
  recomp::guest_return(c);
}

// DL rows of BL bytes; after each the buffer skips ECX bytes.
void save_narrow_rows_svga(CpuState& c) {
  const recomp::Routine self = L::save_narrow_rows_svga;
  recomp::function_entry(c, self);
  const u32 skip = c.ecx;
  const u8 count = recomp::bl(c);
  recomp::set_dh(c, count);
  c.ebx = screen_row_bytes - count;
  do {
    c.ecx = count;
    recomp::move_string(c, 1, 1);
    c.esi += c.ebx;
    c.edi += skip;
    recomp::set_dl(c, recomp::dl(c) - 1u);
  } while (recomp::dl(c) != 0);
  c.ecx = skip;
  if (!wrap_into_next_bank(c, self, 1)) return;
  recomp::guest_return(c);
}

}  // namespace kolv
