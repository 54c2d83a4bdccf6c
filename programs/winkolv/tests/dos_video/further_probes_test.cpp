/*
 * Runs the ATI, S3, Oak and CR7Ch probes, then the tail fragments of some other probes, against a
 * register model and a small BIOS image built in guest memory. The fixture seeds the name, chipset
 * number, memory size and extended port with values that a probe must either replace or leave
 * alone. Each probe is switched on by a byte of svga_probe_enabled, set by the test or a derived
 * fixture. The tests then compare the texts and numbers left in guest memory, along with the
 * returned found flag.
 */
#include <string>
#include <tuple>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

// The probes of the further adapter families over the register model, with
// a video BIOS image at 0xC0000 and the texts of the image's data as short
// markers.
class SvgaFurtherProbes : public SvgaDriverHarness {
 public:
  static constexpr u32 rom = 0xC0000;
  std::vector<std::pair<u32, u32>> formatted;  // (text, number)
  SvgaFurtherProbes() {
    const std::pair<u32, const char*> texts[] = {
        {L::ati_signature_text, "SIGNATURE"}, {L::ati_extended_name_text, "X"},
        {L::ati_plain_name_text, "P"},        {L::ega_class_text, "d0"},
        {L::ati_display_type_1_text, "d1"},   {L::monochrome_display_text, "d2"},
        {L::vga_colour_display_text, "d3"},   {L::alternate_colour_display_text, "d4"},
        {L::empty_display_text, ""},          {L::ati_display_type_6_text, "d6"},
        {L::ati_other_display_text, "d7"},    {L::ati_revision_0_text, "r0"},
        {L::ati_revision_1_text, "r1"},       {L::ati_revision_2_text, "r2"},
        {L::ati_revision_3_text, "r3"},       {L::ati_revision_4_text, "r4"},
        {L::ati_revision_4_extra_text, "+"},  {L::s3_81_name_text, "S81"},
        {L::s3_82_name_text, "S82"},          {L::s3_numbered_name_text, "S"},
        {L::oak_name_text, "O"},              {L::oak_model_5_text, "O5"},
        {L::oak_other_model_text, "Ox"},      {L::crtc7c_name_text, "C"}};
    for (const auto& [address, s] : texts) set_text(address, s);
    // The two jump tables as the image holds them.
    const u32 types[] = {L::ati_display_type_0, L::ati_display_type_1, L::ati_display_type_2, L::ati_display_type_3,
                         L::ati_display_type_4, L::ati_display_type_5, L::ati_display_type_6, L::ati_display_type_7};
    for (u32 i = 0; i < 8; ++i) set_dword(L::ati_display_type_table + 4 * i, types[i]);
    const u32 revisions[] = {L::ati_revision_0, L::ati_revision_1, L::ati_revision_2, L::ati_revision_3,
                             L::ati_revision_4};
    for (u32 i = 0; i < 5; ++i) set_dword(L::ati_revision_table + 4 * i, revisions[i]);
    // The number is written in decimal after the text, so 90h shows up as "S 144".
    stub(L::sprintf, keeping(kept::callee_saved | kept::ecx, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           formatted.emplace_back(call.arguments[2], call.arguments[3]);
           set_text(L::AdapterNameText, text(call.arguments[2]) + " " + std::to_string(call.arguments[3]));
           c.eax = 0;
         }));
    stub(L::strcat, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           set_text(call.eax, text(call.eax) + text(call.edx));
           c.eax = call.eax;
         }));
    // Only equality is modelled: 0 for a match and 1 for any difference, with no ordering.
    stub(L::strcmp, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           c.eax = text(call.eax) == text(call.edx) ? 0 : 1;
         }));
    // The probe finds the BIOS through this variable, so the image that signed_bios writes at rom
    // is the one it reads.
    recomp::put(t.c, L::VideoBiosBase, rom);
    recomp::put(t.c, L::crtc_index_port, 0x3D4);
    recomp::put(t.c, L::video_memory_kb, 256);
    // A marker value: if it is still there after a probe, no extended port was recorded.
    recomp::put(t.c, L::ati_extended_port, 0x1234);
    set_text(L::AdapterNameText, "before");
    set_text(L::AdapterClassText, "cls");
    set_text(L::PrimaryDisplayText, "prim");
    set_chipset(1);
  }
  // Poisoning comes before the snapshot, so the comparison covers the junk values too. Only EAX is
  // exempt, because AL returns the found flag.
  u8 probe(recomp::Routine r) {
    forget();
    t.poison_registers();
    const CpuState before = t.c;
    run(r);
    expect_registers_kept(before, kept::eax);
    return recomp::al(t.c);
  }
  u16 memory() { return recomp::get(t.c, L::video_memory_kb); }
  // A BIOS with the signature at 31h, the model word at 80h, the extended
  // port at 20h and the revision bytes at 43h and 44h.
  void signed_bios(u16 model, u8 revision, u8 revision_flags = 0) {
    set_text(rom + 0x31, "SIGNATURE");
    // The word is stored low byte first, so 3133h puts the characters "31" in the image and 3233h
    // puts "32". The revision bytes are characters as well, 31h being "1".
    set_word(rom + 0x80, model);
    set_word(rom + 0x20, ati_port);
    set_byte(rom + 0x43, revision);
    set_byte(rom + 0x44, revision_flags);
  }
};

