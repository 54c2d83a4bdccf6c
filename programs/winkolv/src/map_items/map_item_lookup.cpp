// Questions asked of the map items: the selectable item at a map point, the
// count of the region-bound kinds in a region, and (DOS release) the item
// next to the pointer; and their removal, by a destroyed feature's rectangle
// with new terrain under them, or next to the pointer.
#include "map_items/map_items.h"

#include <initializer_list>

#include "cpu/instructions.h"
#include "map_items/map_item_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;

namespace {

// Added to the address that `tile_cell_address` leaves in ESI, so the stamps go to the layer
// 0x4000 bytes further on, not to the cell's own layer.
constexpr u32 terrain_layer_offset = 0x4000;
constexpr u32 feature_terrain_codes = 20;  // four bytes of the destroyed feature's record
// Two short of the 128 cells in a map row: the third stamp lands below the first one provided that
// each of the two stamps before it has moved ESI on by one cell.
constexpr u32 next_row_from_third_cell = 126;
// An item matches when its point lies 4 to 12 pixels left of the pointer and 4 to 12 above it,
// both ends included.
constexpr i16 pointer_reach_far = 12;
constexpr i16 pointer_reach_near = 4;

bool is_kind(u32 kind, std::initializer_list<u32> kinds) {
  for (const u32 k : kinds)
    if (kind == k) return true;
  return false;
}

// The kind of an item from its descriptor pointer, as the game divides it:
// AX = the pointer's offset into the descriptor table, an 8-bit quotient.
template <class L>
u32 item_kind(CpuState& c, u32 item) {
  // The descriptors are 25 bytes apart, so an offset of 525 gives kind 21. The division runs in
  // the guest's AX, and a caller must load AX again afterwards.
  recomp::set_ax(c, rd32(c, item + MapItem::descriptor) - L::map_item_descriptors);
  recomp::divide_u8(c, MAP_ITEM_DESCRIPTOR_SIZE);
  return recomp::al(c);
}

}  // namespace

// Takes a map point in AX and BX. The first match in table order wins: carry is set and the item's
// address goes to `found_map_item_at_point`. On a miss carry is clear and that variable keeps its
// earlier value, so callers must test carry first. `find_map_item_near_pointer` answers with the
// opposite carry.
template <class L>
void find_map_item_at_point(CpuState& c) {
  recomp::function_entry(c, L::find_map_item_at_point);
  const i16 px = static_cast<i16>(recomp::ax(c));
  const i16 py = static_cast<i16>(recomp::bx(c));
  u32 item = L::map_item_table;
  for (u32 n = 0; n < MAP_ITEM_COUNT; ++n, item += MAP_ITEM_RECORD_SIZE) {
    recomp::service_check(c);
    const u16 x_word = rd16(c, item + MapItem::x);
    // Must come before the descriptor is followed: freeing a slot overwrites its position and
    // leaves the old descriptor pointer in place.
    if (x_word & map_item_free_bit) continue;
    const u8 flags = rd8(c, rd32(c, item + MapItem::descriptor) + MapItemDescriptor::flags);
    if ((flags & map_item_selectable) == 0) continue;
    // Box codes 0 to 3 give sides of 8, 16, 24 and 32 pixels.
    const i16 size = static_cast<i16>(((flags & map_item_box_code) + 1) * 8);
    const i16 x = static_cast<i16>(x_word);
    const i16 y = static_cast<i16>(rd16(c, item + MapItem::y));
    // The item's point is the box's top left corner and both edges count: with size 16 and x =
    // 100, px from 100 to 116 hits.
    if (x <= px && y <= py && static_cast<i16>(px - size) <= x && static_cast<i16>(py - size) <= y) {
      put(c, L::found_map_item_at_point, item);
      c.cf = 1;
      recomp::guest_return(c);
      return;
    }
  }
  c.cf = 0;
  recomp::guest_return(c);
}

// ESI holds the wanted region and the count comes back in EAX. The target is kept in guest memory
// because `find_region_at_point` returns its region in ESI, over the caller's value.
template <class L>
void count_map_items_in_region(CpuState& c) {
  constexpr recomp::Routine self = L::count_map_items_in_region;
  recomp::function_entry(c, self);
  put(c, L::region_item_count, 0);
  put(c, L::region_count_target, c.esi);
  for (u32 n = 0; n < MAP_ITEM_COUNT; ++n) {
    recomp::service_check(c);
    const u32 item = L::map_item_table + n * MAP_ITEM_RECORD_SIZE;
    c.edi = item;
    // ECX runs from 200 at slot 0 down to 1 at slot 199, as in a guest counting loop. The loop
    // itself depends on `n`, so a callee that changes ECX or EDI does not disturb it.
    c.ecx = MAP_ITEM_COUNT - n;
    if (rd16(c, item + MapItem::x) & map_item_free_bit) continue;
    if (!is_kind(item_kind<L>(c, item), {5, 21, 22, 23})) continue;
    recomp::set_ax(c, rd16(c, item + MapItem::x));
    recomp::set_bx(c, rd16(c, item + MapItem::y));
    GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
    if (c.esi == get(c, L::region_count_target)) put(c, L::region_item_count, get(c, L::region_item_count) + 1);
  }
  c.eax = get(c, L::region_item_count);
  recomp::guest_return(c);
}

