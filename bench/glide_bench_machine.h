// A guest machine for benchmarks that call Glide's entry points by name:
// its own address space, Glide opened at a scale with a thread count.
#pragma once

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/guest_memory.h"
#include "host/glide/glide_names.h"
#include "host/machine_state.h"

namespace recomp::bench {

struct GlideBenchMachine {
  MachineState machine;
  CpuState c;

  GlideBenchMachine(u32 scale, u32 threads) {
    c.memory = reserve_guest_space();
    if (!c.memory) throw std::runtime_error("couldn't reserve a guest address space");
    c.machine = &machine;
    setenv("RECOMP_SCALE", std::to_string(scale).c_str(), 1);
    setenv("RECOMP_THREADS", std::to_string(threads).c_str(), 1);
    call("_grSstWinOpen@28", {0, 0, 0, 0, 0, 2, 1});
  }
  ~GlideBenchMachine() {
    machine.glide.reset();
    release_guest_space(c.memory);
  }
  GlideBenchMachine(const GlideBenchMachine&) = delete;
  GlideBenchMachine& operator=(const GlideBenchMachine&) = delete;

  void call(std::string_view name, const std::vector<u32>& arguments) {
    const HostFunction f = match_glide_name(name);
    c.esp = 0x100000;
    for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) push32(c, *a);
    push32(c, 0);
    f(c);
  }
};

}  // namespace recomp::bench
