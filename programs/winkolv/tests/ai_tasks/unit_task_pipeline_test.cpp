// The unit task pipeline as a call log, and the frontier advance step with
// its choice of territory per release.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "unit_tasks_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

template <class L>
class TaskPipeline : public UnitTaskHarness<L> {};
TYPED_TEST_SUITE(TaskPipeline, Releases);

TYPED_TEST(TaskPipeline, RunsTheTwelveStepsInOrder) {
  using L = TypeParam;
  const std::vector<recomp::Routine> steps = {
      L::rank_candidate_regions,    L::staff_scored_regions,          L::balance_task_forces,
      L::review_held_regions,       L::run_unit_task_routines,        L::send_units_to_region_structures,
      L::check_item_guard_tasks,    L::release_stuck_task_units,      L::end_ai_moves_in_side_one_regions,
      L::find_undermanned_region,   L::send_idle_units_to_map_items,  L::advance_idle_units_to_frontier};
  for (const recomp::Routine r : steps) this->stub(r, keeping(kept::none));
  this->run(L::run_unit_task_pipeline);
  const auto calls = this->t.calls();
  ASSERT_EQ(calls.size(), steps.size());
  for (u32 i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(calls[i].address, steps[i].address) << i;
    EXPECT_EQ(calls[i].return_address, L::run_unit_task_pipeline.address + 5 * (i + 1)) << i;
  }
  if constexpr (L::is_dos) {
    // The last call returns onto the pipeline's RET, the byte before the
    // frontier step.
    EXPECT_EQ(calls.back().return_address, L::advance_idle_units_to_frontier.address - 1);
  }
}

// Territories and units for the frontier step: `neighbours` answers the
// neighbour search, `holds` the hold-position test.
template <class L>
class Frontier : public UnitTaskHarness<L> {
 protected:
  std::map<u32, std::vector<u32>> neighbours;
  std::set<u32> holds;
  std::map<u32, u32> leaders;  // computer-player record -> unit, absent = none
  Frontier() {
    this->no_territories();
    this->stub(L::match_unit_regions, {.body = [this](CpuState& c) {
                                         const auto& list = neighbours[this->t.calls().back().esi];
                                         for (u32 k = 0; k < list.size(); ++k)
                                           recomp::wr32(c, L::neighbour_region_list + 4 * k, list[k]);
                                         recomp::put(c, L::zone_candidate_count, static_cast<u32>(list.size()));
                                       },
                                       .kept = kept::all});
    this->stub(L::unit_should_hold_position,
               {.body = [this](CpuState& c) { c.cf = holds.count(this->t.calls().back().esi) != 0; },
                .kept = kept::all});
    this->stub(L::ai_record_unit_on_side_one, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
                 const auto it = leaders.find(this->t.calls().back().eax);
                 c.cf = it == leaders.end();
                 c.eax = c.cf ? 0x99 : it->second;
               }));
    this->stub(L::submit_order, keeping(kept::none));
    this->free_all_entries();
  }
  // An idle computer-player record `i` at home in territory `home`, its unit
  // the first member of group i.
  void idle_unit(u32 i, u32 home, u8 wait = 0) {
    this->set_group(i, 255, 0x4444);
    this->set_dword(this->ai(i) + AiGroupRecord::region, this->region(home));
    this->set_byte(this->ai(i) + AiGroupRecord::wait_counter, wait);
    this->make_group(i, {static_cast<u8>(100 + i)});
    leaders[this->ai(i)] = this->object(100 + i);
  }
  u8 wait(u32 i) { return this->byte(this->ai(i) + AiGroupRecord::wait_counter); }
  u8 task(u32 i) { return this->byte(this->ai(i) + AiGroupRecord::state); }
  // The frontier order as a stub: CF and EAX chosen by the test.
  void frontier_order(bool found, u32 region) {
    this->stub(L::order_unit_to_frontier_region, keeping(kept::all & ~kept::eax, [found, region](CpuState& c) {
                 c.cf = !found;
                 c.eax = region;
               }));
  }
  void advance() {
    this->t.forget_calls();
    this->run(L::advance_idle_units_to_frontier);
  }
};
TYPED_TEST_SUITE(Frontier, Releases);

