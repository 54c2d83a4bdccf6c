// The join-session dialog (template 161): the sessions that the search finds
// on the chosen connection are listed in a list view, one row per session
// with its name and the names of its players; the player chooses the player
// count, types a name, picks a row and joins.
#include <algorithm>
#include <map>
#include <vector>

#include "dialogs_win/join_dialog.h"
#include "dialogs_win/network_setup.h"

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;
using recomp::wr32;
using recomp::wr8;

// Runs the dialog that lists found network sessions and joins the one picked. Opening it searches
// once and then starts a thread that goes on searching; timer messages bring the list view up to
// date. The timer compares the found sessions with what is shown and either rebuilds the rows from
// the found table into the listed table or refreshes them in place. Joining uses the GUID from the
// listed table, so the selected row and that table belong together. The search thread is stopped
// before joining, cancelling or going back.
constexpr u32 wm_notify = 0x4E, wm_init_dialog = 0x110, wm_command = 0x111, wm_timer = 0x113;
constexpr u32 join_message_last_index = wm_timer - wm_notify;  // messages from WM_NOTIFY to WM_TIMER
constexpr u32 bm_get_check = 0xF0, en_change = 0x300;
constexpr u32 sw_hide = 0, sw_show = 5;
constexpr u32 no_connection_error = 0x887700AA;
constexpr u32 enum_players_session = 0x80;
// List view notices have negative codes; as an unsigned number this one is 0xFFFFFF9B, which
// allows a direct comparison with the 32-bit field.
constexpr u32 lvn_item_changed = static_cast<u32>(-101), lvis_selected = 2;
constexpr u32 no_row = 0xFFFFFFFF;

namespace list_view {
inline constexpr u32 set_image_list = 0x1003, set_item = 0x1006, insert_item = 0x1007, delete_item = 0x1008,
                     insert_column = 0x101B, get_item_text = 0x102D, set_item_text = 0x102E;
}
// LVITEM and LVCOLUMN, every field 32 bits.
namespace list_item {
inline constexpr u32 mask = 0, item = 4, sub_item = 8, state = 12, state_mask = 16, text = 20, text_max = 24,
                     image = 28, param = 32, size = 36;
}
namespace list_column {
inline constexpr u32 mask = 0, format = 4, width = 8, text = 12, text_max = 16, sub_item = 20, size = 24;
}
// NMLISTVIEW: the NMHDR (window, id, code), then the row and its states.
namespace list_notice {
// The sub-item at offset 16 isn't needed here, so the offsets skip from the row at 12 to the new
// state at 20.
inline constexpr u32 code = 8, item = 12, new_state = 20;
}

constexpr u32 player_name_control = 1026, join_button = 1083, session_list_control = 1085;
constexpr u32 first_radio = 1065, last_radio = 1067, radio_base = 1063;  // radio for n players = 1063 + n
// The command table covers the ids 1022 to 1083, so the last index is 61.
constexpr u32 first_command = 1022, command_last_index = join_button - first_command;
constexpr u32 player_name_size = 51, player_name_read = 50, provider_text_size = 39, wide_guid_bytes = 78;
constexpr u32 session_list_icon_full = 105, session_list_icon_open = 149;
constexpr u32 session_list_column_width = 544;
constexpr u32 session_list_item_param = 123;

// The listed table and its GUID table are separate arrays with the same row number, while a found
// record carries its GUID inside.
u32 listed_record(u32 row) { return L::listed_session_table + session_record_size * row; }
u32 listed_guid(u32 row) { return L::listed_session_guids + session_guid_size * row; }
u32 found_record(u32 slot) { return L::found_session_table + session_record_size * slot; }

// Gives the limit itself when no terminator comes before it, so the read stays within the limit.
u32 bounded_text_length(CpuState& c, u32 address, u32 limit) {
  u32 length = 0;
  while (length < limit && rd8(c, address + length) != 0) ++length;
  return length;
}

