// The end of a frame on the page-flipped display: the drawn page becomes the
// shown one during a vertical retrace, the fine panning is set, the driver
// finishes its page handling, its guard words are checked, and the frame
// waits until more than the requested number of timer ticks have passed.
#include "session_dos/frame_flip.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::return_point;

namespace {

using L = Dos;

constexpr u32 active_display_reads = 65535;
constexpr u16 attribute_controller = 0x3C0;
constexpr u8 pixel_panning_index = 0x33;  // index 13h, display kept on
constexpr u8 attribute_display_on = 0x20;
constexpr u32 frame_flip_pointer_y = 0xFFFFFD44;  // -700: off every screen
constexpr u16 driver_guard_value = 0x2084;

bool in_retrace(CpuState& c) {
  recomp::set_al(c, vga::in8(c, vga::input_status));
  return (recomp::al(c) & vga::display_disabled) != 0;
}

// Waits for a retrace that lasts `vertical_retrace_reads` reads: a shorter
// one was a horizontal retrace and the search starts again. A count of 0
// takes the first retrace seen.
void wait_vertical_retrace(CpuState& c) {
  for (;;) {
    c.ecx = get(c, L::vertical_retrace_reads);
    while (!in_retrace(c)) recomp::service_check(c);
    bool lasted = true;
    for (; c.ecx != 0; --c.ecx) {
      if (!in_retrace(c)) {
        lasted = false;
        break;
      }
      recomp::service_check(c);
    }
    if (lasted) return;
    recomp::service_check(c);
  }
}

}  // namespace

void flip_and_wait_frame(CpuState& c) {
  constexpr recomp::Routine self = L::flip_and_wait_frame;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ecx);
  push32(c, c.edx);
  recomp::set_al(c, get(c, L::screen_update_enabled));
  push32(c, c.eax);
  put(c, L::screen_update_enabled, 0);
  push32(c, c.eax);
  push32(c, c.ecx);
  push32(c, c.edx);
  recomp::set_dx(c, vga::input_status);
  if (get(c, L::skip_display_wait) != 1) {
    for (c.ecx = active_display_reads; c.ecx != 0; --c.ecx) {
      if (!in_retrace(c)) break;
      recomp::service_check(c);
    }
  }
  push32(c, c.edx);
  GUEST_CALL(c, L::flip_display_page, return_point(self, 1));
  c.edx = pop32(c);
  wait_vertical_retrace(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.eax = pop32(c);

  vga::in8(c, vga::input_status);
  vga::out8(c, attribute_controller, pixel_panning_index);
  const u8 panning = get(c, L::view_pan_enabled) == 0 ? 0 : static_cast<u8>(get(c, L::view_pan_offset) * 2);
  vga::out8(c, attribute_controller, panning);
  vga::in8(c, vga::input_status);
  vga::out8(c, attribute_controller, attribute_display_on);
  c.interrupts_disabled = 1;

  c.eax = pop32(c);
  put(c, L::screen_update_enabled, recomp::al(c));
  c.eax = 0;
  c.ebx = frame_flip_pointer_y;
  CALL_SLOT(L, c, slot::pointer_background, return_point(self, 2));
  put(c, L::screen_switch_flag, 0);
  CALL_SLOT(L, c, slot::pointer_hand_off, return_point(self, 3));
  c.interrupts_disabled = 0;

  if (recomp::rd16(c, L::driver_guard_word_1) != driver_guard_value)
    return recomp::enter_guest_function(c, L::fatal_error_exit_21.address);
  if (recomp::rd16(c, L::driver_guard_word_2) != driver_guard_value)
    return recomp::enter_guest_function(c, L::fatal_error_exit_18.address);

  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.eax = pop32(c);
  recomp::push_all_registers(c);
  if (recomp::al(c) == 0) recomp::set_al(c, 1);
  for (;;) {
    put(c, L::frame_wait_mark, 1);
    put(c, L::frame_wait_mark, 0);
    if (get(c, L::frame_tick_count) > recomp::al(c)) break;
    recomp::service_check(c);
  }
  put(c, L::last_frame_ticks, get(c, L::frame_tick_count));
  put(c, L::frame_tick_count, 0);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
