// The controls overlay: an open dialog's panel drawn over the game picture,
// with the player's keys, pointer and game pad turned into panel events.
//
// The overlay isn't drawn yet: without a window it shows nothing and gives no
// events, and with one showing or saving a panel stops the game with a
// message that says so.
#pragma once

#include <string_view>
#include <vector>

#include "host/dialog_box/panel_layout.h"

namespace recomp {

struct CpuState;
struct MachineState;

// Draws the panel for one frame over the game picture, presents it, reads the
// pending host events and gives the panel events they make. The state keeps
// the focus, the keys and buttons pressed while the panel is up and the host
// events held back for the game. Without a display state: no events.
std::vector<PanelEvent> run_controls_panel(MachineState& machine, const DialogPanel& panel, PanelState& state);

// Draws the panel off screen and writes it as "<output folder>/<name>.png",
// printing "dialog saved as <name>.png". Without a display state: nothing.
void save_panel_picture(MachineState& machine, const DialogPanel& panel, std::string_view name);

// Before a dialog is shown: relative pointer mode off (the game's next pointer
// motion turns it on again) and the host pointer shown.
void begin_dialog_overlay(MachineState& machine);

// After a shown dialog: the host pointer hidden, the presentation reset as the
// in-game menu leaves it, and the host events held back while the dialog was
// open handed to the game in their order.
void end_dialog_overlay(CpuState& c, PanelState& state);

}  // namespace recomp
