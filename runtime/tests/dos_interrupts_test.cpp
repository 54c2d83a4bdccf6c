// The DOS release's software interrupts: the dispatcher's own answers, the
// DPMI host, selectors and the default vector.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cpu/guest_memory.h"
#include "dos_test_support.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;
using testing::DosHarness;

TEST(DosInterrupts, TheDispatchersOwnAnswers) {
  struct Case {
    u8 vector;
    u32 eax;
    u32 want_eax, want_ebx;
  };
  const Case cases[] = {
      {0x21, 0x3000, 0x00000A07, 0xABCD0000},  // DOS 7.10; the upper half of EBX stays
      {0x21, 0x5100, 0x5100, 0xABCD0024},      // the PSP's selector
      {0x21, 0x6200, 0x6200, 0xABCD0024},
      {0x21, 0xFF00, 0xFFFF, 0xABCDEF01},      // answered before the DOS functions
      {0x2F, 0x1600, 0x1600, 0xABCDEF01},      // no Windows
      {0x16, 0x0200, 0x025A, 0xABCDEF01},      // the BIOS keyboard flags
      {0x16, 0x1200, 0x125A, 0xABCDEF01},
  };
  for (const Case& k : cases) {
    // A new machine for each case, so no answer can lean on registers or memory left by the one
    // before.
    DosHarness t;
    // The keyboard flags are read from this byte of BIOS memory and come back in AL, with AH kept:
    // 0x1200 becomes 0x125A.
    wr8(t.c, 0x417, 0x5A);
    t.c.ebx = 0xABCDEF01;
    EXPECT_EQ(t.interrupt(k.vector, k.eax), "") << std::hex << k.eax;
    EXPECT_EQ(t.c.eax, k.want_eax) << std::hex << k.eax;
    EXPECT_EQ(t.c.ebx, k.want_ebx) << std::hex << k.eax;
  }

  DosHarness t;
  // Both flags start opposite to the expected answer, so the calls must set them.
  t.c.cf = 1;
  t.c.zf = 0;
  EXPECT_EQ(t.interrupt(0x21, 0x4A00), "");  // every resize succeeds
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(t.interrupt(0x16, 0x1100), "");  // no key waiting
  EXPECT_EQ(t.c.zf, 1);
}

TEST(DosInterrupts, AnythingElseStopsTheGameNamingIt) {
  struct Case {
    u8 vector;
    u32 eax;
    const char* message;
  };
  // Several cases lie right beside answered ones, such as 2Fh with 1601 next to 1600, so the
  // subfunction counts and not just AH. The message has the numbers in lower-case hex.
  const Case cases[] = {
      {0xEE, 0x4C00, "the runtime doesn't have int eeh with ah=4c (ax=4c00) yet"},
      {0x2F, 0x1601, "the runtime doesn't have int 2fh with ah=16 (ax=1601) yet"},
      {0x16, 0x0500, "the runtime doesn't have int 16h with ah=05 (ax=0500) yet"},
      {0x31, 0x0E00, "the runtime doesn't have int 31h with ah=0e (ax=0e00) yet"},
      {0x21, 0x6C00, "the runtime doesn't have int 21h with ah=6c (ax=6c00) yet"},
      {0x10, 0x4F04, "the runtime doesn't have int 10h with ah=4f (ax=4f04) yet"},
      {0x33, 0x0025, "the runtime doesn't have int 33h with ah=00 (ax=0025) yet"},
  };
  for (const Case& k : cases) {
    DosHarness t;
    EXPECT_EQ(t.interrupt(k.vector, k.eax), k.message);
  }
}

TEST(DosInterrupts, TheTracePrintsEveryInterrupt) {
  DosHarness t;
  t.c.import_trace = true;
  // The trace shows the registers as they were before the call: this one clears BX, yet 5678 is
  // printed. EDX is printed in full, the others as their low halves.
  t.c.ebx = 0x12345678;
  t.c.ecx = 0x9ABC;
  t.c.edx = 0x00C0FFEE;
  CaptureStdout();
  t.interrupt(0x21, 0x3000);
  EXPECT_EQ(GetCapturedStdout(), "int 21h ax=3000 bx=5678 cx=9abc edx=00c0ffee\n");
}

