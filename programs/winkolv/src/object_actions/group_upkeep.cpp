// The groups while a level runs: their countdowns once per pass with the
// compaction of member lists that departed members left gaps in; members
// stepping along their paths as one; a leader's members scattered one pixel;
// and the step of a group member, which reacts to its group's target and
// keeps its facing with the group.
#include "core_services/object_record.h"
#include "object_actions/group_changes.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u32 range = 4;
constexpr u32 motion = 72;  // u16, non-zero while the object moves
constexpr u8 engages_group_target = 0x10;  // flags98
constexpr u8 reassigned = 0x08;            // side_flags
constexpr u8 keeps_group_facing = 0x80;    // side_flags
constexpr u8 attack_sequence = 5;
// 251 is -5 as a signed byte, so the two sequence values are 5 and its negative.
constexpr u8 attack_sequence_back = 251;

// Slot 0 holds the group's leader and slots 1 to 20 the other members. The byte there is an object
// index or `empty_member`, so test it before turning it into a record address.
u32 member_slot(u32 group, u32 slot) { return group + GroupRecord::first_member + slot; }

// A find is close enough when the doubled distance byte (in 8 bits) is not
// above the object's range.
bool within_range(CpuState& c, u32 object) {
  // DH is 255 when the search found nothing, and that is tested before DL is used. A distance of
  // 10 needs a range of at least 20; the cast keeps the product in a byte, so 130 is compared as
  // 4, not 260.
  return recomp::dh(c) != empty_member && rd8(c, object + range) >= static_cast<u8>(2 * recomp::dl(c));
}

// Frame and step counters while the object moves.
template <class L>
[[nodiscard]] bool animate(CpuState& c, u32 object) {
  // A false result means that a call unwound, and `step_member_with_group` then returns at once
  // without its own guest return. An object that isn't moving returns true with its counters
  // untouched.
  constexpr recomp::Routine self = L::step_member_with_group;
  if (rd16(c, object + motion) == 0) return true;
  GUEST_CALL_OR(c, L::run_object_update_handler, return_point(self, 1), false);
  // A counter of 0 becomes 255, which is negative as a signed byte, so the step after zero is the
  // one that advances the frame. The new count is stored before the table call, which works on the
  // same object.
  const u8 steps = rd8(c, object + ObjectRecord::step_counter) - 1u;
  wr8(c, object + ObjectRecord::step_counter, steps);
  if (static_cast<i8>(steps) < 0) {
    GUEST_CALL_OR(c, L::set_object_counter_from_table, return_point(self, 2), false);
    // The mask makes the frame cycle 0, 1, 2, 3 and back to 0.
    wr8(c, object + ObjectRecord::frame_counter, (rd8(c, object + ObjectRecord::frame_counter) + 1u) & 3u);
  }
  return true;
}

// `path_step` lets `step_member_with_group` carry on along the path, `done` ends the step with a
// guest return, and `unwound` ends it without one.
enum class Reaction { path_step, done, unwound };

// The member's reactions: a map item in front of it when the switch is on;
// otherwise its group's target and enemies in front of it, while the group's
// engagement countdown has run out.
template <class L>
Reaction react(CpuState& c, u32 object, u32 group) {
  constexpr recomp::Routine self = L::step_member_with_group;
  // With the switch on, the map item decides alone: whatever the outcome, the group's target and
  // the enemy search are not reached in this step.
  if (get(c, L::frame_parity) != 0) {
    recomp::set_al(c, 0);
    GUEST_CALL_OR(c, L::find_map_item_in_sector, return_point(self, 3), Reaction::unwound);
    if (!within_range(c, object)) return Reaction::path_step;
    GUEST_CALL_OR(c, L::classify_object_map_item, return_point(self, 4), Reaction::unwound);
    return c.cf ? Reaction::path_step : Reaction::done;
  }
  if ((rd8(c, object + ObjectRecord::flags98) & engages_group_target) == 0) return Reaction::path_step;
  // Read once, before the calls below, so both the target test and the enemy search work from the
  // same answer. True means that the countdown stands at zero.
  const bool engaging = rd8(c, group + GroupRecord::engage_countdown) == 0;
  if (rd8(c, group + GroupRecord::target_object) != empty_member && engaging) {
    const u32 leader = object_record<L>(rd8(c, member_slot(group, 0)));
    const u8 sequence = rd8(c, leader + ObjectRecord::action_sequence);
    // A leader already in one of the attack sequences settles the choice without a random number.
    // Otherwise one is drawn, and a clear carry means pick; a refusal falls through to the enemy
    // search.
    bool pick = sequence == attack_sequence || sequence == attack_sequence_back;
    if (!pick) {
      GUEST_CALL_OR(c, L::random_byte_for_record, return_point(self, 5), Reaction::unwound);
      pick = !c.cf;
    }
    if (pick) {
      // The pick takes the group's target through EBX.
      c.ebx = group;
      c.ebp = object;
      GUEST_CALL_OR(c, L::pick_random_group_member, return_point(self, 6), Reaction::unwound);
      return Reaction::done;
    }
  }
  if (!engaging) return Reaction::path_step;
  recomp::set_al(c, 0);
  GUEST_CALL_OR(c, L::find_enemy_in_facing_sector, return_point(self, 7), Reaction::unwound);
  if (!within_range(c, object)) return Reaction::path_step;
  GUEST_CALL_OR(c, L::compare_object_sides, return_point(self, 8), Reaction::unwound);
  if (c.cf) return Reaction::path_step;
  GUEST_CALL_OR(c, L::reassign_object_from_player_query, return_point(self, 9), Reaction::unwound);
  // The call's outcome is read from the object's own record: the step ends here if the bit is set,
  // otherwise the member goes on along its path.
  return (rd8(c, object + ObjectRecord::side_flags) & reassigned) != 0 ? Reaction::done : Reaction::path_step;
}

}  // namespace

