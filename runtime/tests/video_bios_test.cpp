// The video BIOS and VBE through int 10h: modes, the information blocks,
// banks, the display start and the DAC blocks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cpu/guest_memory.h"
#include "cpu/guest_strings.h"
#include "dos_test_support.h"
#include "host/machine_state.h"
#include "host/vga/video_bios.h"

namespace recomp {
namespace {

// Each test loads registers by hand, raises int 10h and checks the registers, guest memory and
// VgaState left behind. Register and adapter state carries over between calls in a test, so their
// order matters: a later call may rely on the mode, bank or ebx an earlier one left. The VBE calls
// (ah=4Fh) answer 004Fh in ax when done and 014Fh when refused. Information and palette blocks
// pass through guest memory at buffer.
constexpr u32 buffer = 0x300000;

class VideoBios : public ::testing::Test {
 protected:
  // int 10h; "" when answered.
  std::string video(u32 eax) { return t.interrupt(0x10, eax); }
  u16 ax() const { return static_cast<u16>(t.c.eax); }
  u16 bx() const { return static_cast<u16>(t.c.ebx); }

  testing::DosHarness t;
};

TEST_F(VideoBios, VbeModesAndTheirMemory) {
  t.c.ebx = 0x4101;  // with the linear frame buffer asked for
  EXPECT_EQ(video(0x4F02), "");
  EXPECT_EQ(ax(), 0x004F);
  // The mode is reported without the request's bit 14: set as 4101h, read back as 101h.
  video(0x4F03);
  EXPECT_EQ(bx(), 0x0101);
  VgaState& v = t.machine.vga;
  EXPECT_EQ(v.width, 640u);
  EXPECT_EQ(v.height, 480u);
  EXPECT_EQ(v.linear_frame, v.linear_buffer);
  wr8(t.c, v.linear_buffer + 1000, 0x5A);

  t.c.ebx = 0x8101;  // keep the memory
  video(0x4F02);
  EXPECT_EQ(rd8(t.c, v.linear_buffer + 1000), 0x5Au);
  // Without bit 15 the mode set clears the memory, so the 5Ah kept above is gone.
  t.c.ebx = 0x0100;
  video(0x4F02);
  EXPECT_EQ(rd8(t.c, v.linear_buffer + 1000), 0u);
  EXPECT_EQ(v.height, 400u);

  // A refused mode leaves the current one, 100h, in place.
  t.c.ebx = 0x0103;
  video(0x4F02);
  EXPECT_EQ(ax(), 0x014F);
  EXPECT_EQ(v.mode, 0x100);

  // ah is the column count, 50h for 80, and al the mode's low byte: 00h for 100h, 13h for 13h.
  video(0x0F00);
  EXPECT_EQ(ax(), 0x5000);
  video(0x0013);
  video(0x0F00);
  EXPECT_EQ(ax(), 0x5013);
  video(0x0003);
  EXPECT_EQ(v.mode, 3);
  EXPECT_FALSE(vga_frame_to_rgb(t.c).has_value());
}

TEST_F(VideoBios, AnUnknownModeStillSwitchesThePlanarWindowOff) {
  video(0x0013);
  t.c.eax = 0x0604;
  // Index 4 in the low byte, 06h in the high one: chain 4 goes off and the planar window on.
  write_io_port(t.c, 0x3C4, 2, 0x0604);
  ASSERT_TRUE(t.machine.vga.planar_window_active);
  t.c.ebx = 0x1234;
  EXPECT_EQ(video(0x0012), "");
  EXPECT_EQ(ax(), 0x0012);  // nothing reported
  EXPECT_EQ(bx(), 0x1234);
  EXPECT_FALSE(t.machine.vga.planar_window_active);
  EXPECT_EQ(t.machine.vga.mode, 0x13);
}

TEST_F(VideoBios, TheInformationBlocks) {
  // The EEh fill shows where the call stops writing: byte 511 is cleared and byte 512 untouched,
  // so the block is 512 bytes.
  for (u32 i = 0; i < 600; ++i) wr8(t.c, buffer + i, 0xEE);
  t.c.edi = buffer;
  video(0x4F00);
  EXPECT_EQ(ax(), 0x004F);
  EXPECT_EQ(read_guest_string(t.c, buffer), "VESA");
  EXPECT_EQ(rd16(t.c, buffer + 4), 0x0200u);
  EXPECT_EQ(rd32(t.c, buffer + 6), buffer + 256);  // segment 0: the linear address
  EXPECT_EQ(rd32(t.c, buffer + 14), buffer + 288);
  // Counted in 64 KiB units: 64 make 4 MiB.
  EXPECT_EQ(rd16(t.c, buffer + 18), 64u);
  EXPECT_EQ(read_guest_string(t.c, buffer + 256), "Kolv-Nimbel VBE");
  EXPECT_EQ(rd16(t.c, buffer + 288), 0x0100u);
  EXPECT_EQ(rd16(t.c, buffer + 290), 0x0101u);
  EXPECT_EQ(rd16(t.c, buffer + 292), 0xFFFFu);
  EXPECT_EQ(rd8(t.c, buffer + 511), 0u);
  EXPECT_EQ(rd8(t.c, buffer + 512), 0xEEu);

  for (u32 i = 0; i < 600; ++i) wr8(t.c, buffer + i, 0xEE);
  t.c.ecx = 0x0103;
  video(0x4F01);
  EXPECT_EQ(ax(), 0x014F);
  EXPECT_EQ(rd8(t.c, buffer), 0xEEu);  // untouched

  struct Case {
    u32 mode, height, pages;
  };
  // Pages are the whole frames in 4 MiB, less one: 4194304 / (640 x 480) gives 13, so 12; 640 x
  // 400 gives 16, so 15.
  for (const Case k : {Case{0x101, 480, 12}, Case{0x4100, 400, 15}}) {
    t.c.ecx = k.mode;
    video(0x4F01);
    EXPECT_EQ(ax(), 0x004F);
    EXPECT_EQ(rd16(t.c, buffer + 0), 0x009Bu);
    EXPECT_EQ(rd16(t.c, buffer + 8), 0xA000u);
    EXPECT_EQ(rd16(t.c, buffer + 16), 640u);
    EXPECT_EQ(rd16(t.c, buffer + 20), k.height);
    EXPECT_EQ(rd8(t.c, buffer + 25), 8u);
    EXPECT_EQ(rd8(t.c, buffer + 29), k.pages);
    EXPECT_EQ(rd32(t.c, buffer + 40), 0xE0000000u);
    EXPECT_EQ(rd8(t.c, buffer + 255), 0u);
    EXPECT_EQ(rd8(t.c, buffer + 256), 0xEEu);
  }

  // Only 256 bytes remain below 4 GiB, and the block needs 512.
  t.c.edi = 0xFFFFFF00;  // a block that would pass the end of the guest space
  video(0x4F00);
  EXPECT_EQ(ax(), 0x014F);
}

TEST_F(VideoBios, BanksCopyTheWindowInAndOut) {
  t.c.ebx = 0x101;
  video(0x4F02);
  const u32 linear = t.machine.vga.linear_buffer;
  wr8(t.c, 0xA0010, 0x11);  // bank 0 through the window
  wr8(t.c, linear + 0x10010, 0x22);
  // Leaving bank 0 first stores the window at linear + 10h, then bank 1 is loaded from linear +
  // 10000h.
  t.c.ebx = 0, t.c.edx = 1;
  video(0x4F05);
  EXPECT_EQ(ax(), 0x004F);
  EXPECT_EQ(rd8(t.c, linear + 0x10), 0x11u);
  EXPECT_EQ(rd8(t.c, 0xA0010), 0x22u);
  wr8(t.c, 0xA0020, 0x33);
  // bh = 1 asks for the bank, returned in dx, instead of setting it.
  t.c.ebx = 0x0100;
  video(0x4F05);
  EXPECT_EQ(t.c.edx & 0xFFFF, 1u);
  // The picture sees the window's writes.
  vga_frame_to_rgb(t.c);
  EXPECT_EQ(rd8(t.c, linear + 0x10020), 0x33u);

  // Drawing straight into the linear buffer survives the window's stale copy.
  wr8(t.c, linear + 0x10030, 0x44);
  // The window still holds its older byte at 30h, so copying it back whole would overwrite the
  // 44h.
  vga_frame_to_rgb(t.c);
  EXPECT_EQ(rd8(t.c, linear + 0x10030), 0x44u);

  // Banks run from 0 to 63; a refused one leaves bank 1 selected.
  t.c.ebx = 0, t.c.edx = 64;  // past the 4 MiB
  video(0x4F05);
  EXPECT_EQ(ax(), 0x014F);
  EXPECT_EQ(t.machine.vga.bank, 1u);
}

TEST_F(VideoBios, TheDisplayStartFlipsPages) {
  t.c.ebx = 0x101;
  video(0x4F02);
  const u64 frames = t.machine.directdraw.flip_counter;
  t.c.ebx = 0, t.c.ecx = 0, t.c.edx = 480;
  video(0x4F07);
  EXPECT_EQ(t.machine.vga.display_start, 307200u);
  EXPECT_EQ(t.machine.directdraw.flip_counter, frames + 1);
  EXPECT_EQ(t.machine.vga.page_snapshot->size(), 307200u);
  // Cleared so that the 480 below can only come from the call.
  t.c.ebx = 1, t.c.ecx = t.c.edx = 0;
  video(0x4F07);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 0u);
  EXPECT_EQ(t.c.edx & 0xFFFF, 480u);

