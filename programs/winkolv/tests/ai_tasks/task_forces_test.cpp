// The computer player's task forces and the unit tasks' upkeep steps, over
// both releases, with stand-ins for the per-unit routines, the unit lookups
// and the orders.
#include <gtest/gtest.h>

#include "../ai_decisions/ai_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Marks an empty territory reference in a group record. The same bit pattern in a unit's own path
// does count as a path, as the stuck-unit test shows.
constexpr u32 none = 0xFFFFFFFFu;

template <class L>
class TaskForces : public AiHarness<L> {
 protected:
  TaskForces() {
    this->no_territories();
    this->territory(3, 0);
    this->territory(4, 0);
    // Every group starts inactive, with task 255 and no territory, so a test meets only the groups
    // it sets up.
    for (u32 i = 0; i < AI_GROUP_COUNT; ++i) this->set_group(i, 255, none, none, 0, 0);
    // Group n's lead is unit n, of side 1.
    this->stub(L::ai_record_unit_on_side_one, {.body = [this](CpuState& c) {
                                                 // The index comes from the EAX logged for this very
                                                 // call, the last one in the list. A group record is
                                                 // 22 bytes, so offset 110 gives index 5 and the
                                                 // address of unit 5.
                                                 c.eax = L::object_table + (this->t.calls().back().eax - L::ai_group_table) / 22 * OBJECT_RECORD_SIZE;
                                                 // Carry clear reports that a unit of side 1 was
                                                 // found; a test can replace this stub with one that
                                                 // sets carry to get the opposite.
                                                 c.cf = false;
                                               },
                                               .kept = kept_registers::all & ~kept_registers::eax});
    // The same index step as above, but leading to the group's record in the group table instead
    // of its unit.
    this->stub(L::ai_record_to_unit_record,
               {.body = [this](CpuState& c) { c.eax = L::group_table + (this->t.calls().back().eax - L::ai_group_table) / 22 * GROUP_RECORD_SIZE; },
                .kept = kept_registers::all & ~kept_registers::eax});
  }
  u32 force() const { return this->region(3); }
  // A taking-part member of the force on territory 3.
  void member(u32 index, u8 task, u32 strength, u8 flags = ai_group_driven, u8 active = 1) {
    // The third argument is the claimed territory and the fourth the post, which stays empty for a
    // force member.
    this->set_group(index, task, force(), none, flags, active);
    this->set_dword(this->ai(index) + AiGroupRecord::strength, strength);
  }
  // The need of territory 3: 1 for a side-0 strength of 0, else 2 x it + worth.
  void need(u16 side_0, u32 worth) {
    // With side 0 at 10 and a worth of 30 the need is 2 x 10 + 30 = 50. With both at 0 it is 1,
    // not 0, so a force of strength 1 only just meets it.
    this->set_word(force() + Region::side_strength, side_0);
    this->set_dword(force() + Region::worth, worth);
  }
  u8 task(u32 index) { return this->byte(this->ai(index) + AiGroupRecord::state); }
  std::vector<u32> released() {
    // The released records in call order, taken from EAX. It works only while release_task_unit is
    // stubbed, and holds calls back to the last forget_calls().
    std::vector<u32> out;
    for (const auto& call : this->calls_of(L::release_task_unit)) out.push_back(call.eax);
    return out;
  }
};
TYPED_TEST_SUITE(TaskForces, Releases);

