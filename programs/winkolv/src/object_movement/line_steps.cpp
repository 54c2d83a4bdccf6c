// The update handlers that step an object's straight line pixel by pixel,
// and the refused step they share: wait, slide, side-step, check the way
// to the group's leader, follow the path again, or give the move up.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"
#include "object_types/worker_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Moves an object's trial point along a straight line a batch of pixels per update, then lets a
// step test accept or refuse the new point. step_line keeps an integer error term in the object's
// record, so the slope carries over from one update to the next. An accepted batch comes off the
// steps left, and an update that finds none left goes to end_object_move. A refused batch goes to
// handle_refused_line_step with its size in ESI and the refused axes in CL; objects in path mode
// branch off from there to refused_in_path_mode. EBP addresses the object throughout, and the step
// point is a global that must be put back to the object's position whenever a step is withdrawn.
inline constexpr u8 refused_timer_bit = 0x80;    // timers
inline constexpr u8 end_at_next_refusal = 0x40;  // flags98
inline constexpr u8 gives_up_alone = 0x08;       // side_flags, flags135
inline constexpr u8 no_leader_test = 0x04;       // flags135
inline constexpr u8 move_given_up = 0x40;        // side_flags
// The same bit as path_started_clear, which end_object_move clears in path mode when a waypoint is
// reached.
inline constexpr u8 side_stepped = 0x40;         // flags111
inline constexpr u8 group_keeps_moving = 0x01;   // GroupRecord flags
inline constexpr u8 queued_move_given_up = 0x02;  // the queued record's flags
// In the modes that end_object_move handles outside path mode, it sets the state back to 0, so
// this value outlasts the call only in mode 2, where that routine returns first.
inline constexpr u8 given_up_state = 15;
inline constexpr u8 leader_test_after = 8;       // refusals in a row
inline constexpr u16 leader_near = 96;           // pixels on each axis
inline constexpr u8 line_walk_step = 16;

// Guest stack words of 16 bits: ESP moves by 2, so each push16 needs a pop16 of its own and not a
// 32-bit pop.
void push16(CpuState& c, u32 value) {
  c.esp -= 2;
  recomp::wr16(c, c.esp, value);
}
u16 pop16(CpuState& c) {
  const u16 value = rd16(c, c.esp);
  c.esp += 2;
  return value;
}

// Withdraws a refused step by making the trial point the object's own position again.
template <class L>
void step_point_to_object(CpuState& c) {
  put(c, L::step_point_x, rd16(c, c.ebp + ObjectRecord::x));
  put(c, L::step_point_y, rd16(c, c.ebp + ObjectRecord::y));
}

// The cell indexes of the cells the step test named (0 stays 0).
template <class L>
void record_blocking_cells(CpuState& c) {
  // The globals hold guest addresses inside the second tile layer; taking off the layer's start
  // leaves a cell number that fits the record's 16-bit field.
  const auto index = [](u32 cell) { return cell == 0 ? 0u : cell - (L::tile_map + tile_layer_2); };
  wr16(c, c.ebp + MoveField::first_blocking_cell, index(get(c, L::first_blocking_cell)));
  wr16(c, c.ebp + MoveField::second_blocking_cell, index(get(c, L::second_blocking_cell)));
}

// Takes the difference as a signed 16-bit number, so it is right across the wrap: 65530 and 4 are
// 10 apart, not 65526.
u16 distance(u16 a, u16 b) {
  const auto d = static_cast<i16>(a - b);
  return static_cast<u16>(d < 0 ? -d : d);
}

enum class Way { unwound, clear, blocked };

