// The dialog procedures of the notices, the option boxes, the two-page list
// and the network level choice. Each answers the messages of its modal box:
// the game's cursor on WM_SETCURSOR, the controls filled on WM_INITDIALOG,
// the player's clicks on WM_COMMAND (and the sliders on WM_HSCROLL), and it
// ends its box with EndDialog and a repaint request to the game window. The
// larger procedures dispatch through the two-level case tables that follow
// them in the game's code: a byte table gives an entry number, the entry a
// handler address; the procedures tell the handlers apart by the messages
// and controls the table sends to them.
#include "dialogs_win/dialog_procedures.h"

#include <algorithm>
#include <map>
#include <span>
#include <vector>

namespace kolv {
namespace {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::stack_argument;

constexpr u32 wm_paint = 15, wm_set_cursor = 0x20, wm_init_dialog = 0x110, wm_command = 0x111, wm_hscroll = 0x114;
constexpr u32 class_cursor_index = 0xFFFFFFF4u;  // GCL_HCURSOR
constexpr u32 window_id_index = 0xFFFFFFF4u;     // GWL_ID
constexpr u32 lb_delete_string = 0x182, lb_set_cursel = 0x186, lb_get_cursel = 0x188, lb_get_text = 0x189,
              lb_set_tab_stops = 0x192;
constexpr u32 tbm_get_pos = 0x400, tbm_set_pos = 0x405, tbm_set_range = 0x406;
constexpr u32 bm_get_check = 0xF0, bm_set_check = 0xF1, bm_get_state = 0xF2;
constexpr u32 sw_hide = 0, sw_show = 5;
constexpr u32 list_box_selection_changed = 1;
constexpr u32 no_selection = 0xFFFFFFFFu;
constexpr u32 sound_on_bit = 0x100;

// The message case tables run from WM_SETCURSOR to WM_HSCROLL.
constexpr u32 first_table_message = wm_set_cursor, last_message_index = 0xF4;

// One activation of a dialog procedure: its four arguments and the result
// it will return. Each helper gives false when the guest stack went elsewhere
// during one of its calls (the procedure then returns at once).
struct DialogCall {
  CpuState& c;
  recomp::Routine self;
  u32 dialog, message, w_param, l_param;
  u32 result = 0;

  DialogCall(CpuState& state, recomp::Routine routine)
      : c(state),
        self(routine),
        dialog(stack_argument(state, 1)),
        message(stack_argument(state, 2)),
        w_param(stack_argument(state, 3)),
        l_param(stack_argument(state, 4)) {}

  u32 control_id() const { return w_param & 0xFFFF; }
  u32 at(u32 site) const { return return_point(self, site); }

