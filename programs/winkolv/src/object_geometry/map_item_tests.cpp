// Map items are boxes from their corner: the point tests take a square whose
// size comes from the item's descriptor, the square and rectangle tests take
// the descriptor's width and height and look for a corner or the centre of
// the tested rectangle inside it.
#include "object_geometry/map_item_tests.h"

#include "core_services/object_record.h"
#include "map/map_area.h"
#include "object_geometry/map_item_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 ZONE_SIZE = 160;
constexpr u32 SQUARE_SIZE = 32;
constexpr u32 OBJECT_TERRAIN_TABLE = 24;
constexpr u8 always_taken = 255;

constexpr bool below(u16 a, u16 b) { return static_cast<i16>(a) < static_cast<i16>(b); }

// Steps 2 to 7 of the point test on item `r`: whether it holds (x, y). EDI =
// its descriptor and EDX = minus the size once the corner test passed.
template <class L>
bool point_on_item(CpuState& c, u32 r, u16 x, u16 y) {
  if (rd16(c, r + MapItem::x) == free_map_item) return false;
  if (get(c, L::map_item_any_flags) == 0 && (rd8(c, r + MapItem::flags) & MapItem::pointable) == 0) return false;
  const u16 ix = rd16(c, r + MapItem::x);
  const u16 iy = rd16(c, r + MapItem::y);
  if (below(x, ix) || below(y, iy)) return false;
  const u32 d = rd32(c, r + MapItem::descriptor);
  c.edi = d;
  const u8 size = get(c, L::map_item_use_box_width) != 0
                      ? rd8(c, d + MapItemDescriptor::box_width)
                      : static_cast<u8>(static_cast<u8>((rd8(c, d + MapItemDescriptor::size_code) + 1) * 8) & 0x18);
  c.edx = 0u - size;
  return !(below(ix, static_cast<u16>(x - size)) || below(iy, static_cast<u16>(y - size)));
}

// The box of item `r` in EAX..ECX by EBX..EDX, its descriptor's width and
// height from the corner.
template <class L>
void load_item_box(CpuState& c, u32 r, u32 d) {
  c.eax = rd16(c, r + MapItem::x);
  c.ecx = c.eax + rd8(c, d + MapItemDescriptor::box_width);
  c.ebx = rd16(c, r + MapItem::y);
  c.edx = c.ebx + rd8(c, d + MapItemDescriptor::box_height);
}

// Steps 1 to 3 of the zone test: whether the point ESI, EDI lies in the zone
// of `side`.
template <class L>
[[nodiscard]] bool in_side_zone(CpuState& c, recomp::Routine self, u8 side) {
  const u32 entry = side == 0 ? 1 : side == 2 ? 2 : side == 3 ? 3 : 0;
  const u32 corner = L::side_zone_corners + 4 * entry;
  c.eax = rd16(c, corner);
  c.ecx = c.eax + ZONE_SIZE;
  c.ebx = rd16(c, corner + 2);
  c.edx = c.ebx + ZONE_SIZE;
  return recomp::call_guest(c, L::point_in_rectangle, return_point(self, 1));
}

}  // namespace

template <class L>
void test_rectangle_corners_in_box(CpuState& c) {
  constexpr recomp::Routine self = L::test_rectangle_corners_in_box;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 x = get(c, L::test_rectangle_x), y = get(c, L::test_rectangle_y);
  const u32 w = get(c, L::test_rectangle_width), h = get(c, L::test_rectangle_height);
  const u32 points[5][2] = {{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}, {x + (w >> 1), y + (h >> 1)}};
  bool hit = false;
  for (u32 k = 0; k < 5 && !hit; ++k) {
    c.esi = points[k][0];
    c.edi = points[k][1];
    GUEST_CALL(c, L::point_in_rectangle, return_point(self, 1 + k));
    hit = c.cf;
  }
  recomp::pop_all_registers(c);
  c.cf = hit;
  recomp::guest_return(c);
}

