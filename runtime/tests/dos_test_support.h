// What the DOS machine's tests share: a guest machine in the state the DOS
// program's start leaves, and interrupts raised the way translated code
// raises them.
#pragma once

#include <string>

#include "cpu/instructions.h"
#include "guest_harness.h"
#include "host/dos/dos.h"
#include "loader/loaded_image.h"
#include "panic_message.h"
#include "scoped_environment.h"

namespace recomp::testing {

// A machine after the DOS program's start (no arguments) in a headless run,
// with ES flat as the program's run-time library sets it before its first
// calls and the stack where the harness keeps it.
struct DosHarness : GuestHarness {
  DosHarness() {
    machine.video.reset();
    LoadedImage image;
    image.initial_esp = 0x1100000;
    ScopedEnvironment headless;
    headless.set("RECOMP_HEADLESS", "1");
    start_dos_program(c, image, "C:\\DRAV.EXE", "");
    load_segment_register(c, seg_es, 0x2B);
    c.esp = initial_stack_pointer;
  }

  // INT n with the registers as they are; the panic message, or "" when the
  // interrupt was answered.
  std::string interrupt(u8 vector) {
    return panic_message([&] { raise_software_interrupt(c, vector); });
  }
  std::string interrupt(u8 vector, u32 eax) {
    c.eax = eax;
    return interrupt(vector);
  }
};

}  // namespace recomp::testing
