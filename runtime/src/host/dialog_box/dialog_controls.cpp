/*
 * Turns a click, a slider move or a list choice into a change of the control and the messages its
 * dialog procedure expects, and answers the user32 calls through which the game reads and alters
 * the same controls. Both sides work on the records in the machine's open dialogs. The player's
 * operations change the control first and send the message after, so the procedure already finds
 * the new state. Sending runs guest code that can move those records, so no pointer into them is
 * used after it.
 */
#include "host/dialog_box/dialog_controls.h"

#include <string>

#include "cpu/calls.h"
#include "cpu/import_rule.h"
#include "cpu/guest_strings.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// LBN_SELCHANGE travels in the high word of WM_COMMAND's wParam, above the control's id. The SB_
// codes are the whole wParam of a scroll message.
constexpr u32 lbn_selchange = 1;
constexpr u32 sb_lineup = 0;
constexpr u32 sb_linedown = 1;
constexpr u32 sb_endscroll = 8;

// The dialog's control at `index`, or nullptr when the dialog is gone or has
// fewer controls.
DialogControl* control_at(MachineState& m, u32 dialog_handle, std::size_t index) {
  OpenDialog* dialog = find_open_dialog(m, dialog_handle);
  if (!dialog || index >= dialog->controls.size()) return nullptr;
  // Points into the dialog's own vector, so it holds only until guest code runs.
  return &dialog->controls[index];
}

}  // namespace

void send_to_dialog(CpuState& c, u32 dialog_handle, u32 message, u32 w_param, u32 l_param) {
  for (const OpenDialog& dialog : c.machine->open_dialogs) {
    if (dialog.handle != dialog_handle || dialog.ended) continue;
    // The loop must end with this call: the procedure may open a dialog and so move the vector
    // being walked.
    call_guest_function(c, dialog.procedure, {dialog_handle, message, w_param, l_param});
    return;
  }
}

void click_dialog_control(CpuState& c, u32 dialog_handle, std::size_t index) {
  OpenDialog* dialog = find_open_dialog(*c.machine, dialog_handle);
  if (!dialog || index >= dialog->controls.size()) return;
  DialogControl& control = dialog->controls[index];
  if (control.disabled || control.hidden) return;
  switch (control.kind.type) {
    case ControlType::Button:
      // Without `own` the state is left as it is, for the dialog procedure to set when it gets the
      // command.
      if (control.kind.own && control.kind.button == ButtonKind::Check) control.checked = !control.checked;
      if (control.kind.own && control.kind.button == ButtonKind::Radio) select_radio_in_group(dialog->controls, index);
      break;
    case ControlType::Other: break;
    case ControlType::Words:
    case ControlType::Picture:
    case ControlType::Edit:
    case ControlType::List:
    case ControlType::Slider: return;
  }
  // The high word is BN_CLICKED, 0.
  send_to_dialog(c, dialog_handle, dialog_message::command, control.id & 0xFFFF, control.handle);
}

void select_radio_in_group(std::span<DialogControl> controls, std::size_t index) {
  if (index >= controls.size()) return;
  // With WS_GROUP on controls 2 and 5 and `index` 3, `first` walks back to 2 and `end` stops at 5,
  // so the group is 2 to 4.
  std::size_t first = index;
  while (first > 0 && !(controls[first].style & ws_group)) --first;
  // Starts one past `index`, so a button that carries WS_GROUP itself doesn't close its own group.
  std::size_t end = index + 1;
  while (end < controls.size() && !(controls[end].style & ws_group)) ++end;
  for (std::size_t i = first; i < end; ++i)
    if (is_button(controls[i].kind, ButtonKind::Radio)) controls[i].checked = i == index;
}

void step_radio_choice(CpuState& c, u32 dialog_handle, std::span<const std::size_t> group, i32 step, bool wrap) {
  const OpenDialog* dialog = find_open_dialog(*c.machine, dialog_handle);
  if (!dialog || group.empty()) return;
  const std::vector<DialogControl>& controls = dialog->controls;
  const auto n = static_cast<i64>(group.size());
  const auto checked = [&](i64 at) {
    const std::size_t i = group[static_cast<std::size_t>(at)];
    return i < controls.size() && controls[i].checked;
  };
  const auto enabled = [&](i64 at) {
    const std::size_t i = group[static_cast<std::size_t>(at)];
    return i < controls.size() && !controls[i].disabled;
  };

  // With nothing checked the start lies just outside the group, so a single step lands on an end:
  // of three buttons, step 1 goes from -1 to 0 and step -1 from 3 to 2.
  i64 position = step <= 0 ? n : -1;
  for (i64 at = 0; at < n; ++at) {
    if (checked(at)) {
      position = at;
      break;
    }
  }
  // At most one try per button, so a group with every button disabled ends without a click.
  for (i64 tries = 0; tries < n; ++tries) {
    if (wrap) {
      // Adding n keeps the result from being negative: with n 3, position 0 and step -1, the
      // remainder is -1 and the position becomes 2.
      position = ((position + step) % n + n) % n;
    } else {
      position += step;
      if (position < 0 || position >= n) return;
    }
    if (enabled(position)) return click_dialog_control(c, dialog_handle, group[static_cast<std::size_t>(position)]);
  }
}

