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
//      gives 0, printing each message's number, wParam and lParam.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>

#include "cpu/translated.h"
#include "sys/program_description.h"
#include "sys/startup.h"

namespace {

using namespace recomp;

constexpr Routine entry_point{0x401000};
constexpr Global<u32> scenario{0x402000};
constexpr Global<u32> import_slot{0x402004};

enum Scenario : u32 {
  return_normally = 0,
  call_import = 1,
  print_display_variables = 2,
  print_stack_size = 3,
  message_loop = 4,
};

void print_variable(const char* name) {
  const char* value = std::getenv(name);
  std::printf("%s %s\n", name, value ? value : "(unset)");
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
    case message_loop: {
      constexpr u32 msg_size = 28;
      c.esp -= msg_size;
      const u32 msg = c.esp;
      for (;;) {
        for (const u32 argument : {0u, 0u, 0u, msg}) push32(c, argument);
        GUEST_CALL_INDIRECT(c, rd32(c, get(c, import_slot)), return_point(entry_point, 2));
        if (c.eax == 0) break;
        std::printf("message 0x%x 0x%x 0x%x\n", rd32(c, msg + 4), rd32(c, msg + 8), rd32(c, msg + 12));
      }
      c.esp += msg_size;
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

constexpr FunctionEntry windows_table[] = {{0x401000, windows_entry}};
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