TEST(Dpmi, DescriptorsComeFromTheSequenceAndKeepTheirBases) {
  DosHarness t;
  // A count of 0 still takes one descriptor, 0x80, so the next allocation starts at 0x88.
  // Selectors go up by 8, and three of them are 0x88, 0x90 and 0x98.
  t.c.ecx = 0;  // still one
  EXPECT_EQ(t.interrupt(0x31, 0x0000), "");
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x80u);
  t.c.ecx = 3;
  t.interrupt(0x31, 0x0000);
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x88u);
  EXPECT_TRUE(t.machine.dos.selectors.contains(0x98));
  EXPECT_FALSE(t.machine.dos.selectors.contains(0xA0));

  // 0x90 and 0x98 stay in use, so getting 0x88 back shows that a freed gap is filled first.
  t.c.ebx = 0x88;
  t.interrupt(0x31, 0x0001);  // freed: the next allocation takes it again
  t.c.ecx = 1;
  t.interrupt(0x31, 0x0000);
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x88u);

  // The base is split over CX:DX: 0x0012 and 0x3450 make 0x123450.
  t.c.ebx = 0x90, t.c.ecx = 0x0012, t.c.edx = 0x3450;
  t.interrupt(0x31, 0x0007);
  // Cleared so that the values checked next can only come from the call.
  t.c.ecx = t.c.edx = 0;
  t.interrupt(0x31, 0x0006);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 0x12u);
  EXPECT_EQ(t.c.edx & 0xFFFF, 0x3450u);
  t.interrupt(0x31, 0x000A);  // an alias of 0x90
  const u16 alias = static_cast<u16>(t.c.eax);
  EXPECT_EQ(t.machine.dos.selectors.at(alias), 0x123450u);
  // Answers the step between neighbouring selectors, which a program adds to reach the next one of
  // a block.
  t.interrupt(0x31, 0x0003);
  EXPECT_EQ(t.c.eax & 0xFFFF, 8u);
  EXPECT_EQ(t.c.cf, 0);

  // The program's own selectors: the PSP's and the environment's.
  EXPECT_EQ(selector_base(t.c, 0x24), 0x5000u);
  EXPECT_EQ(selector_base(t.c, 0x2C), 0x5200u);
}

TEST(Dpmi, DosMemoryStartsAt64KiBAndEndsBelowTheVideoMemory) {
  DosHarness t;
  t.machine.dos.memory_top = 0x8000;  // below the start: ignored
  wr8(t.c, 0x10005, 0x77);
  // Sizes are in paragraphs of 16 bytes. AX answers the real-mode segment, 0x1000 for address
  // 0x10000, and DX a selector with the same base.
  t.c.ebx = 0x100;  // 4 KiB
  EXPECT_EQ(t.interrupt(0x31, 0x0100), "");
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x1000u);
  EXPECT_EQ(selector_base(t.c, static_cast<u16>(t.c.edx)), 0x10000u);
  EXPECT_EQ(rd8(t.c, 0x10005), 0u);  // zero-filled
  t.c.ebx = 0x1;
  t.interrupt(0x31, 0x0100);
  // The first block ends at 0x11000, so the second has segment 0x1100, and its single paragraph
  // moves the top to 0x11010.
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x1100u);
  EXPECT_EQ(t.machine.dos.memory_top, 0x11010u);

  // 0x90000 bytes from 0x11010 would pass 0xA0000. The call fails with error 8 and BX tells what
  // is left, 0x8EFF paragraphs.
  t.c.ebx = 0x9000;  // more than is left
  t.interrupt(0x31, 0x0100);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.eax & 0xFFFF, 8u);
  EXPECT_EQ(t.c.ebx & 0xFFFF, (0xA0000u - 0x11010u) >> 4);
}

