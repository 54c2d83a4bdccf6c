// What happens to a dialog's controls when the player (through the overlay)
// or the script uses them, and the user32 dialog functions that the game's
// dialog procedures call on them.
//
// Controls are named by their dialog's handle and their index in its
// controls. Each operation looks its dialog up again by the handle, because
// the guest calls it makes can open further dialogs (which moves the records)
// or end this one.
#pragma once

#include <cstddef>
#include <span>

#include "cpu/types.h"
#include "host/dialog_box/dialog_template.h"

namespace recomp {

struct CpuState;

namespace dialog_message {
inline constexpr u32 init_dialog = 0x0110;
inline constexpr u32 command = 0x0111;
inline constexpr u32 timer = 0x0113;
inline constexpr u32 horizontal_scroll = 0x0114;
inline constexpr u32 vertical_scroll = 0x0115;
}  // namespace dialog_message

inline constexpr u32 id_cancel = 2;          // IDCANCEL
inline constexpr u32 ws_group = 0x00020000;  // WS_GROUP
inline constexpr u32 lbs_notify = 0x0001;    // LBS_NOTIFY
inline constexpr u32 tbs_vert = 0x0002;      // TBS_VERT

// Calls the procedure of the first open dialog with the handle that hasn't
// ended, with (handle, message, wParam, lParam); when there is none, nothing
// is sent.
void send_to_dialog(CpuState& c, u32 dialog_handle, u32 message, u32 w_param, u32 l_param);

// The player's click: a check box or radio button with its own state changes
// it, then the dialog procedure gets WM_COMMAND with the control's id. Static
// texts, pictures, edit fields, list boxes and sliders take no clicks, nor do
// disabled or hidden controls.
void click_dialog_control(CpuState& c, u32 dialog_handle, std::size_t index);

// Checks radio button `index` and clears the other radio buttons of its
// group: from the nearest WS_GROUP control at or before it (or the first
// control) up to the next WS_GROUP control after it (or the end).
void select_radio_in_group(std::span<DialogControl> controls, std::size_t index);

// Moves the check of a radio group (control indices, in the order of the
// choice's options) by `step` from its checked button, clicking the first
// enabled button reached. With `wrap` the position runs round the group;
// without, it stops at either end.
void step_radio_choice(CpuState& c, u32 dialog_handle, std::span<const std::size_t> group, i32 step, bool wrap);

// Moves a track bar (the caller found it to be an enabled `Slider`) to the
// value held to its range; when it moved, the dialog gets WM_HSCROLL (or
// WM_VSCROLL for TBS_VERT) with SB_LINEDOWN or SB_LINEUP and then
// SB_ENDSCROLL.
void set_slider_position(CpuState& c, u32 dialog_handle, std::size_t index, i32 value);

// The closing SB_ENDSCROLL of a track bar's move.
void send_scroll_end(CpuState& c, u32 dialog_handle, u32 message, u32 control_handle);

// Selects a line of an enabled list box when the line exists; a list box with
// LBS_NOTIFY then tells the dialog with LBN_SELCHANGE.
void choose_list_line(CpuState& c, u32 dialog_handle, std::size_t index, u64 line);

namespace user32 {

void GetDlgItem(CpuState& c);
void SendDlgItemMessageA(CpuState& c);
void SetDlgItemTextA(CpuState& c);
void GetDlgItemTextA(CpuState& c);
void CheckRadioButton(CpuState& c);

}  // namespace user32

}  // namespace recomp