TEST_F(SvgaFurtherProbes, DisabledProbesTouchNothing) {
  // A matching signature is in place, so the ATI probe stays quiet because it is disabled and not
  // because it found nothing.
  set_text(rom + 0x31, "SIGNATURE");
  for (const recomp::Routine r :
       {L::detect_ati_chipset, L::detect_s3_chipset, L::detect_oak_chipset, L::detect_crtc7c_chipset}) {
    SCOPED_TRACE(r.address);
    EXPECT_EQ(probe(r), 0);
    EXPECT_TRUE(port_log.empty());
    EXPECT_TRUE(t.calls().empty());
    EXPECT_EQ(text(L::AdapterNameText), "before");
    EXPECT_EQ(byte(L::SvgaChipsetId.address), 1);
  }
}

TEST_F(SvgaFurtherProbes, TheSignedBiosNeedsItsSignature) {
  set_byte(L::svga_probe_enabled + 13, 1);  // either of its two numbers enables it
  signed_bios(0x3133, 0x31);
  // Replaces the good signature with one that differs in its ninth and last character, so a
  // comparison that stopped short would wrongly accept it.
  set_text(rom + 0x31, "SIGNATURX");
  EXPECT_EQ(probe(L::detect_ati_chipset), 0);
  const auto copies = calls_of(L::memcpy);
  ASSERT_EQ(copies.size(), 1u);
  // The probe copies the nine signature bytes out of the BIOS before comparing them; EDX is the
  // source and EBX the length.
  EXPECT_EQ(copies[0].edx, rom + 0x31);
  EXPECT_EQ(copies[0].ebx, 9u);
  EXPECT_EQ(text(L::AdapterNameText), "before");
  EXPECT_EQ(byte(L::SvgaChipsetId.address), 1);
  EXPECT_TRUE(port_log.empty());
  // Signed, but a model word it doesn't know: found, nothing recorded.
  signed_bios(0x3333, 0x31);
  EXPECT_EQ(probe(L::detect_ati_chipset), 1);
  EXPECT_EQ(text(L::AdapterNameText), "before");
  EXPECT_EQ(byte(L::SvgaChipsetId.address), 1);
  EXPECT_EQ(recomp::get(t.c, L::ati_extended_port), 0x1234);
  // The plain model: EGA class, chipset 0, no extended port.
  signed_bios(0x3233, 0x31);
  EXPECT_EQ(probe(L::detect_ati_chipset), 1);
  EXPECT_EQ(text(L::AdapterNameText), "P");
  EXPECT_EQ(text(L::AdapterClassText), "d0");
  EXPECT_EQ(byte(L::SvgaChipsetId.address), 0);
  EXPECT_EQ(recomp::get(t.c, L::ati_extended_port), 0x1234);
  EXPECT_EQ(memory(), 256);
}

