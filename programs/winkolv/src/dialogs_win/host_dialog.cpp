// The host-session dialog (template 160): the player's and the session's
// names, the number of players the connection allows, and the creation of
// the session and of the local player. The names and the connection are
// remembered in the network settings.
#include <algorithm>
#include <map>
#include <vector>

#include "dialogs_win/connection_dialogs.h"

namespace kolv {
namespace {

using L = Win;
using namespace network_dialogs;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

// Runs the dialog in which a player sets up a new network session. On opening, it limits the saved
// player count to what the connection allows, hides the radio buttons beyond that and fills in
// remembered names. Commands are sorted by the handler address that the guest's own command table
// gives for a control, not by fixed ids. Each name change rereads the fields into the shared name
// buffers and shows or hides the create button. Creating stores the settings first, then makes the
// session and after it the local player, using those buffers and the chosen count.
constexpr u32 wm_init_dialog = 0x110, wm_command = 0x111;
constexpr u32 en_change = 0x300;
constexpr u32 bm_getcheck = 0xF0;
constexpr u32 sw_hide = 0, sw_show = 5;

constexpr u32 player_name_control = 1001, session_name_control = 1025, create_button = 1083;
constexpr u32 first_player_radio = 1065, last_player_radio = 1067;
constexpr u32 radio_base = 1063;  // the radio button for n players is this plus n
constexpr u32 first_command = 1001, last_command_index = 82;  // the command table covers 1001 to 1083
// GetDlgItemTextA counts the terminator in its limit, so a typed name holds at most 49 characters,
// within the 51-byte field.
constexpr u32 name_read_limit = 50;
constexpr u32 name_field_size = 51;
// A GUID's 38 characters plus the terminator make 39, or 78 bytes in 16-bit form.
constexpr u32 connection_text_size = 39, connection_wide_size = 78;

// The blocks the command table leads to. The radio buttons, the create
// button and the two name fields are known by their own controls; the block
// that most identifiers reach answers 0; of the two blocks left, the one the
// lower identifier reaches is the cancel and the other the back. Of the two
// name blocks, the one laid out first in the code answers 1 after a change.
enum class HostCommand { two_players, three_players, four_players, first_name, second_name, cancel, back, create,
                         none, elsewhere };

// Finds what a control id means by comparing the address it leads to with the addresses of known
// controls. The id must already be within the table's range, since the lookup has no check of its
// own.
HostCommand host_command(CpuState& c, u32 id) {
  // Two-step lookup: the index table has one byte per id from 1001 on, and that byte picks a
  // 32-bit handler address. Id 1066 reads index byte 65.
  const auto handler = [&](u32 control) {
    return rd32(c, L::host_dialog_command_handlers + 4 * rd8(c, L::host_dialog_command_index + control - first_command));
  };
  const u32 target = handler(id);
  // The enum keeps the three player entries in a row, so n = 3 gives two_players + 1, which is
  // three_players. The order of those entries must stay.
  for (u32 n = 2; n <= 4; ++n)
    if (target == handler(radio_base + n)) return static_cast<HostCommand>(static_cast<int>(HostCommand::two_players) + n - 2);
  if (target == handler(create_button)) return HostCommand::create;
  const u32 player_name = handler(player_name_control), session_name = handler(session_name_control);
  if (target == player_name || target == session_name)
    return target == std::min(player_name, session_name) ? HostCommand::first_name : HostCommand::second_name;
  // Counts how many of the 83 ids reach each address, to find the block shared by the ids without
  // a task.
  std::map<u32, u32> ids_per_block;
  for (u32 index = 0; index <= last_command_index; ++index) ++ids_per_block[handler(first_command + index)];
  // The map runs through addresses in ascending order and a later one must have a greater count to
  // win, so the lowest address is taken on a tie.
  u32 most_used = target, most = 0;
  for (const auto& [address, count] : ids_per_block)
    if (count > most) most_used = address, most = count;
  if (target == most_used) return HostCommand::none;
  // What is left after these addresses are taken out can be the cancel and back blocks.
  std::vector<u32> known{handler(radio_base + 2), handler(radio_base + 3), handler(radio_base + 4),
                         handler(create_button), player_name, session_name, most_used};
  std::vector<u32> buttons;
  // Ids are walked upwards and an address is added once, so buttons[0] belongs to the lowest
  // remaining id. The walk ends when two are found.
  for (u32 index = 0; index <= last_command_index && buttons.size() < 2; ++index) {
    const u32 address = handler(first_command + index);
    if (std::find(known.begin(), known.end(), address) != known.end() ||
        std::find(buttons.begin(), buttons.end(), address) != buttons.end())
      continue;
    buttons.push_back(address);
  }
  if (!buttons.empty() && target == buttons[0]) return HostCommand::cancel;
  if (buttons.size() > 1 && target == buttons[1]) return HostCommand::back;
  return HostCommand::elsewhere;
}

// Shows the create button while both names are filled in (the player's name
// is read only when the session has one).
[[nodiscard]] bool show_create_button(CpuState& c, recomp::Routine self, u32 site, u32 dialog) {
  // GetDlgItemTextA also fills the shared name buffer that the create command uses later, so this
  // read has a purpose beyond the length. A false result means the guest call did not go on, and
  // the caller then returns at once without unwinding the frame.
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_GetDlgItemTextA,
                                     {dialog, session_name_control, L::network_session_name, name_read_limit},
                                     return_point(self, site)),
                 false);
  const u32 session_length = c.eax;
  u32 player_length = 0;
  if (session_length != 0) {
    GUEST_GO_ON_OR(recomp::call_import(c, L::import_GetDlgItemTextA,
                                       {dialog, player_name_control, L::network_player_name, name_read_limit},
                                       return_point(self, site + 1)),
                   false);
    player_length = c.eax;
  }
  // Site numbers stay fixed even when the player's name isn't read: a call with site 10 uses 12
  // and 13 here in both cases. Callers must therefore keep four sites free.
  GUEST_GO_ON_OR(recomp::call_import(c, L::import_GetDlgItem, {dialog, create_button}, return_point(self, site + 2)),
                 false);
  return recomp::call_import(c, L::import_ShowWindow,
                             {c.eax, session_length != 0 && player_length != 0 ? sw_show : sw_hide},
                             return_point(self, site + 3));
}

}  // namespace

