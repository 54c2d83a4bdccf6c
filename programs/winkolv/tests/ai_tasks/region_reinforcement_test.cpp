// The reinforcement of side 1's undermanned territories, the searches for a
// unit to recruit and the recheck of start-zone units, with stand-ins for
// the computer player's job list, shares and unit lookups.
#include <gtest/gtest.h>

#include "../ai_decisions/ai_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// All bits set. It fills the region and unit fields that hold nothing, marks a unit without a
// path, and is what the searches return when they find nothing.
constexpr u32 none = 0xFFFFFFFFu;

// Sets up a computer player with no territories and idle groups, and answers the lookups behind
// find_undermanned_region from three fields. That routine asks for a territory's weighted worth
// and the strength present, then for candidates, then whether they are strong enough, and last
// gives the order. A test steers each stage through present_, candidates_ and too_weak_ and sees
// from the recorded calls how far the step got.
template <class L>
class Reinforcement : public AiHarness<L> {
 protected:
  Reinforcement() {
    this->no_territories();
    for (u32 i = 0; i < AI_GROUP_COUNT; ++i) this->set_group(i, AiGroupState::idle, none, none, 0, 0);
    // The stubs read the fields when they are called, so a test can change present_, candidates_
    // or too_weak_ between runs without stubbing again.
    this->stub(L::sum_region_holder_strength, {.body = [this](CpuState& c) { c.edx = present_; },
                                               .kept = kept_registers::all & ~kept_registers::edx});
    // The weighted worth is the territory's worth as it stands.
    this->stub(L::percent_share, {.body = [this](CpuState& c) { c.eax = recomp::rd32(c, this->t.calls().back().eax + Region::worth); },
                                  .kept = kept_registers::all & ~kept_registers::eax});
    // Fills in the job count and just the first list entry, ai(7). As scan_ai_jobs is an empty
    // stub, that entry stays first and is the group the order should name.
    this->stub(L::check_ai_job_units, {.body = [this](CpuState& c) {
                                         recomp::put(c, L::ai_job_count, candidates_);
                                         recomp::wr32(c, L::ai_job_list, this->ai(7));
                                       }});
    this->stub(L::scan_ai_jobs);
    this->stub(L::find_ai_job_entry, {.body = [this](CpuState& c) { c.cf = too_weak_; }});
    this->stub(L::order_group_to_hold_region);
  }
  // The worth is written after territory() has set the record up; flags24 marks the territories
  // that are to be passed over.
  void side_one_territory(u32 index, u32 worth, u8 flags24 = 0) {
    this->territory(index, 1, flags24);
    this->set_dword(this->region(index) + Region::worth, worth);
  }
  u32 present_ = 0;
  u32 candidates_ = 3;
  // Becomes the carry of find_ai_job_entry; when set, the step ends without an order.
  bool too_weak_ = false;
};
TYPED_TEST_SUITE(Reinforcement, Releases);

TYPED_TEST(Reinforcement, TheFirstTerritoryShortOfItsWorthGetsTheNearestCandidate) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 worth, present;
    bool sent;
  };
  // Both limits are inclusive: a worth of 500 is enough, and a strength equal to the worth still
  // brings an order. Only 901 against 900 counts as fully manned.
  for (const Case k : {Case{"worth below 500", 499, 0, false}, Case{"worth 500, nothing there", 500, 0, true},
                       Case{"present equals worth", 900, 900, true}, Case{"present above worth", 900, 901, false}}) {
    SCOPED_TRACE(k.what);
    // Each case starts from an empty map, so territory 5 is the only one that can be chosen.
    this->no_territories();
    this->side_one_territory(5, k.worth);
    this->present_ = k.present;
    this->t.forget_calls();
    this->run(L::find_undermanned_region);
    const auto sent = this->calls_of(L::order_group_to_hold_region);
    ASSERT_EQ(sent.size(), k.sent ? 1u : 0u);
    if (k.sent) {
      EXPECT_EQ(sent[0].ebx, this->region(5));
      EXPECT_EQ(sent[0].esi, this->ai(7));
      // The need is what is missing: 500 - 0 = 500 in the second case, and 900 - 900 = 0 in the
      // third, where a group is sent all the same.
      EXPECT_EQ(this->get(L::ai_job_need), k.worth - k.present);
      EXPECT_EQ(this->calls_of(L::check_ai_job_units)[0].esi, this->region(5));
    }
  }
}

