// The service points that the computer player's walks over its group records
// pass: the scans by state, the holders of a territory, the gathered
// strength, the neighbour walks of a group's region pass and the occupant
// walk of the routing decision. Callees are stubs, so every count is the
// routine's own.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace kolv::testing;
namespace kept = recomp::testing::kept_registers;

// A match at `index`, or none at all (the whole table).
inline constexpr u32 no_match = AI_GROUP_COUNT;
// The matching record takes a turn of its own before the walk stops, so a match at 117 costs 118
// turns. Without a match each of the 240 records costs one.
inline std::size_t turns_to(u32 index) { return index == no_match ? AI_GROUP_COUNT : index + 1; }

// The harness as a plain object. The empty TestBody makes the class concrete, so a test can create
// a new one for each case and start from a new machine state instead of sharing the one of the
// test. count() runs the routine with the registers set beforehand and returns the service points
// passed; the flags and records can be read from the object afterwards.
template <class L>
class GroupWalk : public AiHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 claim = 0x00C0FFEEu;
  static constexpr u32 post = 0x00B0A000u;
  std::size_t count(recomp::Routine r) { return count_service_points_of(*this, r); }
};

// Carries the typed suite over the releases. The tests below work on GroupWalk objects of their
// own and not on this fixture.
template <class L>
class GroupWalkServicePoints : public GroupWalk<L> {};
TYPED_TEST_SUITE(GroupWalkServicePoints, Releases);

TYPED_TEST(GroupWalkServicePoints, StateScansPassOneAtEachRecordUpToTheMatch) {
  using L = TypeParam;
  // The matches lie at both ends of the table and between them, so a walk that starts late or
  // stops one record early gives a wrong count.
  for (const u32 at : {0u, 1u, 3u, 117u, 239u, no_match}) {
    SCOPED_TRACE(::testing::Message() << "match at " << at);
    GroupWalk<L> f;
    if (at != no_match) f.set_group(at, 2, f.claim, f.post);
    // A near miss with the right state must cost a normal turn. It sits in record 0, or in record
    // 5 when record 0 holds the match itself.
    f.set_group(at == 0 ? 5 : 0, 2, f.claim + 30, f.post + 30);  // another claim and post: no match
    f.t.c.eax = 2;
    f.t.c.ebx = f.claim;
    f.t.c.esi = ai_none;
    EXPECT_TRUE(passes_each_turn(f.count(L::scan_ai_unit_records), turns_to(at)));
    EXPECT_EQ(f.t.c.cf, at != no_match);
    f.t.c.eax = 2;
    f.t.c.ebx = f.post;
    EXPECT_TRUE(passes_each_turn(f.count(L::find_ai_group_by_state), turns_to(at)));
    EXPECT_EQ(f.t.c.cf, at != no_match);
  }
}

TYPED_TEST(GroupWalkServicePoints, RepeatStepPassesOneForEachScanAgain) {
  using L = TypeParam;
  // The scan is a stub: only the repeat loop's own turns count, n groups
  // giving n + 1 scans.
  for (const u32 groups : {0u, 1u, 3u, 12u}) {
    SCOPED_TRACE(::testing::Message() << groups << " occupying groups");
    GroupWalk<L> f;
    u32 left = groups;
    f.stub(L::find_ai_group_by_state, {.body =
                                           [&left, &f](CpuState& c) {
                                             c.cf = left != 0;
                                             // Hands out the records from the highest down, for 12
                                             // groups 11 to 0, and then reports a miss. The miss
                                             // is a scan as well, so even without an occupying
                                             // group there is one turn.
                                             if (left != 0) c.eax = f.ai(--left);
                                           },
                                       .kept = kept::all & ~kept::eax & ~kept::esi});
    f.t.c.esi = f.post;
    EXPECT_TRUE(passes_each_turn(f.count(L::ai_repeat_step), groups + 1));
    EXPECT_EQ(f.calls_of(L::find_ai_group_by_state).size(), groups + 1u);
  }
}

TYPED_TEST(GroupWalkServicePoints, HolderWalksTurnOverTheWholeTable) {
  using L = TypeParam;
  GroupWalk<L> f;
  f.stub(L::ai_record_unit_on_side_one,
         keeping(kept::all & ~kept::eax, [&f](CpuState& c) {
           c.eax = f.unit(1);
           c.cf = false;
         }));
  f.stub(L::percent_share, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 400; }));
  // Holders in the first and last record and in between show that a match does not cut these walks
  // short: both still take 240 turns.
  for (const u32 i : {0u, 7u, 239u}) f.set_group(i, AiGroupState::holding, f.claim, f.region(3));
  f.territory(3, 1);
  f.t.c.ebx = f.region(3);
  // The sum comes first, while the groups still hold the region; the review after it sets group 7
  // to idle.
  EXPECT_TRUE(passes_each_turn(f.count(L::sum_region_holder_strength), AI_GROUP_COUNT));
  EXPECT_TRUE(passes_each_turn(f.count(L::review_held_regions), AI_GROUP_COUNT));
  EXPECT_EQ(f.byte(f.ai(7) + AiGroupRecord::state), AiGroupState::idle);  // share 400 gives up the hold
}

