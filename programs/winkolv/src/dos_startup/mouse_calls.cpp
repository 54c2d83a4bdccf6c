// The mouse driver: every call made with the BIOS video mode byte at 3 for
// its length, the driver's reset and set-up for the game screen, and the
// removal of the event routine.
#include "dos_startup/devices.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

inline constexpr u32 bios_data_segment_base = 0x400;
inline constexpr u8 text_video_mode = 3;
inline constexpr u32 irq_count = 16;

namespace mouse_function {
inline constexpr u32 reset = 0x00;
inline constexpr u32 hide_cursor = 0x02;
inline constexpr u32 horizontal_range = 0x07;
inline constexpr u32 vertical_range = 0x08;
inline constexpr u32 event_routine = 0x0C;
inline constexpr u32 mickey_ratio = 0x0F;
inline constexpr u32 double_speed = 0x13;
inline constexpr u32 driver_information = 0x24;
}  // namespace mouse_function

inline constexpr u32 every_mouse_event = 0x7F;
// The driver counts eight units to a pixel of the 320 x 200 screen, so the largest coordinates are
// 2552 across and 1592 down.
inline constexpr u32 driver_x_limit = 8 * 319;
inline constexpr u32 driver_y_limit = 8 * 199;
inline constexpr u32 pointer_centre_x = 152;
inline constexpr u32 pointer_centre_y = 92;
inline constexpr u32 mickeys_per_8_pixels = 2;
inline constexpr u32 double_speed_threshold = 0x5000;

}  // namespace

