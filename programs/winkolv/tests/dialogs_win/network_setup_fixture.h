// The network set-up's dialogs and routines run with the Windows release's
// whole table; the dialog functions of user32 are recording stubs, and the
// case tables behind the dialog procedures are filled as the game's image
// has them: one handler per handled message and a common one for the rest.
#pragma once

#include "../shell/shell_fixture.h"

namespace kolv::testing {

inline constexpr u32 test_dialog = 0x2200, test_game_window = 0x108, test_cursor = 0x77, test_instance = 0x400000;
inline constexpr u32 wm_set_cursor = 0x20, wm_init_dialog = 0x110, wm_command = 0x111, wm_timer = 0x113;
// GetDlgItem gives a control's handle as this plus its id.
inline constexpr u32 control_handle_base = 0x90000;

class NetworkSetupTest : public ShellTest {
 protected:
  NetworkSetupTest() {
    put(t.c, L::main_window, test_game_window);
    put(t.c, L::window_cursor, test_cursor);
    put(t.c, L::window_instance_handle, test_instance);
    stub_import(L::import_GetDlgItem, "GetDlgItem", 2,
                [](CpuState& c) { c.eax = control_handle_base + recomp::stack_argument(c, 2); });
    answer_import(L::import_ShowWindow, "ShowWindow", 2, 1);
    answer_import(L::import_SetDlgItemTextA, "SetDlgItemTextA", 3, 1);
    stub_import(L::import_SetTimer, "SetTimer", 4, [](CpuState& c) { c.eax = recomp::stack_argument(c, 2); });
    answer_import(L::import_KillTimer, "KillTimer", 2, 1);
    answer_import(L::import_SetClassLongA, "SetClassLongA", 3, 0);
    answer_import(L::import_SetCursor, "SetCursor", 1, 0);
    answer_import(L::import_EndDialog, "EndDialog", 2, 1);
    answer_import(L::import_SendMessageA, "SendMessageA", 4, 0);
  }

  // The game's two case tables of a dialog procedure.
  void fill_case_tables(u32 index_table, u32 handler_table, u32 code_base) {
    const std::pair<u32, u8> handled[] = {{wm_set_cursor, 1}, {wm_init_dialog, 2}, {wm_command, 3}, {wm_timer, 4}};
    for (u32 i = 0; i <= 0xF3; ++i) wr8(t.c, index_table + i, 0);
    for (auto [message, entry] : handled) wr8(t.c, index_table + message - 0x20, entry);
    for (u32 entry = 0; entry < 5; ++entry) wr32(t.c, handler_table + 4 * entry, code_base + 0x10 * entry);
  }

  u32 message(recomp::Routine procedure, u32 message, u32 w_param = 0) {
    return call_stdcall(procedure, {test_dialog, message, w_param, 0});
  }

  // The ids of the controls of ShowWindow's calls with `command`, in order.
  std::vector<u32> shown_controls(u32 command) const {
    std::vector<u32> out;
    for (const StubCall& call : calls_to("ShowWindow"))
      if (call.arguments[1] == command) out.push_back(call.arguments[0] - control_handle_base);
    return out;
  }
  // (dialog result) of each EndDialog call.
  std::vector<u32> end_dialog_results() const {
    std::vector<u32> out;
    for (const StubCall& call : calls_to("EndDialog")) out.push_back(call.arguments[1]);
    return out;
  }
};

}  // namespace kolv::testing