TYPED_TEST(Reinforcement, OnlySideOnesPlainTerritoriesAreTriedAndTheFirstEndsTheStep) {
  using L = TypeParam;
  // Territories 0 to 2 are worth as much as the others and come earlier, so each would be taken
  // first if its side or its flag were overlooked.
  this->territory(0, 0);
  this->set_dword(this->region(0) + Region::worth, 5000);
  this->side_one_territory(1, 5000, region_flag_bit0);
  this->side_one_territory(2, 5000, region_home);
  this->side_one_territory(3, 5000);
  this->side_one_territory(4, 5000);
  // The first that qualifies has no candidates: the later one isn't tried.
  this->candidates_ = 0;
  this->run(L::find_undermanned_region);
  ASSERT_EQ(this->calls_of(L::check_ai_job_units).size(), 1u);
  EXPECT_EQ(this->calls_of(L::check_ai_job_units)[0].esi, this->region(3));
  // With a count of 0 the step stops right after the candidates were gathered and doesn't go on to
  // the job list.
  EXPECT_TRUE(this->calls_of(L::scan_ai_jobs).empty());
  EXPECT_TRUE(this->calls_of(L::order_group_to_hold_region).empty());
  // Candidates too weak together: nobody is sent either.
  this->candidates_ = 2;
  this->too_weak_ = true;
  this->t.forget_calls();
  this->run(L::find_undermanned_region);
  // The one call shows that the step got as far as the strength test, and that its carry is what
  // stopped the order.
  EXPECT_EQ(this->calls_of(L::find_ai_job_entry).size(), 1u);
  EXPECT_TRUE(this->calls_of(L::order_group_to_hold_region).empty());
}

TYPED_TEST(Reinforcement, TheLeastValuableRegionTaskIsTheLastOfEqualWorths) {
  using L = TypeParam;
  this->t.run(L::find_least_valuable_region_task.address);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edx, none);
  this->territory(1, 1);
  this->territory(2, 1);
  this->set_dword(this->region(1) + Region::worth, 300);
  this->set_dword(this->region(2) + Region::worth, 200);
  // The defaults describe a task that counts; the calls below that must be ignored change one
  // property each.
  const auto task = [this](u32 index, u32 region, u8 flags = ai_group_driven, u8 state = 4) {
    this->set_group(index, state, none, this->region(region), flags, 1);
  };
  task(3, 1);
  task(10, 2);
  task(20, 2);
  // This group and the next two point at the cheaper territory 2 and have higher indexes than
  // group 20. As the last of equal worths wins, any of them would be the answer if it were wrongly
  // counted.
  task(30, 2, ai_group_bound);   // not committed
  task(40, 2, ai_group_driven, 3);  // another task
  this->set_group(50, 4, none, this->region(2), ai_group_driven, 0);  // not live
  this->run(L::find_least_valuable_region_task);
  EXPECT_FALSE(this->t.c.cf);
  // Groups 10 and 20 tie at 200 and beat the 300 of group 3; the later of the two is returned,
  // with the worth in EDX.
  EXPECT_EQ(this->t.c.eax, this->ai(20));
  EXPECT_EQ(this->t.c.edx, 200u);
  // A territory worth -1 alone still leaves the answer "none".
  for (const u32 i : {3u, 10u, 20u}) this->set_group(i, 255, none, none, 0, 0);
  // This worth has the same bits as the EDX returned when nothing was found, so the two can't be
  // told apart.
  this->set_dword(this->region(2) + Region::worth, none);
  task(60, 2);
  this->run(L::find_least_valuable_region_task);
  EXPECT_TRUE(this->t.c.cf);
}

