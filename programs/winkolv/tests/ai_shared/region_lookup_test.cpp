// The region under a map point, the region flag test of a unit and the
// region of a group's point, over synthetic regions.
#include "ai_units_fixture.h"

namespace kolv {
namespace {

using testing::AiUnits;
namespace kept = testing::kept;

// Checks three routines over a small region table: the search for the region under a point, a flag
// test for a unit, and the region of a group's point. Results come back in the carry flag and, for
// the two searches, in a register, so the cases compare CF, ESI or EAX with addresses taken from
// the fixture. The tests build their own AiUnits object `h`, in the case loops mostly one per
// case, so no state passes between those cases. The mask given to run_keeping names the registers
// the routine may change.
template <class L>
using RegionLookup = AiUnits<L>;
TYPED_TEST_SUITE(RegionLookup, Releases);

TYPED_TEST(RegionLookup, FindsTheLowestRegionWhoseTilesHoldThePoint) {
  using L = TypeParam;
  AiUnits<L> h;
  h.set_region(0, 2, 3, 6, 5);             // columns 2-5, rows 3-4
  h.set_region(1, 0, 0, 4096, 4096);       // not in use below
  // A left limit of 0xFFFF marks the record as unused. Taken as the signed number -1 it would put
  // every listed point of region 1 inside, so (1600, 1600) would no longer miss.
  h.set_word(h.region(1) + Region::left, 0xFFFF);
  h.set_region(4, 0, 0, 100, 100);         // under region 0 too
  h.set_region(7, 4000, 0, 0x1000, 10);    // up to column 4095
  h.set_region(9, 200, 0, 0x8000, 10);     // a right limit negative as a signed word
  struct Case {
    u16 x, y;
    int region;  // -1 = none
  };
  // Points are pixels and limits are tiles of 16, with right and bottom exclusive: x = 95 is
  // column 5, inside region 0, and x = 96 is column 6, outside. x = 0xFFFF must become column
  // 4095, so the point is shifted as an unsigned word, while the limits compare as signed ones.
  const Case cases[] = {
      {32, 48, 0},       {95, 79, 0},      // first and last pixel inside
      {96, 48, 4},       {32, 80, 4},      // the column after, the row after
      {31, 48, 4},       {0, 0, 4},        {15, 15, 4},
      {0xFFFF, 5, 7},    {4000 * 16, 159, 7}, {4000 * 16, 160, -1},
      {200 * 16, 0, -1}, {1600, 1600, -1},
  };
  for (const Case& k : cases) {
    h.run_keeping(L::find_region_at_point, kept::esi, [&](CpuState& c) {
      // The upper halves hold junk because only AX and BX carry the point.
      c.eax = 0xABCD0000u | k.x;
      c.ebx = 0x12340000u | k.y;
    });
    EXPECT_EQ(h.t.c.cf, k.region < 0 ? 1 : 0) << k.x << "," << k.y;
    // A miss leaves ESI at the end of the table, so a caller has to test CF before using it as a
    // region.
    EXPECT_EQ(h.t.c.esi, k.region < 0 ? h.region_end : h.region(k.region)) << k.x << "," << k.y;
  }
}

TYPED_TEST(RegionLookup, AnEmptyTableMissesEveryPoint) {
  using L = TypeParam;
  AiUnits<L> h;
  for (const u16 x : {0, 500, 0xFFFF}) {
    h.run_keeping(L::find_region_at_point, kept::esi, [&](CpuState& c) { recomp::set_ax(c, x); });
    EXPECT_EQ(h.t.c.cf, 1);
    EXPECT_EQ(h.t.c.esi, h.region_end);
  }
}

TYPED_TEST(RegionLookup, FlagTestHoldsOnlyWhenEveryConditionHolds) {
  using L = TypeParam;
  enum Change { none, link_game, no_group, not_live, not_bound, outside, region_bit_clear, group_flag_clear };
  struct Case {
    Change change;
    u8 cf;
  };
  const Case cases[] = {{none, 1},      {link_game, 0}, {no_group, 0},         {not_live, 0},
                        {not_bound, 0}, {outside, 0},   {region_bit_clear, 0}, {group_flag_clear, 0}};
  for (const Case& k : cases) {
    AiUnits<L> h;
    // 0xFD sets every bit except the tested one, as 0xF7 does for the group flags below, so no
    // other bit can stand in for it.
    h.set_region(2, 0, 0, 10, 10, k.change == region_bit_clear ? 0xFD : 0x02);
    h.set_unit(6, 1, k.change == outside ? 500 : 50, 50, k.change == no_group ? 255 : 8);
    h.set_byte(h.ai(8) + AiGroupRecord::active, k.change == not_live ? 0 : 1);
    h.set_byte(h.ai(8) + AiGroupRecord::flags, k.change == not_bound ? 0xF7 : 0x08);
    h.put(L::link_game_active, k.change == link_game ? 1 : 0);
    // The group flag is read from the current group record, group 30 here, and not from the unit's
    // own group 8.
    h.put(L::current_group_record, h.group_at(30));
    h.set_byte(h.group_at(30) + ai_units_group_flag61, k.change == group_flag_clear ? 0 : 3);
    if (k.change == no_group) {
      // The record past the table would pass.
      h.set_byte(h.ai(255) + AiGroupRecord::active, 1);
      h.set_byte(h.ai(255) + AiGroupRecord::flags, 0x08);
    }
    h.run_keeping(L::unit_region_flag_test, 0, [&](CpuState& c) {
      c.ebp = h.unit(6);
      // CF enters with the opposite of the expected answer, so a path that forgets to set it
      // fails.
      c.cf = 1 - k.cf;
    });
    EXPECT_EQ(h.t.c.cf, k.cf) << k.change;
  }
}

TYPED_TEST(RegionLookup, GroupPointRegionQualifiesTheUnitByItsMode) {
  using L = TypeParam;
  constexpr u32 caller_eax = 0x11110000u;  // the poisoned EAX
  enum Result { region, miss, fail_caller, fail_group };
  struct Case {
    const char* what;
    u8 link, mode, state, side_bits, kind;
    u16 x;
    Result result;
    bool stores;
  };
  // In mode 1 the state does not matter: the target kind must be 1 and side bit 0x10 clear. In
  // modes 0 and 15 state 2 is enough, whatever the kind and that bit. A group link other than 255
  // fails before either test.
  const Case cases[] = {
      {"mode 1 to a point", 255, 1, 0, 0, 1, 50, region, true},
      {"mode 1 holding", 255, 1, 2, 0x10, 1, 50, fail_group, false},
      {"mode 1 to a target", 255, 1, 2, 0, 2, 50, fail_group, false},
      {"moving in mode 0, any kind", 255, 0, 2, 0x10, 3, 50, region, true},
      {"moving in mode 15", 255, 15, 2, 0, 0, 50, region, true},
      {"standing in mode 0", 255, 0, 0, 0, 1, 50, fail_group, false},
      {"member of a group", 3, 1, 2, 0, 1, 50, fail_caller, false},
      {"in no group", 0, 0, 2, 0, 1, 50, fail_caller, false},
      {"point in no region", 255, 0, 2, 0, 1, 900, miss, true},
  };
  for (const Case& k : cases) {
    AiUnits<L> h;
    h.set_region(6, 0, 0, 10, 10);
    h.set_unit(12, 1, 0, 0, 21, k.link);
    h.set_byte(h.unit(12) + ObjectRecord::side_flags, 1 | present_on_map | k.side_bits);
    h.set_byte(h.unit(12) + ObjectRecord::mode, k.mode);
    h.set_byte(h.unit(12) + ObjectRecord::state, k.state);
    h.set_group_target(21, k.kind, k.x, 60);
    // A marker value that shows whether the routine wrote the point. It is stored before the
    // region search, so the miss at x = 900 stores it as well.
    h.set_word(L::group_point_words, 0x7777);
    h.run_keeping(L::find_group_point_region, kept::eax, [&](CpuState& c) {
      c.ebp = h.unit(12);
      c.cf = k.result == region;
    });
    const u32 g = h.group_at(21);
    // Indexed by Result, so the order must match the enum. A miss leaves the group's address with
    // its low half replaced by x; a refusal leaves the caller's EAX or the group's address,
    // depending on how far the routine got.
    const u32 eax[] = {h.region(6), (g & 0xFFFF0000u) | k.x, caller_eax, g};
    EXPECT_EQ(h.t.c.cf, k.result == region ? 0 : 1) << k.what;
    EXPECT_EQ(h.t.c.eax, eax[k.result]) << k.what;
    EXPECT_EQ(h.word(L::group_point_words), k.stores ? k.x : 0x7777) << k.what;
    if (k.stores) {
      EXPECT_EQ(h.word(L::group_point_words + 2), 60) << k.what;
    }
  }
}

TYPED_TEST(RegionLookup, GroupPointRegionOfAGroupIndexPastTheTableFails) {
  using L = TypeParam;
  AiUnits<L> h;
  h.set_region(6, 0, 0, 10, 10);
  h.set_unit(12, 1, 0, 0, 255, 255);
  h.set_byte(h.unit(12) + ObjectRecord::state, 2);
  // The point lies inside region 6 and the unit is in state 2, so the index 255 is what has to
  // cause the failure.
  h.set_group_target(255, 1, 50, 60);
  h.run_keeping(L::find_group_point_region, kept::eax, [&](CpuState& c) { c.ebp = h.unit(12); });
  EXPECT_EQ(h.t.c.cf, 1);
}

}  // namespace
}  // namespace kolv