TEST(Dpmi, VectorsNothingInstalledReturnAtOnce) {
  DosHarness t;
  // The default handler is a host function with a guest address: 0xF0000000 plus its index in the
  // import table.
  const u32 previous = t.machine.dos.default_vector_offset;
  EXPECT_EQ(t.c.imports.at(previous - 0xF0000000u).name, "dos!previous_handler");
  t.c.ebx = 0x09;
  t.interrupt(0x31, 0x0204);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 0x2Bu);
  EXPECT_EQ(t.c.edx, previous);

  // Calling it performs an interrupt return with the frame's flags.
  t.c.esp = 0x6FFF0000;
  // The frame is pushed as an interrupt does it: flags, selector, then return offset. 0x0C01 has
  // bits 0, 10 and 11 set and bit 9, the interrupt flag, clear.
  push32(t.c, 0x0C01);  // EFLAGS: CF, DF, OF; IF clear
  push32(t.c, 0x2B);
  push32(t.c, 0x1234567);
  // Cleared first, so the flags checked below must come from the frame.
  t.c.cf = t.c.df = t.c.of = 0;
  call_guest_address(t.c, previous);
  EXPECT_EQ(t.c.return_check, 0x1234567u);
  // All three values, 12 bytes, are gone from the stack.
  EXPECT_EQ(t.c.esp, 0x6FFF0000u);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.df, 1);
  EXPECT_EQ(t.c.of, 1);
  EXPECT_EQ(t.c.interrupts_disabled, 1);

  t.c.ebx = 0x08, t.c.ecx = 0x88, t.c.edx = 0x1000040;
  t.interrupt(0x31, 0x0205);
  t.c.ecx = t.c.edx = 0;
  t.interrupt(0x31, 0x0204);
  EXPECT_EQ(t.c.ecx & 0xFFFF, 0x88u);
  EXPECT_EQ(t.c.edx, 0x1000040u);
  // DOS's get-vector answers the same, with ES through its selector.
  t.machine.dos.selectors[0x88] = 0;
  t.interrupt(0x21, 0x3508);
  EXPECT_EQ(t.c.selectors[seg_es], 0x88);
  EXPECT_EQ(t.c.ebx, 0x1000040u);
}

TEST(Dpmi, RealModeVideoCallsGetTheRealModeBuffer) {
  DosHarness t;
  const u32 s = 0x300000;  // the call structure
  wr32(t.c, s + 0x1C, 0x4F00);
  wr16(t.c, s + 0x22, 0x1234);  // ES
  wr32(t.c, s + 0x00, 0x10);    // EDI
  wr16(t.c, s + 0x20, 0x0001);  // carry set
  t.c.edi = s;
  t.c.ebx = 0x10;
  EXPECT_EQ(t.interrupt(0x31, 0x0300), "");
  // This carry belongs to the DPMI call itself. The video call's own result is the flags word in
  // the structure, checked below.
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(rd32(t.c, s + 0x1C), 0x4Fu);
  EXPECT_EQ(rd16(t.c, s + 0x20), 0u);
  // The buffer is at ES x 16 + DI: 0x1234 becomes 0x12340, plus 0x10.
  const u32 info = 0x12340 + 0x10;
  EXPECT_EQ(rd32(t.c, info), 0x41534556u);  // "VESA"
  // A real-mode far pointer has the segment in its upper half: 0x1234, with offset 0x110 for the
  // text 256 bytes into the buffer.
  EXPECT_EQ(rd32(t.c, info + 6), 0x12340000u + 0x10 + 256);  // the OEM text's far pointer
}

TEST(Dpmi, RealModeDosAnswersTheEmptyCharacterTable) {
  DosHarness t;
  const u32 s = 0x300000;
  wr32(t.c, s + 0x1C, 0x6300);
  // Filled beforehand to show that the call clears it. The answer's DS:SI, 0x0500:0x00FE, is this
  // same address: 0x5000 + 0xFE.
  wr16(t.c, 0x50FE, 0xFFFF);
  t.c.edi = s, t.c.ebx = 0x21;
  EXPECT_EQ(t.interrupt(0x31, 0x0300), "");
  EXPECT_EQ(rd16(t.c, 0x50FE), 0u);
  EXPECT_EQ(rd16(t.c, s + 0x24), 0x0500u);
  EXPECT_EQ(rd32(t.c, s + 0x04), 0xFEu);

  // The message must name these values from the structure and not the caller's own registers,
  // which hold the DPMI function.
  wr32(t.c, s + 0x1C, 0x1234), wr32(t.c, s + 0x10, 0x5678), wr32(t.c, s + 0x18, 0x9A), wr32(t.c, s + 0x14, 0xBC);
  t.c.ebx = 0x13;
  t.c.eax = 0x0300;
  EXPECT_EQ(t.interrupt(0x31), "the runtime doesn't have real-mode int 13h with ax=1234 bx=5678 cx=009a dx=00bc yet");
}