TYPED_TEST(TaskForces, MembersAreTheTakingPartRecordsOnAForceTaskForTheTerritory) {
  using L = TypeParam;
  // The strengths are 10 times successive powers of two, so a record wrongly counted or left out
  // shows up as a different sum. Records 0 to 2 and 9 are the members.
  this->member(0, 0, 10);
  this->member(1, 2, 20);
  this->member(2, 3, 40);
  this->member(3, 4, 80);   // single-unit tasks never count...
  this->member(4, 5, 160);
  this->member(5, 1, 320, ai_group_bound);  // ...nor records not taking part...
  this->member(6, 1, 640, ai_group_committed);
  this->member(7, 1, 1280, ai_group_driven, 0);  // ...nor records without a unit
  this->member(8, 255, 2560);
  this->member(9, 1, 0xFFFFFFF0u);  // the sum wraps
  this->set_group(10, 1, this->region(4), none, ai_group_driven, 1);
  this->t.poison_registers();
  this->t.c.eax = this->force();
  CpuState before = this->t.c;
  this->run(L::sum_task_force_strength);
  // EAX carries the result, so it is the one register exempt from the check.
  this->expect_registers_kept(before, kept_registers::eax);
  // 70 + 0xFFFFFFF0 wraps to 54 in 32 bits.
  EXPECT_EQ(this->t.c.eax, 10u + 20 + 40 + 0xFFFFFFF0u);

  this->t.c.eax = this->force();
  // Copied again because the sum replaced EAX and the territory had to be put back.
  before = this->t.c;
  this->run(L::set_task_force_waiting);
  this->expect_registers_kept(before);
  // The records that were summed become 0 and the rest keep their task, so both routines agree on
  // who is a member.
  const u8 after_waiting[] = {0, 0, 0, 4, 5, 1, 1, 1, 255, 0, 1};
  for (u32 i = 0; i < std::size(after_waiting); ++i) EXPECT_EQ(this->task(i), after_waiting[i]) << i;

  // Disbanding releases every live taking-part record naming the territory,
  // whatever its task.
  this->stub(L::release_task_unit);
  this->t.c.eax = this->force();
  this->run(L::disband_task_force);
  EXPECT_EQ(this->t.c.eax, this->force());
  // Wider than the membership used for the sum: records 3, 4 and 8 are released although their
  // tasks do not count. Records 5 and 6 are not taking part, 7 has no unit, and 10 names another
  // territory.
  const std::vector<u32> expected = {this->ai(0), this->ai(1), this->ai(2), this->ai(3),
                                     this->ai(4), this->ai(8), this->ai(9)};
  EXPECT_EQ(this->released(), expected);
}