// Walks the line from the object to the leader at (CX, DX) in 16-pixel
// steps and tests each cell in the object's terrain table; the walk's
// globals and the registers it uses come back as they were.
template <class L>
Way way_to_leader(CpuState& c, recomp::Routine self) {
  // The line walk works in globals, so their values are saved on the guest stack first. The pops
  // at the end must mirror this order and these widths exactly: six words, then two 32-bit values.
  push16(c, get(c, L::line_walk_x));
  push16(c, get(c, L::line_walk_y));
  push16(c, static_cast<u16>(get(c, L::line_walk_direction)));
  push16(c, static_cast<u16>(get(c, L::line_walk_length)));
  push16(c, rd16(c, L::line_walk_step_size.address));
  push16(c, recomp::ax(c));
  recomp::push32(c, get(c, L::line_walk_step_routine));
  recomp::push32(c, c.ebp);
  GUEST_CALL_OR(c, L::start_line_walk_to_point, return_point(self, 8), Way::unwound);
  const u32 layer_2 = L::tile_map + tile_layer_2;
  Way way = Way::clear;
  for (;;) {
    // 16-bit arithmetic throughout: x + 8 wraps before the shift.
    const auto walk_y = static_cast<u16>(get(c, L::line_walk_y) + 8);
    // Adding 8 picks the cell under the middle of a 16-pixel square. A walk point of (100, 50)
    // gives column 108 >> 4 = 6 and row 58 >> 4 = 3, so cell 3 * 128 + 6 = 390.
    const auto walk_x = static_cast<u16>(get(c, L::line_walk_x) + 8);
    const auto cell = static_cast<u16>((walk_y >> 4) * TILE_ROW_CELLS + (walk_x >> 4));
    const u8 terrain = rd8(c, layer_2 + cell) & terrain_code_mask;
    // The caller must have set the rule pointer to the member's terrain table; a nonzero byte for
    // the cell's terrain code blocks the way.
    if (rd8(c, get(c, L::terrain_rule_pointer) + terrain) != 0) {
      way = Way::blocked;
      break;
    }
    // Tested after the cell, so the last point is checked too. Only exactly 0 ends the walk, so
    // the length must be a multiple of 16: a length of 48 tests four cells, at 48, 32, 16 and 0
    // left.
    if (get(c, L::line_walk_length) == 0) break;
    put(c, L::line_walk_step_size, line_walk_step);
    recomp::set_ax(c, static_cast<u16>(get(c, L::line_walk_direction)));
    GUEST_GO_ON_OR(recomp::call_guest_indirect(c, get(c, L::line_walk_step_routine), return_point(self, 9)),
                   Way::unwound);
    put(c, L::line_walk_length, static_cast<i16>(get(c, L::line_walk_length) - line_walk_step));
    recomp::service_check(c);
  }
  // Undone in reverse order of the pushes. The clear and the blocked result both come through
  // here, so the caller gets EBP and AX back either way.
  c.ebp = recomp::pop32(c);
  put(c, L::line_walk_step_routine, recomp::pop32(c));
  recomp::set_ax(c, pop16(c));
  recomp::wr16(c, L::line_walk_step_size.address, pop16(c));
  put(c, L::line_walk_length, static_cast<i16>(pop16(c)));
  put(c, L::line_walk_direction, static_cast<i16>(pop16(c)));
  put(c, L::line_walk_y, pop16(c));
  put(c, L::line_walk_x, pop16(c));
  return way;
}