TEST(Dpmi, StructuresOutsideTheGuestSpaceFailTheCall) {
  for (const u32 function : {0x0300u, 0x0500u}) {
    DosHarness t;
    // With this base and EDI=0 only 16 bytes are left below 4 GiB, fewer than either structure
    // takes. The program gets carry and 8025, and the game isn't stopped.
    t.c.segment_bases[seg_es] = 0xFFFFFFF0;
    t.c.edi = 0;
    t.c.ebx = 0x10;
    EXPECT_EQ(t.interrupt(0x31, function), "") << std::hex << function;
    EXPECT_EQ(t.c.cf, 1);
    EXPECT_EQ(t.c.eax & 0xFFFF, 0x8025u);
  }
}

TEST(Dpmi, InformationMemoryAndMappings) {
  DosHarness t;
  EXPECT_EQ(t.interrupt(0x31, 0x0400), "");
  // The version is 0.90: AH is 0 and AL is 0x5A, which is 90.
  EXPECT_EQ(t.c.eax & 0xFFFF, 0x5Au);
  EXPECT_EQ(t.c.ebx & 0xFFFF, 5u);
  EXPECT_EQ(t.c.ecx & 0xFF, 4u);
  EXPECT_EQ(t.c.edx & 0xFFFF, 0x0870u);

  t.c.edi = 0x300000;
  t.interrupt(0x31, 0x0500);
  // 0x04000000 bytes are 64 MiB, the same as the 0x4000 pages of 4 KiB below. Fields with
  // 0xFFFFFFFF are not known.
  EXPECT_EQ(rd32(t.c, 0x300000), 0x04000000u);
  EXPECT_EQ(rd32(t.c, 0x300004), 0x4000u);
  EXPECT_EQ(rd32(t.c, 0x30000C), 0xFFFFFFFFu);
  EXPECT_EQ(rd32(t.c, 0x300014), 0x4000u);
  EXPECT_EQ(rd32(t.c, 0x30002C), 0xFFFFFFFFu);
  EXPECT_EQ(rd8(t.c, 0x300030), 0u);

  t.c.ebx = 0, t.c.ecx = 100;
  t.interrupt(0x31, 0x0501);
  const u32 block = (t.c.ebx & 0xFFFF) << 16 | (t.c.ecx & 0xFFFF);
  // The handle in SI:DI is the block's own address. SI:DI is left as it is, because the resize
  // below takes its handle from there.
  EXPECT_EQ((t.c.esi & 0xFFFF) << 16 | (t.c.edi & 0xFFFF), block);
  for (u32 i = 0; i < 100; ++i) wr8(t.c, block + i, static_cast<u8>(i + 1));
  t.c.ebx = 0, t.c.ecx = 200;
  t.interrupt(0x31, 0x0503);
  const u32 bigger = (t.c.ebx & 0xFFFF) << 16 | (t.c.ecx & 0xFFFF);
  EXPECT_NE(bigger, block);
  EXPECT_EQ(rd8(t.c, bigger + 99), 100u);  // the old contents, as far as the old block went
  EXPECT_EQ(rd8(t.c, bigger + 100), 0u);
  EXPECT_EQ(rd8(t.c, block), 1u);  // the old block stays

  t.c.ebx = 0xE000, t.c.ecx = 0x0010;
  // Physical address 0xE0000010 is 0x10 into the video card's linear buffer, and the offset is
  // kept in the mapped address.
  t.interrupt(0x31, 0x0800);
  const u32 linear = (t.c.ebx & 0xFFFF) << 16 | (t.c.ecx & 0xFFFF);
  EXPECT_EQ(linear, t.machine.vga.linear_buffer + 0x10);
  t.c.ebx = 0x000B, t.c.ecx = 0x8000;
  t.interrupt(0x31, 0x0800);
  EXPECT_EQ((t.c.ebx & 0xFFFF) << 16 | (t.c.ecx & 0xFFFF), 0xB8000u);  // any other address is its own

  for (const u32 function : {0x0900u, 0x0901u, 0x0902u}) {
    t.interrupt(0x31, function);
    EXPECT_EQ(t.c.eax & 0xFF, 1u);
  }
  for (const u32 function : {0x0008u, 0x0009u, 0x0101u, 0x0102u, 0x0201u, 0x0502u, 0x0600u, 0x0603u, 0x0801u}) {
    // Set beforehand, so each of these accepted calls has to clear the carry itself.
    t.c.cf = 1;
    EXPECT_EQ(t.interrupt(0x31, function), "") << std::hex << function;
    EXPECT_EQ(t.c.cf, 0);
  }
}

}  // namespace
}  // namespace recomp