TEST_F(SvgaFurtherProbes, TheExtendedModelByDisplayTypeRevisionAndMemory) {
  set_byte(L::svga_probe_enabled + 14, 1);
  struct Case {
    u8 revision, flags, bb, b0;
    const char* name;
    const char* display;
    u8 chipset;
    u16 memory;
  };
  // The low nibble of BBh picks the display text, with 7 and 0Fh both giving "d7". Revision "1"
  // records chipset 13 and the others 14. For the last two revisions B0h bit 3 means 1024 KB and
  // outranks bit 4, which means 512: 18h gives 1024. In the third revision bit 3 has no effect, so
  // 08h leaves 256. Bit 7 of the flag byte adds the "+" to "Xr4".
  const Case cases[] = {
      {0x31, 0, 0x20, 0x00, "Xr0", "d0", 13, 512},   // BBh bit 5 counts for the first two
      {0x31, 0, 0x01, 0x00, "Xr0", "d1", 13, 256},
      {0x32, 0, 0x22, 0x00, "Xr1", "d2", 14, 512},
      {0x33, 0, 0x23, 0x10, "Xr2", "d3", 14, 512},   // B0h bit 4 for the third
      {0x33, 0, 0x24, 0x08, "Xr2", "d4", 14, 256},
      {0x34, 0, 0x05, 0x00, "Xr3", "", 14, 256},     // B0h bits 3-4 for the last two
      {0x35, 0, 0x06, 0x08, "Xr4", "d6", 14, 1024},
      {0x35, 0x80, 0x07, 0x10, "Xr4+", "d7", 14, 512},
      {0x34, 0, 0x0F, 0x18, "Xr3", "d7", 14, 1024},  // types 8-15
      {0x36, 0, 0x20, 0xFF, "X", "d0", 14, 256},     // past the revisions
      {0x30, 0, 0x20, 0xFF, "X", "d0", 14, 256},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.revision) + " " + std::to_string(k.bb));
    // Revisions outside "1" to "5" are expected to end at 256 KB, and the case before 36h leaves
    // 1024, so the size has to be reset.
    recomp::put(t.c, L::video_memory_kb, 256);
    signed_bios(0x3133, k.revision, k.flags);
    set_reg(ati_port, 0xBB, k.bb);
    set_reg(ati_port, 0xB0, k.b0);
    EXPECT_EQ(probe(L::detect_ati_chipset), 1);
    EXPECT_EQ(recomp::get(t.c, L::ati_extended_port), ati_port);
    EXPECT_EQ(text(L::AdapterNameText), k.name);
    EXPECT_EQ(text(L::PrimaryDisplayText), k.display);
    EXPECT_EQ(byte(L::SvgaChipsetId.address), k.chipset);
    EXPECT_EQ(memory(), k.memory);
  }
}

TEST_F(SvgaFurtherProbes, TheDisplayTypeTableIsReadAsTheImageHoldsIt) {
  set_byte(L::svga_probe_enabled + 14, 1);
  signed_bios(0x3133, 0x31);
  // Slot 4 now points at the handler for type 6. A display type of 4 must therefore give "d6",
  // which shows that the jump goes through the table in guest memory and not through a fixed
  // choice.
  set_dword(L::ati_display_type_table + 4 * 4, L::ati_display_type_6);
  set_reg(ati_port, 0xBB, 0x04);
  EXPECT_EQ(probe(L::detect_ati_chipset), 1);
  EXPECT_EQ(text(L::PrimaryDisplayText), "d6");
}

