/*
 * Runs two Windows start-up routines, one that scales a divisor by a game setting and one that
 * fills two offset tables, and checks the stored results as well as the registers left behind.
 * Cases run one after another on one harness, so inputs are written again before a run.
 */
#include "../core_services/core_services_fixture.h"

namespace kolv {
namespace {

// GoogleTest leaves TestBody pure virtual, so the empty override lets a plain TEST create the
// harness as a local object.
class WinHarness : public ReleaseHarness<Win> {
 public:
  void TestBody() override {}
};

TEST(ScaledDivisor, BaseScaledByTheSettingOfTheKindOfGame) {
  WinHarness h;
  struct Case {
    u16 base;
    u8 single, link, mode;
    u32 result;
  };
  // Setting 1 keeps the base and 2 doubles it within 16 bits, so 0x9000 gives 0x2000. For 0 and 3
  // the positive bases fit base - base/4 - base/8 with truncated quotients, 23 - 5 - 2 = 16, while
  // 0xf000, negative as a signed word, stays unchanged.
  const Case cases[] = {
      {8, 1, 9, 0, 8},         {8, 2, 9, 0, 16},        {8, 0, 9, 0, 5},         {8, 3, 9, 0, 5},
      {18, 3, 1, 0, 12},       {22, 3, 1, 0, 15},       {23, 3, 1, 0, 16},       {0, 1, 1, 0, 0},
      {0, 2, 1, 0, 0},         {0, 3, 1, 0, 0},         {0xf000, 3, 1, 0, 0xf000}, {0x9000, 2, 1, 0, 0x2000},
      {8, 3, 1, 1, 8},         {8, 1, 2, 7, 16},        {0x7FF0, 3, 1, 0, 0x4FF6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.base << " " << int{k.single} << " " << int{k.link} << " " << int{k.mode});
    h.put(Win::divisor_base, k.base);
    h.put(Win::divisor_setting_single, k.single);
    h.put(Win::divisor_setting_link, k.link);
    h.put(Win::game_mode_byte, k.mode);
    h.t.c.eax = 0xDEADBEEF, h.t.c.ebx = 0xABCD1234, h.t.c.ecx = 0x55555555;
    h.run(Win::select_mode_value);
    const u8 used = k.mode != 0 ? k.link : k.single;
    EXPECT_EQ(h.t.c.eax, k.result);
    EXPECT_EQ(h.get(Win::scaled_divisor), k.result);
    EXPECT_EQ(h.t.c.ecx, 0x55555500u | used);
    if (used == 1) EXPECT_EQ(h.t.c.ebx, 0xABCD1234u);
    else EXPECT_EQ(h.t.c.ebx >> 16, 0xABCDu);
    EXPECT_EQ(h.t.c.zf != 0, k.result == 0);
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_FALSE(h.t.c.of);
    EXPECT_FALSE(h.t.c.sf);
  }
}

TEST(OffsetTables, ArithmeticRowsAndColumns) {
  WinHarness h;
  h.set_dword(Win::row_offset_table + 800, 0x5A5A5A5A);
  // The second pass shows that filling again gives the same values and does not add to the old
  // ones.
  for (int pass = 0; pass < 2; ++pass) {
    h.run(Win::fill_offset_tables);
    for (u32 i = 0; i < 320; ++i) ASSERT_EQ(h.dword(Win::column_offset_table + 4 * i), 4 * i) << i;
    for (u32 i = 0; i < 200; ++i) ASSERT_EQ(h.dword(Win::row_offset_table + 4 * i), 80 * i) << i;
    EXPECT_EQ(h.dword(Win::column_offset_table + 1276), 1276u);
    EXPECT_EQ(h.dword(Win::row_offset_table + 796), 15920u);
    EXPECT_EQ(h.dword(Win::row_offset_table + 800), 0x5A5A5A5Au);
    // The running value ends one step past the last row, 200 * 80.
    EXPECT_EQ(h.t.c.eax, 16000u);
    EXPECT_EQ(h.t.c.ecx, 0u);
    EXPECT_EQ(h.t.c.edi, Win::row_offset_table + 800);
  }
}

}  // namespace
}  // namespace kolv
