// The service points that the computer player's errands pass: the release of
// other item claims, the structure orders in contested claims, the DOS
// release's push into the next territory, the attack on the first intruder
// and the structure task check. Callees are stubs, so every count is the
// routine's own.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/job_groups.h"
#include "ai_decisions/region_errands.h"
#include "ai_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace kolv::testing;
namespace kept = recomp::testing::kept_registers;

// Builds a fresh guest machine for each case and counts the service points passed while one
// routine runs. A test stubs the callees, lays out groups, territories and structures, sets ESI
// and EBP where the routine takes its group record and unit there, and compares count() with the
// loop turns expected. Where several loops run, the expected turns are their sum, given together
// with the number of loops. The flags, recorded calls and group states read afterwards show that
// the intended path was taken.
template <class L>
class ErrandServicePoints : public AiHarness<L> {
 public:
  // Defined so that the class can be created as a plain local object; the base test class leaves
  // this function abstract.
  void TestBody() override {}
  std::size_t count(recomp::Routine r) { return count_service_points_of(*this, r); }
  static constexpr u32 structure(u32 i) { return L::structure_records + i * 80; }
  // Lead units: group i leads with object i + 1.
  void stub_leads() {
    // EAX holds the address of a group record on entry. Its distance from the table start divided
    // by the record size is the group index, so group 3 answers with object 4. Tests that give a
    // group a lead unit must prepare object i + 1 to match. Carry is clear in each answer.
    this->stub(L::ai_record_unit_on_side_one, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
                 c.eax = this->unit((this->t.calls().back().eax - L::ai_group_table) / AI_GROUP_RECORD_SIZE + 1);
                 c.cf = false;
               }));
  }
};

template <class L>
class ErrandPoints : public ErrandServicePoints<L> {};
TYPED_TEST_SUITE(ErrandPoints, Releases);

TYPED_TEST(ErrandPoints, ItemErrandPassesOneForEachClaimItReleases) {
  using L = TypeParam;
  for (const u32 released : {0u, 1u, 2u, 6u}) {
    SCOPED_TRACE(::testing::Message() << released << " claims released");
    ErrandServicePoints<L> f;
    f.stub_leads();
    // Number of claims the stubbed scan will still report. It is captured by reference, so the
    // scans of one run count it down together.
    u32 left = released;
    f.stub(L::find_ai_group_by_state, {.body =
                                           [&f, &left](CpuState& c) {
                                             // Carry set means that a record was found. With two
                                             // claims the scan reports group 11, then group 10,
                                             // then nothing.
                                             c.cf = left != 0;
                                             if (left != 0) c.eax = f.ai(10 + --left);
                                           },
                                       .kept = kept::all & ~kept::eax});
    for (u32 i = 0; i < released; ++i) {
      // These groups hold the territory in their post field, the same one that the asking group 0
      // has as its region, so they compete for the same item.
      f.set_group(10 + i, AiGroupState::fetching_item, ai_none, f.region(2));
      // Group 10 + i leads with object 11 + i under stub_leads().
      f.set_byte(f.unit(11 + i) + ObjectRecord::mode, 1);
    }
    f.set_group(0, AiGroupState::idle, ai_none);
    f.set_dword(f.ai(0) + AiGroupRecord::region, f.region(2));
    f.territory(2, 1);  // items not allowed: the errand ends after the release
    f.t.c.esi = f.ai(0);
    f.t.c.ebp = f.unit(1);
    // Each claim given up passes the service point right before the next scan.
    EXPECT_EQ(f.count(L::send_unit_to_region_item), released);
    EXPECT_FALSE(f.t.c.cf);
    // The extra scan is the last one, which finds nothing and ends the loop.
    EXPECT_EQ(f.calls_of(L::find_ai_group_by_state).size(), released + 1u);
    for (u32 i = 0; i < released; ++i) EXPECT_EQ(f.byte(f.ai(10 + i) + AiGroupRecord::state), AiGroupState::idle);
  }
}

