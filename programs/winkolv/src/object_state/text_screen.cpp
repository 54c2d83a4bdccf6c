// The text screen's output routines: cell addressing, texts with colour
// codes, boxes, the two-panel frame of the error report, hexadecimal digits,
// and taking the game's own text pointer away around every output.
#include "cpu/instructions.h"
#include "object_state/object_state.h"
#include "object_state/text_screen.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u8 hide_cursor = 2;

// Writes `count` cells of `cell` from `address` on.
void fill_cells(CpuState& c, u32 address, u32 count, u16 cell) {
  for (u32 i = 0; i < count; ++i) {
    wr16(c, address + 2 * i, cell);
    recomp::service_check(c);
  }
}

// `count` runs of `width` cells, each run followed by a step of `step`
// bytes; offsets from the text screen's base.
template <class L>
void fill_column(CpuState& c, u32 offset, u32 count, u32 width, u32 step, u16 cell) {
  u32 at = get(c, L::text_screen_base) + offset;
  for (u32 i = 0; i < count; ++i) {
    fill_cells(c, at, width, cell);
    at += 2 * width + step;
  }
}

// The pointer routines' common start: with a mouse, the driver's cursor is
// hidden. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool hide_driver_cursor(CpuState& c, recomp::Routine self) {
  c.eax = hide_cursor;
  return call_text_mouse_driver<L>(c, return_point(self, 1));
}

}  // namespace

template <class L>
void text_cell_offset(CpuState& c) {
  recomp::function_entry(c, L::text_cell_offset);
  const u32 eax = c.eax;
  const u32 edx = c.edx;
  c.ecx = get(c, L::text_columns);
  const auto row_bytes = static_cast<u16>(static_cast<i8>(recomp::bh(c)) * 2 * recomp::cx(c));
  const auto column_bytes = static_cast<u16>(static_cast<i8>(recomp::bl(c)) * 2);
  recomp::set_bx(c, row_bytes);
  c.edi = static_cast<u16>(row_bytes + column_bytes);
  c.eax = eax;
  c.edx = edx;
  recomp::guest_return(c);
}

template <class L>
void print_text_at(CpuState& c) {
  constexpr recomp::Routine self = L::print_text_at;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::text_cell_offset, return_point(self, 1));
  recomp::enter_guest_function(c, L::print_text.address);
}

// A text that runs past the screen's cells (it has no end byte, or starts
// beyond the last row) writes nothing there: the cursor and the count go on
// as on the screen, so every register comes back as the game's would.
template <class L>
void print_text(CpuState& c) {
  constexpr recomp::Routine self = L::print_text;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::remove_text_pointer, return_point(self, 1));
  recomp::set_cx(c, 0);
  const u32 page = get(c, L::text_page_offset) + get(c, L::text_screen_base);
  c.edi += page;
  for (;;) {
    u8 code = rd8(c, c.esi);
    c.esi += 1;
    recomp::set_al(c, code);
    if (code == 0 || code == 255 || code == '$') break;
    if (code == 13) {
      const u32 eax = c.eax;
      recomp::set_ax(c, static_cast<u16>(c.edi - page));
      // The row length fills the whole of EBX; the division takes BX.
      c.ebx = 2 * get(c, L::text_columns);
      recomp::set_dx(c, (recomp::ax(c) & 0x8000) != 0 ? 0xFFFF : 0);
      recomp::divide_u16(c, recomp::bx(c));
      const u32 next_row = (recomp::ax(c) + 1u) * recomp::bx(c);
      recomp::set_dx(c, static_cast<u16>(next_row >> 16));
      c.edi = static_cast<u16>(next_row) + page;
      c.eax = eax;
    } else if (code == 10) {
    } else if (code >= 128 && code <= 143) {
      recomp::set_ah(c, (recomp::ah(c) & 0xF0) | (code & 0x0F));
    } else if (code >= 144 && code <= 160) {
      recomp::set_ah(c, (recomp::ah(c) & 0x0F) | ((code & 0x0F) << 4));
    } else if (code == 16) {
      if (recomp::cx(c) < 3) break;
      recomp::set_cx(c, recomp::cx(c) - 2);
      c.edi += 4;
      c.esi += 1;
    } else {
      if (code == 17) {
        code = ' ';
        recomp::set_al(c, code);
      }
      if (c.edi - page < TEXT_SCREEN_BYTES) wr16(c, c.edi, recomp::ax(c));
      c.edi += 2;
      recomp::set_cx(c, recomp::cx(c) - 1);
      if (recomp::cx(c) == 0) break;
    }
    recomp::service_check(c);
  }
  c.edi -= page;
  GUEST_CALL(c, L::restore_text_pointer, return_point(self, 2));
  recomp::guest_return(c);
}

