// Dialogs answered by the automation script: the control actions that the
// script's dialog steps queue on the open dialog.
#pragma once

#include "cpu/types.h"

namespace recomp {

struct MachineState;

// One queued action of the script.
struct DialogAction {
  u32 kind = 0;        // 0 press, 1 slide, 2 line
  u32 control_id = 0;  // compared with all 32 bits of the control's id
  u64 value = 0;       // slide: the new position (its low 32 bits as i32); line: the line index
};

// Appends the action to the innermost open dialog's pending actions and
// gives true; false when no dialog is open.
bool queue_dialog_action(MachineState& machine, DialogAction action);

}  // namespace recomp