TEST(ErrandPointsDos, OwnRegionErrandsTurnOverEveryGroup) {
  ErrandServicePoints<Dos> f;
  f.stub(Dos::region_of_ready_group, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept::all & ~kept::eax});
  f.stub(Dos::send_unit_to_region_item, keeping(kept::none));
  f.stub(Dos::advance_unit_to_next_region, keeping(kept::none));
  // The ready groups include the first record and index 239, so both ends of the walk are covered.
  for (const u32 i : {0u, 9u, 239u}) {
    f.set_group(i, AiGroupState::idle, ai_none, ai_none, ai_group_ready | ai_group_committed);
    f.set_byte(f.group(i) + 19, static_cast<u8>(i + 1));
  }
  // Turns are counted for idle slots as well as ready groups; only the three ready ones go on to
  // the region lookup.
  EXPECT_TRUE(passes_each_turn(f.count(Dos::assign_groups_in_own_regions), AI_GROUP_COUNT));
  EXPECT_EQ(f.calls_of(Dos::region_of_ready_group).size(), 3u);
}

// One group in state 1 in its claim, territory 6 at target tile (20, 10):
// `listed` objects near the target point, of side 0 or of side 1, and one
// structure of the claim in slot `structure_at` (35: none).
template <class L>
struct ContestedClaim : ErrandServicePoints<L> {
  // Read by the collection stub when it is called, not when it is set up, so the constructor can
  // fill it after the stub. It holds object indexes one below those given to place_object().
  std::vector<u8> listed;
  ContestedClaim(u32 objects, u8 side, u32 structure_at) {
    this->stub_leads();
    this->stub(L::sum_group_member_values, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 1; }));
    this->stub(L::collect_objects_in_rect, keeping(kept::all, [this](CpuState&) {
                 for (u32 i = 0; i < listed.size(); ++i) this->set_byte(L::foreign_object_list + i, listed[i]);
                 // The list ends with 255, so with nobody near the routine finds the end mark at
                 // once.
                 this->set_byte(L::foreign_object_list + listed.size(), 255);
               }));
    this->stub(L::send_unit_to_structure);
    const u32 claim = this->region(6);
    this->territory(6, 0, 0, 20, 10);
    this->set_word(claim + Region::side_strength, 40);
    this->set_group(0, AiGroupState::occupying, claim);
    this->set_dword(this->ai(0) + AiGroupRecord::region, claim);
    this->set_byte(this->unit(1) + ObjectRecord::mode, 15);
    for (u32 i = 0; i < objects; ++i) {
      const u8 index = static_cast<u8>(100 + i);
      // Tile (20, 10) at 16 pixels per tile is the point (320, 160), right on the claim's target
      // point.
      this->place_object(index + 1, side, 320, 160);
      listed.push_back(index);
    }
    // The structure table has 35 slots, so 35 itself means that no structure is written. A
    // structure belongs to the claim through the region address at offset 30.
    if (structure_at < 35) {
      this->set_word(this->structure(structure_at), 1000);
      this->set_byte(this->structure(structure_at) + 4, 2);
      this->set_dword(this->structure(structure_at) + 30, claim);
    }
  }
  void TestBody() override {}
};

