/*
 * Runs routines that drive the VGA ports and the video BIOS on an emulated CPU, then compares
 * registers, port traffic and BIOS calls with expected values. A typical case prepares port or
 * register-block state, poisons the CPU registers, takes a snapshot, loads the arguments and runs
 * the routine. The snapshot comes after the poisoning and before the arguments, so a register that
 * the routine spoils shows up as a difference. Port accesses and BIOS calls pile up between runs,
 * so loops that check them in full call forget() first.
 */
#include <tuple>
#include <utility>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

class SvgaRegisterRoutines : public SvgaDriverHarness {};

// Port 0x3C0 takes index and data in turn through one flip-flop, and reading 0x3DA sets it back to
// index. Without that read, index 0x10 could land as data. The sequencer at 0x3C4 has a separate
// data port, so its row expects no status read.
TEST_F(SvgaRegisterRoutines, ReadsAnIndexedRegisterResettingTheAttributeFlipFlopFirst) {
  set_reg(0x3C0, 0x10, 0x41);
  set_reg(0x3C4, 0x02, 0x0F);
  for (const auto& [port, index_value, expected, status_read] :
       {std::tuple{0x3C0u, 0x10u, 0x41u, true}, std::tuple{0x3C4u, 0x02u, 0x0Fu, false}}) {
    SCOPED_TRACE(port);
    forget();
    t.poison_registers();
    const CpuState before = t.c;
    t.c.eax = port;
    t.c.edx = index_value;
    run(L::read_vga_register);
    EXPECT_EQ(t.c.eax, expected);
    EXPECT_EQ(t.c.edx, port);
    // The mask names the registers that may differ from the snapshot: EAX returns the value and
    // EDX the port, and the others must match.
    expect_registers_kept(before, kept::eax | kept::edx);
    std::vector<SvgaPortAccess> expected_log;
    if (status_read) expected_log.push_back({false, 0x3DA, 0xFF});
    expected_log.push_back({true, port, index_value});
    expected_log.push_back({false, port + 1, expected});
    EXPECT_EQ(port_log, expected_log);
  }
}

TEST_F(SvgaRegisterRoutines, WritesAndModifiesWithTheMask) {
  t.c.eax = 0x3CE;
  t.c.edx = 0x09;
  // Just BL reaches the register: 0x1234 has to leave 0x34.
  t.c.ebx = 0x1234;
  run(L::write_vga_register);
  EXPECT_EQ(reg(0x3CE, 0x09), 0x34);
  EXPECT_EQ(t.c.edx, 0x3CFu);
  // mask, value -> the register from 0x5A
  for (const auto& [mask, value, expected] :
       {std::tuple{0x00u, 0xFFu, 0x5Au}, std::tuple{0xFFu, 0x81u, 0x81u}, std::tuple{0x0Fu, 0xF3u, 0x53u},
        std::tuple{0xF0u, 0x0Fu, 0x0Au}}) {
    SCOPED_TRACE(mask);
    set_reg(0x3C4, 0x0E, 0x5A);
    t.poison_registers();
    const CpuState before = t.c;
    t.c.eax = 0x3C4;
    t.c.edx = 0x0E;
    t.c.ebx = mask;
    t.c.ecx = value;
    run(L::modify_vga_register);
    // The result is (old & ~mask) | (value & mask). With mask 0x0F and value 0xF3, 0x5A becomes
    // 0x50 | 0x03 = 0x53.
    EXPECT_EQ(reg(0x3C4, 0x0E), expected);
    EXPECT_EQ(t.c.ebx, expected);
    EXPECT_EQ(t.c.edx, 0x3C5u);
    expect_registers_kept(before, kept::eax | kept::ebx | kept::ecx | kept::edx);
  }
}

