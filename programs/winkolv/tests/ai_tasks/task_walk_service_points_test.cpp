// The service points of the computer player's task walks and of the event
// log's playback: every walk over the 240 group records passes one per
// record it goes on from, a walk inside a walk adds its own, and each log
// entry the playback moves past is one pass.
#include <gtest/gtest.h>

#include <vector>

#include "../ai_decisions/ai_fixture.h"
#include "event_log_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 none = 0xFFFFFFFFu;
constexpr u32 walk = AI_GROUP_COUNT;

// A machine of its own for each case of a table.
template <class Fixture>
struct Fresh final : Fixture {
  void TestBody() override {}
};

// Expects the count of `walks` walks over the group table, each of which may
// pass one at its last record too.
void expect_walks(std::size_t count, u32 walks) {
  EXPECT_GE(count, walks * (walk - 1)) << walks << " walks";
  EXPECT_LE(count, walks * walk) << walks << " walks";
}

// The force of territory 3 and its members, with the unit lookups and the
// computer player's routines as stand-ins.
template <class L>
class TaskWalks : public AiHarness<L> {
 public:
  TaskWalks() {
    this->no_territories();
    this->territory(3, 0);
    for (u32 i = 0; i < AI_GROUP_COUNT; ++i) this->set_group(i, 255, none, none, 0, 0);
    this->stub(L::ai_record_unit_on_side_one, {.body = [this](CpuState& c) {
                                                 const u32 record = this->t.calls().back().eax;
                                                 c.eax = L::object_table + (record - L::ai_group_table) / 22 * OBJECT_RECORD_SIZE;
                                                 c.cf = false;
                                               },
                                               .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::ai_record_to_unit_record, {.body = [this](CpuState& c) {
                                               const u32 record = this->t.calls().back().eax;
                                               c.eax = L::group_table + (record - L::ai_group_table) / 22 * GROUP_RECORD_SIZE;
                                             },
                                             .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::release_task_unit);
    this->stub(L::group_has_deferred_order, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::find_structure_or_item_in_region, {.body = [](CpuState& c) { c.cf = false; }});
    for (const recomp::Routine r : {L::computer_player_order_pass, L::try_route_unit_to_region_target,
                                    L::computer_player_region_pass, L::send_unit_to_region_item})
      this->stub(r);
  }
  u32 force() const { return this->region(3); }
  void member(u32 index, u8 task, u32 strength) {
    this->set_group(index, task, force(), none, ai_group_driven, 1);
    this->set_dword(this->ai(index) + AiGroupRecord::strength, strength);
  }
  // The need of territory 3: 2 x side 0's strength + its worth.
  void need(u16 side_0, u32 worth) {
    this->set_word(force() + Region::side_strength, side_0);
    this->set_dword(force() + Region::worth, worth);
  }
};

template <class L>
class TaskWalkServicePoints : public ::testing::Test {};
TYPED_TEST_SUITE(TaskWalkServicePoints, Releases);

// The force's own walks: the sum, the wait, the disbanding and the trim each
// go over the whole table; a force that is never trimmed doesn't walk.
TYPED_TEST(TaskWalkServicePoints, EachWalkOfAForcePassesOnePerRecord) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    bool by_record;  // given the member's record in ESI, else the territory in EAX
    u8 flags24;
    u32 walks;
  };
  const Case cases[] = {
      {L::sum_task_force_strength, false, 0, 1},
      {L::set_task_force_waiting, false, 0, 1},
      {L::disband_task_force, false, 0, 1},
      {L::trim_task_force_surplus, true, 0, 1},
      {L::trim_task_force_surplus, true, region_home, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.routine.address << std::dec << " flags " << int{k.flags24});
    Fresh<TaskWalks<L>> h;
    h.set_byte(h.force() + Region::flags24, k.flags24);
    h.need(0, 0);
    h.member(0, 0, 1);
    h.member(7, 3, 1);
    h.member(239, 3, 1);
    if (k.by_record) {
      h.t.c.esi = h.ai(0);
    } else {
      h.t.c.eax = h.force();
    }
    const std::size_t count = count_service_points_of(h, k.routine);
    if (k.walks == 0) {
      EXPECT_EQ(count, 0u);
    } else {
      expect_walks(count, k.walks);
    }
  }
}

