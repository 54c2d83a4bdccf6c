/*
 * Runs set_svga_bank for a range of chipset numbers and checks the port writes and BIOS calls it
 * makes. The bank goes in through EAX; the routine compares it with the recorded bank, finds the
 * chipset's method in a table and records the new bank. Because a repeated bank is skipped, most
 * tests put the recorded bank back to 0xFFFF before each switch; without that, a case could pass
 * or fail on what the one before it left behind.
 */
#include <tuple>
#include <utility>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

// Harness with the method table, the port numbers and the BIOS answers that the bank switch
// depends on.
class SvgaBankSwitch : public SvgaDriverHarness {
 public:
  SvgaBankSwitch() {
    // The bank-method table as the image holds it.
    const std::pair<u8, u32> methods[] = {
        {2, L::bank_method_2},   {3, L::bank_method_3},   {4, L::bank_method_4},   {5, L::bank_method_5},
        {6, L::bank_method_6},   {7, L::bank_method_7},   {8, L::bank_method_8},   {9, L::bank_method_9},
        {10, L::bank_method_10}, {11, L::bank_method_10}, {12, L::bank_method_12}, {13, L::bank_method_13},
        {14, L::bank_method_14}, {15, L::bank_method_15}, {16, L::bank_method_16}, {17, L::bank_method_exit},
        {18, L::bank_method_18}, {19, L::bank_method_19}, {20, L::bank_method_20}, {21, L::bank_method_exit},
        {22, L::bank_method_10}, {23, L::bank_method_23}, {24, L::bank_method_24}, {25, L::bank_method_25},
        {26, L::bank_method_26}, {27, L::bank_method_27}, {28, L::bank_method_28}, {29, L::bank_method_28},
        {30, L::bank_method_30}};
    // The table starts at chipset 2, so chipset 8 is entry 6. Several chipsets share a method,
    // such as 10, 11 and 22, and chipsets 17 and 21 go straight to the exit.
    for (const auto& [id, label] : methods) set_dword(L::bank_method_table + 4 * (id - 2), label);
    recomp::put(t.c, L::crtc_index_port, 0x3D4);
    recomp::put(t.c, L::ati_extended_port, ati_port);
    // 0xFFFF stands for no bank recorded, so the first switch in a test reaches the adapter.
    recomp::put(t.c, L::current_svga_bank, 0xFFFF);
    bios = [this](u16 ax) { answer_like_emulated_adapter(ax); };
  }
  void switch_to(u32 bank) {
    t.c.eax = bank;
    run(L::set_svga_bank);
  }
};

// Chipset 8 takes the bank in both nibbles of port 0x3CD, so bank 3 is written as 0x33. The second
// request for bank 3 writes nothing and leaves EAX as it was.
TEST_F(SvgaBankSwitch, ProgramsTheAdapterOncePerBank) {
  set_chipset(8);
  switch_to(3);
  switch_to(3);
  EXPECT_EQ(writes(), (std::vector<std::pair<u32, u32>>{{0x3CD, 0x33}}));
  EXPECT_EQ(t.c.eax, 3u);
  switch_to(4);
  EXPECT_EQ(writes().size(), 2u);
  EXPECT_EQ(recomp::get(t.c, L::current_svga_bank), 4);
  // No bank recorded: bank FFFFh is switched to all the same.
  forget();
  recomp::put(t.c, L::current_svga_bank, 0xFFFF);
  switch_to(0xFFFF);
  EXPECT_EQ(writes().size(), 1u);
  EXPECT_EQ(recomp::get(t.c, L::current_svga_bank), 0xFFFF);
}

TEST_F(SvgaBankSwitch, ChipsetsWithoutAMethodOnlyRecordTheBank) {
  // 0 and 1 lie below the table's first entry, 31 and 200 above its last, and 9, 17 and 21 have
  // entries that touch no hardware. The bank is recorded in each case.
  for (u8 id : {0, 1, 9, 17, 21, 31, 200}) {
    SCOPED_TRACE(static_cast<int>(id));
    forget();
    set_chipset(id);
    recomp::put(t.c, L::current_svga_bank, 0xFFFF);
    switch_to(6);
    EXPECT_TRUE(port_log.empty());
    EXPECT_TRUE(bios_calls.empty());
    EXPECT_EQ(recomp::get(t.c, L::current_svga_bank), 6);
  }
}