TYPED_TEST(ErrandPoints, StructureOrdersWalkTheObjectsAndTheStructures) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 objects;
    u8 side;
    u32 structure_at;
    std::size_t turns, loops;
    bool ordered;
  };
  // The turns are 240 group records, plus the objects looked at, plus the structure slots up to
  // the one found. Slot 3 with one intruder gives 240 + 1 + 4 = 245 over three loops. Without a
  // matching structure all 35 slots are walked. With only side 1 near, the structure loop isn't
  // entered, so two loops remain.
  const Case cases[] = {
      {"nobody near", 0, 0, 3, 240, 1, false},
      {"one intruder, structure in slot 3", 1, 0, 3, 240 + 1 + 4, 3, true},
      {"three intruders, structure in slot 0", 3, 0, 0, 240 + 3 + 1, 3, true},
      {"four intruders, the last slot", 4, 0, 34, 240 + 4 + 35, 3, true},
      {"two intruders, no structure", 2, 0, 35, 240 + 2 + 35, 3, false},
      {"only side 1 near", 5, 1, 3, 240 + 5, 2, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ContestedClaim<L> f(k.objects, k.side, k.structure_at);
    EXPECT_TRUE(passes_each_turn(f.count(L::send_units_to_region_structures), k.turns, k.loops));
    // One group gives one order at most, however many intruders stand near.
    EXPECT_EQ(f.calls_of(L::send_unit_to_structure).size(), k.ordered ? 1u : 0u);
  }
}

// The DOS release's push into the next territory: `listed` bordering
// territories, the one at `home_at` flagged as a home territory.
TEST(ErrandPointsDos, AdvanceWalksTheBorderingTerritoriesUpToAHomeOne) {
  constexpr u32 no_home = 0xFFFF;
  struct Case {
    u32 listed, home_at;
  };
  for (const Case k : {Case{1, no_home}, Case{4, 2}, Case{6, no_home}, Case{10, 0}, Case{30, 29}}) {
    SCOPED_TRACE(::testing::Message() << k.listed << " bordering, home at " << k.home_at);
    ErrandServicePoints<Dos> f;
    // Fills the list of bordering territories and its count, as the routine expects of this
    // callee, from region 10 on. The group itself stands in region 1, so it never appears among
    // its own neighbours.
    f.stub(Dos::match_unit_regions, keeping(kept::all, [&f, k](CpuState&) {
             for (u32 i = 0; i < k.listed; ++i) f.set_dword(Dos::neighbour_region_list + 4 * i, f.region(10 + i));
             f.put(Dos::neighbour_region_count, k.listed);
           }));
    f.stub(Dos::get_region_worth, {.body = [](CpuState& c) { c.ebx = 100; }, .kept = kept::all & ~kept::ebx});
    // The nearest-territory search fails by carry, so it contributes no target of its own to this
    // walk.
    f.stub(Dos::find_nearest_open_region, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept::none});
    f.stub(Dos::region_of_ready_group, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept::all & ~kept::eax});
    f.stub(Dos::submit_order, keeping(kept::none));
    for (u32 i = 0; i < k.listed; ++i) f.territory(10 + i, 0, i == k.home_at ? region_home : 0, 5, 5);
    f.set_group(0, AiGroupState::idle, ai_none);
    f.set_dword(f.ai(0) + AiGroupRecord::region, f.region(1));
    f.t.c.esi = f.ai(0);
    f.t.c.ebp = f.unit(1);
    // The walk ends at the home territory and counts it: four listed with home at 2 make 3 turns.
    // With none flagged the whole list is walked.
    const std::size_t turns = k.home_at == no_home ? k.listed : k.home_at + 1;
    EXPECT_TRUE(passes_each_turn(f.count(Dos::advance_unit_to_next_region), turns));
    EXPECT_FALSE(f.t.c.cf);
  }
  // No bordering territory: no walk.
  ErrandServicePoints<Dos> f;
  // Only the count is written; the list must not be read when the count is 0.
  f.stub(Dos::match_unit_regions, keeping(kept::all, [&f](CpuState&) { f.put(Dos::neighbour_region_count, 0u); }));
  f.set_group(0, AiGroupState::idle, ai_none);
  f.t.c.esi = f.ai(0);
  f.t.c.ebp = f.unit(1);
  EXPECT_EQ(f.count(Dos::advance_unit_to_next_region), 0u);
  // Carry set reports that no advance was made, the opposite of the cases above.
  EXPECT_TRUE(f.t.c.cf);
}