// Members are added up in record order. The one that takes the total above the need is still kept,
// and those after it are released.
TYPED_TEST(TaskForces, TrimmingKeepsMembersUntilTheTotalFirstExceedsTheNeed) {
  using L = TypeParam;
  this->stub(L::release_task_unit);
  struct Case {
    const char* what;
    u16 side_0;
    u32 worth;
    std::vector<u32> strengths;
    std::vector<u32> released;  // member indices
  };
  // With a need of 1, a first member of 2 exceeds it at once, while 1 merely equals it and the
  // second member is kept too. In the last case the totals run 20, 40, 60. The two cases with
  // strength 10 and worth 30 give the same releases for a need of 40.
  const Case cases[] = {
      {"need 1: a first member of 2 is enough", 0, 0, {2, 1, 1}, {1, 2}},
      {"need 1: two members of 1", 0, 0, {1, 1, 5}, {2}},
      {"a total equal to the need keeps all", 10, 30, {25, 25}, {}},
      {"need 50, exceeded by the third", 10, 30, {20, 20, 20, 20}, {3}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Clears the members of the previous case, which could otherwise add to the total or be
    // released.
    for (u32 i = 0; i < 8; ++i) this->set_group(i, 255, none, none, 0, 0);
    for (u32 i = 0; i < k.strengths.size(); ++i) this->member(i, i == 0 ? 0 : 3, k.strengths[i]);
    this->need(k.side_0, k.worth);
    this->t.forget_calls();
    this->t.poison_registers();
    // The routine is entered with a member's record, not the territory; the territory comes from
    // that record's claim.
    this->t.c.esi = this->ai(0);
    const CpuState before = this->t.c;
    this->run(L::trim_task_force_surplus);
    this->expect_registers_kept(before);
    std::vector<u32> expected;
    for (const u32 i : k.released) expected.push_back(this->ai(i));
    EXPECT_EQ(this->released(), expected);
  }
  // A territory with flags bit 1 is never trimmed.
  this->member(0, 0, 100);
  // Records 2 and 3 are left from the last case. With a need of 1 the first 100 would already be
  // enough, so without the flag set below, records 1 to 3 would be released.
  this->member(1, 3, 100);
  this->need(0, 0);
  this->set_byte(this->force() + Region::flags24, region_home);
  this->t.forget_calls();
  this->t.c.esi = this->ai(0);
  this->run(L::trim_task_force_surplus);
  EXPECT_TRUE(this->released().empty());
}

TYPED_TEST(TaskForces, AShortForceWaitsForRecruitsOrDisbands) {
  using L = TypeParam;
  this->stub(L::trim_task_force_surplus);
  this->stub(L::disband_task_force);
  bool no_recruits = false;
  // Carry set means no recruits were found. The flag is captured by reference, so changing it
  // later changes the answer without a new stub.
  this->stub(L::computer_player_order_helper, {.body = [&no_recruits](CpuState& c) { c.cf = no_recruits; }});
  this->need(10, 30);  // 50 (the Windows release counts side 0's strength once: 40)
  // One member is waiting and one is under way. Balancing starts from the waiting members, so this
  // force is tested once, and 30 + 20 = 50 meets the need exactly.
  this->member(0, 0, 30);
  this->member(1, 3, 20);
  // Strong enough: trimmed, not set waiting.
  this->run(L::balance_task_forces);
  EXPECT_EQ(this->calls_of(L::trim_task_force_surplus).size(), 1u);
  EXPECT_TRUE(this->calls_of(L::computer_player_order_helper).empty());
  EXPECT_EQ(this->task(1), 3);
  // Short: every member waits and recruits are asked for with ESI = the territory.
  this->set_dword(this->ai(1) + AiGroupRecord::strength, 5);
  this->t.forget_calls();
  // The test takes a member's record in ESI and must hand it back, although it passes the
  // territory in ESI to the recruiting call in between. Carry on return means the force is short:
  // 30 + 5 = 35, below both 40 and 50.
  this->t.c.esi = this->ai(0);
  this->run(L::task_force_short_test);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, this->ai(0));
  EXPECT_EQ(this->task(1), 0);
  ASSERT_EQ(this->calls_of(L::computer_player_order_helper).size(), 1u);
  EXPECT_EQ(this->calls_of(L::computer_player_order_helper)[0].esi, this->force());
  EXPECT_TRUE(this->calls_of(L::disband_task_force).empty());
  // No recruits: the force disbands at once.
  no_recruits = true;
  this->t.forget_calls();
  // Member 1 was set to waiting by the previous run, so the loop now meets two waiting members.
  // The disband stub leaves their tasks in place, hence two calls for the one territory.
  this->run(L::balance_task_forces);
  // Both members now wait, so each is tested in turn.
  EXPECT_EQ(this->calls_of(L::disband_task_force).size(), 2u);
  EXPECT_EQ(this->calls_of(L::disband_task_force)[0].eax, this->force());
  EXPECT_TRUE(this->calls_of(L::trim_task_force_surplus).empty());
}

