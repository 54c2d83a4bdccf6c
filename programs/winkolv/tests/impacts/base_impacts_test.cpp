// Impacts on the side bases in single and linked play, the box test, the
// region note near base 0 and the bases' damage marks. Over both releases.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "impacts/base_impacts.h"
#include "impacts/damage_marks.h"
#include "impacts/impact_at_point.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

// Records the tests build by hand. They lie 0x10000 apart, so the few bytes written to one cannot
// reach another.
constexpr u32 source = 0x00300000;
constexpr u32 structure = 0x00310000;
constexpr u32 region = 0x00320000;
// Base corners, far apart.
constexpr u16 corner[BASE_COUNT][2] = {{1000, 1000}, {3000, 1000}, {1000, 3000}, {3000, 3000}};

// Runs apply_impact_to_bases with its callees stubbed. What a shot does is read from the hit
// values, the logged calls and one byte in the region record.
template <class L>
class BaseImpacts : public testing::ReleaseHarness<L> {
 protected:
  bool structure_found = true;
  // The search option as it stood during each search; it must be 0 again after the impact, so it
  // cannot be read later.
  std::vector<u32> include_type_2_during_search;

  void SetUp() override {
    // Stubbing the side state routines turns the end of a side into a logged call with no further
    // effect.
    for (const recomp::Routine r : {L::update_side_state_1, L::update_side_state_2, L::update_side_state_3,
                                    L::update_side_state_4, L::update_damage_marks})
      this->stub(r);
    // Carry reports success. The found record is written only on success, so after a miss the
    // global still holds whatever was there before.
    this->stub(L::find_structure_at_point, {.body = [this](CpuState& c) {
                 include_type_2_during_search.push_back(recomp::get(c, L::structure_search_include_type_2));
                 c.cf = structure_found;
                 if (structure_found) recomp::put(c, L::found_record, structure);
               }});
    // Each base has two words in both tables: x and y in one, the current and the full hit value
    // in the other. The damage marks are worked out from the difference of the last two.
    for (u32 i = 0; i < BASE_COUNT; ++i) {
      this->set_word(L::base_positions + 4 * i, corner[i][0]);
      this->set_word(L::base_positions + 4 * i + 2, corner[i][1]);
      this->set_word(L::base_hit_values + 4 * i, 500);
      this->set_word(L::base_hit_values + 4 * i + 2, 500);
    }
    // One hit takes 10, so a struck base goes from 500 to 490 in most tests below.
    this->put(L::impact_strength, 10);
    this->set_dword(structure + StructureRecord::region, region);
  }
  // An impact whose test point (x + 12, y + 24) is (px, py).
  void impact(i32 px, i32 py, u8 side = 0, u8 shooter = 7) {
    // Bits 2 and 3 are set beside the side, so the routine must mask them off: side 1 is stored as
    // 0x0D and has to be read as 1.
    this->set_byte(source + ImpactSource::side, 0x0C | side);
    this->set_byte(source + ImpactSource::shooter, shooter);
    this->t.poison_registers();
    // Undoes the offset the routine adds. For a test point of (1005, 1005) it is given (993, 981).
    // The cast keeps a negative start in 16 bits: a px of 10 gives 0xFFFE.
    this->t.c.eax = 0xAAAA0000u | static_cast<u16>(px - 12);
    this->t.c.ebx = 0xBBBB0000u | static_cast<u16>(py - 24);
    this->t.c.ebp = source;
    const CpuState before = this->t.c;
    this->run(L::apply_impact_to_bases);
    this->expect_registers_kept(before);
  }
  // Read as signed, because a base is lost only below zero and 0xFFFF has to count as -1.
  i16 value(u32 base) { return static_cast<i16>(this->word(L::base_hit_values + 4 * base)); }
  std::vector<i16> values() { return {value(0), value(1), value(2), value(3)}; }
};
TYPED_TEST_SUITE(BaseImpacts, testing::Releases);

