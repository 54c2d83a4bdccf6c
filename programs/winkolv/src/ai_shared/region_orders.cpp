// Ordering a computer-player unit into a region: the region's point, a free
// spot around it that no computer-player group has claimed, and the order.
#include "ai_shared/ai_units.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::wr16;

inline constexpr u8 mode_takes_no_region_orders = 2;
inline constexpr u8 target_kind_point = 1;
// Must stay a power of two, because the picker wraps its index with spot_offsets - 1 as a mask.
inline constexpr u32 spot_offsets = 8;
// Clears the low four bits, which drops a point to the corner of its 16-unit cell: 100 and 110
// both become 96.
inline constexpr u16 cell_mask = 0xFFF0;

// Map point n of `map_point_table` and the shifts of the order points.
template <class L>
u16 map_point_word(CpuState& c, u32 entry, u32 word) {
  // Each entry is four bytes, x before y, so entry 1, word 1 is read at byte 6.
  return rd16(c, L::map_point_table + 4 * entry + 2 * word);
}

}  // namespace

// Takes the unit in EBP, the region's record in ESI and the order's z argument in AX. The order
// goes out through the shared order_* globals, which must be filled before submit_order runs.
template <class L>
void order_unit_to_region(CpuState& c) {
  constexpr recomp::Routine self = L::order_unit_to_region;
  recomp::function_entry(c, self);
  const u32 unit = c.ebp;
  if (rd8(c, unit + ObjectRecord::mode) == mode_takes_no_region_orders) return recomp::guest_return(c);
  GUEST_CALL(c, L::region_closed_to_unit, recomp::return_point(self, 1));
  if (c.cf) {
    // The unit holds its own position.
    put(c, L::order_object, unit);
    put(c, L::order_target_kind, target_kind_point);
    put(c, L::order_args_z, 0);
    recomp::set_ax(c, rd16(c, unit + ObjectRecord::x));
    put(c, L::order_args_x, recomp::ax(c));
    recomp::set_ax(c, rd16(c, unit + ObjectRecord::y));
    put(c, L::order_args_y, recomp::ax(c));
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::submit_order, recomp::return_point(self, 2));
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  put(c, L::order_object, unit);
  put(c, L::order_target_kind, target_kind_point);
  // AX has to be stored here, as the next line reuses EAX for the point's x.
  put(c, L::order_args_z, recomp::ax(c));
  // Turns a tile number into map units: tile 10 becomes 160. This point stands unless one of the
  // two flags below replaces it.
  c.eax = u32{rd8(c, c.esi + Region::target_tile_x)} << 4;
  c.ebx = u32{rd8(c, c.esi + Region::target_tile_y)} << 4;
  const u8 flags = rd8(c, c.esi + Region::flags24);
  // These flags swap the tile point for one beside a map point. With map point 0 at (400, 300) the
  // order point is (480, 520).
  if ((flags & ai_units_region_bit0) != 0) {
    recomp::set_ax(c, map_point_word<L>(c, 0, 0) + 80u);
    recomp::set_bx(c, map_point_word<L>(c, 0, 1) + 220u);
  }
  // Tested second, so map point 1 wins when a region has both bits. At (400, 300) it gives (480,
  // 220).
  if ((flags & ai_units_region_bit1) != 0) {
    recomp::set_ax(c, map_point_word<L>(c, 1, 0) + 80u);
    recomp::set_bx(c, map_point_word<L>(c, 1, 1) - 80u);
  }
  // The picker takes its centre from these two globals and returns the chosen spot in AX and BX.
  put(c, L::working_point_x, recomp::ax(c));
  put(c, L::working_point_y, recomp::bx(c));
  GUEST_CALL(c, L::pick_free_spot_near_point, recomp::return_point(self, 3));
  // With no free spot nothing is submitted, although the object, kind and z globals have already
  // been overwritten.
  if (c.cf) return recomp::guest_return(c);
  put(c, L::order_args_x, recomp::ax(c));
  put(c, L::order_args_y, recomp::bx(c));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::submit_order, recomp::return_point(self, 4));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Tries the eight offsets around the working point from a random start, each at most once. Carry
