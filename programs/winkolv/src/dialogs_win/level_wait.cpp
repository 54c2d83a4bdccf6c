// The joining player's level wait (template 174): the level that the
// choosing player selects is shown as it arrives, and the wait ends with the
// start message or as soon as the session is no longer complete. With it the
// agreed level and the check for a player gone from the session.
#include "dialogs_win/network_setup.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;
using recomp::stack_argument;
using recomp::rd32;
using recomp::wr32;

constexpr u32 level_wait_timer_id = 1;
constexpr u32 level_wait_name_control = 1112;
constexpr u32 level_wait_hidden_control = 1072;
constexpr u32 level_wait_cancel_code = 201;
constexpr u32 session_description_size = 256;

namespace direct_play_method {
// Byte offset into the object's table of 4-byte method pointers: 0x58 / 4 is slot 22, counted from
// 0.
inline constexpr u32 get_session_desc = 0x58;
}
namespace session_description {
// Byte offsets in the DirectPlay session description: two 4-byte size and flag words and two
// 16-byte GUIDs come first, 8 + 32 = 40.
inline constexpr u32 max_players = 40;
inline constexpr u32 current_players = 44;
}  // namespace session_description

// Ends the wait with `result` from a timer tick: the timer killed when there
// is one, the game window repainted and the agreed level fixed.
[[nodiscard]] bool end_level_wait(CpuState& c, recomp::Routine self, u32 site, u32 dialog, u32 result) {
  // A stored id of 0 means that no timer was set, so there is nothing to kill. The four calls use
  // the consecutive return points `site` to `site` + 3, so a caller must leave those numbers free:
  // the start message takes 8 to 11, the incomplete session 13 to 16.
  const u32 timer = get(c, L::LevelWaitTimer);
  if (timer != 0)
    GUEST_GO_ON_OR(recomp::call_import(c, L::import_KillTimer, {dialog, timer}, return_point(self, site)), false);
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_EndDialog, {dialog, result}, return_point(self, site + 1)), false);
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_SendMessageA,
                                     {get(c, L::main_window), network_dialog_repaint_message, 0, 0},
                                     return_point(self, site + 2)),
                 false);
  return recomp::call_guest(c, L::store_agreed_level, return_point(self, site + 3));
}

}  // namespace

// Copies the current choice and also returns it in EAX. `network_choice` must already hold the
// final level, which is why the timer case stores the received code before it ends the wait.
void store_agreed_level(CpuState& c) {
  recomp::function_entry(c, L::store_agreed_level);
  const u32 level = get(c, L::network_choice);
  put(c, L::agreed_level, level);
  c.eax = level;
  recomp::guest_return(c);
}

// Returns 1 when the description can't be read or the player counts differ, otherwise 0. Without a
// DirectPlay object it returns 0 and leaves the flag alone. With a limit of 2 and 1 player present
// it sets `SessionBrokenFlag` and returns 1; with 2 of 2 it returns 0.
void check_session_incomplete(CpuState& c) {
  constexpr recomp::Routine self = L::check_session_incomplete;
  recomp::function_entry(c, self);
  // The push makes the stack slot whose address the call gets as its size argument; `leave` has to
  // pop it on every path before the return.
  recomp::push32(c, c.ecx);  // the size word
  const u32 size_word = c.esp;
  const auto leave = [&](u32 result) {
    c.ecx = recomp::pop32(c);
    c.eax = result;
    recomp::guest_return(c);
  };
  const u32 object = get(c, L::DirectPlayObject);
  if (object == 0) return leave(0);
  wr32(c, size_word, session_description_size);
  wr32(c, L::SessionDescBuffer, session_description_size);
  GUEST_COM_CALL(c, object, direct_play_method::get_session_desc, return_point(self, 1), L::SessionDescBuffer,
                 size_word);
  // The counts are compared only after a result of 0, since a failed call may leave old contents
  // in the buffer.
  if (c.eax == 0 && rd32(c, L::SessionDescBuffer + session_description::max_players) ==
                        rd32(c, L::SessionDescBuffer + session_description::current_players))
    return leave(0);
  put(c, L::SessionBrokenFlag, 1);
  leave(1);
}

