// The areas' strength at the start of play: an area loaded with full
// strength 0 starts destroyed, with its destroyed terrain and its route
// zone cut out.
#include "map/area_terrain.h"
#include "map/map_area.h"

namespace kolv {

// Goes through the whole area table, skipping free records. CL counts the records left, while CH
// goes up by one for each area that starts destroyed, so the loop may test and lower CL only.
template <class L>
void set_up_area_strength(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_area_strength;
  recomp::function_entry(c, self);
  recomp::set_cx(c, L::map_area_count);
  for (u32 area = L::map_area_table; recomp::cl(c) != 0; area += MAP_AREA_RECORD_SIZE) {
    c.esi = area;
    recomp::service_check(c);
    if (recomp::rd16(c, area + MapArea::x) != free_area) {
      if (const u16 full = recomp::rd16(c, area + MapArea::full_strength); full != 0) {
        recomp::wr16(c, area + MapArea::strength, full);
      } else {
        // The zero has done its work as a mark and gives way to a usable maximum, which
        // start_area_rebuild later copies into the strength.
        recomp::wr16(c, area + MapArea::full_strength, default_full_strength);
        // 0xFFFF stands for no strength; area_frame_step compares against the same value before it
        // draws damage.
        recomp::wr16(c, area + MapArea::strength, 0xFFFF);
        recomp::wr8(c, area + MapArea::flags, recomp::rd8(c, area + MapArea::flags) | area_destroyed);
        // The terrain call returns its own count in ECX, which would overwrite both loop counts.
        recomp::push32(c, c.ecx);
        recomp::push32(c, c.esi);
        recomp::set_ax(c, recomp::rd16(c, area + MapArea::x));
        recomp::set_bx(c, recomp::rd16(c, area + MapArea::y));
        GUEST_CALL(c, L::lay_destroyed_area_terrain, recomp::return_point(self, 1));
        // CL comes back as the band's tile count less one: a span 96 long has 6 tiles and stores
        // 5.
        recomp::wr8(c, area + MapArea::span_tiles, recomp::cl(c));
        recomp::set_ax(c, recomp::rd16(c, area + MapArea::x));
        recomp::set_bx(c, recomp::rd16(c, area + MapArea::y));
        c.esi = area;
        // Looks up the route zone at the area's corner, saves its rectangle with the area and
        // zeroes it. lay_area_terrain writes the saved rectangle back on a rebuild.
        GUEST_CALL(c, L::cut_area_route_rectangle, recomp::return_point(self, 2));
        c.esi = recomp::pop32(c);
        c.ecx = recomp::pop32(c);
        // Must follow the pop of ECX, which would otherwise undo the increment.
        recomp::set_ch(c, recomp::ch(c) + 1);
      }
    }
    recomp::set_cl(c, recomp::cl(c) - 1);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_up_area_strength)

}  // namespace kolv
