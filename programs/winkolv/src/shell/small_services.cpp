// The date code, the bearing between two points and the thinning of point
// chains.
#include <cmath>

#include "shell/shell.h"

namespace kolv {
namespace {

using L = Win;
using recomp::i32;
using recomp::rd16;
using recomp::rd32;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr32;

}  // namespace

// The answer is in the low half of eax: 25 December gives 1, 17 September 2, 1 April 3 and other
// dates 0. The upper half keeps bits of the record's stack address, so a caller must test ax
// rather than eax.
void special_date_code(CpuState& c) {
  recomp::function_entry(c, L::special_date_code);
  constexpr u32 record_size = 16;
  c.esp -= record_size;
  const u32 record = c.esp;
  GUEST_CALL_IMPORT(c, L::import_GetLocalTime, return_point(L::special_date_code, 1), record);
  // In the SYSTEMTIME that GetLocalTime fills, the month is the second 16-bit word, counted from
  // 1, and the day of the month is the fourth.
  const u32 month = rd16(c, record + 2), day = rd16(c, record + 6);
  const u32 code = month == 12 && day == 25 ? 1 : month == 9 && day == 17 ? 2 : month == 4 && day == 1 ? 3 : 0;
  c.eax = (record & 0xFFFF0000u) | code;
  recomp::set_cx(c, day);
  c.esp += record_size;
  recomp::guest_return(c);
}

// Gives the bearing from the first point to the second, with y growing downwards: straight up is
// 0, right 90, down 180 and left 270. Two equal points give 0.
void angle_between_points(CpuState& c) {
  constexpr recomp::Routine self = L::angle_between_points;
  recomp::function_entry(c, self);
  const i32 x1 = static_cast<i32>(stack_argument(c, 1)), y1 = static_cast<i32>(stack_argument(c, 2));
  const i32 x2 = static_cast<i32>(stack_argument(c, 3)), y2 = static_cast<i32>(stack_argument(c, 4));
  c.esp -= 8;
  const u32 float_dy = c.esp, float_dx = c.esp + 4;
  const auto leave = [&](u32 result) {
    c.eax = result;
    c.esp += 8;
    recomp::guest_return(c);
  };
  const double zero = recomp::load_guest_float(c, L::bearing_zero);
  const double dx = static_cast<double>(x2) - static_cast<double>(x1);
  recomp::store_guest_float(c, float_dx, dx);
  const double dy = static_cast<double>(y2) - static_cast<double>(y1);
  recomp::store_guest_float(c, float_dy, dy);
  if (dx == zero) {
    c.ecx = static_cast<u32>(y2);
    c.edx = static_cast<u32>(y1);
    return leave(y2 > y1 ? 180 : 0);
  }
  const double fdx = recomp::load_guest_float(c, float_dx), fdy = recomp::load_guest_float(c, float_dy);
  if (fdy == zero) {
    c.ecx = static_cast<u32>(x1);
    c.edx = static_cast<u32>(x2);
    return leave(x2 > x1 ? 90 : 270);
  }
  const bool right = fdx > zero, down = fdy > zero;
  const bool across = right != down;  // the ratio -dx / dy
  // Picking the ratio by quadrant keeps it positive: dx 10, dy -20 gives 0.5, and dx 10, dy 20
  // gives 2. The axis cases have already left, so neither divisor is zero.
  const double ratio = across ? -fdx / fdy : fdy / fdx;
  const u32 factor = right && !down ? L::bearing_first_quadrant_factor : L::bearing_factor;
  recomp::fpu_push(c, std::atan(ratio) * recomp::load_guest_double(c, factor));
  GUEST_CALL(c, L::_ftol, return_point(self, 1));
  const u32 degrees = c.eax;
  const u32 result = right ? (down ? 90 - degrees : degrees) : (down ? 180 - degrees : 270 - degrees);
  c.ecx = result;
  leave(result);
}

// Unlinks the middle of three neighbours that share x or share y, and returns how many points
// remain. The pointer array is not compacted; only the links and the removed points change. Three
// entries are read before the count is tested.
void remove_collinear_points(CpuState& c) {
  recomp::function_entry(c, L::remove_collinear_points);
  const u32 chain = stack_argument(c, 1);
  const i32 count = static_cast<i32>(stack_argument(c, 2));
  u32 previous = rd32(c, chain), current = rd32(c, chain + 4), next = rd32(c, chain + 8);
  i32 remaining = count;
  // The chain's entries end where the guest space ends.
  const u64 entries = recomp::guest_room(chain) / 4;
  for (i32 i = 3; remaining >= 3 && i <= count && static_cast<u64>(i) <= entries; ++i) {
    const bool same_x = rd16(c, previous) == rd16(c, current) && rd16(c, current) == rd16(c, next);
    const bool same_y = rd16(c, previous + 2) == rd16(c, current + 2) && rd16(c, current + 2) == rd16(c, next + 2);
    if (same_x || same_y) {
      wr32(c, previous + 4, next);
      wr32(c, current + 4, 0xFFFFFFFFu);
      wr16(c, current, 0xFFFF);
      wr16(c, current + 2, 0xFFFF);
      // The previous point stays, so a long run shrinks to its ends: (1,1) (2,1) (3,1) (3,2) (3,3)
      // loses its second and fourth points and returns 3.
      current = next;
      --remaining;
    } else {
      previous = current;
      current = next;
    }
    if (static_cast<u64>(i) < entries) next = rd32(c, chain + 4 * static_cast<u32>(i));
    recomp::service_check(c);
  }
  c.eax = static_cast<u32>(remaining);
  recomp::guest_return(c);
}

}  // namespace kolv