// The procedure's frame: 256 bytes of locals under the saved EBX, EBP, ESI
// and EDI. Offsets into the locals.
constexpr u32 join_locals_size = 256;
namespace join_local {
// The item structure takes 36 bytes from offset 4 to 40, and the 16-bit GUID text 78 bytes from 40
// to 118. A change of size must keep these areas apart.
inline constexpr u32 byte_count = 0, item = 4, wide_guid = 40, guid_text = 120;
}

// Carries the guest CPU state, the dialog window and the address of the locals through one
// message. A handler finishes by unwinding the frame through leave, or stops without doing so when
// a guest call returns false. After either, the caller must return at once and leave the stack
// alone.
class JoinDialog {
 public:
  explicit JoinDialog(CpuState& cpu) : c(cpu) {}

  static constexpr recomp::Routine self = L::join_session_dialog_proc;

  void open_frame() {
    c.esp -= join_locals_size;
    // The address is taken before the four pushes, which keeps it valid for offsets into the
    // locals whatever is saved below. find_frame gets the same address back by adding the 16 bytes
    // of those pushes.
    locals = c.esp;
    recomp::push32(c, c.ebx);
    recomp::push32(c, c.ebp);
    recomp::push32(c, c.esi);
    recomp::push32(c, c.edi);
  }
  // With ESP at the saved registers, as at the entry after EndDialog.
  void find_frame() { locals = c.esp + 16; }
  // Expects ESP at the saved EDI, so anything pushed since open_frame must be gone. Calling it
  // twice for one message would pop the caller's stack.
  void leave(u32 result) {
    c.edi = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.esp += join_locals_size;
    c.eax = result;
    recomp::guest_return(c, 16);
  }

  void run(u32 message, u32 w_param, u32 l_param);
  // The end of the failed start and of cancel after its EndDialog.
  void after_end_dialog();

 private:
  // Wraps an import call with a return point inside the dialog procedure. A false result has to be
  // passed up without further guest work.
  [[nodiscard]] bool import(recomp::Import i, u32 site, std::initializer_list<u32> arguments) {
    return recomp::call_import(c, i, arguments, return_point(self, site));
  }
  [[nodiscard]] bool call_cdecl(recomp::Routine r, u32 site, std::initializer_list<u32> arguments) {
    return recomp::call_guest_cdecl(c, r, arguments, return_point(self, site));
  }
  [[nodiscard]] bool session_list(u32 site) {
    return import(L::import_GetDlgItem, site, {dialog, session_list_control});
  }
  // Without a thread handle there is nothing to stop and the answer is true, so callers can go on
  // in the same way in both cases.
  [[nodiscard]] bool stop_search_if_running(u32 site) {
    if (get(c, L::session_search_thread_handle) == 0) return true;
    return recomp::call_guest(c, L::stop_session_search, return_point(self, site));
  }
  // Stores the result, ends the dialog and repaints the game's window.
  void end_dialog(u32 result, u32 site) {
    put(c, L::NetworkStepResult, result);
    if (!import(L::import_EndDialog, site, {dialog, 0})) return;
    // Uses the site after the one given, so callers must leave two numbers free: end_dialog(5, 66)
    // takes 66 and 67.
    if (!import(L::import_SendMessageA, site + 1, {get(c, L::main_window), network_dialog_repaint_message, 0, 0}))
      return;
    leave(1);
  }
  // Result 0: the provider list freed, the dialog ended and the session
  // objects released.
  void give_up(u32 site) {
    put(c, L::NetworkStepResult, 0);
    if (!call_cdecl(L::free_provider_list_data, site, {})) return;
    // The site is the distance from the procedure's start to join_session_dialog_after_end, not a
    // small number. It marks the place from which that separate routine can carry on with the same
    // frame.
    if (!import(L::import_EndDialog, L::join_session_dialog_after_end.address - self.address, {dialog, 0})) return;
    after_end_dialog();
  }
  // The player names of listed row `row` after its session name at the row
  // text, the suffix, and the first comma made a colon. Gives the image:
  // 0 for a full session, 1 for one with room.
  [[nodiscard]] bool describe_session(u32 row, u32 site, u32& image) {
    // The player count is zeroed before the enumeration and read after it. The caller must already
    // have put the session name in the row text and filled the listed GUID and record of this row.
    put(c, L::described_session_players, 0);
    if (!call_cdecl(L::enum_session_players, site,
               {listed_guid(row), L::on_session_player.address, 0, enum_players_session}))
      return false;
    append_session_text(c, L::session_row_text, L::session_row_suffix, session_row_text_size);
    if (!recomp::call_guest(c, L::mark_first_comma, return_point(self, site + 1))) return false;
    // The record's first field is compared with the players found: 4 of 4 gives image 0, 3 of 4
    // gives image 1. These numbers follow the order in which the icons are added to the image
    // lists.
    image = get(c, L::described_session_players) == rd32(c, listed_record(row)) ? 0 : 1;
    return true;
  }

