// A program shaped like the game's own, for the end-to-end tests: the same
// two builds and the same start-up and game thread, with a few hand-written
// routines in place of the translated game.
//
// The Windows executable that a test writes carries the scenario in the
// first dword of its data section (0x402000); the routine at its entry point
// (0x401000) acts on it:
//   0  returns with EAX 0x600DF00D;
//   1  calls the import whose slot address the second dword (0x402004)
//      holds, through that slot, then returns;
//   2  prints the display variables that start-up hands to the game thread,
//      then returns;
//   3  prints the size of the game thread's stack, then returns;
//   4  runs a message loop: calls the import whose slot address the second
//      dword holds (GetMessageA) with a MSG record on its stack until it
//      gives 0, printing each message's number, wParam and lParam;
//   5  opens dialog 0x65 of the executable's resources with DialogBoxParamA,
//      through the slot whose address the second dword holds, with the
//      dialog procedure at 0x401100; prints "dialog result {n}" and keeps the
//      result in the fifth dword (0x402010). When the fourth dword (0x40200C)
//      holds a slot address (GetMessageA's), it then runs the message loop of
//      scenario 4 through that slot; otherwise it returns.
//      The dialog procedure answers WM_INITDIALOG with TRUE and WM_COMMAND
//      from the OK button (id 1) by calling EndDialog(hDlg, 42) through the
//      slot whose address the third dword (0x402008) holds; it gives FALSE
//      for everything else.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "cpu/translated.h"
#include "start/program_description.h"
#include "start/startup.h"

namespace {

using namespace recomp;

constexpr Routine entry_point{0x401000};
constexpr Routine dialog_procedure{0x401100};
constexpr Global<u32> scenario{0x402000};
constexpr Global<u32> import_slot{0x402004};
constexpr Global<u32> end_dialog_slot{0x402008};
constexpr Global<u32> message_slot{0x40200C};
constexpr Global<u32> dialog_result{0x402010};

constexpr u32 dialog_template_id = 0x65;
constexpr u32 ok_button = 1;
constexpr u32 ok_result = 42;

enum Scenario : u32 {
  return_normally = 0,
  call_import = 1,
  print_display_variables = 2,
  print_stack_size = 3,
  message_loop = 4,
  open_dialog = 5,
};

void print_variable(const char* name) {
  const char* value = std::getenv(name);
  std::printf("%s %s\n", name, value ? value : "(unset)");
}

// Takes messages through the GetMessageA slot until it gives 0, printing
// each one; false when the guest stack didn't come back to a call.
bool run_message_loop(CpuState& c, u32 slot, u32 call_site) {
  constexpr u32 msg_size = 28;
  c.esp -= msg_size;
  const u32 msg = c.esp;
  for (;;) {
    for (const u32 argument : {0u, 0u, 0u, msg}) push32(c, argument);
    if (!call_guest_indirect(c, rd32(c, slot), return_point(entry_point, call_site))) return false;
    if (c.eax == 0) break;
    std::printf("message 0x%x 0x%x 0x%x\n", rd32(c, msg + 4), rd32(c, msg + 8), rd32(c, msg + 12));
  }
  c.esp += msg_size;
  return true;
}

// hWnd, message, wParam, lParam above the return address; pops them.
void dialog_procedure_routine(CpuState& c) {
  function_entry(c, dialog_procedure);
  constexpr u32 wm_initdialog = 0x110;
  constexpr u32 wm_command = 0x111;
  const u32 window = rd32(c, c.esp + 4);
  const u32 message = rd32(c, c.esp + 8);
  const u32 w_param = rd32(c, c.esp + 12);
  u32 handled = 0;
  if (message == wm_initdialog) {
    handled = 1;
  } else if (message == wm_command && (w_param & 0xFFFF) == ok_button) {
    push32(c, ok_result);
    push32(c, window);
    GUEST_CALL_INDIRECT(c, rd32(c, get(c, end_dialog_slot)), return_point(dialog_procedure, 1));
    handled = 1;
  }
  c.eax = handled;
  guest_return(c, 16);
}

void windows_entry(CpuState& c) {
  function_entry(c, entry_point);
  switch (get(c, scenario)) {
    case call_import:
      GUEST_CALL_INDIRECT(c, rd32(c, get(c, import_slot)), return_point(entry_point, 1));
      break;
    case print_display_variables:
      for (const char* name : {"RECOMP_SCALE", "RECOMP_FULLSCREEN", "RECOMP_GLIDE"}) print_variable(name);
      std::fflush(stdout);
      break;
    case print_stack_size: {
      pthread_attr_t attributes;
      std::size_t size = 0;
      if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
      }
      std::printf("stack %zu\n", size);
      break;
    }
    case message_loop:
      if (!run_message_loop(c, get(c, import_slot), 2)) return;
      break;
    case open_dialog: {
      // DialogBoxParamA(hInstance, template, hWndParent, procedure, init param)
      for (const u32 argument : {0u, dialog_procedure.address, 0u, dialog_template_id, 0x400000u}) push32(c, argument);
      GUEST_CALL_INDIRECT(c, rd32(c, get(c, import_slot)), return_point(entry_point, 3));
      put(c, dialog_result, c.eax);
      std::printf("dialog result %u\n", c.eax);
      std::fflush(stdout);
      if (get(c, message_slot) != 0 && !run_message_loop(c, get(c, message_slot), 4)) return;
      break;
    }
    default:
      break;
  }
  c.eax = 0x600DF00D;
  guest_return(c);
}

// Never reached: the DOS program's start stops the game first.
void dos_entry(CpuState& c) {
  function_entry(c, Routine{0x1000000});
  guest_return(c);
}

constexpr FunctionEntry windows_table[] = {{0x401000, windows_entry}, {0x401100, dialog_procedure_routine}};
constexpr FunctionEntry dos_table[] = {{0x1000000, dos_entry}};
constexpr std::span<const FunctionEntry> function_tables[] = {windows_table, dos_table};

constexpr BuildDescriptor builds[] = {
    {"Kolv/WINKOLV.EXE", "", "Windows 95 release", 0x400000, true},
    {"DRAV.EXE", "", "DOS release", 0x1000000, true},
};

constexpr RegistryDefault registry_defaults[] = {
    {"SOFTWARE\\Brenmoor\\Kolv\\v1.0\\WinKolvPaths\\SeenIntro", "dword:1"},
};

const ProgramDescription description{
    .title = "Kolv",
    .version = "0.0-test",
    .description = "the test program's two releases",
    .command_line = "Kolv\\WINKOLV.EXE",
    .switches = {},
    .renderers = {},
    .languages = {},
    .mods = {},
    .builds = builds,
    .function_tables = function_tables,
    .icon_rgba = {},
    .audio_tracks = {},
    .registry_defaults = registry_defaults,
    .cd_volume_label = "KOLV95VOLUME",
    .launcher_style = "style=iron",
};

}  // namespace

int main(int argc, char** argv) {
  const auto arguments = recomp::collect_arguments(argc, argv);
  if (!arguments) {
    std::fprintf(stderr, "an argument isn't valid UTF-8 text\n");
    return 101;
  }
  return recomp::run_program(description, *arguments);
}
