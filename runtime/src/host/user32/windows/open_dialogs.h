// The open modal dialogs as the window calls see them: ShowWindow hides and
// shows their controls, EnableWindow enables them, and SendMessageA hands
// messages for a dialog or a control to the dialog controls. The dialog
// runtime fills these records in.
#pragma once

#include <vector>

#include "cpu/types.h"
#include "host/dialog_box/dialog_template.h"

namespace recomp {

struct CpuState;

struct OpenDialog {
  std::vector<DialogControl> controls;  // in template order
  u32 handle = 0;
};

// A message for a dialog or one of its controls; a dialog's own handle
// matches no control and gives 0.
u32 handle_control_message(CpuState& c, u32 handle, u32 message, u32 w_param, u32 l_param);

}  // namespace recomp
