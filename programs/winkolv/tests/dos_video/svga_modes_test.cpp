/*
 * Drives the driver's mode set, display start and memory probe in guest code and checks what they
 * leave in the port model, the BIOS call log and guest variables. Each test class adds a runner
 * that selects the inputs, empties the logs, poisons the registers and then checks that nothing
 * but EAX changed. The logs therefore cover one run, while register values, single ports and guest
 * memory carry over from run to run, and several tests build on that. The bank switch is stubbed:
 * as a plain recorder for the mode set, and as a small banked memory for the probe.
 */
#include <algorithm>
#include <array>
#include <tuple>
#include <utility>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

class SvgaModeSet : public SvgaDriverHarness {
 public:
  // Bank numbers in the order in which the driver selected them during the last set_mode().
  std::vector<u32> banks;
  std::vector<u32> read_modes;
  SvgaModeSet() {
    recomp::put(t.c, L::crtc_index_port, 0x3D4);
    recomp::put(t.c, L::video_memory_kb, 0);
    // Format 12 is the 8 bits per pixel format, as the mode information test in vesa_info_test.cpp
    // shows.
    recomp::put(t.c, L::svga_pixel_format, 12);
    bios = [this](u16 ax) { answer_like_emulated_adapter(ax); };
    // Stores the number as the current bank as well, because the stub replaces the routine that
    // would do so. The window at A0000h is not switched, so all banks share the same 64 KB here.
    stub(L::set_svga_bank, keeping(kept::all & ~kept::eax, [this](CpuState&) {
           banks.push_back(t.calls().back().eax);
           recomp::put(t.c, L::current_svga_bank, t.calls().back().eax);
         }));
    // Always reports success, so a failing mode set in these tests comes from the BIOS answer or
    // the registers, not from the mode information.
    stub(L::read_vesa_mode_info, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           read_modes.push_back(t.calls().back().eax);
           c.eax = 1;
         }));
    // Jump table that chipset 8 indexes with the high byte of the mode number, 0 to 4, with four
    // bytes per entry. Mode 22Eh, for example, takes the entry at +8.
    set_dword(L::mode_high_byte_table + 0, L::mode_high_byte_bios_set);
    set_dword(L::mode_high_byte_table + 4, L::mode_high_byte_vendor_e0);
    set_dword(L::mode_high_byte_table + 8, L::mode_high_byte_vendor_f0_mono);
    set_dword(L::mode_high_byte_table + 12, L::mode_high_byte_vendor_f0);
    set_dword(L::mode_high_byte_table + 16, L::mode_high_byte_vendor_f0_dac);
  }
  // Returns only AL, the driver's success flag. The register snapshot is taken before EAX gets the
  // mode, which is harmless since EAX is left out of the comparison.
  u8 set_mode(u8 chipset, u32 mode) {
    set_chipset(chipset);
    forget();
    banks.clear();
    read_modes.clear();
    t.poison_registers();
    const CpuState before = t.c;
    t.c.eax = mode;
    run(L::set_svga_mode);
    expect_registers_kept(before, kept::eax);
    return recomp::al(t.c);
  }
  std::vector<u16> functions() const {
    std::vector<u16> out;
    for (const SvgaBiosCall& b : bios_calls) out.push_back(b.ax);
    return out;
  }
};

TEST_F(SvgaModeSet, UnnamedChipsetsTakeThePlainBiosSet) {
  for (u8 id : {0, 1, 9, 16, 24, 31, 200}) {
    SCOPED_TRACE(static_cast<int>(id));
    EXPECT_EQ(set_mode(id, 0x5F), 1);
    // Mode 3 goes first, then the wanted mode. Success is then read from index 6 of port 3CEh,
    // which the scripted BIOS sets to 1 for modes from 0Dh up.
    EXPECT_EQ(functions(), (std::vector<u16>{0x0003, 0x005F}));
    EXPECT_EQ(recomp::get(t.c, L::svga_mode_number), 0x5F);
  }
  // A mode the graphics controller doesn't show as graphics fails.
  EXPECT_EQ(set_mode(0, 0x03), 0);
}

