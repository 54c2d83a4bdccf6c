// Attack orders of the computer player's units, and the call for help: the
// idle units of a side that stand in the caller's region attack its enemy.
#include <utility>

#include "ai_shared/ai_units.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;

inline constexpr u8 mode_follows_target = 1;
inline constexpr u8 mode_moving_to_post = 2;
// This kind is refused in both places: order_unit_to_attack drops it in modes 1 and 2, and
// idle_after_region rejects it whatever its mode.
inline constexpr u8 kind_not_ordered_to_attack = 36;
inline constexpr u8 target_kind_tagged = 2;
inline constexpr u8 target_kind_signed = 5;
inline constexpr u8 state_not_called = 18;

// Bits of the candidate's flag bytes that keep it from answering the call.
inline constexpr u8 side_flag_busy = 0x40;      // side_flags bit 6
inline constexpr u8 side_flag_holds = 0x10;     // side_flags bit 4
inline constexpr u8 flags98_busy = 0x08;        // +98 bit 3
inline constexpr u8 flags103_busy = 0x40;       // +103 bit 6
inline constexpr u8 flags111_kept_out = 0x01;   // +111 bit 0

// Whether candidate `k` passes the tests before the region comparison.
bool may_answer_before_region(CpuState& c, u32 k, u8 side, u32 reference) {
  // These tests read only the candidate's own record, so scan_units_in_same_region runs them first
  // and spends a region lookup only on records that pass. The link byte must have its top bit set,
  // that is, be negative as a signed byte; comparing with `reference` keeps the calling unit from
  // being ordered.
  const u8 side_flags = rd8(c, k + ObjectRecord::side_flags);
  return (rd8(c, k + ObjectRecord::group_link) & 0x80u) != 0 && (side_flags & present_on_map) != 0 &&
         (side_flags & side_mask) == side && rd8(c, k + ObjectRecord::mode) != mode_moving_to_post && k != reference;
}

// Whether candidate `k`, standing in the caller's region, is idle.
bool idle_after_region(CpuState& c, u32 k) {
  // One failed condition is enough to leave the unit with what it is doing.
  const u8 side_flags = rd8(c, k + ObjectRecord::side_flags);
  return rd8(c, k + ObjectRecord::action_sequence) == 0 && (side_flags & side_flag_busy) == 0 &&
         (rd8(c, k + ObjectRecord::flags98) & flags98_busy) == 0 && (side_flags & side_flag_holds) == 0 &&
         (rd8(c, k + ObjectRecord::flags103) & flags103_busy) == 0 &&
         (rd8(c, k + ai_units_object_flags111) & flags111_kept_out) == 0 &&
         rd8(c, k + ObjectRecord::state) != state_not_called && rd8(c, k + ObjectRecord::kind) != kind_not_ordered_to_attack;
}

}  // namespace

// Orders the unit at EBP against the object at ESI, with the caller's AX passed on as the order's
// z argument. Modes 1 and 2 send a tagged reference, other modes a signed number. Each path
// restores the caller's registers, which the scan below relies on.
template <class L>
void order_unit_to_attack(CpuState& c) {
  constexpr recomp::Routine self = L::order_unit_to_attack;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // EAX is reused below to build the target number, so the signed form takes its z argument from
  // this copy.
  put(c, L::attack_order_saved_eax, c.eax);
  const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
  if (mode == mode_follows_target || mode == mode_moving_to_post) {
    if (rd8(c, c.ebp + ObjectRecord::kind) == kind_not_ordered_to_attack) {
      recomp::pop_all_registers(c);
      return recomp::guest_return(c);
    }
    // AX must be stored before the call, because the reference comes back in AX and becomes the y
    // argument.
    put(c, L::order_args_z, recomp::ax(c));
    put(c, L::order_args_x, ai_units_group_reference_tag);
    GUEST_CALL(c, L::make_tagged_target_reference, recomp::return_point(self, 1));
    put(c, L::order_object, c.ebp);
    put(c, L::order_target_kind, target_kind_tagged);
    put(c, L::order_args_y, recomp::ax(c));
    GUEST_CALL(c, L::submit_order, recomp::return_point(self, 2));
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  if (rd8(c, c.esi + ObjectRecord::group_link) != 0) {
    // A grouped target is sent as minus its group index plus one: index 0 gives 0xFFFF and index 4
    // gives 0xFFFB. The added one keeps group 0 distinct from object 0.
    const u8 group = static_cast<u8>(rd8(c, c.esi + ObjectRecord::group_index) + 1u);
    recomp::set_ax(c, 0u - group);
  } else {
    // An ungrouped target is sent as its record number: an offset of three records gives 3. The
    // division leaves its remainder in AH, which is cleared so that AX holds the quotient alone.
    c.eax = c.esi - L::object_table;
    recomp::divide_u8(c, OBJECT_RECORD_SIZE);
    recomp::set_ah(c, 0);
  }
  put(c, L::order_object, c.ebp);
  put(c, L::order_target_kind, target_kind_signed);
  put(c, L::order_args_x, recomp::ax(c));
  put(c, L::order_args_z, static_cast<u16>(get(c, L::attack_order_saved_eax)));
  push32(c, c.eax);
  push32(c, c.esi);
  GUEST_CALL(c, L::submit_order, recomp::return_point(self, 3));
  c.esi = pop32(c);
  c.eax = pop32(c);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void scan_units_in_same_region(CpuState& c) {
  constexpr recomp::Routine self = L::scan_units_in_same_region;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if (get(c, L::region_help_flag) == 0 ||
      (rd8(c, c.esi + ai_units_object_flags111) & ai_units_asks_listing) == 0) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  // On entry ESI is the unit calling for help and EBP its enemy. After the swap ESI holds the
  // enemy, where order_unit_to_attack expects its target, and EBP is free for the table walk.
  std::swap(c.esi, c.ebp);
  put(c, L::help_call_reference_unit, c.ebp);
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  // The lookup returns its region in ESI, so the enemy pointer is kept on the stack meanwhile.
  push32(c, c.esi);
  GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 1));
  put(c, L::help_call_region, c.esi);
  c.esi = pop32(c);
  recomp::set_bl(c, rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask);
  c.ebp = L::object_table;
  c.ecx = OBJECT_COUNT;
  do {
    if (may_answer_before_region(c, c.ebp, recomp::bl(c), get(c, L::help_call_reference_unit))) {
      // EBX is saved too, as BL carries the caller's side and the y coordinate is about to
      // overwrite BX.
      for (const u32 r : {c.ebp, c.ecx, c.esi, c.ebx}) push32(c, r);
      recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
      GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 2));
      // The comparison has to come before the pops, which put the enemy back into ESI.
      const bool same_region = c.esi == get(c, L::help_call_region);
      c.ebx = pop32(c);
      c.esi = pop32(c);
      c.ecx = pop32(c);
      c.ebp = pop32(c);
      if (same_region && idle_after_region(c, c.ebp)) {
        // Answering units get a z argument of 0.
        c.eax = 0;
        GUEST_CALL(c, L::order_unit_to_attack, recomp::return_point(self, 3));
      }
    }
    c.ebp += OBJECT_RECORD_SIZE;
    --c.ecx;
    recomp::service_check(c);
  } while (c.ecx != 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(order_unit_to_attack)
KOLV_FOR_BOTH_RELEASES(scan_units_in_same_region)

}  // namespace kolv
