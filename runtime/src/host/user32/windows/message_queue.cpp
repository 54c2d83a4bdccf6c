/*
 * Hands queued messages to guest code and does the host's per-frame work in the same call. A check
 * first runs the host services and posts due timers, then decides about the window menu, and only
 * then looks at the queue, so a message posted along the way can be delivered by that same check.
 * Queued messages carry no window, time or pointer position; these are filled in when the record
 * is written.
 */
#include "host/user32/windows/message_queue.h"

#include <chrono>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "host/user32/windows/host_services.h"
#include "host/user32/windows/menus.h"
#include "host/user32/windows/window_timers.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// A still picture is up and no command chosen yet: taking one of these from
// the queue brings the menu back at the next check.
bool brings_menu_back(const QueuedMessage& q) {
  if (q.message == window_message::left_button_up) return true;
  return q.message == window_message::key_up && (q.w_param == 13 || q.w_param == 27 || q.w_param == 32);
}

void write_msg_record(CpuState& c, u32 msg, const QueuedMessage& q) {
  const MachineState& m = *c.machine;
  // The seven dwords cover all 28 bytes of the record.
  const u32 fields[7] = {m.window.main_window, q.message, q.w_param, q.l_param,
                         milliseconds_since_start(m), m.window.pointer_x, m.window.pointer_y};
  for (u32 i = 0; i < 7; ++i) wr32(c, msg + 4 * i, fields[i]);
}

}  // namespace

void post_message(MachineState& m, u32 message, u32 w_param, u32 l_param) {
  m.window.message_queue.push_back({message, w_param, l_param});
}

std::optional<QueuedMessage> take_message(CpuState& c, u32 msg, u32 remove_flags) {
  MachineState& m = *c.machine;
  WindowState& w = m.window;
  const WindowHostServices& host = window_host_services;

  host.step_script(c);
  host.present_and_pump(c);
  host.move_gamepad_pointer(c);
  host.push_audio(c);
  post_due_main_window_timers(m, host.now());

  // Stays false unless a window menu exists, a video frame is set and no command was chosen yet;
  // only then may a removed click or key release bring the menu back.
  bool show_after_input = false;
  if (w.window_menu != 0 && m.directdraw.video_frame) {
    show_after_input = !w.menu_command_flag;
    if (w.menu_pending_flag && !w.menu_command_flag) {
      w.menu_pending_flag = false;
      open_window_menu(c);
    }
  }
  const bool requested = w.menu_request_flag;
  // Cleared before the menu opens, so a request made while it is open is kept for the next check.
  w.menu_request_flag = false;
  if (requested && w.window_menu != 0) open_window_menu(c);

  if (w.message_queue.empty()) return std::nullopt;
  // A copy, because pop_front destroys the queue's element while its values are still needed
  // below.
  const QueuedMessage front = w.message_queue.front();
  if (remove_flags & pm_remove) {
    w.message_queue.pop_front();
    if (show_after_input && brings_menu_back(front)) w.menu_pending_flag = true;
  }
  write_msg_record(c, msg, front);
  return front;
}

u32 call_window_procedure(CpuState& c, u32 message, u32 w_param, u32 l_param) {
  const WindowState& w = c.machine->window;
  if (w.window_procedure == 0) return 0;
  return call_guest_function(c, w.window_procedure, {w.main_window, message, w_param, l_param});
}

u32 milliseconds_since_start(const MachineState& m) {
  const auto since = window_host_services.now() - m.kernel32.start_instant;
  // A clock reading before the start gives 0 instead of wrapping to a huge unsigned number.
  if (since.count() < 0) return 0;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds);
  // 2.5 seconds give 2 * 1000 + 500000000 / 1000000 = 2500. The cast wraps to 0 after about 49.7
  // days.
  return static_cast<u32>(static_cast<u64>(seconds.count()) * 1000 + static_cast<u64>(nanoseconds.count()) / 1000000);
}

}  // namespace recomp