TEST_F(SvgaModeSet, ClearsTheVideoMemoryBankByBankAfterEverySequence) {
  // The count is the kilobytes divided by 64, rounded down: 1024 gives 16 banks and 63 gives none.
  // The size counts as signed, so -64 also gives none instead of a huge number.
  for (const auto& [kilobytes, count] : {std::pair{1024, 16u}, std::pair{512, 8u}, std::pair{256, 4u},
                                         std::pair{63, 0u}, std::pair{-64, 0u}}) {
    SCOPED_TRACE(kilobytes);
    recomp::put(t.c, L::video_memory_kb, kilobytes);
    // The last byte of the window, so that a clear shorter than 64 KB would leave the 55h
    // standing.
    set_byte(0xA0000 + 0xFFFF, 0x55);
    EXPECT_EQ(set_mode(0, 0x03), 0);  // also after a failure
    ASSERT_EQ(banks.size(), count);
    for (u32 i = 0; i < count; ++i) EXPECT_EQ(banks[i], i);
    const auto clears = calls_of(L::memset);
    ASSERT_EQ(clears.size(), count);
    if (count != 0) {
      EXPECT_EQ(clears[0].eax, 0xA0000u);
      EXPECT_EQ(clears[0].ebx, 0x10000u);
      EXPECT_EQ(byte(0xA0000 + 0xFFFF), 0);
      EXPECT_EQ(recomp::get(t.c, L::current_svga_bank), count - 1);
    } else {
      // With no bank selected the stub never runs, so this FFFFh is the driver's own "no bank"
      // value, written before the loop.
      EXPECT_EQ(recomp::get(t.c, L::current_svga_bank), 0xFFFF);
    }
    // The extended-memory bit of the memory mode register, last.
    EXPECT_EQ(reg(0x3C4, 0x04) & 0x02, 0x02);
    EXPECT_EQ(writes().back(), std::make_pair(0x3C5u, static_cast<u32>(reg(0x3C4, 0x04))));
  }
}

TEST_F(SvgaModeSet, DerivesTheFormatFactor) {
  recomp::put(t.c, L::video_memory_kb, 0);
  // The factor depends on the pixel format alone; the mode and chipset stay the same throughout.
  for (const auto& [format, factor] : {std::pair{4, 2}, std::pair{8, 2}, std::pair{10, 4}, std::pair{12, 1},
                                       std::pair{14, 1}}) {
    recomp::put(t.c, L::svga_pixel_format, format);
    set_mode(0, 0x13);
    EXPECT_EQ(recomp::get(t.c, L::svga_format_factor), factor) << format;
  }
}

TEST_F(SvgaModeSet, Chipset23UsesVbeFromMode100h) {
  recomp::put(t.c, L::video_memory_kb, 0);
  // FFh is the last mode that takes the plain BIOS path, with mode 3 first. From 100h the number
  // goes to VBE function 4F02h in BX, without the mode 3 step.
  EXPECT_EQ(set_mode(23, 0xFF), 1);
  EXPECT_EQ(functions(), (std::vector<u16>{0x0003, 0x00FF}));
  EXPECT_EQ(set_mode(23, 0x101), 1);
  EXPECT_EQ(functions(), std::vector<u16>{0x4F02});
  EXPECT_EQ(bios_calls[0].bx, 0x101);
  EXPECT_EQ(read_modes, std::vector<u32>{0x101});
  EXPECT_EQ(set_mode(23, 0x200), 0);
  // Mode information is read for 101h but not for 200h, whichever status the BIOS returns.
  EXPECT_TRUE(read_modes.empty());
  bios = [this](u16) { set_block16(0, 0x014F); };
  EXPECT_EQ(set_mode(23, 0x200), 1);
  EXPECT_TRUE(read_modes.empty());
}

