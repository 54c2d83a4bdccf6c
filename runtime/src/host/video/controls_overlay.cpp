/*
 * Handles the pointer around a modal dialog and replays the host events held back while it was
 * open. begin_dialog_overlay runs before the dialog and end_dialog_overlay after it, both sharing
 * the display state.
 */
#include "host/video/controls_overlay.h"

#include <cstring>

#include "base/panic.h"
#include "cpu/cpu_state.h"
#include "host/machine_state.h"
#include "host/video/host_input.h"

namespace recomp {

std::vector<PanelEvent> run_controls_panel(MachineState& machine, const DialogPanel&, PanelState&) {
  if (!machine.video) return {};
  panic("the runtime can't show dialog boxes in the window yet");
}

void save_panel_picture(MachineState& machine, const DialogPanel&, std::string_view) {
  if (!machine.video) return;
  panic("the runtime can't draw dialog boxes yet");
}

void begin_dialog_overlay(MachineState& machine) {
  if (!machine.video) return;
  HostVideo& v = *machine.video;
  set_relative_mouse(v, false);
  if (v.sdl.show_cursor) v.sdl.show_cursor();
}

void end_dialog_overlay(CpuState& c, PanelState& state) {
  MachineState& m = *c.machine;
  if (m.video) {
    HostVideo& v = *m.video;
    if (v.sdl.hide_cursor) v.sdl.hide_cursor();
    v.last_kind = shown_nothing_yet;
  }
  // The list leaves the state before the replay, so nothing handle_host_event does to the state
  // can disturb this loop.
  std::vector<HeldHostEvent> held = std::move(state.held_events);
  state.held_events.clear();
  for (const HeldHostEvent& record : held) {
    // Records keep raw bytes, so the copy gives the handler a properly aligned event.
    sdl3::Event event;
    std::memcpy(&event, record.bytes.data(), sizeof event);
    handle_host_event(c, event);
  }
}

}  // namespace recomp