// Runs through the group table once. `counting_groups` ends up as the number of groups whose
// countdown was still running and that had no departed member; groups waiting for compaction are
// left out of it.
template <class L>
void update_group_countdowns(CpuState& c) {
  constexpr recomp::Routine self = L::update_group_countdowns;
  recomp::function_entry(c, self);
  put(c, L::counting_groups, u16{0});
  for (u32 g = 0; g < GROUP_COUNT; ++g) {
    const u32 group = group_record<L>(g);
    c.esi = group;
    c.ecx = GROUP_COUNT - g;
    const u8 hold = rd8(c, group + GroupRecord::hold_countdown);
    if (hold != 0) wr8(c, group + GroupRecord::hold_countdown, hold - 1u);
    // Zero turns into 255, which is negative as a signed byte, so it isn't written back and the
    // countdown rests at 0 instead of wrapping.
    const u8 engage = rd8(c, group + GroupRecord::engage_countdown) - 1u;
    if (static_cast<i8>(engage) >= 0) wr8(c, group + GroupRecord::engage_countdown, engage);
    const u8 flags = rd8(c, group + GroupRecord::flags);
    const u8 countdown = rd8(c, group + GroupRecord::countdown);
    bool compact = false;
    // After a departure, compaction waits for the group's countdown: at 0 it happens in this pass,
    // otherwise in the pass that takes the countdown from 1 to 0.
    if ((flags & group_member_left) != 0) {
      compact = countdown == 0;
    } else if (countdown == 0) {
      // An idle group loses its engagement countdown here, and the end of the loop clears it too
      // when the countdown runs out. It therefore lasts beyond a pass only while the group's own
      // countdown is still running.
      wr8(c, group + GroupRecord::engage_countdown, 0);
      wr8(c, group + GroupRecord::byte64, 0);
      continue;
    } else {
      put(c, L::counting_groups, static_cast<u16>(get(c, L::counting_groups) + 1));
    }
    if (!compact) {
      wr8(c, group + GroupRecord::countdown, countdown - 1u);
      if (countdown != 1) continue;
    }
    // The group is handed over in ESI, set at the top of the loop. The flag is cleared after the
    // list has been closed up, from a fresh read of the byte.
    GUEST_CALL(c, L::compact_group_members, return_point(self, 1));
    wr8(c, group + GroupRecord::flags, rd8(c, group + GroupRecord::flags) & ~group_member_left);
    wr8(c, group + GroupRecord::engage_countdown, 0);
    wr8(c, group + GroupRecord::byte64, 0);
  }
  recomp::guest_return(c);
}