TEST_F(SvgaModeSet, VesaModeSetReadsTheModeInformation) {
  recomp::put(t.c, L::video_memory_kb, 0);
  EXPECT_EQ(set_mode(27, 0x101), 1);
  EXPECT_EQ(functions(), std::vector<u16>{0x4F02});
  EXPECT_EQ(read_modes, std::vector<u32>{0x101});
  EXPECT_EQ(byte(L::SvgaChipsetId.address), 27);
  // AL = 4Fh says that the VBE function exists, AH = 1 that it failed. The driver must check both
  // halves, and must not read information for a mode that was not set.
  bios = [this](u16) { set_block16(0, 0x014F); };
  EXPECT_EQ(set_mode(27, 0x105), 0);
  EXPECT_TRUE(read_modes.empty());
}

TEST_F(SvgaModeSet, VendorCallsPutOnlyBl) {
  recomp::put(t.c, L::video_memory_kb, 0);
  for (const auto& [chipset, function] : {std::pair{6, 0x6F05}, std::pair{12, 0x0070}}) {
    SCOPED_TRACE(chipset);
    // A marker in BH: the driver writes only the low byte of BX, so mode 1262h turns 7A00h into
    // 7A62h.
    set_block16(4, 0x7A00);
    EXPECT_EQ(set_mode(static_cast<u8>(chipset), 0x1262), 1);
    ASSERT_EQ(functions(), std::vector<u16>{static_cast<u16>(function)});
    EXPECT_EQ(bios_calls[0].bx, 0x7A62);
  }
}

TEST_F(SvgaModeSet, Chipset8ChoosesBySubFunction) {
  // With a size of 0 the common clearing loop selects no bank, so any bank recorded below comes
  // from the vendor path itself.
  recomp::put(t.c, L::video_memory_kb, 0);
  // High byte 5 or more: nothing, success.
  EXPECT_EQ(set_mode(8, 0x52E), 1);
  EXPECT_TRUE(bios_calls.empty());
  // 0: the BIOS set.
  EXPECT_EQ(set_mode(8, 0x02E), 1);
  EXPECT_EQ(functions(), (std::vector<u16>{0x0003, 0x002E}));
  // 1: the vendor call 10E0h; its failure leaves the sixteen banks alone.
  EXPECT_EQ(set_mode(8, 0x12E), 0);
  EXPECT_EQ(functions(), std::vector<u16>{0x10E0});
  EXPECT_EQ(bios_calls[0].bx, 0x2E);
  EXPECT_TRUE(banks.empty());
  // Until here the script left AX at 10E0h, which the driver takes as failure; an answer of 0010h
  // is success.
  bios = [this](u16) { set_block16(0, 0x0010); };
  EXPECT_EQ(set_mode(8, 0x12E), 1);
  EXPECT_EQ(banks.size(), 16u);
  // 2: 10F0h with BH = the mode, BL = FFh, then the monochrome ports.
  EXPECT_EQ(set_mode(8, 0x22E), 1);
  // The mode is the low byte only: 22Eh puts 2Eh into BH, while the high byte 2 merely chose this
  // path.
  EXPECT_EQ(bios_calls[0].bx, 0x2EFF);
  EXPECT_EQ(single[0x3BF], 0x03);
  EXPECT_EQ(single[0x3D8], 0xA0);
  EXPECT_EQ(reg(0x3D4, 0x3F) & 0x80, 0x80);
  // 4: the hidden DAC register gets bit 6.
  scripted_reads[0x3C6] = {0, 0, 0, 0, 0x21};
  EXPECT_EQ(set_mode(8, 0x42E), 1);
  EXPECT_EQ(bios_calls[0].bx, 0x2E);
  const auto w = writes();
  // The scripted fifth read of 3C6h gives 21h, and 21h with bit 6 set is 61h.
  EXPECT_NE(std::find(w.begin(), w.end(), std::make_pair(0x3C6u, 0x61u)), w.end());
}