TYPED_TEST(GroupWalkServicePoints, LooplessHoldingRoutinesPassNone) {
  using L = TypeParam;
  GroupWalk<L> f;
  f.stub(L::ai_record_unit_on_side_one, keeping(kept::all & ~kept::eax, [&f](CpuState& c) { c.eax = f.unit(1); }));
  f.stub(L::order_unit_to_region, keeping(kept::none));
  // Both routines are given real input to work on, a region with some worth and a group to send,
  // so that the count of 0 comes from full runs.
  f.set_dword(f.region(3) + Region::worth, 1000);
  f.t.c.eax = f.region(3);
  EXPECT_EQ(f.count(L::percent_share), 0u);
  f.set_group(4, AiGroupState::idle, f.claim);
  f.t.c.esi = f.ai(4);
  f.t.c.ebx = f.region(3);
  EXPECT_EQ(f.count(L::order_group_to_hold_region), 0u);
}

TYPED_TEST(GroupWalkServicePoints, HolderDispatchTurnsUntilTheLastHolderIsSent) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 worth;
    std::vector<std::pair<u32, u32>> idle;  // index, strength
    std::size_t turns;                      // 0: the walk never starts
  };
  // With the share stubbed to 100 and no strength in place, 100 is left to give out. In the fourth
  // group's case 30, 40 and 10 leave 20; the 50 in record 40 exceeds that and ends the walk after
  // 41 turns, so record 41 is not reached. A strength of 300 in record 0 does not end the walk,
  // but the 50 in record 5 does, after 6 turns. A worth of 499 is refused before the first record.
  const Case cases[] = {
      {"worth below the least held", 499, {{2, 10}}, 0},
      {"no idle group", 1000, {}, AI_GROUP_COUNT},
      {"one small group", 1000, {{9, 10}}, AI_GROUP_COUNT},
      {"the second group ends it", 1000, {{0, 300}, {5, 50}, {8, 10}}, 6},
      {"the fourth group ends it", 1000, {{1, 30}, {2, 40}, {3, 10}, {40, 50}, {41, 1}}, 41},
      {"the last record ends it", 1000, {{0, 90}, {239, 50}}, AI_GROUP_COUNT},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    GroupWalk<L> f;
    f.stub(L::percent_share, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 100; }));
    // No holder is in place yet, so nothing is taken off the share.
    f.stub(L::sum_region_holder_strength, keeping(kept::all & ~kept::edx, [](CpuState& c) { c.edx = 0; }));
    f.stub(L::order_group_to_hold_region);
    const u32 r = f.region(3);
    f.set_dword(r + Region::worth, k.worth);
    for (const auto& [i, strength] : k.idle) {
      f.set_group(i, AiGroupState::idle, f.claim);
      f.set_dword(f.ai(i) + AiGroupRecord::region, r);
      f.set_dword(f.ai(i) + AiGroupRecord::strength, strength);
    }
    f.t.c.eax = r;
    const std::size_t counted = f.count(L::dispatch_region_holders);
    if (k.turns == 0) {
      EXPECT_EQ(counted, 0u);
    } else {
      EXPECT_TRUE(passes_each_turn(counted, k.turns));
    }
  }
}

// Enters the dispatch behind the computation of the budget, so the budget comes in through EAX and
// the region through EBX, and percent_share needs no stub.
TEST(GroupWalkServicePointsDos, HolderDispatchFromItsBudgetTurnsLikeTheWholeDispatch) {
  GroupWalk<Dos> f;
  f.stub(Dos::sum_region_holder_strength, keeping(kept::all & ~kept::edx, [](CpuState& c) { c.edx = 0; }));
  f.stub(Dos::order_group_to_hold_region);
  const u32 r = f.region(3);
  for (const auto& [i, strength] : {std::pair<u32, u32>{4, 30}, {6, 40}, {20, 50}, {30, 5}}) {
    f.set_group(i, AiGroupState::idle, f.claim);
    f.set_dword(f.ai(i) + AiGroupRecord::region, r);
    f.set_dword(f.ai(i) + AiGroupRecord::strength, strength);
  }
  f.t.c.eax = 100;  // the budget: 30 and 40 fit, 50 ends it
  f.t.c.ebx = r;
  // 30 and 40 leave 30 of the budget, and the 50 in record 20 exceeds it: 21 turns. The group that
  // ends the walk is still sent, which makes three orders, and record 30 is not reached.
  EXPECT_TRUE(passes_each_turn(f.count(Dos::dispatch_region_holders_from_budget), 21));
  EXPECT_EQ(f.calls_of(Dos::order_group_to_hold_region).size(), 3u);
}

