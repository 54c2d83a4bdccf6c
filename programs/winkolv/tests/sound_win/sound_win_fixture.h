// A Windows guest machine with the release's whole table installed, for the
// tests of the sound, music and palette routines.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
using recomp::testing::StubOptions;
namespace kept_registers = recomp::testing::kept_registers;

class SoundWinMachine : public ::testing::Test {
 protected:
  SoundWinMachine() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
  }

  // A cdecl call of `r` with dword arguments: back at its caller with the
  // registers the convention keeps and the stack balanced. Returns EAX.
  u32 call(recomp::Routine r, std::initializer_list<u32> arguments = {}) {
    recomp::push_arguments(t.c, arguments);
    t.poison_registers();
    const CpuState before = t.c;
    EXPECT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, before.esp) << std::hex << r.address;
    EXPECT_EQ(t.c.ebx, before.ebx);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.edi, before.edi);
    EXPECT_EQ(t.c.ebp, before.ebp);
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    return t.c.eax;
  }

  // A recording stub at a routine (cdecl: EBX, ESI, EDI, EBP kept).
  void stub(recomp::Routine r, std::function<void(CpuState&)> body = {}) {
    t.stub(r.address, {.body = std::move(body), .kept = kept_registers::callee_saved});
  }
  std::vector<StubCall> calls_at(u32 address) const {
    std::vector<StubCall> out;
    for (const StubCall& call : t.calls())
      if (call.address == address) out.push_back(call);
    return out;
  }

  u8 byte(u32 address) { return recomp::rd8(t.c, address); }
  u32 dword(u32 address) { return recomp::rd32(t.c, address); }
  void set_byte(u32 address, u32 v) { recomp::wr8(t.c, address, v); }
  void set_word(u32 address, u32 v) { recomp::wr16(t.c, address, v); }
  void set_dword(u32 address, u32 v) { recomp::wr32(t.c, address, v); }
  template <class T>
  T get(recomp::Global<T> g) {
    return recomp::get(t.c, g);
  }
  template <class T, class V>
  void put(recomp::Global<T> g, V v) {
    recomp::put(t.c, g, v);
  }

  GuestHarness t;
};

}  // namespace kolv::testing