TEST_F(SvgaModeSet, ModeTableQueryDecidesForChipsets13And14) {
  recomp::put(t.c, L::video_memory_kb, 0);
  u16 answer = 0xFFFF;
  stub(L::call_real_mode_video_bios, keeping(kept::all & ~kept::eax, [this, &answer](CpuState&) {
         // Offsets in the DPMI real-mode register block: +28 is EAX, +16 is EBX and +8 is EBP. The
         // wanted mode 62h travels in AL.
         EXPECT_EQ(dword(L::RealModeCallRegs + 28), 0x1262u);
         EXPECT_EQ(dword(L::RealModeCallRegs + 16), 0x5506u);
         set_word(L::RealModeCallRegs + 8, answer);
       }));
  // FFFFh in BP means that the mode is not in the table, so the set fails before any BIOS call.
  // Another value lets the plain set go ahead, here without mode 3 first.
  EXPECT_EQ(set_mode(13, 0x62), 0);
  EXPECT_TRUE(bios_calls.empty());
  answer = 0x0100;
  EXPECT_EQ(set_mode(14, 0x62), 1);
  EXPECT_EQ(functions(), std::vector<u16>{0x0062});
}

TEST_F(SvgaModeSet, RegisterSequencesOfTheBiosSetChipsets) {
  recomp::put(t.c, L::video_memory_kb, 0);
  set_reg(0x3CE, 0x0F, 0xFF);
  EXPECT_EQ(set_mode(5, 0x5F), 1);
  // FFh becomes EDh: bits 4 and 1 are cleared and the others kept.
  EXPECT_EQ(reg(0x3CE, 0x0F), 0xED);
  EXPECT_EQ(reg(0x3D4, 0x29), 0x85);
  single[0x46E8] = 0x0F;
  single[0x103] = 0x01;
  EXPECT_EQ(set_mode(3, 0x5F), 1);
  std::vector<std::pair<u32, u32>> setup;
  for (const auto& w : writes())
    if (w.first == 0x46E8 || w.first == 0x103) setup.push_back(w);
  // Bit 4 of port 46E8h is raised around the change of bit 7 in port 103h, and the old value 0Fh
  // is put back afterwards. The order matters, so the writes are compared as a sequence.
  EXPECT_EQ(setup, (std::vector<std::pair<u32, u32>>{{0x46E8, 0x1F}, {0x103, 0x81}, {0x46E8, 0x0F}}));
  EXPECT_EQ(reg(0x3D6, 0x04) & 0x04, 0x04);
  EXPECT_EQ(reg(0x3D6, 0x0B) & 0x03, 0x01);
  // Chipset 3 keeps the high bits of the display start in this register, as the cases further down
  // show. A mode set has to clear it, or an old start would carry over.
  set_reg(0x3D6, 0x0C, 0x55);
  EXPECT_EQ(set_mode(3, 0x5F), 1);
  EXPECT_EQ(reg(0x3D6, 0x0C), 0x00);
  EXPECT_EQ(set_mode(26, 0x5F), 1);
  EXPECT_EQ(reg(0x3C4, 0xA7), 0x87);
  recomp::put(t.c, L::svga_pixel_format, 14);
  EXPECT_EQ(set_mode(29, 0x5F), 1);
  // Counted from the end of the log, whose last entry is the memory mode register. A write added
  // after this one moves the position.
  EXPECT_EQ(writes().end()[-4], std::make_pair(0x3C6u, 0xC0u));
}

// --- the display start ------------------------------------------------------

class SvgaDisplayStart : public SvgaDriverHarness {
 public:
  SvgaDisplayStart() {
    recomp::put(t.c, L::crtc_index_port, 0x3D4);
    recomp::put(t.c, L::ati_extended_port, ati_port);
    bios = [this](u16 ax) { answer_like_emulated_adapter(ax); };
  }
  void start_at(u8 chipset, u32 address, u16 kilobytes) {
    set_chipset(chipset);
    recomp::put(t.c, L::video_memory_kb, kilobytes);
    forget();
    t.poison_registers();
    const CpuState before = t.c;
    t.c.eax = address;
    run(L::set_svga_display_start);
    expect_registers_kept(before, kept::eax);
  }
};