  void init_dialog();
  void timer();
  void notify(u32 l_param);
  void command(u32 w_param);
  void radio(u32 players);
  void join();

  CpuState& c;
  u32 locals = 0;

 public:
  u32 dialog = 0;
};

// Shared by give_up and by the separate entry after EndDialog, so it relies on nothing but the
// frame address and the main window.
void JoinDialog::after_end_dialog() {
  if (!import(L::import_SendMessageA, 1, {get(c, L::main_window), network_dialog_repaint_message, 0, 0})) return;
  if (!recomp::call_guest(c, L::release_network_session, return_point(self, 2))) return;
  leave(1);
}

void JoinDialog::init_dialog() {
  const i32 limit = static_cast<i32>(get(c, L::connection_player_limit));
  // Saves the lowered count, as the radio button checked below is worked out from it: a count of 3
  // checks 1066.
  if (limit < static_cast<i32>(get(c, L::SavedPlayerCount))) put(c, L::SavedPlayerCount, limit);
  if (limit < 4) {
    if (!import(L::import_GetDlgItem, 10, {dialog, last_radio})) return;
    if (!import(L::import_ShowWindow, 11, {c.eax, sw_hide})) return;
    if (limit < 3) {
      if (!import(L::import_GetDlgItem, 12, {dialog, last_radio - 1})) return;
      if (!import(L::import_ShowWindow, 13, {c.eax, sw_hide})) return;
    }
  }
  if (!import(L::import_CheckRadioButton, 14,
              {dialog, first_radio, last_radio, radio_base + get(c, L::SavedPlayerCount)}))
    return;
  // Leaves an empty name in place if the settings aren't open.
  wr8(c, L::join_player_name, 0);
  if (get(c, L::NetworkKey) != 0) {
    // The size is handed over by address, so it needs a cell in guest memory and uses the first
    // local.
    const u32 count = locals + join_local::byte_count;
    wr32(c, count, player_name_size);
    if (!call_cdecl(L::read_network_value, 15, {L::player_name_value_name, L::join_player_name, count}))
      return;
    if (c.eax == 0 &&
        !import(L::import_SetDlgItemTextA, 16, {dialog, player_name_control, L::join_player_name}))
      return;
  }
  // The list's icons and column must be there before the first rows are added by the timer.
  if (!call_cdecl(L::set_up_session_list, 17, {dialog})) return;
  // A zero in the first field of a found record marks the end of the table, so clearing that field
  // of slot 0 empties it before the search fills it.
  put(c, L::found_session_count, 0);
  wr32(c, found_record(0), 0);
  // This first search runs within the dialog procedure itself. A lost connection is noticed here
  // and ends the dialog before a thread is started.
  if (!call_cdecl(L::enum_network_sessions, 18, {0, L::on_session_found.address, 0, 0})) return;
  if (c.eax == no_connection_error) return give_up(19);
  if (!import(L::import_SendMessageA, 20, {get(c, L::main_window), network_dialog_repaint_message, 0, 0})) return;
  // A handle left from before means a search thread exists already, and no second one is started.
  if (get(c, L::session_search_thread_handle) == 0) {
    // The stop flag and the window are set before CreateThread, since the new thread may run at
    // once and gets the address of the window value as its parameter.
    put(c, L::session_search_stop, 0);
    put(c, L::session_search_window, dialog);
    if (!import(L::import_CreateThread, 21,
                {0, 0, L::session_search_thread.address, L::session_search_window.address, 0,
                 L::session_search_thread_id.address}))
      return;
    put(c, L::session_search_thread_handle, c.eax);
  }
  leave(1);
}

