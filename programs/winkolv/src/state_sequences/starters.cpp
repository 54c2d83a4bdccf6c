// The terrain-set tests and the state starters: most queue a state behind a
// turn (state 42 with the next state and the direction to turn to), a few
// start their state at once.
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::return_point;
using recomp::wr8;
namespace F = ObjectField;

// Checks terrain and level conditions for the object whose record is at EBP and, when they hold,
// writes the fields of its next state. Most starters first call test_object_terrain_set and leave
// with CF set if the object stands on the set; otherwise they fill the record, drawing random
// values on the way, and return with CF clear. The three level set-ups instead save all registers,
// check the level kind and the layer-2 cells around the object, and restore the registers on
// success and on refusal. A helper that returns false means its guest call did not complete
// normally, so the caller must return at once without popping or making a guest return.
constexpr u32 layer_2 = 0x4000;  // from a cell's layer-1 address
// This offset and the next are added to EBP by set, just like the ObjectField offsets.
constexpr u32 timers_124 = 124;
constexpr u32 timers_129 = 129;
constexpr u8 turning = 42;
// Stored as turn direction when state 36 is queued; that path writes the object's direction
// itself.
constexpr u8 no_turn = 255;

// Expects bit 7 to be cleared already, which both callers do; with the bit left on, code 9 would
// arrive as 137 and miss.
bool in_terrain_set(u8 code) { return code == 9 || code == 38 || code == 39 || code == 42; }

// EBP must hold the object to change; after find_idle_group_member that may be a different object
// from the one the caller passed.
void set(CpuState& c, u32 field, u32 v) { wr8(c, c.ebp + field, v); }

// State 42 with its queued state, direction and first frame.
void queue_behind_turn(CpuState& c, u8 next_state, u8 turn_direction = 4) {
  set(c, F::next_state, next_state);
  set(c, F::state, turning);
  set(c, F::turn_direction, turn_direction);
  set(c, F::frame_counter, 0);
}

// The terrain test every starter makes first: CF = 1 when the object stands
// on the terrain set. Returns whether the starter goes on.
template <class L>
[[nodiscard]] bool off_terrain_set(CpuState& c, recomp::Routine self) {
  // This call takes the starter's return point 1, so the starters number their own later calls
  // from 2.
  GUEST_CALL_OR(c, L::test_object_terrain_set, return_point(self, 1), false);
  // CF is left set on the refusing path, so the starter's caller sees the refusal and the object
  // is unchanged.
  if (!c.cf) return true;
  recomp::guest_return(c);
  return false;
}

// random_range(low, high) through BX and CX; AL is the value.
template <class L>
[[nodiscard]] bool draw_between(CpuState& c, recomp::Routine self, u32 site, u16 low, u16 high) {
  recomp::set_bx(c, low);
  recomp::set_cx(c, high);
  GUEST_CALL_OR(c, L::random_between, return_point(self, site), false);
  return true;
}

// The value comes back in AX, and the callers keep only a few low bits of it.
template <class L>
[[nodiscard]] bool draw(CpuState& c, recomp::Routine self, u32 site) {
  GUEST_CALL_OR(c, L::random_next, return_point(self, site), false);
  return true;
}

// CF clear means the request was not refused; queue_state_41 also ends here for modes in which it
// queues nothing.
void started(CpuState& c) {
  c.cf = 0;
  recomp::guest_return(c);
}

// The constant starters of the turn-first family.
struct Constants {
  // The braces at the calls follow this order: {39, 5, 15} queues state 39 with 5 loop repeats and
  // a countdown of 15.
  u8 next_state, loop_repeats, countdown;
};

template <class L>
void constant_starter(CpuState& c, recomp::Routine self, Constants k) {
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  queue_behind_turn(c, k.next_state);
  set(c, F::loop_repeats, k.loop_repeats);
  set(c, timers_124, 0);
  set(c, F::state_countdown, k.countdown);
  started(c);
}

// queue_state_26 and queue_state_27: 5..7 loops, state_param 0.
template <class L>
void random_loop_starter(CpuState& c, recomp::Routine self, u8 next_state, bool draw_countdown) {
  // The turn is queued before the draws, so a draw that does not complete leaves the object
  // already in state 42 with the later fields unwritten.
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  queue_behind_turn(c, next_state);
  set(c, F::state_param, 0);
  if (!draw_between<L>(c, self, 2, 5, 7)) return;
  set(c, F::loop_repeats, recomp::al(c));
  set(c, timers_124, 0);
  if (draw_countdown) {
    if (!draw<L>(c, self, 3)) return;
    // Keeps three random bits and forces bit 3, giving 8 to 15: AX = 0x1235 leaves 5, and 5 | 8 =
    // 13.
    recomp::set_ax(c, (recomp::ax(c) & 7) | 8);
    set(c, F::state_countdown, recomp::al(c));
  } else {
    set(c, F::state_countdown, 0);
  }
  started(c);
}

