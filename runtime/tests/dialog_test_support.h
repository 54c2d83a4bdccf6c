// Running the game's dialogs in tests: templates in the program's resources,
// a recording dialog procedure at a guest address, the overlay replaced by a
// player whose events the test gives turn by turn, and the window harness's
// clock and recording host services.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialog_template_writer.h"
#include "host/dialog_box/modal_dialog.h"
#include "host/user32/user32_names.h"
#include "resource_writer.h"
#include "host/machine_state.h"
#include "user32_windows_test_support.h"

namespace recomp::testing {

// One call of the dialog procedure.
struct ProcedureCall {
  u32 window = 0, message = 0, w_param = 0, l_param = 0;
  bool operator==(const ProcedureCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const ProcedureCall& call) {
  return out << std::hex << "{0x" << call.window << ", 0x" << call.message << ", 0x" << call.w_param << ", 0x"
             << call.l_param << "}" << std::dec;
}

namespace style {
inline constexpr u32 child = 0x50000000;  // WS_CHILD | WS_VISIBLE
inline constexpr u32 push = child;
inline constexpr u32 default_push = child | 1;
inline constexpr u32 auto_check = child | 3;
inline constexpr u32 auto_radio = child | 9;
inline constexpr u32 group = 0x00020000;
inline constexpr u32 disabled = 0x08000000;
}  // namespace style

inline constexpr u16 button_class = 0x80;
inline constexpr u16 static_class = 0x82;
inline constexpr u16 list_class = 0x83;
inline const std::u16string slider_class = u"msctls_trackbar32";

inline constexpr u32 wm_command = 0x111;
inline constexpr u32 wm_timer = 0x113;
inline constexpr u32 wm_hscroll = 0x114;
inline constexpr u32 wm_initdialog = 0x110;

struct DialogHarness : WindowHarness {
  static constexpr u32 procedure = 0x00401100;
  static constexpr u32 timer_procedure = 0x00401200;
  // What a dialog ends with when the test's player has no events left.
  static constexpr i32 out_of_turns = 0xE0D;

  std::vector<ProcedureCall> calls_seen;  // the dialog procedure's, in order
  std::vector<ProcedureCall> timer_calls;
  // Runs inside the dialog procedure after the call is noted.
  std::function<void(DialogHarness&, const ProcedureCall&)> on_message;
  // Runs inside each step of the script.
  std::function<void(DialogHarness&)> on_script;

  // The player: one list of events per turn of a shown dialog. When they run
  // out, the innermost dialog is ended with `out_of_turns`.
  std::deque<std::vector<PanelEvent>> player_turns;
  std::function<void(DialogHarness&)> on_turn;  // runs at each shown turn first
  std::vector<DialogPanel> panels_shown;
  std::vector<std::string> pictures;  // names passed to the picture saver
  std::vector<std::string> overlay;   // begin and end of shown dialogs

  DialogHarness() {
    stub(procedure, {.body = [this](CpuState& cpu) { note_call(cpu, calls_seen, true); }, .popped_bytes = 16});
    stub(timer_procedure, {.body = [this](CpuState& cpu) { note_call(cpu, timer_calls, false); }, .popped_bytes = 16});
    window_host_services.step_script = [this](CpuState&) {
      events.push_back("script");
      if (on_script) on_script(*this);
    };
    dialog_host_services = {
        .run_panel =
            [this](CpuState& cpu, const DialogPanel& panel, PanelState&) {
              MachineState& m = *cpu.machine;
              panels_shown.push_back(panel);
              if (on_turn) on_turn(*this);
              if (player_turns.empty()) {
                if (!m.open_dialogs.empty()) {
                  m.open_dialogs.back().ended = true;
                  m.open_dialogs.back().result = out_of_turns;
                }
                return std::vector<PanelEvent>{};
              }
              std::vector<PanelEvent> turn = std::move(player_turns.front());
              player_turns.pop_front();
              return turn;
            },
        .save_picture = [this](MachineState&, const DialogPanel&,
                               std::string_view name) { pictures.emplace_back(name); },
        .begin_shown = [this](MachineState&) { overlay.push_back("begin"); },
        .end_shown = [this](CpuState&, PanelState&) { overlay.push_back("end"); },
    };
  }
  ~DialogHarness() { dialog_host_services = real_dialog_host_services(); }

  // Puts the templates into the program's resources.
  void load(const std::vector<std::pair<u32, DialogTemplateSpec>>& templates) {
    std::vector<ResourceSpec> resources;
    for (const auto& [id, spec] : templates)
      resources.push_back({.type = 5u, .name = id, .data = write_dialog_template(spec)});
    load_resource_executable(*this, resources);
  }

  // Calls a user32 function through the name table as the game does.
  u32 call(std::string_view name, const std::vector<u32>& arguments) {
    const HostFunction handler = match_user32_name(name);
    if (!handler) {
      ADD_FAILURE() << "no handler for " << name;
      return 0;
    }
    for (auto word = arguments.rbegin(); word != arguments.rend(); ++word) push32(c, *word);
    push32(c, user32_return_address);
    const u32 esp = c.esp;
    handler(c);
    EXPECT_EQ(c.return_check, user32_return_address) << name;
    EXPECT_EQ(c.esp, esp + 4 + 4 * arguments.size()) << name;
    return c.eax;
  }

  u32 open_dialog(u32 template_id, u32 init_param = 0) {
    return call("DialogBoxParamA", {0x400000, template_id, 0, procedure, init_param});
  }
  u32 end_dialog(u32 dialog, u32 result) { return call("EndDialog", {dialog, result}); }

  // The calls of one message.
  std::vector<ProcedureCall> calls_of(u32 message) const {
    std::vector<ProcedureCall> out;
    for (const ProcedureCall& call : calls_seen)
      if (call.message == message) out.push_back(call);
    return out;
  }

 private:
  void note_call(CpuState& cpu, std::vector<ProcedureCall>& into, bool react) {
    const ProcedureCall call{rd32(cpu, cpu.esp + 4), rd32(cpu, cpu.esp + 8), rd32(cpu, cpu.esp + 12),
                             rd32(cpu, cpu.esp + 16)};
    into.push_back(call);
    cpu.eax = 0;
    if (react && on_message) on_message(*this, call);
  }
};

// A template item.
inline DialogItemSpec item(TemplateField class_field, std::u16string text, u32 id, u32 item_style, i16 y = 0,
                           i16 x = 0) {
  return {.class_field = std::move(class_field),
          .text = std::move(text),
          .x = x,
          .y = y,
          .cx = 40,
          .cy = 12,
          .id = id,
          .style = item_style};
}

inline DialogTemplateSpec dialog_spec(std::u16string title, std::vector<DialogItemSpec> items) {
  return {.title = std::move(title), .items = std::move(items)};
}

}  // namespace recomp::testing
