// A DOS guest with the release's whole table installed, and a stand-in for
// the run-time library's interrupt call that records each request's input
// block and then raises the interrupt through the runtime's services.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "layout/layout.h"
#include "../data_files/release_table.h"
#include "dos_library/system_calls.h"
#include "guest_harness.h"

namespace kolv::testing {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::initial_stack_pointer;
using recomp::testing::StubCall;
namespace kept = recomp::testing::kept_registers;
namespace block = dos_library::register_block;

// One request of the interrupt call: its vector and input block.
struct PlatformLayerRequest {
  u32 vector;
  u32 eax, ebx, ecx, edx, esi, edi;
};

class DosPlatformLayerTest : public ::testing::Test {
 protected:
  recomp::testing::GuestHarness t;
  InstalledRelease installed{t, true};

  void run(recomp::Routine r) {
    ASSERT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, initial_stack_pointer) << std::hex << r.address;
  }
  std::vector<StubCall> calls_of(recomp::Routine r) const {
    std::vector<StubCall> out;
    for (const StubCall& k : t.calls())
      if (k.address == r.address) out.push_back(k);
    return out;
  }
  void stub(recomp::Routine r, recomp::testing::StubOptions options = {}) { t.stub(r.address, std::move(options)); }

  // The interrupt call: records the request, then raises it with the input
  // block's registers (or answers with the carry set while `refuse` is on)
  // and writes the output block. ECX, ESI, EDI and EBP are kept.
  std::vector<PlatformLayerRequest> requests;
  bool refuse = false;
  void serve_library_interrupts() {
    stub(Dos::int386, {.body =
                           [this](CpuState& c) {
                             const StubCall& k = t.calls().back();
                             const u32 in = k.edx, out = k.ebx;
                             PlatformLayerRequest r{k.eax & 0xFF,
                                                rd32(c, in + block::eax),
                                                rd32(c, in + block::ebx),
                                                rd32(c, in + block::ecx),
                                                rd32(c, in + block::edx),
                                                rd32(c, in + block::esi),
                                                rd32(c, in + block::edi)};
                             requests.push_back(r);
                             const u32 ecx = c.ecx, esi = c.esi, edi = c.edi, ebp = c.ebp;
                             c.eax = r.eax, c.ebx = r.ebx, c.ecx = r.ecx, c.edx = r.edx, c.esi = r.esi,
                             c.edi = r.edi;
                             c.cf = 0;
                             if (refuse) {
                               c.cf = 1;
                             } else {
                               recomp::raise_software_interrupt(c, static_cast<u8>(r.vector));
                             }
                             wr32(c, out + block::eax, c.eax);
                             wr32(c, out + block::ebx, c.ebx);
                             wr32(c, out + block::ecx, c.ecx);
                             wr32(c, out + block::edx, c.edx);
                             wr32(c, out + block::esi, c.esi);
                             wr32(c, out + block::edi, c.edi);
                             wr32(c, out + block::carry, c.cf);
                             c.ecx = ecx, c.esi = esi, c.edi = edi, c.ebp = ebp;
                           },
                       .kept = kept::ecx | kept::esi | kept::edi | kept::ebp});
  }
};

// Puts a slot of the system-call record back when the test ends.
template <class Slot>
class PlatformLayerSlotSwap {
 public:
  PlatformLayerSlotSwap(Slot& slot, Slot replacement) : slot_(slot), saved_(slot) { slot = replacement; }
  ~PlatformLayerSlotSwap() { slot_ = saved_; }
  PlatformLayerSlotSwap(const PlatformLayerSlotSwap&) = delete;
  PlatformLayerSlotSwap& operator=(const PlatformLayerSlotSwap&) = delete;

 private:
  Slot& slot_;
  Slot saved_;
};

}  // namespace kolv::testing
