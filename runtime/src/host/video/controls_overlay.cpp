#include "host/video/controls_overlay.h"

#include "cpu/cpu_state.h"
#include "host/machine_state.h"

namespace recomp {

std::vector<PanelEvent> run_controls_panel(MachineState&, const DialogPanel&, PanelState&) { return {}; }

void save_panel_picture(MachineState&, const DialogPanel&, std::string_view) {}

void begin_dialog_overlay(MachineState& machine) {
  if (machine.video) machine.video->relative_mouse_mode = false;
}

// Nothing is held back without a display layer.
void end_dialog_overlay(CpuState&, PanelState& state) { state.held_events.clear(); }

}  // namespace recomp