// Remembers a row when its new state has the selected bit. A notice that a row has lost the
// selection leaves the remembered number as it is.
void JoinDialog::notify(u32 l_param) {
  if (rd32(c, l_param + list_notice::code) == lvn_item_changed &&
      (rd32(c, l_param + list_notice::new_state) & lvis_selected) != 0)
    put(c, L::selected_session_row, rd32(c, l_param + list_notice::item));
  leave(0);
}

// Works in two ways: a changed session table rebuilds the list, an unchanged one has its player
// names and icons renewed. The radio buttons also reach this through a timer message of their own.
void JoinDialog::timer() {
  if (!recomp::call_guest(c, L::session_table_changed, return_point(self, 30))) return;
  const u32 text = L::session_row_text;
  if (c.eax != 0) {
    // Rebuild: every found session becomes a row, inserted at the top.
    if (!call_cdecl(L::clear_session_list, 31, {dialog})) return;
    // Row numbers from before the rebuild no longer hold, so the selection is dropped and joining
    // does nothing until a row is picked again.
    put(c, L::selected_session_row, no_row);
    if (rd32(c, found_record(0)) != 0) {
      for (u32 row = 0; row < session_record_count; ++row) {
        const u32 found = found_record(row), listed = listed_record(row);
        // The listed GUID, first field and name are all copied before describe_session runs,
        // because it reads the GUID and the first field from the listed tables.
        for (u32 i = 0; i < session_guid_size; ++i)
          wr8(c, listed_guid(row) + i, rd8(c, found + session_record_guid + i));
        wr32(c, listed, rd32(c, found));
        copy_session_text(c, listed + session_record_name, found + session_record_name, session_record_name_size);
        // The row text starts as the bare session name; describe_session then extends it with the
        // players.
        copy_session_text(c, text, found + session_record_name, session_record_name_size);
        u32 image = 0;
        if (!describe_session(row, 32, image)) return;
        if (!call_cdecl(L::add_session_list_item, 34, {dialog, text, image})) return;
        // A full table has no end mark: the walk stops after its last slot.
        if (row + 1 == session_record_count || rd32(c, found_record(row + 1)) == 0) break;
        recomp::service_check(c);
      }
    }
  } else if (rd32(c, listed_record(0)) != 0) {
    // Refresh in place: the players of each listed row, its image and text.
    const u32 item = locals + join_local::item;
    // The row limit is tested first, so a full table without an end mark isn't read past its last
    // record.
    for (u32 row = 0; row < session_record_count && rd32(c, listed_record(row)) != 0; ++row) {
      wr32(c, item + list_item::sub_item, 0);
      wr32(c, item + list_item::text, text);
      wr32(c, item + list_item::text_max, session_row_text_size);
      if (!session_list(40)) return;
      if (!import(L::import_SendMessageA, 41, {c.eax, list_view::get_item_text, row, item})) return;
      // The row text is built anew from the listed name, so player names of the last refresh don't
      // pile up in it.
      copy_session_text(c, text, listed_record(row) + session_record_name, session_record_name_size);
      u32 image = 0;
      if (!describe_session(row, 42, image)) return;
      // The mask 2 makes LVM_SETITEM change the image alone. That message takes the row from the
      // structure, while the text message further down takes it from its own parameter.
      wr32(c, item + list_item::mask, 2);
      wr32(c, item + list_item::item, row);
      wr32(c, item + list_item::sub_item, 0);
      wr32(c, item + list_item::image, image);
      if (!session_list(44)) return;
      if (!import(L::import_SendMessageA, 45, {c.eax, list_view::set_item, 0, item})) return;
      wr32(c, item + list_item::sub_item, 0);
      wr32(c, item + list_item::text, text);
      if (!session_list(46)) return;
      if (!import(L::import_SendMessageA, 47, {c.eax, list_view::set_item_text, row, item})) return;
      recomp::service_check(c);
    }
  }
  // The pending mark is cleared after the rows are done, and on both ways through the timer.
  put(c, L::session_refresh_pending, 0);
  leave(1);
}

