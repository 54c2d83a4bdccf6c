/*
 * Checks the DOS memory buffer through which the driver exchanges data with the real-mode video
 * BIOS, and the two VBE queries that use it. The fixture plays both partners: the DPMI host that
 * hands out a segment and a selector, and the BIOS that writes its answer at the real-mode address
 * in the call block. The driver then fetches the answer with a far copy through the selector,
 * which the fixture maps back to the same linear address. A query therefore works only if segment,
 * selector and allocation state agree.
 */
#include <tuple>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

class SvgaTransferBuffer : public SvgaDriverHarness {
 public:
  static constexpr u16 segment = 0x9000, selector = 0x00A7;
  // Linear address of the segment: 9000h * 16 = 90000h.
  static constexpr u32 buffer = segment * 16u;
  std::vector<u16> dpmi_functions;
  // The real-mode VBE answers written into the buffer.
  std::vector<u8> mode_block = std::vector<u8>(256, 0);

  SvgaTransferBuffer() {
    stub(L::int386x, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           EXPECT_EQ(call.eax, 0x31u);
           EXPECT_EQ(call.ecx, L::VideoBiosSegRegs);
           // The segment register block must be all zero on each DPMI call, since stale selectors
           // could be loaded from it.
           for (u32 i = 0; i < 12; ++i) EXPECT_EQ(byte(L::VideoBiosSegRegs + i), 0) << i;
           dpmi_functions.push_back(block16(0));
           // DPMI function 0100h allocates DOS memory and returns the real-mode segment in AX and
           // the selector in DX, at offset 12. Other functions leave the block as it was.
           if (block16(0) == 0x0100) {
             set_block16(0, segment);
             set_block16(12, selector);
           }
           c.eax = dword(L::VideoBiosRegs);
         }));
    stub(L::call_dpmi_entry_one);
    stub(L::call_dpmi_entry_two);
    stub(L::call_real_mode_video_bios, keeping(kept::all & ~kept::eax, [this](CpuState&) {
           const u32 function = dword(L::RealModeCallRegs + 28);
           // ES at +34 and EDI at +0 of the DPMI register block form the address where the BIOS
           // writes.
           const u32 at = word(L::RealModeCallRegs + 34) * 16u + dword(L::RealModeCallRegs + 0);
           if (function == 0x4F00) {
             // Each byte is its offset plus one, which lets the copy be checked by position. The
             // word at +4 is then overwritten with the VBE version, 2.0.
             for (u32 i = 0; i < 512; ++i) set_byte(at + i, static_cast<u8>(i + 1));
             set_word(at + 4, 0x0200);
           } else if (function == 0x4F01) {
             for (u32 i = 0; i < 256; ++i) set_byte(at + i, mode_block[i]);
           }
         }));
    // The far copy: the buffer's selector reaches its linear address.
    stub(L::far_memcpy, {.body =
                             [this](CpuState&) {
                               // The source is a far pointer with its selector in CX and offset in
                               // EBX, the destination is in EAX, and the count is on the stack,
                               // where the callee removes it.
                               const recomp::testing::StubCall& call = t.calls().back();
                               EXPECT_EQ(call.ecx & 0xFFFF, selector);
                               const u32 count = call.arguments[0];
                               for (u32 i = 0; i < count; ++i) set_byte(call.eax + i, byte(buffer + call.ebx + i));
                             },
                         .kept = kept::all & ~kept::eax,
                         .popped_bytes = 4});
  }
  // Allocates up front and drops the traces, so that a test sees only its own calls.
  void allocate() {
    run(L::alloc_dos_transfer_buffer);
    forget();
    dpmi_functions.clear();
  }
};

TEST_F(SvgaTransferBuffer, AllocatesAndLocksOnceAndFreesOnlyWhatWasAllocated) {
  // Freeing before any allocation must reach neither the DPMI host nor the unlock routine.
  run(L::free_dos_transfer_buffer);
  EXPECT_TRUE(dpmi_functions.empty());
  EXPECT_TRUE(calls_of(L::call_dpmi_entry_two).empty());
  // The second pass finds the allocated flag set and must not call DPMI again, or the first block
  // would be lost.
  for (int pass = 0; pass < 2; ++pass) {
    t.poison_registers();
    const CpuState before = t.c;
    run(L::alloc_dos_transfer_buffer);
    expect_registers_kept(before);
  }
  EXPECT_EQ(dpmi_functions, std::vector<u16>{0x0100});
  const auto locks = calls_of(L::call_dpmi_entry_one);
  ASSERT_EQ(locks.size(), 1u);
  EXPECT_EQ(locks[0].arguments[0], buffer);
  EXPECT_EQ(locks[0].arguments[1], 4095u);
  EXPECT_EQ(recomp::get(t.c, L::dos_transfer_segment), segment);
  EXPECT_EQ(recomp::get(t.c, L::dos_transfer_selector), selector);
  // A 16:32 far pointer: the offset in the first four bytes, the selector in the two after them.
  EXPECT_EQ(dword(L::dos_transfer_far_pointer), 0u);
  EXPECT_EQ(word(L::dos_transfer_far_pointer + 4), selector);
  EXPECT_EQ(recomp::get(t.c, L::dos_transfer_allocated), 1u);

  t.poison_registers();
  const CpuState before = t.c;
  run(L::free_dos_transfer_buffer);
  expect_registers_kept(before);
  // The list still holds the 0100h from above; the free adds just 0101h. The unlock must name the
  // same range as the lock.
  EXPECT_EQ(dpmi_functions, (std::vector<u16>{0x0100, 0x0101}));
  const auto unlocks = calls_of(L::call_dpmi_entry_two);
  ASSERT_EQ(unlocks.size(), 1u);
  EXPECT_EQ(unlocks[0].arguments[0], buffer);
  EXPECT_EQ(unlocks[0].arguments[1], 4095u);
  EXPECT_EQ(recomp::get(t.c, L::dos_transfer_allocated), 0u);
  run(L::free_dos_transfer_buffer);
  EXPECT_EQ(dpmi_functions.size(), 2u);
}

