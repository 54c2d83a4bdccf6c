// The network game sequence: the chain of set-up dialogs that the player
// steps through forwards and backwards, the player list and the level
// choice or wait, then linked play through the shell; with the dialog
// openers, leaving the session and the registry values the network dialogs
// remember.
#include "dialogs_win/network_setup.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;
using recomp::stack_argument;
using recomp::rd32;
using recomp::wr32;

// The registry constants are plain numbers since they go to the imported functions as guest stack
// arguments. Both registry keys used here hang under this root: the settings key, which is opened
// and closed around each use, and the network key, whose handle stays in NetworkKey.
constexpr u32 local_machine_key = 0x80000002;  // HKEY_LOCAL_MACHINE
constexpr u32 key_all_access = 0xF003F;
constexpr u32 key_query_value = 1;
constexpr u32 registry_text = 1;   // REG_SZ
constexpr u32 registry_dword = 4;  // REG_DWORD
constexpr u32 default_player_count = 2;
// Stored in network_choice before the level dialogs open, so both the choosing and the waiting
// machines start from the same value.
constexpr u32 first_network_level_choice = 1074;
constexpr u32 close_window_message = 0x10;  // WM_CLOSE

// The step results the network dialogs leave behind.
constexpr u32 step_cancel = 0, step_back = 2, step_second_way = 3, step_again = 5;

// DialogBoxParamA(instance, template, game window, procedure, 0), then the
// step result the procedure left.
void open_network_dialog(CpuState& c, recomp::Routine self, u32 dialog_template, recomp::Routine procedure) {
  // The argument has to be read before the import call, because stack_argument counts from the
  // current ESP.
  const u32 instance = stack_argument(c, 1);
  GUEST_CALL_IMPORT(c, L::import_DialogBoxParamA, return_point(self, 2), instance, dialog_template,
                    get(c, L::main_window), procedure.address, 0);
  // What DialogBoxParamA returned is thrown away here. The dialog's procedure must have stored
  // NetworkStepResult before it ended, otherwise the caller sees the value an earlier dialog left
  // and run_network_game takes the wrong step.
  c.eax = get(c, L::NetworkStepResult);
  recomp::guest_return(c);
}

void set_network_text(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  // NetworkKey must already hold an open key, which run_network_dialog_159 sees to before the
  // first dialog appears. The size goes on as the caller gave it; for REG_SZ data the registry
  // expects it to count the closing zero byte.
  const u32 name = stack_argument(c, 1), data = stack_argument(c, 2), size = stack_argument(c, 3);
  GUEST_CALL_IMPORT(c, L::import_RegSetValueExA, return_point(self, 1), get(c, L::NetworkKey), name, 0,
                    registry_text, data, size);
  recomp::guest_return(c);
}

}  // namespace

void run_network_dialog_159(CpuState& c) {
  constexpr recomp::Routine self = L::run_network_dialog_159;
  recomp::function_entry(c, self);
  // The key is opened, or created when it does not exist, only while NetworkKey is still 0.
  // Stepping back to this dialog therefore reuses the handle instead of opening another one.
  if (get(c, L::NetworkKey) == 0)
    GUEST_CALL_IMPORT(c, L::import_RegCreateKeyExA, return_point(self, 1), local_machine_key, L::network_subkey_text,
                      0, 0, 0, key_all_access, 0, L::NetworkKey.address, L::NetworkKeyDisposition.address);
  open_network_dialog(c, self, 159, L::connection_dialog_proc);
}

void run_network_dialog_164(CpuState& c) {
  recomp::function_entry(c, L::run_network_dialog_164);
  open_network_dialog(c, L::run_network_dialog_164, 164, L::session_role_dialog_proc);
}

void run_network_dialog_160(CpuState& c) {
  recomp::function_entry(c, L::run_network_dialog_160);
  open_network_dialog(c, L::run_network_dialog_160, 160, L::host_session_dialog_proc);
}