// A new player count changes which sessions are wanted, so the stored checksum is marked invalid
// and the selection dropped. Nothing changes when the button isn't the checked one.
void JoinDialog::radio(u32 players) {
  if (!import(L::import_SendDlgItemMessageA, 50, {dialog, radio_base + players, bm_get_check, 1, 0})) return;
  if (c.eax != 1) return leave(1);
  put(c, L::session_checksum_valid, 0);
  put(c, L::session_refresh_skip, 1);
  put(c, L::selected_session_row, no_row);
  put(c, L::SavedPlayerCount, players);
  // SendMessageA returns after the message is handled, so the list update runs to its end inside
  // this command. The new count and the marks must therefore be stored first.
  if (!import(L::import_SendMessageA, 51, {dialog, wm_timer, 0, 0})) return;
  leave(1);
}

void JoinDialog::join() {
  const u32 row = get(c, L::selected_session_row);
  // Joining without a picked row leaves the dialog open and the search running.
  if (row == no_row) return leave(1);
  // The search thread is stopped before the session is joined, so the two don't use the connection
  // at the same time.
  if (!stop_search_if_running(60)) return;
  if (get(c, L::NetworkKey) != 0) {
    const u32 wide = locals + join_local::wide_guid, narrow = locals + join_local::guid_text;
    // The chosen connection is stored as narrow text, hence the two steps through the 16-bit form
    // in the locals.
    if (!call_cdecl(L::guid_to_text, 61, {L::chosen_connection_guid, wide})) return;
    if (!call_cdecl(L::wide_to_narrow, 62, {narrow, wide, wide_guid_bytes})) return;
    if (!call_cdecl(L::write_network_text_b, 63, {L::connection_value_name, narrow, provider_text_size})) return;
    if (!call_cdecl(L::write_network_text, 64,
               {L::player_name_value_name, L::join_player_name, player_name_size}))
      return;
  }
  // The session is joined first and the local player made in it afterwards. Either failure ends
  // the dialog with 5, success with 1, and the provider list is freed on success.
  if (!call_cdecl(L::join_network_session, 65, {listed_guid(row)})) return;
  if (c.eax != 0) return end_dialog(5, 66);
  if (!call_cdecl(L::create_network_player, 68, {L::local_network_player.address, L::join_player_name, 0, 0, 0}))
    return;
  if (c.eax != 0) return end_dialog(5, 69);
  if (!call_cdecl(L::free_provider_list_data, 71, {})) return;
  end_dialog(1, 72);
}

