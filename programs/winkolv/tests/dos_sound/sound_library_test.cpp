/*
 * Checks the path from a host-side call to a library entry and back: the arguments lie on the
 * guest stack above the return address, the result comes back in eax, and the stack pointer ends
 * where it began. One test passes its own entry, which records the stack in `seen`, and the other
 * uses the default entries.
 */
#include <gtest/gtest.h>

#include <vector>

#include "dos_sound/sound_library.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using dos_sound::call_sound_library;
using dos_sound::sound_library_calls;
using recomp::rd32;
using recomp::testing::GuestHarness;

// What a stand-in entry saw on the guest stack.
struct SeenCall {
  u32 return_address;
  std::vector<u32> arguments;
};
std::vector<SeenCall> seen;

// Reads three arguments whatever was passed, so it suits three-argument calls. It must finish with
// the guest return, as a real entry would.
void logging_entry(CpuState& c) {
  seen.push_back({rd32(c, c.esp), {rd32(c, c.esp + 4), rd32(c, c.esp + 8), rd32(c, c.esp + 12)}});
  c.eax = 0x53000007;
  recomp::guest_return(c);
}

TEST(DosSoundLibraryCall, PassesArgumentsFromEsp4AndRemovesThem) {
  GuestHarness t;
  // `seen` is shared by the whole file, so it is emptied first.
  seen.clear();
  const u32 esp = t.c.esp;
  t.c.ebx = 0x11111111;
  EXPECT_EQ(call_sound_library(t.c, &logging_entry, {0x4D440001, 64, 0x1234}, 0x1013abc), 0x53000007u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].return_address, 0x1013abcu);
  EXPECT_EQ(seen[0].arguments, (std::vector<u32>{0x4D440001, 64, 0x1234}));
  EXPECT_EQ(t.c.esp, esp);
  EXPECT_EQ(t.c.ebx, 0x11111111u);
  EXPECT_EQ(t.c.return_check, 0x1013abcu);
}

TEST(DosSoundLibraryCall, ReachesTheHostLibraryByDefault) {
  GuestHarness t;
  const u32 esp = t.c.esp;
  const u32 sample = call_sound_library(t.c, sound_library_calls().allocate_sample, {0x4D440001}, 0x1013abc);
  EXPECT_EQ(sample & 0xFF000000u, 0x53000000u);
  // A sample that was allocated but not started reports 2.
  EXPECT_EQ(call_sound_library(t.c, sound_library_calls().sample_status, {sample}, 0x1013abc), 2u);
  EXPECT_EQ(call_sound_library(t.c, sound_library_calls().report_three, {0x4D440002}, 0x1013abc), 3u);
  EXPECT_EQ(t.c.esp, esp);
}

}  // namespace
}  // namespace kolv
