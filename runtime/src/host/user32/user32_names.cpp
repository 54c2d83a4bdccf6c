#include "host/user32/user32_names.h"

#include <array>

#include "cpu/import_rule.h"
#include "host/dialog_box/dialog_names.h"
#include "host/user32/formatted_text.h"
#include "host/user32/user32_functions.h"
#include "host/user32/windows/window_names.h"

namespace recomp {
namespace {

// Who carries a name out: a handler of this table, the window functions
// (windows, the message queue, menus, resources, accelerators), or the dialog
// functions.
enum class Server { table, window_functions, dialog_functions };

struct NamedHandler {
  std::string_view name;
  HostFunction handler = nullptr;
  Server server = Server::table;
};

constexpr NamedHandler window_function(std::string_view name) { return {name, nullptr, Server::window_functions}; }
constexpr NamedHandler dialog_function(std::string_view name) { return {name, nullptr, Server::dialog_functions}; }

// GetDialogBaseUnits: 8 horizontal and 16 vertical pixels per base unit.
constexpr u32 dialog_base_units = 0x100008;
// The device context of GetDC and GetWindowDC, and the cursor and icon handles.
constexpr u32 screen_device_context = 32;
constexpr u32 cursor_handle = 16;
constexpr u32 icon_handle = 20;
// RegisterWindowMessageA: the first number of the registered-message range.
constexpr u32 registered_message = 0xC000;

constexpr NamedHandler table[] = {
    // Windows and the message queue.
    window_function("CreateWindowExA"),
    window_function("DestroyWindow"),
    window_function("ShowWindow"),
    window_function("UpdateWindow"),
    window_function("RegisterClassA"),
    window_function("PeekMessageA"),
    window_function("GetMessageA"),
    window_function("DispatchMessageA"),
    window_function("SendMessageA"),
    window_function("PostQuitMessage"),
    window_function("WaitMessage"),
    window_function("SetTimer"),
    window_function("KillTimer"),
    window_function("BeginPaint"),
    // Menus, resources and accelerators.
    window_function("LoadMenuA"),
    window_function("SetMenu"),
    window_function("GetMenu"),
    window_function("DestroyMenu"),
    window_function("EnableMenuItem"),
    window_function("CheckMenuRadioItem"),
    window_function("SetMenuItemInfoA"),
    window_function("LoadAcceleratorsA"),
    window_function("TranslateAcceleratorA"),
    // Formatted text.
    {"wvsprintfA", user32::wvsprintfA},
    {"wsprintfA", user32::wsprintfA},
    // Dialogs.
    dialog_function("DialogBoxParamA"),
    dialog_function("EndDialog"),
    dialog_function("GetDlgItem"),
    dialog_function("SendDlgItemMessageA"),
    dialog_function("SetDlgItemTextA"),
    dialog_function("GetDlgItemTextA"),
    dialog_function("CheckRadioButton"),
    // Keyboard, screen, pointer, rectangles, focus, controls, message boxes.
    {"OemKeyScan", user32::OemKeyScan},
    {"GetSystemMetrics", user32::GetSystemMetrics},
    {"GetCursorPos", user32::GetCursorPos},
    {"SetCursorPos", user32::SetCursorPos},
    {"GetClipCursor", user32::GetClipCursor},
    {"GetWindowRect", user32::GetWindowRect},
    {"SetRect", user32::SetRect},
    {"SetFocus", user32::SetFocus},
    {"GetActiveWindow", user32::GetActiveWindow},
    {"GetForegroundWindow", user32::GetActiveWindow},
    {"EnableWindow", user32::EnableWindow},
    {"MessageBoxA", user32::MessageBoxA},
    // Constant stubs: nothing is drawn, and the window, cursor and class
    // functions have nothing to change.
    {"FillRect", constant_stub<1, 3>},
    {"InvalidateRect", constant_stub<1, 3>},
    {"GetDC", constant_stub<screen_device_context, 1>},
    {"GetWindowDC", constant_stub<screen_device_context, 1>},
    {"ClipCursor", constant_stub<1, 1>},
    {"SetClassLongA", constant_stub<0, 3>},
    {"GetDialogBaseUnits", constant_stub<dialog_base_units, 0>},
    {"EndPaint", constant_stub<1, 2>},
    {"ReleaseDC", constant_stub<1, 2>},
    {"SetWindowTextA", constant_stub<1, 2>},
    {"ClientToScreen", constant_stub<1, 2>},  // window and screen coincide
    {"LoadCursorA", constant_stub<cursor_handle, 2>},
    {"RegisterWindowMessageA", constant_stub<registered_message, 1>},
    {"FindWindowA", constant_stub<0, 2>},
    {"GetWindowLongA", constant_stub<0, 2>},
    {"SetWindowPos", constant_stub<1, 7>},
    {"DefWindowProcA", constant_stub<0, 4>},  // no default processing: every message gets 0
    {"LoadIconA", constant_stub<icon_handle, 2>},
    {"IsIconic", constant_stub<0, 1>},
    {"SetCursor", constant_stub<0, 1>},
    {"ShowCursor", constant_stub<0, 1>},
    {"TranslateMessage", constant_stub<0, 1>},
};

constexpr auto names = [] {
  std::array<std::string_view, std::size(table)> out{};
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = table[i].name;
  return out;
}();

}  // namespace

HostFunction match_user32_name(std::string_view name) {
  // Asked once per import at load time: a plain scan is enough.
  for (const NamedHandler& entry : table) {
    if (entry.name != name) continue;
    switch (entry.server) {
      case Server::table: return entry.handler;
      case Server::window_functions: return match_user32_window_name(name);
      case Server::dialog_functions: return match_user32_dialog_name(name);
    }
  }
  return nullptr;
}

std::span<const std::string_view> user32_function_names() { return names; }

}  // namespace recomp
