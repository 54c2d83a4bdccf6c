// The territories' markers: rebuilt from the territory records, added one at
// a time while the game runs, each stamped into the terrain layer with a map
// item of kind 28 that points back at its territory; and the marker under a
// map point.
#include "map/territories.h"

#include "map/map_area.h"
#include "map/region_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace MapItem {
// Keeps a table of marker records in which an x of 0xFFFF means a free slot. A rebuild empties the
// table and refills it from the territory records, while an addition takes the first free slot;
// both place the marker, stamp its tile and then ask for a map item. That item is made only while
// region_items_made is 0. The mask update walks the map items instead, and the point search walks
// the marker table. Carry reports the outcome of an addition or a search.
inline constexpr u32 x = 0;
inline constexpr u32 descriptor = 4;
inline constexpr u32 region = 8;
inline constexpr u32 flags = 13;
inline constexpr u32 byte18 = 18;
inline constexpr u32 side_mask = 19;
}  // namespace MapItem
inline constexpr u32 MAP_ITEM_COUNT = 200;
inline constexpr u32 MAP_ITEM_SIZE = 40;
inline constexpr u32 MAP_ITEM_DESCRIPTOR_SIZE = 25;
inline constexpr u8 marker_item_kind = 28;

inline constexpr u8 marker_terrain_code = 0x23;
inline constexpr u8 no_marker_flags = 0x03;
inline constexpr u8 no_marker_over_two_sides = 0x04;
inline constexpr u8 no_marker_over_three_sides = 0x08;


// Writes the marker code into the terrain layer at the marker's tile,
// keeping bit 7. False when a call came back elsewhere.
template <class L>
[[nodiscard]] bool stamp_marker_tile(CpuState& c, recomp::Routine self, u32 site, u32 marker) {
  // The point goes in AX and BX, and ESI comes back with a cell address one layer short of the
  // terrain layer. A cell of 0x85 becomes 0xA3. A caller that gets false must return at once,
  // without its own guest_return.
  recomp::set_ax(c, rd16(c, marker + Marker::x));
  recomp::set_bx(c, rd16(c, marker + Marker::y));
  GUEST_CALL_OR(c, L::map_cell_at_point, recomp::return_point(self, site), false);
  const u32 cell = c.esi + MAP_LAYER_SIZE;
  wr8(c, cell, (rd8(c, cell) & 0x80) | marker_terrain_code);
  return true;
}

template <class L>
void place_marker(CpuState& c, u32 marker, u32 region) {
  // Tile 5 gives 80, and the largest tile byte, 255, gives 4080, so a placed marker can't be
  // mistaken for a free slot.
  wr16(c, marker + Marker::x, u32{rd8(c, region + Region::target_tile_x)} * 16);
  wr16(c, marker + Marker::y, u32{rd8(c, region + Region::target_tile_y)} * 16);
}

}  // namespace

template <class L>
void build_region_markers(CpuState& c) {
  constexpr recomp::Routine self = L::build_region_markers;
  recomp::function_entry(c, self);
  for (u32 k = 0; k < L::region_count * MARKER_SIZE; k += 4) wr32(c, L::region_markers + k, 0xFFFFFFFFu);
  const u16 sides = get(c, L::side_count);
  // Moves on only when a territory gets a marker, so used slots are packed from the start and a
  // slot number is not a territory number.
  u32 marker = L::region_markers;
  for (u32 i = 0; i < L::region_count; ++i, recomp::service_check(c)) {
    const u32 region = region_record<L>(i);
    const u8 flags = rd8(c, region + Region::flags24);
    // With three sides, flag 0x04 drops the territory but 0x08 does not; with four, either one
    // does. The service check sits in the loop header, so skipped territories still run it.
    if (rd16(c, region + Region::left) == 0xFFFF || (flags & no_marker_flags) ||
        (sides > 2 && (flags & no_marker_over_two_sides)) || (sides > 3 && (flags & no_marker_over_three_sides)))
      continue;
    place_marker<L>(c, marker, region);
    wr8(c, marker + Marker::phase, 0);
    if (!stamp_marker_tile<L>(c, self, 1, marker)) return;
    wr8(c, marker + Marker::code, rd8(c, L::side_colour_table + rd8(c, region + Region::owner)));
    c.edi = marker;
    // The flag is not cleared beforehand: if it is already 1, the rebuild renews markers and tiles
    // but makes no items.
    GUEST_CALL(c, L::make_region_marker_item, recomp::return_point(self, 2));
    marker += MARKER_SIZE;
  }
  put(c, L::region_items_made, 1);
  GUEST_CALL(c, L::lookup_entry_rectangles, recomp::return_point(self, 3));
  recomp::guest_return(c);
}

