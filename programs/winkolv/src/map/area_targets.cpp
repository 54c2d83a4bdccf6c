// Target points given on the edge cells of a map area are moved onto the
// area's centre, or sideways onto the span's middle line.
#include "core_services/object_record.h"
#include "map/area_frame.h"
#include "map/map_area.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;

inline constexpr u32 mode_across_span_only = 2;
// The order marker's corner lies this far up and left of its point.
inline constexpr u16 marker_offset = 8;

// An area along y moves x onto its middle, one along x moves y.
void move_across_span(CpuState& c, u32 area) {
  if (rd8(c, area + MapArea::axis) != 0)
    recomp::set_ax(c, rd16(c, area + MapArea::x) + (rd16(c, area + MapArea::width) >> 1));
  else
    recomp::set_bx(c, rd16(c, area + MapArea::y) + (rd16(c, area + MapArea::height) >> 1));
}

}  // namespace

template <class L>
void snap_to_area_axis(CpuState& c) {
  recomp::function_entry(c, L::snap_to_area_axis);
  c.edi = c.esi;
  move_across_span(c, c.esi);
  recomp::guest_return(c);
}

template <class L>
void snap_order_target_to_area(CpuState& c) {
  recomp::function_entry(c, L::snap_order_target_to_area);
  if (c.esi != edge_cell_code) return recomp::guest_return(c);
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  bool found = false;
  for (c.edi = L::map_area_table, c.ecx = L::map_area_count; c.ecx != 0 && !found;) {
    recomp::service_check(c);
    const u32 a = c.edi;
    if (x >= rd16(c, a + MapArea::x) && y >= rd16(c, a + MapArea::y)) {
      recomp::set_dx(c, rd16(c, a + MapArea::x) + rd16(c, a + MapArea::width));
      if (static_cast<i16>(x) <= static_cast<i16>(recomp::dx(c))) {
        recomp::set_dx(c, rd16(c, a + MapArea::y) + rd16(c, a + MapArea::height));
        found = static_cast<i16>(y) <= static_cast<i16>(recomp::dx(c));
      }
    }
    if (!found) c.edi += MAP_AREA_RECORD_SIZE, --c.ecx;
  }
  if (!found) return recomp::guest_return(c);
  const u32 area = c.edi;
  if (rd8(c, c.ebp + ObjectRecord::mode) == mode_across_span_only) {
    move_across_span(c, area);
  } else {
    recomp::set_ax(c, rd16(c, area + MapArea::x) + (rd16(c, area + MapArea::width) >> 1));
    recomp::set_bx(c, rd16(c, area + MapArea::y) + (rd16(c, area + MapArea::height) >> 1));
  }
  put(c, L::order_marker_x, static_cast<u16>(recomp::ax(c) - marker_offset));
  put(c, L::order_marker_y, static_cast<u16>(recomp::bx(c) - marker_offset));
  put(c, L::order_marker_hold, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(snap_to_area_axis)
KOLV_FOR_BOTH_RELEASES(snap_order_target_to_area)

}  // namespace kolv
