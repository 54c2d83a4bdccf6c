// The Windows release's network set-up chain: the player list, the level
// wait and the session checks, the network game sequence with its registry
// values, the identifier texts and the window picture.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The player list (template 133).
void player_list_dialog_proc(CpuState& c);
void show_player_rows(CpuState& c);

// The level wait (template 174) and the session checks.
void store_agreed_level(CpuState& c);
void check_session_incomplete(CpuState& c);
void level_wait_dialog_proc(CpuState& c);

// The network game sequence and its registry values.
void run_network_game(CpuState& c);
void run_network_dialog_159(CpuState& c);
void run_network_dialog_164(CpuState& c);
void run_network_dialog_160(CpuState& c);
void run_network_dialog_161(CpuState& c);
void leave_network_session(CpuState& c);
void load_player_count(CpuState& c);
void save_player_count(CpuState& c);
void write_network_text(CpuState& c);
void write_network_text_b(CpuState& c);
void read_network_value(CpuState& c);

// Identifier texts.
void guid_to_text(CpuState& c);
void text_to_guid(CpuState& c);
void guids_equal(CpuState& c);
void hex_digit_value(CpuState& c);
void parse_hex_bytes(CpuState& c);
void wide_to_narrow(CpuState& c);
void narrow_to_wide(CpuState& c);

// The window picture.
void open_dib_picture(CpuState& c);
void load_window_picture(CpuState& c);
void draw_window_picture(CpuState& c);
void paint_window_picture(CpuState& c);
void release_window_picture(CpuState& c);
void draw_dib_open_thunk(CpuState& c);
void draw_dib_close_thunk(CpuState& c);
void draw_dib_begin_thunk(CpuState& c);
void draw_dib_draw_thunk(CpuState& c);

// The messages the small network dialogs handle, found through the two case
// tables behind each procedure: the byte table, indexed by message - 0x20,
// gives an entry of the handler table. A message whose handler is none of
// the handled ones' nor the common "not handled" one leaves the procedure by
// a jump to the address read.
enum class NetworkDialogMessage { set_cursor, init_dialog, timer, command, not_handled, elsewhere };
struct NetworkDialogDispatch {
  NetworkDialogMessage message;
  u32 handler;
};

inline NetworkDialogDispatch dispatch_network_dialog_message(CpuState& c, u32 index_table, u32 handler_table,
                                                             u32 message) {
  constexpr u32 first_message = 0x20, last_index = 0xF3;
  const u32 value = message - first_message;
  if (value > last_index) return {NetworkDialogMessage::not_handled, 0};
  const auto handler = [&](u32 index) {
    return recomp::rd32(c, handler_table + 4 * recomp::rd8(c, index_table + index));
  };
  const u32 target = handler(value);
  constexpr u32 set_cursor = 0x20 - first_message, init_dialog = 0x110 - first_message,
                command = 0x111 - first_message, timer = 0x113 - first_message,
                unhandled = 0x21 - first_message;  // WM_MOUSEACTIVATE, which none of them handles
  if (target == handler(set_cursor)) return {NetworkDialogMessage::set_cursor, target};
  if (target == handler(init_dialog)) return {NetworkDialogMessage::init_dialog, target};
  if (target == handler(command)) return {NetworkDialogMessage::command, target};
  if (target == handler(timer)) return {NetworkDialogMessage::timer, target};
  if (target == handler(unhandled)) return {NetworkDialogMessage::not_handled, target};
  return {NetworkDialogMessage::elsewhere, target};
}

inline constexpr u32 network_dialog_cancel_control = 1022;
inline constexpr u32 network_dialog_timer_period = 500;
inline constexpr u32 network_dialog_repaint_message = 15;  // sent to the game window as a dialog closes

}  // namespace kolv
