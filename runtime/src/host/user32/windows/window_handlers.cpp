/*
 * Carries out the guest's user32 calls for windows, messages, timers and painting. Each handler
 * reads its stdcall arguments, numbered from 1, and ends in finish_import with the argument count
 * and the result. There is one main window, the first one created, and its handle decides which
 * calls reach the window procedure. Creating, showing, destroying and sending call that procedure
 * at once, while painting and quitting go through the message queue. RegisterClassA has to come
 * first, since without a procedure those calls do nothing and give 0.
 */
#include "host/user32/windows/window_handlers.h"

#include <chrono>

#include "cpu/import_rule.h"
#include "host/user32/windows/host_services.h"
#include "host/user32/windows/message_queue.h"
#include "host/user32/windows/window_timers.h"
#include "host/machine_state.h"

namespace recomp::user32 {
namespace {

// The CREATESTRUCT that WM_CREATE's lParam points to: 64 zero bytes.
constexpr u32 create_struct_address = 0x7FFC0000u;
constexpr u32 create_struct_size = 64;
constexpr u32 paint_struct_size = 64;
constexpr u32 screen_device_context = 32;  // GetDC's answer

constexpr u32 sw_hide = 0;
constexpr u32 wa_active = 1;

// Zeroes `size` bytes (a multiple of 4) of a guest record, dword by dword
// through the memory access rule.
void zero_record(CpuState& c, u32 address, u32 size) {
  for (u32 i = 0; i < size; i += 4) wr32(c, address + i, 0);
}

bool is_main_window(const MachineState& m, u32 window) {
  // Without the test for 0, a window argument of 0 would count as the main window before one
  // exists.
  return m.window.main_window != 0 && window == m.window.main_window;
}

}  // namespace

void CreateWindowExA(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 menu = stdcall_argument(c, 10);
  const u32 handle = new_guest_handle(m.kernel32);
  // Later calls get a new handle too, but open no host window and send no WM_CREATE.
  if (m.window.main_window == 0) {
    // Stored before WM_CREATE is sent, because call_window_procedure takes the window argument
    // from here.
    m.window.main_window = handle;
    m.window.window_menu = menu;
    m.video = window_host_services.open_game_window(m.title, m.icon_rgba);
    zero_record(c, create_struct_address, create_struct_size);
    call_window_procedure(c, window_message::create, 0, create_struct_address);
  }
  finish_import(c, 12, handle);
}

void DestroyWindow(CpuState& c) {
  const u32 window = stdcall_argument(c, 1);
  u32 result = 0;
  if (is_main_window(*c.machine, window)) {
    call_window_procedure(c, window_message::destroy, 0, 0);
    call_window_procedure(c, window_message::nc_destroy, 0, 0);
    result = 1;
  }
  finish_import(c, 1, result);
}

void ShowWindow(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 window = stdcall_argument(c, 1);
  const u32 command = stdcall_argument(c, 2);
  // Controls share this call with real windows, so they are looked up first. For them command 0
  // hides and every other command shows.
  for (OpenDialog& dialog : m.open_dialogs) {
    for (DialogControl& control : dialog.controls) {
      if (control.handle != window) continue;
      control.hidden = command == sw_hide;
      return finish_import(c, 2, 0);
    }
  }
  if (is_main_window(m, window) && !m.window.window_shown) {
    // Set before the calls, so that a ShowWindow made by the window procedure itself doesn't send
    // the whole series again.
    m.window.window_shown = true;
    call_window_procedure(c, window_message::show_window, 1, 0);
    call_window_procedure(c, window_message::activate_app, 1, 0);
    call_window_procedure(c, window_message::activate, wa_active, 0);
    call_window_procedure(c, window_message::set_focus, 0, 0);
  }
  finish_import(c, 2, 0);
}

void UpdateWindow(CpuState& c) {
  // Queued rather than called directly, so the guest paints when its message loop reaches the
  // message.
  post_message(*c.machine, window_message::paint, 0, 0);
  finish_import(c, 1, 1);
}

void RegisterClassA(CpuState& c) {
  const u32 window_class = stdcall_argument(c, 1);
  // Offset 4 of WNDCLASSA is lpfnWndProc. The class name isn't looked at, so the last class
  // registered supplies the procedure for the main window.
  c.machine->window.window_procedure = rd32(c, window_class + 4);
  finish_import(c, 1, 1);
}

void PeekMessageA(CpuState& c) {
  const u32 msg = stdcall_argument(c, 1);
  const u32 remove_flags = stdcall_argument(c, 5);
  // Arguments 2 to 4, the window and the message range, aren't read: the front message is given
  // whatever its number.
  finish_import(c, 5, check_messages(c, msg, remove_flags));
}

void GetMessageA(CpuState& c) {
  const u32 msg = stdcall_argument(c, 1);
  const WindowHostServices& host = window_host_services;
  std::optional<QueuedMessage> taken;
  // Each round is a full message check, so input and due timers can end the wait. The pause keeps
  // the loop from spinning, and its measured length is counted as idle time because a sleep can
  // last longer than asked.
  while (!(taken = take_message(c, msg, pm_remove))) {
    const auto start = host.now();
    host.sleep(std::chrono::milliseconds(1));
    c.machine->idle_seconds += std::chrono::duration<double>(host.now() - start).count();
  }
  // The 0 for WM_QUIT is what ends a guest's usual message loop.
  finish_import(c, 4, taken->message == window_message::quit ? 0 : 1);
}

void DispatchMessageA(CpuState& c) {
  const u32 msg = stdcall_argument(c, 1);
  // A MSG record has the window at offset 0, the message at 4, wParam at 8 and lParam at 12. The
  // window isn't read back.
  const u32 message = rd32(c, msg + 4);
  const u32 w_param = rd32(c, msg + 8);
  const u32 l_param = rd32(c, msg + 12);
  u32 result;
  // A timer message with a non-zero lParam carries the address of a timer procedure, which is
  // called instead of the window procedure and gets the current time as its fourth argument.
  if (message == window_message::timer && l_param != 0) {
    const MachineState& m = *c.machine;
    result = call_guest_function(c, l_param,
                                 {m.window.main_window, window_message::timer, w_param, milliseconds_since_start(m)});
  } else {
    result = call_window_procedure(c, message, w_param, l_param);
  }
  finish_import(c, 1, result);
}

void SendMessageA(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 window = stdcall_argument(c, 1);
  const u32 message = stdcall_argument(c, 2);
  const u32 w_param = stdcall_argument(c, 3);
  const u32 l_param = stdcall_argument(c, 4);
  for (const OpenDialog& dialog : m.open_dialogs) {
    // A dialog's own handle counts as well, so a message to it ends here with 0 and never reaches
    // the main window's procedure.
    bool ours = dialog.handle == window;
    for (const DialogControl& control : dialog.controls) ours = ours || control.handle == window;
    if (ours) return finish_import(c, 4, handle_control_message(c, window, message, w_param, l_param));
  }
  const u32 result = is_main_window(m, window) ? call_window_procedure(c, message, w_param, l_param) : 0;
  finish_import(c, 4, result);
}

void PostQuitMessage(CpuState& c) {
  // The exit code travels as wParam. The message goes to the back of the queue, so those posted
  // earlier are delivered first.
  post_message(*c.machine, window_message::quit, stdcall_argument(c, 1), 0);
  finish_import(c, 1, 0);
}

void WaitMessage(CpuState& c) {
  // Returns after the pause whether or not a message has come, so the guest has to check the queue
  // itself.
  window_host_services.sleep(std::chrono::milliseconds(1));
  finish_import(c, 0, 1);
}

void SetTimer(CpuState& c) {
  const u32 window = stdcall_argument(c, 1);
  const u32 id = stdcall_argument(c, 2);
  const u32 interval = stdcall_argument(c, 3);
  const u32 timer_proc = stdcall_argument(c, 4);
  finish_import(c, 4,
                register_window_timer(*c.machine, window_host_services.now(), window, id, interval, timer_proc));
}

void KillTimer(CpuState& c) {
  const bool removed = remove_window_timer(*c.machine, stdcall_argument(c, 1), stdcall_argument(c, 2));
  finish_import(c, 2, removed ? 1 : 0);
}

void BeginPaint(CpuState& c) {
  // The record's device context field is zeroed too; the guest gets the context only as the call's
  // result.
  zero_record(c, stdcall_argument(c, 2), paint_struct_size);
  finish_import(c, 2, screen_device_context);
}

}  // namespace recomp::user32
