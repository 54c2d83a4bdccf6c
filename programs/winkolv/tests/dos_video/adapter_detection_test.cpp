/*
 * Runs the SVGA driver's adapter detection against scripted BIOS and port answers, then checks the
 * adapter code in AL, the values and texts left in memory and the BIOS calls made. The fixture
 * fills in the texts and the display-code jump table first, and its `bios` function answers each
 * call; tests replace or wrap that function to change an answer. The VESA probe and the search for
 * the video BIOS are also run on their own.
 */
#include <string>
#include <tuple>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

class SvgaAdapterDetection : public SvgaDriverHarness {
 public:
  SvgaAdapterDetection() {
    // The texts of the image, each naming itself.
    const std::pair<u32, const char*> texts[] = {
        {L::no_vesa_text, "no"},         {L::empty_display_text, ""},
        {L::unknown_class_text, "????"},   {L::ega_class_text, "EGA"},
        {L::display_class_text, "DCC"},    {L::vga_class_text, "VGA"},
        {L::vesa_present_text, "VBE"},     {L::colour_display_text, "colour"},
        {L::monochrome_display_text, "mono"}, {L::vga_colour_display_text, "vga colour"},
        {L::alternate_colour_display_text, "2nd"}, {L::vesa_adapter_name_text, "vbe adapter"}};
    for (const auto& [address, s] : texts) set_text(address, s);
    // The display-code table: the four targets, codes 9-12 as the image has
    // them (9 and 11 the monochrome one, 10 the VGA colour one, 12 none).
    const u32 mono = 0x102B44A, colour = 0x102B45B, vga = 0x102B46C, none = 0x102B47B;
    const u32 table[12] = {mono, colour, none, colour, mono, colour, mono, vga, mono, vga, mono, none};
    // The table starts at display code 1, so code n uses entry n - 1: code 8 takes entry 7, the
    // VGA colour target.
    for (u32 i = 0; i < 12; ++i) set_dword(L::DisplayCodeJumpTable + 4 * i, table[i]);
    set_word(L::DacTypeCodes, 0x0203);
    // An old name is put in place so that a test can tell whether a routine wrote the name or left
    // it alone.
    set_text(L::AdapterNameText, "old name");
    bios = [this](u16 ax) { answer_like_emulated_adapter(ax); };
    // Bit 0 of port 3CCh tells the colour ports from the monochrome ones: FFh leads to 3D4h, and
    // 66h in a later test to 3B4h.
    single[0x3CC] = 0xFF;
  }
  // Runs one full detection and returns AL. The recorded calls and the AX word of the BIOS
  // register block are cleared first, so that an earlier answer can't pass for a new one; only EAX
  // may change.
  u8 detect() {
    forget();
    set_block16(0, 0);
    t.poison_registers();
    const CpuState before = t.c;
    run(L::detect_display_adapter);
    expect_registers_kept(before, kept::eax);
    return recomp::al(t.c);
  }
  std::vector<u16> functions() const {
    std::vector<u16> out;
    for (const SvgaBiosCall& b : bios_calls) out.push_back(b.ax);
    return out;
  }
};

TEST_F(SvgaAdapterDetection, FindsVgaOrVesaOnTheEmulatedAdapter) {
  for (const bool vesa_enabled : {false, true}) {
    SCOPED_TRACE(vesa_enabled);
    // The probe flags are indexed by adapter code, and 27 is also the code returned when VESA is
    // found. With the flag off the result stays 1, plain VGA.
    set_byte(L::svga_probe_enabled + 27, vesa_enabled ? 1 : 0);
    EXPECT_EQ(detect(), vesa_enabled ? 27 : 1);
    EXPECT_EQ(recomp::get(t.c, L::crtc_index_port), 0x3D4);
    EXPECT_EQ(recomp::get(t.c, L::video_memory_kb), 256);
    EXPECT_EQ(recomp::get(t.c, L::VideoBiosBase), 0xC0000u);
    EXPECT_EQ(recomp::get(t.c, L::dac_type), 0x0203);
    EXPECT_EQ(text(L::PrimaryDisplayText), "vga colour");
    EXPECT_EQ(text(L::SecondaryDisplayText), "no");
    EXPECT_EQ(text(L::AdapterClassText), "VGA");
    EXPECT_EQ(text(L::VesaStatusText), vesa_enabled ? "VBE" : "no");
    EXPECT_EQ(text(L::AdapterNameText), vesa_enabled ? "vbe adapter" : "");
    EXPECT_EQ(recomp::get(t.c, L::vesa_bios_answered), vesa_enabled ? 1 : 0);
    // EGA information, display combination, seven font queries, then VBE.
    std::vector<u16> expected{0x1200, 0x1A00, 0x1130, 0x1130, 0x1130, 0x1130, 0x1130, 0x1130, 0x1130};
    if (vesa_enabled) expected.push_back(0x4F03);
    EXPECT_EQ(functions(), expected);
    EXPECT_EQ(bios_calls[0].bx, 0x1010);
    // BH is the number of the font asked for, 0 to 6 in order.
    for (u32 i = 0; i < 7; ++i) EXPECT_EQ(bios_calls[2 + i].bx >> 8, i);
  }
}