// CR35h takes writes only while CR38h holds 48h.
class SvgaLockedCrtcProbe : public SvgaFurtherProbes {
 public:
  // When false, CR35h takes writes whatever CR38h holds, as on an adapter that has no such lock.
  bool locks = true;
  SvgaLockedCrtcProbe() {
    set_byte(L::svga_probe_enabled + 23, 1);
    stub(L::outp, keeping(kept::all & ~(kept::eax | kept::edx), [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           const u32 port = call.eax & 0xFFFF;
           const u8 value = call.edx & 0xFF;
           const bool locked_register = port == 0x3D5 && index[0x3D4] == 0x35;
           // Just the data write to CR35h is held back; index writes and the other registers,
           // CR38h among them, go through, or the probe could never unlock it.
           if (!locked_register || !locks || reg(0x3D4, 0x38) == 0x48) write_port(port, value);
           port_log.push_back({true, port, value});
           c.edx = call.eax;
         }));
  }
};

TEST_F(SvgaLockedCrtcProbe, NamesTheChipAndItsMemory) {
  struct Case {
    u8 cr30, cr41;
    const char* name;
    u16 memory;
  };
  // CR30h picks the name, and a value with no text of its own is printed as a number. CR41h bit 4
  // alone decides the memory: 10h gives 1024 KB, while EFh, with every other bit set, gives 512.
  for (const Case& k : {Case{0x81, 0x10, "S81", 1024}, Case{0x82, 0x00, "S82", 512},
                        Case{0x90, 0xEF, "S 144", 512}}) {
    SCOPED_TRACE(k.name);
    set_reg(0x3D4, 0x30, k.cr30);
    set_reg(0x3D4, 0x41, k.cr41);
    EXPECT_EQ(probe(L::detect_s3_chipset), 1);
    EXPECT_EQ(text(L::AdapterNameText), k.name);
    EXPECT_EQ(byte(L::SvgaChipsetId.address), 23);
    EXPECT_EQ(memory(), k.memory);
    EXPECT_EQ(reg(0x3D4, 0x38), 0x48) << "left unlocked";
  }
  // Only the 90h case goes through sprintf; the two named chips have fixed texts.
  ASSERT_EQ(formatted.size(), 1u);
  EXPECT_EQ(formatted[0], std::make_pair(L::s3_numbered_name_text, 0x90u));
}

TEST_F(SvgaLockedCrtcProbe, RejectsARegisterThatIgnoresTheLock) {
  // In the first case CR35h accepts a write while locked. In the second its low four bits stay 0
  // even after unlocking, so what is written does not come back.
  for (const auto& [what, lock, fixed] : {std::tuple{"no lock", false, false}, std::tuple{"no register", true, true}}) {
    SCOPED_TRACE(what);
    locks = lock;
    fixed_bits.clear();
    if (fixed) fixed_bits[{0x3D4, 0x35}] = {0x0F, 0x00};
    set_reg(0x3D4, 0x38, 0x00);
    EXPECT_EQ(probe(L::detect_s3_chipset), 0);
    EXPECT_EQ(text(L::AdapterNameText), "before");
    EXPECT_EQ(byte(L::SvgaChipsetId.address), 1);
    EXPECT_EQ(memory(), 256);
    // The two rejections leave CR38h differently: 00h when the register ignores the lock, but the
    // unlocking 48h when CR35h fails after the unlock.
    EXPECT_EQ(reg(0x3D4, 0x38), fixed ? 0x48 : 0x00);
  }
}