// The refused path of a mode-1 object (waypoint paths).
template <class L>
void refused_in_path_mode(CpuState& c, recomp::Routine self) {
  const u32 o = c.ebp;
  // The record past the table gets no response to the obstacle: it is only marked as given up, and
  // the carry is cleared for the caller.
  if (o == object_table_end<L>()) {
    set_bits(c, o + ObjectRecord::side_flags, move_given_up);
    c.cf = false;
    return recomp::guest_return(c);
  }
  if ((rd8(c, o + ObjectRecord::flags98) & end_at_next_refusal) != 0) {
    clear_bits(c, o + ObjectRecord::flags98, end_at_next_refusal);
    // end_object_move copies the step point into the object's position in path mode, so without
    // this the object would land on the point just refused.
    step_point_to_object<L>(c);
    return recomp::enter_guest_function(c, L::end_object_move.address);
  }
  if (get(c, L::side_step_suppressed) == 0 && get(c, L::step_blocked_by_object) != 0) {
    // Side-step: a waypoint at the object's position mirrored away from the
    // object that blocks it.
    step_point_to_object<L>(c);
    if (get(c, L::side_step_enabled) == 0) return recomp::guest_return(c);
    const u32 blocker = rd32(c, get(c, L::blocking_object_ref));
    // Twice the own coordinate less the blocker's: an object at x 100 blocked by one at x 108 gets
    // x 92, as far off on the other side.
    recomp::set_ax(c, 2 * rd16(c, o + ObjectRecord::x) - rd16(c, blocker + ObjectRecord::x));
    recomp::set_bx(c, 2 * rd16(c, o + ObjectRecord::y) - rd16(c, blocker + ObjectRecord::y));
    GUEST_CALL(c, L::push_object_path_point, return_point(self, 10));
    GUEST_CALL(c, L::start_object_path, return_point(self, 11));
    set_bits(c, c.ebp + MoveField::flags111, side_stepped);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::select_object_response_by_class, return_point(self, 12));
  // Carry set means the response has dealt with the refusal: the step is withdrawn and nothing
  // here gives the move up.
  if (c.cf) {
    step_point_to_object<L>(c);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::respond_to_blocking_cells, return_point(self, 13));
  // With the carry clear the update ends here and the step point stays as the response left it;
  // only carry set goes on to give the move up.
  if (!c.cf) return recomp::guest_return(c);
  step_point_to_object<L>(c);
  GUEST_CALL(c, L::release_object_alternate_path, return_point(self, 14));
  set_bits(c, c.ebp + ObjectRecord::side_flags, move_given_up);
  record_blocking_cells<L>(c);
  if (c.ebp != object_table_end<L>()) {
    // A missing record: the Windows copy's default one, for -1 as for 0.
    const QueuedRecordAccess queued = queued_record_access<L>(c, c.ebp);
    queued.write8(c, queued_flags, queued.read8(c, queued_flags) | queued_move_given_up);
  }
  recomp::guest_return(c);
}

}  // namespace

