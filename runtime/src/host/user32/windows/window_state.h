// What the system keeps for the game's one window: its handle and procedure,
// its menu, the guest input queue, the pointer position, the switches of the
// window-menu overlay and the window timers.
#pragma once

#include <deque>
#include <vector>

#include "cpu/types.h"
#include "host/timers/timers.h"

namespace recomp {

// Win32 message numbers the runtime sends or posts itself.
namespace window_message {
inline constexpr u32 create = 0x0001;
inline constexpr u32 destroy = 0x0002;
inline constexpr u32 activate = 0x0006;
inline constexpr u32 set_focus = 0x0007;
inline constexpr u32 paint = 0x000F;
inline constexpr u32 quit = 0x0012;
inline constexpr u32 show_window = 0x0018;
inline constexpr u32 activate_app = 0x001C;
inline constexpr u32 nc_destroy = 0x0082;
inline constexpr u32 key_down = 0x0100;
inline constexpr u32 key_up = 0x0101;
inline constexpr u32 character = 0x0102;
inline constexpr u32 sys_key_down = 0x0104;
inline constexpr u32 command = 0x0111;
inline constexpr u32 timer = 0x0113;
inline constexpr u32 mouse_move = 0x0200;
inline constexpr u32 left_button_down = 0x0201;
inline constexpr u32 left_button_up = 0x0202;
inline constexpr u32 right_button_down = 0x0204;
inline constexpr u32 right_button_up = 0x0205;
}  // namespace window_message

// One message of the guest input queue; every queued message is for the
// main window, so there is no window field.
struct QueuedMessage {
  u32 message = 0;
  u32 w_param = 0;
  u32 l_param = 0;
};

// A timer made by SetTimer: for the main window (or no window) it fires in the
// message check, for a dialog in the dialog loop.
struct WindowTimer {
  MonotonicClock::duration period{};  // at least 10 ms
  MonotonicClock::time_point deadline{};
  u32 window = 0;  // 0 for none
  u32 id = 0;
  u32 timer_proc = 0;  // guest address, 0 for none
};

struct WindowState {
  u32 main_window = 0;       // the first CreateWindowExA's handle; never changes after
  u32 window_procedure = 0;  // from the last RegisterClassA
  u32 window_menu = 0;       // the main window's menu handle, 0 for none
  bool window_shown = false;

  // First in, first out, without a size limit; appends and removals at the
  // ends take constant time.
  std::deque<QueuedMessage> message_queue;

  // The window-menu overlay's switches. Pending: show the menu at the next
  // check while a still picture is up and no command was chosen. Command: a
  // command was chosen from the menu. Request: show the menu at the next
  // check whatever is on the screen.
  bool menu_pending_flag = false;
  bool menu_command_flag = false;
  bool menu_request_flag = false;

  // The guest pointer in the 640 x 480 screen.
  u32 pointer_x = 320;
  u32 pointer_y = 240;

  std::vector<WindowTimer> window_timers;  // in order of creation
};

}  // namespace recomp
