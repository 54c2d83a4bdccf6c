// A guest machine with one release's translated routines installed, for the
// tests of the core services: typed tests run each case over both releases.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "core_services/object_record.h"
#include "function_tables.h"
#include "guest_harness.h"
#include "object_actions/group_record.h"

namespace kolv::testing {

using recomp::testing::GuestHarness;
using recomp::testing::StubCall;
using recomp::testing::StubOptions;
namespace kept_registers = recomp::testing::kept_registers;

using Releases = ::testing::Types<Dos, Win>;

template <class L>
class ReleaseHarness : public ::testing::Test {
 public:
  ReleaseHarness() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
  }

  // Runs a routine of this release and expects it back at its caller with
  // the stack balanced.
  void run(recomp::Routine r) {
    ASSERT_TRUE(r.exists());
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer) << std::hex << r.address;
  }
  // Expects the general registers as in `before`, but for those in `except`
  // (a mask of kept_registers).
  void expect_registers_kept(const CpuState& before, unsigned except = 0) const {
    const std::pair<unsigned, u32 CpuState::*> registers[] = {
        {kept_registers::eax, &CpuState::eax}, {kept_registers::ebx, &CpuState::ebx},
        {kept_registers::ecx, &CpuState::ecx}, {kept_registers::edx, &CpuState::edx},
        {kept_registers::esi, &CpuState::esi}, {kept_registers::edi, &CpuState::edi},
        {kept_registers::ebp, &CpuState::ebp}};
    for (const auto& [bit, field] : registers) {
      if ((except & bit) == 0) {
        EXPECT_EQ(t.c.*field, before.*field) << "register mask " << bit;
      }
    }
  }
  // A recording stub at a routine of this release.
  void stub(recomp::Routine r, StubOptions options = {}) { t.stub(r.address, std::move(options)); }
  // A stub that sets (or clears) the carry flag, keeping every register.
  void stub_carry(recomp::Routine r, bool carry) {
    t.stub(r.address, {.body = [carry](CpuState& c) { c.cf = carry; }});
  }

  // The game's generator as a stub that returns the scripted values in turn
  // (then 0) and counts its draws in `random_draws`.
  void script_random(std::vector<u16> values) {
    script_stream(L::random_next, std::move(values), scripted_random_, random_draws, random_stubbed_);
  }
  u32 random_draws = 0;

  // A stream of the generator at `r` scripted as above: each draw returns
  // the next value in AX (the upper half 0x5A5A), every other register kept.
  void script_stream(recomp::Routine r, std::vector<u16> values, std::deque<u16>& queue, u32& draws, bool& stubbed) {
    queue.assign(values.begin(), values.end());
    draws = 0;
    if (stubbed) return;
    stubbed = true;
    stub(r, {.body =
                 [&queue, &draws](CpuState& c) {
                   ++draws;
                   u16 v = 0;
                   if (!queue.empty()) {
                     v = queue.front();
                     queue.pop_front();
                   }
                   c.eax = 0x5A5A0000u | v;
                 },
             .kept = kept_registers::all & ~kept_registers::eax});
  }

  // The addresses the stubs saw, in order.
  std::vector<u32> calls() const { return t.called_addresses(); }
  // The calls that reached routine `r`.
  std::vector<StubCall> calls_of(recomp::Routine r) const {
    std::vector<StubCall> out;
    for (const StubCall& call : t.calls())
      if (call.address == r.address) out.push_back(call);
    return out;
  }

  static constexpr u32 record(u16 id) { return L::object_table + (id - 1u) * OBJECT_RECORD_SIZE; }
  static constexpr u32 group(u32 index) { return L::group_table + index * GROUP_RECORD_SIZE; }

  u8 byte(u32 address) { return recomp::rd8(t.c, address); }
  u16 word(u32 address) { return recomp::rd16(t.c, address); }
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

  // An object on the map: present, of `side`, at (x, y).
  void place_object(u16 id, u8 side, u16 x, u16 y) {
    set_byte(record(id) + ObjectRecord::side_flags, present_on_map | side);
    set_word(record(id) + ObjectRecord::x, x);
    set_word(record(id) + ObjectRecord::y, y);
  }

  GuestHarness t;

 private:
  std::deque<u16> scripted_random_;
  bool random_stubbed_ = false;
};

}  // namespace kolv::testing