TEST_F(SvgaBankSwitch, EachMethodWritesItsRegisters) {
  using Writes = std::vector<std::pair<u32, u32>>;
  struct Case {
    u8 chipset;
    u8 pixel_format;
    u32 bank;
    // Compared as a whole, order included: where a register is indexed, its index must be written
    // before its data.
    Writes expected;
  };
  // The bank is often shifted into place: bank 5 becomes 0x14 for chipset 3 (times 4) and 0x50 for
  // chipset 4 (times 16). Chipset 7 packs it twice above a fixed bit, 0x40 + (3 << 3) + 3 = 0x5B.
  // For chipset 20 the shift depends on the pixel format: bank 2 gives 0x08 in format 12 and 0x20
  // in format 10.
  const Case cases[] = {
      {2, 12, 5, {{0x3D6, 0x0B}, {0x3D7, 0x05}}},
      {3, 12, 5, {{0x3D6, 0x10}, {0x3D7, 0x14}}},
      {4, 12, 5, {{0x3D6, 0x10}, {0x3D7, 0x50}}},
      {5, 12, 3, {{0x3CE, 0x09}, {0x3CF, 0x30}}},
      {7, 12, 3, {{0x3CD, 0x5B}}},
      {8, 12, 3, {{0x3CD, 0x33}}},
      {15, 12, 2, {{0x3C4, 0x06}, {0x3C5, 0x52}}},
      {16, 12, 2, {{0x3DE, 0x11}, {0x3DF, 0x22}}},
      {19, 12, 2, {{0x3CE, 0x0D}, {0x3CF, 0x22}}},
      {20, 12, 2, {{0x3C4, 0x18}, {0x3C5, 0x08}}},
      {20, 10, 2, {{0x3C4, 0x18}, {0x3C5, 0x20}}},
      {24, 12, 9, {{0x3D7, 0x09}}},
      {26, 12, 2, {{0x3C4, 0xC5}, {0x3C5, 0x22}}},
      {28, 12, 9, {{0x3D6, 0x09}, {0x3D7, 0x09}}},
      {29, 12, 9, {{0x3D6, 0x09}, {0x3D7, 0x09}}},
      {30, 12, 3, {{0x3CE, 0x09}, {0x3CF, 0x30}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.chipset));
    forget();
    set_chipset(k.chipset);
    recomp::put(t.c, L::svga_pixel_format, k.pixel_format);
    recomp::put(t.c, L::current_svga_bank, 0xFFFF);
    switch_to(k.bank);
    EXPECT_EQ(writes(), k.expected);
  }
}

