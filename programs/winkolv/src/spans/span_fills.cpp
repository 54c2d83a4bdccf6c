// Rectangle fills and outlines, and the overview's variants.
#include "spans/span_fills.h"

#include <algorithm>

#include "spans/overview_layout.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::wr32;
using recomp::wr8;

// A call of one of the family with the registers as they stand.
#define FILL_CALL(callee, site) GUEST_CALL(c, callee, recomp::return_point(self, site))

// The overview variants: map pixels through the scale tables (each index
// clamped to the tables' 0..2048), then `callee` on overview pixels.
template <class L>
void call_on_overview_pixels(CpuState& c, recomp::Routine self, recomp::Routine callee) {
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // The index is read as signed before clamping, so a map pixel left of or above the map picks
  // entry 0 instead of the last one.
  auto entry = [&](u32 table, u32 index) {
    const i32 i = std::clamp(static_cast<i32>(index), 0, static_cast<i32>(overview_table_entries - 1));
    return rd32(c, table + 4 * static_cast<u32>(i));
  };
  // Columns go through the x table and rows through the y table. ESI, EDI and the fill clip pass
  // through unchanged, so the caller must have set them for the overview image.
  c.eax = entry(L::overview_x_table, c.eax);
  c.ebx = entry(L::overview_y_table, c.ebx);
  c.ecx = entry(L::overview_x_table, c.ecx);
  c.edx = entry(L::overview_y_table, c.edx);
  FILL_CALL(callee, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

// Fills columns EAX to ECX and rows EBX to EDX, both ends included, with the low byte of ESI in
// the image at EDI. Every register is restored, which lets the row, column and outline routines
// make several calls from one set of arguments.
template <class L>
void fill_solid_spans(CpuState& c) {
  recomp::function_entry(c, L::fill_solid_spans);
  recomp::push_all_registers(c);
  const u32 width_limit = get(c, L::fill_clip_width), height_limit = get(c, L::fill_clip_height);
  i32 x1 = static_cast<i32>(c.eax), y1 = static_cast<i32>(c.ebx);
  i32 x2 = static_cast<i32>(c.ecx), y2 = static_cast<i32>(c.edx);
  // Left and top by sign, right and bottom unsigned: a negative right or
  // bottom edge lies beyond the border.
  if (x1 < 0) x1 = 0;
  // With a limit of 100, right edges of 250 and -1 both become 99.
  if (static_cast<u32>(x2) >= width_limit) x2 = static_cast<i32>(width_limit - 1);
  if (y1 < 0) y1 = 0;
  if (static_cast<u32>(y2) >= height_limit) y2 = static_cast<i32>(height_limit - 1);
  // A left edge past the limit makes the width zero or negative: left 120 with right clipped to 99
  // gives -20, and nothing is drawn.
  const i32 width = x2 - x1 + 1, height = y2 - y1 + 1;
  if (width > 0 && height > 0) {
    c.edi += static_cast<u32>(y1 * static_cast<i32>(width_limit) + x1);
    // Repeats the colour in all four bytes, so 0x3F becomes 0x3F3F3F3F for the dword writes.
    c.eax = (c.esi & 0xFFu) * 0x01010101u;
    for (i32 row = 0; row < height; ++row) {
      const u32 start = c.edi;
      // A width of 7 takes one dword here and three single bytes in the next loop.
      for (c.ecx = static_cast<u32>(width) >> 2; c.ecx != 0; --c.ecx, c.edi += 4) wr32(c, c.edi, c.eax);
      for (c.ecx = static_cast<u32>(width) & 3; c.ecx != 0; --c.ecx, ++c.edi) wr8(c, c.edi, c.eax);
      // The writes moved EDI on by the row's width, so the next row is counted from the saved
      // start.
      c.edi = start + width_limit;
      recomp::service_check(c);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Makes the bottom equal to the top. The pop gives EDX back, which the outline routines need for
// their later edges.
template <class L>
void fill_row_span(CpuState& c) {
  constexpr recomp::Routine self = L::fill_row_span;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.edx = c.ebx;
  FILL_CALL(L::fill_solid_spans, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void fill_column_span(CpuState& c) {
  constexpr recomp::Routine self = L::fill_column_span;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // Right equals left, so the fill is one pixel wide over rows EBX to EDX.
  c.ecx = c.eax;
  FILL_CALL(L::fill_solid_spans, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void draw_span_rectangle_outline(CpuState& c) {
  constexpr recomp::Routine self = L::draw_span_rectangle_outline;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  FILL_CALL(L::fill_row_span, 1);
  FILL_CALL(L::fill_column_span, 2);
  // fill_column_span takes its column from EAX. Swapping back afterwards restores the
  // left-to-right order that the last row fill needs.
  std::swap(c.eax, c.ecx);
  FILL_CALL(L::fill_column_span, 3);
  std::swap(c.eax, c.ecx);
  c.ebx = c.edx;
  FILL_CALL(L::fill_row_span, 4);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Leaves out edges on or beyond the clip's border. With a clip width of 100, a right edge at 98 is
// drawn and one at 99 is not, so a rectangle running off the image looks open there.
template <class L>
void draw_open_rectangle_outline(CpuState& c) {
  constexpr recomp::Routine self = L::draw_open_rectangle_outline;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= 8;
  recomp::push_all_registers(c);
  wr32(c, c.ebp - 4, get(c, L::fill_clip_width) - 1);
  wr32(c, c.ebp - 8, get(c, L::fill_clip_height) - 1);
  const i32 last_column = static_cast<i32>(rd32(c, c.ebp - 4)), last_row = static_cast<i32>(rd32(c, c.ebp - 8));
  if (static_cast<i32>(c.ebx) > 0) FILL_CALL(L::fill_row_span, 1);
  if (static_cast<i32>(c.eax) > 0) FILL_CALL(L::fill_column_span, 2);
  if (static_cast<i32>(c.ecx) < last_column) {
    std::swap(c.eax, c.ecx);
    FILL_CALL(L::fill_column_span, 3);
    std::swap(c.eax, c.ecx);
  }
  if (static_cast<i32>(c.edx) < last_row) {
    c.ebx = c.edx;
    FILL_CALL(L::fill_row_span, 4);
  }
  // The saved registers lie below the two local dwords, so they must be popped before ESP is reset
  // to EBP.
  recomp::pop_all_registers(c);
  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void fill_overview_rectangle(CpuState& c) {
  call_on_overview_pixels<L>(c, L::fill_overview_rectangle, L::fill_solid_spans);
}

template <class L>
void draw_overview_open_outline(CpuState& c) {
  call_on_overview_pixels<L>(c, L::draw_overview_open_outline, L::draw_open_rectangle_outline);
}

// Draws all four edges, including those that clamping has moved to the ends of the tables.
template <class L>
void draw_overview_rectangle_outline(CpuState& c) {
  call_on_overview_pixels<L>(c, L::draw_overview_rectangle_outline, L::draw_span_rectangle_outline);
}

KOLV_FOR_BOTH_RELEASES(fill_solid_spans)
KOLV_FOR_BOTH_RELEASES(fill_row_span)
KOLV_FOR_BOTH_RELEASES(fill_column_span)
KOLV_FOR_BOTH_RELEASES(draw_span_rectangle_outline)
KOLV_FOR_BOTH_RELEASES(draw_open_rectangle_outline)
KOLV_FOR_BOTH_RELEASES(fill_overview_rectangle)
KOLV_FOR_BOTH_RELEASES(draw_overview_open_outline)
KOLV_FOR_BOTH_RELEASES(draw_overview_rectangle_outline)

}  // namespace kolv