void level_wait_dialog_proc(CpuState& c) {
  constexpr recomp::Routine self = L::level_wait_dialog_proc;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1), message = stack_argument(c, 2), w_param = stack_argument(c, 3);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  c.esp -= 8;
  const u32 received = c.esp;  // the message: code, flag
  // Undoes the prologue in reverse order; the 16 are the four dialog procedure arguments that the
  // callee removes.
  const auto leave = [&](u32 result) {
    c.esp += 8;
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.eax = result;
    recomp::guest_return(c, 16);
  };
  const NetworkDialogDispatch dispatch =
      dispatch_network_dialog_message(c, L::level_wait_message_index_table, L::level_wait_handler_table, message);
  switch (dispatch.message) {
    case NetworkDialogMessage::set_cursor:
      GUEST_CALL_IMPORT(c, L::import_SetCursor, return_point(self, 1), get(c, L::window_cursor));
      return leave(1);
    case NetworkDialogMessage::init_dialog:
      GUEST_CALL_IMPORT(c, L::import_GetDlgItem, return_point(self, 2), dialog, level_wait_hidden_control);
      GUEST_CALL_IMPORT(c, L::import_ShowWindow, return_point(self, 3), c.eax, 0);
      GUEST_CALL_IMPORT(c, L::import_SetTimer, return_point(self, 4), dialog, level_wait_timer_id,
                        network_dialog_timer_period, 0);
      // Kept for `end_level_wait`, which kills the timer by this id.
      put(c, L::LevelWaitTimer, c.eax);
      return leave(1);
    case NetworkDialogMessage::timer: {
      // Each tick takes at most one message; a result of 0 leaves the shown level as it is.
      GUEST_CALL_CDECL(c, L::receive_network_pair, return_point(self, 5), received);
      if (c.eax != 0) {
        const u32 code = rd32(c, received), flag = rd32(c, received + 4);
        put(c, L::network_choice, code);
        GUEST_CALL_CDECL(c, L::select_level_record, return_point(self, 6), code);
        GUEST_CALL_IMPORT(c, L::import_SetDlgItemTextA, return_point(self, 7), dialog, level_wait_name_control,
                          c.eax);
        if (flag != 0 && !end_level_wait(c, self, 8, dialog, 1)) return;
      }
      // Runs on ticks without a message too, so a player's departure is noticed even when nothing
      // arrives.
      GUEST_CALL(c, L::check_session_incomplete, return_point(self, 12));
      if (c.eax != 0 && !end_level_wait(c, self, 13, dialog, 0)) return;
      return leave(1);
    }
    case NetworkDialogMessage::command:
      // The low word of `w_param` is the control's id; the notification code in the high word is
      // ignored.
      if ((w_param & 0xFFFF) != network_dialog_cancel_control) return leave(0);
      // Result 0 is also that of an incomplete session, but here `SessionBrokenFlag` isn't set.
      GUEST_CALL_IMPORT(c, L::import_EndDialog, return_point(self, 17), dialog, 0);
      GUEST_CALL_CDECL(c, L::send_network_pair, return_point(self, 18), level_wait_cancel_code, 1);
      GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 19), get(c, L::main_window),
                        network_dialog_repaint_message, 0, 0);
      return leave(1);
    case NetworkDialogMessage::not_handled: return leave(0);
    // The one case that skips `leave`: the four registers and the 8 message bytes, 24 in all, stay
    // on the stack for the handler.
    case NetworkDialogMessage::elsewhere: break;
  }
  recomp::call_guest_address(c, dispatch.handler);  // with the registers and the message saved, as it jumps
}

}  // namespace kolv