// The command table's handlers are known by the controls they serve: the
// three radio buttons, the name and the join button by their own ids; the
// handler most ids go to answers 0; of the two handlers left, the one that
// the lower id reaches cancels and the other goes back.
void JoinDialog::command(u32 w_param) {
  const u32 id = w_param & 0xFFFF, index = id - first_command;
  // An id below 1022 wraps to a large unsigned index and is refused here together with those above
  // 1083.
  if (index > command_last_index) return leave(0);
  // The index byte for the control picks the handler address: control 1026 reads byte 4 of the
  // index table, and that byte times 4 is the offset into the addresses.
  const auto handler = [&](u32 control) {
    return rd32(c, L::join_dialog_command_handlers +
                       4 * rd8(c, L::join_dialog_command_index + (control - first_command)));
  };
  const u32 target = handler(id);
  for (u32 players = 2; players <= 4; ++players)
    if (target == handler(radio_base + players)) return radio(players);
  if (target == handler(player_name_control)) {
    // The join button is shown for a name of one or more characters. Other notices from the field
    // change nothing.
    if ((w_param >> 16) == en_change) {
      if (!import(L::import_GetDlgItemTextA, 52,
                  {dialog, player_name_control, L::join_player_name, player_name_read}))
        return;
      const u32 length = c.eax;
      if (!import(L::import_GetDlgItem, 53, {dialog, join_button})) return;
      if (!import(L::import_ShowWindow, 54, {c.eax, length != 0 ? sw_show : sw_hide})) return;
    }
    return leave(0);
  }
  if (target == handler(join_button)) return join();
  // Counts the ids of each handler over the whole table; the address with the most is the one that
  // answers 0.
  std::map<u32, u32> ids_per_handler;
  for (u32 control = first_command; control <= join_button; ++control) ++ids_per_handler[handler(control)];
  u32 most_used = target, most = 0;
  // Equal counts leave the lower address in place, as the map is in ascending order and a later
  // one must be greater.
  for (const auto& [address, count] : ids_per_handler)
    if (count > most) most_used = address, most = count;
  if (target == most_used) return leave(0);
  std::vector<u32> known{handler(radio_base + 2), handler(radio_base + 3), handler(radio_base + 4),
                         handler(player_name_control), handler(join_button), most_used};
  std::vector<u32> buttons;
  // Walks the ids upwards and keeps the first two addresses not yet known, so their order tells
  // cancel from back.
  for (u32 control = first_command; control <= join_button && buttons.size() < 2; ++control) {
    const u32 address = handler(control);
    if (std::find(known.begin(), known.end(), address) != known.end() ||
        std::find(buttons.begin(), buttons.end(), address) != buttons.end())
      continue;
    buttons.push_back(address);
  }
  if (!buttons.empty() && target == buttons[0]) {  // cancel
    // The thread has to be stopped before give_up frees the provider list and releases the session
    // objects.
    if (!stop_search_if_running(80)) return;
    return give_up(81);
  }
  if (buttons.size() > 1 && target == buttons[1]) {  // back
    if (!stop_search_if_running(82)) return;
    // Going back ends with 2 and, unlike cancel, keeps the provider list and the session objects.
    return end_dialog(2, 83);
  }
  recomp::call_guest_address(c, target);  // with the registers and the frame as the jump leaves them
}

// Picks the handler by comparing table addresses, so messages that share an address share a
// handler. It needs the frame open, as the branches end in leave.
void JoinDialog::run(u32 message, u32 w_param, u32 l_param) {
  // Messages below WM_NOTIFY wrap to a large unsigned index, so one comparison refuses both ends;
  // WM_TIMER has the last index, 197.
  const u32 index = message - wm_notify;
  if (index > join_message_last_index) return leave(0);
  const auto handler = [&](u32 m) {
    return rd32(c, L::join_dialog_message_handlers +
                       4 * rd8(c, L::join_dialog_message_index + (m - wm_notify)));
  };
  const u32 target = handler(message);
  if (target == handler(wm_notify)) return notify(l_param);
  if (target == handler(wm_init_dialog)) return init_dialog();
  if (target == handler(wm_command)) return command(w_param);
  if (target == handler(wm_timer)) return timer();
  // The message after WM_NOTIFY stands for those without a task, and its address is answered with
  // 0.
  if (target == handler(wm_notify + 1)) return leave(0);
  recomp::call_guest_address(c, target);
}

}  // namespace

void join_session_dialog_proc(CpuState& c) {
  recomp::function_entry(c, L::join_session_dialog_proc);
  const u32 dialog = stack_argument(c, 1), message = stack_argument(c, 2), w_param = stack_argument(c, 3),
            l_param = stack_argument(c, 4);
  JoinDialog d(c);
  d.dialog = dialog;
  // The arguments are read above, before this moves ESP and shifts their distance from it.
  d.open_frame();
  d.run(message, w_param, l_param);
}