// Level records are 240 bytes apart and the kind is the byte at 0x6e (110) in each, so level
// number 2 reads offset 480 + 110 = 590.
template <class L>
u8 level_kind(CpuState& c) {
  return rd8(c, L::level_records + 240 * get(c, L::current_level_number) + 0x6e);
}

// The reference cell of the object: ESI = its layer-1 address.
template <class L>
[[nodiscard]] bool reference_cell(CpuState& c, u32 return_address) {
  // The tested point lies 5 in x and 11 in y from the stored position, so the cell can differ from
  // the one that holds the position itself.
  recomp::set_ax(c, recomp::rd16(c, c.ebp + F::x) + 5);
  recomp::set_bx(c, recomp::rd16(c, c.ebp + F::y) + 11);
  GUEST_CALL_OR(c, L::tile_cell_address, return_address, false);
  return true;
}

// AL = the layer-2 byte at `cell`; CF = 1 when its code is not in the set.
template <class L>
[[nodiscard]] bool outside_set(CpuState& c, recomp::Routine self, u32 site, u32 cell) {
  recomp::set_al(c, rd8(c, cell));
  GUEST_CALL_OR(c, L::test_terrain_code_outside_set, return_point(self, site), false);
  return true;
}

// Valid only after the caller has pushed all registers, since the pop here must match that push.
// CF is set after the pop and tells the caller that no state was queued.
void set_up_failed(CpuState& c) {
  recomp::pop_all_registers(c);
  c.cf = 1;
  recomp::guest_return(c);
}

// The end of the three level-kind set-ups: the state, 5..7 loops, and the
// countdown from a second draw.
template <class L>
void finish_set_up(CpuState& c, recomp::Routine self, u32 site, u8 next_state, u16 (*countdown)(u16)) {
  queue_behind_turn(c, next_state);
  set(c, F::state_param, 0);
  // Only the level-a set-up passes 67; the other two leave this byte as it was.
  if (next_state == 67) set(c, timers_129, 255);
  if (!draw_between<L>(c, self, site, 5, 7)) return;
  set(c, F::loop_repeats, recomp::al(c));
  set(c, timers_124, 0);
  if (!draw<L>(c, self, site + 1)) return;
  // The callback turns the raw draw into the countdown range of its set-up. The result must be
  // stored before the pop below, which brings back the caller's EAX.
  recomp::set_ax(c, countdown(recomp::ax(c)));
  set(c, F::state_countdown, recomp::al(c));
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

}  // namespace

// Finds the object's reference cell, reads the layer-2 byte 0x4000 above it and answers in CF. AL,
// BX and ESI are overwritten, so a caller that needs its incoming AL must copy it first, as
// queue_state_41 does.
template <class L>
void test_object_terrain_set(CpuState& c) {
  constexpr recomp::Routine self = L::test_object_terrain_set;
  recomp::function_entry(c, self);
  if (!reference_cell<L>(c, return_point(self, 1))) return;
  // Bit 7 is not part of the code: a byte of 0xA7 becomes 0x27 = 39, which is in the set.
  recomp::set_al(c, rd8(c, c.esi + layer_2) & 0x7F);
  c.cf = in_terrain_set(recomp::al(c));
  recomp::guest_return(c);
}

// The answer has the opposite sense to test_object_terrain_set: CF = 1 means the code in AL is not
// in the set. AL = 0xAA becomes 0x2A = 42, so CF is 0. Bit 7 stays cleared in AL on return, and
// the rest of EAX is kept.
template <class L>
void test_terrain_code_outside_set(CpuState& c) {
  recomp::function_entry(c, L::test_terrain_code_outside_set);
  c.eax &= ~0x80u;
  c.cf = !in_terrain_set(recomp::al(c));
  recomp::guest_return(c);
}

