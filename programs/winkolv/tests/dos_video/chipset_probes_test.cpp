/*
 * Runs the CT and WD chipset probes, and the routine that formats a numbered adapter name, against
 * scripted BIOS answers and a register model. The base fixture replaces the guest's string
 * functions, gives each text a short marker and seeds the adapter name, chipset number and memory
 * size, so a test can tell what a probe recorded from what it left alone. The WD fixture adds a
 * write lock on top of it. Each test sets up registers or BIOS replies, calls probe, then reads
 * the results from guest memory.
 */
#include <string>
#include <tuple>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

class SvgaChipsetProbes : public SvgaDriverHarness {
 public:
  std::vector<std::pair<u32, u32>> formatted;  // (text, number)
  SvgaChipsetProbes() {
    const std::pair<u32, const char*> texts[] = {
        {L::ct_chip_type_0_text, "t0"}, {L::ct_chip_type_1_text, "t1"}, {L::ct_chip_type_2_text, "t2"},
        {L::ct_chip_type_3_text, "t3"}, {L::ct_chip_type_5_text, "t5"}, {L::ct_chip_type_6_text, "t6"},
        {L::ct_chip_type_7_text, "t7"}, {L::ct_chip_type_8_text, "t8"}, {L::ct_unnamed_type_text, "type"},
        {L::wd_family_text, "W"},       {L::wd_without_cr2b_text, "a"}, {L::wd_without_sr07_text, "b"},
        {L::wd_without_sr10_text, "c"}, {L::wd_sr14_cr37_31_text, "d"}, {L::wd_sr14_other_text, "e"},
        {L::wd_sr10_bit2_fixed_text, "f"}, {L::wd_sr10_bit2_writable_text, "g"}};
    for (const auto& [address, s] : texts) set_text(address, s);
    // The stub writes "text number" whatever the format says, so a marker "type" with the number 4
    // ends up as "type 4" in the adapter name.
    stub(L::sprintf, keeping(kept::callee_saved | kept::ecx, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           EXPECT_EQ(call.arguments[0], L::AdapterNameText);
           EXPECT_EQ(call.arguments[1], L::adapter_name_format_text);
           formatted.emplace_back(call.arguments[2], call.arguments[3]);
           set_text(L::AdapterNameText, text(call.arguments[2]) + " " + std::to_string(call.arguments[3]));
           c.eax = 0;
         }));
    // EAX is the destination and EDX the source. The destination goes back in EAX, and the other
    // registers must survive the call.
    stub(L::strcat, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           set_text(call.eax, text(call.eax) + text(call.edx));
           c.eax = call.eax;
         }));
    recomp::put(t.c, L::crtc_index_port, 0x3D4);
    recomp::put(t.c, L::video_memory_kb, 256);
    set_text(L::AdapterNameText, "before");
    set_chipset(1);
  }
  // Registers are poisoned before the snapshot, so a probe that relies on leftover values or fails
  // to restore one is noticed. Only EAX may change, since AL carries the found flag that is
  // returned here.
  u8 probe(recomp::Routine r) {
    forget();
    t.poison_registers();
    const CpuState before = t.c;
    run(r);
    expect_registers_kept(before, kept::eax);
    return recomp::al(t.c);
  }
};

TEST_F(SvgaChipsetProbes, ChipsProbeNamesTheChipFromTheBios) {
  EXPECT_EQ(probe(L::detect_ct_chipset), 0);  // not enabled
  EXPECT_TRUE(bios_calls.empty());
  set_byte(L::svga_probe_enabled + 2, 1);
  bios = [](u16) {};  // no extension: AL stays 00h
  EXPECT_EQ(probe(L::detect_ct_chipset), 0);
  EXPECT_EQ(text(L::AdapterNameText), "before");
  EXPECT_EQ(byte(L::SvgaChipsetId.address), 1);
  struct Case {
    u8 bl, bh;
    const char* name;
    u8 chipset;
    u16 memory;
  };
  // The high nibble of BL picks the chip: 5Fh gives type 5, its low nibble ignored, and 90h has no
  // text of its own and becomes "type 9". BH gives the memory: 1 means 512 KB, 2 means 1024 KB,
  // while 0 and 3 end at 256 KB.
  for (const Case& k : {Case{0x00, 1, "t0", 2, 512}, Case{0x10, 2, "t1", 3, 1024}, Case{0x20, 0, "t2", 2, 256},
                        Case{0x30, 3, "t3", 4, 256}, Case{0x40, 1, "type 4", 2, 512}, Case{0x5F, 1, "t5", 2, 512},
                        Case{0x80, 1, "t8", 2, 512}, Case{0x90, 1, "type 9", 2, 512},
                        Case{0xF0, 1, "type 15", 2, 512}}) {
    SCOPED_TRACE(k.name);
    // The case with BH 2 leaves 1024 KB behind and the next one expects 256, so the size is put
    // back each time.
    recomp::put(t.c, L::video_memory_kb, 256);
    bios = [this, k](u16 ax) {
      EXPECT_EQ(ax, 0x5F00);
      set_block8(0, 0x5F);
      set_block8(4, k.bl);
      set_block8(5, k.bh);
    };
    EXPECT_EQ(probe(L::detect_ct_chipset), 1);
    EXPECT_EQ(text(L::AdapterNameText), k.name);
    EXPECT_EQ(byte(L::SvgaChipsetId.address), k.chipset);
    EXPECT_EQ(recomp::get(t.c, L::video_memory_kb), k.memory);
  }
}

