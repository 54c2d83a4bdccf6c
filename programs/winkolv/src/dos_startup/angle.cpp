// The bearing from one point to another in whole degrees, clockwise from
// straight up, over the x87 and the run-time library's arc tangent and
// truncation.
#include "dos_startup/angle.h"

#include "dos_library/system_calls.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::i32;

struct Quadrant {
  bool ratio_across;  // -dx / dy, else dy / dx
  u32 factor;
  u32 offset;
};

}  // namespace

void angle_between_points_dos(CpuState& c) {
  constexpr recomp::Routine self = L::angle_between_points;
  recomp::function_entry(c, self);
  const i32 x1 = static_cast<i32>(c.eax), y1 = static_cast<i32>(c.ebx);
  const i32 x2 = static_cast<i32>(c.ecx), y2 = static_cast<i32>(c.edx);
  // The two differences as single-precision floats in the frame.
  c.esp -= 8;
  const u32 float_dx = c.esp, float_dy = c.esp + 4;
  const auto leave = [&](u32 result) {
    c.eax = result;
    c.esp += 8;
    recomp::guest_return(c);
  };
  recomp::store_guest_float(c, float_dx, static_cast<double>(x2) - static_cast<double>(x1));
  recomp::store_guest_float(c, float_dy, static_cast<double>(y2) - static_cast<double>(y1));
  if ((recomp::rd32(c, float_dx) & 0x7FFFFFFFu) == 0) return leave(y2 > y1 ? 180 : 0);
  if ((recomp::rd32(c, float_dy) & 0x7FFFFFFFu) == 0) return leave(x2 > x1 ? 90 : 270);
  const double dx = recomp::load_guest_float(c, float_dx), dy = recomp::load_guest_float(c, float_dy);
  const bool right = 0.0 < dx, down = 0.0 < dy;
  const Quadrant q = right ? (down ? Quadrant{false, L::angle_factor_right_down, 90}
                                   : Quadrant{true, L::angle_factor_right_up, 0})
                           : (down ? Quadrant{true, L::angle_factor_left_down, 180}
                                   : Quadrant{false, L::angle_factor_left_up, 270});
  const double ratio = q.ratio_across ? -dx / dy : dy / dx;
  c.esp -= 8;
  recomp::store_guest_double(c, c.esp, ratio);
  dos_library::system_calls().arc_tangent(c);
  recomp::st(c, 0) *= recomp::load_guest_double(c, q.factor);
  GUEST_CALL(c, L::truncate_toward_zero, recomp::return_point(self, 1));
  const u32 degrees = recomp::convert_to_int32_by_control_word(c, recomp::fpu_pop(c));
  leave(degrees + q.offset);
}

}  // namespace kolv
