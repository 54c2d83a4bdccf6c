// The territory factors of the sides and the production rate of a
// structure, over both releases.
#include <gtest/gtest.h>

#include "structure_fixture.h"

namespace kolv {
namespace {

// Each helper sets up the memory and registers one routine reads, runs it and checks the registers
// it must leave, so the tests themselves compare little more than results. The factor tests go
// through territories() and factor(). The rate tests go through rate(), which writes the factor
// byte itself and so does not depend on the fill routine.
template <class L>
class ProductionRate : public StructureHarness<L> {
 protected:
  // `used` territories in use, the first `owned` of them the side's; one
  // more record not in use that names the side.
  void territories(u8 side, u32 used, u32 owned) {
    // A negative first word marks a record as not in use, and writing all 64 wipes what the case
    // before left. The extra record sits at index `used`, so `used` must stay below 64.
    for (u32 i = 0; i < 64; ++i) this->set_word(this->region(i), 0x8000);
    // The rest go to the neighbouring side: with side 3 they belong to side 2, with side 1 to side
    // 0.
    for (u32 i = 0; i < used; ++i) this->set_region(i, i < owned ? side : static_cast<u8>(side ^ 1));
    this->set_byte(this->region(used) + Region::owner, side);  // its first word stays negative
  }
  void floor(u8 enabled, u16 percent) {
    if constexpr (!L::is_dos) {
      this->put(L::territory_floor_enabled, enabled);
      this->put(L::territory_floor_percent, percent);
    }
  }
  // The junk in the upper half of eax shows that the side is taken from the low part alone. The
  // second argument of the register check lists those that may change; on DOS edx must survive as
  // well, so it is compared separately.
  u8 factor(u8 side) {
    this->t.poison_registers();
    this->t.c.eax = 0xABCD0000u | side;
    const CpuState before = this->t.c;
    this->run(L::side_territory_factor);
    this->expect_registers_kept(before, kept::eax | kept::ebx | kept::edx);
    if constexpr (L::is_dos) {
      EXPECT_EQ(this->t.c.edx, before.edx);
    }
    return recomp::al(this->t.c);
  }
  // Side 2 owns the structure's region, so the routine has to pick the third factor byte. A
  // nonzero `entry` runs the second entry point, which must give the same result and leave the
  // same registers and flags.
  u32 rate(u16 current, u16 full, u8 side_factor, u32 entry = 0) {
    this->set_region(0, 2);
    this->place(0, 1, 0, full, current);
    this->set_byte(L::side_territory_factors + 2, side_factor);
    this->t.poison_registers();
    this->t.c.ebp = this->structure(0);
    this->run(entry == 0 ? L::percent_of_capacity : L::percent_of_capacity_alt);
    EXPECT_EQ(this->t.c.ecx, side_factor);
    EXPECT_EQ(recomp::bl(this->t.c), 100);
    EXPECT_EQ(this->t.c.zf != 0, this->t.c.eax == 0);
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_FALSE(this->t.c.sf);
    return this->t.c.eax;
  }
};
TYPED_TEST_SUITE(ProductionRate, testing::Releases);

TYPED_TEST(ProductionRate, TerritoryFactorFromTheShareOfUsedTerritories) {
  using L = TypeParam;
  struct Case {
    u32 used, owned;
    u8 factor;
  };
  // The share is owned * 100 / used, rounded down, and the factor is a quarter of it plus 1: 1 of
  // 3 gives 33, then 8 + 1 = 9. The last case uses 63 records, the most that leave room for the
  // extra one.
  for (const Case k : {Case{10, 0, 1}, Case{10, 5, 13}, Case{10, 10, 26}, Case{3, 1, 9}, Case{64 - 1, 63, 26}}) {
    SCOPED_TRACE(::testing::Message() << k.used << " used, " << k.owned << " owned");
    this->territories(3, k.used, k.owned);
    EXPECT_EQ(this->factor(3), k.factor);
    if constexpr (L::is_dos) {
      EXPECT_EQ(this->t.c.ebx, k.owned << 8 | k.used);
      EXPECT_EQ(recomp::ah(this->t.c), k.owned * 100 % k.used);
    } else {
      EXPECT_EQ(this->t.c.eax >> 8, 0u);
      EXPECT_EQ(this->t.c.ebx, 3u);
      EXPECT_EQ(this->byte(L::side_territory_percent_table.address + 3), k.owned * 100 / k.used);
    }
  }
}

// With no territory in use the share would divide by zero; the result must be 1, the same as for a
// share of 0.
TYPED_TEST(ProductionRate, NoTerritoryInUseGivesTheLowestFactor) {
  EXPECT_EQ(this->factor(0), 1);
}

TYPED_TEST(ProductionRate, WindowsFloorLiftsTheShare) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    struct Case {
      u8 enabled;
      u16 floor;
      u32 owned;
      u8 percent, factor;
    };
    // The floor squeezes the share into the range from the floor to 100: floor 40 with 5 of 10
    // owned gives 40 + 50 * 60 / 100 = 70, and 70 / 4 + 1 = 18. With the enable byte 0 the plain
    // share counts.
    for (const Case k : {Case{0xFF, 40, 0, 40, 11}, Case{0xFF, 40, 5, 70, 18}, Case{0xFF, 40, 10, 100, 26},
                         Case{0, 40, 0, 0, 1}, Case{0xFF, 0, 5, 50, 13}, Case{0xFF, 100, 3, 100, 26}}) {
      SCOPED_TRACE(::testing::Message() << int{k.enabled} << " floor " << k.floor << " owned " << k.owned);
      this->territories(1, 10, k.owned);
      this->floor(k.enabled, k.floor);
      EXPECT_EQ(this->factor(1), k.factor);
      EXPECT_EQ(this->byte(L::side_territory_percent_table.address + 1), k.percent);
    }
  }
}

