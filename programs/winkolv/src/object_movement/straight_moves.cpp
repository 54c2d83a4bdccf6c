// A straight move: the line from the object's position to one point, set up
// in the object's record (direction, update handler, line distances), and
// the update that lets the line's handler step it.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// The modes whose objects take no new move.
constexpr bool refuses_moves(u8 mode) { return mode == 2 || mode == 4 || mode == 5 || mode == 6; }

// Sets up a straight line from an object's position to a point and later advances the object along
// it. start_move_to_point has line_to work out the distances, handler and direction, and stores
// them in the object's record. run_object_update_handler then calls the stored handler, sharing
// the position with it through step_point_x and step_point_y. The step counter comes from a table
// indexed by the object's step class, either clamped to it or reloaded outright.
struct Line {
  u16 steps;  // the major distance, at least 1
  u16 major;  // the major distance
  u16 error;  // half the major distance
  u16 minor;
  u8 step_y;  // +1 down or level, 0xFF up
  // Even numbers only: 0 and 4 step mainly along x, to the right and left; 2 and 6 step mainly
  // along y, to the right and left.
  u8 handler;
  // Eight directions clockwise from 0, up: 2 is right, 4 down, 6 left, and the odd ones are the
  // diagonals.
  u8 direction;
};

// The line from (x, y) to (to_x, to_y), in 16-bit arithmetic. A line with
// no x movement counts as one to the left.
Line line_to(u16 x, u16 y, u16 to_x, u16 to_y) {
  // The difference wraps at 16 bits: from 0 to 40000 it is -25536, a line to the left.
  const i16 dx = static_cast<i16>(to_x - x);
  const i16 dy = static_cast<i16>(to_y - y);
  const bool right = dx > 0;
  const bool up = dy < 0;
  const u16 ux = right ? static_cast<u16>(dx) : static_cast<u16>(-dx);
  const u16 uy = up ? static_cast<u16>(-dy) : static_cast<u16>(dy);
  const auto X = static_cast<i16>(ux);
  const auto Y = static_cast<i16>(uy);
  Line line{};
  line.step_y = up ? 0xFF : 1;
  if (ux >= uy) {
    const auto H = static_cast<i16>(X >> 1);
    line.major = ux;
    line.error = static_cast<u16>(H);
    line.minor = uy;
    line.handler = right ? 0 : 4;
    // An exact half counts differently by side: from (0, 0), the point (10, 5) gives 2, plain
    // right, but (-10, 5) gives 5, down and left.
    if (right)
      line.direction = Y > H ? (up ? 1 : 3) : 2;
    else
      line.direction = H > Y ? 6 : (up ? 7 : 5);
  } else {
    // The shift rounds down, so odd distances differ by sense: 5 up gives -3 and needs 3 across
    // for a diagonal, 5 down gives 2 and needs only 2.
    const auto h = static_cast<i16>(dy >> 1);
    line.major = uy;
    line.error = static_cast<u16>(static_cast<i16>(Y >> 1));
    line.minor = ux;
    line.handler = right ? 2 : 6;
    if (up) {
      const bool diagonal = X >= static_cast<i16>(-h);
      line.direction = diagonal ? (right ? 1 : 7) : 0;
    } else {
      const bool diagonal = X >= h;
      line.direction = diagonal ? (right ? 3 : 5) : 4;
    }
  }
  // A line of no length still takes one step.
  line.steps = line.major == 0 ? 1 : line.major;
  return line;
}

}  // namespace

// Takes the target in AX and BX and the object in EBP. Carry comes back set when the object is
// already there or its mode refuses, and clear once the line is stored.
template <class L>
void start_move_to_point(CpuState& c) {
  constexpr recomp::Routine self = L::start_move_to_point;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (recomp::ax(c) == rd16(c, o + ObjectRecord::x) && recomp::bx(c) == rd16(c, o + ObjectRecord::y)) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  // Saving all registers keeps the target in AX and BX across the counter update.
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::update_object_waypoint_counter, return_point(self, 1));
  recomp::pop_all_registers(c);
  wr8(c, o + MoveField::flags111, rd8(c, o + MoveField::flags111) & ~move_asked);

  // An object already moving or in path mode skips the mode check below, so refuses_moves stops
  // only moves that begin from another state.
  if (rd8(c, o + ObjectRecord::state) == moving_state || rd8(c, o + ObjectRecord::mode) == path_mode) {
    // The move goes on from an earlier one.
    const u32 queued = queued_record_to_write<L>(c, o);
    if (queued != 0) wr8(c, queued + queued_flags, rd8(c, queued + queued_flags) | queued_moving);
  } else {
    if (refuses_moves(rd8(c, o + ObjectRecord::mode))) {
      c.cf = true;
      return recomp::guest_return(c);
    }
    wr8(c, o + ObjectRecord::state, moving_state);
    if (rd8(c, o + ObjectRecord::frame_counter) >= 4) wr8(c, o + ObjectRecord::frame_counter, 0);
    GUEST_CALL(c, L::clamp_step_counter_from_table, return_point(self, 2));
  }

  if ((rd8(c, o + ObjectRecord::group_link) & 0x80) != 0 &&
      (rd8(c, o + ObjectRecord::flags98) & no_group_heading) == 0) {
    // The heading update wants the position in AX and BX, so the target waits in CX and DX, which
    // that call must preserve.
    recomp::set_cx(c, recomp::ax(c));
    recomp::set_dx(c, recomp::bx(c));
    recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
    GUEST_CALL(c, L::update_group_heading, return_point(self, 3));
    recomp::set_ax(c, recomp::cx(c));
    recomp::set_bx(c, recomp::dx(c));
    c.esi = get(c, L::current_group_record);
    if (rd8(c, c.esi + GroupMove::members_hold) == 0)
      wr8(c, c.esi + GroupRecord::flags, rd8(c, c.esi + GroupRecord::flags) | group_keeps_formation);
  }

  const Line line = line_to(rd16(c, o + ObjectRecord::x), rd16(c, o + ObjectRecord::y), recomp::ax(c), recomp::bx(c));
  wr8(c, o + MoveField::line_step_y, line.step_y);
  wr16(c, o + MoveField::line_steps_left, line.steps);
  wr16(c, o + MoveField::line_major, line.major);
  wr16(c, o + MoveField::line_error, line.error);
  wr16(c, o + MoveField::line_minor, line.minor);
  wr8(c, o + MoveField::update_handler, line.handler);
  wr8(c, o + ObjectRecord::direction, line.direction);
  wr8(c, o + MoveField::move_marker, 0xFF);
  wr8(c, o + MoveField::move_countdown, 0);
  c.cf = false;
  recomp::guest_return(c);
}

