// The start of a destroyed area's rebuild: the standing terrain and the
// route zone are laid again, then one rebuild record is taken per span cell,
// each tied to the area and to one of four templates in turn from a random
// start. With no record to be had the rebuild finishes at once.
#include "map/area_terrain.h"
#include "map/map_area.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace Rebuild {
inline constexpr u32 tmpl = 0;
inline constexpr u32 area = 4;
inline constexpr u32 x = 8;
inline constexpr u32 y = 10;
inline constexpr u32 template_byte = 12;
inline constexpr u32 word = 20;
}  // namespace Rebuild
namespace Template {
inline constexpr u32 marks = 0;
inline constexpr u32 byte11 = 11;
inline constexpr u32 last_area = 16;
}  // namespace Template

// Flags a finished rebuild keeps: listed, rebuild armed and bits 6 and 7.
inline constexpr u8 kept_after_rebuild = 0xD1;
inline constexpr u16 strength_without_full = 300;

enum Site : u32 { terrain = 1, random = 2, free_slot = 3 };

}  // namespace

template <class L>
void start_area_rebuild(CpuState& c) {
  constexpr recomp::Routine self = L::start_area_rebuild;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push32(c, c.esi);
  const u32 area = c.esi;
  c.edi = area;
  put(c, L::rebuild_records_made, 0);
  const bool along_x = rd16(c, area + MapArea::axis) == 0;
  for (const u32 r : {c.edi, c.eax, c.ebx, c.ebp}) recomp::push32(c, r);
  c.ebp = area;
  const u16 x = rd16(c, area + MapArea::x), y = rd16(c, area + MapArea::y);
  const i32 cells = static_cast<i32>(rd16(c, area + (along_x ? MapArea::width : MapArea::height)) >> 4) - 2;
  c.ecx = static_cast<u32>(cells);
  recomp::set_ax(c, along_x ? x + 16 : x);
  recomp::set_bx(c, along_x ? y : y + 16);
  recomp::push_all_registers(c);
  c.esi = area;
  recomp::set_ax(c, along_x ? x + 16 : x);
  recomp::set_bx(c, y);
  GUEST_CALL(c, L::lay_area_terrain, recomp::return_point(self, terrain));
  recomp::pop_all_registers(c);
  wr8(c, area + MapArea::rebuild_records, 0);
  const u32 saved_eax = c.eax;
  GUEST_CALL(c, L::random_next, recomp::return_point(self, random));
  put(c, L::working_point_x, recomp::ax(c));
  c.eax = saved_eax;
  const u32 templates = along_x ? L::rebuild_templates_along_x : L::rebuild_templates_along_y;
  const u32 words = along_x ? L::rebuild_words_along_x : L::rebuild_words_along_y;
  // A span of fewer than three tiles has no cells to rebuild.
  for (i32 left = cells; left > 0; --left) {
    GUEST_CALL(c, L::find_free_twentyfour_byte_slot, recomp::return_point(self, free_slot));
    if (c.cf) break;
    const u32 record = c.esi;
    put(c, L::rebuild_records_made, 1);
    const u32 index = (get(c, L::working_point_x) + 1u) & 3;
    put(c, L::working_point_x, index);
    c.edi = rd32(c, templates + 4 * index);
    wr16(c, c.edi + Template::marks, rd16(c, c.edi + Template::marks) | 0x80);
    wr16(c, record + Rebuild::x, recomp::ax(c));
    wr16(c, record + Rebuild::y, recomp::bx(c));
    wr32(c, record + Rebuild::tmpl, c.edi);
    wr32(c, record + Rebuild::area, c.ebp);
    wr8(c, record + Rebuild::template_byte, rd8(c, c.edi + Template::byte11));
    wr32(c, c.edi + Template::last_area, c.ebp);
    wr8(c, area + MapArea::rebuild_records, rd8(c, area + MapArea::rebuild_records) + 1);
    wr16(c, record + Rebuild::word, rd16(c, words + 2 * index));
    if (along_x) recomp::set_ax(c, recomp::ax(c) + 16);
    else recomp::set_bx(c, recomp::bx(c) + 16);
    c.ecx = static_cast<u32>(left - 1);
    recomp::service_check(c);
  }
  c.ebp = recomp::pop32(c), c.ebx = recomp::pop32(c), c.eax = recomp::pop32(c), c.edi = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  recomp::pop_all_registers(c);
  if (get(c, L::rebuild_records_made) == 1) return recomp::guest_return(c);
  wr8(c, area + MapArea::flags, rd8(c, area + MapArea::flags) & kept_after_rebuild);
  wr8(c, area + MapArea::state_byte, 0);
  const u16 full = rd16(c, area + MapArea::full_strength);
  wr16(c, area + MapArea::strength, full != 0 ? full : strength_without_full);
  const u16 units = static_cast<u16>(rd8(c, area + MapArea::rebuild_time) * 17u);
  wr32(c, area_companion<L>(area) + MapAreaCompanion::rebuild_countdown, u32{units} * 100u);
  put(c, L::route_zone_update_state, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_area_rebuild)

}  // namespace kolv
