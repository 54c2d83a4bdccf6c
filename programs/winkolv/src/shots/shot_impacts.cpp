// What a shot leaves where it lands: one of the seven impact items on the
// map, the shooter's mark on the territory of a struck structure, a weaker
// impact scattered beside the main one; and the puff of its launch.
#include "shots/shot_impacts.h"

#include "map/map_area.h"
#include "object_geometry/map_item_record.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The item kinds 71 to 77; kind 71 also stands for a draw of 0.
inline constexpr u8 impact_item_kind_base = 70;
// The item lands this far from the point its caller passes.
inline constexpr u16 item_offset_x = 9, item_offset_y = 21;
// Holds a pointer, which mark_struck_structure_region follows to reach the striker byte in the
// record behind it.
inline constexpr u32 structure_region = 30;  // the structure's territory record
inline constexpr u32 region_striker = 21;    // the index of its last striker
inline constexpr u32 driver_draw_image = 1;  // the drawing table's slot
inline constexpr u16 puff_offset = 6;

// Fields of a map item the impact item sets besides those of every item.
namespace ImpactItem {
inline constexpr u32 link = 8;  // u32
inline constexpr u32 coarse_cell = 12;
inline constexpr u32 byte_18 = 18;
inline constexpr u32 byte_26 = 26;
inline constexpr u32 byte_33 = 33;
inline constexpr u32 height_class = 34;
inline constexpr u32 side_bits = 38;
}  // namespace ImpactItem

u16 low16(u32 v) { return static_cast<u16>(v); }

}  // namespace

// Takes the point in AX and BX and the shot in EBP, picks one of the impact kinds at random and
// hands over to create_impact_map_item. All registers are restored afterwards, so the caller does
// not learn whether an item was made.
template <class L>
void place_impact_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::place_impact_map_item;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // The shifted point is stored in the working variables, because the random draws below come
  // between this line and the use of the registers.
  const u16 x = low16(c.eax + item_offset_x), y = low16(c.ebx + item_offset_y);
  put(c, L::working_point_x, x);
  put(c, L::working_point_y, y);
  put(c, L::working_point_aux, low16(c.edx));
  // A map row has 128 cells of 16 by 16 pixels. For the point (40, 50), 48 * 8 = 384 is the start
  // of row 3, and 40 / 16 = 2 makes it cell 386.
  const u32 cell = terrain_layer<L>() + (y & 0xFFF0u) * 8 + ((x >> 4) & 0xFFFu);
  const u8 height = rd8(c, L::alt_terrain_height_table + terrain_code(c, cell));
  // Only the low byte becomes the terrain height; the upper byte stays as the caller passed it in
  // DX. The low byte later reaches the new item as its height class.
  put(c, L::working_point_aux, static_cast<u16>((get(c, L::working_point_aux) & 0xFF00) | height));
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  // Taken from the first draw, before the next two overwrite EAX. Kind 71 comes from two of the
  // eight values, 0 and 1, and each other kind from one.
  u8 n = c.eax & 7;
  if (n == 0) n = 1;
  // Two more draws only move the generator on.
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 3));
  recomp::set_ax(c, get(c, L::working_point_x));
  recomp::set_bx(c, get(c, L::working_point_y));
  recomp::set_dx(c, get(c, L::working_point_aux));
  c.ecx = (c.ecx & 0xFFFFFF00u) | static_cast<u8>(impact_item_kind_base + n);
  GUEST_CALL(c, L::create_impact_map_item, recomp::return_point(self, 4));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Expects the point in AX and BX, the item kind in CL, the height class in DL and the shot in EBP.
