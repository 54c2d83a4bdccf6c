// The open modal dialogs, innermost last, and the messages sent to their
// controls. There are no control windows: ShowWindow, EnableWindow,
// SendMessageA and the dialog functions all work on these records.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "cpu/types.h"
#include "host/dialog_box/dialog_template.h"
#include "host/dialog_box/scripted_dialogs.h"

namespace recomp {

struct CpuState;
struct MachineState;

struct OpenDialog {
  std::string title = {};                          // the template's title
  std::vector<DialogControl> controls = {};        // in template order
  std::vector<DialogAction> pending_actions = {};  // the script's, not applied yet
  bool ended = false;                              // EndDialog has named the dialog
  i32 result = 0;                                  // EndDialog's value
  u32 handle = 0;                                  // the dialog's window handle
  u32 procedure = 0;                               // guest address of the dialog procedure
};

// The first open dialog with the handle, ended or not; nullptr for none.
// Guest code can open and close dialogs, so a pointer is good only until the
// next guest call.
OpenDialog* find_open_dialog(MachineState& m, u32 handle);

// The first control with the handle, searching the open dialogs in order.
DialogControl* find_dialog_control(MachineState& m, u32 control_handle);

// The index of the dialog's first control with the id (all 32 bits); none
// when there is none.
std::optional<std::size_t> find_control_by_id(const OpenDialog& dialog, u32 id);

// The handle of the control with the low 16 bits of `id` in the first open
// dialog with the handle; 0 when there is none (GetDlgItem's answer).
u32 dialog_item_handle(MachineState& m, u32 dialog_handle, u32 id);

// The value held to a track bar's range: its minimum when below it, else at
// most max(minimum, maximum).
i32 clamp_slider_value(const DialogControl& slider, i32 value);

// A message sent to a control, with the control's answer. A dialog's own
// handle matches no control and gives 0; a message a control doesn't know is
// printed and answered with 0.
u32 handle_control_message(CpuState& c, u32 handle, u32 message, u32 w_param, u32 l_param);

}  // namespace recomp