// The routine answers 1 when the masked bits can be both cleared and set. In "stuck at one" the
// low nibble still reads 0x0F after clearing, so mask 0xFF fails. The last row has stuck bits too,
// but outside its mask, so it passes.
TEST_F(SvgaRegisterRoutines, TestsRegisterBitsAndRestoresTheRegister) {
  struct Case {
    const char* what;
    u8 writable_mask;  // bits that keep what is written
    u8 fixed;          // what the other bits read as
    u32 mask;
    u8 expected;
  };
  for (const Case& k : {Case{"writable", 0xFF, 0x00, 0x7F, 1}, Case{"stuck at one", 0xF0, 0x0F, 0xFF, 0},
                        Case{"stuck at zero", 0x0F, 0x00, 0xF0, 0}, Case{"absent", 0x00, 0xFF, 0x7F, 0},
                        Case{"other bits stuck", 0x0F, 0xF0, 0x0F, 1}}) {
    SCOPED_TRACE(k.what);
    forget();
    fixed_bits[{0x3CE, 0x09}] = {static_cast<u8>(~k.writable_mask), k.fixed};
    set_reg(0x3CE, 0x09, 0x25);
    // Read back instead of assuming 0x25, because the fixed bits alter it: with the low nibble
    // stuck at one it becomes 0x2F. This is the value that the routine must write last.
    const u8 first = reg(0x3CE, 0x09);
    t.poison_registers();
    const CpuState before = t.c;
    t.c.eax = 0x3CE;
    t.c.edx = 0x09;
    t.c.ebx = k.mask;
    run(L::test_vga_register_bits);
    EXPECT_EQ(recomp::al(t.c), k.expected);
    EXPECT_EQ(reg(0x3CE, 0x09), first);
    EXPECT_EQ(writes().back(), std::make_pair(0x3CFu, static_cast<u32>(first)));
    expect_registers_kept(before, kept::eax | kept::ebx | kept::edx);
  }
  // With mask FFh, keeping EBX.
  fixed_bits.clear();
  t.poison_registers();
  const CpuState before = t.c;
  t.c.eax = 0x3C4;
  t.c.edx = 0x10;
  run(L::test_vga_register);
  EXPECT_EQ(recomp::al(t.c), 1);
  expect_registers_kept(before, kept::eax | kept::edx);
  // Every bit of the register was tried: written cleared and then set.
  std::vector<u32> data_writes;
  for (const auto& w : writes())
    if (w.first == 0x3C5) data_writes.push_back(w.second);
  // The closing 0x00 puts the starting value back.
  EXPECT_EQ(data_writes, (std::vector<u32>{0x00, 0xFF, 0x00}));
}

TEST_F(SvgaRegisterRoutines, CallsTheBiosThroughTheBlockKeepingRegisters) {
  // EAX comes back as the block's whole first dword. The BIOS answer replaces the low word with
  // 0x004F, and 0xABCD stays from this seed, giving 0xABCD004F. The caller's own upper half,
  // 0x5555, is lost.
  set_dword(L::VideoBiosRegs, 0xABCD0000u);
  set_block16(4, 0x1111);
  bios = [this](u16) {
    set_block16(0, 0x004F);
    set_block16(4, 0x2222);
  };
  t.poison_registers();
  const CpuState before = t.c;
  t.c.eax = 0x55554F05;
  run(L::call_video_bios);
  ASSERT_EQ(bios_calls.size(), 1u);
  EXPECT_EQ(bios_calls[0].ax, 0x4F05);
  EXPECT_EQ(bios_calls[0].bx, 0x1111);
  EXPECT_EQ(t.c.eax, 0xABCD004Fu);
  expect_registers_kept(before, kept::eax);
}

TEST_F(SvgaRegisterRoutines, SetsABiosModeAndChecksForGraphics) {
  bios = [this](u16 ax) { answer_like_emulated_adapter(ax); };
  for (const auto& [mode, expected] : {std::pair{0x13u, 1u}, std::pair{0x03u, 0u}, std::pair{0x5Fu, 1u}}) {
    SCOPED_TRACE(mode);
    forget();
    t.poison_registers();
    const CpuState before = t.c;
    // The 0x12 in AH must not reach the BIOS: the second call carries the bare mode, after a first
    // call that sets text mode 3.
    t.c.eax = 0x1200 | mode;
    run(L::set_bios_video_mode);
    EXPECT_EQ(recomp::al(t.c), expected);
    ASSERT_EQ(bios_calls.size(), 2u);
    EXPECT_EQ(bios_calls[0].ax, 0x0003);
    EXPECT_EQ(bios_calls[1].ax, mode);
    expect_registers_kept(before, kept::eax);
  }
}