TEST_F(SvgaBankSwitch, ModifyingMethodsKeepTheOtherBits) {
  struct Case {
    u8 chipset;
    u8 pixel_format;
    u32 port, index;
    u8 before;
    u32 bank;
    u8 after;
  };
  // Each starting value has bits set outside the bank field, apart from chipset 22's zero. For
  // chipset 13 the bank sits in bits 1 to 4: 0xE1 with bank 5 keeps 0xE1 and adds 0x0A, giving
  // 0xEB. Chipset 14 puts it there twice, at bits 1 and 5: 0x11 + 0x06 + 0x60 = 0x77.
  const Case cases[] = {
      // Bank XOR 2 into the low nibble of SR0Eh.
      {10, 12, 0x3C4, 0x0E, 0xA5, 0, 0xA2},
      {10, 12, 0x3C4, 0x0E, 0xA5, 2, 0xA0},
      {10, 12, 0x3C4, 0x0E, 0xA5, 3, 0xA1},
      {22, 12, 0x3C4, 0x0E, 0x00, 3, 0x01},
      {13, 12, ati_port, 0xB2, 0xE1, 5, 0xEB},
      {14, 12, ati_port, 0xB2, 0x11, 3, 0x77},
      {23, 12, 0x3D4, 0x35, 0xF0, 3, 0xF3},
      {23, 10, 0x3D4, 0x35, 0xF0, 3, 0xFC},
      {25, 12, 0x3CE, 0x09, 0x0F, 3, 0x3F},
      {12, 12, 0x3C4, 0x08, 0x7F, 1, 0xFF},
      {6, 12, 0x3C4, 0xF9, 0xFE, 3, 0xFF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(static_cast<int>(k.chipset));
    forget();
    set_chipset(k.chipset);
    recomp::put(t.c, L::svga_pixel_format, k.pixel_format);
    set_reg(k.port, k.index, k.before);
    recomp::put(t.c, L::current_svga_bank, 0xFFFF);
    switch_to(k.bank);
    EXPECT_EQ(reg(k.port, k.index), k.after);
  }
  // The S3 layout unlocks its registers around the write and locks them.
  EXPECT_EQ(reg(0x3D4, 0x38), 0x00);
}

// These chipsets pass one bit of the bank through bit 5 of the miscellaneous output register, read
// at 0x3CC and written at 0x3C2. Chipsets 12 and 6 use bank bit 1 and chipset 18 uses bit 0. A
// clear bit turns 0x63 into 0x43 and leaves the other bits alone.
TEST_F(SvgaBankSwitch, MiscOutputCarriesTheBanksPageBit) {
  for (const auto& [chipset, bank, page] :
       {std::tuple{12, 2u, true}, std::tuple{12, 1u, false}, std::tuple{6, 2u, true}, std::tuple{18, 1u, true},
        std::tuple{18, 2u, false}}) {
    SCOPED_TRACE(chipset);
    forget();
    set_chipset(static_cast<u8>(chipset));
    single[0x3CC] = 0x63;
    recomp::put(t.c, L::current_svga_bank, 0xFFFF);
    switch_to(bank);
    EXPECT_EQ(single[0x3C2], page ? 0x63 : 0x43);
  }
}

TEST_F(SvgaBankSwitch, VesaWindowsMoveInGranularityUnits) {
  set_chipset(27);
  // The position is the bank times 64 / granularity, with granularity in KB: bank 5 at 4 KB gives
  // 5 x 16 = 80. A granularity of 0 must not be divided by; the bank number is then passed on
  // unchanged.
  for (const auto& [granularity, bank, position] :
       {std::tuple{4, 5u, 80}, std::tuple{64, 5u, 5}, std::tuple{16, 3u, 12}, std::tuple{0, 7u, 7}}) {
    SCOPED_TRACE(granularity);
    forget();
    recomp::put(t.c, L::vesa_window_granularity, granularity);
    recomp::put(t.c, L::current_svga_bank, 0xFFFF);
    set_block16(4, 0x7777);
    switch_to(bank);
    // One call for each window, A (BX = 0) and then B (BX = 1), both at the same position.
    ASSERT_EQ(bios_calls.size(), 2u);
    EXPECT_EQ(bios_calls[0].ax, 0x4F05);
    EXPECT_EQ(bios_calls[0].bx, 0);
    EXPECT_EQ(bios_calls[0].dx, position);
    EXPECT_EQ(bios_calls[1].ax, 0x4F05);
    EXPECT_EQ(bios_calls[1].bx, 1);
    EXPECT_EQ(bios_calls[1].dx, position);
    EXPECT_TRUE(port_log.empty());
  }
}

TEST_F(SvgaBankSwitch, KeepsRegistersAndFlagsOnEveryPath) {
  // The recorded bank is deliberately not reset here: the second {8, 1} finds bank 1 already set
  // and takes the early way out. The others cover the BIOS calls, a chipset without a method and
  // one that changes a register in place.
  for (const auto& [chipset, bank] : {std::pair{8, 1u}, std::pair{8, 1u}, std::pair{27, 2u}, std::pair{0, 3u},
                                      std::pair{23, 4u}}) {
    SCOPED_TRACE(chipset);
    set_chipset(static_cast<u8>(chipset));
    recomp::put(t.c, L::vesa_window_granularity, 64);
    t.poison_registers();
    t.c.cf = 1;
    t.c.zf = 0;
    t.c.sf = 1;
    t.c.of = 1;
    t.c.df = 0;
    t.c.interrupts_disabled = 1;
    // The snapshot is taken before switch_to loads the bank, so EAX may differ from it whatever
    // the routine does.
    const CpuState before = t.c;
    switch_to(bank);
    expect_registers_kept(before, kept::eax);
    EXPECT_EQ(recomp::pack_eflags(t.c), recomp::pack_eflags(before));
  }
}

TEST_F(SvgaBankSwitch, AMethodAddressOutsideTheRoutineIsJumpedTo) {
  set_chipset(8);
  // Entry 6 belongs to chipset 8. The address holds no code, so the jump ends in a panic whose
  // message the test looks for.
  set_dword(L::bank_method_table + 4 * 6, 0x1234567);
  EXPECT_NE(recomp::testing::panic_message([&] {
              t.c.eax = 1;
              (void)t.run(L::set_svga_bank.address);
            }),
            "");
}

}  // namespace
}  // namespace kolv
