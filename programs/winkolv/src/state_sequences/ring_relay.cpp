// The ring relay: the parts of a ring join, pass the relay from one to the
// next and dissolve the ring; and the walks over the first 16 member slots
// of a group that send an object to a ring member or release the members
// that wait in state 44.
#include "cpu/instructions.h"
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
namespace F = ObjectField;

// Drives objects that are linked in a ring through ring_link. The holder of the relay bit plays
// its frames, lowers the count and passes the bit with a random wait to the next part, until the
// count runs out or a check fails and the ring dissolves. Both ways out end by releasing waiting
// group members. A second routine sends an object towards a randomly picked group member in state
// 25; it writes the same saved object pointer that the relay reads to close the end of a ring.
constexpr u32 end_marker = 0x87654321u;
constexpr u8 relay_holder = 0x10;  // ring_flags
constexpr u8 joined = 0x40;        // ring_flags
constexpr u8 leave_ring = 0x80;    // ring_flags
constexpr u8 relay_steps = 0x3F;   // ring_counter
constexpr u8 last_image = 0x80;    // ring_counter
constexpr u32 layer_2 = 0x4000;
constexpr u32 slots_walked = 16;
using GroupField::empty_slot;
using GroupField::no_group;
constexpr u32 approach_marker = 91;

// Gives the address of the group's first slot: group 2 lies 2 * 72 + 19 = 163 bytes into the
// table. The group must not be 255, which both callers check first.
template <class L>
u32 member_list(CpuState& c, u8 group) {
  return L::group_table + GroupField::record_size * group + GroupField::member_slots;
}

}  // namespace