// EAX, EBX, ECX and EDX bring left, top, right and bottom, compared as full 32-bit signed values
// with the edges included; ESI brings the feature's record. The registers return unchanged.
template <class L>
void remove_map_items_in_rectangle(CpuState& c) {
  constexpr recomp::Routine self = L::remove_map_items_in_rectangle;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 feature = c.esi;
  const u32 corners[] = {c.eax, c.ebx, c.ecx, c.edx};
  // The bounds are read back from here for every item tested, so the routines called in the loop
  // must leave `scratch_rectangle` alone.
  for (u32 k = 0; k < 4; ++k) recomp::wr32(c, L::scratch_rectangle + 4 * k, corners[k]);
  for (u32 n = 0; n < MAP_ITEM_COUNT; ++n) {
    recomp::service_check(c);
    const u32 item = L::map_item_table + n * MAP_ITEM_RECORD_SIZE;
    if (rd16(c, item + MapItem::x) & map_item_free_bit) continue;
    if (!is_kind(item_kind<L>(c, item), {8, 25, 26, 29, 30, 31, 32, 33, 34, 35, 36})) continue;
    const i32 x = rd16(c, item + MapItem::x);
    const i32 y = rd16(c, item + MapItem::y);
    const auto bound = [&](u32 k) { return static_cast<i32>(rd32(c, L::scratch_rectangle + 4 * k)); };
    if (x < bound(0) || x > bound(2) || y < bound(1) || y > bound(3)) continue;
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
    c.esi += terrain_layer_offset;
    for (u32 k = 0; k < 4; ++k) {
      if (k == 2) c.esi += next_row_from_third_cell;
      // Bytes 20 and 21 of the feature's record go to the upper pair of cells, 22 and 23 to the
      // pair below. The record is addressed through `feature` because ESI now points into the map.
      c.edx = feature + feature_terrain_codes + k;
      GUEST_CALL(c, L::stamp_terrain_code, return_point(self, 2 + k));
    }
    wr16(c, item + MapItem::x, free_map_item);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Carry clear means found, with the item's slot in ESI; carry set means nothing is in reach.
void find_map_item_near_pointer(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::find_map_item_near_pointer);
  const i16 mouse_x = static_cast<i16>(get(c, L::mouse_x));
  const i16 mouse_y = static_cast<i16>(get(c, L::mouse_y));
  // A pointer at or beyond the view's right or lower edge is a miss before the table is scanned,
  // and ESI is left as it was.
  if (mouse_x >= static_cast<i16>(get(c, L::view_width)) || mouse_y >= static_cast<i16>(get(c, L::view_height))) {
    c.cf = 1;
    recomp::guest_return(c);
    return;
  }
  recomp::set_ax(c, get(c, L::mouse_x) + get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::mouse_y) + get(c, L::camera_y));
  const i16 px = static_cast<i16>(recomp::ax(c));
  const i16 py = static_cast<i16>(recomp::bx(c));
  // With the pointer at map x 100, item x values from 88 to 96 match.
  const i16 left = static_cast<i16>(px - pointer_reach_far), right = static_cast<i16>(px - pointer_reach_near);
  const i16 top = static_cast<i16>(py - pointer_reach_far), bottom = static_cast<i16>(py - pointer_reach_near);
  c.esi = L::map_item_table;
  for (c.ecx = MAP_ITEM_COUNT; c.ecx != 0; --c.ecx, c.esi += MAP_ITEM_RECORD_SIZE) {
    recomp::service_check(c);
    const u16 x_word = rd16(c, c.esi + MapItem::x);
    if (x_word == free_map_item) continue;
    const i16 x = static_cast<i16>(x_word);
    const i16 y = static_cast<i16>(rd16(c, c.esi + MapItem::y));
    if (left <= x && x <= right && top <= y && y <= bottom) {
      c.cf = 0;
      recomp::guest_return(c);
      return;
    }
  }
  c.cf = 1;
  recomp::guest_return(c);
}

void remove_map_item_at_pointer(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::remove_map_item_at_pointer;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::find_map_item_near_pointer, return_point(self, 1));
  // Relies on ESI still holding the slot found. Writing the x word is the whole removal; the
  // terrain is not touched here.
  if (!c.cf) wr16(c, c.esi + MapItem::x, free_map_item);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_map_item_at_point)
KOLV_FOR_BOTH_RELEASES(count_map_items_in_region)
KOLV_FOR_BOTH_RELEASES(remove_map_items_in_rectangle)

}  // namespace kolv
