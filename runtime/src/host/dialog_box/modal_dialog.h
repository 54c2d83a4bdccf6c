// Modal dialog boxes. DialogBoxParamA builds the dialog from its template,
// puts it on the stack of open dialogs, sends its procedure WM_INITDIALOG and
// then loops on the game thread until EndDialog names it or no one can answer
// it. Every turn lays the controls out afresh as an overlay panel, fires the
// dialog's window timers and feeds the sound output; then the panel is shown
// in the game window and the player's input applied to the controls, or, in a
// scripted run, the script answers the dialog.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/dialog_box/panel_layout.h"

namespace recomp {

struct CpuState;
struct MachineState;

// The overlay services that a shown or scripted dialog reaches. The program
// uses the dialog view; tests put stand-ins here.
struct DialogHostServices {
  // Shows the panel for one frame and gives the player's events.
  std::function<std::vector<PanelEvent>(CpuState&, const DialogPanel&, PanelState&)> run_panel;
  // Saves a picture of the panel under a name, for scripted runs.
  std::function<void(MachineState&, const DialogPanel&, std::string_view name)> save_picture;
  // The host pointer for a dialog that is about to be shown.
  std::function<void(MachineState&)> begin_shown;
  // Gives the game window back once a shown dialog has ended.
  std::function<void(CpuState&, PanelState&)> end_shown;
};

DialogHostServices real_dialog_host_services();

// What the dialog loop uses; the real services unless a test replaced them.
extern DialogHostServices dialog_host_services;

// Runs the dialog of the template with the procedure until it ends: its
// EndDialog value, 2 (IDCANCEL) when it ends unanswered, 0xFFFFFFFF when the
// program has no such template.
u32 run_modal_dialog(CpuState& c, u32 template_id, u32 procedure, u32 init_param);

// Applies one of the overlay's events to the dialog's current controls;
// `panel` is the panel that the event's item indexes.
void apply_panel_event(CpuState& c, u32 dialog_handle, const DialogPanel& panel, const PanelEvent& event);

// Escape: the dialog procedure gets IDCANCEL and, if that didn't end the
// dialog, the one push button that can stand for Cancel is pressed.
void cancel_dialog(CpuState& c, u32 dialog_handle);

// Fires the dialog's window timers that are due at the current time.
void fire_dialog_timers(CpuState& c, u32 dialog_handle);

namespace user32 {

void DialogBoxParamA(CpuState& c);
void EndDialog(CpuState& c);

}  // namespace user32

}  // namespace recomp