void set_slider_position(CpuState& c, u32 dialog_handle, std::size_t index, i32 value) {
  DialogControl* slider = control_at(*c.machine, dialog_handle, index);
  if (!slider) return;
  const i32 position = clamp_slider_value(*slider, value);
  // The clamped value is compared, so pushing a slider that is already at its end sends nothing.
  if (position == slider->slider_pos) return;
  const bool grew = position > slider->slider_pos;
  slider->slider_pos = position;
  const u32 message = slider->style & tbs_vert ? dialog_message::vertical_scroll : dialog_message::horizontal_scroll;
  // Copied out because the first message can move or remove the slider's record, and the second
  // still needs the handle.
  const u32 handle = slider->handle;
  send_to_dialog(c, dialog_handle, message, grew ? sb_linedown : sb_lineup, handle);
  send_scroll_end(c, dialog_handle, message, handle);
}

void send_scroll_end(CpuState& c, u32 dialog_handle, u32 message, u32 control_handle) {
  send_to_dialog(c, dialog_handle, message, sb_endscroll, control_handle);
}

void choose_list_line(CpuState& c, u32 dialog_handle, std::size_t index, u64 line) {
  DialogControl* list = control_at(*c.machine, dialog_handle, index);
  if (!list || list->kind.type != ControlType::List || list->disabled || line >= list->lines.size()) return;
  list->selection = static_cast<std::size_t>(line);
  // For id 0x3EA the wParam is 0x103EA. Choosing the line already selected sends the notice again.
  if (list->style & lbs_notify)
    send_to_dialog(c, dialog_handle, dialog_message::command, (list->id & 0xFFFF) | lbn_selchange << 16, list->handle);
}

namespace user32 {

void GetDlgItem(CpuState& c) {
  const u32 dialog = stdcall_argument(c, 1);
  const u32 id = stdcall_argument(c, 2);
  // The 2 is the number of stdcall arguments, which the called function takes off the stack.
  finish_import(c, 2, dialog_item_handle(*c.machine, dialog, id));
}

void SendDlgItemMessageA(CpuState& c) {
  const u32 control = dialog_item_handle(*c.machine, stdcall_argument(c, 1), stdcall_argument(c, 2));
  const u32 message = stdcall_argument(c, 3);
  const u32 w_param = stdcall_argument(c, 4);
  const u32 l_param = stdcall_argument(c, 5);
  finish_import(c, 5, handle_control_message(c, control, message, w_param, l_param));
}

void SetDlgItemTextA(CpuState& c) {
  std::string text = read_guest_string(c, stdcall_argument(c, 3));
  const u32 handle = dialog_item_handle(*c.machine, stdcall_argument(c, 1), stdcall_argument(c, 2));
  DialogControl* control = handle ? find_dialog_control(*c.machine, handle) : nullptr;
  if (control) control->text = std::move(text);
  finish_import(c, 3, control ? 1 : 0);
}

void GetDlgItemTextA(CpuState& c) {
  const u32 handle = dialog_item_handle(*c.machine, stdcall_argument(c, 1), stdcall_argument(c, 2));
  const u32 buffer = stdcall_argument(c, 3);
  const u32 capacity = stdcall_argument(c, 4);
  const DialogControl* control = handle ? find_dialog_control(*c.machine, handle) : nullptr;
  // A capacity of 0 must leave here, since `capacity - 1` below would wrap round to 0xFFFFFFFF.
  if (!control || capacity == 0) return finish_import(c, 4, 0);
  // The game's buffer takes 8-bit text: what isn't ASCII is left out.
  std::string text;
  for (const char ch : control->text) {
    if (static_cast<unsigned char>(ch) >= 0x80) continue;
    // One place is kept for the closing zero: a capacity of 4 takes "Hel" from "Hello" and the
    // call returns 3.
    if (text.size() == capacity - 1) break;
    text.push_back(ch);
  }
  write_guest_string(c, buffer, text);
  finish_import(c, 4, static_cast<u32>(text.size()));
}

void CheckRadioButton(CpuState& c) {
  OpenDialog* dialog = find_open_dialog(*c.machine, stdcall_argument(c, 1));
  const u32 first = stdcall_argument(c, 2);
  const u32 last = stdcall_argument(c, 3);
  const u32 checked = stdcall_argument(c, 4);
  if (dialog) {
    // Goes by the range of ids, both ends included, not by WS_GROUP, and sends no message. With
    // ids 10 to 12 and `checked` 11, controls 10 and 12 are cleared.
    for (DialogControl& control : dialog->controls)
      if (control.id >= first && control.id <= last) control.checked = control.id == checked;
  }
  finish_import(c, 4, dialog ? 1 : 0);
}

}  // namespace user32
}  // namespace recomp
