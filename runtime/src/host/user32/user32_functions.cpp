#include "host/user32/user32_functions.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "cpu/guest_memory.h"
#include "cpu/import_rule.h"
#include "cpu/guest_strings.h"
#include "host/machine_state.h"
#include "host/pc/us_keyboard.h"
#include "host/video/host_input.h"

namespace recomp {
namespace {

u32 main_window(const MachineState& m) { return m.window.main_window; }
u32 pointer_x(const MachineState& m) { return m.window.pointer_x; }
u32 pointer_y(const MachineState& m) { return m.window.pointer_y; }
// Sets `disabled` of the first control with the handle among the open
// dialogs' controls; other windows are left alone.
void set_dialog_control_disabled(MachineState& m, u32 window, bool disabled) {
  for (OpenDialog& dialog : m.open_dialogs)
    for (DialogControl& control : dialog.controls)
      if (control.handle == window) {
        control.disabled = disabled;
        return;
      }
}

// Writes whole i32 fields of a RECT or POINT; a record that would pass the
// end of the guest space is not written at all.
void write_record(CpuState& c, u32 address, std::initializer_list<u32> fields) {
  if (!guest_range_ok(address, 4 * fields.size())) return;
  u32 at = address;
  for (const u32 field : fields) {
    wr32(c, at, field);
    at += 4;
  }
}

constexpr u32 shift_state = 0x10000;
constexpr u32 no_scan_code = 0xFFFFFFFFu;

u32 scan_code_of(u8 character) {
  const std::optional<u8> key = us_key_of_character(character);
  return key ? *key : no_scan_code;
}

}  // namespace

namespace user32 {

void OemKeyScan(CpuState& c) {
  const u8 character = static_cast<u8>(stdcall_argument(c, 1));
  u32 result;
  if (character >= 'A' && character <= 'Z')
    result = scan_code_of(static_cast<u8>(character + 0x20)) | shift_state;
  else
    result = scan_code_of(character);
  finish_import(c, 1, result);
}

void GetSystemMetrics(CpuState& c) {
  const u32 index = stdcall_argument(c, 1);
  finish_import(c, 1, index == 0 ? screen_width : index == 1 ? screen_height : 0);
}

void GetCursorPos(CpuState& c) {
  write_record(c, stdcall_argument(c, 1), {pointer_x(*c.machine), pointer_y(*c.machine)});
  finish_import(c, 1, 1);
}

void SetCursorPos(CpuState& c) {
  // Taken as unsigned, so a negative coordinate lands on the far edge. The
  // DirectInput mouse doesn't report the jump as motion.
  warp_guest_pointer(*c.machine, stdcall_argument(c, 1), stdcall_argument(c, 2));
  finish_import(c, 2, 1);
}

void GetClipCursor(CpuState& c) {
  write_record(c, stdcall_argument(c, 1), {0, 0, screen_width, screen_height});
  finish_import(c, 1, 1);
}

void GetWindowRect(CpuState& c) {
  // Every window covers the whole screen.
  write_record(c, stdcall_argument(c, 2), {0, 0, screen_width, screen_height});
  finish_import(c, 2, 1);
}

void SetRect(CpuState& c) {
  write_record(c, stdcall_argument(c, 1),
               {stdcall_argument(c, 2), stdcall_argument(c, 3), stdcall_argument(c, 4), stdcall_argument(c, 5)});
  finish_import(c, 5, 1);
}

void SetFocus(CpuState& c) {
  // The focus never moves: the main window had it and keeps it.
  finish_import(c, 1, main_window(*c.machine));
}

void GetActiveWindow(CpuState& c) { finish_import(c, 0, main_window(*c.machine)); }

void EnableWindow(CpuState& c) {
  set_dialog_control_disabled(*c.machine, stdcall_argument(c, 1), stdcall_argument(c, 2) == 0);
  finish_import(c, 2, 0);
}

void MessageBoxA(CpuState& c) {
  // Nothing is shown and nobody answers: the line goes to standard output
  // and the box counts as confirmed, whatever buttons it would have had.
  std::string line = "message box: ";
  line += read_guest_string(c, stdcall_argument(c, 3));
  line += ": ";
  line += read_guest_string(c, stdcall_argument(c, 2));
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  finish_import(c, 4, 1);
}

}  // namespace user32
}  // namespace recomp