TEST_F(SvgaDisplayStart, WritesTheCrtcStartAndTheHighBitsByChipset) {
  struct Case {
    u8 chipset;
    u32 address;
    u16 kilobytes;
    u32 port, index;
    u8 before, after;
  };
  // H is the start in dwords shifted right by 16, limited to the installed memory: C0000h / 4 =
  // 30000h gives 3 with 1024 KB but 1 with 512 KB. The before values fill neighbouring bits, so
  // each case also shows which bits survive.
  const Case cases[] = {
      {5, 0x50000, 1024, 0x3CE, 0x0D, 0xE7, 0xEF},   // H = 1 into bits 4-3
      {5, 0x50000, 256, 0x3CE, 0x0D, 0xFF, 0xE7},    // H = 0: wraps within 256 KB
      {30, 0xC0000, 1024, 0x3D4, 0x1B, 0x00, 0x05},  // H = 3 becomes 5
      {30, 0x40000, 1024, 0x3D4, 0x1B, 0x00, 0x01},
      {8, 0xC0000, 1024, 0x3D4, 0x33, 0xF0, 0xF3},
      {8, 0xC0000, 512, 0x3D4, 0x33, 0xF0, 0xF1},
      {7, 0x40000, 1024, 0x3D4, 0x23, 0x00, 0x02},
      {10, 0x40000, 1024, 0x3D4, 0x1E, 0x00, 0x20},
      {14, 0xC0000, 1024, ati_port, 0xB0, 0x00, 0xC0},
      {13, 0xC0000, 1024, ati_port, 0xB0, 0x00, 0x40},
      {6, 0xC0000, 1024, 0x3C4, 0xF6, 0x7F, 0x3F},
      {20, 0x1C0000, 2048, 0x3D4, 0x31, 0xF0, 0xF7},
      {29, 0x1C0000, 2048, 0x3CE, 0x21, 0xF8, 0xFF},
      {19, 0xC0000, 1024, 0x3CE, 0x1C, 0x00, 0x03},
      {23, 0xC0000, 1024, 0x3D4, 0x31, 0x00, 0x30},
      {3, 0xC0000, 1024, 0x3D6, 0x0C, 0x00, 0x03},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.chipset));
    set_reg(k.port, k.index, k.before);
    start_at(k.chipset, k.address, k.kilobytes);
    EXPECT_EQ(reg(k.port, k.index), k.after);
    // The CRTC start counts dwords: 50000h becomes 14000h, so index 0Dh gets 00h, index 0Ch gets
    // 40h, and 1 is left over for the chipset's own register.
    const u32 words = k.address >> 2;
    EXPECT_EQ(reg(0x3D4, 0x0D), words & 0xFF);
    EXPECT_EQ(reg(0x3D4, 0x0C), (words >> 8) & 0xFF);
  }
  EXPECT_EQ(reg(0x3D4, 0x38), 0x00);  // the S3 layout locked again
}

TEST_F(SvgaDisplayStart, OtherChipsetsGetOnlyTheCrtcStart) {
  for (u8 id : {0, 1, 2, 9, 12, 15, 16, 17, 18, 21, 22, 24, 25, 26, 28, 31, 200}) {
    SCOPED_TRACE(static_cast<int>(id));
    start_at(id, 0x50000, 1024);
    // The full list in order, so that an extra access to an extension register fails the test.
    EXPECT_EQ(writes(), (std::vector<std::pair<u32, u32>>{{0x3D4, 0x0D}, {0x3D5, 0x00}, {0x3D4, 0x0C}, {0x3D5, 0x40}}));
  }
}

