/*
 * Carries out the guest's menu and accelerator imports. A handler reads its arguments from the
 * guest stack, works on the machine's menu or window state, and ends in finish_import with the
 * number of arguments to remove and the result. Menus are known by handle and items by command id;
 * TranslateAcceleratorA turns a key message into a command for the window procedure.
 */
#include "cpu/import_rule.h"
#include "host/user32/windows/menus.h"
#include "host/user32/windows/message_queue.h"
#include "host/user32/windows/window_handlers.h"
#include "cpu/guest_strings.h"
#include "host/machine_state.h"

namespace recomp::user32 {
namespace {

constexpr u32 mf_grayed_or_disabled = 0x03;
constexpr u32 mf_checked = 0x08;
constexpr u32 mf_by_position = 0x400;
constexpr u32 miim_state = 0x01;
constexpr u32 miim_type = 0x10;

// What LoadAcceleratorsA hands out: there is one accelerator table.
constexpr u32 accelerator_table_handle = 68;

// Accelerator flags: a virtual key, and the three modifiers.
constexpr u16 accelerator_virtual_key = 0x01;
// 0x01 + 0x04 + 0x08 + 0x10: the virtual-key bit and the three modifiers. Other bits of an entry's
// flags don't take part in the comparison.
constexpr u16 accelerator_key_and_modifiers = 0x1D;

}  // namespace

void LoadMenuA(CpuState& c) {
  MachineState& m = *c.machine;
  const u32 name = stdcall_argument(c, 2);
  const u32 handle = new_guest_handle(m.kernel32);
  // The handle is given out even when no menu could be loaded; it then has no entry in the map,
  // and lookups through it find nothing.
  if (std::optional<std::vector<MenuItem>> items = load_menu_resource(c, name)) m.menu.menus[handle] = std::move(*items);
  finish_import(c, 2, handle);
}

void SetMenu(CpuState& c) {
  WindowState& w = c.machine->window;
  w.window_menu = stdcall_argument(c, 2);
  // Setting menu 0 takes the menu away and also clears the flag.
  w.menu_pending_flag = w.window_menu != 0;
  finish_import(c, 2, 1);
}

void GetMenu(CpuState& c) { finish_import(c, 1, c.machine->window.window_menu); }

void DestroyMenu(CpuState& c) {
  c.machine->menu.menus.erase(stdcall_argument(c, 1));
  finish_import(c, 1, 1);
}

void EnableMenuItem(CpuState& c) {
  const u32 menu = stdcall_argument(c, 1);
  const u32 item = stdcall_argument(c, 2);
  const u32 flags = stdcall_argument(c, 3);
  // Flags 0 enable the item, 1 or 2 grey it. A call by position, such as flags 0x401, changes
  // nothing.
  if (!(flags & mf_by_position)) {
    if (MenuItem* found = find_menu_item(c.machine->menu, menu, item))
      found->greyed = (flags & mf_grayed_or_disabled) != 0;
  }
  finish_import(c, 3, 0);
}

void CheckMenuRadioItem(CpuState& c) {
  // The fifth argument, the flags, is removed but not read: the numbers are taken as command ids.
  check_menu_radio_items(c.machine->menu, stdcall_argument(c, 1), stdcall_argument(c, 2), stdcall_argument(c, 3),
                         stdcall_argument(c, 4));
  finish_import(c, 5, 1);
}

void SetMenuItemInfoA(CpuState& c) {
  const u32 menu = stdcall_argument(c, 1);
  const u32 item = stdcall_argument(c, 2);
  const u32 by_position = stdcall_argument(c, 3);
  const u32 info = stdcall_argument(c, 4);
  // Offsets in MENUITEMINFOA: fMask at 4, fState at 12, dwTypeData at 36. All three are read
  // before the mask says which of them count.
  const u32 mask = rd32(c, info + 4);
  const u32 state = rd32(c, info + 12);
  const u32 type_data = rd32(c, info + 36);
  MenuItem* found = by_position == 0 ? find_menu_item(c.machine->menu, menu, item) : nullptr;
  if (found) {
    if ((mask & miim_type) && type_data != 0) {
      // Both parts are replaced together, so a new text without a tab also empties the old
      // shortcut.
      auto [label, shortcut] = split_menu_text(read_guest_string(c, type_data));
      found->label = std::move(label);
      found->shortcut_text = std::move(shortcut);
    }
    if (mask & miim_state) {
      found->greyed = (state & mf_grayed_or_disabled) != 0;
      found->ticked = (state & mf_checked) != 0;
    }
  }
  finish_import(c, 4, 1);
}

void LoadAcceleratorsA(CpuState& c) {
  load_accelerator_table(c, stdcall_argument(c, 2));
  finish_import(c, 2, accelerator_table_handle);
}

void TranslateAcceleratorA(CpuState& c) {
  const u32 msg = stdcall_argument(c, 3);
  const u32 message = rd32(c, msg + 4);
  const u32 w_param = rd32(c, msg + 8);
  u32 result = 0;
  if (message == window_message::key_down || message == window_message::sys_key_down) {
    for (const AcceleratorEntry& entry : c.machine->menu.accelerator_table) {
      // Only keys without modifiers match: flags 0x09 (virtual key with Ctrl) are passed over,
      // while 0x81 masks to 0x01 and can match.
      if ((entry.flags & accelerator_key_and_modifiers) != accelerator_virtual_key || u32{entry.key} != w_param) continue;
      const u32 command = entry.command;  // the table may change inside the window procedure
      // The 1 in the high word marks a command from an accelerator: command 40 is sent as 0x10028.
      // The loop has to end right after the call, because a table loaded inside the window
      // procedure replaces the vector being walked.
      call_window_procedure(c, window_message::command, 0x10000u + command, 0);
      result = 1;
      break;
    }
  }
  finish_import(c, 3, result);
}

}  // namespace recomp::user32
