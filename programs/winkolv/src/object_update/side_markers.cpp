// Clearing the first marked map item near an object (DOS release), and the
// side marker order of the Windows release: a side that counts the object's
// side as allied in a link game has a marker order submitted for it.
#include "cpu/instructions.h"
#include "object_update/side_markers.h"
#include "object_update/update_records.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u32 MAP_ITEM_SIZE = 40;
inline constexpr u32 MAP_ITEM_COUNT = 200;
inline constexpr u32 ITEM_FLAGS = 13;
inline constexpr u32 ITEM_CELL_CODE = 20;
inline constexpr u8 item_marked = 0x80;
// This value in an item's x word marks the record as unused, so it is tested before x is taken as
// a coordinate.
inline constexpr u16 free_item = 0xFFFF;
inline constexpr i16 near_distance = 24;

}  // namespace

// EBP is the object. The scan stops at the first item that passes, so at most one is cleared in a
// call, and without a match the map and the records stay unchanged.
void clear_marked_map_item_near_object(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::clear_marked_map_item_near_object;
  recomp::function_entry(c, self);
  c.esi = L::map_item_records;
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  // Items are measured from a point 8 below the object's y: an object at y 100 is compared as 108.
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y) + 8);
  c.edi = near_distance;
  for (c.ecx = MAP_ITEM_COUNT; c.ecx != 0; --c.ecx, c.esi += MAP_ITEM_SIZE) {
    const u16 x = rd16(c, c.esi);
    if (x == free_item || (rd8(c, c.esi + ITEM_FLAGS) & item_marked) == 0) continue;
    recomp::set_dx(c, distance16(x, recomp::ax(c)));
    // The limit is inclusive, so a distance of exactly 24 still counts as near.
    if (static_cast<i16>(recomp::dx(c)) > near_distance) continue;
    recomp::set_dx(c, distance16(rd16(c, c.esi + 2), recomp::bx(c)));
    if (static_cast<i16>(recomp::dx(c)) > near_distance) continue;
    // The item moves to EDI because ESI is the base of the cell write after the address call.
    c.edi = c.esi;
    recomp::set_ax(c, x);
    recomp::set_bx(c, rd16(c, c.esi + 2));
    GUEST_CALL(c, L::tile_cell_address, return_point(self, 1));
    recomp::set_al(c, rd8(c, c.edi + ITEM_CELL_CODE));
    wr8(c, c.esi + 0x4000, recomp::al(c));
    // Freeing comes last, after the item's position and cell code have been used.
    wr16(c, c.edi, free_item);
    return recomp::guest_return(c);
  }
  recomp::guest_return(c);
}

void submit_side_marker_order(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::submit_side_marker_order;
  recomp::function_entry(c, self);
  // The spare record and play outside a link session submit nothing.
  if (c.ebp == L::spare_object_record || get(c, L::link_session_flag) == 0) return recomp::guest_return(c);
  const u8 side = rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask;
  // EAX is the caller's row in the table, four bytes to a row. With EAX 2 and an object of side 1
  // the byte at offset 9 is read, and the order is submitted only if it holds 1.
  const u8 relation = rd8(c, L::side_relation_table + 4 * c.eax + side);
  recomp::set_compare_flags(c, relation, side, 1);
  if (relation == side) GUEST_CALL(c, L::submit_object_marker_order, return_point(self, 1));
  recomp::guest_return(c);
}

void submit_side_marker_order_2(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::submit_side_marker_order_2;
  recomp::function_entry(c, self);
  recomp::push32(c, c.ebx);
  // EBX is an argument here, so the caller's value is kept on the stack; EAX is not put back.
  c.ebx = static_cast<u32>(-32);
  c.eax = 2;
  GUEST_CALL(c, L::submit_side_marker_order, return_point(self, 1));
  c.ebx = recomp::pop32(c);
  recomp::guest_return(c);
}

}  // namespace kolv
