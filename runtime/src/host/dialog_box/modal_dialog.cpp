/*
 * Runs a modal dialog inside the game's own call. `run_modal_dialog` adds a record to the
 * machine's open dialogs, sends WM_INITDIALOG and loops until the record is marked ended, taking
 * input from the panel or the script. Panel events become operations on controls, whose messages
 * reach the dialog procedure, and EndDialog marks the record with a result that the loop picks up
 * on its next pass. A procedure can open another dialog, which nests a second loop, so records are
 * found by handle and not kept by pointer.
 */
#include "host/dialog_box/modal_dialog.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

#include "cpu/calls.h"
#include "cpu/import_rule.h"
#include "host/dialog_box/dialog_controls.h"
#include "host/dialog_box/scripted_dialogs.h"
#include "host/user32/windows/host_services.h"
#include "host/user32/windows/message_queue.h"
#include "host/overlay/dialog_view.h"
#include "host/machine_state.h"
#include "base/text.h"

namespace recomp {
namespace {

// The game reads this as -1, the failure result of DialogBoxParamA.
constexpr u32 no_template = 0xFFFFFFFFu;
constexpr u32 bs_defpushbutton = 1;

// Who answers the dialog: chosen once, after WM_INITDIALOG, and kept until it closes.
enum class Answer { shown, scripted, unanswerable };

bool is_push(const DialogControl& control) { return is_button(control.kind, ButtonKind::Push); }

// Held to the range of an i32.
i32 saturate(i64 value) {
  return static_cast<i32>(std::clamp<i64>(value, std::numeric_limits<i32>::min(), std::numeric_limits<i32>::max()));
}

// A Step on a track bar: a tenth of its range, at least 1.
void step_slider(CpuState& c, u32 dialog_handle, std::size_t index, i32 value) {
  const OpenDialog* dialog = find_open_dialog(*c.machine, dialog_handle);
  if (!dialog || index >= dialog->controls.size()) return;
  const DialogControl& slider = dialog->controls[index];
  if (slider.kind.type != ControlType::Slider || slider.disabled) return;
  // Widened before subtracting, as a range from a low negative to a high positive value would
  // overflow 32 bits. A range of 0 to 100 gives a step of 10, so a `value` of -2 moves the slider
  // by -20.
  i64 step = (i64{slider.slider_max} - slider.slider_min) / 10;
  // Short ranges divide to 0 or 1, and a maximum below the minimum gives 0 or less; they all move
  // by 1.
  if (step < 2) step = 1;
  set_slider_position(c, dialog_handle, index, saturate(slider.slider_pos + i64{value} * step));
}

void set_slider_value(CpuState& c, u32 dialog_handle, std::size_t index, i32 value) {
  const OpenDialog* dialog = find_open_dialog(*c.machine, dialog_handle);
  if (!dialog || index >= dialog->controls.size()) return;
  const DialogControl& slider = dialog->controls[index];
  // `set_slider_position` leaves the kind and the disabled state to its caller, so both are
  // checked here.
  if (slider.kind.type != ControlType::Slider || slider.disabled) return;
  set_slider_position(c, dialog_handle, index, value);
}

void print_line(const char* format, u32 template_id) {
  // `format` must hold exactly one conversion, and it must suit a u32.
  std::printf(format, template_id);
  std::fflush(stdout);
}

}  // namespace

DialogHostServices real_dialog_host_services() {
  return {
      .run_panel = run_dialog_input,
      .save_picture = dump_dialog_picture,
      .begin_shown = begin_dialog_overlay,
      .end_shown = end_dialog_overlay,
  };
}

// The loop calls through this variable at each use, so a member that is replaced takes effect at
// the next call.
DialogHostServices dialog_host_services = real_dialog_host_services();

void apply_panel_event(CpuState& c, u32 dialog_handle, const DialogPanel& panel, const PanelEvent& event) {
  // Taken before the item is looked at, so Cancel works on a panel without targets too.
  if (event.kind == PanelEventKind::Cancel) return cancel_dialog(c, dialog_handle);
  if (event.item >= panel.targets.size()) return;
  const PanelTarget& target = panel.targets[event.item];

  if (const auto* control = std::get_if<ControlTarget>(&target)) {
    switch (event.kind) {
      case PanelEventKind::Activate: return click_dialog_control(c, dialog_handle, control->control);
      case PanelEventKind::Step: return step_slider(c, dialog_handle, control->control, event.value);
      case PanelEventKind::SetValue: return set_slider_value(c, dialog_handle, control->control, event.value);
      default: return;
    }
  }
  if (const auto* group = std::get_if<RadioGroupTarget>(&target)) {
    switch (event.kind) {
      // Activating goes on to the next option and from the last back to the first, while a Step
      // stops at the ends.
      case PanelEventKind::Activate: return step_radio_choice(c, dialog_handle, group->controls, 1, true);
      case PanelEventKind::Step: return step_radio_choice(c, dialog_handle, group->controls, event.value, false);
      case PanelEventKind::Pick:
        if (event.option < group->controls.size())
          click_dialog_control(c, dialog_handle, group->controls[event.option]);
        return;
      default: return;
    }
  }
  if (const auto* line = std::get_if<ListLineTarget>(&target)) {
    if (event.kind == PanelEventKind::Activate) choose_list_line(c, dialog_handle, line->control, line->line);
  }
}

void cancel_dialog(CpuState& c, u32 dialog_handle) {
  send_to_dialog(c, dialog_handle, dialog_message::command, id_cancel, 0);
  // Looked up again because the procedure has just run; if it ended the dialog, no button is
  // pressed.
  const OpenDialog* dialog = find_open_dialog(*c.machine, dialog_handle);
  if (!dialog || dialog->ended) return;

  // The push buttons that can be pressed, without and with the default style.
  std::vector<std::size_t> plain, default_buttons;
  std::optional<std::size_t> ok_button;
  for (std::size_t i = 0; i < dialog->controls.size(); ++i) {
    const DialogControl& control = dialog->controls[i];
    if (!is_push(control)) continue;
    // The "&" is removed first, so "&OK" matches too. The first match is kept.
    if (!ok_button && equals_ignore_ascii_case(strip_mnemonics(control.text), "ok")) ok_button = i;
    if (control.disabled || control.hidden) continue;
    ((control.style & 0xF) == bs_defpushbutton ? default_buttons : plain).push_back(i);
  }
  // A lone default button is pressed; a default "OK" beside one plain "Back" gives "Back"; two
  // plain buttons and an "OK" give "OK". When no case fits, nothing is pressed and the dialog
  // stays open.
  if (plain.empty() && default_buttons.size() == 1)
    click_dialog_control(c, dialog_handle, default_buttons.front());
  else if (plain.size() == 1)
    click_dialog_control(c, dialog_handle, plain.front());
  else if (ok_button)
    click_dialog_control(c, dialog_handle, *ok_button);
}

void fire_dialog_timers(CpuState& c, u32 dialog_handle) {
  MachineState& m = *c.machine;
  const MonotonicClock::time_point now = window_host_services.now();
  // Due timers are collected before any is fired, because the guest code they run can set or
  // remove timers and so change the list being walked.
  std::vector<std::pair<u32, u32>> due;  // (id, timer procedure)
  for (WindowTimer& timer : m.window.window_timers) {
    if (timer.window != dialog_handle || timer.deadline > now) continue;
    // Counted from now and not from the old deadline, so a late timer fires once: with a period of
    // 100, due at 1000 and seen at 1350, it is next due at 1450.
    timer.deadline = now + timer.period;
    due.emplace_back(timer.id, timer.timer_proc);
  }
  for (const auto& [id, timer_proc] : due) {
    // A timer without a procedure arrives as WM_TIMER at the dialog; one with a procedure calls it
    // directly and adds the time.
    if (timer_proc == 0)
      send_to_dialog(c, dialog_handle, dialog_message::timer, id, 0);
    else
      call_guest_function(c, timer_proc, {dialog_handle, dialog_message::timer, id, milliseconds_since_start(m)});
  }
}

u32 run_modal_dialog(CpuState& c, u32 template_id, u32 procedure, u32 init_param) {
  MachineState& m = *c.machine;
  m.window.menu_command_flag = false;

  std::optional<DialogTemplate> dialog_template = parse_dialog_template(c, template_id);
  if (!dialog_template) {
    print_line("dialog 0x%x isn't in the program's resources\n", template_id);
    return no_template;
  }
  const u32 handle = new_guest_handle(m.kernel32);
  std::vector<DialogControl> controls = build_dialog_controls(dialog_template->items, m.kernel32);
  // Taken before the controls are moved into the record below. WM_INITDIALOG passes it as wParam,
  // 0 for a dialog without controls.
  const u32 first_control = controls.empty() ? 0 : controls.front().handle;
  // The record must be in place before WM_INITDIALOG, since the procedure sets up its controls
  // through functions that look the dialog up by handle.
  m.open_dialogs.push_back({.title = std::move(dialog_template->title),
                            .controls = std::move(controls),
                            .handle = handle,
                            .procedure = procedure});

  // The procedure may end the dialog here already; the loop then leaves on its first pass, before
  // any panel is run.
  call_guest_function(c, procedure, {handle, dialog_message::init_dialog, first_control, init_param});

  // An armed script comes before the window, so the panel isn't shown even when there is one.
  const Answer answer = m.script.stall_armed ? Answer::scripted : m.video ? Answer::shown : Answer::unanswerable;
  if (answer == Answer::shown) dialog_host_services.begin_shown(m);

  PanelState panel_state;
  ScriptedDialogRun scripted{.template_id = template_id, .handle = handle};
  // Stands when the loop is left without EndDialog, as when the script's turn returns false.
  i32 result = id_cancel;
  // The panel is laid out again only when the dialog's title or controls
  // have changed since the last pass.
  std::optional<std::pair<std::string, std::vector<DialogControl>>> laid_out;  // title and controls
  DialogPanel panel;
  for (;;) {
    // Fetched on every pass, because the guest calls further down can move the records.
    const OpenDialog* dialog = find_open_dialog(m, handle);
    if (!dialog) break;
    if (dialog->ended) {
      result = dialog->result;
      break;
    }
    // Compared by value with a copy, so a changed check mark or slider position also leads to a
    // new layout.
    if (!laid_out || laid_out->first != dialog->title || laid_out->second != dialog->controls) {
      laid_out.emplace(dialog->title, dialog->controls);
      panel = build_dialog_panel(dialog->title, dialog->controls);
    }
    fire_dialog_timers(c, handle);
    window_host_services.push_audio(c);

    if (answer == Answer::shown) {
      // The events of one pass are resolved against the panel they were made on; what they change
      // shows in the layout of the next pass.
      for (const PanelEvent& event : dialog_host_services.run_panel(c, panel, panel_state))
        apply_panel_event(c, handle, panel, event);
      continue;
    }
    if (answer == Answer::unanswerable) {
      print_line("dialog 0x%x can't be shown without a window, and answers Cancel\n", template_id);
      break;
    }
    if (!scripted_dialog_turn(c, scripted, panel)) break;
  }

  if (answer == Answer::shown) dialog_host_services.end_shown(c, panel_state);
  // Both are removed by handle, so no timer outlives its dialog.
  std::erase_if(m.open_dialogs, [&](const OpenDialog& d) { return d.handle == handle; });
  std::erase_if(m.window.window_timers, [&](const WindowTimer& t) { return t.window == handle; });
  std::printf("dialog 0x%x closed with %u\n", template_id, static_cast<u32>(result));
  std::fflush(stdout);
  return static_cast<u32>(result);
}

namespace user32 {

void DialogBoxParamA(CpuState& c) {
  // hInstance and hWndParent play no part: there is one program and one window.
  const u32 template_id = stdcall_argument(c, 2);
  const u32 procedure = stdcall_argument(c, 4);
  const u32 init_param = stdcall_argument(c, 5);
  // Returns only when the dialog has closed, so the import is finished after it and the game waits
  // in its call meanwhile.
  const u32 result = run_modal_dialog(c, template_id, procedure, init_param);
  finish_import(c, 5, result);
}

void EndDialog(CpuState& c) {
  OpenDialog* dialog = find_open_dialog(*c.machine, stdcall_argument(c, 1));
  if (dialog) {
    // The record stays until the loop has read the result, so the procedure can still reach its
    // controls after this call. A second EndDialog before then replaces the result.
    dialog->ended = true;
    dialog->result = static_cast<i32>(stdcall_argument(c, 2));
  }
  finish_import(c, 2, dialog ? 1 : 0);
}

}  // namespace user32
}  // namespace recomp
