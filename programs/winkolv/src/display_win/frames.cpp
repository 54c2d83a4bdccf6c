// Frame presentation. The game draws into the back buffer; present_frame
// lays the pointer over it, flips, services the window and the input
// devices, and erases the pointer from the buffer the game draws next.
// While the application is inactive, service_frame waits in the message
// pump.
#include "display_win/frames.h"

#include "display_win/directx.h"

namespace kolv {
namespace {

using L = Win;
using recomp::call_guest;
using recomp::return_point;

inline constexpr u32 block_begin = 1;  // DDWAITVB_BLOCKBEGIN
inline constexpr u32 block_end = 4;    // DDWAITVB_BLOCKEND

// One pump call and the Alt+F4 check after it; on the quit message or
// Alt+F4 the game is left through quit_game, which does not come back.
bool pump_and_check_quit(CpuState& c, u32 first_site) {
  const Routine self = L::service_frame;
  GUEST_CALL_OR(c, L::pump_one_message, return_point(self, first_site), false);
  bool quit = c.eax != 0;
  if (!quit) {
    GUEST_CALL_OR(c, L::is_alt_f4_down, return_point(self, first_site + 1), false);
    quit = c.eax == 1;
  }
  if (quit) {
    put(c, L::quit_requested, 1);
    GUEST_CALL_OR(c, L::quit_game, return_point(self, first_site + 2), false);
  }
  return true;
}

}  // namespace

void is_alt_f4_down(CpuState& c) {
  const Routine self = L::is_alt_f4_down;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::is_alt_down, return_point(self, 1));
  if (c.eax != 0) {
    GUEST_CALL(c, L::is_f4_down, return_point(self, 2));
    c.eax = c.eax != 0 ? 1 : 0;
  }
  recomp::guest_return(c);
}

void service_frame(CpuState& c) {
  const Routine self = L::service_frame;
  recomp::function_entry(c, self);
  const u32 wait = stack_argument(c, 1);
  while (get(c, L::display_suspended) != 0) {
    if (!pump_and_check_quit(c, 1)) return;
    recomp::service_check(c);
  }
  if (wait != 0 && get(c, L::direct_draw_object) != 0)
    GUEST_COM_CALL(c, get(c, L::direct_draw_object), direct_draw_method::wait_for_vertical_blank, return_point(self, 4),
                   block_end, 0);
  GUEST_CALL(c, L::poll_keyboard, return_point(self, 5));
  GUEST_CALL_CDECL(c, L::query_mouse, return_point(self, 6), 0);
  if (!pump_and_check_quit(c, 7)) return;
  GUEST_CALL(c, L::update_pointer_shape, return_point(self, 10));
  GUEST_CALL(c, L::read_pointer_input, return_point(self, 11));
  recomp::guest_return(c);
}

void present_frame(CpuState& c) {
  const Routine self = L::present_frame;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::update_pointer_shape, return_point(self, 1));
  GUEST_CALL(c, L::read_pointer_input, return_point(self, 2));
  GUEST_CALL(c, L::draw_pointer_and_swap, return_point(self, 3));
  GUEST_COM_CALL(c, get(c, L::direct_draw_object), direct_draw_method::wait_for_vertical_blank, return_point(self, 4),
                 block_begin, 0);
  if (const u32 primary = get(c, L::primary_surface); primary != 0)
    GUEST_COM_CALL(c, primary, surface_method::flip, return_point(self, 5), 0, wait_flag);
  GUEST_CALL_CDECL(c, L::service_frame, return_point(self, 6), 1);
  // The erase ends the presentation: its return is present_frame's.
  recomp::enter_guest_function(c, L::restore_pointer_background.address);
}

void present_frame_twice(CpuState& c) {
  const Routine self = L::present_frame_twice;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::present_frame, return_point(self, 1));
  recomp::enter_guest_function(c, L::present_frame.address);
}

}  // namespace kolv