// Needs the object in EBP, the refused axes in CL and the batch size in the low half of ESI. The
// tests run from the most specific outcome to the general one, and each return decides whether the
// move goes on, ends or is given up. Only group members without a give-up bit get as far as the
// sliding and the leader test.
template <class L>
void handle_refused_line_step(CpuState& c) {
  static constexpr recomp::Routine self = L::handle_refused_line_step;
  recomp::function_entry(c, self);
  const u16 batch = static_cast<u16>(c.esi);
  const u8 axes = recomp::cl(c);
  const u32 o = c.ebp;
  put(c, L::move_ended_flag, 1);
  set_bits(c, o + MoveField::timers, refused_timer_bit);
  put(c, L::refused_step_marker, 255);
  if (rd8(c, o + ObjectRecord::mode) == path_mode) return refused_in_path_mode<L>(c, self);

  // Ends the move where the object stands. end_object_move is entered in place of this routine, so
  // nothing may follow a call of this lambda but a return.
  const auto end = [&c] {
    step_point_to_object<L>(c);
    recomp::enter_guest_function(c, L::end_object_move.address);
  };
  const auto give_up = [&c, &end] {
    const u32 group = get(c, L::current_group_record);
    // While the group holds its members the move just ends, without the given-up marks and with no
    // blocking cells recorded.
    if (rd8(c, group + GroupMove::members_hold) != 0) return end();
    GUEST_CALL(c, L::release_object_alternate_path, return_point(self, 5));
    set_bits(c, c.ebp + ObjectRecord::side_flags, move_given_up);
    record_blocking_cells<L>(c);
    wr8(c, c.ebp + ObjectRecord::state, given_up_state);
    if ((rd8(c, c.ebp + ObjectRecord::group_link) & 0x80) != 0)
      clear_bits(c, get(c, L::current_group_record) + GroupRecord::flags, group_keeps_moving);
    end();
  };

  // The counter is read as signed: going from 0 to -1 refills it from the table and advances the
  // frame, which cycles through 0 to 3. The object thus keeps animating while its steps are
  // refused.
  const auto counter = static_cast<i8>(rd8(c, o + ObjectRecord::step_counter) - 1);
  wr8(c, o + ObjectRecord::step_counter, static_cast<u8>(counter));
  if (counter < 0) {
    GUEST_CALL(c, L::set_object_counter_from_table, return_point(self, 1));
    wr8(c, o + ObjectRecord::frame_counter, (rd8(c, o + ObjectRecord::frame_counter) + 1) & 3);
  }
  GUEST_CALL(c, L::check_object_sequence_turn, return_point(self, 2));
  if (c.cf) {
    wr8(c, c.ebp + MoveField::refused_count, 0);
    return recomp::guest_return(c);
  }
  if (c.ebp == object_table_end<L>() || get(c, L::step_blocked_by_object) != 0) return end();
  GUEST_CALL(c, L::select_object_response_by_class, return_point(self, 3));
  if (c.cf) {
    step_point_to_object<L>(c);
    return recomp::guest_return(c);
  }
  const u32 p = c.ebp;
  if ((rd8(c, p + ObjectRecord::flags98) & end_at_next_refusal) != 0) {
    // Cleared here because end_object_move, which clears the same bit, returns before doing so in
    // mode 2.
    clear_bits(c, p + ObjectRecord::flags98, end_at_next_refusal);
    return end();
  }
  const u8 link = rd8(c, p + ObjectRecord::group_link);
  // An object without a group, one that stands for its group (bit 7) and one with either give-up
  // bit has no leader to wait for.
  if (link == 0 || (link & 0x80) != 0 || (rd8(c, p + ObjectRecord::side_flags) & gives_up_alone) != 0 ||
      (rd8(c, p + ObjectRecord::flags135) & gives_up_alone) != 0)
    return give_up();

  // A group member.
  if (rd8(c, p + MoveField::refused_count) != leader_test_after) {
    // Slide along the axis that is free.
    if ((axes & 1) != 0) put(c, L::step_point_x, rd16(c, p + ObjectRecord::x));
    if ((axes & 2) != 0) put(c, L::step_point_y, rd16(c, p + ObjectRecord::y));
    // The refused batch still counts as used: with 20 steps left and a batch of 4, 16 remain. This
    // bounds the sliding, and as the batch is never more than the steps left that step_line read,
    // the count meets 0 exactly.
    const u16 left = static_cast<u16>(rd16(c, p + MoveField::line_steps_left) - batch);
    wr16(c, p + MoveField::line_steps_left, left);
    if (left == 0) {
      GUEST_CALL(c, L::release_object_paths, return_point(self, 4));
      return recomp::enter_guest_function(c, L::end_object_move.address);
    }
    wr8(c, p + MoveField::refused_count, rd8(c, p + MoveField::refused_count) + 1);
    return recomp::guest_return(c);
  }
  wr8(c, p + MoveField::refused_count, 0);
  if ((rd8(c, p + ObjectRecord::flags135) & no_leader_test) != 0) return give_up();

  // way_to_leader reads its terrain rules through this global, so it must be set before that call.
  put(c, L::terrain_rule_pointer, rd32(c, p + ObjectRecord::terrain_table));
  const u32 group = get(c, L::current_group_record);
  const u32 leader = L::object_table + rd8(c, group + GroupMove::first_member) * OBJECT_RECORD_SIZE;
  recomp::set_cx(c, rd16(c, leader + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, leader + ObjectRecord::y));
  // Being 96 pixels or more away on one axis is enough to count as far: the member then tries its
  // path again before giving up.
  if (distance(recomp::cx(c), rd16(c, p + ObjectRecord::x)) >= leader_near ||
      distance(recomp::dx(c), rd16(c, p + ObjectRecord::y)) >= leader_near) {
    GUEST_CALL(c, L::release_object_paths, return_point(self, 6));
    GUEST_CALL(c, L::follow_path_step, return_point(self, 7));
    return give_up();
  }
  const Way way = way_to_leader<L>(c, self);
  // The walk was left midway, so the routine returns without touching the object or the stack.
  if (way == Way::unwound) return;
  if (way == Way::blocked) return give_up();
  // The way is clear: the member stops near its leader.
  GUEST_CALL(c, L::release_object_paths, return_point(self, 15));
  end();
}

