// Line shots: set-up from the launcher's registers and the four Bresenham
// step routines, one per octant pair.
#include "effects/line_shots.h"

#include "effects/object_fields.h"

namespace kolv {
namespace {

using recomp::return_point;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;
using S = LineShotRecord;

// Keeps line shots in a fixed table where a marker in x means a free record. start_line_shot takes
// a free record and stores the end points, the error terms and a step_index for the line's
// direction. The step routines then move the point held in line_shot_point_x and
// line_shot_point_y, not the record's own x and y, so the caller must have the shot's position in
// those cells first. Error and remaining steps are kept in the record between calls.
inline constexpr u32 shooter_range = 113;
inline constexpr u32 shooter_value = 99;

// Does no range check; an index equal to the record count gives the address just past the table,
// which the search and the clearing leave in EBP.
constexpr u32 shot(u32 table, u32 n) { return table + n * S::size; }

// `count` steps of the line at EBP: the major axis moves every step, the
// minor one whenever the error goes negative. x lives in BX, y in the
// line point.
template <class L>
void line_step(CpuState& c, recomp::Routine self, bool x_major, i16 x_step) {
  recomp::function_entry(c, self);
  const u32 r = c.ebp;
  u16 x = get(c, L::line_shot_point_x);
  // Widened with its sign, so that a stored 0xFF moves y by -1.
  const u16 y_step = static_cast<u16>(static_cast<i8>(rd8(c, r + S::y_step)));
  u16 count = rd16(c, r + S::steps_left);
  // The smaller of speed and remaining steps, so a shot stops on its end point instead of passing
  // it.
  if (rd8(c, r + S::speed) < count) count = rd8(c, r + S::speed);
  u16 error = rd16(c, r + S::error);
  const u16 sub = rd16(c, r + S::err_sub);
  const u16 add = rd16(c, r + S::err_add);
  u16 y = get(c, L::line_shot_point_y);
  for (u16 n = 0; n < count; ++n) {
    // Bit 15 serves as the sign. For 10 by 4 the error starts at 5 and runs 1, 7, 3, 9, 5: two
    // minor moves in five steps, four over the whole line.
    error = static_cast<u16>(error - sub);
    const bool minor = (error & 0x8000u) != 0;
    if (minor) error = static_cast<u16>(error + add);
    if (x_major) {
      if (minor) y = static_cast<u16>(y + y_step);
      x = static_cast<u16>(x + x_step);
    } else {
      if (minor) x = static_cast<u16>(x + x_step);
      y = static_cast<u16>(y + y_step);
    }
  }
  put(c, L::line_shot_point_y, y);
  recomp::set_ax(c, y_step);
  recomp::set_bx(c, x);
  recomp::set_dx(c, error);
  recomp::set_si(c, sub);
  recomp::set_di(c, add);
  c.ecx = count;
  wr16(c, r + S::error, error);
  put(c, L::line_shot_point_x, x);
  const u16 left = rd16(c, r + S::steps_left);
  // Compares before the subtraction is stored, so equal flags tell the caller that the shot has
  // used up its steps.
  recomp::set_compare_flags(c, left, count, 2);
  wr16(c, r + S::steps_left, static_cast<u16>(left - count));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void find_free_line_shot(CpuState& c) {
  recomp::function_entry(c, L::find_free_line_shot);
  u32 n = 0;
  for (; n < line_shot_records; ++n) {
    if (rd16(c, shot(L::line_shot_table, n) + S::x) == line_shot_free) break;
    recomp::service_check(c);
  }
  c.ebp = shot(L::line_shot_table, n);
  // ECX is what a countdown would have left: the full count when the first record is free, 0 when
  // none is. Carry marks the latter case.
  c.ecx = line_shot_records - n;
  c.cf = n == line_shot_records ? 1 : 0;
  recomp::guest_return(c);
}

template <class L>
void clear_line_shots(CpuState& c) {
  recomp::function_entry(c, L::clear_line_shots);
  for (u32 n = 0; n < line_shot_records; ++n) {
    wr16(c, shot(L::line_shot_table, n) + S::x, line_shot_free);
    recomp::service_check(c);
  }
  c.ebp = shot(L::line_shot_table, line_shot_records);
  c.eax = 0xFFFFFFFFu;
  c.ecx = 0;
  recomp::guest_return(c);
}

template <class L>
void start_line_shot(CpuState& c) {
  constexpr recomp::Routine self = L::start_line_shot;
  recomp::function_entry(c, self);
  // Expects the shooter's record in EBP, the start in AX and BX, the end in CX and DX, and the
  // speed in the low byte of ESI.
  const u32 shooter = c.ebp;
  put(c, L::found_record, shooter);
  const u8 speed = static_cast<u8>(c.esi);
  const u16 start_x = recomp::ax(c);
  const u16 start_y = recomp::bx(c);
  const u16 end_x = recomp::cx(c);
  const u16 end_y = recomp::dx(c);
  // Packs two 2-bit fields: 2 from flags98 and 1 from side_flags give 0x21. It waits in
  // working_point_x until a record has been found.
  const u8 owner = static_cast<u8>(((rd8(c, shooter + ObjectRecord::flags98) & 3u) << 4) |
                                   (rd8(c, shooter + ObjectRecord::side_flags) & 3u));
  wr8(c, L::working_point_x.address, owner);
  c.eax = end_x;
  c.ecx = rd8(c, shooter + shooter_range) | (rd8(c, shooter + shooter_value) << 8);
  c.esi = start_x;
  c.edi = start_y;
  c.ebx = end_y;
  c.edx = speed;
  // The search overwrites ECX, so it is saved here. The pop comes before the carry test to keep
  // the stack balanced on both paths.
  recomp::push32(c, c.ecx);
  GUEST_CALL(c, L::find_free_line_shot, return_point(self, 1));
  c.ecx = recomp::pop32(c);
  if (c.cf) return recomp::guest_return(c);
  const u32 r = c.ebp;
  put(c, L::current_line_shot, r);
  wr8(c, r + S::speed, speed);
  wr16(c, r + S::x, start_x);
  wr16(c, r + S::y, start_y);
  wr16(c, r + S::start_x, start_x);
  wr16(c, r + S::start_y, start_y);
  wr8(c, r + S::shooter_value, rd8(c, shooter + shooter_value));
  wr8(c, r + S::range, rd8(c, shooter + shooter_range));
  // Stays 0 unless the angle is worked out below, so the direction byte counts only when this is
  // 1.
  wr8(c, r + S::direction_valid, 0);
  wr8(c, r + S::phase, 0);
  if (get(c, L::line_shot_direction_wanted) != 0) {
    recomp::push_all_registers(c);
    u32 points[4];
    for (u32 k = 0; k < 4; ++k) points[k] = rd16(c, L::line_shot_launch_points + 4 * k);
    // The DOS routine takes its points in registers, the other one as cdecl arguments on the
    // stack.
    if constexpr (L::is_dos) {
      c.esi = 0xFFFF;
      c.eax = points[0];
      c.ebx = points[1];
      c.ecx = points[2];
      c.edx = points[3];
      recomp::push32(c, c.ebp);
      GUEST_CALL(c, L::angle_between_points, return_point(self, 2));
      c.ebp = recomp::pop32(c);
    } else {
      GUEST_CALL_CDECL(c, L::angle_between_points, return_point(self, 2), points[0], points[1], points[2],
                       points[3]);
    }
    // Turns degrees into 256ths of a circle: 90 gives 64 and 359 gives 255.
    wr8(c, r + S::direction, (c.eax * 256u) / 360u);
    wr8(c, r + S::direction_valid, 1);
    recomp::pop_all_registers(c);
  }
  wr8(c, r + S::owner, rd8(c, L::working_point_x.address));
  wr8(c, r + S::target_index, get(c, L::object_pass_index));
  u16 dx = static_cast<u16>(end_x - start_x);
  // A dx of 0 counts as not right, so a vertical line gets step index 6.
  const bool right = static_cast<i16>(dx) > 0;
  if (!right) dx = static_cast<u16>(-dx);
  i8 y_step = 1;
  u16 dy = static_cast<u16>(end_y - start_y);
  if (static_cast<i16>(dy) < 0) {
    dy = static_cast<u16>(-dy);
    y_step = -1;
  }
  wr8(c, r + S::y_step, static_cast<u8>(y_step));
  // On a tie x is the major axis. From 10, 10 to 4, 20 the distances are 6 and 10, so y is major,
  // with 10 steps, error 5, err_sub 6 and step index 6.
  const bool y_major = dx < dy;
  const u16 major = y_major ? dy : dx;
  wr16(c, r + S::steps_left, major);
  wr16(c, r + S::err_add, major);
  wr16(c, r + S::error, static_cast<u16>(static_cast<i16>(major) >> 1));
  wr16(c, r + S::err_sub, y_major ? dx : dy);
  wr8(c, r + S::step_index, y_major ? (right ? 2 : 6) : (right ? 0 : 4));
  c.cf = 0;
  recomp::guest_return(c);
}

// The four wrappers fix only the major axis and the x direction. The y direction comes from the
// record, which is how four routines cover eight octants.
template <class L>
void line_step_x_major_x_inc(CpuState& c) {
  line_step<L>(c, L::line_step_x_major_x_inc, true, 1);
}
template <class L>
void line_step_y_major_x_inc(CpuState& c) {
  line_step<L>(c, L::line_step_y_major_x_inc, false, 1);
}
template <class L>
void line_step_x_major_x_dec(CpuState& c) {
  line_step<L>(c, L::line_step_x_major_x_dec, true, -1);
}
template <class L>
void line_step_y_major_x_dec(CpuState& c) {
  line_step<L>(c, L::line_step_y_major_x_dec, false, -1);
}

KOLV_FOR_BOTH_RELEASES(find_free_line_shot)
KOLV_FOR_BOTH_RELEASES(clear_line_shots)
KOLV_FOR_BOTH_RELEASES(start_line_shot)
KOLV_FOR_BOTH_RELEASES(line_step_x_major_x_inc)
KOLV_FOR_BOTH_RELEASES(line_step_y_major_x_inc)
KOLV_FOR_BOTH_RELEASES(line_step_x_major_x_dec)
KOLV_FOR_BOTH_RELEASES(line_step_y_major_x_dec)

}  // namespace kolv