TYPED_TEST(GroupWalkServicePoints, GatheredStrengthSumsOverTheWholeTable) {
  using L = TypeParam;
  GroupWalk<L> f;
  f.stub(L::ai_entry_value, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 50; }));
  // The asking group, record 100, counts towards its own sum. Three times 20 makes 60; without its
  // share the sum would be 40 and fall short of 50.
  for (const u32 i : {0u, 100u, 239u}) {
    f.set_group(i, AiGroupState::gathering, f.claim);
    f.set_dword(f.ai(i) + AiGroupRecord::strength, 20);
  }
  f.t.c.esi = f.ai(100);
  EXPECT_TRUE(passes_each_turn(f.count(L::gathered_strength_sufficient), AI_GROUP_COUNT));
  EXPECT_TRUE(f.t.c.cf);  // 60 reaches 50
}

// The region pass of one group: its region borders the claim at `claim_at`
// of a neighbour list of `listed` entries (claim_at == listed: not listed).
template <class L>
struct RegionPassScene : GroupWalk<L> {
  void TestBody() override {}
  std::vector<u32> neighbours;
  bool others_on_claim = false;
  // The stubs capture this, so a scene has to stay where it was constructed and must not be copied
  // or moved. They read neighbours and others_on_claim when they are called, not when they are set
  // up.
  RegionPassScene(u32 listed, u32 claim_at, bool others, u8 state) : others_on_claim(others) {
    for (u32 i = 0; i < listed; ++i) neighbours.push_back(i == claim_at ? this->claim : this->region(20 + i));
    this->stub(L::gathered_strength_sufficient, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::scan_ai_unit_records, {.body = [this](CpuState& c) { c.cf = others_on_claim; }});
    // Puts the list where the region pass picks it up: one dword for each neighbour, and the
    // number of entries in a global of its own.
    this->stub(L::match_unit_regions, keeping(kept::all, [this](CpuState&) {
                 for (u32 i = 0; i < neighbours.size(); ++i)
                   this->set_dword(L::neighbour_region_list + 4 * i, neighbours[i]);
                 this->put(L::neighbour_region_count, static_cast<u32>(neighbours.size()));
               }));
    this->stub(L::ai_record_unit_on_side_one, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
                 c.eax = this->unit(1);
               }));
    this->stub(L::ai_release_unit);
    this->stub(L::call_neighbour_units_to_region);
    this->stub(L::launch_attack_on_claim);
    this->stub(L::order_unit_to_region, keeping(kept::esi | kept::ebp));
    this->set_group(0, state, this->claim, this->post);
    this->set_dword(this->ai(0) + AiGroupRecord::region, this->region(1));
  }
};

TYPED_TEST(GroupWalkServicePoints, RegionPassWalksTheNeighboursUpToTheClaim) {
  using L = TypeParam;
  struct Case {
    u32 listed, claim_at;
    bool others;
    u8 state_after;
  };
  // A claim found in the list leads to state 3 when the group is alone and to state 2 when others
  // are on the claim. If it is not listed, the state afterwards is 0 either way.
  const Case cases[] = {
      {1, 0, false, 3}, {3, 2, false, 3}, {5, 1, false, 3}, {40, 39, false, 3}, {4, 4, false, 0},
      {1, 0, true, 2},  {3, 2, true, 2},  {6, 0, true, 2},  {40, 39, true, 2},  {4, 4, true, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.listed << " neighbours, claim at " << k.claim_at
                                      << (k.others ? ", others on the claim" : ", alone"));
    RegionPassScene<L> f(k.listed, k.claim_at, k.others, AiGroupState::claim_assigned);
    f.t.c.esi = f.ai(0);
    const std::size_t counted = f.count(L::computer_player_region_pass);
    // The neighbour that is the claim takes a turn too: claim at 1 of 5 gives 2 turns. An unlisted
    // claim costs the full list, 4 turns for 4 neighbours.
    EXPECT_TRUE(passes_each_turn(counted, k.claim_at == k.listed ? k.listed : k.claim_at + 1));
    EXPECT_EQ(f.byte(f.ai(0) + AiGroupRecord::state), k.state_after);
  }
  // No neighbours: the walk never starts.
  for (const bool others : {false, true}) {
    RegionPassScene<L> f(0, 0, others, AiGroupState::claim_assigned);
    f.t.c.esi = f.ai(0);
    EXPECT_EQ(f.count(L::computer_player_region_pass), 0u);
  }
  // A gathering group walks no list.
  RegionPassScene<L> gathering(5, 2, false, AiGroupState::gathering);
  gathering.t.c.esi = gathering.ai(0);
  EXPECT_EQ(gathering.count(L::computer_player_region_pass), 0u);
  EXPECT_EQ(gathering.byte(gathering.ai(0) + AiGroupRecord::state), AiGroupState::sent_in);
}

