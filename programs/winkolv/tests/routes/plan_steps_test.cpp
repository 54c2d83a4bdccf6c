/*
 * Drives the route planner one frame at a time by putting a step address in route_step, running a
 * frame and reading which step and object bytes it leaves behind. One object, record 3, asks for a
 * route, and its mode byte picks the branch: 0 for a small object, 1 for a large one. A plan goes
 * from clearing the grid to marking the goal, to the walks and then to a finishing step, with
 * route_step carrying it between frames. Choosing the start cell and giving up a plan are also run
 * directly, without a frame.
 */
#include "routes/plan_steps.h"

#include <vector>

#include "object_actions/group_record.h"
#include "route_fixture.h"
#include "routes/route_commit.h"
#include "routes/route_planner.h"

namespace kolv::testing {
namespace {

constexpr u32 terrain_table = 0x31000000;
constexpr u32 movement_table = 0x31000100;
constexpr u32 grid = 0x32000000;

template <class L>
class PlanSteps : public RouteHarness<L> {
 public:
  static constexpr u32 object = RouteHarness<L>::record(3);
  // Leaves the planner idle beside an object that is on the map and wants a route, so the next
  // frame can pick it up. plan_running is already 1, which lets a test that jumps straight into a
  // later step see whether that step clears it.
  PlanSteps() {
    this->put(L::route_grid, grid);
    this->put(L::route_step, no_plan);
    this->put(L::route_object, object);
    this->set_dword(object + ObjectRecord::terrain_table, terrain_table);
    this->set_dword(object + RouteObject::movement_table, movement_table);
    this->set_byte(object + ObjectRecord::side_flags, route_wanted | present_on_map);
    this->set_byte(object + RouteObject::plan_running, 1);
  }
  void frame() { this->run(L::run_route_planner_step); }
  u32 step() { return this->get(L::route_step); }
};
TYPED_TEST_SUITE(PlanSteps, Releases);

TYPED_TEST(PlanSteps, APlanClearsTheGridOverThreeFramesThenMarksItsGoal) {
  using L = TypeParam;
  const u32 o = this->object;
  this->set_dword(o + RouteObject::route_start, terrain_layer<L>() + 777);
  // The grid has 128 * 128 = 16384 bytes; a non-zero fill shows how far each frame's clearing has
  // come.
  for (u32 k = 0; k < 16384; k += 4) this->set_dword(grid + k, 0x11111111);
  // Starting from another record makes the change to record 3 proof that the frame found the
  // object itself.
  this->put(L::route_object, this->record(2));
  this->frame();
  EXPECT_EQ(this->get(L::route_object), o);
  EXPECT_EQ(this->step(), L::start_route_plan.address);
  this->frame();
  EXPECT_EQ(this->get(L::route_start_cell), terrain_layer<L>() + 777);
  EXPECT_EQ(this->step(), L::route_plan_clear_2.address);
  // The first clearing frame covers rows 0 to 47, which is 48 * 128 = 6144 bytes. The dword at 47
  // * 128 + 124 is the last one inside that share and the one at 48 * 128 the first outside it.
  // The second frame stops in the same way before row 96.
  EXPECT_EQ(this->dword(grid + 47 * 128 + 124), 0u);
  EXPECT_EQ(this->dword(grid + 48 * 128), 0x11111111u);
  this->frame();
  EXPECT_EQ(this->step(), L::route_plan_clear_3.address);
  EXPECT_EQ(this->dword(grid + 95 * 128 + 124), 0u);
  EXPECT_EQ(this->dword(grid + 96 * 128), 0x11111111u);
  // Zeroed just before the last clearing frame, so the 0xFFFFFFFF found below must have been
  // written by that frame.
  this->set_dword(route_candidate_record<L>(2), 0);
  this->frame();
  EXPECT_EQ(this->step(), L::route_plan_mark_goal.address);
  EXPECT_EQ(this->dword(grid + 16380), 0u);
  EXPECT_EQ(this->dword(route_candidate_record<L>(2)), 0xFFFFFFFFu);
  // The goal line is marked with code 30 closed; a small object's walks
  // start even when no goal was found.
  u8 entry_30 = 0;
  this->stub(L::mark_goal_line, {.body = [&](CpuState& c) {
                                   // Read during the call, because the entry is 255 only while the
                                   // goal line is being marked and is 0 again once the frame ends.
                                   entry_30 = recomp::rd8(c, terrain_table + 30);
                                   c.cf = 1;
                                 },
                                 .kept = kept_registers::none});
  this->frame();
  EXPECT_EQ(entry_30, 255);
  EXPECT_EQ(this->byte(terrain_table + 30), 0);
  EXPECT_EQ(this->step(), L::run_small_walks.address);
}

TYPED_TEST(PlanSteps, ALargeObjectWithoutGoalIsGivenUp) {
  using L = TypeParam;
  const u32 o = this->object;
  this->set_byte(o + ObjectRecord::mode, 1);
  // Carry clear from mark_goal_line means that a goal was found, carry set that there was none.
  this->stub_carry(L::mark_goal_line, false);
  this->stub(L::abandon_route_plan);
  this->put(L::route_step, L::route_plan_mark_goal.address);
  this->frame();
  EXPECT_EQ(this->step(), L::run_large_walks.address);
  this->stub_carry(L::mark_goal_line, true);
  this->put(L::route_step, L::route_plan_mark_goal.address);
  this->frame();
  // One call after two frames shows that the frame with a goal made none. As the routine is a
  // stub, the cleared step and plan_running are the work of the goal step itself.
  ASSERT_EQ(this->calls_of(L::abandon_route_plan).size(), 1u);
  EXPECT_EQ(this->calls_of(L::abandon_route_plan)[0].ebp, o);
  EXPECT_EQ(this->step(), no_plan);
  EXPECT_EQ(this->byte(o + RouteObject::plan_running), 0);
}

TYPED_TEST(PlanSteps, ALargeObjectsStartCornerAlternates) {
  using L = TypeParam;
  const u32 o = this->object;
  this->set_byte(o + ObjectRecord::mode, 1);
  this->set_word(o + ObjectRecord::x, 100);
  this->set_word(o + ObjectRecord::y, 100);
  // The corner lies at 100 - 7 = 93 or 100 + 8 = 108 on both axes. 93 is in tile 5, giving 5 * 128
  // + 5 = 645; 108 is in tile 6, giving 6 * 128 + 6 = 774. The toggle flips on each call, so the
  // third call is back at 645 and leaves it at 1.
  for (u32 expected : {80u * 8 + 93 / 16, 96u * 8 + 108 / 16, 80u * 8 + 93 / 16}) {
    this->t.c.ebp = o;
    this->run(L::set_route_start_cell);
    EXPECT_EQ(this->get(L::route_start_cell), terrain_layer<L>() + expected);
    EXPECT_EQ(this->t.c.ebx, terrain_layer<L>() + expected);
  }
  EXPECT_EQ(this->byte(o + RouteObject::route_toggle), 1);
}

TYPED_TEST(PlanSteps, AFinishedPlanEndsAndANewPlanIsLookedForNextFrame) {
  using L = TypeParam;
  this->stub(L::choose_and_commit_route, {.body = {}, .kept = kept_registers::none});
  for (const recomp::Routine finish : {L::finish_small_walks, L::finish_large_walks}) {
    // The finishing step clears this byte, so the second round has to set it again.
    this->set_byte(this->object + RouteObject::plan_running, 1);
    this->put(L::route_step, finish.address);
    this->frame();
    EXPECT_EQ(this->step(), no_plan);
    EXPECT_EQ(this->byte(this->object + RouteObject::plan_running), 0);
  }
}

// With no finished walk, the first attempt is retried at once from the
// finishing step's frame; the step's own end does not run.
TYPED_TEST(PlanSteps, NoRouteOnTheFirstAttemptRetriesOnceInTheSameFrame) {
  using L = TypeParam;
  const u32 o = this->object;
  // With the candidates empty and choose_and_commit_route not stubbed, the retry comes from the
  // real commit code.
  this->run(L::clear_route_candidates);
  this->put(L::route_mark_reach, first_reach);
  this->put(L::route_step, L::finish_small_walks.address);
  this->set_dword(o + RouteObject::route_start, terrain_layer<L>() + 5);
  this->frame();
  EXPECT_EQ(this->get(L::route_mark_reach), 1);
  // The stored start cell and the second clearing step as the next one show that the start step
  // has already run within this frame.
  EXPECT_EQ(this->step(), L::route_plan_clear_2.address);
  EXPECT_EQ(this->get(L::route_start_cell), terrain_layer<L>() + 5);
  EXPECT_EQ(this->byte(o + RouteObject::plan_running), 1);

  // A large object goes back to its goal line with reach 2, on the grid as
  // it is.
  this->set_byte(o + ObjectRecord::mode, 1);
  // A marker in the grid: it would be gone if the large object's retry went through the clearing
  // steps again.
  this->set_byte(grid + 300, 7);
  this->put(L::route_mark_reach, first_reach);
  this->put(L::route_step, L::finish_large_walks.address);
  u8 reach = 0;
  this->stub(L::mark_goal_line, {.body = [&](CpuState& c) {
                                   reach = recomp::get(c, L::route_mark_reach);
                                   c.cf = 0;
                                 }});
  this->frame();
  EXPECT_EQ(reach, 2);
  EXPECT_EQ(this->step(), L::run_large_walks.address);
  EXPECT_EQ(this->byte(grid + 300), 7);
  EXPECT_EQ(this->byte(o + RouteObject::plan_running), 1);
}

TYPED_TEST(PlanSteps, GivingUpAPlanByTheObjectsGroupLink) {
  using L = TypeParam;
  const u32 o = this->object;
  constexpr u32 queued = 0x34000000;
  // The link and mode select the case; the remaining fields are the expected calls in order and
  // the expected bytes, which start as 0x48, 0x08 and 0x0F.
  struct Case {
    u8 link, mode;
    u32 queued_record;
    std::vector<u32> calls;
    u8 flags98, flags135, queued_bits;
  };
  // Link 0 or 200 with mode 0 clears bit 0x08 of flags98, and link 0 with mode 1 clears 0x40 as
  // well. Link 5 leaves flags98 alone and clears 0x08 in flags135. The two low bits of the queued
  // record go (0x0F to 0x0C) only for link 0 with mode 1, and a queued_record of 0xFFFFFFFF means
  // there is no record to touch.
  const Case cases[] = {
      {0, 0, queued, {L::release_object_paths.address, L::reset_object_state.address}, 0x40, 0x08, 0x0F},
      {5, 1, queued, {L::release_object_paths.address, L::reset_object_state.address}, 0x48, 0x00, 0x0F},
      {200,
       0,
       queued,
       {L::halt_object_in_place.address, L::release_object_paths.address, L::reset_object_state.address},
       0x40,
       0x08,
       0x0F},
      {0, 1, queued, {L::release_object_paths.address, L::reset_object_state.address}, 0x00, 0x08, 0x0C},
      {0, 1, 0xFFFFFFFFu, {L::release_object_paths.address, L::reset_object_state.address}, 0x00, 0x08, 0x0F},
  };
  for (const Case& k : cases) {
    FreshMachine<PlanSteps<L>> f;
    f.stub(L::halt_object_in_place, {.body = {}, .kept = kept_registers::none});
    f.stub(L::release_object_paths, {.body = {}, .kept = kept_registers::none});
    f.stub(L::reset_object_state, {.body = {}, .kept = kept_registers::none});
    f.set_byte(o + ObjectRecord::group_link, k.link);
    f.set_byte(o + ObjectRecord::group_index, 6);
    f.set_byte(o + ObjectRecord::mode, k.mode);
    f.set_byte(o + ObjectRecord::flags98, 0x48);
    f.set_byte(o + ObjectRecord::flags135, 0x08);
    f.set_dword(o + ObjectRecord::queued_record, k.queued_record);
    f.set_byte(queued + 23, 0x0F);
    f.t.c.ebp = o;
    f.run(L::abandon_route_plan);
    EXPECT_EQ(f.calls(), k.calls) << int(k.link);
    // The stubs keep no registers, so the routine has to have the object back in ebp before each
    // further call.
    for (const StubCall& call : f.t.calls()) EXPECT_EQ(call.ebp, o) << int(k.link);
    if (k.link == 200) {
      EXPECT_EQ(f.calls_of(L::halt_object_in_place)[0].eax, f.group(6));
    }
    EXPECT_EQ(f.byte(o + ObjectRecord::side_flags), present_on_map) << int(k.link);
    EXPECT_EQ(f.byte(o + ObjectRecord::flags98), k.flags98) << int(k.link);
    EXPECT_EQ(f.byte(o + ObjectRecord::flags135), k.flags135) << int(k.link);
    EXPECT_EQ(f.byte(queued + 23), k.queued_bits) << int(k.link);
  }
}

}  // namespace
}  // namespace kolv::testing