void host_session_dialog_proc(CpuState& c) {
  constexpr recomp::Routine self = L::host_session_dialog_proc;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1), message = stack_argument(c, 2), w_param = stack_argument(c, 3);
  // The 128 bytes of locals lie above four saved registers, so they start at ESP + 16: two sizes
  // of 4 bytes, 40 bytes for the narrow text and 80 for the 16-bit text.
  c.esp -= 128;
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edi);
  const u32 player_name_size = c.esp + 16, session_name_size = c.esp + 20, connection_text = c.esp + 24,
            connection_wide = c.esp + 64;
  // Registers come back in the reverse order of their pushes, then the locals are dropped. The 16
  // removes the four arguments of a dialog procedure.
  const auto leave = [&](u32 result) {
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.esp += 128;
    c.eax = result;
    recomp::guest_return(c, 16);
  };
  const auto end = [&](u32 site, u32 result) { return end_network_dialog(c, self, site, dialog, result, 0); };

  if (message == wm_init_dialog) {
    const i32 limit = get(c, L::connection_player_limit);
    i32 players = static_cast<i32>(get(c, L::SavedPlayerCount));
    // The lowered count is written back too, so a saved 4 on a connection that allows 3 becomes 3
    // from here on.
    if (limit < players) {
      players = limit;
      put(c, L::SavedPlayerCount, static_cast<u32>(players));
    }
    // Buttons are hidden from the top: a limit of 3 hides the one for four players, a limit of 2
    // also the one for three.
    if (limit < 4) {
      GUEST_CALL_IMPORT(c, L::import_GetDlgItem, return_point(self, 1), dialog, last_player_radio);
      GUEST_CALL_IMPORT(c, L::import_ShowWindow, return_point(self, 2), c.eax, sw_hide);
      if (limit < 3) {
        GUEST_CALL_IMPORT(c, L::import_GetDlgItem, return_point(self, 3), dialog, last_player_radio - 1);
        GUEST_CALL_IMPORT(c, L::import_ShowWindow, return_point(self, 4), c.eax, sw_hide);
      }
    }
    GUEST_CALL_IMPORT(c, L::import_CheckRadioButton, return_point(self, 5), dialog, first_player_radio,
                      last_player_radio, radio_base + static_cast<u32>(players));
    // This value is what create_network_session later gets as its player count, so it must be set
    // even if no radio button is clicked.
    put(c, L::network_game_type, static_cast<u32>(players));
    wr32(c, player_name_size, name_field_size);
    wr32(c, session_name_size, name_field_size);
    // Both buffers start as empty texts, since the settings may be closed or hold no names.
    wr8(c, L::network_player_name, 0);
    wr8(c, L::network_session_name, 0);
    if (get(c, L::NetworkKey) != 0) {
      GUEST_CALL_CDECL(c, L::read_network_value, return_point(self, 6), L::player_name_value_name,
                       L::network_player_name, player_name_size);
      if (c.eax == 0) {
        wr8(c, L::network_player_name + name_field_size - 1, 0);  // the name stays in its field
        GUEST_CALL_IMPORT(c, L::import_SetDlgItemTextA, return_point(self, 7), dialog, player_name_control,
                          L::network_player_name);
      }
      GUEST_CALL_CDECL(c, L::read_network_value, return_point(self, 8), L::session_name_value_name,
                       L::network_session_name, session_name_size);
      if (c.eax == 0) {
        wr8(c, L::network_session_name + name_field_size - 1, 0);
        GUEST_CALL_IMPORT(c, L::import_SetDlgItemTextA, return_point(self, 9), dialog, session_name_control,
                          L::network_session_name);
      }
    }
    // The button's state is worked out after the remembered names are in the controls, because it
    // is read from the controls themselves.
    if (!show_create_button(c, self, 10, dialog)) return;
    return leave(1);
  }
  const u32 id = w_param & 0xFFFF;
  // The subtraction is unsigned, so an id below 1001 wraps to a huge number and is refused by the
  // same comparison as one above 1083.
  if (message != wm_command || id - first_command > last_command_index) return leave(0);

  const HostCommand command = host_command(c, id);
  switch (command) {
    case HostCommand::two_players:
    case HostCommand::three_players:
    case HostCommand::four_players: {
      // Turns the enum entry back into a count: three_players is one past two_players and gives 3,
      // whose radio button is 1066.
      const u32 players = 2 + static_cast<u32>(command) - static_cast<u32>(HostCommand::two_players);
      GUEST_CALL_IMPORT(c, L::import_SendDlgItemMessageA, return_point(self, 14), dialog, radio_base + players,
                        bm_getcheck, 1, 0);
      // The count is stored when the button reports itself checked; otherwise the message is
      // answered with nothing changed.
      if (c.eax == 1) {
        put(c, L::network_game_type, players);
        put(c, L::SavedPlayerCount, players);
      }
      return leave(1);
    }
    case HostCommand::first_name:
    case HostCommand::second_name: {
      const bool first = command == HostCommand::first_name;
      // The high word of the parameter is the notice code and the low word the control: 0x030003E9
      // is a text change in control 1001.
      if ((w_param >> 16) != en_change) return leave(0);
      // The two name blocks do the same work but have their own return points and answers.
      if (!show_create_button(c, self, first ? 15 : 19, dialog)) return;
      return leave(first ? 1 : 0);
    }
    case HostCommand::cancel:
      put(c, L::NetworkStepResult, result_cancel);
      // The provider list and the network session are let go before the dialog ends; going back
      // keeps both.
      GUEST_CALL(c, L::free_provider_list_data, return_point(self, 23));
      GUEST_CALL(c, L::release_network_session, return_point(self, 24));
      if (!end(25, result_cancel)) return;
      return leave(1);
    case HostCommand::back:
      if (!end(27, result_back)) return;
      return leave(1);
    case HostCommand::create:
      // The settings are written before the session is tried, so the choices are remembered even
      // when creating it fails.
      if (get(c, L::NetworkKey) != 0) {
        GUEST_CALL_CDECL(c, L::guid_to_text, return_point(self, 29), L::chosen_connection_guid, connection_wide);
        GUEST_CALL_CDECL(c, L::wide_to_narrow, return_point(self, 30), connection_text, connection_wide,
                         connection_wide_size);
        GUEST_CALL_CDECL(c, L::write_network_text_b, return_point(self, 31), L::connection_value_name,
                         connection_text, connection_text_size);
        GUEST_CALL_CDECL(c, L::write_network_text, return_point(self, 32), L::player_name_value_name,
                         L::network_player_name, name_field_size);
        GUEST_CALL_CDECL(c, L::write_network_text, return_point(self, 33), L::session_name_value_name,
                         L::network_session_name, name_field_size);
      }
      // A result other than 0 is a failure and ends the dialog with result_again. The provider
      // list isn't freed on that path.
      GUEST_CALL_CDECL(c, L::create_network_session, return_point(self, 34), L::network_session_name,
                       get(c, L::network_game_type));
      if (c.eax != 0) {
        if (!end(35, result_again)) return;
        return leave(1);
      }
      // The local player is made after the session, and its failure is answered like that of the
      // session.
      GUEST_CALL_CDECL(c, L::create_network_player, return_point(self, 37), L::local_network_player.address,
                       L::network_player_name, 0, 0, 0);
      if (c.eax != 0) {
        if (!end(38, result_again)) return;
        return leave(1);
      }
      // Reached with both session and player in place, so the count is saved and the provider list
      // freed on success.
      GUEST_CALL(c, L::save_player_count, return_point(self, 40));
      GUEST_CALL(c, L::free_provider_list_data, return_point(self, 41));
      if (!end(42, result_go_on)) return;
      return leave(1);
    case HostCommand::none: return leave(0);
    case HostCommand::elsewhere: break;
  }
  // A block of the table that none of the above is: the code goes on there
  // with its registers saved and its locals in place.
  const u32 target =
      rd32(c, L::host_dialog_command_handlers + 4 * rd8(c, L::host_dialog_command_index + id - first_command));
  recomp::call_guest_address(c, target);
}

}  // namespace kolv