TYPED_TEST(ProductionRate, FillWritesTheFourSidesInOrder) {
  using L = TypeParam;
  for (u32 i = 0; i < 4; ++i) this->set_region(i, 1);  // side 1 holds all four
  this->run(L::fill_side_territory_factors);
  // Side 0 is the lowest byte of the dword, so 0x1A, which is 26, stands in the second byte for
  // side 1.
  EXPECT_EQ(this->dword(L::side_territory_factors), 0x01011A01u);

  // The stub answers 0x40 plus the side it was asked for, which ties each stored byte to its own
  // call.
  this->stub(L::side_territory_factor, {.body = [this](CpuState& c) { recomp::set_al(c, 0x40 + this->t.calls().back().eax); },
                                        .kept = kept::all & ~kept::eax & ~kept::ebx});
  this->run(L::fill_side_territory_factors);
  EXPECT_EQ(this->dword(L::side_territory_factors), 0x43424140u);
  const auto calls = this->calls_of(L::side_territory_factor);
  ASSERT_EQ(calls.size(), 4u);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(calls[s].eax & 0xFF, s);
}

TYPED_TEST(ProductionRate, CopyPoolPicksTheOwnersPair) {
  using L = TypeParam;
  for (u8 side = 0; side < 4; ++side) this->set_pool(side, 100 + side, 200 + side);
  struct Case {
    int region;
    u8 owner, pair_side;
  };
  // Owner 4 and a structure without a region both fall back to side 0's pair.
  for (const Case k : {Case{0, 0, 0}, Case{0, 1, 1}, Case{0, 2, 2}, Case{0, 3, 3}, Case{0, 4, 0}, Case{-1, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << "owner " << int{k.owner} << " region " << k.region);
    this->set_region(0, k.owner);
    this->place(0, 1, k.region, 0, 0);
    this->t.c.ebp = this->structure(0);
    this->run(L::copy_side_pool_to_structure);
    EXPECT_EQ(this->word(this->structure(0) + StructureRecord::pool_current), 100 + k.pair_side);
    EXPECT_EQ(this->word(this->structure(0) + StructureRecord::pool_full), 200 + k.pair_side);
    EXPECT_EQ(recomp::ax(this->t.c), 200 + k.pair_side);
    EXPECT_EQ(this->t.c.ecx, k.pair_side);
  }
  // The pairs lie in the order side 1, side 0, side 2, side 3.
  EXPECT_EQ(this->word(L::side_pool), 101);
  EXPECT_EQ(this->word(L::side_pool + 4), 100);
}

TYPED_TEST(ProductionRate, RateIsThePoolFillScaledByTheFactor) {
  struct Case {
    u16 current, full;
    u8 factor;
    u32 rate;
  };
  // The fill percentage is cut to its low byte before it is scaled: 300 of 100 is 300, which
  // becomes 44, and 44 * 26 / 100 = 11. Both divisions round down, so 1 of 3 gives 33 and then 8.
  // A full pool of 0 yields 0 instead of a divide error.
  for (const Case k : {Case{50, 100, 26, 13}, Case{100, 100, 1, 1}, Case{0, 100, 26, 0}, Case{300, 100, 26, 11},
                       Case{100, 100, 26, 26}, Case{1, 3, 26, 8}, Case{17, 0, 26, 0}, Case{0, 0, 26, 0},
                       Case{17, 17, 26, 26}, Case{5, 17, 26, 7}}) {
    SCOPED_TRACE(::testing::Message() << k.current << "/" << k.full << " factor " << int{k.factor});
    EXPECT_EQ(this->rate(k.current, k.full, k.factor), k.rate);
    EXPECT_EQ(this->rate(k.current, k.full, k.factor, 1), k.rate);
  }
}

TYPED_TEST(ProductionRate, StructureWithoutRegionReadsSideZerosFactor) {
  using L = TypeParam;
  // The pool is at 100 percent, so the rate equals the factor byte, 7.
  this->place(0, 1, -1, 100, 100);
  this->set_byte(L::side_territory_factors, 7);
  this->t.c.ebp = this->structure(0);
  this->run(L::percent_of_capacity);
  EXPECT_EQ(this->t.c.eax, 7u);
}

}  // namespace
}  // namespace kolv