// For an object that stands for a group, moves EBP to the first member in state 0 or 1 and clears
// CF; with no such member EBP stays and CF is set. Any other object comes back unchanged with CF
// clear.
template <class L>
void find_idle_group_member(CpuState& c) {
  recomp::function_entry(c, L::find_idle_group_member);
  if (rd8(c, c.ebp + F::group_link) != F::stands_for_group) {
    c.cf = 0;
    return recomp::guest_return(c);
  }
  // Group records are 72 bytes with the 20 member bytes starting at byte 20, so group 3 has its
  // slots at 3 * 72 + 20 = 236.
  const u32 slots = L::group_table + 72 * rd8(c, c.ebp + F::group_index) + 20;
  for (u32 i = 0; i < 20; ++i) {
    // CL mirrors the count of slots left: it is 20 - i when a member is found in slot i, and 0
    // after a full scan.
    recomp::set_cl(c, 20 - i);
    const u8 member = rd8(c, slots + i);
    // 255 marks an empty slot; other values index the object table. EAX keeps the address of the
    // last member looked at, even when none fits.
    if (member != 255) {
      c.eax = L::object_table + F::record_size * member;
      const u8 state = rd8(c, c.eax + F::state);
      if (state == 1 || state == 0) {
        c.ebp = c.eax;
        c.cf = 0;
        return recomp::guest_return(c);
      }
    }
    recomp::set_cl(c, 19 - i);
    // Runs between slots but not after the last, so 19 times in a full scan.
    if (i < 19) recomp::service_check(c);
  }
  c.cf = 1;
  recomp::guest_return(c);
}

// Queues state 33 for the object, or for an idle member if the object stands for a group. The
// terrain test runs before the lookup, so it judges the position of the object passed in, not that
// of the member.
template <class L>
void update_object_state_marker(CpuState& c) {
  constexpr recomp::Routine self = L::update_object_state_marker;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  recomp::push_all_registers(c);
  // EBP may point to a member from here on, so the mode test and the writes below apply to that
  // member until the pop restores the caller's EBP.
  GUEST_CALL(c, L::find_idle_group_member, return_point(self, 2));
  const u8 mode = rd8(c, c.ebp + F::mode);
  const bool fits = mode == 0 || mode == 3 || mode == 15 || mode == 16 || mode == 17 || mode == 18;
  if (fits) {
    queue_behind_turn(c, 33);
    set(c, F::loop_repeats, 7);
    set(c, timers_124, 0);
    set(c, F::state_countdown, 3);
  }
  recomp::pop_all_registers(c);
  // Set after the pop: CF = 1 tells the caller that the mode did not fit and nothing was written.
  c.cf = !fits;
  recomp::guest_return(c);
}

// Picks one of two states by a random bit, for modes 0 and 3 only.
template <class L>
void queue_state_33_or_36(CpuState& c) {
  constexpr recomp::Routine self = L::queue_state_33_or_36;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  const u8 mode = rd8(c, c.ebp + F::mode);
  if (mode != 0 && mode != 3) {
    // Other modes return with the flags of comparing the mode with 3, so CF depends on the mode: 2
    // gives CF = 1 and 5 gives CF = 0, with nothing queued in either case.
    recomp::set_compare_flags(c, mode, 3, 1);
    return recomp::guest_return(c);
  }
  if (!draw<L>(c, self, 2)) return;
  // An even draw queues state 33 behind a turn to direction 4; an odd one queues state 36, sets
  // direction 4 directly and asks for no turn.
  if ((recomp::ax(c) & 1) == 0) {
    queue_behind_turn(c, 33);
    set(c, F::loop_repeats, 7);
  } else {
    set(c, F::next_state, 36);
    set(c, F::turn_direction, no_turn);
    set(c, F::state, turning);
    set(c, F::direction, 4);
    // Direction 4 gives AL = 2 and BL = 5 * 2 = 10, so state 36 begins with frame counter 10, five
    // frames for each even direction.
    recomp::set_al(c, (4 >> 1) & 7);
    recomp::set_bl(c, 5 * recomp::al(c));
    set(c, F::frame_counter, recomp::bl(c));
    set(c, F::loop_repeats, 5);
  }
  set(c, timers_124, 0);
  set(c, F::state_countdown, 3);
  started(c);
}

template <class L>
void queue_state_45(CpuState& c) {
  constant_starter<L>(c, L::queue_state_45, {45, 7, 3});
}
template <class L>
void queue_state_35(CpuState& c) {
  constant_starter<L>(c, L::queue_state_35, {35, 7, 3});
}
template <class L>
void queue_state_39(CpuState& c) {
  constant_starter<L>(c, L::queue_state_39, {39, 5, 15});
}
template <class L>
void queue_state_32(CpuState& c) {
  constant_starter<L>(c, L::queue_state_32, {32, 7, 3});
}
template <class L>
void queue_state_26(CpuState& c) {
  random_loop_starter<L>(c, L::queue_state_26, 26, true);
}
template <class L>
void queue_state_27(CpuState& c) {
  random_loop_starter<L>(c, L::queue_state_27, 27, false);
}

