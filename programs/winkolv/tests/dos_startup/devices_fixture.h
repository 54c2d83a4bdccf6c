// A guest machine with the DOS device layer's routines installed, the
// keyboard block's low-memory copy in place, and helpers for the interrupt
// frames, the port log and the stand-ins of BIOS and driver services.
#pragma once

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "cpu/instructions.h"
#include "function_tables.h"
#include "layout/layout.h"
#include "guest_harness.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::PortAccess;
using recomp::testing::StubCall;
using recomp::testing::StubOptions;
namespace dos_device_kept = recomp::testing::kept_registers;

// Where the tests put the keyboard block's low-memory copy.
inline constexpr u32 DEVICE_TEST_BLOCK_COPY = 0x30000;

class DosDeviceMachine {
 public:
  GuestHarness t;

  DosDeviceMachine() {
    for (const auto& part : dos_startup_devices_table.dos)
      for (const recomp::FunctionEntry& e : part) t.install(static_cast<u32>(e.address), e.function);
    put(Dos::interrupt_object_displacement, DEVICE_TEST_BLOCK_COPY - 0x10b0000u);
  }

  template <class G>
  auto get(G g) {
    return recomp::get(t.c, g);
  }
  template <class G, class V>
  void put(G g, V v) {
    recomp::put(t.c, g, static_cast<decltype(recomp::get(t.c, g))>(v));
  }
  // A byte or word of the keyboard block, in its copy.
  u32 block(u32 image_address) const { return image_address - 0x10b0000u + DEVICE_TEST_BLOCK_COPY; }
  u8 block8(u32 image_address) { return recomp::rd8(t.c, block(image_address)); }
  u16 block16(u32 image_address) { return recomp::rd16(t.c, block(image_address)); }

  void stub(recomp::Routine r, StubOptions options = {}) { t.stub(r.address, std::move(options)); }
  std::vector<StubCall> calls_of(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& call : t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }
  std::vector<StubCall> calls_of(recomp::Routine r) const { return calls_of(r.address); }

  // A near call; expects the routine back with the stack balanced.
  void run(recomp::Routine r) {
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }
  // An interrupt: the frame's EFLAGS and CS below the return address.
  void run_interrupt(recomp::Routine r, u32 eflags = 0x202) {
    recomp::push32(t.c, eflags);
    recomp::push32(t.c, 0x2B);
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }

  void expect_registers_kept(const CpuState& before, unsigned except = 0) const {
    const std::pair<unsigned, u32 CpuState::*> registers[] = {
        {dos_device_kept::eax, &CpuState::eax}, {dos_device_kept::ebx, &CpuState::ebx},
        {dos_device_kept::ecx, &CpuState::ecx}, {dos_device_kept::edx, &CpuState::edx},
        {dos_device_kept::esi, &CpuState::esi}, {dos_device_kept::edi, &CpuState::edi},
        {dos_device_kept::ebp, &CpuState::ebp}};
    for (const auto& [bit, field] : registers) {
      if ((except & bit) == 0) {
        EXPECT_EQ(t.c.*field, before.*field) << "register mask " << bit;
      }
    }
  }

  // The port log without the reads or writes of other ports.
  std::vector<PortAccess> port_log() const { return t.ports(); }
};

}  // namespace kolv::testing