TYPED_TEST(TaskForces, AReleasedUnitGoesHomeOrStopsWhereItStands) {
  using L = TypeParam;
  this->stub(L::order_unit_to_region);
  this->stub(L::submit_order);
  u32 member_values = 0;
  this->stub(L::sum_group_member_values, {.body = [&member_values](CpuState& c) { c.eax = member_values; },
                                          .kept = kept_registers::all & ~kept_registers::eax});
  struct Case {
    const char* what;
    // Bit 0x20 lets mode 1 hold. Bit 0x40 lets modes 0, 15 and 16 hold, provided the group's
    // member values sum to 0. Mode 2 goes home even with both bits set.
    u8 flags24, mode;
    u32 values;
    bool holds;
  };
  const Case cases[] = {
      {"mode 1 where mode-1 units hold", 0x20, 1, 0, true},
      {"mode 1 where only idle modes hold", 0x40, 1, 0, false},
      {"mode 0, group holds nothing", 0x40, 0, 0, true},
      {"mode 15, group holds something", 0x40, 15, 3, false},
      {"mode 16, both flags", 0x60, 16, 0, true},
      {"mode 2, both flags", 0x60, 2, 0, false},
      {"no flags", 0, 1, 0, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->territory(4, 1, k.flags24);
    // Set again for each case, because the release clears the task, the claim and the post.
    this->set_group(5, 3, this->force(), this->region(4), ai_group_driven, 1);
    this->set_dword(this->ai(5) + AiGroupRecord::region, this->region(4));
    this->set_byte(this->unit(5) + ObjectRecord::mode, k.mode);
    // Two different coordinates, so swapped x and y would be noticed.
    this->set_word(this->unit(5) + ObjectRecord::x, 321);
    this->set_word(this->unit(5) + ObjectRecord::y, 654);
    member_values = k.values;
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.eax = this->ai(5);
    // Includes EAX, so the release must give the group record back to its caller, which lets a
    // loop over the records carry on from it.
    const CpuState before = this->t.c;
    this->run(L::release_task_unit);
    this->expect_registers_kept(before);
    const auto home = this->calls_of(L::order_unit_to_region);
    const auto stop = this->calls_of(L::submit_order);
    // Exactly one of the two orders is given, never both and never none.
    ASSERT_EQ(home.size() + stop.size(), 1u);
    EXPECT_EQ(stop.size(), k.holds ? 1u : 0u);
    if (k.holds) {
      // Stopping is an ordinary order with code 1 whose target is the unit's own position.
      EXPECT_EQ(this->get(L::order_object), this->unit(5));
      EXPECT_EQ(this->get(L::order_code), 1);
      EXPECT_EQ(this->get(L::order_args_x), 321);
      EXPECT_EQ(this->get(L::order_args_y), 654);
      EXPECT_EQ(this->get(L::order_args_z), 0);
    } else {
      EXPECT_EQ(home[0].ebp, this->unit(5));
      EXPECT_EQ(home[0].esi, this->region(4));
      EXPECT_EQ(home[0].eax, 0u);
    }
    // The record ends up the same whichever order was given.
    EXPECT_EQ(this->task(5), 255);
    EXPECT_EQ(this->dword(this->ai(5) + AiGroupRecord::claim), none);
    EXPECT_EQ(this->dword(this->ai(5) + AiGroupRecord::post_region), none);
  }
  // A group without a unit of side 1: no order, the task cleared all the same.
  this->stub(L::ai_record_unit_on_side_one, {.body = [](CpuState& c) { c.cf = true; },
                                             .kept = kept_registers::all & ~kept_registers::eax});
  // The last case cleared this record, so it is filled again; otherwise the checks below would
  // pass without the routine doing anything.
  this->set_group(5, 3, this->force(), this->region(4), ai_group_driven, 1);
  this->t.forget_calls();
  this->t.c.eax = this->ai(5);
  this->run(L::release_task_unit);
  EXPECT_TRUE(this->calls_of(L::order_unit_to_region).empty());
  EXPECT_TRUE(this->calls_of(L::submit_order).empty());
  EXPECT_EQ(this->task(5), 255);
  EXPECT_EQ(this->dword(this->ai(5) + AiGroupRecord::claim), none);
  EXPECT_EQ(this->dword(this->ai(5) + AiGroupRecord::post_region), none);
  // Without a territory the unit holds position, nothing read.
  for (const u32 esi : {0u, none}) {
    this->t.c.esi = esi;
    this->run(L::unit_should_hold_position);
    EXPECT_TRUE(this->t.c.cf);
  }
}

TYPED_TEST(TaskForces, LaunchingSendsWaitingMembersFirstThenGatheringOnes) {
  using L = TypeParam;
  this->stub(L::ai_release_unit);
  // Two passes over the records: task 0 gives members 1 and 3, then task 2 gives 0 and 5. Task 1
  // belongs to the force but is neither sent nor changed.
  this->member(0, 2, 1);
  this->member(1, 0, 1);
  this->member(2, 1, 1);
  this->member(3, 0, 1);
  this->member(4, 4, 1);
  this->member(5, 2, 1);
  this->set_group(6, 0, this->region(4), none, ai_group_driven, 1);  // another force
  this->t.poison_registers();
  this->t.c.eax = this->force();
  const CpuState before = this->t.c;
  this->run(L::launch_task_force);
  this->expect_registers_kept(before);
  std::vector<u32> sent;
  for (const auto& call : this->calls_of(L::ai_release_unit)) {
    // EBP is turned back into a unit index; 999 marks a call made with the wrong territory, so one
    // list checks both registers.
    sent.push_back(call.esi == this->force() ? (call.ebp - L::object_table) / OBJECT_RECORD_SIZE : 999);
  }
  EXPECT_EQ(sent, (std::vector<u32>{1, 3, 0, 5}));
  // Those sent move on to task 3. Group 6 stays at 0 because its claim is another territory.
  const u8 tasks[] = {3, 3, 1, 3, 4, 3, 0};
  for (u32 i = 0; i < std::size(tasks); ++i) EXPECT_EQ(this->task(i), tasks[i]) << i;
}

TYPED_TEST(TaskForces, EachTakingPartUnitGoesThroughTheFourRoutinesInTurn) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::computer_player_order_pass, L::try_route_unit_to_region_target,
                                  L::computer_player_region_pass, L::send_unit_to_region_item})
    this->stub(r);
  this->member(2, 3, 1);
  // Task 255 still takes part: these routines run for units without a task too. Records 11 and 12
  // drop out, one for its flags and one for having no unit.
  this->member(9, 255, 1);
  this->member(11, 3, 1, ai_group_bound);
  this->member(12, 3, 1, ai_group_driven, 0);
  this->run(L::run_unit_task_routines);
  std::vector<u32> order;
  // The lookup of the group's unit is logged as well, so it is filtered out to leave just the four
  // routines.
  for (const u32 a : this->calls())
    if (a != L::ai_record_unit_on_side_one.address) order.push_back(a);
  // One unit passes through the four routines before the next unit starts, rather than one routine
  // being run over all units.
  EXPECT_EQ(order, (std::vector<u32>{L::computer_player_order_pass.address, L::try_route_unit_to_region_target.address,
                                     L::computer_player_region_pass.address, L::send_unit_to_region_item.address,
                                     L::computer_player_order_pass.address, L::try_route_unit_to_region_target.address,
                                     L::computer_player_region_pass.address, L::send_unit_to_region_item.address}));
  const auto items = this->calls_of(L::send_unit_to_region_item);
  EXPECT_EQ(items[0].ebp, this->unit(2));
  EXPECT_EQ(items[0].esi, this->ai(2));
  EXPECT_EQ(this->calls_of(L::try_route_unit_to_region_target)[1].esi, this->ai(9));
}