TYPED_TEST(GroupWalkServicePoints, RoutingDecisionWalksUpToTheFirstOccupant) {
  using L = TypeParam;
  // Record 0 is the group that asks, so the occupants tried here start at 1.
  for (const u32 occupant : {1u, 2u, 30u, 239u, no_match}) {
    SCOPED_TRACE(::testing::Message() << "occupant " << occupant);
    GroupWalk<L> f;
    f.stub(L::unit_heading_home, {.body = [](CpuState& c) { c.cf = false; }});
    f.stub(L::sum_claim_strength, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0; }));
    // This call lies behind the occupant walk, so the number of calls tells the two ways out
    // apart, which CF cannot do: it is clear in both.
    f.stub(L::group_has_ai_mover, {.body = [](CpuState& c) { c.cf = true; }});  // ends the decision
    f.stub(L::ai_record_unit_on_side_one, keeping(kept::all & ~kept::eax, [&f](CpuState& c) { c.eax = f.unit(1); }));
    f.stub(L::sum_group_member_values, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 1; }));
    f.stub(L::unit_far_from_region_target, {.body = [](CpuState& c) { c.cf = true; }});
    f.stub(L::route_unit_to_region_target);
    f.territory(2, 0);
    const u32 r = f.region(2);
    f.set_group(0, AiGroupState::claim_assigned, f.claim);
    f.set_dword(f.ai(0) + AiGroupRecord::region, r);
    // Same state but another region. The walk must go past this record to reach an occupant at 239
    // or the end of the table.
    f.set_group(150, AiGroupState::occupying, f.claim);  // occupies another region
    if (occupant != no_match) {
      f.set_group(occupant, AiGroupState::occupying, f.claim);
      f.set_dword(f.ai(occupant) + AiGroupRecord::region, r);
    }
    f.t.c.esi = f.ai(0);
    EXPECT_TRUE(passes_each_turn(f.count(L::try_route_unit_to_region_target), turns_to(occupant)));
    EXPECT_FALSE(f.t.c.cf);
    EXPECT_EQ(f.calls_of(L::group_has_ai_mover).size(), occupant == no_match ? 1u : 0u);
  }
  // A refusal before the walk passes none.
  GroupWalk<L> idle;
  idle.territory(2, 0);
  // An idle group is turned away before the table is looked at, and here CF is set, unlike after a
  // walk.
  idle.set_group(0, AiGroupState::idle, idle.claim);
  idle.set_dword(idle.ai(0) + AiGroupRecord::region, idle.region(2));
  idle.t.c.esi = idle.ai(0);
  EXPECT_EQ(idle.count(L::try_route_unit_to_region_target), 0u);
  EXPECT_TRUE(idle.t.c.cf);
}

TYPED_TEST(GroupWalkServicePoints, MoverTestWalksTheMemberSlotsUpToAMover) {
  using L = TypeParam;
  constexpr u32 slots = 21, none = slots;
  for (const u32 mover_at : {0u, 1u, 6u, 20u, none}) {
    SCOPED_TRACE(::testing::Message() << "mover in slot " << mover_at);
    GroupWalk<L> f;
    f.stub(L::ai_record_to_unit_record, keeping(kept::all & ~kept::eax, [&f](CpuState& c) {
             c.eax = f.group(12);
             c.cf = false;
           }));
    const u32 g = f.group(12);
    // The slots hold unit numbers from 40 up, with 255 for an empty one in slots 2, 5, 8 and so
    // on. Empty slots still take a turn: a mover in slot 6 costs 7 turns although 2 and 5 are
    // empty.
    for (u32 s = 0; s < slots; ++s) f.set_byte(g + 19 + s, s % 3 == 2 ? 255 : 40 + s);  // a few empty slots
    if (mover_at != none) {
      // Slot 20 is one of those left empty above, so the unit number is written again before its
      // record is marked. The value 4 in byte 135 of the unit is what makes it a mover.
      f.set_byte(g + 19 + mover_at, 40 + mover_at);
      f.set_byte(f.unit(40 + mover_at) + 135, 4);
    }
    f.set_group(12, AiGroupState::claim_assigned, f.claim);
    f.t.c.esi = f.ai(12);
    EXPECT_TRUE(passes_each_turn(f.count(L::group_has_ai_mover), mover_at == none ? slots : mover_at + 1));
    EXPECT_EQ(f.t.c.cf, mover_at != none);
  }
}

}  // namespace
}  // namespace kolv
