// The computer player's sums over the territories' strength words, over
// both releases.
#include <gtest/gtest.h>

#include "../core_services/release_harness.h"
#include "ai_tasks/region_sums.h"
#include "map/region_record.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// The base class depends on the template argument, so inherited members need this-> in front of
// them; a bare name would not be looked up in the base.
template <class L>
class RegionStrengthSums : public ReleaseHarness<L> {
 protected:
  // Each test starts with no record in use, so the sums come from just the records that the test
  // fills in.
  RegionStrengthSums() { no_regions(); }
  static constexpr u32 region(u32 i) { return region_record<L>(i); }
  void no_regions() {
    for (u32 i = 0; i < REGION_SUMS_REGION_COUNT; ++i) {
      // 0xFFFF has bit 15 set, which takes the record out of the sums. Flags and strengths are
      // zeroed as well, so a record used again carries nothing over from an earlier case.
      this->set_word(region(i) + Region::left, 0xFFFF);
      this->set_byte(region(i) + Region::flags24, 0);
      this->set_word(region(i) + Region::side_strength, 0);
      // The two strengths are adjacent 16-bit words, side 0 first.
      this->set_word(region(i) + Region::side_strength + 2, 0);
    }
  }
  void strengths(u32 i, u16 side0, u16 side1, u8 flags = 0, u16 left = 1) {
    this->set_word(region(i) + Region::left, left);
    this->set_word(region(i) + Region::side_strength, side0);
    this->set_word(region(i) + Region::side_strength + 2, side1);
    this->set_byte(region(i) + Region::flags24, flags);
  }
  void sum() {
    // Preset to a value no case expects, so a 0 read back must have been written by the routine.
    this->put(L::side1_lead_percent, 0x5555);
    this->run(L::sum_region_values_percent);
  }
  void weigh(u8 percent) {
    this->put(L::region_weight_percent, percent);
    this->put(L::flagged_side0_lead, 0x5555);
    this->put(L::flagged_side0_strength, 0x5555);
    this->run(L::weigh_flagged_regions);
  }
};
TYPED_TEST_SUITE(RegionStrengthSums, Releases);