TEST_F(SvgaTransferBuffer, CopiesTheFirst256BytesOfTheControllerInformation) {
  // Guards the byte after the copy: the BIOS answer is 512 bytes long, but only 256 may arrive.
  set_byte(L::VbeInfoCopy + 256, 0xEE);
  t.poison_registers();
  const CpuState before = t.c;
  run(L::read_vesa_controller_info);
  // The return value is the VBE version word that the BIOS put at +4.
  EXPECT_EQ(t.c.eax, 0x0200u);
  expect_registers_kept(before, kept::eax);
  EXPECT_EQ(dpmi_functions, std::vector<u16>{0x0100});  // allocated on the way
  EXPECT_EQ(byte(L::VbeInfoCopy + 0), 1);
  EXPECT_EQ(byte(L::VbeInfoCopy + 255), 0);  // (255 + 1) & 0xFF
  EXPECT_EQ(byte(L::VbeInfoCopy + 256), 0xEE);
  const auto copies = calls_of(L::far_memcpy);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].arguments[0], 256u);
  EXPECT_EQ(copies[0].eax, L::VbeInfoCopy);
}

TEST_F(SvgaTransferBuffer, ReadsModeInformationWhenTheModeIsSupported) {
  allocate();
  struct Case {
    u8 attributes;
    u8 bits;
    u8 expected_format;
    u8 expected_al;
  };
  // Bit 0 of the attributes says whether the mode is supported: set in 9Bh and 01h, clear in 9Ah.
  // Depths 12 and 32 have no format of their own, so the 77h stays although the call succeeds.
  for (const Case& k : {Case{0x9B, 4, 10, 1}, Case{0x9B, 8, 12, 1}, Case{0x9B, 15, 13, 1}, Case{0x9B, 16, 14, 1},
                        Case{0x9B, 24, 15, 1}, Case{0x9B, 32, 0x77, 1}, Case{0x01, 12, 0x77, 1},
                        Case{0x9A, 8, 0x77, 0}}) {
    SCOPED_TRACE(static_cast<int>(k.bits));
    // Markers that no case produces, to tell a value left alone from one written.
    recomp::put(t.c, L::svga_pixel_format, 0x77);
    recomp::put(t.c, L::vesa_window_granularity, 0x1111);
    recomp::put(t.c, L::vesa_x_resolution, 0x2222);
    mode_block.assign(256, 0);
    mode_block[0] = k.attributes;
    mode_block[4] = 4;
    mode_block[16] = 0x00;
    mode_block[17] = 0x80;  // 8000h bytes per line
    mode_block[18] = 0x80;
    mode_block[19] = 0x02;  // 640
    mode_block[20] = 0xE0;
    mode_block[21] = 0x01;  // 480
    mode_block[25] = k.bits;
    t.poison_registers();
    const CpuState before = t.c;
    // Only the low word is the mode; the 1234h above it must not reach the BIOS, which is asked
    // for 101h.
    t.c.eax = 0x12340101;
    run(L::read_vesa_mode_info);
    EXPECT_EQ(recomp::al(t.c), k.expected_al);
    expect_registers_kept(before, kept::eax);
    EXPECT_EQ(dword(L::RealModeCallRegs + 24), 0x101u);
    EXPECT_EQ(dword(L::RealModeCallRegs + 28), 0x4F01u);
    EXPECT_EQ(word(L::RealModeCallRegs + 34), segment);
    EXPECT_EQ(recomp::get(t.c, L::svga_pixel_format), k.expected_format);
    if (k.expected_al == 1) {
      EXPECT_EQ(recomp::get(t.c, L::vesa_window_granularity), 4);
      // The 16-bit line length is widened with its sign, so 8000h becomes FFFF8000h.
      EXPECT_EQ(recomp::get(t.c, L::vesa_bytes_per_line), 0xFFFF8000u);
      EXPECT_EQ(recomp::get(t.c, L::vesa_x_resolution), 640);
      EXPECT_EQ(recomp::get(t.c, L::vesa_y_resolution), 480);
    } else {
      // For an unsupported mode the driver returns 0 before it touches any of the stored mode
      // values.
      EXPECT_EQ(recomp::get(t.c, L::vesa_window_granularity), 0x1111);
      EXPECT_EQ(recomp::get(t.c, L::vesa_x_resolution), 0x2222);
    }
  }
}

}  // namespace
}  // namespace kolv