// Picks up the dialog procedure after its EndDialog call. The frame is already on the stack, so it
// is located and not opened again, and after_end_dialog unwinds it.
void join_session_dialog_after_end(CpuState& c) {
  recomp::function_entry(c, L::join_session_dialog_after_end);
  JoinDialog d(c);
  d.find_frame();
  d.after_end_dialog();
}

void set_up_session_list_images(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_session_list_images;
  recomp::function_entry(c, self);
  const u32 list = stack_argument(c, 1);
  // Two lists of 32 by 32 pixels with room for two images are made, one for each icon view of the
  // control.
  GUEST_CALL_IMPORT(c, L::import_ImageList_Create, return_point(self, 1), 32, 32, 0, 2, 0);
  const u32 first = c.eax;
  GUEST_CALL_IMPORT(c, L::import_ImageList_Create, return_point(self, 2), 32, 32, 0, 2, 0);
  const u32 second = c.eax;
  u32 site = 3;
  // The order of the icons fixes their image numbers: the full icon becomes 0 and the open one 1,
  // as describe_session expects.
  for (const u32 icon_number : {session_list_icon_full, session_list_icon_open}) {
    GUEST_CALL_IMPORT(c, L::import_LoadIconA, return_point(self, site), get(c, L::instance_handle), icon_number);
    const u32 icon = c.eax;
    // The index 0xFFFFFFFF is -1 and appends the icon to the list. Each round uses four return
    // points, 3 to 6 and then 7 to 10.
    GUEST_CALL_IMPORT(c, L::import_ImageList_ReplaceIcon, return_point(self, site + 1), first, 0xFFFFFFFF, icon);
    GUEST_CALL_IMPORT(c, L::import_ImageList_ReplaceIcon, return_point(self, site + 2), second, 0xFFFFFFFF, icon);
    GUEST_CALL_IMPORT(c, L::import_DeleteObject, return_point(self, site + 3), icon);
    site += 4;
  }
  // The numbers 0 and 1 choose the normal and the small images of the list view.
  GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 11), list, list_view::set_image_list, 0, first);
  GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 12), list, list_view::set_image_list, 1, second);
  c.eax = 1;
  // Removes its one argument, so it must be called as stdcall, unlike the other list routines
  // here.
  recomp::guest_return(c, 4);
}

void insert_list_view_column(CpuState& c) {
  constexpr recomp::Routine self = L::insert_list_view_column;
  recomp::function_entry(c, self);
  const u32 index = stack_argument(c, 1), window = stack_argument(c, 2), text = stack_argument(c, 3),
            width = stack_argument(c, 4);
  // The column structure is built on the guest stack because the control reads it from guest
  // memory. It is given back before the return.
  c.esp -= list_column::size;
  const u32 column = c.esp;
  // The mask 7 joins format, width and text (1 + 2 + 4); the sub-item is written but not marked as
  // valid.
  wr32(c, column + list_column::mask, 7);
  wr32(c, column + list_column::format, 0);
  wr32(c, column + list_column::width, width);
  wr32(c, column + list_column::text, text);
  wr32(c, column + list_column::text_max, bounded_text_length(c, text, session_row_text_size));
  wr32(c, column + list_column::sub_item, 0);
  if (!recomp::call_import(c, L::import_SendMessageA, {window, list_view::insert_column, index, column},
                           return_point(self, 1)))
    return;
  c.esp += list_column::size;
  recomp::guest_return(c);
}