TEST(ErrandPointsDos, NearestOpenTerritoryTurnsOverEveryTerritory) {
  ErrandServicePoints<Dos> f;
  f.stub(Dos::find_region_at_point, {.body =
                                         [&f](CpuState& c) {
                                           c.cf = false;
                                           c.esi = f.region(0);
                                         },
                                     .kept = kept::all & ~kept::esi});
  f.no_territories();
  // The same target tile makes the territories equally far away, so the result depends on the
  // order of the walk alone.
  for (const u32 i : {0u, 7u, 63u}) f.territory(i, 0, 0, 3, 3);
  f.t.c.ebp = f.unit(1);
  EXPECT_TRUE(passes_each_turn(f.count(Dos::find_nearest_open_region), REGION_COUNT));
  EXPECT_FALSE(f.t.c.cf);
  // Among equal distances the later record wins, so the search has to go on to the last territory
  // even after a match.
  EXPECT_EQ(f.t.c.eax, f.region(63));
}

TYPED_TEST(ErrandPoints, IntruderAttackWalksTerritoriesIntrudersAndUnits) {
  using L = TypeParam;
  constexpr u32 none = 0xFFFF;
  constexpr u32 asking = 0x00650000;  // the record EBP names on entry: +92 is 0
  struct Case {
    u32 territory_at, intruder_at;
    bool side_zero_present;
    std::size_t turns, loops;
    bool carry;
  };
  // Turns add up the territories walked, the units scanned for an intruder and the units scanned
  // for attackers. {5, 0} takes 6 + 1 + 240 = 247. With no side 0 strength in the territory the
  // routine stops after its first turn, although unit 5 is marked as an intruder. With no intruder
  // the third loop isn't entered and carry stays clear.
  const Case cases[] = {
      {none, none, true, 64, 1, false},
      {0, 5, false, 1, 1, false},
      {2, none, true, 3 + 240, 2, false},
      {5, 0, true, 6 + 1 + 240, 3, true},
      {63, 239, true, 64 + 240 + 240, 3, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "territory " << k.territory_at << ", intruder " << k.intruder_at);
    ErrandServicePoints<L> f;
    // Without a qualifying territory the lookup stub still needs an answer, so it names region 1,
    // which belongs to side 0.
    const u32 taken = k.territory_at == none ? f.region(1) : f.region(k.territory_at);
    // Places every point asked about in the chosen territory, so the intruder's own coordinates
    // don't matter and need not be set.
    f.stub(L::find_region_at_point, {.body =
                                         [taken](CpuState& c) {
                                           c.cf = false;
                                           c.esi = taken;
                                         },
                                     .kept = kept::all & ~kept::esi});
    f.stub(L::get_ai_unit_record, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept::all & ~kept::eax});
    f.stub(L::is_enemy_target, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept::all & ~kept::esi});
    f.stub(L::order_unit_to_attack);
    f.no_territories();
    f.territory(1, 0);  // not side 1's
    if (k.territory_at != none) {
      // Ownership by side 1 and this flag together make the territory one that the routine stops
      // at.
      f.territory(k.territory_at, 1, region_flag_bit0);
      f.set_word(taken + Region::side_strength, k.side_zero_present ? 30 : 0);
    }
    if (k.intruder_at != none) f.set_byte(f.unit(k.intruder_at) + ObjectRecord::side_flags, 4);
    f.t.c.ebp = asking;
    EXPECT_TRUE(passes_each_turn(f.count(L::attack_first_intruder), k.turns, k.loops));
    EXPECT_EQ(f.t.c.cf, k.carry);
  }
}