// A frame of the attribute's background round a black inside; a width of
// at least 2 and a height of at least 3.
template <class L>
void draw_text_box(CpuState& c) {
  constexpr recomp::Routine self = L::draw_text_box;
  recomp::function_entry(c, self);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  recomp::push32(c, c.ebx);
  GUEST_CALL(c, L::remove_text_pointer, return_point(self, 1));
  c.ebx = recomp::pop32(c);
  GUEST_CALL(c, L::text_cell_offset, return_point(self, 2));
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.edi += get(c, L::text_screen_base);
  recomp::set_ax(c, static_cast<u16>((recomp::al(c) << 8) | ' '));
  c.ebp = 2 * get(c, L::text_columns);
  const u16 frame = recomp::ax(c);
  fill_cells(c, c.edi, c.ecx, frame);
  c.edi += c.ebp;
  recomp::set_dx(c, recomp::dx(c) - 2);
  while (recomp::dl(c) != 0) {
    wr16(c, c.edi, frame);
    fill_cells(c, c.edi + 2, c.ecx - 2, TEXT_BLANK);
    wr16(c, c.edi + 2 * (c.ecx - 1), frame);
    c.edi += c.ebp;
    recomp::set_dl(c, recomp::dl(c) - 1);
    recomp::service_check(c);
  }
  fill_cells(c, c.edi, c.ecx, frame);
  c.edi += 2 * c.ecx;
  c.ecx = 0;
  GUEST_CALL(c, L::restore_text_pointer, return_point(self, 3));
  recomp::guest_return(c);
}

// The whole screen grey on black, then an upper panel in blue (rows 0-34,
// split at columns 39-40) and a lower one in red (rows 36-49). The row
// offsets are those of an 80-column screen; the steps down follow the
// screen's columns.
template <class L>
void draw_error_screen_frame(CpuState& c) {
  constexpr recomp::Routine self = L::draw_error_screen_frame;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::remove_text_pointer, return_point(self, 1));
  constexpr u16 grey = 0x0720;
  constexpr u16 blue = 0x1720;
  constexpr u16 red = 0x4720;
  const u32 row = 2 * get(c, L::text_columns);
  fill_column<L>(c, 0, 1, TEXT_SCREEN_BYTES / 2, 0, grey);
  fill_column<L>(c, 0, 1, 80, 0, blue);
  fill_column<L>(c, 5440, 1, 80, 0, blue);
  fill_column<L>(c, 0, 35, 1, row - 2, blue);
  fill_column<L>(c, 158, 35, 1, row - 2, blue);
  fill_column<L>(c, 78, 34, 2, row - 4, blue);
  fill_column<L>(c, 5760, 1, 80, 0, red);
  fill_column<L>(c, 7840, 1, 80, 0, red);
  fill_column<L>(c, 6078, 13, 1, row - 2, red);
  fill_column<L>(c, 5998, 13, 2, row - 4, red);
  fill_column<L>(c, 5920, 13, 1, row - 2, red);
  c.eax = (c.eax & 0xFFFF0000u) | red;
  c.ebx = row - 2;
  c.ecx = 0;
  c.edi = get(c, L::text_screen_base) + 5920 + 13 * row;
  GUEST_CALL(c, L::restore_text_pointer, return_point(self, 2));
  recomp::guest_return(c);
}

// Eight upper-case hexadecimal digits of EAX at EDI, the most significant
// first.
template <class L>
void write_hex8(CpuState& c) {
  recomp::function_entry(c, L::write_hex8);
  c.ebx = 16;
  c.edi += 7;
  for (c.ecx = 8; c.ecx != 0; --c.ecx) {
    c.edx = 0;
    recomp::divide_u32(c, c.ebx);
    recomp::set_dl(c, recomp::dl(c) + (recomp::dl(c) < 10 ? '0' : 'A' - 10));
    wr8(c, c.edi, recomp::dl(c));
    c.edi -= 1;
    if (c.ecx != 1) recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// With a mouse: the cell under the drawn pointer gets its word back.
template <class L>
void remove_text_pointer(CpuState& c) {
  constexpr recomp::Routine self = L::remove_text_pointer;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (get(c, L::mouse_present) != 0) {
    if (!hide_driver_cursor<L>(c, self)) return;
    const u32 cell = get(c, L::text_pointer_cell);
    if (cell != 0) {
      wr16(c, cell, get(c, L::text_pointer_saved_cell));
      put(c, L::text_pointer_cell, 0);
      put(c, L::text_pointer_shown, 0);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// With a mouse: the pointer event routine may draw the pointer again.
template <class L>
void restore_text_pointer(CpuState& c) {
  constexpr recomp::Routine self = L::restore_text_pointer;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (get(c, L::mouse_present) != 0) {
    if (!hide_driver_cursor<L>(c, self)) return;
    if (get(c, L::text_pointer_shown) == 0) {
      put(c, L::text_pointer_cell, 0);
      put(c, L::text_pointer_shown, 1);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(text_cell_offset)
KOLV_FOR_BOTH_RELEASES(print_text_at)
KOLV_FOR_BOTH_RELEASES(print_text)
KOLV_FOR_BOTH_RELEASES(draw_text_box)
KOLV_FOR_BOTH_RELEASES(draw_error_screen_frame)
KOLV_FOR_BOTH_RELEASES(write_hex8)
KOLV_FOR_BOTH_RELEASES(remove_text_pointer)
KOLV_FOR_BOTH_RELEASES(restore_text_pointer)

}  // namespace kolv