TYPED_TEST(Reinforcement, UnitsOfStartZoneTerritoriesAreRecheckedUnlessBoundForTheZone) {
  using L = TypeParam;
  constexpr u16 zone_x = 560, zone_y = 1248;
  this->put(L::home_point_x, zone_x);
  this->put(L::home_point_y, zone_y);
  this->territory(1, 1, region_home);
  this->territory(2, 1);
  const u32 path = 0x3000000;
  // Groups 0-6: their lead unit is unit n, whose path's first node we set.
  this->stub(L::ai_record_to_unit_record,
             {.body = [this](CpuState& c) { c.eax = L::group_table + (this->t.calls().back().eax - L::ai_group_table) / 22 * GROUP_RECORD_SIZE; },
              .kept = kept_registers::all & ~kept_registers::eax});
  this->stub(L::ai_record_unit_on_side_one, {.body = [this](CpuState& c) {
                                               const u32 n = (this->t.calls().back().eax - L::ai_group_table) / 22;
                                               c.eax = L::object_table + n * OBJECT_RECORD_SIZE;
                                               c.cf = n == 6;  // group 6's lead isn't of side 1
                                             },
                                             .kept = kept_registers::all & ~kept_registers::eax});
  this->stub(L::try_route_unit_to_region_target);
  struct Case {
    const char* what;
    u8 point_set;
    u16 group_x, group_y;
    u32 path;
    u16 node_x, node_y;
    bool bound;
  };
  // The position in this table is also the group and unit number, and the stub above refuses
  // number 6. The case of the lead not of side 1 must therefore stay the seventh entry. The third
  // case has its group point set but far from the zone, so its path decides.
  const Case cases[] = {
      {"group point at the zone", 1, zone_x + 80, zone_y + 72, 0, 0, 0, true},
      {"group point only counts when set to 1", 2, zone_x + 80, zone_y + 72, 0, 0, 0, false},
      {"path node below the zone", 1, 0, 0, path, zone_x + 80, zone_y + 72, true},
      {"path node above the zone", 0, 0, 0, path, zone_x + 80, zone_y - 48, true},
      {"path node too far above", 0, 0, 0, path, zone_x + 80, zone_y - 80, false},
      {"no path", 0, 0, 0, none, zone_x + 80, zone_y + 72, false},
      {"lead not of side 1", 0, 0, 0, path, zone_x + 80, zone_y + 72, false},
  };
  for (u32 n = 0; n < std::size(cases); ++n) {
    const Case& k = cases[n];
    this->set_group(n, 4, none, none, ai_group_driven, 1);
    this->set_dword(this->ai(n) + AiGroupRecord::region, this->region(1));
    const u32 g = L::group_table + n * GROUP_RECORD_SIZE;
    this->set_byte(g + 58, k.point_set);
    this->set_word(g + 44, k.group_x);
    this->set_word(g + 46, k.group_y);
    // Each case has its own four-byte node, x in the first word and y in the second. The case
    // without a path gets a matching node too, but its unit doesn't point to it.
    const u32 node = path + n * 4;
    this->set_dword(this->unit(n) + ObjectRecord::own_path, k.path == path ? node : k.path);
    this->set_word(node, k.node_x);
    this->set_word(node + 2, k.node_y);
  }
  // A group in a territory without the flag isn't tested at all.
  this->set_group(10, 4, none, none, ai_group_driven, 1);
  this->set_dword(this->ai(10) + AiGroupRecord::region, this->region(2));
  this->put(L::start_zone_unit_seen, 1);
  this->run(L::recheck_start_zone_region_units);
  std::vector<u32> rechecked;
  for (const auto& call : this->calls_of(L::try_route_unit_to_region_target)) rechecked.push_back(call.esi);
  std::vector<u32> expected;
  // Leaves groups 1, 4, 5 and 6, in that order. Group 10 is not added, so a recheck of it would
  // make the lists differ.
  for (u32 n = 0; n < std::size(cases); ++n)
    if (!cases[n].bound) expected.push_back(this->ai(n));
  EXPECT_EQ(rechecked, expected);
  EXPECT_EQ(this->get(L::start_zone_unit_seen), 1);
  // The test alone keeps every register and answers in CF.
  this->put(L::start_zone_unit_seen, 0);
  for (u32 n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].what);
    this->t.poison_registers();
    // ESI is set after the poisoning, which would overwrite it, and before the copy, so it is
    // among the registers that must come back unchanged.
    this->t.c.esi = this->ai(n);
    const CpuState before = this->t.c;
    this->run(L::unit_bound_for_start_zone);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->t.c.cf, cases[n].bound);
  }
}

