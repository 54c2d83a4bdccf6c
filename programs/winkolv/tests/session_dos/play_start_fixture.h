// A guest space for the pieces of the level set-up, entering play and the
// frame-loop top: every callee a recording stub, the render driver's slots
// stubs of their own.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "cpu/guest_memory.h"
#include "guest_harness.h"
#include "layout/layout.h"
#include "session_dos/play_start.h"

namespace kolv::testing {

using D = dos_session::PlayStartLayout;
using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
using recomp::testing::StubOptions;

// Where the stubs of the render driver's slots lie.
constexpr u32 play_start_slot_code(u32 k) { return 0x1ff0000 + 16 * k; }

class DosBodyPlayStartWorld {
 public:
  DosBodyPlayStartWorld() {
    for (u32 k = 0; k < 40; ++k) {
      recomp::wr32(t.c, D::render_driver_table + 4 * k, play_start_slot_code(k));
      t.stub(play_start_slot_code(k));
    }
  }

  void stub_all(std::initializer_list<recomp::Routine> routines) {
    for (const recomp::Routine r : routines) t.stub(r.address);
  }

  std::vector<StubCall> calls_of(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& k : t.calls())
      if (k.address == address) out.push_back(k);
    return out;
  }

  std::size_t count(u32 address) const { return calls_of(address).size(); }

  GuestHarness t;
};

}  // namespace kolv::testing
