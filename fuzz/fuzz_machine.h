// A guest machine for the fuzz targets that put their input in guest memory:
// the guest space, with the page at `guarded_end` made unreadable so that any
// read past the input faults at once.
#pragma once

#include <sys/mman.h>

#include <cstdlib>

#include "cpu/guest_memory.h"
#include "host/machine_state.h"

namespace recomp::fuzzing {

struct FuzzMachine {
  MachineState machine;
  CpuState c;

  explicit FuzzMachine(u32 guarded_end) {
    c.memory = reserve_guest_space();
    if (!c.memory || ::mprotect(c.memory + guarded_end, 4096, PROT_NONE) != 0) std::abort();
    c.machine = &machine;
  }
  // The first loaded module, whose resources are looked up: an image at `base`.
  FuzzMachine(u32 guarded_end, u32 base) : FuzzMachine(guarded_end) {
    machine.modules.push_back({"game.exe", {}, base, 0, true});
  }
};

}  // namespace recomp::fuzzing