template <class L>
void add_region_marker(CpuState& c) {
  constexpr recomp::Routine self = L::add_region_marker;
  recomp::function_entry(c, self);
  // EAX brings the marker's code and is kept in memory because the steps below overwrite the
  // register.
  put(c, L::scratch_dword_1, c.eax);
  const u32 region = c.esi;
  u32 marker = 0;
  for (u32 slot = 0; slot < L::region_count && marker == 0; ++slot)
    if (rd16(c, region_marker<L>(slot) + Marker::x) == 0xFFFF) marker = region_marker<L>(slot);
  // A full table ends the routine with carry set, before the territory's flags or the terrain
  // change.
  if (marker == 0) {
    put(c, L::region_items_made, 1);
    c.cf = 1;
    return recomp::guest_return(c);
  }
  // Lets make_region_marker_item make an item for this one marker; the flag goes back to 1 before
  // the return.
  put(c, L::region_items_made, 0);
  // Clears all the bits that build_region_markers tests, so a later rebuild won't skip this
  // territory because of its flags.
  wr8(c, region + Region::flags24, rd8(c, region + Region::flags24) & 0xF0);
  place_marker<L>(c, marker, region);
  GUEST_CALL(c, L::random_second_stream, recomp::return_point(self, 1));
  wr8(c, marker + Marker::phase, (c.eax & 1) ? 11 : 1);
  if (!stamp_marker_tile<L>(c, self, 2, marker)) return;
  wr8(c, marker + Marker::code, get(c, L::scratch_dword_1) & 0xFF);
  c.edi = marker;
  GUEST_CALL(c, L::make_region_marker_item, recomp::return_point(self, 3));
  GUEST_CALL(c, L::clear_span_table, recomp::return_point(self, 4));
  GUEST_CALL(c, L::build_map_overview_image, recomp::return_point(self, 5));
  put(c, L::region_items_made, 1);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void make_region_marker_item(CpuState& c) {
  constexpr recomp::Routine self = L::make_region_marker_item;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 marker = c.edi;
  if (get(c, L::region_items_made) == 0) {
    // If carry reports no free item, the marker stays in the table without one and the caller is
    // not told.
    GUEST_CALL(c, L::find_free_map_item, recomp::return_point(self, 1));
    if (!c.cf) {
      const u32 item = c.esi;
      const u16 x = rd16(c, marker + Marker::x), y = rd16(c, marker + Marker::y);
      recomp::set_ax(c, x);
      recomp::set_bx(c, y);
      GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 2));
      wr32(c, item + MapItem::region, c.esi);
      wr16(c, item + MapItem::x, x);
      wr16(c, item + MapItem::x + 2, y);
      wr8(c, item + MapItem::byte18, 0);
      c.edi = item;
      recomp::set_al(c, marker_item_kind);
      recomp::set_cx(c, x);
      recomp::set_dx(c, y);
      GUEST_CALL(c, L::set_up_map_item, recomp::return_point(self, 3));
      wr8(c, item + MapItem::flags, rd8(c, item + MapItem::flags) & 0x7F);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void update_flag_item_masks(CpuState& c) {
  recomp::function_entry(c, L::update_flag_item_masks);
  const u32 marker_kind = L::map_item_descriptors + marker_item_kind * MAP_ITEM_DESCRIPTOR_SIZE;
  for (u32 k = 0; k < MAP_ITEM_COUNT; ++k) {
    const u32 item = L::map_item_records + k * MAP_ITEM_SIZE;
    // Bit 7 of byte 1 is the top bit of x. The kind is checked before the territory address is
    // followed, since create_map_item stores 0xFFFFFFFF in that field.
    if ((rd8(c, item + 1) & 0x80) || rd32(c, item + MapItem::descriptor) != marker_kind) continue;
    // Owner 2 gives 0xFB, every bit but its own. From 8 on, the cleared bit would fall outside the
    // byte, so the mask stays 0xFF.
    const u32 shift = rd8(c, rd32(c, item + MapItem::region) + Region::owner) & 0x1F;
    wr8(c, item + MapItem::side_mask, shift >= 8 ? 0xFF : static_cast<u8>(~(1u << shift)));
  }
  recomp::guest_return(c);
}

template <class L>
void find_region_marker_near_point(CpuState& c) {
  constexpr recomp::Routine self = L::find_region_marker_near_point;
  recomp::function_entry(c, self);
  const u32 saved[6] = {c.ebx, c.ecx, c.edx, c.esi, c.edi, c.ebp};
  for (const u32 r : saved) recomp::push32(c, r);
  const u32 x = c.eax, y = c.ebx;
  c.eax = x - 8;
  bool found = false;
  put(c, L::scratch_dword_3, L::region_count);
  for (u32 slot = 0; slot < L::region_count; ++slot) {
    put(c, L::scratch_dword_3, L::region_count - slot);
    const u32 marker = region_marker<L>(slot);
    if (rd16(c, marker + Marker::x) == 0xFFFF) continue;
    // The marker is tested at its position plus (4, 8). For x = 100 the square spans 92 to 108: a
    // marker at 96 counts as 100 and fits, one at 80 counts as 84 and does not.
    c.eax = x - 8, c.ecx = x + 8, c.ebx = y - 8, c.edx = y + 8;
    c.esi = static_cast<u16>(rd16(c, marker + Marker::x) + 4);
    c.edi = static_cast<u16>(rd16(c, marker + Marker::y) + 8);
    GUEST_CALL(c, L::point_in_rectangle, recomp::return_point(self, 1));
    if (c.cf) {
      c.eax = x - 8;
      recomp::set_al(c, rd8(c, marker + Marker::code));
      // Written only on a hit, so after a miss it still holds the marker found before.
      put(c, L::last_found_region_marker, marker);
      found = true;
      break;
    }
  }
  if (!found) {
    // The count has run down to 0 over the 64 slots.
    put(c, L::scratch_dword_3, 0);
    c.eax = x - 8;
  }
  c.ebp = recomp::pop32(c), c.edi = recomp::pop32(c), c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c), c.ecx = recomp::pop32(c), c.ebx = recomp::pop32(c);
  c.cf = found;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_region_markers)
KOLV_FOR_BOTH_RELEASES(add_region_marker)
KOLV_FOR_BOTH_RELEASES(make_region_marker_item)
KOLV_FOR_BOTH_RELEASES(update_flag_item_masks)
KOLV_FOR_BOTH_RELEASES(find_region_marker_near_point)

}  // namespace kolv
