#include <vector>

#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

class VideoBios : public ReleaseHarness<Dos> {
 public:
  using L = Dos;
  // The register image as the interrupt call found it.
  std::vector<u32> seen_image;
  u16 seen_es = 0;
  VideoBios() {
    // The interrupt call stands in for DPMI: it writes its results into the
    // output image and returns that image's EAX, changing every register.
    stub(L::library_interrupt_call, keeping(kept::none, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           seen_image.clear();
           for (u32 i = 0; i < 7; ++i) seen_image.push_back(dword(call.edx + 4 * i));
           seen_es = word(call.ecx);
           for (u32 i = 0; i < 7; ++i) set_dword(call.ebx + 4 * i, 0x4F000000u + i);
           c.eax = dword(call.ebx);
         }));
  }
};

TEST_F(VideoBios, AsksDpmiToRunInterrupt10WithTheCallStructure) {
  for (u32 i = 0; i < 7; ++i) set_dword(L::bios_call_registers + 4 * i, 0xABCDEF00u + i);
  t.c.selectors[recomp::seg_ds] = 0x2B;
  for (u32 pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    t.forget_calls();
    t.poison_registers();
    const CpuState before = t.c;
    run(L::call_real_mode_video_bios);
    const auto calls = calls_of(L::library_interrupt_call);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eax, 0x31u);
    EXPECT_EQ(calls[0].edx, L::bios_call_registers);
    EXPECT_EQ(calls[0].ebx, L::bios_call_registers);
    EXPECT_EQ(calls[0].ecx, L::bios_call_segments);
    // Function 0300h, BL = 10h, BH = 0, CX = 0, EDI = the structure; the
    // rest as the last call left it.
    const u32 upper = pass == 0 ? 0xABCD0000u : 0x4F000000u;
    ASSERT_EQ(seen_image.size(), 7u);
    EXPECT_EQ(seen_image[0], upper | 0x0300u);
    EXPECT_EQ(seen_image[1], (pass == 0 ? 0xABCD0000u : 0x4F000000u) | 0x0010u);
    EXPECT_EQ(seen_image[2], (pass == 0 ? 0xABCD0000u : 0x4F000000u));
    EXPECT_EQ(seen_image[5], L::real_mode_call_structure);
    EXPECT_EQ(seen_es, 0x2B);
    // EAX from the interrupt call, every other register kept.
    EXPECT_EQ(t.c.eax, 0x4F000000u);
    expect_registers_kept(before, kept::eax);
  }
}

TEST_F(VideoBios, TheValuesBeforeTheRoutineAreNoEntries) {
  for (u32 k = 0; k < 7; ++k) {
    const u32 address = L::video_bios_value_table + 4 * k;
    EXPECT_NE(panic_message([&] { (void)t.run(address); }), "") << std::hex << address;
  }
}

}  // namespace
}  // namespace kolv