template <class L>
void find_map_item_touching_tile_square(CpuState& c) {
  constexpr recomp::Routine self = L::find_map_item_touching_tile_square;
  recomp::function_entry(c, self);
  const u32 caller_edi = c.edi;
  recomp::push_all_registers(c);
  put(c, L::test_rectangle_x, c.eax & 0xFFF0);
  put(c, L::test_rectangle_y, c.ebx & 0xFFF0);
  put(c, L::test_rectangle_width, SQUARE_SIZE);
  put(c, L::test_rectangle_height, SQUARE_SIZE);
  for (u32 i = 0; i < MAP_ITEM_COUNT; ++i, recomp::service_check(c)) {
    const u32 r = map_item_record<L>(i);
    if (rd16(c, r + MapItem::x) == free_map_item) continue;
    load_item_box<L>(c, r, rd32(c, r + MapItem::descriptor));
    GUEST_CALL(c, L::test_rectangle_corners_in_box, return_point(self, 1));
    if (!c.cf) continue;
    // The game keeps the record and its caller's EDI in the rectangle's
    // first two dwords.
    put(c, L::test_rectangle_x, r);
    put(c, L::test_rectangle_y, caller_edi);
    recomp::pop_all_registers(c);
    c.esi = r;
    c.cf = 1;
    return recomp::guest_return(c);
  }
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

// The point comes in AX, BX and stays in EAX, EBX, zero-extended.
template <class L>
void find_map_item_at_point_filtered(CpuState& c) {
  recomp::function_entry(c, L::find_map_item_at_point_filtered);
  c.eax &= 0xFFFF;
  c.ebx &= 0xFFFF;
  const u16 x = recomp::ax(c), y = recomp::bx(c);
  bool hit = false;
  u32 i = 0;
  for (; i < MAP_ITEM_COUNT; ++i, recomp::service_check(c)) {
    c.ecx = MAP_ITEM_COUNT - i;
    if (point_on_item<L>(c, map_item_record<L>(i), x, y)) {
      hit = true;
      break;
    }
  }
  put(c, L::map_item_use_box_width, 0);
  if (hit)
    c.esi = map_item_record<L>(i);
  else
    c.ecx = 0;
  c.cf = hit;
  recomp::guest_return(c);
}

template <class L>
void find_map_item_at_point_again(CpuState& c) {
  recomp::function_entry(c, L::find_map_item_at_point_again);
  recomp::enter_guest_function(c, L::find_map_item_at_point_filtered.address);
}

// The point test on the one item DH, with EAX kept as it came and the point
// in EBX zero-extended as the scan leaves it.
template <class L>
void is_point_on_map_item(CpuState& c) {
  recomp::function_entry(c, L::is_point_on_map_item);
  const u32 r = L::map_item_records + recomp::dh(c) * MAP_ITEM_RECORD_SIZE;
  c.esi = r;
  c.ebx &= 0xFFFF;
  c.cf = point_on_item<L>(c, r, recomp::ax(c), recomp::bx(c));
  put(c, L::map_item_use_box_width, 0);
  recomp::guest_return(c);
}

template <class L>
void find_map_item_of_kind_touching_rectangle(CpuState& c) {
  constexpr recomp::Routine self = L::find_map_item_of_kind_touching_rectangle;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  put(c, L::test_rectangle_x, c.eax);
  put(c, L::test_rectangle_y, c.ebx);
  put(c, L::test_rectangle_width, c.ecx);
  put(c, L::test_rectangle_height, c.edx);
  put(c, L::map_item_kind_wanted, c.ebp);
  for (u32 i = 0; i < MAP_ITEM_COUNT; ++i, recomp::service_check(c)) {
    const u32 r = map_item_record<L>(i);
    if (rd16(c, r + MapItem::x) == free_map_item) continue;
    const u32 d = rd32(c, r + MapItem::descriptor);
    if (rd8(c, d + MapItemDescriptor::box_width) == 0) continue;
    load_item_box<L>(c, r, d);
    GUEST_CALL(c, L::test_rectangle_corners_in_box, return_point(self, 1));
    if (!c.cf) continue;
    // The kind: the descriptor's offset over 25 as an 8-bit quotient.
    c.eax = d - L::map_item_descriptors;
    recomp::divide_u8(c, MAP_ITEM_DESCRIPTOR_SIZE);
    const u32 kind = recomp::al(c);
    const u32 wanted = get(c, L::map_item_kind_wanted);
    if (wanted == 0xFFFFFFFFu)
      put(c, L::map_item_kind_wanted, kind);
    else if (wanted != kind)
      continue;
    recomp::pop_all_registers(c);
    c.ebp = kind;
    c.cf = 1;
    return recomp::guest_return(c);
  }
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

// The point ESI, EDI in a side's start zone (the DOS release's local side,
// the Windows release's side in CL) is accepted on the terrain code of the
// current object's side, or on a terrain the object's table takes always.
template <class L>
void test_point_in_zone_and_terrain(CpuState& c) {
  constexpr recomp::Routine self = L::test_point_in_zone_and_terrain;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u8 side = L::is_dos ? get(c, L::local_player_side) : recomp::cl(c);
  if (!in_side_zone<L>(c, self, side)) return;
  if (!c.cf) {
    recomp::pop_all_registers(c);
    c.cf = 0;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::current_object_record, return_point(self, 2));
  const u32 object = c.ebp;
  const u8 wanted = rd8(c, L::side_zone_terrain_codes + 4 * (rd8(c, object + ObjectRecord::side_flags) & side_mask));
  c.eax = c.esi;
  c.ebx = c.edi;
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 3));
  const u8 code = rd8(c, c.esi + MAP_LAYER_SIZE) & 0x7F;
  const bool accepted = code == wanted || rd8(c, rd32(c, object + OBJECT_TERRAIN_TABLE) + code) == always_taken;
  recomp::pop_all_registers(c);
  c.cf = accepted;
  recomp::guest_return(c);
}

void is_point_in_side_zone(CpuState& c) {
  constexpr recomp::Routine self = Win::is_point_in_side_zone;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (!in_side_zone<Win>(c, self, recomp::cl(c))) return;
  const bool inside = c.cf;
  recomp::pop_all_registers(c);
  c.cf = inside;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(test_rectangle_corners_in_box)
KOLV_FOR_BOTH_RELEASES(find_map_item_touching_tile_square)
KOLV_FOR_BOTH_RELEASES(find_map_item_at_point_filtered)
KOLV_FOR_BOTH_RELEASES(find_map_item_at_point_again)
KOLV_FOR_BOTH_RELEASES(is_point_on_map_item)
KOLV_FOR_BOTH_RELEASES(find_map_item_of_kind_touching_rectangle)
KOLV_FOR_BOTH_RELEASES(test_point_in_zone_and_terrain)

}  // namespace kolv