// When the search for a free item comes back with carry set, nothing is written.
template <class L>
void create_impact_map_item(CpuState& c) {
  constexpr recomp::Routine self = L::create_impact_map_item;
  recomp::function_entry(c, self);
  // The fields are filled from this copy, since the search returns its item in ESI and need not
  // keep the other registers.
  const CpuState in = c;
  const u32 kept[] = {c.eax, c.ebx, c.ecx, c.edx, c.ebp};
  for (const u32 r : kept) recomp::push32(c, r);
  GUEST_CALL(c, L::find_free_map_item, recomp::return_point(self, 1));
  if (!c.cf) {
    const u32 item = c.esi;
    const u16 x = low16(in.eax), y = low16(in.ebx);
    wr32(c, item + ImpactItem::link, 0xFFFFFFFFu);
    wr16(c, item + MapItem::x, x);
    wr16(c, item + MapItem::y, y);
    wr32(c, item + MapItem::descriptor, L::map_item_descriptors + (in.ecx & 0xFF) * MAP_ITEM_DESCRIPTOR_SIZE);
    wr8(c, item + MapItem::flags, 0);
    wr8(c, item + ImpactItem::byte_26, 0);
    wr8(c, item + ImpactItem::byte_18, 0);
    wr8(c, item + ImpactItem::byte_33, 0);
    wr8(c, item + ImpactItem::height_class, in.edx & 0xFF);
    // The same numbering of 128-pixel cells as the dodge search uses, 16 to a row. It fits the
    // byte for coordinates up to 2047, where it reaches 15 * 16 + 15 = 255.
    wr8(c, item + ImpactItem::coarse_cell, ((y >> 7) << 4) + (x >> 7));
    // The item takes over the side bits of the shot, so EBP must still point to the shot when this
    // routine is called.
    wr8(c, item + ImpactItem::side_bits, rd8(c, in.ebp + Shot::side_bits));
  }
  c.ebp = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// Looks for a structure at the shot's own stored position, not at a point passed in registers, and
// writes the shooter's index into its region. EBP must hold the shot.
template <class L>
void mark_struck_structure_region(CpuState& c) {
  constexpr recomp::Routine self = L::mark_struck_structure_region;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 shot = c.ebp;
  recomp::set_ax(c, rd16(c, shot + Shot::x));
  recomp::set_bx(c, rd16(c, shot + Shot::y));
  recomp::push32(c, c.edx);
  recomp::push32(c, c.ebp);
  GUEST_CALL(c, L::find_structure_at_point, recomp::return_point(self, 1));
  c.ebp = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  // Carry set means a structure was found. The found-record pointer is read only in that case.
  if (c.cf) {
    const u32 region = rd32(c, get(c, L::found_record_pointer) + structure_region);
    wr8(c, region + region_striker, rd8(c, shot + Shot::shooter_index));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Moves the point in AX and BX by a random amount, halves DL and applies the impact there. EAX,
// EBX and EDX are restored for the caller; CX is not and keeps no promised value.
template <class L>
void apply_scattered_impact(CpuState& c) {
  constexpr recomp::Routine self = L::apply_scattered_impact;
  recomp::function_entry(c, self);
  const u32 kept[] = {c.eax, c.ebx, c.edx};
  for (const u32 r : kept) recomp::push32(c, r);
  // Each random draw returns in EAX, so x waits in CX meanwhile. This relies on random_next
  // leaving ECX, EBX and EDX alone.
  recomp::set_cx(c, c.eax);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  // Shifts x by -16 to 15; y gets its own draw of the same size below.
  recomp::set_cx(c, c.ecx + (c.eax & 31) - 16);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 2));
  recomp::set_bx(c, c.ebx + (c.eax & 31) - 16);
  recomp::set_ax(c, c.ecx);
  // Halves DL alone, rounding down, with DH kept: 25 becomes 12 and 1 becomes 0.
  c.edx = (c.edx & 0xFFFFFF00u) | ((c.edx & 0xFF) >> 1);
  GUEST_CALL(c, L::apply_impact_at_point, recomp::return_point(self, 3));
  // Marks by the shot's stored position, so the scatter above does not change which structure is
  // looked up.
  GUEST_CALL(c, L::mark_struck_structure_region, recomp::return_point(self, 4));
  c.edx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// Draws one of four neighbouring images at the shot's previous point. With the no_puff flag it
// returns early, with AX and BX already changed to the view point.
template <class L>
void draw_shot_smoke_puff(CpuState& c) {
  constexpr recomp::Routine self = L::draw_shot_smoke_puff;
  recomp::function_entry(c, self);
  recomp::set_ax(c, get(c, L::shot_prev_x) - get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::shot_prev_y) - get(c, L::camera_y));
  if ((rd8(c, c.ebp + Shot::flags) & shot_flags::no_puff) != 0) return recomp::guest_return(c);
  // The random draw returns in EAX, so the view x has to wait on the stack.
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  recomp::set_cx(c, L::shot_puff_image + (c.eax & 3));
  const u32 screen_x = recomp::pop32(c);
  c.eax = screen_x;
  // step_trail_shot adds 6 and 4 to the previous point before it calls, so from there the x shifts
  // cancel and the puff ends up 2 pixels higher: y 100 becomes 104, then 98.
  recomp::set_ax(c, screen_x - puff_offset);
  recomp::set_bx(c, c.ebx - puff_offset);
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * driver_draw_image), recomp::return_point(self, 2));
  recomp::guest_return(c);
}

// Sets carry when the point is inside, the reverse of test_weapon_range. A distance of exactly 16
// is inside (256), while offsets of 12 and 11 (265) are not.
void is_point_within_16(CpuState& c) {
  recomp::function_entry(c, Dos::is_point_within_16);
  const i32 dx = static_cast<i16>(c.eax - c.ecx), dy = static_cast<i16>(c.ebx - c.edx);
  c.cf = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy) <= 16 * 16;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(place_impact_map_item)
KOLV_FOR_BOTH_RELEASES(create_impact_map_item)
KOLV_FOR_BOTH_RELEASES(mark_struck_structure_region)
KOLV_FOR_BOTH_RELEASES(apply_scattered_impact)
KOLV_FOR_BOTH_RELEASES(draw_shot_smoke_puff)

}  // namespace kolv