// Groups in structure tasks: each of `groups` groups from index 3 on has its
// lead unit linked to a structure of a territory of `owner`.
template <class L>
struct TaskGroups : ErrandServicePoints<L> {
  static constexpr u32 linked = 0x00660000;  // one structure record per group, 80 bytes apart
  // Spreads the groups over indexes 3, 10, 17 and so on, so that unused records lie between them.
  // Each group gets its own structure, linked from its lead unit at offset 40 and pointing back to
  // region 4 at offset 30. `set` runs last for each group, so it can override what was written
  // before, and it may be empty.
  TaskGroups(u32 groups, u8 state, u8 owner, std::function<void(TaskGroups&, u32 structure, u32 unit)> set) {
    this->stub_leads();
    this->stub(L::submit_order, keeping(kept::none));
    this->territory(4, owner);
    for (u32 n = 0; n < groups; ++n) {
      const u32 i = 3 + 7 * n;
      this->set_group(i, state, ai_none);
      this->set_byte(this->group(i) + 18, 1);
      // Must name the same object as stub_leads() does, i + 1, because the structure link is
      // written to that unit.
      this->set_byte(this->group(i) + 19, static_cast<u8>(i + 1));
      const u32 s = linked + 80 * n;
      const u32 u = this->unit(i + 1);
      this->set_dword(u + 40, s);
      this->set_byte(u + 131, 255);
      this->set_dword(s + 30, this->region(4));
      if (set) set(*this, s, u);
    }
  }
  void TestBody() override {}
};

TYPED_TEST(ErrandPoints, StructureTaskCheckPassesOnePerGroupAndOnEachStepBackToTheEnd) {
  using L = TypeParam;
  using F = TaskGroups<L>;
  struct Case {
    const char* what;
    u32 groups;
    u8 state, owner;
    std::function<void(F&, u32, u32)> set;
    std::size_t least_extra, most_extra;  // beyond the group loop
    u8 state_after;
  };
  const auto words = [](i16 w26, i16 w28) {
    return [=](F& f, u32 s, u32) {
      f.set_word(s + 26, static_cast<u16>(w26));
      f.set_word(s + 28, static_cast<u16>(w28));
    };
  };
  const auto flags6 = [](u8 flags) { return [=](F& f, u32 s, u32) { f.set_byte(s + 6, flags); }; };
  // State 7 compares the words at 26 and 28: 9 of 10 goes on, 0 and 10 both end the task. State 9
  // goes on while the flags byte holds 2 and ends at 0. A territory that is no longer side 1's
  // ends the task whatever the words say. An ended task leaves its group in state 8.
  const Case cases[] = {
      {"no task groups", 0, 7, 1, nullptr, 0, 0, 0},
      {"state 7 tasks going on", 2, 7, 1, words(10, 9), 0, 0, 7},
      {"state 7 structures emptied", 3, 7, 1, words(10, 0), 3, 3, 8},
      {"state 7 structures filled", 4, 7, 1, words(10, 10), 4, 4, 8},
      {"state 9 tasks going on", 2, 9, 1, flags6(2), 0, 0, 9},
      {"state 9 tasks ended", 5, 9, 1, flags6(0), 5, 5, 8},
      {"territories lost", 3, 7, 0, words(10, 9), 0, 3, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    F f(k.groups, k.state, k.owner, k.set);
    const std::size_t counted = f.count(L::check_structure_task_groups);
    // The lower limit allows for a last turn of the group loop that passes no service point. Three
    // emptied structures give 239 + 3 = 242 at least and 240 + 3 = 243 at most.
    EXPECT_GE(counted, AI_GROUP_COUNT - 1 + k.least_extra);
    EXPECT_LE(counted, AI_GROUP_COUNT + k.most_extra);
    // With no task groups record 3 was never set up, so there is no state to compare.
    if (k.groups != 0) {
      EXPECT_EQ(f.byte(f.ai(3) + AiGroupRecord::state), k.state_after);
    }
    // Each group moved to state 8 gets exactly one order; a task still going on gets none.
    EXPECT_EQ(f.calls_of(L::submit_order).size(), k.state_after == 8 ? k.groups : 0u);
  }
}

}  // namespace
}  // namespace kolv