TYPED_TEST(TaskForces, MapItemTasksEndWhenTheirTerritoryHoldsNoItem) {
  using L = TypeParam;
  this->territory(5, 1);
  this->territory(6, 1);
  this->territory(7, 1);
  // Territory 5 holds an item, 6 only a structure, 7 nothing.
  this->stub(L::find_structure_or_item_in_region, {.body = [](CpuState& c) {
                                                     const u32 n = (c.esi - L::region_table) / REGION_RECORD_SIZE;
                                                     // Carry set means something was found, and AL tells
                                                     // what: 3 is an item, 1 a structure. Territory 6
                                                     // therefore answers with carry set and still must
                                                     // not count.
                                                     c.cf = n != 7;
                                                     recomp::set_al(c, n == 5 ? 3 : 1);
                                                   },
                                                   .kept = kept_registers::all & ~kept_registers::eax});
  for (const u32 n : {5u, 6u, 7u}) {
    this->set_group(n, 5, this->force(), this->region(n), 0, 1);  // flags aren't tested
  }
  // Its post has no item either, but task 4 is not checked here, so it stays.
  this->set_group(8, 4, this->force(), this->region(7), ai_group_driven, 1);  // another task
  this->run(L::check_item_guard_tasks);
  EXPECT_EQ(this->task(5), 5);
  EXPECT_EQ(this->task(6), 255);
  EXPECT_EQ(this->task(7), 255);
  EXPECT_EQ(this->task(8), 4);
  EXPECT_EQ(this->dword(this->ai(6) + AiGroupRecord::post_region), none);
  // Ending this task clears the task and the post but keeps the claim, unlike a full release,
  // which empties the claim as well.
  EXPECT_EQ(this->dword(this->ai(6) + AiGroupRecord::claim), this->force());
}