void set_up_session_list(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_session_list;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1);
  GUEST_CALL_IMPORT(c, L::import_GetDlgItem, return_point(self, 1), dialog, session_list_control);
  const u32 list = c.eax;
  GUEST_CALL_STDCALL(c, L::set_up_session_list_images, return_point(self, 2), list);
  const u32 language = get(c, L::language_number);
  // A language outside 1 to 5 gets the icons but no column, and the title table isn't read.
  if (language < 1 || language > 5) return recomp::guest_return(c);
  // The table's targets in the order of first mention: the first puts the
  // first title, the second the other.
  std::vector<u32> targets;
  // Collects the distinct addresses in table order. With entries A, B, A, A, B the list is A, B,
  // and language 2 then takes the second title.
  for (u32 i = 0; i < 5; ++i) {
    const u32 address = rd32(c, L::session_list_title_table + 4 * i);
    if (std::find(targets.begin(), targets.end(), address) == targets.end()) targets.push_back(address);
  }
  const u32 target = rd32(c, L::session_list_title_table + 4 * (language - 1));
  // A third distinct address is neither title and is carried on in the guest code instead.
  if (target != targets[0] && (targets.size() < 2 || target != targets[1]))
    return recomp::call_guest_address(c, target);
  const u32 title = target == targets[0] ? L::session_list_title_first : L::session_list_title_second;
  GUEST_CALL_CDECL(c, L::insert_list_view_column, return_point(self, 3), 0, list, title, session_list_column_width);
  recomp::guest_return(c);
}

// Adds one row at index 0 and returns the new row count in EAX. The text and image are passed in
// ready made.
void add_session_list_item(CpuState& c) {
  constexpr recomp::Routine self = L::add_session_list_item;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1), text = stack_argument(c, 2), image = stack_argument(c, 3);
  c.esp -= list_item::size;
  const u32 item = c.esp;
  // Text, image and parameter are marked as valid (1 + 2 + 4), so the state fields written below
  // aren't used by the control.
  wr32(c, item + list_item::mask, 7);
  wr32(c, item + list_item::item, 0);
  wr32(c, item + list_item::sub_item, 0);
  wr32(c, item + list_item::state, 0);
  wr32(c, item + list_item::state_mask, 0);
  wr32(c, item + list_item::text, text);
  wr32(c, item + list_item::text_max, bounded_text_length(c, text, session_row_text_size));
  wr32(c, item + list_item::image, image);
  wr32(c, item + list_item::param, session_list_item_param);
  if (!recomp::call_import(c, L::import_GetDlgItem, {dialog, session_list_control}, return_point(self, 1))) return;
  if (!recomp::call_import(c, L::import_SendMessageA, {c.eax, list_view::insert_item, 0, item},
                           return_point(self, 2)))
    return;
  c.esp += list_item::size;
  // The count is kept by hand and must follow each insertion, as clear_session_list relies on it
  // to find the rows.
  put(c, L::session_list_rows, get(c, L::session_list_rows) + 1);
  c.eax = get(c, L::session_list_rows);
  recomp::guest_return(c);
}

void clear_session_list(CpuState& c) {
  constexpr recomp::Routine self = L::clear_session_list;
  recomp::function_entry(c, self);
  const u32 dialog = stack_argument(c, 1);
  // Deletes from the last row to the first, so the remaining numbers don't shift: with 3 rows it
  // removes 2, 1 and 0. The count stays unchanged during the loop, since the row is worked out
  // from it.
  for (i32 i = 0; i < static_cast<i32>(get(c, L::session_list_rows)); ++i) {
    GUEST_CALL_IMPORT(c, L::import_GetDlgItem, return_point(self, 1), dialog, session_list_control);
    GUEST_CALL_IMPORT(c, L::import_SendMessageA, return_point(self, 2), c.eax, list_view::delete_item,
                      get(c, L::session_list_rows) - 1 - static_cast<u32>(i), 0);
    recomp::service_check(c);
  }
  put(c, L::session_list_rows, 0);
  recomp::guest_return(c);
}

// Changes the first comma in the shared row text and leaves later ones: "Game, Ann, Bob" becomes
// "Game: Ann, Bob". It must run after the player names have been added.
void mark_first_comma(CpuState& c) {
  recomp::function_entry(c, L::mark_first_comma);
  for (u32 i = 0; i < session_row_text_size; ++i) {
    if (rd8(c, L::session_row_text + i) == ',') {
      wr8(c, L::session_row_text + i, ':');
      break;
    }
  }
  recomp::guest_return(c);
}

}  // namespace kolv
