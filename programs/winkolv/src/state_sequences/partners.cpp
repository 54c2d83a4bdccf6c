// Sending an object towards another object: its partner, or an object that
// the computer player names.
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
namespace F = ObjectField;

// Both routines turn another object's position into a point in AX and BX and start the object in
// EBP moving. The first finds its target through the partner pointer and has a fallback for when
// the path call returns carry. The second takes a target index in DH and, depending on the
// object's mode, may run its order instead. Carry is the answer of the tests, so it is read before
// other work can disturb it.
constexpr u32 partner_pointer = 80;
constexpr u32 flags98 = 98;
constexpr u8 live = 0x04;          // side_flags
constexpr u8 partner_flag = 0x20;  // flags98
constexpr u32 byte_52 = 52;

}  // namespace

template <class L>
void head_for_partner_object(CpuState& c) {
  constexpr recomp::Routine self = L::head_for_partner_object;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u32 partner = rd32(c, o + partner_pointer);
  c.esi = partner;
  // Both coordinates get 8 added, so a partner at 100, 60 gives the target 108, 68.
  recomp::set_ax(c, rd16(c, partner + F::x) + 8);
  recomp::set_bx(c, rd16(c, partner + F::y) + 8);
  GUEST_CALL(c, L::claim_cell_entry_for_object_path, return_point(self, 1));
  GUEST_CALL(c, L::set_object_substate_4, return_point(self, 2));
  GUEST_CALL(c, L::start_object_path, return_point(self, 3));
  if (c.cf) {
    // With a live partner this object goes to state 18. Otherwise it is reset, and its partner
    // flag and group link are cleared, which ends the pairing.
    if (rd8(c, partner + F::side_flags) & live) {
      // The partner's queued record gets the status 0xF.
      recomp::push32(c, c.ebp);
      c.ebp = partner;
      GUEST_CALL(c, L::start_weapon_phase_down, return_point(self, 4));
      c.ebp = recomp::pop32(c);
      wr8(c, o + F::state, 18);
    } else {
      GUEST_CALL(c, L::reset_object_state, return_point(self, 5));
      wr8(c, o + flags98, rd8(c, o + flags98) & ~partner_flag);
      wr8(c, o + F::group_link, 0);
    }
  }
  c.esi = partner;
  // Callers get the partner in ESI and carry clear on either outcome, so the carry of the path
  // call does not reach them.
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void reassign_object_from_player_query(CpuState& c) {
  constexpr recomp::Routine self = L::reassign_object_from_player_query;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  c.eax = F::record_size * recomp::dh(c);
  if (get(c, L::game_mode) == 0) {
    recomp::push32(c, c.edx);
    GUEST_CALL(c, L::compare_object_sides, return_point(self, 1));
    // Just DX is restored, which keeps the target index in DH; the upper half of EDX stays as the
    // call left it.
    recomp::set_dx(c, recomp::pop32(c));
    if (c.cf) return recomp::guest_return(c);
    recomp::push32(c, c.edx);
    GUEST_CALL(c, L::unit_region_flag_test, return_point(self, 2));
    recomp::set_dx(c, recomp::pop32(c));
    if (c.cf) return recomp::guest_return(c);
    c.ebx = get(c, L::current_group_record);
  }
  switch (rd8(c, o + F::mode)) {
    case 3:
    case 15:
    case 16:
    case 0:
      GUEST_CALL(c, L::run_object_order, return_point(self, 3));
      return recomp::guest_return(c);
    default:
      break;
  }
  GUEST_CALL(c, L::add_unit_to_id_list, return_point(self, 4));
  wr8(c, o + byte_52, 255);
  // DH is read again here, so add_unit_to_id_list must leave it intact.
  c.esi = L::object_table + F::record_size * recomp::dh(c);
  c.eax = rd16(c, c.esi + F::x);
  recomp::set_bx(c, rd16(c, c.esi + F::y));
  recomp::push32(c, c.edi);
  c.edi = c.ebp;
  GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, 5));
  c.edi = recomp::pop32(c);
  GUEST_CALL(c, L::set_object_substate_2, return_point(self, 6));
  GUEST_CALL(c, L::start_move_to_point, return_point(self, 7));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(head_for_partner_object)
KOLV_FOR_BOTH_RELEASES(reassign_object_from_player_query)

}  // namespace kolv