TYPED_TEST(RegionStrengthSums, SidesZeroAndOneAreSummedOverTheRegionsInUse) {
  using L = TypeParam;
  struct Case {
    const char* name;
    std::vector<std::pair<u16, u16>> regions;
    u32 sum0, sum1;
    u32 half_lead;  // 0x7777 = kept
    // Half the lead as a percentage of side 1's sum, rounded down at both steps: 150 against 350
    // gives a half lead of 100, and 100 * 100 / 350 = 28. It is 0 when side 1 is level or behind.
    u32 percent;
  };
  // Two empty sums leave the half lead untouched, while equal sums of 100 write 0. The full words
  // add up to 131070, which does not fit in 16 bits, so the sums must be wider than the words they
  // add.
  const Case cases[] = {
      {"no region in use", {}, 0, 0, 0x7777, 0},
      {"equal sums", {{100, 60}, {0, 40}}, 100, 100, 0, 0},
      {"side 1 behind", {{300, 100}}, 300, 100, 0x7777, 0},
      {"side 1 ahead", {{100, 300}, {50, 50}}, 150, 350, 100, 28},
      {"odd lead", {{0, 3}}, 0, 3, 1, 33},
      {"full words", {{65535, 65535}, {65535, 65535}}, 131070, 131070, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    this->no_regions();
    // Records 0 and 7 are used, so the walk has to step over unused records instead of stopping at
    // the first one.
    for (u32 i = 0; i < k.regions.size(); ++i) this->strengths(i * 7, k.regions[i].first, k.regions[i].second);
    this->put(L::side1_half_lead, 0x7777);
    this->sum();
    EXPECT_EQ(this->get(L::side0_strength_sum), k.sum0);
    EXPECT_EQ(this->get(L::side1_strength_sum), k.sum1);
    EXPECT_EQ(this->get(L::side1_half_lead), k.half_lead);
    EXPECT_EQ(this->get(L::side1_lead_percent), k.percent);
  }
  // A record whose left word has bit 15 set is skipped, other left words count.
  this->no_regions();
  this->strengths(0, 10, 20, 0, 0x8000);
  this->strengths(1, 1, 2, 0, 0);
  this->strengths(63, 4, 8, 0, 0x7FFF);
  this->sum();
  // 1 + 4 and 2 + 8, without the 10 and 20 of record 0. The half lead is 5 / 2 = 2, and 2 * 100 /
  // 10 = 20.
  EXPECT_EQ(this->get(L::side0_strength_sum), 5u);
  EXPECT_EQ(this->get(L::side1_strength_sum), 10u);
  EXPECT_EQ(this->get(L::side1_lead_percent), 20u);
}

TYPED_TEST(RegionStrengthSums, FlaggedRegionsAreWeighedByThePercentage) {
  using L = TypeParam;
  // Lead is filled when side 0 is ahead, strength when it is behind, and both are 0 when level.
  // With v as side 0's lead or its own strength, the results fit v - v * (50 - percent) / 100, the
  // quotient cut towards zero. At 50 v is unchanged; 101 at 0 gives 101 - 50 = 51, and 99 at 255
  // gives 99 + 202 = 301.
  struct Case {
    u16 side0, side1;
    u8 percent;
    u32 lead, strength;
  };
  for (const Case k : {Case{300, 100, 50, 200, 0}, Case{301, 100, 0, 101, 0}, Case{300, 100, 150, 400, 0},
                       Case{300, 300, 80, 0, 0}, Case{100, 300, 50, 0, 100}, Case{101, 300, 0, 0, 51},
                       Case{100, 300, 150, 0, 200}, Case{99, 300, 255, 0, 301}}) {
    // Without int{} the percentage would be streamed as a character.
    SCOPED_TRACE(::testing::Message() << k.side0 << " against " << k.side1 << " at " << int{k.percent});
    this->no_regions();
    // Split over two weighed regions; only the first wants the weighing.
    this->strengths(3, k.side0 / 2, k.side1 / 2, region_weighing_wanted | region_weighed);
    // The remainder goes here, so odd totals survive the split: 301 becomes 150 + 151.
    this->strengths(9, k.side0 - k.side0 / 2, k.side1 - k.side1 / 2, region_weighed);
    this->strengths(10, 1000, 0, region_weighing_wanted);  // not weighed
    this->weigh(k.percent);
    EXPECT_EQ(this->get(L::flagged_region_count), 2);
    EXPECT_EQ(this->dword(L::flagged_region_list), this->region(3));
    EXPECT_EQ(this->dword(L::flagged_region_list + 4), this->region(9));
    EXPECT_EQ(this->get(L::flagged_side0_lead), k.lead);
    EXPECT_EQ(this->get(L::flagged_side0_strength), k.strength);
  }
}

TYPED_TEST(RegionStrengthSums, NothingIsWeighedUnlessARegionInUseWantsIt) {
  using L = TypeParam;
  // Neither record is enough: this one is weighed but does not ask for it, and the next one asks
  // but is out of use.
  this->strengths(2, 500, 10, region_weighed);
  this->strengths(4, 500, 10, region_weighing_wanted | region_weighed, 0xFFFF);  // not in use
  this->put(L::flagged_region_count, 77);
  this->set_dword(L::flagged_region_list, 0x1234);
  this->weigh(50);
  EXPECT_EQ(this->get(L::flagged_side0_lead), 0u);
  EXPECT_EQ(this->get(L::flagged_side0_strength), 0u);
  // The old count and list entry survive, so the routine returns before collecting. The two
  // results are still overwritten with 0.
  EXPECT_EQ(this->get(L::flagged_region_count), 77);
  EXPECT_EQ(this->dword(L::flagged_region_list), 0x1234u);

  // A region wants it but none is weighed: an empty list, results 0.
  this->strengths(2, 500, 10, region_weighing_wanted);
  this->weigh(50);
  EXPECT_EQ(this->get(L::flagged_region_count), 0);
  EXPECT_EQ(this->get(L::flagged_side0_lead), 0u);
}

TYPED_TEST(RegionStrengthSums, CollectingTheWeighedRegionsKeepsEveryRegister) {
  using L = TypeParam;
  this->strengths(0, 0, 0, region_weighed);
  this->strengths(63, 0, 0, region_weighed);
  this->t.poison_registers();
  // Copied after the poisoning, so the comparison covers the values the routine was entered with.
  // The strengths are 0 here because collecting goes by the flags alone.
  const CpuState before = this->t.c;
  this->run(L::collect_flagged_regions);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::flagged_region_count), 2);
  EXPECT_EQ(this->dword(L::flagged_region_list + 4), this->region(63));
}

}  // namespace
}  // namespace kolv