// Tests the cell at ESI and the three rows after it, 128 bytes apart in layer 2. The first code
// outside the set ends the test with CF = 1; CF = 0 means all four are in the set. ESI is not
// moved, which the level-a set-up relies on.
template <class L>
void test_terrain_column_in_set(CpuState& c) {
  constexpr recomp::Routine self = L::test_terrain_column_in_set;
  recomp::function_entry(c, self);
  for (u32 row = 0; row < 4; ++row) {
    if (!outside_set<L>(c, self, 1 + row, c.esi + layer_2 + 128 * row)) return;
    if (c.cf) return recomp::guest_return(c);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

// Queues state 67 if the object is in state 0 or 1, the level kind is 0 or 1, and all 12 cells of
// three neighbouring columns are in the terrain set.
template <class L>
void init_object_state_from_level_a(CpuState& c) {
  constexpr recomp::Routine self = L::init_object_state_from_level_a;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u8 state = rd8(c, c.ebp + F::state);
  const u8 kind = level_kind<L>(c);
  if ((state != 0 && state != 1) || (kind != 0 && kind != 1)) return set_up_failed(c);
  if (!reference_cell<L>(c, return_point(self, 1))) return;
  // The reference column, then the one to its left, then the one to its right.
  for (u32 site : {2u, 3u, 4u}) {
    // ESI moves relative to the previous column: one back to reach the left one, then two forward
    // to reach the right one.
    if (site == 3) c.esi -= 1;
    if (site == 4) c.esi += 2;
    GUEST_CALL(c, L::test_terrain_column_in_set, return_point(self, site));
    if (c.cf) return set_up_failed(c);
  }
  // The countdown is 3 or 4. Sites 5 and 6 follow the four return points used above.
  finish_set_up<L>(c, self, 5, 67, [](u16 r) -> u16 { return (r & 1) + 3; });
}

// Queues state 68 on level kinds 2 and 4 if the object's state is in a data list and two cells are
// in the terrain set.
template <class L>
void init_object_state_from_level_b(CpuState& c) {
  constexpr recomp::Routine self = L::init_object_state_from_level_b;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u8 kind = level_kind<L>(c);
  if (kind != 4 && kind != 2) return set_up_failed(c);
  const u8 state = rd8(c, c.ebp + F::state);
  bool listed = false;
  for (u32 i = 0; i < 256; ++i) {  // a byte list of the game's data
    const u8 code = rd8(c, L::level_b_state_list + i);
    // 255 ends the list and is checked before the comparison, so an object state of 255 is never
    // found.
    if (code == 255) break;
    if (code == state) {
      listed = true;
      break;
    }
    recomp::service_check(c);
  }
  if (!listed) return set_up_failed(c);
  if (!reference_cell<L>(c, return_point(self, 1))) return;
  const u32 cell = c.esi;
  // One row, then two rows, before the reference cell in layer 2; both must be in the set.
  if (!outside_set<L>(c, self, 2, cell + layer_2 - 128)) return;
  if (c.cf) return set_up_failed(c);
  if (!outside_set<L>(c, self, 3, cell + layer_2 - 256)) return;
  if (c.cf) return set_up_failed(c);
  // The countdown is 2 or 3.
  finish_set_up<L>(c, self, 4, 68, [](u16 r) -> u16 { return (r & 1) | 2; });
}

// The level-c set-up, from its start or (Windows) from the return of its
// call of the cell computation, with ESI = the reference cell.
template <class L>
void level_c_body(CpuState& c, bool from_cell) {
  constexpr recomp::Routine self = L::init_object_state_from_level_c;
  // The entry from the cell computation skips this block because the registers were pushed and the
  // level kind checked before that call was made; pushing again would unbalance the pop at the
  // end.
  if (!from_cell) {
    recomp::push_all_registers(c);
    if (level_kind<L>(c) != 1) return set_up_failed(c);
    // On Windows the return address is that of a routine of its own, so the set-up can be resumed
    // there through init_object_state_from_level_c_cell.
    const u32 back = L::is_dos ? return_point(self, 1) : L::init_object_state_from_level_c_cell.address;
    if (!reference_cell<L>(c, back)) return;
  }
  // Only the cell two rows after the reference cell is tested here.
  if (!outside_set<L>(c, self, 2, c.esi + layer_2 + 256)) return;
  if (c.cf) return set_up_failed(c);
  // Two random bits over 0x10 give a countdown of 16 to 19.
  finish_set_up<L>(c, self, 3, 69, [](u16 r) -> u16 { return (r & 3) | 0x10; });
}

template <class L>
void init_object_state_from_level_c(CpuState& c) {
  recomp::function_entry(c, L::init_object_state_from_level_c);
  level_c_body<L>(c, false);
}

void init_object_state_from_level_c_cell(CpuState& c) {
  recomp::function_entry(c, Win::init_object_state_from_level_c_cell);
  level_c_body<Win>(c, true);
}

// Starts state 70 without a terrain test, and only from state 0 or 1. CF is clear in either case,
// so the caller can't tell from it whether the state began.
template <class L>
void start_state_70(CpuState& c) {
  recomp::function_entry(c, L::start_state_70);
  const u8 state = rd8(c, c.ebp + F::state);
  if (state == 1 || state == 0) {
    // Drops bit 0, so an odd direction becomes the even one below it: 5 turns into 4.
    c.eax = rd8(c, c.ebp + F::direction) & 6;
    set(c, F::direction, c.eax);
    set(c, F::frame_counter, c.eax);
    // The sum isn't wrapped: direction 6 stores a state_param of 8, not 0.
    c.eax += 2;
    set(c, F::state_param, c.eax);
    set(c, timers_129, 0);
    set(c, F::state, 70);
  }
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void queue_state_29(CpuState& c) {
  constexpr recomp::Routine self = L::queue_state_29;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  queue_behind_turn(c, 29);
  set(c, F::state_param, 0);
  if (!draw_between<L>(c, self, 2, 5, 7)) return;
  set(c, F::loop_repeats, recomp::al(c));
  set(c, timers_124, 0);
  if (!draw<L>(c, self, 3)) return;
  // Bits 0 and 2 are random and bit 1 is forced, so the countdown is 2, 3, 6 or 7.
  recomp::set_ax(c, (recomp::ax(c) & 5) | 2);
  set(c, F::state_countdown, recomp::al(c));
  started(c);
}

template <class L>
void start_state_31(CpuState& c) {
  constexpr recomp::Routine self = L::start_state_31;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  set(c, F::state, 31);
  set(c, F::frame_counter, 0);
  set(c, F::state_param, 0);
  if (!draw<L>(c, self, 2)) return;
  // Gives 3 or 7 loop repeats, as only bit 2 is random.
  recomp::set_ax(c, (recomp::ax(c) & 4) | 3);
  set(c, F::loop_repeats, recomp::al(c));
  set(c, timers_124, 0);
  set(c, F::state_countdown, 20);
  const u8 facing = rd8(c, c.ebp + F::direction) & 6;
  set(c, F::direction, facing);
  recomp::set_bl(c, facing);
  // One and a half times the even direction, that is three frames for each of the four: 0, 2, 4
  // and 6 give 0, 3, 6 and 9. This replaces the 0 stored before the draw.
  recomp::set_al(c, facing + (facing >> 1));
  set(c, F::frame_counter, recomp::al(c));
  started(c);
}

template <class L>
void queue_state_34(CpuState& c) {
  constexpr recomp::Routine self = L::queue_state_34;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  // Loop repeats, state_param and the countdown aren't written, so state 34 finds whatever the
  // object held before.
  queue_behind_turn(c, 34);
  set(c, timers_124, 0);
  started(c);
}

template <class L>
void queue_state_37(CpuState& c) {
  constexpr recomp::Routine self = L::queue_state_37;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  queue_behind_turn(c, 37);
  set(c, F::state_param, 0);
  set(c, timers_124, 0);
  set(c, F::state_countdown, 7);
  started(c);
}

template <class L>
void queue_state_38(CpuState& c) {
  constexpr recomp::Routine self = L::queue_state_38;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  queue_behind_turn(c, 38);
  set(c, F::state_param, 0);
  set(c, timers_124, 0);
  // The whole range fits in the byte that is stored from AL.
  if (!draw_between<L>(c, self, 2, 100, 150)) return;
  set(c, F::state_countdown, recomp::al(c));
  started(c);
}

template <class L>
void queue_state_40(CpuState& c) {
  constexpr recomp::Routine self = L::queue_state_40;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  // Writes the four turn fields only; the other fields keep their values.
  queue_behind_turn(c, 40);
  started(c);
}

template <class L>
void queue_state_41(CpuState& c) {
  constexpr recomp::Routine self = L::queue_state_41;
  recomp::function_entry(c, self);
  // The code must be copied before the terrain test, which overwrites AL.
  const u8 code = recomp::al(c);
  if (!off_terrain_set<L>(c, self)) return;
  const u8 mode = rd8(c, c.ebp + F::mode);
  // Modes 1 and 2 report success but leave the object as it is.
  if (mode == 2 || mode == 1) return started(c);
  // The low three bits choose one of eight table bytes as the turn direction: code 13 gives 5,
  // which is also stored as state_param.
  const u8 k = code & 7;
  set(c, F::state_param, k);
  c.eax = rd8(c, L::state_41_facing_table + k);
  set(c, F::turn_direction, c.eax);
  set(c, timers_124, 0);
  set(c, F::frame_counter, 0);
  set(c, F::next_state, 41);
  set(c, F::state, turning);
  set(c, F::state_countdown, 20);
  started(c);
}

template <class L>
void start_object_state_43(CpuState& c) {
  constexpr recomp::Routine self = L::start_object_state_43;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  GUEST_CALL(c, L::check_object_state_step_allowed, return_point(self, 2));
  // The step check's refusal goes back to the caller as CF = 1, before any field is written.
  if (c.cf) return recomp::guest_return(c);
  set(c, F::state, 43);
  // Halves the direction without its low bit and triples it: 6 and 7 both give 3, then frame
  // counter 9. Unlike start_state_31, the direction field itself isn't changed.
  recomp::set_al(c, (rd8(c, c.ebp + F::direction) & 14) >> 1);
  recomp::set_bl(c, recomp::al(c) * 3);
  set(c, F::frame_counter, recomp::bl(c));
  set(c, F::state_param, 255);
  set(c, timers_124, 0);
  set(c, F::loop_repeats, 3);
  set(c, F::state_countdown, 4);
  started(c);
}

template <class L>
void queue_state_44(CpuState& c) {
  constexpr recomp::Routine self = L::queue_state_44;
  recomp::function_entry(c, self);
  if (!off_terrain_set<L>(c, self)) return;
  queue_behind_turn(c, 44);
  set(c, F::state_param, 255);
  set(c, F::loop_repeats, 5);
  set(c, timers_124, 0);
  if (!draw_between<L>(c, self, 2, 20, 40)) return;
  set(c, F::state_countdown, recomp::al(c));
  started(c);
}

// The template bodies are in this .cpp, so a new routine needs its own line here to exist for both
// releases.
KOLV_FOR_BOTH_RELEASES(test_object_terrain_set)
KOLV_FOR_BOTH_RELEASES(test_terrain_code_outside_set)
KOLV_FOR_BOTH_RELEASES(find_idle_group_member)
KOLV_FOR_BOTH_RELEASES(update_object_state_marker)
KOLV_FOR_BOTH_RELEASES(queue_state_33_or_36)
KOLV_FOR_BOTH_RELEASES(queue_state_45)
KOLV_FOR_BOTH_RELEASES(queue_state_35)
KOLV_FOR_BOTH_RELEASES(queue_state_39)
KOLV_FOR_BOTH_RELEASES(queue_state_32)
KOLV_FOR_BOTH_RELEASES(queue_state_26)
KOLV_FOR_BOTH_RELEASES(queue_state_27)
KOLV_FOR_BOTH_RELEASES(test_terrain_column_in_set)
KOLV_FOR_BOTH_RELEASES(init_object_state_from_level_a)
KOLV_FOR_BOTH_RELEASES(init_object_state_from_level_b)
KOLV_FOR_BOTH_RELEASES(init_object_state_from_level_c)
KOLV_FOR_BOTH_RELEASES(start_state_70)
KOLV_FOR_BOTH_RELEASES(queue_state_29)
KOLV_FOR_BOTH_RELEASES(start_state_31)
KOLV_FOR_BOTH_RELEASES(queue_state_34)
KOLV_FOR_BOTH_RELEASES(queue_state_37)
KOLV_FOR_BOTH_RELEASES(queue_state_38)
KOLV_FOR_BOTH_RELEASES(queue_state_40)
KOLV_FOR_BOTH_RELEASES(queue_state_41)
KOLV_FOR_BOTH_RELEASES(start_object_state_43)
KOLV_FOR_BOTH_RELEASES(queue_state_44)

}  // namespace kolv
