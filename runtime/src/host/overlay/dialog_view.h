// The dialog view: an open dialog's panel (a title and a list of rows) shown
// as a Windows 95 style box centred on the picture over the last game frame,
// with the keyboard, the pointer and the game pad turned into panel events
// that the dialog loop applies to the real controls.
//
// One call of run_dialog_input is one pass: every pending host event, then
// one drawing. The focus and the presses made while the dialog is open are
// kept in the panel state from one pass to the next, so that a key pressed
// in one pass and released in a later one is acted on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/dialog_box/panel_layout.h"
#include "host/video/sdl_video.h"

namespace recomp {

struct CpuState;
struct HostVideo;
struct MachineState;

// The names the view's own code knows the panel records by.
using DialogView = DialogPanel;
using DialogRow = PanelItem;
using DialogInputState = PanelState;

// Where the box and its rows stand in the 640 x 480 picture.
struct DialogLayout {
  float x = 0, y = 0, width = 0, height = 0;
  std::size_t row_count = 0;
  float row_height = 0;
};

struct DialogRowRect {
  float x = 0, y = 0, w = 0, h = 0;
};

struct OptionPosition {
  float x = 0, width = 0;
  bool operator==(const OptionPosition&) const = default;
};

DialogLayout layout_dialog(const DialogView& view);
DialogRowRect dialog_row_rect(const DialogLayout& layout, std::size_t row);

// A choice's options side by side, the last ending 6 short of the row's end.
std::vector<OptionPosition> option_positions(const DialogLayout& layout, const std::vector<std::string>& options);

// The row under a point of the rows' band; none elsewhere.
std::optional<std::size_t> dialog_row_at(const DialogLayout& layout, float x, float y);

// What one event asks of the pass.
enum class DialogInput { used, defer, hotkey, quit };

// One event, its pointer position already in the picture's terms: the focus
// and presses updated in the state, the events it makes appended. The focus
// must already stand on a row (or the view be empty).
DialogInput dialog_event(DialogInputState& state, const DialogView& view, const sdl3::Event& event,
                         std::vector<PanelEvent>& out);

// The first focusable row when the focus is unset, out of range or on a row
// that can't take it (0 when no row can).
void settle_dialog_focus(DialogInputState& state, const DialogView& view);

void draw_dialog(HostVideo& video, const DialogView& view, const DialogLayout& layout, std::size_t focused);

// One pass. Nothing without a game window.
std::vector<PanelEvent> run_dialog_input(CpuState& c, const DialogView& view, DialogInputState& state);

// The view drawn once with its first focusable row focused and saved as
// "<name>.png" in the script's output folder ("dialog saved as <name>.png").
// Nothing without a game window, and nothing written with processor drawing.
void dump_dialog_picture(MachineState& machine, const DialogView& view, std::string_view name);

// Before a dialog is shown: relative pointer mode off (the game's next pointer
// motion turns it on again) and the host pointer shown.
void begin_dialog_overlay(MachineState& machine);

// After a shown dialog: the host pointer hidden, the next frame presented
// afresh, and the host events held back while the dialog was open handed to
// the game in their order.
void end_dialog_overlay(CpuState& c, DialogInputState& state);

}  // namespace recomp