TYPED_TEST(Frontier, AnIdleUnitBehindTheFrontAdvancesOnTheSecondTurn) {
  using L = TypeParam;
  for (u32 r = 0; r < 3; ++r) this->territory(r, 1);
  this->neighbours[this->region(0)] = {this->region(1), this->region(2)};
  this->idle_unit(4, 0);
  this->frontier_order(true, this->region(2));
  this->advance();
  EXPECT_EQ(this->wait(4), 1);
  EXPECT_EQ(this->task(4), 255);
  EXPECT_TRUE(this->calls_of(L::order_unit_to_frontier_region).empty());
  this->advance();
  const auto orders = this->calls_of(L::order_unit_to_frontier_region);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].ebp, this->object(104));
  EXPECT_EQ(this->wait(4), 0);
  EXPECT_EQ(this->task(4), 10);
  EXPECT_EQ(this->dword(this->ai(4) + AiGroupRecord::claim), this->region(2));
  // Now it has a task: the counter stays cleared.
  this->set_byte(this->ai(4) + AiGroupRecord::wait_counter, 5);
  this->advance();
  EXPECT_EQ(this->wait(4), 0);
}

TYPED_TEST(Frontier, WhoWaitsAndWhoDoesNot) {
  using L = TypeParam;
  this->territory(0, 1);
  this->territory(1, 0);
  this->territory(2, 1);
  this->neighbours[this->region(0)] = {this->region(2), this->region(1)};  // at the front
  this->idle_unit(1, 0, 1);
  this->idle_unit(2, 2, 1);  // no neighbours at all: behind the front
  this->idle_unit(3, 2, 1);  // the group holds a point of its own
  this->set_byte(this->group(3) + GroupRecord::target_set, 1);
  this->idle_unit(5, 2, 1);  // an order of its group is waiting
  this->set_entry(17, 5, 30);
  this->idle_unit(6, 2, 7);  // not live
  this->set_byte(this->ai(6) + AiGroupRecord::active, 0);
  this->idle_unit(7, 2, 7);  // not taking part
  this->set_byte(this->ai(7) + AiGroupRecord::flags, ai_group_bound);
  this->frontier_order(false, 0);
  this->advance();
  EXPECT_EQ(this->wait(1), 0);
  EXPECT_EQ(this->wait(2), 2);  // no territory found: keeps counting
  EXPECT_EQ(this->wait(3), 1);
  EXPECT_EQ(this->wait(5), 0);
  EXPECT_EQ(this->wait(6), 7);
  EXPECT_EQ(this->wait(7), 7);
  const auto orders = this->calls_of(L::order_unit_to_frontier_region);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].ebp, this->object(102));
  EXPECT_EQ(this->task(2), 255);
  // The leader lookups: only for the records behind the front.
  EXPECT_EQ(this->calls_of(L::ai_record_unit_on_side_one).size(), 3u);
}

TYPED_TEST(Frontier, AGroupWithoutASideOneLeaderEndsTheTurn) {
  this->territory(0, 1);
  this->idle_unit(1, 0, 0);
  this->idle_unit(2, 0, 0);
  this->idle_unit(3, 0, 0);
  this->leaders.erase(this->ai(2));
  this->frontier_order(true, this->region(0));
  this->advance();
  EXPECT_EQ(this->wait(1), 1);
  EXPECT_EQ(this->wait(2), 0);
  EXPECT_EQ(this->wait(3), 0);  // not reached
}

TYPED_TEST(Frontier, TheCounterWrapsAt255) {
  using L = TypeParam;
  this->territory(0, 1);
  this->idle_unit(1, 0, 255);
  this->frontier_order(true, this->region(0));
  this->advance();
  EXPECT_EQ(this->wait(1), 0);
  EXPECT_EQ(this->task(1), 255);
  EXPECT_TRUE(this->calls_of(L::order_unit_to_frontier_region).empty());
}