void run_network_dialog_161(CpuState& c) {
  recomp::function_entry(c, L::run_network_dialog_161);
  // Cleared before each opening, so that a dialog reached again by stepping back or by step_again
  // does not start from the state the last one left.
  put(c, L::join_session_dialog_state, 0);
  open_network_dialog(c, L::run_network_dialog_161, 161, L::join_session_dialog_proc);
}

void leave_network_session(CpuState& c) {
  constexpr recomp::Routine self = L::leave_network_session;
  recomp::function_entry(c, self);
  const u32 player = get(c, L::LocalPlayerId);
  // An id of 0 means that no player is registered. The id is cleared straight after the player is
  // destroyed, which lets run_network_game call this routine again at its end after a step back
  // has already called it.
  if (player != 0) {
    GUEST_CALL_CDECL(c, L::destroy_network_player, return_point(self, 1), player);
    put(c, L::LocalPlayerId, 0);
  }
  // A jump rather than a call: close_network_session runs on this routine's own return address and
  // returns straight to the caller, so no guest_return may follow. It is reached with or without a
  // local player.
  recomp::enter_guest_function(c, L::close_network_session.address);
}

void load_player_count(CpuState& c) {
  constexpr recomp::Routine self = L::load_player_count;
  recomp::function_entry(c, self);
  // Room for two locals on the guest stack, the key handle at ESP and the data size at ESP + 4.
  // They have to lie in guest memory because the registry functions write through their addresses.
  c.esp -= 8;
  const u32 key = c.esp, size = c.esp + 4;
  // The default goes in first, so a missing settings key or value leaves a count of 2.
  put(c, L::SavedPlayerCount, default_player_count);
  GUEST_CALL_IMPORT(c, L::import_RegOpenKeyExA, return_point(self, 1), local_machine_key, L::settings_subkey_text,
                    0, key_query_value, key);
  // The registry functions return 0 for success. Only then does the key slot hold a handle that
  // may be queried and closed.
  if (c.eax == 0) {
    // The size is read as well as written by RegQueryValueExA: it must hold the capacity of
    // SavedPlayerCount, 4 bytes, before the call.
    wr32(c, size, 4);
    GUEST_CALL_IMPORT(c, L::import_RegQueryValueExA, return_point(self, 2), rd32(c, key), L::player_count_value_name,
                      0, 0, L::SavedPlayerCount.address, size);
    GUEST_CALL_IMPORT(c, L::import_RegCloseKey, return_point(self, 3), rd32(c, key));
  }
  // ESP must point at the return address again before guest_return.
  c.esp += 8;
  recomp::guest_return(c);
}

void save_player_count(CpuState& c) {
  constexpr recomp::Routine self = L::save_player_count;
  recomp::function_entry(c, self);
  c.esp -= 4;
  const u32 key = c.esp;
  // Setting a value needs more than the query right with which load_player_count opens the same
  // key. When the key cannot be opened, nothing is saved and the count stays in memory only.
  GUEST_CALL_IMPORT(c, L::import_RegOpenKeyExA, return_point(self, 1), local_machine_key, L::settings_subkey_text,
                    0, key_all_access, key);
  if (c.eax == 0) {
    GUEST_CALL_IMPORT(c, L::import_RegSetValueExA, return_point(self, 2), rd32(c, key), L::player_count_value_name,
                      0, registry_dword, L::SavedPlayerCount.address, 4);
    GUEST_CALL_IMPORT(c, L::import_RegCloseKey, return_point(self, 3), rd32(c, key));
  }
  c.esp += 4;
  recomp::guest_return(c);
}

// Two guest routines at different addresses with the same body. Each passes its own Routine, so
// that the return point given to the registry call belongs to the routine that was entered.
void write_network_text(CpuState& c) { set_network_text(c, L::write_network_text); }
void write_network_text_b(CpuState& c) { set_network_text(c, L::write_network_text_b); }