TYPED_TEST(TaskForces, AUnitWithoutAPathForThreeTurnsLosesItsTask) {
  using L = TypeParam;
  bool deferred = false;
  this->stub(L::group_has_deferred_order, {.body = [&deferred](CpuState& c) { c.cf = deferred; }});
  // Byte 20 of the group record counts the successive turns without a path.
  const auto counter = [this](u32 n) { return this->byte(this->ai(n) + 20); };
  this->member(0, 3, 1);                          // stuck
  this->member(1, 2, 1);                          // gathering: never counted
  this->member(2, 7, 1, ai_group_bound);          // code 7 watched without bit 4
  this->member(3, 3, 1, ai_group_bound);          // other codes need bit 4
  this->member(4, 3, 1);                          // a path of -1 is a path
  this->set_dword(this->unit(4) + ObjectRecord::own_path, none);
  this->member(5, 3, 1);                          // on its group's path, which is empty
  // This bit makes the unit follow its group's path, so its own path of 0x1234 must be ignored and
  // the unit counts as stuck.
  this->set_byte(this->unit(5) + ObjectRecord::side_flags, 0x20);
  this->set_dword(this->unit(5) + ObjectRecord::own_path, 0x1234);
  // One short of the limit. A gathering unit must have this reset to 0; if it were counted, it
  // would lose its task on the first turn.
  this->set_byte(this->ai(1) + 20, 2);
  for (u32 turn = 1; turn <= 2; ++turn) {
    this->run(L::release_stuck_task_units);
    EXPECT_EQ(counter(0), turn);
    EXPECT_EQ(counter(2), turn);
    EXPECT_EQ(counter(3), 0);
    EXPECT_EQ(counter(4), 0);
    EXPECT_EQ(counter(5), turn);
  }
  EXPECT_EQ(counter(1), 0);
  // The third turn takes the count from 2 to 3, which ends the task and puts the counter back to 0
  // for the next one.
  this->run(L::release_stuck_task_units);
  for (const u32 n : {0u, 2u, 5u}) {
    EXPECT_EQ(this->task(n), 255) << n;
    EXPECT_EQ(counter(n), 0) << n;
    EXPECT_EQ(this->dword(this->ai(n) + AiGroupRecord::claim), none);
  }
  EXPECT_EQ(this->task(4), 3);
  // A waiting order of the group resets the count.
  this->member(0, 3, 1);
  // Brings the count to 1 first, so the 0 checked after the next run is a real reset.
  this->run(L::release_stuck_task_units);
  deferred = true;
  this->run(L::release_stuck_task_units);
  EXPECT_EQ(counter(0), 0);
}

TYPED_TEST(TaskForces, IdleUnitsInTheItemModesAreSentToItemsUntilOneFindsNone) {
  using L = TypeParam;
  // Answers are taken from the front, one per call. An emptied list answers with carry clear, so a
  // pass that failed to stop would go on and show up as extra calls.
  std::vector<u32> found = {0, 0, 1};  // CF per call: the third finds no item
  this->stub(L::send_unit_to_nearest_item, {.body = [&found](CpuState& c) {
                                              c.cf = !found.empty() && found.front() != 0;
                                              if (!found.empty()) found.erase(found.begin());
                                            }});
  // Modes 1 and 2 are passed over without a call, so the third call belongs to unit 4. Its failure
  // ends the whole pass, not just that unit's turn.
  const u8 modes[] = {0, 1, 15, 2, 3, 16, 0};
  for (u32 n = 0; n < std::size(modes); ++n) {
    this->set_group(n, 255, none, none, ai_group_driven, 1);
    this->set_byte(this->unit(n) + ObjectRecord::mode, modes[n]);
  }
  this->set_group(10, 3, none, none, ai_group_driven, 1);  // has a task
  this->run(L::send_idle_units_to_map_items);
  std::vector<u32> sent;
  for (const auto& call : this->calls_of(L::send_unit_to_nearest_item)) sent.push_back(call.eax);
  // Modes 0, 15 and 3 go (units 0, 2, 4); unit 4 finds nothing, so 5 and 6 wait.
  EXPECT_EQ(sent, (std::vector<u32>{this->unit(0), this->unit(2), this->unit(4)}));
}

}  // namespace
}  // namespace kolv