  [[nodiscard]] bool import(recomp::Import i, u32 site, std::initializer_list<u32> arguments) {
    return recomp::call_import(c, i, arguments, at(site));
  }
  [[nodiscard]] bool call(recomp::Routine r, u32 site, std::initializer_list<u32> arguments = {}) {
    return recomp::call_guest_cdecl(c, r, arguments, at(site));
  }
  [[nodiscard]] bool set_cursor(u32 site) { return import(L::import_SetCursor, site, {get(c, L::GameCursorHandle)}); }
  // The game's cursor becomes the class cursor of a control.
  [[nodiscard]] bool class_cursor(u32 id, u32 site) {
    const u32 cursor = get(c, L::GameCursorHandle);
    GUEST_GO_ON_OR(import(L::import_GetDlgItem, site, {dialog, id}), false);
    return import(L::import_SetClassLongA, site + 1, {c.eax, class_cursor_index, cursor});
  }
  [[nodiscard]] bool class_cursors(std::initializer_list<u32> ids, u32 site) {
    for (const u32 id : ids) {
      GUEST_GO_ON_OR(class_cursor(id, site), false);
      site += 2;
    }
    return true;
  }
  [[nodiscard]] bool repaint(u32 site) {
    return import(L::import_SendMessageA, site, {get(c, L::MainWindowHandle), wm_paint, 0, 0});
  }
  // EndDialog with the result, then the repaint request to the game window.
  [[nodiscard]] bool end(u32 value, u32 site) {
    GUEST_GO_ON_OR(import(L::import_EndDialog, site, {dialog, value}), false);
    return repaint(site + 1);
  }
  [[nodiscard]] bool item_message(u32 id, u32 msg, u32 w, u32 l, u32 site) {
    return import(L::import_SendDlgItemMessageA, site, {dialog, id, msg, w, l});
  }
  [[nodiscard]] bool check_radio(u32 first, u32 last, u32 id, u32 site) {
    return import(L::import_CheckRadioButton, site, {dialog, first, last, id});
  }
  // A slider's range 0..maximum and its position.
  [[nodiscard]] bool set_slider(u32 id, u32 maximum, u32 position, u32 site) {
    GUEST_GO_ON_OR(import(L::import_GetDlgItem, site, {dialog, id}), false);
    GUEST_GO_ON_OR(item_message(id, tbm_set_range, 0, maximum << 16, site + 1), false);
    return item_message(id, tbm_set_pos, 1, position, site + 2);
  }
  // The id of the slider that sent WM_HSCROLL and its position (in EAX).
  [[nodiscard]] bool slider_moved(u32& id, u32 site) {
    GUEST_GO_ON_OR(import(L::import_GetWindowLongA, site, {l_param, window_id_index}), false);
    id = c.eax;
    return item_message(id, tbm_get_pos, 0, 0, site + 1);
  }
  bool done(u32 value) {
    result = value;
    return true;
  }
  void finish() {
    c.eax = result;
    recomp::guest_return(c, 16);
  }
};

// A two-level case table in the game's code: the value (a message or a
// control id) less the table's first value, compared unsigned with its last
// index, picks a byte that numbers an entry of the handler addresses.
struct CaseTable {
  u32 handlers;
  u32 index_table;
  u32 first;
  u32 last_index;

