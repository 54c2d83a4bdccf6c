#include <gtest/gtest.h>

#include <vector>

#include "layout/layout.h"  // before the release table
#include "../data_files/release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using D = Dos;
using recomp::testing::GuestHarness;
using recomp::testing::PortAccess;
namespace kept = recomp::testing::kept_registers;

class DosTextScreenModeTest : public ::testing::Test {
 protected:
  DosTextScreenModeTest() {
    t.stub(D::call_mouse_driver.address, {.kept = kept::none});
    // The video BIOS keeps the registers it doesn't answer in.
    t.interrupt(0x10, {.body = [this](CpuState& c) { disabled.push_back(c.interrupts_disabled); },
                       .kept = kept::all});
  }
  GuestHarness t;
  testing::InstalledRelease release{t, true};
  std::vector<u8> disabled;
};

TEST_F(DosTextScreenModeTest, ProgramsBiosMouseAndCrtControllerInOrder) {
  recomp::wr16(t.c, 0x463, 0x3B4);  // the port comes from the BIOS data
  recomp::wr8(t.c, 0x487, 0x60);
  t.c.ebx = 0xABCD1234;
  EXPECT_TRUE(t.run(D::set_text_screen_mode.address));

  const auto& calls = t.calls();
  ASSERT_EQ(calls.size(), 6u);
  const u32 mouse = D::call_mouse_driver.address;
  EXPECT_EQ(calls[0].address, mouse);
  EXPECT_EQ(calls[0].eax, 0x1Fu);
  EXPECT_EQ(calls[1].address, 0x10u);
  EXPECT_EQ(calls[1].eax & 0xFFFF, 0x0003u);
  EXPECT_EQ(calls[2].address, mouse);
  EXPECT_EQ(calls[2].eax, 0x20u);
  EXPECT_EQ(calls[3].address, 0x10u);
  EXPECT_EQ(calls[3].eax & 0xFFFF, 0x1112u);
  EXPECT_EQ(calls[3].ebx & 0xFF, 0u);
  EXPECT_EQ(calls[4].address, 0x10u);
  EXPECT_EQ(calls[4].eax & 0xFFFF, 0x0100u);
  EXPECT_EQ(calls[4].ebx & 0xFF00, 0u);
  EXPECT_EQ(calls[4].ecx & 0xFFFF, 0x0606u);
  EXPECT_EQ(calls[5].address, 0x10u);
  EXPECT_EQ(calls[5].eax & 0xFFFF, 0x1200u);
  EXPECT_EQ(calls[5].ebx & 0xFF, 0x20u);
  EXPECT_EQ(disabled, (std::vector<u8>{1, 1, 1, 1}));  // interrupts stay off throughout
  EXPECT_EQ(t.c.interrupts_disabled, 0);

  EXPECT_EQ(t.ports(), (std::vector<PortAccess>{{0x3B4, 1, true, 0x14}, {0x3B5, 1, true, 7}}));
  EXPECT_EQ(recomp::rd8(t.c, 0x487), 1);
  EXPECT_EQ(get(t.c, D::text_screen_page_bytes), 4000u);
  EXPECT_EQ(t.c.ebp, 0x400u);
}

// The switch to the text display (its owner is the object-state code):
// the video mode found is saved only while none is saved yet.
TEST(DosTextDisplaySwitchTest, SavesTheVideoModeOnlyOnce) {
  for (const u8 saved : {u8{0}, u8{0x13}}) {
    GuestHarness t;
    testing::install_release(t, true);
    for (const u32 callee : {D::wait_display_frames.address, D::set_text_screen_mode.address,
                             D::measure_display_refresh.address})
      t.stub(callee, {.kept = kept::none});
    t.interrupt(0x10, {.body = [](CpuState& c) { recomp::set_al(c, 0x12); }, .kept = kept::none});
    put(t.c, D::saved_video_mode, saved);
    EXPECT_TRUE(t.run(D::set_up_text_mode.address));
    std::vector<u32> interrupts;
    for (const auto& call : t.calls())
      if (call.address == 0x10) interrupts.push_back(call.eax & 0xFF00);
    EXPECT_EQ(interrupts, saved == 0 ? std::vector<u32>{0x0F00} : std::vector<u32>{}) << int{saved};
    EXPECT_EQ(get(t.c, D::saved_video_mode), saved == 0 ? 0x12 : saved);
    EXPECT_EQ(t.called_addresses().back(), D::measure_display_refresh.address);
  }
}

// EBX comes back at the BIOS data area the text globals were read from; the
// mode is asked for with interrupts off, the refresh measured with them on.
TEST(DosTextDisplaySwitchTest, LeavesEbxAtTheBiosDataAreaAndInterruptsOn) {
  GuestHarness t;
  testing::install_release(t, true);
  for (const u32 callee : {D::wait_display_frames.address, D::set_text_screen_mode.address})
    t.stub(callee, {.kept = kept::none});
  std::vector<u8> disabled;
  t.stub(D::measure_display_refresh.address, {.body = [&disabled](CpuState& c) { disabled.push_back(c.interrupts_disabled); },
                                              .kept = kept::all & ~(kept::ecx | kept::edx)});
  t.interrupt(0x10, {.body = [&disabled](CpuState& c) {
                       disabled.push_back(c.interrupts_disabled);
                       recomp::set_al(c, 0x12);
                     },
                     .kept = kept::all & ~kept::eax});
  put(t.c, D::saved_video_mode, 0);
  recomp::wr16(t.c, 0x44a, 80);
  t.poison_registers();
  EXPECT_TRUE(t.run(D::set_up_text_mode.address));
  EXPECT_EQ(t.c.ebx, 0x400u);
  EXPECT_EQ(disabled, (std::vector<u8>{1, 0}));
  EXPECT_EQ(t.c.interrupts_disabled, 0);
  EXPECT_EQ(get(t.c, D::text_columns), 80u);
}

}  // namespace
}  // namespace kolv