// Takes the driver's function number in EAX and its arguments in the other registers, and hands
// back what interrupt 33h leaves in them. EBP is the exception: it is used as scratch and comes
// back as 0x400, so callers cannot keep a value in it.
void call_mouse_driver(CpuState& c) {
  recomp::function_entry(c, Dos::call_mouse_driver);
  c.ebp = bios_data_segment_base;
  recomp::push32(c, c.edx);
  recomp::set_dl(c, get(c, Dos::bios_video_mode));
  put(c, Dos::bios_video_mode, text_video_mode);
  c.ebp = c.edx;
  const u32 caller_edx = rd32(c, c.esp);
  // Swaps the stack slot with EDX: the slot now keeps the old video mode in its low byte, and the
  // driver gets the caller's EDX.
  wr32(c, c.esp, c.edx);
  c.edx = caller_edx;
  recomp::raise_software_interrupt(c, 0x33);
  c.ebp = rd32(c, c.esp);
  // The same slot changes use again. It holds the driver's EAX while AL carries the old mode back
  // to the BIOS byte, and the pop then returns that EAX to the caller.
  wr32(c, c.esp, c.eax);
  c.eax = c.ebp;
  c.ebp = bios_data_segment_base;
  put(c, Dos::bios_video_mode, recomp::al(c));
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

// The driver is reset only while no reset found it; the ranges, the
// pointer's centre and its speed are set on every call.
void init_mouse_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::init_mouse_dos;
  recomp::function_entry(c, self);
  put(c, Dos::pointer_in_view, 0);
  if (get(c, Dos::mouse_present) == 0) {
    c.ebx = bios_data_segment_base;
    recomp::set_al(c, get(c, Dos::bios_video_mode));
    recomp::push32(c, c.eax);
    put(c, Dos::bios_video_mode, text_video_mode);
    c.ebx = c.ecx = c.edx = c.esi = c.edi = c.ebp = 0;
    c.eax = mouse_function::reset;
    GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 1));
    // Popped into ECX and not EAX, because EAX holds the reset's answer, which is tested next.
    c.ecx = recomp::pop32(c);
    c.esi = bios_data_segment_base;
    put(c, Dos::bios_video_mode, recomp::cl(c));
    // An answer of 0 means there is no mouse driver. Carry reports that to the caller, and
    // `mouse_present` stays 0, so a later call tries the reset again.
    if (c.eax == 0) {
      c.cf = 1;
      recomp::guest_return(c);
      return;
    }
    put(c, Dos::mouse_button_count, recomp::bl(c));
    // The button count doubles as the flag that a mouse was found, so any count other than 0 skips
    // the reset on later calls.
    put(c, Dos::mouse_present, recomp::bl(c));
    put(c, Dos::mouse_handler_installed, 0);
    c.eax = mouse_function::driver_information;
    GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 2));
    put(c, Dos::mouse_driver_type, recomp::ch(c));
    put(c, Dos::mouse_driver_irq, recomp::cl(c));
    // A negative interrupt number would lie before the table: only 0-15
    // are entered.
    if (recomp::cl(c) < irq_count) {
      wr8(c, Dos::irq_claimed_table + recomp::cl(c), 0xFF);
      // The port's interrupt may be the one just claimed. With the mouse on 4 and `com_port_irq`
      // also 4, entry 4 is now 0xFF and another port is selected.
      if (rd8(c, Dos::irq_claimed_table + get(c, Dos::com_port_irq)) != 0)
        GUEST_CALL(c, Dos::select_next_com_port, return_point(self, 3));
    }
  }
  put(c, Dos::com_report_enabled, 1);
  GUEST_CALL(c, Dos::report_com_port_types, return_point(self, 4));
  put(c, Dos::pixel_mouse_mode, 0);
  put(c, Dos::pixel_mouse_ready, 0);
  c.eax = mouse_function::hide_cursor;
  GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 5));
  c.eax = mouse_function::horizontal_range, c.ecx = 0, c.edx = driver_x_limit;
  GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 6));
  c.eax = mouse_function::vertical_range, c.ecx = 0, c.edx = driver_y_limit;
  GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 7));
  c.eax = pointer_centre_x, c.ebx = pointer_centre_y;
  GUEST_CALL(c, Dos::set_mouse_position, return_point(self, 8));
  c.eax = mouse_function::mickey_ratio, c.ecx = mickeys_per_8_pixels, c.edx = mickeys_per_8_pixels;
  GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 9));
  c.eax = mouse_function::double_speed, c.edx = double_speed_threshold;
  GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 10));
  if (get(c, Dos::mouse_handler_installed) == 0) {
    c.edi = c.ebx = c.ebp = c.esi = 0;
    c.eax = mouse_function::event_routine, c.ecx = every_mouse_event, c.edx = Dos::text_pointer_event_routine;
    push_segment(c, recomp::seg_es);
    // The driver takes the event routine's address as ES:EDX. The routine is code, so ES borrows
    // the selector of CS for this call, and the caller's ES is popped afterwards.
    recomp::load_segment_register(c, recomp::seg_es, c.selectors[recomp::seg_cs]);
    GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 11));
    pop_segment(c, recomp::seg_es);
    put(c, Dos::pointer_restore_address, 0);
    put(c, Dos::pointer_restore_word, 0);
    put(c, Dos::pointer_hidden_flag, 0);
    put(c, Dos::mouse_handler_installed, 1);
  }
  // Event handling is let through again only after the set-up is complete. play_movie_dos sets
  // this flag before its video mode change and relies on this call to clear it.
  put(c, Dos::mouse_handler_blocked, 0);
  c.cf = 0;
  recomp::guest_return(c);
}

// The event mask 0 removes the event routine.
void shut_down_mouse_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::shut_down_mouse_dos;
  recomp::function_entry(c, self);
  c.eax = mouse_function::event_routine, c.ecx = 0;
  GUEST_CALL(c, Dos::call_mouse_driver, return_point(self, 1));
  // Makes the next init_mouse_dos reset the driver. A successful reset clears
  // `mouse_handler_installed`, and so the event routine is installed anew.
  put(c, Dos::mouse_present, 0);
  recomp::guest_return(c);
}

}  // namespace kolv