// The choice of the territory and the order.
template <class L>
class FrontierOrder : public Frontier<L> {
 protected:
  u32 esi_before = 0x5151, ecx_before = 0x6161;
  // Runs the choice for unit 100; true when it found a territory.
  bool choose() {
    this->t.forget_calls();
    this->t.c.ebp = this->object(100);
    this->t.c.esi = esi_before;
    this->t.c.ecx = ecx_before;
    this->run(L::order_unit_to_frontier_region);
    EXPECT_EQ(this->t.c.esi, esi_before);
    EXPECT_EQ(this->t.c.ecx, ecx_before);
    return this->t.c.cf == 0;
  }
  void expect_order_to(u32 region_index, u8 tile_x, u8 tile_y) {
    const auto orders = this->calls_of(L::submit_order);
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(this->get(L::order_object), this->object(100));
    EXPECT_EQ(this->get(L::order_code), 1);
    EXPECT_EQ(this->get(L::order_args_x), tile_x * 16 + 8);
    EXPECT_EQ(this->get(L::order_args_y), tile_y * 16 + 8);
    EXPECT_EQ(this->get(L::order_args_z), 0);
    EXPECT_EQ(this->t.c.eax, this->region(region_index));
  }
  // Own territories 0-5 (0 a start zone, 1 holding the unit, 2 without
  // neighbours, 3 inside), 4 and 5 on the front; foreign 10-12.
  void map() {
    this->territory(0, 1, 0x01, 1, 1);
    for (u32 r = 1; r <= 5; ++r) this->territory(r, 1, 0, static_cast<u8>(r), static_cast<u8>(20 + r));
    for (u32 r = 10; r <= 12; ++r) this->territory(r, r == 12 ? 0 : 2, 0, static_cast<u8>(r), static_cast<u8>(30 + r));
    this->territory(13, 1, 0x02, 1, 1);
    const auto at = [this](u32 i) { return this->region(i); };
    this->neighbours[at(0)] = {at(10)};
    this->neighbours[at(1)] = {at(10)};
    this->neighbours[at(3)] = {at(4), at(5)};
    this->neighbours[at(4)] = {at(3), at(10), at(11)};
    this->neighbours[at(5)] = {at(11), at(12), at(3)};
    this->neighbours[at(13)] = {at(12)};
    this->holds = {at(1)};
  }
};
TYPED_TEST_SUITE(FrontierOrder, Releases);

TYPED_TEST(FrontierOrder, TheFirstFrontTerritoryOrADrawnForeignOne) {
  using L = TypeParam;
  this->map();
  this->stub(L::random_between, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0x77770001u; }));
  ASSERT_TRUE(this->choose());
  const auto draws = this->calls_of(L::random_between).size();
  if constexpr (L::is_dos) {
    // The own territory 4, the first in table order on the front.
    this->expect_order_to(4, 4, 24);
    EXPECT_EQ(draws, 0u);
  } else {
    // Candidates 10, 11, 12 (each once), drawn from 0..2: the second.
    this->expect_order_to(11, 11, 41);
    ASSERT_EQ(draws, 1u);
    EXPECT_EQ(this->calls_of(L::random_between)[0].ecx, 2u);
    EXPECT_EQ(this->get(L::frontier_candidate_count), 3u);
    EXPECT_EQ(this->get(L::frontier_candidate_pointer), L::frontier_candidates + 12);
    for (u32 k = 0; k < 3; ++k) EXPECT_EQ(this->dword(L::frontier_candidates + 4 * k), this->region(10 + k));
  }
  // The hold test sees every own candidate territory, and in the Windows
  // release every foreign neighbour of one too.
  std::vector<u32> asked;
  for (const auto& call : this->calls_of(L::unit_should_hold_position)) asked.push_back(call.esi);
  const auto at = [this](u32 i) { return this->region(i); };
  if constexpr (L::is_dos)
    EXPECT_EQ(asked, (std::vector<u32>{at(1), at(2), at(3), at(4)}));
  else
    EXPECT_EQ(asked, (std::vector<u32>{at(1), at(2), at(3), at(4), at(10), at(11), at(5), at(11), at(12)}));
}

TYPED_TEST(FrontierOrder, WindowsDrawsOnlyAmongTwoOrMore) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    this->map();
    const auto at = [this](u32 i) { return this->region(i); };
    this->holds = {at(1), at(10), at(11)};  // only 12 is left
    this->script_random({});
    ASSERT_TRUE(this->choose());
    this->expect_order_to(12, 12, 42);
    EXPECT_EQ(this->random_draws, 0u);
    // Two candidates: the range asked for is 0..1, EBX and ECX kept around it.
    this->holds = {at(1), at(10)};
    this->script_random({0});
    this->stub(L::random_between, keeping(kept::all & ~kept::eax & ~kept::ebx & ~kept::ecx,
                                          [](CpuState& c) { c.eax = 0xAAAA0000u; }));
    ASSERT_TRUE(this->choose());
    const auto draws = this->calls_of(L::random_between);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].ebx, 0u);
    EXPECT_EQ(draws[0].ecx, 1u);
    this->expect_order_to(11, 11, 41);
  }
}

TYPED_TEST(FrontierOrder, NoFrontTerritoryNoOrder) {
  using L = TypeParam;
  this->map();
  const auto at = [this](u32 i) { return this->region(i); };
  this->neighbours[at(4)] = {at(3)};
  this->neighbours[at(5)] = {at(3)};
  this->script_random({});
  EXPECT_FALSE(this->choose());
  EXPECT_TRUE(this->calls_of(L::submit_order).empty());
  EXPECT_EQ(this->random_draws, 0u);
}

}  // namespace
}  // namespace kolv
