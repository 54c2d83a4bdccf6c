// The network player list (template 133): the session's players are asked
// for twice a second and shown in up to four rows until as many have joined
// as the game was set up for; the rows also settle this machine's player
// number in the coming game.
#include "dialogs_win/network_setup.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;
using recomp::stack_argument;
using recomp::rd32;
using recomp::wr32;

// Distance in bytes between the four name buffers, so entry 2 starts 112 bytes after entry 0.
constexpr u32 player_name_buffer_size = 56;
constexpr u32 player_list_timer_id = 1;
constexpr u32 class_cursor_index = 0xFFFFFFF4;  // GCL_HCURSOR
constexpr u32 hide_control = 0, show_control = 5;

// The label and the name control of each row; row k shows player number k - 1.
struct PlayerRowControls {
  u32 label;
  u32 name;
};
constexpr PlayerRowControls player_row_controls[4] = {{144, 1066}, {147, 1067}, {145, 1068}, {146, 1069}};

// Which enumeration entry each row shows, for the local player's 1-based
// position p and the count n, and this machine's player number.
struct PlayerRowChoice {
  // Only the first `rows` entries count. Entry k is the index into PlayerNamePointers of the name
  // shown in row k, and `number` is the row that holds the local player.
  u32 rows;
  u32 entries[4];
  u32 number;
};

// In each case the number is count - position, and the row with that number shows the local entry,
// position - 1. For position 2 of 4 the number is 2 and the entries are {2, 3, 1, 0}, so row 2
// shows entry 1. Position 0, meaning that the local player was not found, and pairs without a case
// return false and leave `choice` untouched.
bool choose_player_rows(u32 position, u32 count, PlayerRowChoice& choice) {
  switch (position) {
    case 1:
      switch (count) {
        case 1: choice = {1, {0}, 0}; return true;
        case 2: choice = {2, {1, 0}, 1}; return true;
        case 3: choice = {3, {1, 2, 0}, 2}; return true;
        case 4: choice = {4, {1, 2, 3, 0}, 3}; return true;
        default: return false;
      }
    case 2:
      switch (count) {
        case 2: choice = {2, {1, 0}, 0}; return true;
        case 3: choice = {3, {2, 1, 0}, 1}; return true;
        case 4: choice = {4, {2, 3, 1, 0}, 2}; return true;
        default: return false;
      }
    case 3:
      switch (count) {
        case 3: choice = {3, {2, 1, 0}, 0}; return true;
        case 4: choice = {4, {3, 2, 1, 0}, 1}; return true;
        default: return false;
      }
    case 4: choice = {4, {3, 2, 1, 0}, 0}; return true;
    default: return false;
  }
}

// ShowWindow(GetDlgItem(dialog, id), command); two call sites from `site`.
[[nodiscard]] bool show_dialog_control(CpuState& c, recomp::Routine self, u32 site, u32 dialog, u32 id,
                                       u32 command) {
  // A false result means that the guest call did not come back to this point. The caller must then
  // return at once, without popping registers or returning for the guest.
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_GetDlgItem, {dialog, id}, return_point(self, site)), false);
  const u32 control = c.eax;
  return recomp::call_import(c, L::import_ShowWindow, {control, command}, return_point(self, site + 1));
}

// Ends the dialog: the timer killed when there is one, the result recorded
// and the game window repainted.
[[nodiscard]] bool close_player_list(CpuState& c, recomp::Routine self, u32 site, u32 dialog, u32 result) {
  // Takes three site numbers from `site`, the first standing for KillTimer even when there is no
  // timer. The result given to EndDialog is what run_network_game later finds in EAX.
  const u32 timer = get(c, L::PlayerListTimer);
  if (timer != 0)
    GUEST_GO_ON_OR(recomp::call_import(c, L::import_KillTimer, {dialog, timer}, return_point(self, site)), false);
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_EndDialog, {dialog, result}, return_point(self, site + 1)), false);
  return recomp::call_import(c, L::import_SendMessageA,
                             {get(c, L::main_window), network_dialog_repaint_message, 0, 0},
                             return_point(self, site + 2));
}

}  // namespace

// Hides all eight controls, fills in the names for the present count, then shows the rows that are
// in use. Hiding first makes rows vanish when players have left. The call sites are numbered 1 to
// 16 for hiding, 17 to 20 for the texts and from 21 on for showing.
void show_player_rows(CpuState& c) {
  constexpr recomp::Routine self = L::show_player_rows;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1), count = stack_argument(c, 2);
  u32 site = 1;
  for (const PlayerRowControls& row : player_row_controls) {
    for (const u32 id : {row.label, row.name}) {
      if (!show_dialog_control(c, self, site, dialog, id, hide_control)) return;
      site += 2;
    }
  }
  PlayerRowChoice choice{};
  // Without a fitting choice the names and LocalPlayerNumber keep their earlier values, though the
  // rows are still shown by the count below.
  if (choose_player_rows(get(c, L::LocalPlayerPosition), count, choice)) {
    // Filled from the last row up. For position 1 of 2, row 1 gets entry 0, the local name, then
    // row 0 gets entry 1, and the local number becomes 1.
    for (u32 row = choice.rows; row-- > 0;) {
      const u32 name = rd32(c, L::PlayerNamePointers + 4 * choice.entries[row]);
      wr32(c, L::PlayerRowNames + 4 * row, name);
      GUEST_CALL_IMPORT(c, L::import_SetDlgItemTextA, return_point(self, 17 + row), dialog,
                        player_row_controls[row].name, name);
    }
    put(c, L::LocalPlayerNumber, choice.number);
  }
  // Any other count leaves every row hidden and keeps the index within the four rows of controls.
  if (count >= 1 && count <= 4) {
    site = 21;
    for (u32 row = count; row-- > 0;) {
      for (const u32 id : {player_row_controls[row].label, player_row_controls[row].name}) {
        if (!show_dialog_control(c, self, site, dialog, id, show_control)) return;
        site += 2;
      }
    }
  }
  recomp::guest_return(c);
}

