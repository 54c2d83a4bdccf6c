// Dialogs answered by the automation script. In a scripted run nobody sits at
// the game window: at every turn of the dialog loop the dialog is printed as
// text when it has changed (and saved as a picture), the script's due steps
// run, and the control actions that its dialog steps queued are applied. When
// the script has nothing left to do while the dialog is open, the dialog is
// cancelled.
#pragma once

#include <optional>
#include <string>

#include "cpu/types.h"
#include "host/dialog_box/panel_layout.h"

namespace recomp {

struct CpuState;
struct MachineState;

// The kinds of a queued action.
inline constexpr u32 dialog_action_press = 0;  // click the control
inline constexpr u32 dialog_action_slide = 1;  // set a slider's position
inline constexpr u32 dialog_action_line = 2;   // choose a list box's line

// One control action of the script, waiting for its dialog's next turn.
struct DialogAction {
  u32 kind = dialog_action_press;
  u32 control_id = 0;  // compared with all 32 bits of a control's id
  u64 value = 0;       // slide: the position in the low 32 bits, as i32; line: the line index

  bool operator==(const DialogAction&) const = default;
};

// Appends the action to the innermost open dialog (the last one opened);
// false when no dialog is open.
bool queue_dialog_action(MachineState& machine, DialogAction action);

// What one scripted dialog run keeps from turn to turn. A nested dialog has
// its own.
struct ScriptedDialogRun {
  u32 template_id = 0;
  u32 handle = 0;                           // the dialog's window handle
  std::optional<DialogPanel> printed = {};  // the panel printed last; none before the first print
};

// One turn of a scripted dialog: prints the panel when it differs from the one
// printed last, runs the script's due steps and applies the actions queued on
// the dialog. True to begin the next turn; false when the script has nothing
// more to give and the dialog is to end with IDCANCEL (2).
bool scripted_dialog_turn(CpuState& c, ScriptedDialogRun& run, const DialogPanel& panel);

// The printed form of a panel: a "dialog" line with the quoted title, then
// one indented line per item.
std::string describe_dialog_panel(const DialogPanel& panel);

// The name that a dialog's picture is saved under: "dialog-" and the template
// id in lowercase hexadecimal.
std::string dialog_picture_name(u32 template_id);

}  // namespace recomp