TYPED_TEST(BaseImpacts, BoxTestIsInclusiveAndSigned) {
  using L = TypeParam;
  struct Case {
    i16 x, y;
    bool inside;
  };
  // With the corner at (100, 200) the box ends at (260, 360), 160 further on, and both edges still
  // belong to it; 261 and 361 do not.
  const Case cases[] = {{100, 200, true},  {260, 360, true},  {99, 200, false}, {100, 199, false},
                        {261, 200, false}, {100, 361, false}, {-5, 0, false}};
  for (const Case& k : cases) {
    this->t.poison_registers();
    // Each register has different junk in its upper half, so a comparison of more than 16 bits
    // would give wrong answers.
    this->t.c.eax = 0x11110000u | static_cast<u16>(k.x);
    this->t.c.ebx = 0x22220000u | static_cast<u16>(k.y);
    this->t.c.ecx = 0x33330000u | 100;
    this->t.c.edx = 0x44440000u | 200;
    const CpuState before = this->t.c;
    this->run(L::point_in_base_box);
    EXPECT_EQ(this->t.c.cf, k.inside) << k.x << "," << k.y;
    this->expect_registers_kept(before);
    this->t.c.edi = 0x5555;
    // The inputs are not loaded again: the first routine has just been shown to keep every
    // register. This entry must give the same carry and leave EDI alone.
    this->run(L::test_base_box_keeping_edi);
    EXPECT_EQ(this->t.c.cf, k.inside);
    EXPECT_EQ(this->t.c.edi, 0x5555u);
  }
  // A box reaching past 0x7FFF wraps negative and takes nothing.
  this->t.c.eax = 0x7FF0;
  this->t.c.ebx = 0x7FF0;
  this->t.c.ecx = 0x7FE0;
  this->t.c.edx = 0x7FE0;
  // The right edge is 0x7FE0 + 160 = 0x8080, which is -32640 as a signed word. The point lies only
  // 16 past the corner, yet it is greater than that edge and is refused.
  this->run(L::point_in_base_box);
  EXPECT_FALSE(this->t.c.cf);
}

TYPED_TEST(BaseImpacts, SinglePlayShotsHurtOnlyTheOtherSidesBase) {
  using L = TypeParam;
  struct Case {
    u32 base;  // whose box the point lies in
    u8 side;
    bool hurt;
  };
  // In single play the side picks the base that is tried: sides 0 and 2 try base 0, side 1 tries
  // base 1, and side 3 does not reach base 1. A shot inside the box of a base not picked does
  // nothing.
  const Case cases[] = {{0, 0, true}, {0, 2, true}, {0, 1, false}, {1, 1, true}, {1, 0, false}, {1, 3, false}};
  for (const Case& k : cases) {
    this->set_word(L::base_hit_values + 4 * k.base, 500);
    this->impact(corner[k.base][0] + 5, corner[k.base][1] + 5, k.side);
    EXPECT_EQ(this->value(k.base), k.hurt ? 490 : 500) << k.base << "/" << int{k.side};
  }
  // Bases 2 and 3 do not count in single play.
  this->impact(corner[2][0] + 5, corner[2][1] + 5, 0);
  EXPECT_EQ(this->value(2), 500);
}

TYPED_TEST(BaseImpacts, BoxCornersAndTheHigherTopOfBases0And3) {
  using L = TypeParam;
  // Linked play brings all four bases in, and an impact without attacker skips none, so only the
  // boxes decide the result.
  this->put(L::linked_play_active, 1);
  this->put(L::impact_without_attacker, 1);
  struct Case {
    u32 base;
    i32 dx, dy;
    bool hit;
  };
  // Bases 1 and 2 start at their corner. Bases 0 and 3 start 16 pixels higher but are just as
  // tall, so base 0 reaches from -16 to 144 and a point at 145 misses.
  const Case cases[] = {{1, 0, 0, true},   {1, -1, 0, false}, {1, 0, -1, false}, {1, 160, 160, true},
                        {0, 0, -16, true}, {0, 0, -17, false}, {3, 0, -16, true}, {2, 0, -16, false},
                        {0, 160, 144, true}, {0, 160, 145, false}};
  for (const Case& k : cases) {
    this->set_word(L::base_hit_values + 4 * k.base, 500);
    this->impact(corner[k.base][0] + k.dx, corner[k.base][1] + k.dy);
    EXPECT_EQ(this->value(k.base), k.hit ? 490 : 500) << k.base << ": " << k.dx << "," << k.dy;
  }
}

