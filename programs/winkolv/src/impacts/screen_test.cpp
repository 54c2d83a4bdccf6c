// The on-screen test: a point is on screen when it lies from 48 pixels left
// of and above the view to 32 pixels right of and below it, bounds included.
// Carry clear = on screen. The view-relative x is kept for the stereo field
// once the point passes the horizontal test.
#include "impacts/screen_test.h"

namespace kolv {

using recomp::get;
using recomp::put;

namespace {

constexpr i16 margin_before = -48;
constexpr u16 margin_after = 32;

}  // namespace

template <class L>
void is_on_screen(CpuState& c) {
  recomp::function_entry(c, L::is_on_screen);
  // EAX, EBX and ECX are saved on the guest stack around the test.
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  const u16 dx = static_cast<u16>(recomp::ax(c) - get(c, L::camera_x));
  const u16 dy = static_cast<u16>(recomp::bx(c) - get(c, L::camera_y));
  // Each bound is a signed 16-bit compare; the flags of the last one made
  // stand, apart from the carry, which gives the answer.
  const auto outside = [&c](u16 value, u16 low, u16 high) {
    recomp::set_compare_flags(c, value, low, 2);
    if (static_cast<i16>(value) < static_cast<i16>(low)) return true;
    recomp::set_compare_flags(c, value, high, 2);
    return static_cast<i16>(value) > static_cast<i16>(high);
  };
  constexpr u16 low = static_cast<u16>(margin_before);
  bool off = outside(dx, low, static_cast<u16>(get(c, L::view_width) + margin_after));
  if (!off) {
    put(c, L::last_view_x, static_cast<i16>(dx));
    off = outside(dy, low, static_cast<u16>(get(c, L::view_height) + margin_after));
  }
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.cf = off;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(is_on_screen)

}  // namespace kolv
