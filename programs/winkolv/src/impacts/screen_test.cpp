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
  const i16 dx = static_cast<i16>(recomp::ax(c) - get(c, L::camera_x));
  const i16 dy = static_cast<i16>(recomp::bx(c) - get(c, L::camera_y));
  bool off = dx < margin_before || dx > static_cast<i16>(get(c, L::view_width) + margin_after);
  if (!off) {
    put(c, L::last_view_x, dx);
    off = dy < margin_before || dy > static_cast<i16>(get(c, L::view_height) + margin_after);
  }
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.cf = off;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(is_on_screen)

}  // namespace kolv