// Keeps a counter that is above 0 and below the table value, and otherwise takes the table value.
// With 6 in the table, 4 stays, while 0, 9 and, as bytes are signed, 0x80 become 6.
template <class L>
void clamp_step_counter_from_table(CpuState& c) {
  recomp::function_entry(c, L::clamp_step_counter_from_table);
  const u32 o = c.ebp;
  const auto table_value = static_cast<i8>(rd8(c, L::step_counter_table + rd8(c, o + MoveField::step_class)));
  const auto counter = static_cast<i8>(rd8(c, o + ObjectRecord::step_counter));
  if (!(counter > 0 && table_value > counter)) wr8(c, o + ObjectRecord::step_counter, static_cast<u8>(table_value));
  recomp::guest_return(c);
}

// Unlike the clamp, this reloads the counter whatever it holds.
template <class L>
void set_object_counter_from_table(CpuState& c) {
  recomp::function_entry(c, L::set_object_counter_from_table);
  const u32 o = c.ebp;
  wr8(c, o + ObjectRecord::step_counter, rd8(c, L::step_counter_table + rd8(c, o + MoveField::step_class)));
  recomp::guest_return(c);
}

template <class L>
void run_object_update_handler(CpuState& c) {
  constexpr recomp::Routine self = L::run_object_update_handler;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if ((rd8(c, o + ObjectRecord::flags103) & handler_held) != 0) return recomp::guest_return(c);
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  put(c, L::step_point_x, recomp::ax(c));
  recomp::set_ax(c, rd16(c, o + ObjectRecord::y));
  put(c, L::step_point_y, recomp::ax(c));
  // Handler numbers are even and table entries four bytes wide, hence the scale of 2: handler 6
  // reads offset 12, the fourth entry.
  c.ebx = rd8(c, o + MoveField::update_handler);
  put(c, L::step_test_routine, rd8(c, o + ObjectRecord::mode) == path_mode ? L::path_mode_step_test.address
                                                                        : L::general_step_test.address);
  recomp::set_al(c, rd8(c, o + ObjectRecord::frame_counter));
  recomp::set_ah(c, rd8(c, o + ObjectRecord::step_counter));
  // The counters are written back from this stack slot, not from EAX as the handler leaves it, so
  // a handler changes them by changing the slot.
  recomp::push32(c, c.eax);
  GUEST_CALL_INDIRECT(c, rd32(c, L::object_update_handler_table + c.ebx * 2), return_point(self, 1));
  c.eax = recomp::pop32(c);
  wr8(c, c.ebp + ObjectRecord::frame_counter, recomp::al(c));
  wr8(c, c.ebp + ObjectRecord::step_counter, recomp::ah(c));
  // The step point replaces the record's position after the call, so a handler moves the object
  // through the step point. The coarse cell is updated last, once the new position is stored.
  recomp::set_cx(c, get(c, L::step_point_x));
  recomp::set_dx(c, get(c, L::step_point_y));
  wr16(c, c.ebp + ObjectRecord::x, recomp::cx(c));
  wr16(c, c.ebp + ObjectRecord::y, recomp::dx(c));
  GUEST_CALL(c, L::update_object_coarse_cell, return_point(self, 2));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_move_to_point)
KOLV_FOR_BOTH_RELEASES(clamp_step_counter_from_table)
KOLV_FOR_BOTH_RELEASES(set_object_counter_from_table)
KOLV_FOR_BOTH_RELEASES(run_object_update_handler)

}  // namespace kolv
