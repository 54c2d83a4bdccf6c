// The computer player's list of destroyed areas, emptied every frame, and
// the level-start step that gives a linked three-side game's side-3
// territories to no side.
#include "map/area_terrain.h"
#include "map/map_area.h"
#include "map/region_record.h"

namespace kolv {
namespace {

inline constexpr u8 absent_side = 3;

}  // namespace

template <class L>
void reset_ai_area_list(CpuState& c) {
  recomp::function_entry(c, L::reset_ai_area_list);
  c.esi = L::ai_area_list;
  put(c, L::ai_area_list_end, c.esi);
  for (c.ecx = L::map_area_count; c.ecx != 0; --c.ecx, c.esi += 4) {
    recomp::wr32(c, c.esi, 0xFFFFFFFFu);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

template <class L>
void free_side_3_regions(CpuState& c) {
  recomp::function_entry(c, L::free_side_3_regions);
  if (get(c, L::linked_game_flag) == 0 || get(c, L::side_count) != 3) return recomp::guest_return(c);
  c.esi = L::region_table;
  c.edi = L::region_markers;
  for (c.ecx = L::region_count; c.ecx != 0; --c.ecx, c.esi += L::region_record_size) {
    if (recomp::rd16(c, c.esi + Region::left) != 0xFFFF && recomp::rd8(c, c.esi + Region::owner) == absent_side)
      recomp::wr8(c, c.esi + Region::owner, no_region_owner);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(reset_ai_area_list)
KOLV_FOR_BOTH_RELEASES(free_side_3_regions)

}  // namespace kolv