TEST_F(SvgaFurtherProbes, TheExtensionRegistersAt3DEh) {
  set_byte(L::svga_probe_enabled + 16, 1);
  struct Case {
    const char* what;
    bool has_11;
    u8 r0b, r0d;
    const char* name;
    u16 memory;
  };
  // Register 11h must be writable before the model in 0Bh counts: without it the name stays "O"
  // although 0Bh holds 5. Bits 6-7 of 0Dh give the size, where 40h and C0h both mean 1024 KB, 80h
  // means 512 and 00h means 256.
  for (const Case& k : {Case{"model 5", true, 5, 0x40, "O5", 1024}, Case{"other", true, 6, 0x80, "Ox", 512},
                        Case{"no 11h", false, 5, 0xC0, "O", 1024}, Case{"size 0", true, 5, 0x00, "O5", 256}}) {
    SCOPED_TRACE(k.what);
    fixed_bits.clear();
    if (!k.has_11) fixed_bits[{0x3DE, 0x11}] = {0xFF, 0xFF};
    recomp::put(t.c, L::video_memory_kb, 256);
    set_reg(0x3DE, 0x0B, k.r0b);
    // The test leaves 0Dh as it found it; its bits 6-7 give the size.
    set_reg(0x3DE, 0x0D, k.r0d);
    EXPECT_EQ(probe(L::detect_oak_chipset), 1);
    EXPECT_EQ(text(L::AdapterNameText), k.name);
    EXPECT_EQ(byte(L::SvgaChipsetId.address), 16);
    EXPECT_EQ(memory(), k.memory);
  }
  // Writes to the ports ignored, reads FFh (the emulated adapter): no match.
  fixed_bits.clear();
  // With 0Dh stuck at FFh the probe's write does not read back, so it must reject the adapter
  // before naming it.
  fixed_bits[{0x3DE, 0x0D}] = {0xFF, 0xFF};
  // The matching cases above recorded chipset 16 and a name, so both are put back before checking
  // that a rejection changes neither.
  set_chipset(1);
  set_text(L::AdapterNameText, "before");
  EXPECT_EQ(probe(L::detect_oak_chipset), 0);
  EXPECT_EQ(text(L::AdapterNameText), "before");
  EXPECT_EQ(byte(L::SvgaChipsetId.address), 1);
}

TEST_F(SvgaFurtherProbes, TheCrtc7cProbeOnlyNamesTheAdapter) {
  set_byte(L::svga_probe_enabled + 21, 1);
  // A monochrome CRTC port is recorded, yet the loop below allows only 3D4h and 3D5h: the probe
  // uses the colour ports regardless of this variable.
  recomp::put(t.c, L::crtc_index_port, 0x3B4);
  EXPECT_EQ(probe(L::detect_crtc7c_chipset), 1);
  EXPECT_EQ(text(L::AdapterNameText), "C");
  EXPECT_EQ(byte(L::SvgaChipsetId.address), 1);
  EXPECT_EQ(memory(), 256);
  for (const SvgaPortAccess& a : port_log) EXPECT_TRUE(a.port == 0x3D4 || a.port == 0x3D5) << a.port;
  // Bits 2-6 of CR7Ch now read 0 and ignore writes, which is enough for the probe to reject the
  // adapter.
  fixed_bits[{0x3D4, 0x7C}] = {0x7C, 0x00};
  set_text(L::AdapterNameText, "before");
  EXPECT_EQ(probe(L::detect_crtc7c_chipset), 0);
  EXPECT_EQ(text(L::AdapterNameText), "before");
}

// The memory-table targets of the probe fragments, entered as the fragment's
// jump through its table would: EBP on the probe's frame, the six saved
// registers above it and the probe's caller's return above those.
struct FragmentCase {
  recomp::Routine target;
  u16 memory_kb;
  u16 word_at_12;  // the word the last fragment picks its upper sizes by (the
                   // BIOS fragment names the adapter by its low twelve bits)
};