TEST_F(SvgaAdapterDetection, ClassifiesByTheBiosAnswers) {
  // Without an EGA or VGA BIOS nothing further is asked.
  bios = [](u16) {};
  // This `bios` leaves the register block as it was, which counts as no EGA or VGA: the result is
  // 31 after a single call.
  EXPECT_EQ(detect(), 31);
  EXPECT_EQ(functions(), std::vector<u16>{0x1200});
  EXPECT_EQ(text(L::AdapterClassText), "????");
  EXPECT_EQ(text(L::AdapterNameText), "");
  // No display combination service: EGA class, monochrome port, EGA memory code.
  single[0x3CC] = 0x66;
  bios = [this](u16 ax) {
    if (ax == 0x1A00) return;
    answer_like_emulated_adapter(ax);
  };
  EXPECT_EQ(detect(), 0);
  EXPECT_EQ(recomp::get(t.c, L::crtc_index_port), 0x3B4);
  EXPECT_EQ(recomp::get(t.c, L::video_memory_kb), 3);
  EXPECT_EQ(text(L::AdapterClassText), "EGA");
}

TEST_F(SvgaAdapterDetection, ReadsTheDisplayCodes) {
  struct Case {
    // The codes come back with the active display in BL and the alternate one in BH. 0, 3, 12 and
    // 13 give an empty primary text; 0 and 13 lie outside the table's range of 1 to 12.
    u8 active, alternate;
    // Codes 10 to 12 as the active display give 0, and the others here give 1.
    u8 result;
    const char* primary;
    const char* secondary;
  };
  const Case cases[] = {
      {2, 8, 1, "vga colour", "2nd"},  // exchanged: VGA active, CGA alternate
      {1, 2, 1, "mono", "2nd"},
      {0, 0, 1, "", "no"},
      {13, 1, 1, "", "mono"},
      {7, 0, 1, "mono", "no"},
      {4, 0, 1, "colour", "no"},
      {9, 0, 1, "mono", "no"},
      {10, 0, 0, "vga colour", "no"},
      {11, 0, 0, "mono", "no"},
      {12, 0, 0, "", "no"},
      {3, 0, 1, "", "no"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.active));
    bios = [this, k](u16 ax) {
      answer_like_emulated_adapter(ax);
      // The normal answer is given first and only BX, at offset 4 of the block, is then replaced;
      // active 2 with alternate 8 makes 0802h.
      if (ax == 0x1A00) set_block16(4, static_cast<u16>(k.alternate << 8 | k.active));
    };
    EXPECT_EQ(detect(), k.result);
    EXPECT_EQ(text(L::PrimaryDisplayText), k.primary);
    EXPECT_EQ(text(L::SecondaryDisplayText), k.secondary);
    // The font queries run on every path past the display codes.
    EXPECT_EQ(functions().size(), 9u);
  }
}

TEST_F(SvgaAdapterDetection, TheVesaProbeAsksOnlyWhenEnabled) {
  set_byte(L::svga_probe_enabled + 27, 0);
  t.poison_registers();
  const CpuState before = t.c;
  run(L::detect_vesa_bios);
  EXPECT_EQ(recomp::al(t.c), 0);
  EXPECT_TRUE(bios_calls.empty());
  expect_registers_kept(before, kept::eax);
  set_byte(L::svga_probe_enabled + 27, 1);
  // VESA reports success as AX = 004Fh. With 0100h the probe has asked once but must return 0 and
  // leave the adapter name alone.
  bios = [this](u16) { set_block16(0, 0x0100); };
  run(L::detect_vesa_bios);
  EXPECT_EQ(recomp::al(t.c), 0);
  EXPECT_EQ(bios_calls.size(), 1u);
  EXPECT_EQ(text(L::AdapterNameText), "old name");
}

TEST_F(SvgaAdapterDetection, LocatesTheVideoBiosAtC0000) {
  // The ES value left for the font queries must not matter: each of the four segments ends with
  // the base at C0000h.
  for (const u16 es : {0xC000, 0xE800, 0xF800, 0x0000}) {
    SCOPED_TRACE(es);
    forget();
    set_word(L::VideoBiosSegRegs, es);
    recomp::put(t.c, L::VideoBiosBase, 0u);
    t.poison_registers();
    const CpuState before = t.c;
    run(L::locate_video_bios);
    EXPECT_EQ(recomp::get(t.c, L::VideoBiosBase), 0xC0000u);
    EXPECT_EQ(bios_calls.size(), 7u);
    // Offset 5 is BH in the register block, so it still holds the number of the last of the seven
    // queries.
    EXPECT_EQ(byte(L::VideoBiosRegs + 5), 6);
    expect_registers_kept(before, kept::eax);
  }
}

TEST_F(SvgaAdapterDetection, TheCodeTableIsNoEntry) {
  // The table is data between routines, so running its address must end in a panic with a message.
  EXPECT_NE(panic_message([&] { (void)t.run(L::DisplayCodeJumpTable); }), "");
}

}  // namespace
}  // namespace kolv