// The balancing walk tests each waiting member: the sum, then the trim of a
// strong force, or the wait of a short one and its disbanding when no
// recruits come.
TYPED_TEST(TaskWalkServicePoints, TheBalancingAddsTheWalksOfEachTest) {
  using L = TypeParam;
  struct Case {
    const char* what;
    bool waiting_member;
    u32 strength;
    bool no_recruits;
    u32 walks;
  };
  const Case cases[] = {
      {"nobody waits", false, 100, false, 1},
      {"strong: sum and trim", true, 100, false, 3},
      {"short: sum and wait", true, 1, false, 3},
      {"short without recruits: sum, wait and disband", true, 1, true, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<TaskWalks<L>> h;
    h.stub(L::computer_player_order_helper, {.body = [&k](CpuState& c) { c.cf = k.no_recruits; }});
    h.need(10, 30);
    h.member(4, k.waiting_member ? 0 : 3, k.strength);
    expect_walks(count_service_points_of(h, L::balance_task_forces), k.walks);
  }
}

// The three upkeep steps walk the table once, whatever the records hold.
TYPED_TEST(TaskWalkServicePoints, EachUpkeepStepPassesOnePerRecord) {
  using L = TypeParam;
  for (const recomp::Routine step : {L::run_unit_task_routines, L::check_item_guard_tasks, L::release_stuck_task_units}) {
    for (const bool members : {false, true}) {
      SCOPED_TRACE(::testing::Message() << std::hex << step.address << std::dec << " members " << members);
      Fresh<TaskWalks<L>> h;
      if (members) {
        h.member(0, 3, 1);
        h.member(100, 5, 1);
        h.member(239, 7, 1);
      }
      expect_walks(count_service_points_of(h, step), 1);
    }
  }
}

// The pipeline only calls its twelve steps one after another: it passes
// none of its own.
TYPED_TEST(TaskWalkServicePoints, ThePipelineItselfPassesNone) {
  using L = TypeParam;
  Fresh<TaskWalks<L>> h;
  for (const recomp::Routine r :
       {L::rank_candidate_regions, L::staff_scored_regions, L::balance_task_forces, L::review_held_regions,
        L::run_unit_task_routines, L::send_units_to_region_structures, L::check_item_guard_tasks,
        L::release_stuck_task_units, L::end_ai_moves_in_side_one_regions, L::find_undermanned_region,
        L::send_idle_units_to_map_items, L::advance_idle_units_to_frontier})
    h.stub(r, {.body = {}, .kept = kept_registers::none});
  EXPECT_EQ(count_service_points_of(h, L::run_unit_task_pipeline), 0u);
  EXPECT_EQ(h.t.calls().size(), 12u);
}

// ---- The event log's playback ----

template <class L>
class PlaybackServicePoints : public EventLogHarness<L> {
 public:
  PlaybackServicePoints() {
    this->put(L::event_log_state, event_log_playing);
    this->put(L::event_log_pointer, this->slot(0));
    this->put(L::game_tick, 100);
    this->put(L::director_follow_flag, 0);
    this->put(L::engaged_group_count, 0);
    for (const recomp::Routine r : {L::submit_order, L::do_panel_action_a, L::do_panel_action_b})
      this->stub(r, {.body = {}, .kept = kept_registers::none});
  }
};

template <class L>
class PlaybackStepServicePoints : public ::testing::Test {};
TYPED_TEST_SUITE(PlaybackStepServicePoints, Releases);

// Every entry that the step moves past, applied or skipped, is one pass back;
// the pass that meets the end marker or an entry not yet due returns.
TYPED_TEST(PlaybackStepServicePoints, EachEntryMovedPastIsOnePass) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 due;  // due entries of mixed kinds before the last one
    bool end_marker;
  };
  const Case cases[] = {
      {"nothing due", 0, false}, {"only the end", 0, true}, {"one order", 1, false},
      {"one of each kind", 7, true}, {"a long frame", 40, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Fresh<PlaybackServicePoints<L>> h;
    // An object whose byte +121 is 2 makes its kind-5 order skipped.
    const u32 skipped_object = 3;
    h.set_byte(L::object_table + skipped_object * OBJECT_RECORD_SIZE + 121, 2);
    for (u32 i = 0; i < k.due; ++i) {
      switch (i % 7) {
        case 0: h.entry(i, 1, 90, 2 * OBJECT_RECORD_SIZE, 10, 20, 30); break;
        case 1: h.scroll_entry(i, 100, 0, 0); break;
        case 2: h.scroll_entry(i, 100, 300, 400); break;
        case 3: h.entry(i, event_code_structure, 100, 0); break;
        case 4: h.entry(i, event_code_panel_action_a, 100); break;
        case 5: h.entry(i, event_code_panel_action_b, 100); break;
        default: h.entry(i, 5, 100, skipped_object * OBJECT_RECORD_SIZE); break;
      }
    }
    if (k.end_marker) {
      h.end_marker(k.due);
    } else {
      h.entry(k.due, 1, 101);
    }
    EXPECT_EQ(count_service_points_of(h, L::replay_due_log_entries), k.due);
    EXPECT_EQ(h.t.c.cf, k.end_marker ? 1 : 0);
    EXPECT_EQ(h.pointer(), h.slot(k.due));
  }
}

}  // namespace
}  // namespace kolv