void read_network_value(CpuState& c) {
  constexpr recomp::Routine self = L::read_network_value;
  recomp::function_entry(c, self);
  // All three arguments are copied out before the call, as the value type will overwrite the third
  // one's slot. With the return address at ESP, the arguments lie at ESP + 4, + 8 and + 12. The
  // type is not passed on to the caller, while the size pointer receives the stored length.
  const u32 name = stack_argument(c, 1), data = stack_argument(c, 2), size = stack_argument(c, 3);
  const u32 type = c.esp + 12;  // received into the size pointer's own argument slot
  GUEST_CALL_IMPORT(c, L::import_RegQueryValueExA, return_point(self, 1), get(c, L::NetworkKey), name, 0, type, data,
                    size);
  recomp::guest_return(c);
}

void run_network_game(CpuState& c) {
  constexpr recomp::Routine self = L::run_network_game;
  recomp::function_entry(c, self);
  // Read before the four pushes below, which move ESP by 16 and would make argument 1 name a saved
  // register.
  const u32 instance = stack_argument(c, 1);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  c.esi = instance;
  // Pops in the reverse order of the pushes. Each normal way out of the routine has to go through
  // here, or the caller gets wrong registers and the return address is not on top of the stack.
  const auto leave = [&] {
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    recomp::guest_return(c);
  };
  enum class Step { first, second, host, join, back, player_list, clean_up, done };
  // Maps the role dialog's result: 0 ends the sequence, 2 goes back to the connection dialog, 3
  // hosts, and any other value, such as 1, joins. Both places that open the role dialog share it.
  const auto after_role = [](u32 r) {
    return r == step_back ? Step::first : r == step_cancel ? Step::done : r == step_second_way ? Step::host : Step::join;
  };
  GUEST_CALL(c, L::load_player_count, return_point(self, 1));
  Step step = Step::first;
  u32 r = 0;
  // Each pass opens one dialog and turns its result into the next step. The loop ends with
  // player_list once a session has been hosted or joined, or with done after a cancel.
  while (step != Step::player_list && step != Step::done) {
    recomp::service_check(c);
    switch (step) {
      case Step::first:
        GUEST_CALL_CDECL(c, L::run_network_dialog_159, return_point(self, 2), instance);
        r = c.eax;
        // Only 0 and 5 are told apart here: cancel ends the sequence and 5 opens the same dialog
        // again. Any other result, 2 included, goes on to the role dialog.
        step = r == step_cancel ? Step::done : r == step_again ? Step::first : Step::second;
        break;
      case Step::second:
        GUEST_CALL_CDECL(c, L::run_network_dialog_164, return_point(self, 3), instance);
        step = after_role(c.eax);
        break;
      case Step::host:
      case Step::join:
        if (step == Step::host) {
          GUEST_CALL_CDECL(c, L::run_network_dialog_160, return_point(self, 4), instance);
        } else {
          GUEST_CALL_CDECL(c, L::run_network_dialog_161, return_point(self, 5), instance);
        }
        r = c.eax;
        // Host and join results are treated alike. A cancel or a step back leaves the session
        // first, since the dialog may already have created or joined one. For step_again no branch
        // changes the step, so the next pass reopens the same dialog.
        if (r == step_cancel) {
          GUEST_CALL(c, L::leave_network_session, return_point(self, 6));
          step = Step::done;
        } else if (r == step_back) {
          step = Step::back;
        } else if (r != step_again) {
          step = Step::player_list;
        }
        break;
      case Step::back:
        // The session is left before the role dialog is shown again, so that a second try at
        // hosting or joining does not start with the old player and session. A cancel in that
        // dialog can then end the sequence without further leaving.
        GUEST_CALL(c, L::leave_network_session, return_point(self, 7));
        GUEST_CALL_CDECL(c, L::run_network_dialog_164, return_point(self, 8), instance);
        step = after_role(c.eax);
        break;
      default: break;
    }
  }
  if (step == Step::done) return leave();

  GUEST_CALL_IMPORT(c, L::import_DialogBoxParamA, return_point(self, 9), instance, 133, get(c, L::main_window),
                    L::player_list_dialog_proc.address, 0);
  // This dialog's result comes from EndDialog through EAX, not from NetworkStepResult: 1 when the
  // expected number of players is present, 0 on cancel.
  bool play = c.eax == 1;
  if (play) {
    put(c, L::network_choice, first_network_level_choice);
    // show_player_rows has settled this number while the list was open. The machine with number 0
    // picks the level and the others wait for it. With two players, the one at position 2 gets
    // number 0 and the one at position 1 gets number 1.
    if (get(c, L::LocalPlayerNumber) == 0) {
      GUEST_CALL_IMPORT(c, L::import_DialogBoxParamA, return_point(self, 10), instance, 173, get(c, L::main_window),
                        L::level_choice_dialog_proc.address, 0);
    } else {
      GUEST_CALL_IMPORT(c, L::import_DialogBoxParamA, return_point(self, 11), instance, 174, get(c, L::main_window),
                        L::level_wait_dialog_proc.address, 0);
    }
    play = c.eax == 1;
  }
  if (play) {
    put(c, L::run_state, 2);
    GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(self, 12), 0);
    put(c, L::current_level, 1);
    put(c, L::requested_level, 255);
    put(c, L::load_saved_game_pending, 0);
    GUEST_CALL(c, L::apply_settings_to_game, return_point(self, 13));
    // Kept after the settings have been applied and before linked play overwrites the preset. Both
    // values are put back once the session ends.
    const u32 kept_preset = get(c, L::preset_index), kept_slider = get(c, L::options_slider_a);
    put(c, L::preset_index, 1);
    put(c, L::link_play_active, 1);
    put(c, L::link_mode, 2);
    put(c, L::link_active, 2);
    const u32 players = get(c, L::NetworkPlayerCount);
    // The count is narrowed to the width of each field it is copied to, one byte for the first two
    // and two bytes for the last. The player list handles at most four, which fits.
    put(c, L::link_players_left, static_cast<u8>(players));
    put(c, L::network_player_count, static_cast<u8>(players));
    put(c, L::player_count, static_cast<u16>(players));

    GUEST_CALL(c, L::prepare_network_session, return_point(self, 14));
    GUEST_CALL(c, L::start_network_link_game, return_point(self, 15));
    GUEST_CALL(c, L::start_level_session, return_point(self, 16));
    // A result of 0 closes the game window. SendMessageA returns only after the window procedure
    // has dealt with the message, so the restoring steps below still run afterwards.
    if (c.eax == 0) {
      put(c, L::run_state, 1);
      GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 17), get(c, L::main_window),
                        close_window_message, 0, 0);
    }

    // The slider is put back before the settings are applied again, so that they are taken from
    // the player's own value. The preset returns only after that call, which therefore still runs
    // with preset 1.
    put(c, L::options_slider_a, kept_slider);
    GUEST_CALL(c, L::apply_settings_to_game, return_point(self, 18));
    put(c, L::preset_index, kept_preset);
    put(c, L::link_play_active, 0);
    put(c, L::link_mode, 0);
    put(c, L::link_active, 0);
    // ShowCursor works on a counter, so this raise must match the one lowering before play; an
    // unpaired call would leave the cursor hidden or shown for good.
    GUEST_CALL_IMPORT(c, L::import_ShowCursor, return_point(self, 19), 1);
    if ((get(c, L::audio_settings) & 0x100) != 0)
      GUEST_CALL_CDECL(c, L::update_music_state, return_point(self, 20), 1);
  }
  // Reached after play and also when the player list or a level dialog was cancelled. The player
  // and session are given up first, then release_network_session follows.
  GUEST_CALL(c, L::leave_network_session, return_point(self, 21));
  GUEST_CALL(c, L::release_network_session, return_point(self, 22));
  leave();
}

}  // namespace kolv