// clear means AX and BX hold a spot that passed both the probe and the claim test.
template <class L>
void pick_free_spot_near_point(CpuState& c) {
  constexpr recomp::Routine self = L::pick_free_spot_near_point;
  recomp::function_entry(c, self);
  push32(c, c.esi);
  push32(c, c.ecx);
  GUEST_CALL(c, L::random_next, recomp::return_point(self, 1));
  c.eax &= spot_offsets - 1;
  u32 offset = c.eax;
  bool free = false;
  for (u32 tries = spot_offsets; tries != 0; --tries) {
    const u32 entry = L::spot_offset_table + 4 * offset;
    // The sum is cut to 16 bits, so a table word of 0xFFF0 moves the point back by 16.
    c.eax = static_cast<u16>(get(c, L::working_point_x) + rd16(c, entry));
    recomp::set_bx(c, get(c, L::working_point_y) + rd16(c, entry + 2));
    GUEST_CALL(c, L::probe_around_object, recomp::return_point(self, 2));
    if (!c.cf) {
      // The claim test walks the groups, so it is run only for a spot the probe has accepted. It
      // restores the registers, which keeps the spot in AX and BX.
      GUEST_CALL(c, L::cell_claimed_by_ai_group, recomp::return_point(self, 3));
      if (!c.cf) {
        free = true;
        break;
      }
    }
    // Wraps past the last entry: a start at 6 goes on with 7, 0, 1 and so on up to 5.
    offset = (offset + 1) & (spot_offsets - 1);
    recomp::service_check(c);
  }
  c.ecx = pop32(c);
  c.esi = pop32(c);
  c.cf = !free;
  recomp::guest_return(c);
}

// Compares the cell of the point in AX and BX with the cell each active group is ordered to, and
// sets carry on a match. The unit being ordered has no exemption, so its own group's present
// destination counts as claimed too.
template <class L>
void cell_claimed_by_ai_group(CpuState& c) {
  constexpr recomp::Routine self = L::cell_claimed_by_ai_group;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::set_ax(c, recomp::ax(c) & cell_mask);
  recomp::set_bx(c, recomp::bx(c) & cell_mask);
  bool claimed = false;
  for (u32 index = 0; index < AI_GROUP_COUNT && !claimed; ++index) {
    const u8 member = rd8(c, group_record<L>(index) + GroupRecord::first_member);
    // The same index selects a group in both tables, and an empty group has no first member whose
    // record could be looked up.
    if (rd8(c, ai_group_address<L>(index) + AiGroupRecord::active) != 0 && member != empty_member) {
      // find_group_point_region returns its region in EAX, which would otherwise destroy the cell
      // being compared.
      push32(c, c.eax);
      push32(c, c.ebx);
      push32(c, c.ebp);
      c.ebp = object_record<L>(member);
      GUEST_CALL(c, L::find_group_point_region, recomp::return_point(self, 1));
      c.ebp = pop32(c);
      c.ebx = pop32(c);
      c.eax = pop32(c);
      if (!c.cf) {
        // The words are fresh only when carry was clear. Both sides are cut to the cell, so points
        // up to 15 units apart can still collide.
        const u16 x = rd16(c, L::group_point_words) & cell_mask;
        wr16(c, L::group_point_words, x);
        const u16 y = rd16(c, L::group_point_words + 2) & cell_mask;
        wr16(c, L::group_point_words + 2, y);
        claimed = x == recomp::ax(c) && y == recomp::bx(c);
      }
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  c.cf = claimed;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(order_unit_to_region)
KOLV_FOR_BOTH_RELEASES(pick_free_spot_near_point)
KOLV_FOR_BOTH_RELEASES(cell_claimed_by_ai_group)

}  // namespace kolv
