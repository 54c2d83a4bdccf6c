/*
 * Answers messages sent to dialog controls by reading and changing the control records of the open
 * dialogs. handle_control_message finds the control, deals with text and font for every kind, and
 * passes the rest to the button, list or slider handler. A handler gives an empty optional for a
 * message it doesn't know, which leads to the printed line, so a message that is merely ignored
 * must still give a value. The handlers have no access to guest memory: strings are read before
 * and written outside them.
 */
#include "host/user32/windows/open_dialogs.h"

#include <algorithm>
#include <cstdio>

#include "cpu/cpu_state.h"
#include "cpu/guest_strings.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

namespace message {
inline constexpr u32 set_text = 0x000C;
inline constexpr u32 set_font = 0x0030;
inline constexpr u32 get_check = 0x00F0;
inline constexpr u32 set_check = 0x00F1;
inline constexpr u32 get_state = 0x00F2;
inline constexpr u32 set_state = 0x00F3;
inline constexpr u32 set_style = 0x00F4;
inline constexpr u32 add_string = 0x0180;
inline constexpr u32 insert_string = 0x0181;
inline constexpr u32 delete_string = 0x0182;
inline constexpr u32 reset_content = 0x0184;
inline constexpr u32 set_cursel = 0x0186;
inline constexpr u32 get_cursel = 0x0188;
inline constexpr u32 get_text = 0x0189;
inline constexpr u32 get_text_length = 0x018A;
inline constexpr u32 get_count = 0x018B;
inline constexpr u32 set_tab_stops = 0x0192;
inline constexpr u32 get_item_data = 0x0199;
inline constexpr u32 set_item_data = 0x019A;
// The track-bar numbers start at WM_USER (0x0400), a range that each window class uses for its own
// messages, so they mean something only once the control is known to be a slider.
inline constexpr u32 get_position = 0x0400;
inline constexpr u32 get_range_min = 0x0401;
inline constexpr u32 get_range_max = 0x0402;
inline constexpr u32 set_position = 0x0405;
inline constexpr u32 set_range = 0x0406;
inline constexpr u32 set_range_min = 0x0407;
inline constexpr u32 set_range_max = 0x0408;
// Every other track-bar message in this span is taken and answered with 0.
inline constexpr u32 first_other_slider_message = 0x0403;
// The span from 0x0403 also covers the set messages 0x0405 to 0x0408, so slider_message must match
// those before it tests the span.
inline constexpr u32 last_other_slider_message = 0x0420;
}  // namespace message

constexpr u32 lb_err = 0xFFFFFFFFu;
constexpr u32 bst_checked = 1;