namespace {

// One handler: up to `steps_per_update` one-pixel steps of the line, then
// the step test on the new point.
template <class L, bool x_major, bool right>
void step_line(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  c.ebx = get(c, L::step_point_x);
  const auto step_y = static_cast<i16>(static_cast<i8>(rd8(c, o + MoveField::line_step_y)));
  recomp::set_ax(c, static_cast<u16>(step_y));
  c.ecx = rd16(c, o + MoveField::line_steps_left);
  c.edx = rd8(c, o + MoveField::steps_per_update);
  if (c.edx == 0) return recomp::guest_return(c);
  // The batch is the smaller of the speed and the steps left, so the point can't overshoot the end
  // of the line.
  if (c.edx < c.ecx) c.ecx = c.edx;
  u16 di = rd16(c, o + MoveField::line_error);
  const u16 si = rd16(c, o + MoveField::line_minor);
  recomp::set_di(c, di);
  recomp::set_si(c, si);
  c.edx = 0;
  // A used-up line ends here, before the push below, so the guest stack is level when
  // end_object_move takes over.
  if (c.ecx == 0) return recomp::enter_guest_function(c, L::end_object_move.address);
  // The batch size waits on the guest stack during the step test and is popped into ESI for both
  // outcomes.
  recomp::push32(c, c.ecx);

  const u16 major = rd16(c, o + MoveField::line_major);
  u8 dl = 0;
  u8 dh = 0;
  u16 x = recomp::bx(c);
  const auto step_x = [&x, &dl] {
    x = static_cast<u16>(right ? x + 1 : x - 1);
    dl = static_cast<u8>(right ? dl + 1 : dl - 1);
  };
  const auto step_along_y = [&c, &dh, step_y] {
    put(c, L::step_point_y, static_cast<u16>(get(c, L::step_point_y) + step_y));
    dh = static_cast<u8>(dh + step_y);
  };
  for (u32 n = c.ecx; n != 0; --n) {
    // Each pixel takes the minor length off the error; when it goes negative, the major length is
    // added back and the minor axis moves one pixel. With major 10, minor 4 and error 5 it runs 1,
    // 7, 3, 9, 5: two minor steps in five.
    di = static_cast<u16>(di - si);
    if ((di & 0x8000) != 0) {
      di = static_cast<u16>(di + major);
      if constexpr (x_major)
        step_along_y();
      else
        step_x();
    }
    if constexpr (x_major)
      step_x();
    else
      step_along_y();
    recomp::service_check(c);
  }
  c.ebx = x;
  c.ecx = 0;
  // The net movement as two signed bytes, y in DH and x in DL: three pixels right and one up give
  // 0xFF03.
  c.edx = static_cast<u32>(dh) << 8 | dl;
  recomp::set_di(c, di);
  wr16(c, o + MoveField::line_error, di);
  // x was kept in a local during the loop while y was written as it went, so the global point is
  // complete only now, just in time for the step test.
  put(c, L::step_point_x, x);
  GUEST_CALL_INDIRECT(c, get(c, L::step_test_routine), return_point(self, 1));
  c.esi = recomp::pop32(c);
  if (c.cf) return recomp::enter_guest_function(c, L::handle_refused_line_step.address);
  // An accepted step breaks the run of refusals that leads to the leader test.
  wr8(c, c.ebp + MoveField::refused_count, 0);
  const u16 left = static_cast<u16>(rd16(c, c.ebp + MoveField::line_steps_left) - recomp::si(c));
  wr16(c, c.ebp + MoveField::line_steps_left, left);
  // A run that uses up the line leaves the move to the next update, which
  // finds no steps left and ends it.
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void line_step_x_major_right(CpuState& c) {
  step_line<L, true, true>(c, L::line_step_x_major_right);
}
template <class L>
void line_step_y_major_right(CpuState& c) {
  step_line<L, false, true>(c, L::line_step_y_major_right);
}
template <class L>
void line_step_x_major_left(CpuState& c) {
  step_line<L, true, false>(c, L::line_step_x_major_left);
}
template <class L>
void line_step_y_major_left(CpuState& c) {
  step_line<L, false, false>(c, L::line_step_y_major_left);
}

// The header only declares these templates, so other source files can link to them only through
// the instantiations made here.
KOLV_FOR_BOTH_RELEASES(handle_refused_line_step)
KOLV_FOR_BOTH_RELEASES(line_step_x_major_right)
KOLV_FOR_BOTH_RELEASES(line_step_y_major_right)
KOLV_FOR_BOTH_RELEASES(line_step_x_major_left)
KOLV_FOR_BOTH_RELEASES(line_step_y_major_left)

}  // namespace kolv