template <class L>
void run_state_ring_relay(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_ring_relay;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  GUEST_CALL(c, L::check_object_state_step_allowed, return_point(self, 1));
  if (c.cf) {
    GUEST_CALL(c, L::show_ring_end_effect, return_point(self, 2));
    GUEST_CALL(c, L::set_ring_idle, return_point(self, 3));
    // This exit skips the dissolve steps, so they queue no follow-up state; the ring has been set
    // idle already and the waiting members are left to release.
    goto final_step;
  }
  // An object whose link points to itself is a ring of one and has no other part to pass the relay
  // to.
  if ((rd8(c, o + F::ring_flags) & leave_ring) || rd32(c, o + F::ring_link) == o) goto dissolve;
  recomp::set_ax(c, rd16(c, o + F::x));
  recomp::set_bx(c, rd16(c, o + F::y));
  GUEST_CALL(c, L::tile_cell_address, return_point(self, 4));
  recomp::set_al(c, rd8(c, c.esi + layer_2) & 0x7F);
  GUEST_CALL(c, L::test_terrain_code_outside_set, return_point(self, 5));
  if (!c.cf) goto dissolve;
  if (!(rd8(c, o + F::ring_flags) & joined)) {
    GUEST_CALL(c, L::check_ring_ready, return_point(self, 6));
    if (c.cf) return recomp::guest_return(c);
    recomp::set_al(c, joined);
    // AL carries the value and EBX the offset of the field to set. The relay bit is added to this
    // object after these calls, so that the write to the flags field cannot clear it.
    c.ebx = F::ring_flags;
    GUEST_CALL(c, L::set_ring_byte_field, return_point(self, 7));
    recomp::set_al(c, 0);
    c.ebx = F::frame_counter;
    GUEST_CALL(c, L::set_ring_byte_field, return_point(self, 8));
    GUEST_CALL(c, L::set_ring_base_frames, return_point(self, 9));
    wr8(c, o + F::ring_flags, rd8(c, o + F::ring_flags) | relay_holder);
    wr8(c, o + F::state_countdown, 2);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::test_ring_in_state_25, return_point(self, 10));
  if (c.cf) goto dissolve;
  if (!(rd8(c, o + F::ring_flags) & relay_holder)) return recomp::guest_return(c);
  GUEST_CALL(c, L::add_ring_sprite, return_point(self, 11));
  // A ring whose count has run out dissolves without waiting for the frames.
  if (rd8(c, o + F::ring_counter) == 0) goto dissolve;
  if (get(c, L::frame_phase_flag) != 0) return recomp::guest_return(c);
  if (const u8 wait = rd8(c, o + F::state_countdown); wait != 0) {
    wr8(c, o + F::state_countdown, wait - 1);
    return recomp::guest_return(c);
  }
  {
    const u8 frame = rd8(c, o + F::frame_counter) + 1;
    wr8(c, o + F::frame_counter, frame);
    c.edi = L::ring_base_frames;
    // With a base frame of 40 the holder steps up to 45 and then goes back to 40. The base waits
    // in the scratch word, which must survive the ring call below.
    c.eax = rd16(c, c.edi + 2 * rd16(c, o + F::state_param));
    put(c, L::state_scratch_word, recomp::ax(c));
    recomp::set_ax(c, recomp::ax(c) + 5);
    if (frame != recomp::al(c)) return recomp::guest_return(c);
    const u8 counter = rd8(c, o + F::ring_counter);
    // The count ends at 1, not 0: the holder that sees 1 dissolves the ring and hands nothing on.
    if ((counter & relay_steps) == 1) goto dissolve;
    // The steps are lowered apart from the image bit and joined to it again, so 0x83 becomes 0x82;
    // bit 6 is dropped.
    const u8 next_count = static_cast<u8>(((counter & relay_steps) - 1) | (counter & last_image));
    wr8(c, o + F::ring_counter, next_count);
    recomp::set_al(c, next_count);
    c.ebx = F::ring_counter;
    GUEST_CALL(c, L::set_ring_byte_field, return_point(self, 12));
    wr8(c, o + F::ring_flags, rd8(c, o + F::ring_flags) & ~relay_holder);
    wr8(c, o + F::frame_counter, get(c, L::state_scratch_word));
    // An end marker is not an address. It is replaced by the saved object pointer before the link
    // is followed, which closes the ring.
    c.esi = rd32(c, o + F::ring_link);
    if (c.esi == end_marker) {
      c.esi = get(c, L::saved_object_pointer);
      wr32(c, o + F::ring_link, c.esi);
    }
    const u32 next = c.esi;
    wr8(c, next + F::ring_flags, rd8(c, next + F::ring_flags) | relay_holder);
    GUEST_CALL(c, L::random_next, return_point(self, 13));
    // The next part gets a wait of 2 to 65.
    recomp::set_ax(c, (recomp::ax(c) & 0x3F) + 2);
    wr8(c, next + F::state_countdown, recomp::al(c));
    return recomp::guest_return(c);
  }
dissolve:
  GUEST_CALL(c, L::set_ring_idle, return_point(self, 14));
  recomp::set_bx(c, 0);
  recomp::set_cx(c, 4);
  GUEST_CALL(c, L::queue_state_33_or_36, return_point(self, 15));
  recomp::set_bx(c, 0);
  recomp::set_cx(c, 4);
  GUEST_CALL(c, L::random_between, return_point(self, 16));
  // A detached object (link 0) has no linked part to hand a state to; the
  // walk of the idle setter has closed an end marker into a link already.
  if (recomp::ax(c) == 4 && rd32(c, o + F::ring_link) != 0) {
    recomp::push32(c, c.ebp);
    c.ebp = rd32(c, o + F::ring_link);
    GUEST_CALL(c, L::queue_state_32, return_point(self, 17));
    c.ebp = recomp::pop32(c);
  }
final_step:
  // The release routine overwrites EAX, ECX, ESI and EDI without saving them, so the registers are
  // kept here.
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::release_group_members_in_state_44, return_point(self, 18));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void approach_random_member_in_state_25(CpuState& c) {
  constexpr recomp::Routine self = L::approach_random_member_in_state_25;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 o = c.ebp;
  for (u32 k = 0; k < 5; ++k) wr32(c, L::group_object_list + 4 * k, 0xFFFFFFFFu);
  // An object without a group (255) has no member list to search.
  if (rd8(c, o + F::group_link) != F::stands_for_group && rd8(c, o + F::group_index) != no_group) {
    put(c, L::saved_object_pointer, o);
    put(c, L::group_pick_left, slots_walked);
    // 0xFF marks a slot not yet tried and 0 one that has been. These bytes and the counter must
    // start together, since the probe below relies on them agreeing.
    for (u32 k = 0; k < slots_walked; k += 4) wr32(c, L::group_pick_tried + k, 0xFFFFFFFFu);
    put(c, L::group_member_list_address, member_list<L>(c, rd8(c, o + F::group_index)));
    for (;;) {
      const u8 left = get(c, L::group_pick_left);
      if (left == 0 || (left & 0x80)) break;
      GUEST_CALL(c, L::random_next, return_point(self, 1));
      u32 slot = recomp::ax(c) & 15;
      // A slot already tried moves the probe on, wrapping at 16: a draw of 14 with 14 and 15 tried
      // gives 0 if that is free. The loop ends because a counter above 0 means an untried slot
      // remains.
      while (rd8(c, L::group_pick_tried + slot) != 0xFF) {
        slot = (slot + 1) & 15;
        recomp::service_check(c);
      }
      wr8(c, L::group_pick_tried + slot, 0);
      put(c, L::group_pick_left, static_cast<u8>(left - 1));
      const u8 m = rd8(c, get(c, L::group_member_list_address) + slot);
      if (m == empty_slot) {
        recomp::service_check(c);
        continue;
      }
      // The object's own index is its table offset divided by 184, so that it does not pick
      // itself; for index 239 the offset 43976 still fits in 16 bits.
      recomp::set_ax(c, static_cast<u16>(o - L::object_table));
      recomp::divide_u8(c, F::record_size);
      if (m == recomp::al(c)) {
        recomp::service_check(c);
        continue;
      }
      const u32 member = L::object_table + F::record_size * m;
      if (rd8(c, member + F::state) != 25 || rd8(c, member + F::group_link) == F::stands_for_group) {
        recomp::service_check(c);
        continue;
      }
      recomp::set_ax(c, rd16(c, member + F::x));
      // The target is 10 less than the member's y, or 26 less when its state_param word is 3.
      u16 y = rd16(c, member + F::y) - 10;
      if (rd16(c, member + F::state_param) == 3) y -= 16;
      recomp::set_bx(c, y);
      GUEST_CALL(c, L::start_move_to_point, return_point(self, 2));
      wr8(c, o + approach_marker, 1);
      wr16(c, o + F::slot_index, 0xFFFE);
      // The first fitting member ends the search; if the 16 tries find none, no move is started.
      break;
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void release_group_members_in_state_44(CpuState& c) {
  recomp::function_entry(c, L::release_group_members_in_state_44);
  const u8 group = rd8(c, c.ebp + F::group_index);
  // Without a group (255) there are no members to release.
  if (group == no_group) return recomp::guest_return(c);
  c.edi = member_list<L>(c, group);
  c.ecx = slots_walked;
  for (;;) {
    c.eax = rd8(c, c.edi);
    if (c.eax != empty_slot) {
      c.esi = L::object_table + F::record_size * c.eax;
      // State 44 turns into state 1, and members in other states are left as they are.
      if (rd8(c, c.esi + F::state) == 44) wr8(c, c.esi + F::state, 1);
    }
    c.edi += 1;
    c.ecx -= 1;
    if (c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_state_ring_relay)
KOLV_FOR_BOTH_RELEASES(approach_random_member_in_state_25)
KOLV_FOR_BOTH_RELEASES(release_group_members_in_state_44)

}  // namespace kolv