// The characters of a text as the game's 8-bit strings hold them: control
// texts are well-formed UTF-8 (they come from the template's 16-bit units or
// from the game's Latin-1 strings), so every byte that isn't a continuation
// byte begins one character.
u32 guest_length(std::string_view text) {
  // An e with an acute accent is the bytes C3 A9: C3 & C0 is C0 and counts, A9 & C0 is 80 and
  // doesn't, so the text has length 1.
  return static_cast<u32>(
      std::count_if(text.begin(), text.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
}

bool is_list(const DialogControl& control) { return control.kind.type == ControlType::List; }
bool is_slider(const DialogControl& control) { return control.kind.type == ControlType::Slider; }

// The list message's line, when wParam names one.
ListItem* line_at(DialogControl& list, u32 w_param) {
  // The index is unsigned, so a guest's -1 arrives as 0xFFFFFFFF and gives nullptr like any other
  // index past the end. The pointer is good only until the lines change.
  return w_param < list.lines.size() ? &list.lines[w_param] : nullptr;
}

void clamp_slider_position(DialogControl& slider) { slider.slider_pos = clamp_slider_value(slider, slider.slider_pos); }

std::optional<u32> button_message(DialogControl& control, u32 msg, u32 w_param) {
  switch (msg) {
    case message::get_check:
    case message::get_state: return control.checked ? 1 : 0;
    // The low two bits hold the check state: 1 ticks the button, while 0, 2 and 3 all untick it,
    // since the record has only two states.
    case message::set_check: control.checked = (w_param & 3) == bst_checked; return 0;
    case message::set_state:
    // Taken without effect; returning 0 rather than nothing keeps them from being printed as
    // unknown.
    case message::set_style: return 0;
    default: return std::nullopt;
  }
}

// `text` holds the string already read from the guest and is moved from by the add and insert
// messages; for the others it is empty and unused.
std::optional<u32> list_message(DialogControl& list, u32 msg, u32 w_param, u32 l_param, std::string& text) {
  switch (msg) {
    case message::add_string:
      list.lines.push_back({std::move(text), 0});
      return static_cast<u32>(list.lines.size() - 1);
    case message::insert_string: {
      // An index past the end appends, and so does -1: with 3 lines, 0xFFFFFFFF gives 3, which is
      // also the answer.
      const std::size_t at = w_param < list.lines.size() ? w_param : list.lines.size();
      list.lines.insert(list.lines.begin() + static_cast<std::ptrdiff_t>(at), {std::move(text), 0});
      return static_cast<u32>(at);
    }
    case message::delete_string:
      if (w_param >= list.lines.size()) return lb_err;
      list.lines.erase(list.lines.begin() + w_param);
      // Dropped whichever line was deleted, because the stored index could now name a different
      // line or lie past the end.
      list.selection.reset();
      return static_cast<u32>(list.lines.size());
    case message::reset_content:
      list.lines.clear();
      list.selection.reset();
      return 0;
    case message::set_cursel:
      // A guest clears the selection by sending -1, which lands here; LB_ERR is the Win32 answer
      // to that as well.
      if (w_param >= list.lines.size()) {
        list.selection.reset();
        return lb_err;
      }
      list.selection = w_param;
      return w_param;
    case message::get_cursel: return list.selection ? static_cast<u32>(*list.selection) : lb_err;
    case message::get_text_length: {
      const ListItem* line = line_at(list, w_param);
      return line ? guest_length(line->text) : lb_err;
    }
    case message::get_count: return static_cast<u32>(list.lines.size());
    case message::set_tab_stops: return 1;  // tabs are always expanded to 8 characters
    case message::get_item_data: {
      const ListItem* line = line_at(list, w_param);
      return line ? line->data : lb_err;
    }
    case message::set_item_data: {
      ListItem* line = line_at(list, w_param);
      if (!line) return lb_err;
      line->data = l_param;
      return 0;
    }
    default: return std::nullopt;
  }
}

std::optional<u32> slider_message(DialogControl& slider, u32 msg, u32 l_param) {
  switch (msg) {
    case message::get_position: return static_cast<u32>(slider.slider_pos);
    case message::get_range_min: return static_cast<u32>(slider.slider_min);
    case message::get_range_max: return static_cast<u32>(slider.slider_max);
    case message::set_position: slider.slider_pos = clamp_slider_value(slider, static_cast<i32>(l_param)); return 0;
    case message::set_range:
      // Both halves are signed 16-bit values: an lParam of 0x0064FFF6 gives the minimum -10 and
      // the maximum 100. The old position may lie outside the new range, hence the clamp
      // afterwards.
      slider.slider_min = static_cast<i16>(l_param & 0xFFFF);
      slider.slider_max = static_cast<i16>(l_param >> 16);
      clamp_slider_position(slider);
      return 0;
    case message::set_range_min: slider.slider_min = static_cast<i32>(l_param); return 0;
    case message::set_range_max: slider.slider_max = static_cast<i32>(l_param); return 0;
    default:
      // Reached only by numbers without a case of their own, so the span can't swallow the
      // messages handled above.
      if (msg >= message::first_other_slider_message && msg <= message::last_other_slider_message) return 0;
      return std::nullopt;
  }
}

}  // namespace

i32 clamp_slider_value(const DialogControl& slider, i32 value) {
  const i32 low = slider.slider_min;
  // Keeps the upper limit from falling below the lower one: a range of 10 to 5 holds every value
  // at 10.
  const i32 high = std::max(slider.slider_min, slider.slider_max);
  if (value < low) return low;
  return value < high ? value : high;
}

OpenDialog* find_open_dialog(MachineState& m, u32 handle) {
  for (OpenDialog& dialog : m.open_dialogs)
    if (dialog.handle == handle) return &dialog;
  return nullptr;
}

// Dialogs that have ended but are still in the list are searched too. The pointer leads into the
// dialog's own vector, so it must not be kept across anything that adds or removes dialogs or
// controls.
DialogControl* find_dialog_control(MachineState& m, u32 control_handle) {
  for (OpenDialog& dialog : m.open_dialogs)
    for (DialogControl& control : dialog.controls)
      if (control.handle == control_handle) return &control;
  return nullptr;
}

std::optional<std::size_t> find_control_by_id(const OpenDialog& dialog, u32 id) {
  for (std::size_t i = 0; i < dialog.controls.size(); ++i)
    if (dialog.controls[i].id == id) return i;
  return std::nullopt;
}

u32 dialog_item_handle(MachineState& m, u32 dialog_handle, u32 id) {
  const OpenDialog* dialog = find_open_dialog(m, dialog_handle);
  if (!dialog) return 0;
  // Only the requested id is cut to 16 bits: 0x00010005 finds the control with id 5, while a
  // control whose stored id is above 0xFFFF is never found here.
  const std::optional<std::size_t> index = find_control_by_id(*dialog, id & 0xFFFF);
  return index ? dialog->controls[*index].handle : 0;
}

u32 handle_control_message(CpuState& c, u32 handle, u32 msg, u32 w_param, u32 l_param) {
  std::string text;
  // Only for these messages is lParam taken as the address of a string to read. For others it can
  // be a plain number, such as a slider position, and reading there would touch an unrelated
  // address.
  if (msg == message::set_text || msg == message::add_string || msg == message::insert_string)
    text = read_guest_string(c, l_param);

  DialogControl* control = find_dialog_control(*c.machine, handle);
  if (!control) return 0;

  if (msg == message::set_text) {
    control->text = std::move(text);
    return 1;
  }
  if (msg == message::set_font) return 0;

  std::optional<u32> result;
  if (control->kind.type == ControlType::Button) {
    result = button_message(*control, msg, w_param);
  } else if (is_list(*control)) {
    // Handled here and not in list_message because it writes to guest memory. The guest's buffer
    // must have room for the whole line, as no size is passed; the answer counts characters, not
    // UTF-8 bytes.
    if (msg == message::get_text) {
      const ListItem* line = line_at(*control, w_param);
      if (!line) return lb_err;
      write_guest_string(c, l_param, line->text);
      return guest_length(line->text);
    }
    result = list_message(*control, msg, w_param, l_param, text);
  } else if (is_slider(*control)) {
    result = slider_message(*control, msg, l_param);
  }
  // Empty when the handler didn't know the message or the control is of a kind without a handler;
  // both are printed below.
  if (result) return *result;

  std::printf("a %s control was sent message 0x%x (0x%x, 0x%x), which isn't known\n",
              format_control_kind(control->kind).c_str(), msg, w_param, l_param);
  std::fflush(stdout);
  return 0;
}

}  // namespace recomp