TEST_F(SvgaChipsetProbes, FormatsANumberedName) {
  t.poison_registers();
  const CpuState before = t.c;
  t.c.eax = L::ct_unnamed_type_text;
  // Only the low word counts, and it is sign-extended: FFFEh reaches sprintf as FFFFFFFEh.
  t.c.edx = 0x1234FFFE;
  run(L::format_adapter_name);
  ASSERT_EQ(formatted.size(), 1u);
  EXPECT_EQ(formatted[0], std::make_pair(L::ct_unnamed_type_text, 0xFFFFFFFEu));
  expect_registers_kept(before, kept::eax | kept::edx);
}

// A register model for the extension registers: GR09h takes writes only
// while GR0Fh holds 05h.
class SvgaWdProbe : public SvgaChipsetProbes {
 public:
  bool locks = true;
  bool has_bank_register = true;
  SvgaWdProbe() {
    set_byte(L::svga_probe_enabled + 5, 1);
    stub(L::outp, keeping(kept::all & ~(kept::eax | kept::edx), [this](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           const u32 port = call.eax & 0xFFFF;
           const u8 value = call.edx & 0xFF;
           const bool bank = port == 0x3CF && index[0x3CE] == 0x09;
           const bool unlocked = !locks || reg(0x3CE, 0x0F) == 0x05;
           // Only data writes to GR09h can be dropped. Writes to the index port and to other
           // registers pass, and a dropped write is still logged below.
           if (!bank || (has_bank_register && unlocked)) write_port(port, value);
           port_log.push_back({true, port, value});
           c.edx = call.eax;
         }));
    // Starts locked, with a value other than 05h, so a probe has to unlock GR09h itself and the
    // tests can see whether 02h comes back.
    set_reg(0x3CE, 0x0F, 0x02);
  }
};

TEST_F(SvgaWdProbe, RecognisesTheLockAndRestoresIt) {
  set_reg(0x3CE, 0x0B, 0xC0);
  set_reg(0x3D4, 0x29, 0x11);
  set_reg(0x3C4, 0x06, 0x22);
  // Every register writable: SR07h, SR10h and SR14h pass, CR37h reads 31h.
  set_reg(0x3D4, 0x37, 0x31);
  EXPECT_EQ(probe(L::detect_wd_chipset), 1);
  // "W" is the family marker and "d" the suffix for a writable SR14h with CR37h at 31h.
  EXPECT_EQ(text(L::AdapterNameText), "Wd");
  EXPECT_EQ(byte(L::SvgaChipsetId.address), 5);
  EXPECT_EQ(recomp::get(t.c, L::video_memory_kb), 1024);
  EXPECT_EQ(reg(0x3CE, 0x0F), 0x02);
  EXPECT_EQ(reg(0x3D4, 0x29), 0x11);
  EXPECT_EQ(reg(0x3C4, 0x06), 0x22);
}

TEST_F(SvgaWdProbe, DescribesTheModelByItsRegisters) {
  struct Case {
    const char* what;
    std::pair<u32, u32> absent;  // a register whose bits ignore writes
    u8 cr37;
    const char* name;
  };
  // One register is missing at a time, and the suffix shows which check settled the model. With
  // CR37h at 30h instead of 31h the suffix is "e"; without SR14h the choice falls to SR10h bit 2,
  // writable here, which gives "g".
  for (const Case& k : {Case{"no CR2B", {0x3D4, 0x2B}, 0, "Wa"}, Case{"no SR07", {0x3C4, 0x07}, 0, "Wb"},
                        Case{"no SR10", {0x3C4, 0x10}, 0, "Wc"}, Case{"SR14, other", {0, 0}, 0x30, "We"},
                        Case{"no SR14", {0x3C4, 0x14}, 0, "Wg"}}) {
    SCOPED_TRACE(k.what);
    fixed_bits.clear();
    if (k.absent.first != 0) fixed_bits[k.absent] = {0xFF, 0xFF};
    set_reg(0x3D4, 0x37, k.cr37);
    EXPECT_EQ(probe(L::detect_wd_chipset), 1);
    EXPECT_EQ(text(L::AdapterNameText), k.name);
  }
}

TEST_F(SvgaWdProbe, RejectsAdaptersWithoutTheLock) {
  // The probe needs both halves of the lock's behaviour: GR09h must refuse writes while locked,
  // which fails in the first case, and accept them once unlocked, which fails in the second.
  for (const auto& [what, lock, bank] : {std::tuple{"no lock", false, true}, std::tuple{"no register", true, false}}) {
    SCOPED_TRACE(what);
    locks = lock;
    has_bank_register = bank;
    set_reg(0x3CE, 0x0F, 0x02);
    EXPECT_EQ(probe(L::detect_wd_chipset), 0);
    EXPECT_EQ(reg(0x3CE, 0x0F), 0x02);
    EXPECT_EQ(text(L::AdapterNameText), "before");
    EXPECT_EQ(byte(L::SvgaChipsetId.address), 1);
  }
  set_byte(L::svga_probe_enabled + 5, 0);
  EXPECT_EQ(probe(L::detect_wd_chipset), 0);
  EXPECT_TRUE(port_log.empty());
}

}  // namespace
}  // namespace kolv