TEST_F(SvgaRegisterRoutines, VendorCallSucceedsOnlyOnAx0010) {
  for (const auto& [answer_value, expected] :
       {std::pair{0x0010, 1u}, std::pair{0x0011, 0u}, std::pair{-1, 0u}}) {
    SCOPED_TRACE(answer_value);
    // A plain copy, since a C++17 lambda cannot capture a structured binding. The value -1 makes
    // the BIOS write no answer, which must count as failure as well.
    const int answer = answer_value;
    forget();
    bios = [this, answer](u16) {
      if (answer >= 0) set_block16(0, static_cast<u16>(answer));
    };
    t.poison_registers();
    const CpuState before = t.c;
    t.c.eax = 0x10E0;
    t.c.edx = 0x0062;
    run(L::call_video_bios_ax_bx);
    EXPECT_EQ(recomp::al(t.c), expected);
    ASSERT_EQ(bios_calls.size(), 1u);
    EXPECT_EQ(bios_calls[0].ax, 0x10E0);
    EXPECT_EQ(bios_calls[0].bx, 0x0062);
    EXPECT_EQ(t.c.edx, 0x0062u);
    expect_registers_kept(before, kept::eax | kept::edx);
  }
}

TEST_F(SvgaRegisterRoutines, ReadsTheVesaModeFromBl) {
  bios = [this](u16 ax) { answer_like_emulated_adapter(ax); };
  run(L::read_vesa_current_mode);
  EXPECT_EQ(recomp::al(t.c), 0x01);
  ASSERT_EQ(bios_calls.size(), 1u);
  EXPECT_EQ(bios_calls[0].ax, 0x4F03);
}

TEST_F(SvgaRegisterRoutines, OpensTheHiddenDacRegisterOnTheFourthRead) {
  // Four different values show which read is returned: stopping one read early would give 0x33
  // instead of 0x8E. The log also pins the read of 0x3C8 that comes before them.
  scripted_reads[0x3C6] = {0x11, 0x22, 0x33, 0x8E};
  t.poison_registers();
  const CpuState before = t.c;
  run(L::open_hidden_dac_register);
  EXPECT_EQ(t.c.eax, 0x8Eu);
  EXPECT_EQ(word(L::hidden_dac_value.address), 0x8E);
  const std::vector<SvgaPortAccess> expected{{false, 0x3C8, 0xFF}, {false, 0x3C6, 0x11}, {false, 0x3C6, 0x22},
                                             {false, 0x3C6, 0x33}, {false, 0x3C6, 0x8E}};
  EXPECT_EQ(port_log, expected);
  expect_registers_kept(before, kept::eax);
}

TEST_F(SvgaRegisterRoutines, CopiesBytesOutOfTheVideoBios) {
  recomp::put(t.c, L::VideoBiosBase, 0xC0000u);
  set_text(0xC0000 + 0x30, "SIGNATURE");
  t.poison_registers();
  const CpuState before = t.c;
  t.c.eax = 0x30;
  t.c.edx = 4;
  run(L::copy_video_bios_bytes);
  EXPECT_EQ(t.c.eax, L::VideoBiosCopy);
  EXPECT_EQ(text(L::VideoBiosCopy).substr(0, 4), "SIGN");
  const auto copies = calls_of(L::memcpy);
  ASSERT_EQ(copies.size(), 1u);
  // EDX is memcpy's source, base 0xC0000 plus offset 0x30, and EBX its byte count.
  EXPECT_EQ(copies[0].edx, 0xC0030u);
  EXPECT_EQ(copies[0].ebx, 4u);
  expect_registers_kept(before, kept::eax | kept::edx);
}

}  // namespace
}  // namespace kolv