  video(0x4F06);
  EXPECT_EQ(bx(), 640u);
  // 4194304 / 640 = 6553.6, rounded down to whole lines.
  EXPECT_EQ(t.c.edx & 0xFFFF, 6553u);
  // Asks for 8 bits per colour in bh; the answer stays 6.
  t.c.ebx = 0x0800;
  video(0x4F08);
  EXPECT_EQ(bx(), 0x0600);
  video(0x4F0A);
  EXPECT_EQ(ax(), 0x014F);
}

TEST_F(VideoBios, PaletteBlocks) {
  for (u32 i = 0; i < 40; ++i) wr8(t.c, buffer + i, static_cast<u8>(0xC0 + i));
  t.c.edi = buffer;
  // Ten entries from 250 would pass 255. Writing stops there: wrapping would have put 26, 25, 24
  // in entry 0.
  t.c.ebx = 0, t.c.ecx = 10, t.c.edx = 250;
  video(0x4F09);
  const VgaState& v = t.machine.vga;
  // Six bits are kept, so C0h + i reads as i.
  EXPECT_EQ(v.palette[250], (std::array<u8, 3>{2, 1, 0}));  // blue, green, red, a byte skipped
  EXPECT_EQ(v.palette[255], (std::array<u8, 3>{22, 21, 20}));
  EXPECT_EQ(v.palette[0], (std::array<u8, 3>{0, 0, 0}));
  EXPECT_EQ(v.palette[249], (std::array<u8, 3>{62, 62, 62}));

  t.c.edx = buffer;  // 1012h takes ES:EDX
  // Three bytes an entry here, red first, so entry 4 starts at byte 3.
  t.c.ebx = 3, t.c.ecx = 2;
  video(0x1012);
  EXPECT_EQ(v.palette[3], (std::array<u8, 3>{0, 1, 2}));
  EXPECT_EQ(v.palette[4], (std::array<u8, 3>{3, 4, 5}));
  EXPECT_EQ(v.palette[5], (std::array<u8, 3>{1, 1, 1}));
}

TEST_F(VideoBios, TheSmallBiosAnswers) {
  struct Case {
    u32 eax, ebx;
    u32 want_eax, want_ebx, want_ecx, want_edx;
  };
  const Case cases[] = {
      {0x1130, 0, 0x1130, 0, 16, 0x18},
      {0x1200, 0x10, 0x1200, 0x0003, 0, 0},
      {0x1200, 0x20, 0x1200, 0x20, 0, 0},  // the alternate print-screen routine
      {0x1A00, 0, 0x001A, 0x0008, 0, 0},
      {0x0E41, 0, 0x0E41, 0, 0, 0},
  };
  for (const Case& k : cases) {
    // Zeroed so that registers a call leaves alone compare as 0.
    t.c.ebx = k.ebx, t.c.ecx = 0, t.c.edx = 0;
    EXPECT_EQ(video(k.eax), "") << std::hex << k.eax;
    EXPECT_EQ(t.c.eax, k.want_eax);
    EXPECT_EQ(t.c.ebx, k.want_ebx);
    EXPECT_EQ(t.c.ecx, k.want_ecx);
    EXPECT_EQ(t.c.edx, k.want_edx);
  }
  // An unsupported subfunction returns a message instead of "".
  t.c.ebx = 0x30;
  EXPECT_EQ(video(0x1200), "the runtime doesn't have int 10h with ah=12 (ax=1200) yet");
}

}  // namespace
}  // namespace recomp