// Opening the dialog lists the players once and starts the timer; each tick lists them again and
// ends the dialog with 1 when the session is full, while the cancel button ends it with 0. The
// arguments are read before ESI is pushed, since the push moves ESP.
void player_list_dialog_proc(CpuState& c) {
  constexpr recomp::Routine self = L::player_list_dialog_proc;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1), message = stack_argument(c, 2), w_param = stack_argument(c, 3);
  recomp::push32(c, c.esi);
  // Restores ESI, sets the answer and drops the procedure's four arguments, 16 bytes, as a Windows
  // callback must.
  const auto leave = [&](u32 result) {
    c.esi = recomp::pop32(c);
    c.eax = result;
    recomp::guest_return(c, 16);
  };
  // Both values start from 0 on each round because the callback builds them up anew; without that,
  // the count would grow with every tick. A false result has the same meaning as in
  // show_dialog_control.
  const auto enumerate = [&](u32 site) {
    put(c, L::PlayerNameCount, 0);
    put(c, L::LocalPlayerPosition, 0);
    return recomp::call_guest_cdecl(c, L::enum_network_players, {0, L::add_player_name.address, 0, 0},
                                    return_point(self, site));
  };
  const NetworkDialogDispatch dispatch = dispatch_network_dialog_message(
      c, L::player_list_message_index_table, L::player_list_handler_table, message);
  switch (dispatch.message) {
    case NetworkDialogMessage::set_cursor:
      GUEST_CALL_IMPORT(c, L::import_SetCursor, return_point(self, 1), get(c, L::window_cursor));
      return leave(1);
    case NetworkDialogMessage::init_dialog: {
      // The name pointers must be in place before the first enumeration and before
      // show_player_rows reads them.
      for (u32 i = 0; i < 4; ++i) {
        const u32 buffer = L::PlayerNameBuffers + player_name_buffer_size * i;
        wr32(c, L::PlayerNamePointers + 4 * i, buffer);
        wr32(c, L::PlayerRowNames + 4 * i, buffer);
      }
      if (!enumerate(2)) return;
      GUEST_CALL_CDECL(c, L::show_player_rows, return_point(self, 3), dialog, get(c, L::PlayerNameCount));
      GUEST_CALL_IMPORT(c, L::import_SetTimer, return_point(self, 4), dialog, player_list_timer_id,
                        network_dialog_timer_period, 0);
      // SetTimer returns 0 when it fails, and close_player_list then has no timer to kill.
      put(c, L::PlayerListTimer, c.eax);
      GUEST_CALL_IMPORT(c, L::import_GetDlgItem, return_point(self, 5), dialog, network_dialog_cancel_control);
      // This changes the cursor of the button's window class, so it holds for the other windows of
      // that class in the process too.
      GUEST_CALL_IMPORT(c, L::import_SetClassLongA, return_point(self, 6), c.eax, class_cursor_index,
                        get(c, L::window_cursor));
      return leave(1);
    }
    case NetworkDialogMessage::timer: {
      const u32 old_count = get(c, L::PlayerNameCount);
      if (!enumerate(7)) return;
      const u32 count = get(c, L::PlayerNameCount);
      // A changed count is shown before the check for a full session. The order matters:
      // show_player_rows settles LocalPlayerNumber for the final count, and run_network_game
      // relies on it once the dialog has ended.
      if (count != old_count) GUEST_CALL_CDECL(c, L::show_player_rows, return_point(self, 8), dialog, count);
      if (get(c, L::PlayerNameCount) == get(c, L::NetworkPlayerCount) && !close_player_list(c, self, 9, dialog, 1))
        return;
      return leave(1);
    }
    case NetworkDialogMessage::command:
      // The low word of wParam is the control's id; the high word, the notification code, is
      // ignored.
      if ((w_param & 0xFFFF) != network_dialog_cancel_control) return leave(0);
      if (!close_player_list(c, self, 12, dialog, 0)) return;
      return leave(1);
    case NetworkDialogMessage::not_handled: return leave(0);
    case NetworkDialogMessage::elsewhere: break;
  }
  // The stack still holds the pushed ESI and the four arguments, so the code at the handler's
  // address must restore and drop them itself. That is why `leave` is not called here.
  recomp::call_guest_address(c, dispatch.handler);  // with ESI saved, as the procedure jumps
}

}  // namespace kolv