// Covers the DOS search for the nearest unit that can be recruited. The constructor leaves every
// group's lead refused by the side lookup, and candidate() makes single ones eligible, so a search
// meets only the units its test has placed.
class NearestModeTwoUnit : public AiHarness<Dos> {
 protected:
  using L = Dos;
  NearestModeTwoUnit() {
    for (u32 i = 0; i < AI_GROUP_COUNT; ++i) this->set_group(i, 255, none, none, 0, 0);
    this->stub(L::ai_record_to_unit_record,
               {.body = [this](CpuState& c) { c.eax = L::group_table + (t.calls().back().eax - L::ai_group_table) / 22 * GROUP_RECORD_SIZE; },
                .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::ai_record_unit_on_side_one, {.body = [this](CpuState& c) {
                                                 const u32 n = (t.calls().back().eax - L::ai_group_table) / 22;
                                                 c.eax = unit(n);
                                                 c.cf = !side_one_[n];
                                               },
                                               .kept = kept_registers::all & ~kept_registers::eax});
    // Four different values, so that a cell left changed or swapped by the search shows up.
    for (u32 k = 0; k < 4; ++k) this->set_dword(L::nearest_unit_cells + 4 * k, 0x1111 * (k + 1));
  }
  // Group n's lead unit in mode 2 at (x, y), ready to be recruited.
  void candidate(u32 n, u16 x, u16 y) {
    // Sets each condition the search checks in these tests. A test that wants a unit refused calls
    // this first and then spoils a single one.
    side_one_[n] = true;
    this->set_byte(unit(n) + ObjectRecord::mode, 2);
    this->set_word(unit(n) + ObjectRecord::x, x);
    this->set_word(unit(n) + ObjectRecord::y, y);
    const u32 action = 0x3000000 + n;
    this->set_dword(unit(n) + ObjectRecord::action_pointer, action);
    this->set_byte(action, 3);
    this->set_dword(this->group(n) + 4, 1);
    this->set_byte(this->group(n) + 16, 0);
  }
  void expect_cells_kept() {
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(this->dword(L::nearest_unit_cells + 4 * k), 0x1111 * (k + 1));
  }
  // Searches from (x, y) and returns EAX, the AI record found or none; carry stays in t.c.cf for
  // the caller. Each search also checks that the other registers and the four cells come back as
  // they were.
  u32 search(u32 x, u32 y) {
    this->t.poison_registers();
    this->t.c.eax = x;
    this->t.c.ebx = y;
    const CpuState before = this->t.c;
    this->run(L::find_nearest_mode_2_unit);
    this->expect_registers_kept(before, kept_registers::eax);
    expect_cells_kept();
    return this->t.c.eax;
  }
  // Read by the side lookup's stub at call time; a false entry makes it answer with carry set.
  bool side_one_[AI_GROUP_COUNT] = {};
};

TEST_F(NearestModeTwoUnit, NoneFoundLeavesTheBorrowedCellsAlone) {
  EXPECT_EQ(search(500, 500), none);
  EXPECT_TRUE(t.c.cf);
}

TEST_F(NearestModeTwoUnit, DistancesAsTheGameComputesThem) {
  // 10 above the point: d = 0xFFFF0064, beaten by one 100 below (d = 10000).
  candidate(0, 500, 490);
  candidate(1, 500, 600);
  // The distances compare as unsigned numbers. Taken as signed, 0xFFFF0064 would be negative and
  // unit 0 would win.
  EXPECT_EQ(search(500, 500), ai(1));
  EXPECT_FALSE(t.c.cf);
  // 256 to the side and 10 above wraps to 100 and beats 10000.
  candidate(2, 756, 490);
  EXPECT_EQ(search(500, 500), ai(2));
  // One exactly at the point wins; a later one equally near doesn't.
  candidate(3, 500, 500);
  candidate(4, 500, 500);
  // Of equal distances the first is kept, unlike the search for the least valuable region task,
  // where the last one wins.
  EXPECT_EQ(search(500, 500), ai(3));
}

TEST_F(NearestModeTwoUnit, UnitsThatCantBeRecruitedArePassedBy) {
  // Units 0 to 4 stand exactly on the point and have one condition spoiled each. Any of them
  // accepted by mistake would beat unit 5, which is far away and the only one fit to be recruited.
  candidate(0, 500, 500);
  set_byte(unit(0) + ObjectRecord::mode, 1);
  candidate(1, 500, 500);
  set_byte(group(1) + 16, 3);  // its group's countdown runs
  candidate(2, 500, 500);
  set_dword(group(2) + 4, 0);
  candidate(3, 500, 500);
  // Replaces the action byte 3 that candidate() wrote; units 0 to 4 each have their own byte from
  // 0x3000000 on.
  set_byte(0x3000000 + 3, 0x80 | 16);
  candidate(4, 500, 500);
  side_one_[4] = false;
  candidate(5, 900, 900);
  EXPECT_EQ(search(500, 500), ai(5));
}

}  // namespace
}  // namespace kolv