TYPED_TEST(BaseImpacts, LinkedPlaySkipsTheShootersOwnBase) {
  using L = TypeParam;
  this->put(L::linked_play_active, 1);
  // Base 1 overlaps base 0 here, so one point lies in both boxes.
  this->set_word(L::base_positions + 4, corner[0][0] + 50);
  this->set_word(L::base_positions + 6, corner[0][1] + 50);
  struct Case {
    u8 side;
    bool without_attacker;
    std::vector<i16> values;
  };
  // At most one base pays for a shot: the lowest-numbered one that holds the point and is not
  // skipped. The point (1060, 1060) is in both boxes, so base 1 is hit only when base 0 is passed
  // over as the shooter's own.
  const Case cases[] = {{1, false, {500, 490, 500, 500}},  // base 0 is side 1's: skipped
                        {0, false, {490, 500, 500, 500}},
                        {1, true, {490, 500, 500, 500}},   // spares nobody: the lower base
                        {2, false, {490, 500, 500, 500}}};
  for (const Case& k : cases) {
    for (u32 i = 0; i < BASE_COUNT; ++i) this->set_word(L::base_hit_values + 4 * i, 500);
    this->put(L::impact_without_attacker, k.without_attacker);
    this->impact(corner[0][0] + 60, corner[0][1] + 60, k.side);
    EXPECT_EQ(this->values(), k.values) << int{k.side} << k.without_attacker;
    // The side is left in this global without the extra bits: 0x0D becomes 1.
    EXPECT_EQ(this->get(L::working_point_x), k.side);
  }
  // A shot that misses every box changes nothing.
  this->put(L::impact_without_attacker, 0);
  for (u32 i = 0; i < BASE_COUNT; ++i) this->set_word(L::base_hit_values + 4 * i, 500);
  // Base 1 goes back to its usual corner, so that (10, 10) is far from all four boxes.
  this->set_word(L::base_positions + 4, corner[1][0]);
  this->set_word(L::base_positions + 6, corner[1][1]);
  this->impact(10, 10, 2);
  EXPECT_EQ(this->values(), (std::vector<i16>{500, 500, 500, 500}));
}

TYPED_TEST(BaseImpacts, ABaseBelowZeroEndsItsSide) {
  using L = TypeParam;
  this->put(L::linked_play_active, 1);
  this->put(L::impact_without_attacker, 1);
  // Indexed by base. The first two are crossed: losing base 0 runs the routine of state 2, and
  // losing base 1 that of state 1.
  const recomp::Routine ends[] = {L::update_side_state_2, L::update_side_state_1, L::update_side_state_3,
                                  L::update_side_state_4};
  for (u32 base = 0; base < BASE_COUNT; ++base) {
    this->t.forget_calls();
    this->set_word(L::base_hit_values + 4 * base, 10);
    this->impact(corner[base][0] + 5, corner[base][1] + 5);
    // Exactly zero still stands: 10 - 10 = 0 ends nothing, and the next hit of 1 makes it -1 and
    // ends the side.
    EXPECT_EQ(this->value(base), 0);
    EXPECT_TRUE(this->calls_of(ends[base]).empty());
    this->put(L::impact_strength, 1);
    this->impact(corner[base][0] + 5, corner[base][1] + 5);
    EXPECT_EQ(this->value(base), -1);
    const auto end = this->calls_of(ends[base]);
    ASSERT_EQ(end.size(), 1u) << base;
    EXPECT_EQ(end[0].eax, 4u);
    // The next base starts with 10 and needs a first hit of 10 to land on zero.
    this->put(L::impact_strength, 10);
  }
}

// Gives x 1060 or 1300. Moved by 16 they become 1076 and 1316, against a square that runs from 984
// to 1176.
u16 near_x(bool near) { return near ? corner[0][0] + 60 : corner[0][0] + 300; }

