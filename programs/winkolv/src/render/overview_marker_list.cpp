// Rebuilding the overview's marker list after the markers or the overview
// image were rebuilt.
#include "render/overview_marker_list.h"

#include <algorithm>

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::wr32;

namespace {

constexpr u32 region_marker_count = 64;
constexpr u32 region_marker_size = 6;
constexpr u16 empty_marker = 0xFFFF;
constexpr u32 last_view_index = 2048;

// The overview offset of a map point. A marker outside the map's 2049
// table entries takes the last one (the game would read past the tables).
template <class L>
u32 overview_offset_of(CpuState& c, u32 x, u32 y) {
  // The low 32 bits of the signed product and sum.
  const u32 row = rd32(c, L::view_row_table + 4 * std::min(y, last_view_index));
  const u32 column = rd32(c, L::view_column_table + 4 * std::min(x, last_view_index));
  return row * static_cast<u32>(get(c, L::minimap_width)) + column;
}

}  // namespace

template <class L>
void lookup_entry_rectangles(CpuState& c) {
  constexpr recomp::Routine self = L::lookup_entry_rectangles;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::clear_span_table, L::marker_list_clear_return);
  c.esi = L::region_markers;
  c.ecx = region_marker_count;
  do {
    push32(c, c.ecx);
    push32(c, c.esi);
    c.ecx = rd16(c, c.esi);
    c.edx = 0;
    if (c.ecx != empty_marker) {
      c.edx = rd16(c, c.esi + 2);
      c.edi = overview_offset_of<L>(c, c.ecx, c.edx);
      // The scan stops at the list's end; a list without one (its slots
      // not cleared) takes nothing more.
      c.esi = L::marker_overview_list;
      bool listed = true;
      for (u32 slot = 0; slot < marker_list_slots; ++slot) {
        recomp::load_string(c, 4, 0);
        if (c.eax == c.edi) break;
        if (c.eax == marker_list_end) {
          listed = false;
          break;
        }
        recomp::service_check(c);
      }
      if (!listed) {
        wr32(c, c.esi - 4, c.edi);
        recomp::push_all_registers(c);
        c.eax = c.ecx;
        c.ebx = c.edx;
        GUEST_CALL(c, L::find_region_marker_near_point, L::marker_list_search_return);
        recomp::pop_all_registers(c);
        c.eax = get(c, L::last_found_region_marker);
        wr32(c, c.esi + marker_list_addresses - 4, c.eax);
      }
    }
    c.esi = pop32(c) + region_marker_size;
    c.ecx = pop32(c) - 1;
    if (c.ecx != 0) recomp::service_check(c);
  } while (c.ecx != 0);
  recomp::pop_all_registers(c);
  put(c, L::marker_overview_list_ready, u8{1});
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(lookup_entry_rectangles)

}  // namespace kolv