// Closes the gaps in the member list of the group in ESI, keeping the members' order. With slots 1
// and 2 empty, A in 3 and B in 4, the first pass moves A to 1 and B to 3, the second moves B to 2,
// and the third moves nothing and ends the loop.
template <class L>
void compact_group_members(CpuState& c) {
  recomp::function_entry(c, L::compact_group_members);
  const u32 group = c.esi;
  for (;;) {
    u32 moves = 0;
    u32 hole = 0;  // slot 0 is never a hole
    for (u32 slot = 1; slot <= LAST_MEMBER_SLOT; ++slot) {
      const u8 member = rd8(c, member_slot(group, slot));
      // The DOS release takes every byte of 128 and more for an empty slot
      // (a later member is moved over it); the Windows release only 255.
      if (L::is_dos ? member >= 0x80 : member == empty_member) {
        if (hole == 0) hole = slot;
        continue;
      }
      if (hole == 0) continue;
      wr8(c, member_slot(group, hole), member);
      wr8(c, member_slot(group, slot), empty_member);
      const u32 object = object_record<L>(member);
      // The link has to follow the member to its new slot: a move from slot 3 to slot 1 lowers it
      // by 2.
      wr8(c, object + ObjectRecord::group_link, rd8(c, object + ObjectRecord::group_link) - (slot - hole));
      c.ebp = object;
      recomp::set_al(c, member);
      hole = slot;
      ++moves;
    }
    if (moves == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Takes the group record's address in EAX and leaves out the leader in slot 0. The flags change
// only for the duration of the loop: 0x12 becomes 0x03 and is 0x12 again at the end.
template <class L>
void step_group_members_along_paths(CpuState& c) {
  constexpr recomp::Routine self = L::step_group_members_along_paths;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 group = c.eax;
  const u8 flags = rd8(c, group + GroupRecord::flags);
  wr8(c, group + GroupRecord::flags, (flags | group_moves_as_one) & ~group_members_stepping);
  for (u32 slot = 1; slot <= LAST_MEMBER_SLOT; ++slot) {
    const u8 member = rd8(c, member_slot(group, slot));
    if (member == empty_member) continue;
    const u32 esi = c.esi, ecx = c.ecx;
    c.ebp = object_record<L>(member);
    GUEST_CALL(c, L::follow_path_step, return_point(self, 1));
    c.esi = esi;
    c.ecx = ecx;
  }
  // Writes back the whole byte saved at the start, so a flag changed by a path step in between is
  // lost.
  wr8(c, group + GroupRecord::flags, flags);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void scatter_members_of_group(CpuState& c) {
  constexpr recomp::Routine self = L::scatter_members_of_group;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  // EBP must be the leader of the group in `current_group_record`; for another object nothing
  // happens.
  if (rd8(c, object + ObjectRecord::group_link) != leader_link) return recomp::guest_return(c);
  const u32 group = get(c, L::current_group_record);
  for (u32 slot = 1; slot <= LAST_MEMBER_SLOT; ++slot) {
    const u8 member = rd8(c, member_slot(group, slot));
    if (member == empty_member) continue;
    const u32 esi = c.esi, ecx = c.ecx;
    const u32 record = object_record<L>(member);
    c.ebp = record;
    GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
    GUEST_CALL(c, L::random_next, return_point(self, 2));
    // Bit 1 of the random number picks the direction. Y takes the first draw and x the second, so
    // swapping them would change the game's random results. From (100, 50), a set bit followed by
    // a clear one gives (99, 51).
    const u16 y = rd16(c, record + ObjectRecord::y) + ((recomp::ax(c) & 2) != 0 ? 1 : -1);
    GUEST_CALL(c, L::random_next, return_point(self, 3));
    const u16 x = rd16(c, record + ObjectRecord::x) + ((recomp::ax(c) & 2) != 0 ? 1 : -1);
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    c.ebp = record;
    GUEST_CALL(c, L::start_move_to_point, return_point(self, 4));
    c.esi = esi;
    c.ecx = ecx;
    c.ebp = object;
  }
  c.ebp = object;
  recomp::guest_return(c);
}

template <class L>
void step_member_with_group(CpuState& c) {
  constexpr recomp::Routine self = L::step_member_with_group;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!animate<L>(c, object)) return;
  const Reaction reaction = react<L>(c, object, get(c, L::current_group_record));
  if (reaction == Reaction::unwound) return;
  if (reaction == Reaction::done) return recomp::guest_return(c);
  c.ebp = object;
  // The path step's changes to both counters are undone below, so it can't disturb the animation
  // that `animate` has just advanced.
  const u8 frame = rd8(c, object + ObjectRecord::frame_counter);
  const u8 steps = rd8(c, object + ObjectRecord::step_counter);
  const u8 facing = rd8(c, object + ObjectRecord::direction);
  GUEST_CALL(c, L::follow_path_step, return_point(self, 10));
  wr8(c, object + ObjectRecord::frame_counter, frame);
  wr8(c, object + ObjectRecord::step_counter, steps);
  // The old facing is kept if the path step left it alone or lowered it by one, modulo 8. From 3,
  // a new 2 goes back to 3 but a new 4 stays; from 0, a new 7 goes back to 0.
  if (((facing - rd8(c, object + ObjectRecord::direction)) & 7u) < 2) {
    wr8(c, object + ObjectRecord::direction, facing);
    c.ebp = object;
    GUEST_CALL(c, L::get_object_direction_byte, return_point(self, 11));
  }
  const u32 group = get(c, L::current_group_record);
  c.ebx = group;
  c.ebp = object;
  // A member that has come to rest, in a group not moving as one, is reset and leaves before the
  // group's facing could be copied to it.
  if (rd16(c, object + motion) == 0 && (rd8(c, group + GroupRecord::flags) & group_moves_as_one) == 0) {
    GUEST_CALL(c, L::reset_object_state, return_point(self, 12));
    return recomp::guest_return(c);
  }
  if ((rd8(c, object + ObjectRecord::side_flags) & keeps_group_facing) != 0) {
    wr8(c, object + ObjectRecord::direction, rd8(c, group + GroupRecord::direction));
    GUEST_CALL(c, L::get_object_direction_byte, return_point(self, 13));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_group_countdowns)
KOLV_FOR_BOTH_RELEASES(compact_group_members)
KOLV_FOR_BOTH_RELEASES(step_group_members_along_paths)
KOLV_FOR_BOTH_RELEASES(scatter_members_of_group)
KOLV_FOR_BOTH_RELEASES(step_member_with_group)

}  // namespace kolv