TYPED_TEST(BaseImpacts, ShotNearBase0NamesItsShooterInTheStructuresRegion) {
  using L = TypeParam;
  struct Case {
    bool near, found, without_attacker;
    u32 region_pointer;
    bool written;
  };
  // The note is written only when the shot is near, a structure is found and its region pointer is
  // not 0xFFFFFFFF. Without an attacker the DOS release still writes it and the Windows release
  // does not.
  const Case cases[] = {{true, true, false, region, true},
                        {false, true, false, region, false},
                        {true, false, false, region, false},
                        {true, true, true, region, L::is_dos},
                        {true, true, false, 0xFFFFFFFF, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->include_type_2_during_search.clear();
    // A marker that differs from shooter number 42, so an untouched byte can be recognized.
    this->set_byte(region + 21, 0xEE);
    this->set_dword(structure + StructureRecord::region, k.region_pointer);
    this->structure_found = k.found;
    this->put(L::impact_without_attacker, k.without_attacker);
    // The square reaches 192 pixels from 16 left of and above base 0's
    // corner; the test point is moved by (16, 24) once more for it.
    this->impact(near_x(k.near), corner[0][1] - 24, 0, 42);
    EXPECT_EQ(this->byte(region + 21), k.written ? 42 : 0xEE) << k.near << k.found << k.without_attacker;
    if (k.near) {
      const auto searches = this->calls_of(L::find_structure_at_point);
      // A near shot searches exactly once, even in the rows where nothing is written afterwards.
      ASSERT_EQ(searches.size(), 1u);
      // The search point is fixed at (1000, 1032), 32 below base 0's corner; it does not follow
      // the shot.
      EXPECT_EQ(searches[0].eax & 0xFFFF, corner[0][0]);
      EXPECT_EQ(searches[0].ebx & 0xFFFF, corner[0][1] + 32u);
      EXPECT_EQ(this->include_type_2_during_search, std::vector<u32>{1});
      EXPECT_EQ(this->get(L::structure_search_include_type_2), 0);
    }
  }
  // The point kept is the one passed in, without the test offset: (1048, 952) for a test point of
  // (1060, 976).
  EXPECT_EQ(this->get(L::last_base_impact_x), near_x(true) - 12);
  EXPECT_EQ(this->get(L::last_base_impact_y), corner[0][1] - 48);
}

TYPED_TEST(BaseImpacts, WindowsImpactWithoutAttackerTriesBothBasesInSinglePlay) {
  using L = TypeParam;
  this->put(L::impact_without_attacker, 1);
  // Side byte 1 would pick base 1 in the DOS copy.
  this->impact(corner[0][0] + 5, corner[0][1] + 5, 1);
  EXPECT_EQ(this->value(0), L::is_dos ? 500 : 490);
  // Side 0 would pick base 0 in the DOS release, so base 1 stays at 500 there, while the Windows
  // release tries both and takes 10.
  this->impact(corner[1][0] + 5, corner[1][1] + 5, 0);
  EXPECT_EQ(this->value(1), L::is_dos ? 500 : 490);
}

TYPED_TEST(BaseImpacts, DamageMarksFollowEachBasesLoss) {
  using L = TypeParam;
  // The level is the full value less the current one: 90 - 50 = 40. It is not capped, so -20 gives
  // 110, more than the base ever had.
  const i16 current[] = {50, 90, -20, 0};
  for (u32 i = 0; i < BASE_COUNT; ++i) {
    this->set_word(L::base_hit_values + 4 * i, static_cast<u16>(current[i]));
    this->set_word(L::base_hit_values + 4 * i + 2, 90);
  }
  // The levels are compared in all 32 bits, so these ones must not survive in the upper half of
  // EAX.
  this->t.c.eax = 0xFFFFFFFF;
  this->run(L::update_base_damage_marks);
  const auto calls = this->calls_of(L::update_damage_marks);
  ASSERT_EQ(calls.size(), BASE_COUNT);
  const u32 levels[] = {40, 0, 110, 90};
  for (u32 i = 0; i < BASE_COUNT; ++i) {
    EXPECT_EQ(calls[i].eax, levels[i]) << i;
    // Each base has a mark table of its own, in base order.
    EXPECT_EQ(calls[i].edi, L::base_damage_marks + i * DAMAGE_MARK_TABLE_SIZE);
  }
}

}  // namespace
}  // namespace kolv