  bool holds(u32 value) const { return value - first <= last_index; }
  u32 handler(CpuState& c, u32 value) const { return rd32(c, handlers + 4 * rd8(c, index_table + (value - first))); }
};

// The message table's handlers are known by the messages they answer; any
// other handler of the table answers 0.
enum class MessageHandler { set_cursor, init_dialog, command, hscroll, other };
MessageHandler message_handler(CpuState& c, const CaseTable& table, u32 message) {
  const u32 handler = table.handler(c, message);
  if (handler == table.handler(c, wm_set_cursor)) return MessageHandler::set_cursor;
  if (handler == table.handler(c, wm_init_dialog)) return MessageHandler::init_dialog;
  if (handler == table.handler(c, wm_command)) return MessageHandler::command;
  if (handler == table.handler(c, wm_hscroll)) return MessageHandler::hscroll;
  return MessageHandler::other;
}

// What the command table binds to a control id. The handlers of the check
// boxes and radio groups are known by an id of their own controls; the
// handler that most ids of the table go to answers 0; of the two handlers
// left, the one that the lower id reaches accepts and the other cancels (the
// compiler lays the handlers out in the order of their lowest ids).
struct CommandHandler {
  enum Kind { control, accept, cancel, other, unknown } kind;
  u32 control_index;  // for `control`: the index in the procedure's list of control anchors
  u32 address;        // for `unknown`: the code the table names
};
CommandHandler command_handler(CpuState& c, const CaseTable& table, u32 id, std::span<const u32> control_anchors) {
  const u32 handler = table.handler(c, id);
  std::vector<u32> anchors;
  for (const u32 anchor : control_anchors) anchors.push_back(table.handler(c, anchor));
  for (u32 i = 0; i < anchors.size(); ++i)
    if (handler == anchors[i]) return {CommandHandler::control, i, handler};
  std::map<u32, u32> ids_per_handler;
  for (u32 index = 0; index <= table.last_index; ++index) ++ids_per_handler[table.handler(c, table.first + index)];
  u32 most_used = handler, most = 0;
  for (const auto& [address, count] : ids_per_handler)
    if (count > most) most_used = address, most = count;
  if (handler == most_used) return {CommandHandler::other, 0, handler};
  std::vector<u32> buttons;
  for (u32 index = 0; index <= table.last_index && buttons.size() < 2; ++index) {
    const u32 address = table.handler(c, table.first + index);
    if (address == most_used || std::find(anchors.begin(), anchors.end(), address) != anchors.end() ||
        std::find(buttons.begin(), buttons.end(), address) != buttons.end())
      continue;
    buttons.push_back(address);
  }
  if (!buttons.empty() && handler == buttons[0]) return {CommandHandler::accept, 0, handler};
  if (buttons.size() > 1 && handler == buttons[1]) return {CommandHandler::cancel, 0, handler};
  return {CommandHandler::unknown, 0, handler};
}

// A radio group of a settings dword: the setting is the checked button's
// offset from the first id.
struct RadioGroup {
  recomp::Global<u32> setting;
  u32 first, last;
};

}  // namespace

void notice_dialog_proc(CpuState& c) {
  recomp::function_entry(c, L::notice_dialog_proc);
  DialogCall d(c, L::notice_dialog_proc);
  if (d.message == wm_set_cursor) {
    if (!d.set_cursor(1)) return;
    d.done(1);
  } else if (d.message == wm_init_dialog) {
    if (!d.class_cursor(dialog_ids::notice_button, 2)) return;
    d.done(1);
  } else if (d.message == wm_command && d.control_id() == dialog_ids::notice_button) {
    if (!d.end(1, 4)) return;
    d.done(1);
  }
  d.finish();
}

void level_choice_dialog_proc(CpuState& c) {
  recomp::function_entry(c, L::level_choice_dialog_proc);
  DialogCall d(c, L::level_choice_dialog_proc);
  const auto show_entry = [&](u32 index, u32 site) {
    GUEST_GO_ON_OR(
        d.import(L::import_SendMessageA, site, {get(c, L::LevelListHandle), lb_get_text, index, L::data_file_path}),
        false);
    return d.import(L::import_SetDlgItemTextA, site + 1, {d.dialog, dialog_ids::level_name, L::data_file_path});
  };
  const auto send_choice = [&](u32 flag, u32 site) {
    return d.call(L::send_network_pair, site, {get(c, L::NetworkChoice), flag});
  };
  const auto run = [&]() -> bool {
    if (d.message == wm_set_cursor) {
      GUEST_GO_ON_OR(d.set_cursor(1), false);
      return d.done(1);
    }
    if (d.message == wm_init_dialog) {
      GUEST_GO_ON_OR(d.class_cursors({dialog_ids::level_list, 1021}, 2), false);
      GUEST_GO_ON_OR(d.import(L::import_GetDlgItem, 6, {d.dialog, dialog_ids::level_list}), false);
      put(c, L::LevelListHandle, c.eax);
      GUEST_GO_ON_OR(d.call(L::fill_level_list, 7), false);
      put(c, L::NetworkChoice, c.eax);
      GUEST_GO_ON_OR(d.import(L::import_SendMessageA, 8, {get(c, L::LevelListHandle), lb_set_cursel, 0, 0}), false);
      GUEST_GO_ON_OR(send_choice(0, 9), false);
      GUEST_GO_ON_OR(show_entry(0, 10), false);
      GUEST_GO_ON_OR(d.call(L::store_agreed_level, 12), false);
      return d.done(1);
    }
    if (d.message != wm_command) return d.done(0);
    if (d.l_param == get(c, L::LevelListHandle) && (d.w_param >> 16) == list_box_selection_changed) {
      GUEST_GO_ON_OR(d.import(L::import_SendMessageA, 13, {get(c, L::LevelListHandle), lb_get_cursel, 0, 0}), false);
      const u32 index = c.eax;
      if (index == no_selection) return d.done(1);
      GUEST_GO_ON_OR(d.call(L::level_at_list_index, 14, {index}), false);
      put(c, L::NetworkChoice, c.eax);
      GUEST_GO_ON_OR(show_entry(index, 15), false);
      GUEST_GO_ON_OR(send_choice(0, 17), false);
      return d.done(1);
    }
    if (d.control_id() == dialog_ids::level_cancel) {
      GUEST_GO_ON_OR(d.import(L::import_EndDialog, 18, {d.dialog, 0}), false);
      GUEST_GO_ON_OR(d.call(L::send_network_pair, 19, {level_choice_cancel_code, 1}), false);
      GUEST_GO_ON_OR(d.repaint(20), false);
      return d.done(1);
    }
    if (d.control_id() == dialog_ids::level_start) {
      GUEST_GO_ON_OR(d.call(L::check_session_incomplete, 21), false);
      if (c.eax != 0) {
        GUEST_GO_ON_OR(d.end(0, 22), false);
        return d.done(1);
      }
      GUEST_GO_ON_OR(d.end(1, 24), false);
      GUEST_GO_ON_OR(send_choice(1, 26), false);
      GUEST_GO_ON_OR(d.call(L::store_agreed_level, 27), false);
      return d.done(1);
    }
    return d.done(0);
  };
  if (run()) d.finish();
}

void list_dialog_proc(CpuState& c) {
  recomp::function_entry(c, L::list_dialog_proc);
  DialogCall d(c, L::list_dialog_proc);
  constexpr u32 tab_stop_widths[] = {104, 408, 832, 1280};
  constexpr u32 longest_page = 20;
  const auto run = [&]() -> bool {
    if (d.message == wm_set_cursor) {
      GUEST_GO_ON_OR(d.set_cursor(1), false);
      return d.done(1);
    }
    if (d.message == wm_init_dialog) {
      GUEST_GO_ON_OR(d.class_cursors({dialog_ids::level_list, dialog_ids::list_close}, 2), false);
      GUEST_GO_ON_OR(d.import(L::import_GetDlgItem, 6, {d.dialog, dialog_ids::level_list}), false);
      put(c, L::ListControlHandle, c.eax);
      GUEST_GO_ON_OR(d.import(L::import_GetDialogBaseUnits, 7, {}), false);
      const u32 unit = c.eax & 0xFFFF;
      // The four stops lie in the procedure's locals, passed by address.
      c.esp -= 16;
      const u32 stops = c.esp;
      for (u32 i = 0; i < 4; ++i) {
        c.eax = tab_stop_widths[i];
        c.edx = 0;
        recomp::divide_u32(c, unit);
        recomp::wr32(c, stops + 4 * i, c.eax);
      }
      GUEST_GO_ON_OR(d.import(L::import_SendMessageA, 8, {get(c, L::ListControlHandle), lb_set_tab_stops, 4, stops}),
                     false);
      c.esp += 16;
      put(c, L::ListPageStart, 0);
      GUEST_GO_ON_OR(recomp::call_guest(c, L::fill_list_page, d.at(9)), false);
      return d.done(1);
    }
    if (d.message != wm_command) return d.done(0);
    if (d.control_id() == dialog_ids::list_close) {
      GUEST_GO_ON_OR(d.end(1, 10), false);
      return d.done(1);
    }
    if (d.control_id() == dialog_ids::list_switch_page) {
      for (u32 i = longest_page + 1; i-- > 0;) {
        GUEST_GO_ON_OR(d.import(L::import_SendMessageA, 12, {get(c, L::ListControlHandle), lb_delete_string, i, 0}),
                       false);
      }
      put(c, L::ListPageStart, get(c, L::ListPageStart) == 0 ? static_cast<i32>(longest_page) : 0);
      GUEST_GO_ON_OR(recomp::call_guest(c, L::fill_list_page, d.at(13)), false);
      return d.done(1);
    }
    GUEST_GO_ON_OR(d.set_cursor(14), false);
    return d.done(1);
  };
  if (run()) d.finish();
}

void sound_options_dialog_proc(CpuState& c) {
  constexpr recomp::Routine self = L::sound_options_dialog_proc;
  recomp::function_entry(c, self);
  DialogCall d(c, self);
  constexpr u32 music_slider = 1030, effects_slider = 1029, option_box = 1089, music_box = 1069, effects_box = 1068;
  constexpr u32 slider_maximum = 15;
  const CaseTable messages{L::sound_dialog_message_handlers, L::sound_dialog_message_index, first_table_message,
                           last_message_index};
  const CaseTable commands{L::sound_dialog_command_handlers, L::sound_dialog_command_index, 1022, 91};
  // The check boxes' handlers, known by their controls.
  constexpr u32 switch_anchors[] = {music_box, effects_box};
  enum : u32 { music_switch, effects_switch };
  const auto level_position = [](u32 setting) { return (setting >> 3) & 0x1F; };
  const auto music_volume = [&](u32 site) {
    return d.call(L::set_midi_volume, site, {(get(c, L::audio_settings) & 0xFF) << 9});
  };

  const auto init = [&]() -> bool {
    GUEST_GO_ON_OR(d.set_slider(music_slider, slider_maximum, level_position(get(c, L::audio_settings)), 2), false);
    GUEST_GO_ON_OR(d.set_slider(effects_slider, slider_maximum, level_position(get(c, L::effects_settings)), 5), false);
    GUEST_GO_ON_OR(d.item_message(option_box, bm_set_check, get(c, L::cue_off_option) == 0 ? 1u : 0u, 0, 8), false);
    GUEST_GO_ON_OR(d.item_message(music_box, bm_set_check, (get(c, L::audio_settings) >> 8) & 1, 0, 9), false);
    GUEST_GO_ON_OR(d.item_message(effects_box, bm_set_check, (get(c, L::effects_settings) >> 8) & 1, 0, 10), false);
    const u32 show = get(c, L::midi_volume_supported) != 0 ? sw_show : sw_hide;
    GUEST_GO_ON_OR(d.import(L::import_GetDlgItem, 11, {d.dialog, music_slider}), false);
    GUEST_GO_ON_OR(d.import(L::import_ShowWindow, 12, {c.eax, show}), false);
    GUEST_GO_ON_OR(d.class_cursors({1021, 1022, effects_slider, music_slider}, 13), false);
    return d.done(1);
  };
  const auto hscroll = [&]() -> bool {
    u32 id = 0;
    GUEST_GO_ON_OR(d.slider_moved(id, 21), false);
    const u32 position = c.eax;
    if (id == music_slider) {
      put(c, L::audio_settings, (get(c, L::audio_settings) & sound_on_bit) | (position << 3));
      if ((get(c, L::audio_settings) & sound_on_bit) != 0) GUEST_GO_ON_OR(music_volume(23), false);
    } else {
      put(c, L::effects_settings, (get(c, L::effects_settings) & sound_on_bit) | (position << 3));
    }
    return d.done(0);
  };
  const auto switch_from_box = [&](recomp::Global<u32> setting, u32 box, u32 site) -> bool {
    GUEST_GO_ON_OR(d.item_message(box, bm_get_state, 0, 0, site), false);
    put(c, setting, (get(c, setting) & 0xFF) | ((c.eax & 1) != 0 ? sound_on_bit : 0));
    return true;
  };
  const auto command = [&]() -> bool {
    if (!commands.holds(d.control_id())) return d.done(0);
    const CommandHandler h = command_handler(c, commands, d.control_id(), switch_anchors);
    switch (h.kind) {
      case CommandHandler::accept: {
        GUEST_GO_ON_OR(d.item_message(option_box, bm_get_check, 0, 0, 30), false);
        const u8 option = static_cast<u8>(c.eax != 0 ? 0 : 255);
        put(c, L::cue_off_option, option);
        put(c, L::short_cue_set_option, option);
        GUEST_GO_ON_OR(d.call(L::write_setting, 31), false);
        GUEST_GO_ON_OR(d.end(1, 32), false);
        return d.done(1);
      }
      case CommandHandler::cancel:
        GUEST_GO_ON_OR(d.end(0, 34), false);
        return d.done(1);
      case CommandHandler::control:
        break;
      case CommandHandler::other:
        return d.done(0);
      case CommandHandler::unknown:
        recomp::call_guest_address(c, h.address);
        return false;
    }
    if (h.control_index == music_switch) {
      GUEST_GO_ON_OR(switch_from_box(L::audio_settings, music_box, 36), false);
      if ((get(c, L::audio_settings) & sound_on_bit) != 0) {
        GUEST_GO_ON_OR(d.call(L::update_music_state, 37, {0}), false);
      } else {
        GUEST_GO_ON_OR(d.call(L::pause_or_stop_music, 38, {0}), false);
      }
      return d.done(1);
    }
    GUEST_GO_ON_OR(switch_from_box(L::effects_settings, effects_box, 39), false);
    return d.done(1);
  };

  const auto run = [&]() -> bool {
    if (!messages.holds(d.message)) return d.done(0);
    switch (message_handler(c, messages, d.message)) {
      case MessageHandler::set_cursor:
        GUEST_GO_ON_OR(d.set_cursor(1), false);
        return d.done(1);
      case MessageHandler::init_dialog:
        return init();
      case MessageHandler::command:
        return command();
      case MessageHandler::hscroll:
        return hscroll();
      case MessageHandler::other:
        break;
    }
    return d.done(0);
  };
  if (run()) d.finish();
}

void game_options_dialog_proc(CpuState& c) {
  constexpr recomp::Routine self = L::game_options_dialog_proc;
  recomp::function_entry(c, self);
  DialogCall d(c, self);
  constexpr u32 slider_a = 1069, slider_b = 1070, slider_maximum = 3;
  const CaseTable messages{L::options_dialog_message_handlers, L::options_dialog_message_index, first_table_message,
                           last_message_index};
  const CaseTable commands{L::options_dialog_command_handlers, L::options_dialog_command_index, 1017, 84};
  const RadioGroup groups[] = {
      {L::options_choice_a, 1017, 1019}, {L::options_switch_a, 1024, 1025}, {L::options_choice_b, 1090, 1092},
      {L::options_choice_c, 1093, 1095}, {L::options_switch_b, 1096, 1097}, {L::options_switch_c, 1098, 1099},
      {L::options_switch_d, 1100, 1101},
  };
  // Each group's handler is known by the group's first button.
  constexpr u32 group_anchors[] = {1017, 1024, 1090, 1093, 1096, 1098, 1100};
  // The order in which WM_INITDIALOG checks the groups' buttons.
  constexpr u32 init_order[] = {2, 3, 4, 5, 6, 0, 1};

  const auto init = [&]() -> bool {
    GUEST_GO_ON_OR(d.set_slider(slider_a, slider_maximum, get(c, L::options_slider_a), 2), false);
    GUEST_GO_ON_OR(d.set_slider(slider_b, slider_maximum, get(c, L::options_slider_b), 5), false);
    for (const u32 g : init_order) {
      const RadioGroup& group = groups[g];
      GUEST_GO_ON_OR(d.check_radio(group.first, group.last, group.first + get(c, group.setting), 8), false);
    }
    GUEST_GO_ON_OR(d.class_cursors({1021, 1022, slider_a, slider_b}, 9), false);
    return d.done(1);
  };
  const auto hscroll = [&]() -> bool {
    u32 id = 0;
    GUEST_GO_ON_OR(d.slider_moved(id, 21), false);
    if (id == slider_a) put(c, L::options_slider_a, c.eax);
    if (id == slider_b) put(c, L::options_slider_b, c.eax);
    return d.done(0);
  };
  const auto command = [&]() -> bool {
    const u32 id = d.control_id();
    if (!commands.holds(id)) return d.done(0);
    const CommandHandler h = command_handler(c, commands, id, group_anchors);
    if (h.kind == CommandHandler::accept || h.kind == CommandHandler::cancel) {
      GUEST_GO_ON_OR(d.end(h.kind == CommandHandler::accept ? 1 : 0, 30), false);
      return d.done(1);
    }
    if (h.kind == CommandHandler::other) return d.done(0);
    if (h.kind == CommandHandler::unknown) {
      recomp::call_guest_address(c, h.address);
      return false;
    }
    const RadioGroup& group = groups[h.control_index];
    put(c, group.setting, id - group.first);
    GUEST_GO_ON_OR(d.check_radio(group.first, group.last, id, 32), false);
    return d.done(1);
  };

  const auto run = [&]() -> bool {
    if (!messages.holds(d.message)) return d.done(0);
    switch (message_handler(c, messages, d.message)) {
      case MessageHandler::set_cursor:
        GUEST_GO_ON_OR(d.set_cursor(1), false);
        return d.done(1);
      case MessageHandler::init_dialog:
        return init();
      case MessageHandler::command:
        return command();
      case MessageHandler::hscroll:
        return hscroll();
      case MessageHandler::other:
        break;
    }
    return d.done(0);
  };
  if (run()) d.finish();
}

void delivery_mode_dialog_proc(CpuState& c) {
  constexpr recomp::Routine self = L::delivery_mode_dialog_proc;
  recomp::function_entry(c, self);
  DialogCall d(c, self);
  constexpr u32 first_mode = 1087, last_mode = 1089;
  const CaseTable commands{L::delivery_dialog_command_handlers, L::delivery_dialog_command_index, 1021, 68};
  constexpr u32 mode_anchor[] = {first_mode};
  const auto run = [&]() -> bool {
    if (d.message == wm_set_cursor) {
      GUEST_GO_ON_OR(d.set_cursor(1), false);
      return d.done(1);
    }
    if (d.message == wm_init_dialog) {
      GUEST_GO_ON_OR(d.check_radio(first_mode, last_mode, first_mode + get(c, L::delivery_mode), 2), false);
      GUEST_GO_ON_OR(d.class_cursors({1021, 1022}, 3), false);
      return d.done(1);
    }
    if (d.message != wm_command) return d.done(0);
    const u32 id = d.control_id();
    if (!commands.holds(id)) return d.done(0);
    const CommandHandler h = command_handler(c, commands, id, mode_anchor);
    switch (h.kind) {
      case CommandHandler::accept:
      case CommandHandler::cancel:
        GUEST_GO_ON_OR(d.end(h.kind == CommandHandler::accept ? 1 : 0, 7), false);
        return d.done(1);
      case CommandHandler::control:
        put(c, L::delivery_mode, id - first_mode);
        GUEST_GO_ON_OR(d.check_radio(first_mode, last_mode, id, 9), false);
        return d.done(1);
      case CommandHandler::other:
        return d.done(0);
      case CommandHandler::unknown:
        break;
    }
    recomp::call_guest_address(c, h.address);
    return false;
  };
  if (run()) d.finish();
}

// DirectPlay's player enumeration calls this once per player: the short
// name goes into the next of the four name buffers (cut to fit it, with its
// zero), and the local player's position in the order is noted. A player
// past the fourth is ignored; a player without a short name gets an empty
// name.
void add_player_name(CpuState& c) {
  recomp::function_entry(c, L::add_player_name);
  const u32 player = stack_argument(c, 1);
  const u32 name_record = stack_argument(c, 3);
  constexpr u32 short_name_offset = 8;
  const u32 count = get(c, L::PlayerNameCount);
  if (count < player_name_slots) {
    if (player == get(c, L::LocalPlayerId)) put(c, L::LocalPlayerPosition, count + 1);
    const u32 source = rd32(c, name_record + short_name_offset);
    const u32 destination = rd32(c, L::PlayerNamePointers + 4 * count);
    u32 length = 0;
    if (source != 0) {
      while (length + 1 < player_name_buffer_size && rd8(c, source + length) != 0) ++length;
      for (u32 i = 0; i < length; ++i) recomp::wr8(c, destination + i, rd8(c, source + i));
    }
    recomp::wr8(c, destination + length, 0);
    put(c, L::PlayerNameCount, count + 1);
  }
  c.eax = 1;
  recomp::guest_return(c, 20);
}

}  // namespace kolv
