/*
 * Resolves selectors to linear bases through a table kept in the machine, and panics with a
 * message for an interrupt, a program start or a device tick.
 */
#include "host/dos/dos.h"

#include <cstdio>

#include "cpu/cpu_state.h"
#include "host/machine_state.h"
#include "base/panic.h"

namespace recomp {

u32 lookup_selector_base(CpuState& c, u16 selector) {
  if (selector == 0 || selector == 0x2B) return 0;
  auto& bases = c.machine->dos_selectors.bases;
  if (auto it = bases.find(selector); it != bases.end()) return it->second;
  std::printf("unknown selector 0x%x, taken as flat\n", selector);
  std::fflush(stdout);
  // Entering the unknown selector with base 0 keeps the report to one line: the next lookup finds
  // it in the table.
  bases.emplace(selector, 0);
  return 0;
}

// No DOS, BIOS, DPMI or mouse function is served yet.
void dos_interrupt_dispatch(CpuState& c, u8 vector) {
  char text[96];
  std::snprintf(text, sizeof text, "the runtime doesn't have int %02xh with ah=%02x (ax=%04x) yet", vector,
                ah(c), ax(c));
  panic(text);
}

void start_dos_program(CpuState&, const LoadedImage&, std::string_view, std::string_view) {
  panic("the runtime doesn't have the DOS release's program start yet");
}

void dos_pc_tick(CpuState&) { panic("the runtime doesn't have the DOS machine's devices yet"); }

}  // namespace recomp