TEST_F(SvgaDisplayStart, VesaUsesLineAndPixel) {
  // 50000h is 327680, which is 512 lines of 640 bytes; 100h more is pixel 256 on the same line.
  for (const auto& [address, cx, dx] : {std::tuple{0x50000u, 0, 512}, std::tuple{0x50100u, 256, 512}}) {
    start_at(27, address, 1024);
    EXPECT_TRUE(port_log.empty());
    ASSERT_EQ(bios_calls.size(), 1u);
    EXPECT_EQ(bios_calls[0].ax, 0x4F07);
    EXPECT_EQ(bios_calls[0].bx, 0);
    EXPECT_EQ(bios_calls[0].cx, cx);
    EXPECT_EQ(bios_calls[0].dx, dx);
  }
}

// --- the memory probe -------------------------------------------------------

class SvgaMemoryProbe : public SvgaDriverHarness {
 public:
  // The adapter's banks (each its first 100 bytes) and how many there are;
  // bank numbers beyond wrap onto the real ones.
  std::vector<std::array<u8, 100>> memory;
  // The bank whose bytes are in the window now. with_banks() must run before a probe, since the
  // stub takes bank numbers modulo the number of banks.
  u32 mapped = 0;
  // False models an adapter without memory: writes are lost and the window reads FFh after each
  // switch.
  bool keeps = true;
  SvgaMemoryProbe() {
    stub(L::set_svga_bank, keeping(kept::all & ~kept::eax, [this](CpuState&) {
           // Bytes written to the window reach their bank only here, at the next switch, because
           // the model copies instead of mapping.
           if (keeps) {
             for (u32 i = 0; i < 100; ++i) memory[mapped][i] = byte(0xA0000 + i);
           }
           mapped = t.calls().back().eax % memory.size();
           for (u32 i = 0; i < 100; ++i) set_byte(0xA0000 + i, keeps ? memory[mapped][i] : 0xFF);
         }));
  }
  void with_banks(u32 count) {
    memory.assign(count, {});
    // Each bank starts at a different value, 0, 7, 14 and so on, so a mixed-up or unrestored bank
    // shows.
    for (u32 b = 0; b < count; ++b)
      for (u32 i = 0; i < 100; ++i) memory[b][i] = static_cast<u8>(b * 7 + i);
    mapped = 0;
    // The window has to match bank 0 from the start, or the first switch would save stale bytes
    // into it.
    for (u32 i = 0; i < 100; ++i) set_byte(0xA0000 + i, memory[0][i]);
  }
  // Takes the largest size to try, in banks of 64 KB, and returns kilobytes. The result must also
  // be stored as the video memory size, and the pixel format must end up as 12.
  u32 probe(u32 largest) {
    forget();
    t.poison_registers();
    const CpuState before = t.c;
    t.c.eax = largest;
    run(L::probe_video_memory_size);
    expect_registers_kept(before, kept::eax);
    EXPECT_EQ(recomp::get(t.c, L::svga_pixel_format), 12);
    EXPECT_EQ(recomp::get(t.c, L::video_memory_kb), static_cast<u16>(t.c.eax));
    return t.c.eax;
  }
};

TEST_F(SvgaMemoryProbe, FindsTheMemoryByTestingTheTopBank) {
  with_banks(16);
  EXPECT_EQ(probe(16), 1024u);
  // The tested bytes of the top bank are as they were.
  for (u32 i = 0; i < 100; ++i) EXPECT_EQ(memory[15][i], static_cast<u8>(15 * 7 + i));
  // Bank 15 is really bank 7 here, so the 1024 KB candidate fails and the next, half as large,
  // holds.
  with_banks(8);  // banks 8-15 mirror banks 0-7
  EXPECT_EQ(probe(16), 512u);
  with_banks(4);
  EXPECT_EQ(probe(16), 256u);
}

TEST_F(SvgaMemoryProbe, EndsAtTheSmallestCandidate) {
  with_banks(16);
  keeps = false;
  // 128 KB is the floor and is accepted without a test, even when every larger candidate failed or
  // only one bank was asked for. Zero stays zero.
  EXPECT_EQ(probe(16), 128u);
  EXPECT_EQ(probe(1), 128u);
  EXPECT_TRUE(calls_of(L::set_svga_bank).empty());
  EXPECT_EQ(probe(0), 0u);
}

}  // namespace
}  // namespace kolv