TEST_F(SvgaFurtherProbes, EveryFragmentTargetStoresItsSizeAndReturnsTheFoundFlag) {
  // The last two targets choose between two sizes by the word: 0 takes the smaller and a nonzero
  // word the larger. 100h has a zero low byte, so the whole word must be tested and not just its
  // low half.
  const FragmentCase cases[] = {
      {L::cr1f_fragment_256k, 256, 0},         {L::cr1f_fragment_512k, 512, 0},
      {L::cr1f_fragment_768k, 768, 0},         {L::cr1f_fragment_1024k, 1024, 0},
      {L::bios_ch_fragment_256k, 256, 0x1234}, {L::bios_ch_fragment_512k, 512, 0x1234},
      {L::bios_ch_fragment_1024k, 1024, 0x1234}, {L::bios_ch_fragment_2048k, 2048, 0x1234},
      {L::chipset24_fragment_256k, 256, 0},    {L::chipset24_fragment_512k, 512, 0},
      {L::chipset24_fragment_1024k, 1024, 0},  {L::chipset24_fragment_2048k, 2048, 0},
      {L::cr1e_fragment_256k, 256, 1},         {L::cr1e_fragment_512k, 512, 1},
      {L::cr1e_fragment_index_2, 768, 0},      {L::cr1e_fragment_index_2, 1024, 5},
      {L::cr1e_fragment_index_3, 1024, 0},     {L::cr1e_fragment_index_3, 2048, 0x100},
  };
  for (const FragmentCase& k : cases) {
    for (const u8 found : {u8{0}, u8{1}}) {
      SCOPED_TRACE(::testing::Message() << std::hex << k.target.address << " found " << int{found});
      forget();
      // 64 KB is not among the expected sizes, so a fragment that stores nothing cannot pass.
      recomp::put(t.c, L::video_memory_kb, 64);
      set_chipset(1);
      // Taken before the return address is pushed: a fragment that drops its frame, pops the six
      // registers and returns must end exactly here.
      const u32 top = t.c.esp;
      recomp::push32(t.c, recomp::testing::sentinel_return_address);
      // Pushed in the order EBX, ECX, EDX, ESI, EDI, EBP. EBP then points at its own saved value,
      // so the fragment has to restore them in reverse, each from a distinct value that is checked
      // below.
      for (const u32 r : {0xB1u, 0xC1u, 0xD1u, 0x51u, 0xE1u, 0xBBu}) recomp::push32(t.c, r);
      t.c.ebp = t.c.esp;
      // Makes room for the locals that the fragments read at EBP-8 and EBP-12, so that pushes and
      // calls inside them do not overwrite these.
      t.c.esp -= 32;
      set_byte(t.c.ebp - 8, found);
      // The high half is junk that must not matter: a word of 0 still has to count as 0, and for
      // the name 7A001234h must come down to 234h.
      set_dword(t.c.ebp - 12, 0x7A000000u | k.word_at_12);
      t.c.eax = 0x12345678u;
      recomp::enter_guest_function(t.c, k.target.address);
      EXPECT_EQ(t.c.return_check, recomp::testing::sentinel_return_address);
      EXPECT_EQ(t.c.esp, top);
      // Relies on the four BIOS fragment targets lying between these two addresses, with none of
      // the other targets in that range.
      const bool names = k.target.address >= L::bios_ch_fragment_256k.address &&
                         k.target.address <= L::bios_ch_fragment_2048k.address;
      // AL is the found flag; above it EAX keeps what it held, or what the
      // naming's sprintf left there.
      if (names)
        EXPECT_EQ(t.c.eax & 0xFF, found);
      else
        EXPECT_EQ(t.c.eax, 0x12345600u | found);
      EXPECT_EQ(t.c.ebx, 0xB1u);
      EXPECT_EQ(t.c.ecx, 0xC1u);
      EXPECT_EQ(t.c.edx, 0xD1u);
      EXPECT_EQ(t.c.esi, 0x51u);
      EXPECT_EQ(t.c.edi, 0xE1u);
      EXPECT_EQ(t.c.ebp, 0xBBu);
      EXPECT_EQ(memory(), k.memory_kb);
      // Only the fragment of the BIOS's CH names the adapter, from the low
      // twelve bits of its dword at EBP-12, and records chipset 12.
      const std::vector<recomp::testing::StubCall> named = calls_of(L::sprintf);
      ASSERT_EQ(named.size(), names ? 1u : 0u);
      EXPECT_EQ(byte(L::SvgaChipsetId.address), names ? 12 : 1);
      if (names) {
        EXPECT_EQ(named[0].arguments[0], L::AdapterNameText);
        EXPECT_EQ(named[0].arguments[1], L::bios_ch_fragment_name_format);
        EXPECT_EQ(named[0].arguments[2], 0x234u);
      }
    }
  }
}

}  // namespace
}  // namespace kolv
