/*
 * Lets the automation script answer dialogs and prints what it sees. Script steps leave actions on
 * the innermost open dialog through queue_dialog_action. On each turn scripted_dialog_turn prints
 * the panel if it changed, steps the script, then takes and applies the actions waiting on its own
 * dialog. It gives false once a turn had no actions and the script has no steps left, which tells
 * the caller to stop waiting.
 */
#include "host/dialog_box/scripted_dialogs.h"

#include <chrono>
#include <cstdio>
#include <type_traits>
#include <utility>
#include <variant>

#include "cpu/cpu_state.h"
#include "host/dialog_box/dialog_controls.h"
#include "host/dialog_box/modal_dialog.h"
#include "host/user32/windows/host_services.h"
#include "host/machine_state.h"
#include "base/text.h"

namespace recomp {
namespace {

// The script's timed steps need time to fall due between turns.
constexpr auto turn_pause = std::chrono::milliseconds(5);

// What an item adds after its text in the printed panel.
std::string item_detail(const PanelItem& item) {
  return std::visit(
      [](const auto& kind) -> std::string {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, LabelItem>) {
          return "";
        } else if constexpr (std::is_same_v<Kind, ButtonItem>) {
          return " (button)";
        } else if constexpr (std::is_same_v<Kind, ToggleItem>) {
          return kind.checked ? " [x]" : " [ ]";
        } else if constexpr (std::is_same_v<Kind, ChoiceItem>) {
          std::string out = ": ";
          for (std::size_t i = 0; i < kind.options.size(); ++i) {
            if (i > 0) out += " ";
            // With the first of Low and High selected this prints ": [Low] High"; an empty
            // `selected` equals no index, so nothing is bracketed.
            out += kind.selected == i ? "[" + kind.options[i] + "]" : kind.options[i];
          }
          return out;
        } else if constexpr (std::is_same_v<Kind, SliderItem>) {
          return ": " + std::to_string(kind.pos) + " of " + std::to_string(kind.min) + " to " +
                 std::to_string(kind.max);
        } else {
          // List lines come here. A kind added to the variant would too, and compiles only if it
          // has `selected`.
          return kind.selected ? " (selected)" : "";
        }
      },
      item.kind);
}

bool is_label(const PanelItem& item) { return std::holds_alternative<LabelItem>(item.kind); }

bool panel_changed(const std::optional<DialogPanel>& printed, const DialogPanel& panel) {
  return !printed || printed->title != panel.title || !panel_items_equal(printed->items, panel.items);
}

// The dialog is looked up afresh for each action, as an earlier one may have closed it; a dialog
// that isn't found is reported like an unknown control.
void apply_action(CpuState& c, u32 dialog_handle, const DialogAction& action) {
  const OpenDialog* dialog = find_open_dialog(*c.machine, dialog_handle);
  const std::optional<std::size_t> index = dialog ? find_control_by_id(*dialog, action.control_id) : std::nullopt;
  if (!index) {
    std::printf("the dialog has no control 0x%x\n", action.control_id);
    std::fflush(stdout);
    return;
  }
  const DialogControl& control = dialog->controls[*index];
  switch (action.kind) {
    case dialog_action_press: click_dialog_control(c, dialog_handle, *index); break;
    case dialog_action_slide:
      // A slide aimed at another kind of control, or at a disabled slider, is dropped without a
      // message.
      if (control.kind.type == ControlType::Slider && !control.disabled)
        set_slider_position(c, dialog_handle, *index, static_cast<i32>(static_cast<u32>(action.value)));
      break;
    case dialog_action_line: choose_list_line(c, dialog_handle, *index, action.value); break;
    default: break;  // the script queues no other kind
  }
}

}  // namespace

bool queue_dialog_action(MachineState& machine, DialogAction action) {
  if (machine.open_dialogs.empty()) return false;
  machine.open_dialogs.back().pending_actions.push_back(action);
  return true;
}

// An unchecked, disabled toggle "Sound" prints as "  Sound [ ] greyed". Labels are never enabled,
// so they are left out of the greyed mark.
std::string describe_dialog_panel(const DialogPanel& panel) {
  std::string out = "dialog " + quote_text(panel.title) + ":\n";
  for (const PanelItem& item : panel.items) {
    out += "  " + item.text.str() + item_detail(item);
    if (!item.enabled && !is_label(item)) out += " greyed";
    out += "\n";
  }
  return out;
}

std::string dialog_picture_name(u32 template_id) {
  // A 32-bit id has at most eight hex digits, so the buffer suffices; 0x1F4 gives "dialog-1f4".
  char digits[16];
  std::snprintf(digits, sizeof digits, "%x", template_id);
  return std::string("dialog-") + digits;
}

bool scripted_dialog_turn(CpuState& c, ScriptedDialogRun& run, const DialogPanel& panel) {
  MachineState& m = *c.machine;
  const WindowHostServices& host = window_host_services;

  // Printing comes before the script step, so the output shows the panel that the next actions are
  // meant for.
  if (panel_changed(run.printed, panel)) {
    const std::string text = describe_dialog_panel(panel);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    dialog_host_services.save_picture(m, panel, dialog_picture_name(run.template_id));
    run.printed = panel;
  }

  host.step_script(c);

  std::vector<DialogAction> actions;
  // The lookup follows the script step, which may have changed the open dialogs. Emptying the
  // queue first means that actions queued while these run wait for the next turn.
  if (OpenDialog* dialog = find_open_dialog(m, run.handle)) actions = std::exchange(dialog->pending_actions, {});
  for (const DialogAction& action : actions) apply_action(c, run.handle, action);

  // A turn that had actions earns another even when no steps remain, so the caller can see their
  // effect before giving up.
  if (!actions.empty() || !m.script.steps.empty()) {
    const auto start = host.now();
    host.sleep(turn_pause);
    // The measured time is added, since a sleep can last longer than asked.
    m.idle_seconds += std::chrono::duration<double>(host.now() - start).count();
    return true;
  }
  std::printf("the script ended with dialog 0x%x open, which answers Cancel\n", run.template_id);
  std::fflush(stdout);
  return false;
}

}  // namespace recomp
