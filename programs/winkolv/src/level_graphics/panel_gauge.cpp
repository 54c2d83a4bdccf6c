// Pictures of the level graphics file: 65 the frame (7 panel rows, 14 in
// high resolution), 62 the first section's columns, 63 the second's, 64 the
// empty column; each column picture has 5 rows of 37 bytes (10 of 74), byte
// k of a row being gauge column k.
#include "level_graphics/panel_gauge.h"

#include "level_graphics/dword_runs.h"
#include "level_graphics/level_graphics.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 frame_picture = 65;
constexpr u32 first_section_picture = 62;
constexpr u32 second_section_picture = 63;
constexpr u32 empty_column_picture = 64;
constexpr u32 first_end_slot = 8;  // below EBP
constexpr u32 second_end_slot = 12;
constexpr u32 frame_bytes = 12;

struct GaugeGeometry {
  u32 frame_place, frame_dwords, first_pixel, columns, rows, panel_row;
};
constexpr GaugeGeometry low_gauge{4992, 84, 5046, 37, 5, 48};
constexpr GaugeGeometry high_gauge{19968, 336, 20172, 74, 10, 96};

// amount x columns / total, truncated. A total of 0 (a saved game can hold
// one) with an amount gives the full end column, as an amount at or above
// the total does.
u32 scaled_end(CpuState& c, u32 amount, u32 total, u32 columns) {
  if (total == 0) return columns;
  const u64 product = u64{amount} * columns;
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(product >> 32);
  recomp::divide_u32(c, total);
  return c.eax;
}

}  // namespace

// EBX = first amount, ECX = second amount, EDX = total.
template <class L>
void draw_panel_gauge(CpuState& c) {
  recomp::function_entry(c, L::draw_panel_gauge);
  recomp::push32(c, c.ebp);
  c.ebp = c.esp;
  c.esp -= frame_bytes;
  const GaugeGeometry& g = get(c, L::high_resolution_flag) != 0 ? high_gauge : low_gauge;
  const u32 file = get(c, L::level_graphics_file);
  const u32 side_panel = get(c, L::side_panel_picture);

  c.esi = picture_address(c, file, frame_picture);
  c.edi = side_panel + g.frame_place;
  move_dwords(c, g.frame_dwords);

  c.esi = c.edx;
  u32 first_end = 1;
  if (c.ebx != 0) {
    first_end = scaled_end(c, c.ebx, c.esi, g.columns);
    if (first_end == 0) first_end = 1;
  }
  wr32(c, c.ebp - first_end_slot, first_end);
  u32 second_end = 0xFFFFFFFFu;
  if (c.ecx != 0) second_end = scaled_end(c, c.ecx, c.esi, g.columns);
  wr32(c, c.ebp - second_end_slot, second_end);

  c.ebx = picture_address(c, file, empty_column_picture);
  c.edx = picture_address(c, file, second_section_picture);
  c.esi = picture_address(c, file, first_section_picture);
  c.edi = side_panel + g.first_pixel;
  c.ecx = 0;
  for (;;) {
    const i32 column = static_cast<i32>(c.ecx);
    u32 source = c.ebx;
    if (column <= static_cast<i32>(rd32(c, c.ebp - first_end_slot)))
      source = c.esi;
    else if (column <= static_cast<i32>(rd32(c, c.ebp - second_end_slot)))
      source = c.edx;
    for (u32 r = 0; r < g.rows; ++r) wr8(c, c.edi + g.panel_row * r, rd8(c, source + g.columns * r));
    ++c.ebx;
    ++c.edx;
    ++c.esi;
    ++c.edi;
    if (++c.ecx == g.columns) break;
    recomp::service_check(c);
  }

  c.esp = c.ebp;
  c.ebp = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_panel_gauge)

}  // namespace kolv
