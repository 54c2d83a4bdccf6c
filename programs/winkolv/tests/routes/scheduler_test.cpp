/*
 * Tests the per-frame scheduler that gives one object at a time the route planner, and the fills
 * that clear its tables. With no plan under way, a run searches the object records for a route
 * request and only stores the object and the first step; a later run calls that step. A plan
 * spread over frames keeps its registers in a save area, which the scheduler loads before a step
 * and writes after it. Around the step it also patches the object's terrain and movement tables,
 * so the stubs read those tables from inside the step.
 */
#include "routes/scheduler.h"

#include <vector>

#include "object_actions/group_record.h"
#include "route_fixture.h"
#include "routes/route_planner.h"

namespace kolv::testing {
namespace {

template <class L>
class RouteScheduler : public RouteHarness<L> {
 public:
  // Overwrites the whole flag byte, so an asking object also has side bits of 0.
  void ask(u16 id) { this->set_byte(this->record(id) + ObjectRecord::side_flags, route_wanted); }
  // Leaves the scheduler without a plan but with `id` as the last object planned, which is where
  // the next search sets out from.
  void idle_from(u16 id) {
    this->put(L::route_step, no_plan);
    this->put(L::route_object, this->record(id));
  }
};
TYPED_TEST_SUITE(RouteScheduler, Releases);

TYPED_TEST(RouteScheduler, RequestsAreServedInTurnAroundTheTable) {
  using L = TypeParam;
  this->ask(3);
  this->ask(8);
  struct Case {
    u16 after;
    u16 picked;
  };
  // From 5 the next asking object is 8, from 8 it is 3 round the end, and
  // from 3 it is 8: an earlier request waits for its turn.
  for (const Case& k : {Case{5, 8}, Case{8, 3}, Case{3, 8}, Case{240, 3}}) {
    // Needed for each case, since the run before stored a first step and would make this one
    // execute it instead of searching. The requests themselves stay set: picking an object does
    // not clear its flag.
    this->idle_from(k.after);
    this->put(L::route_mark_reach, 2);
    this->run(L::run_route_planner_step);
    EXPECT_EQ(this->get(L::route_object), this->record(k.picked)) << k.after;
    EXPECT_EQ(this->get(L::route_step), L::start_route_plan.address);
    EXPECT_EQ(this->get(L::route_mark_reach), first_reach);
  }
  EXPECT_TRUE(this->calls().empty());  // the plan's first step runs in the next frame
}

TYPED_TEST(RouteScheduler, TheLastPlannedObjectIsLookedAtLastAndNoRequestChangesNothing) {
  using L = TypeParam;
  this->ask(8);
  // Object 8 is both the last planned and the only one asking, so the search has to go the whole
  // way round before it finds it.
  this->idle_from(8);
  this->run(L::run_route_planner_step);
  EXPECT_EQ(this->get(L::route_object), this->record(8));
  EXPECT_EQ(this->get(L::route_step), L::start_route_plan.address);
  this->set_byte(this->record(8) + ObjectRecord::side_flags, 0);
  this->idle_from(8);
  this->run(L::run_route_planner_step);
  EXPECT_EQ(this->get(L::route_object), this->record(8));
  EXPECT_EQ(this->get(L::route_step), no_plan);
  // No plan object yet: the search starts at the first record.
  this->ask(1);
  this->ask(2);
  // The previous run left route_step at no_plan, so clearing the object alone is enough to make
  // this run search.
  this->put(L::route_object, 0);
  this->run(L::run_route_planner_step);
  EXPECT_EQ(this->get(L::route_object), this->record(1));
}

TYPED_TEST(RouteScheduler, AStepFindsTheRegistersThePreviousStepLeft) {
  using L = TypeParam;
  constexpr u32 terrain = 0x31000000, movement = 0x31000100;
  const u32 object = this->record(4);
  this->put(L::route_object, object);
  this->put(L::route_step, L::start_route_plan.address);
  this->set_dword(object + ObjectRecord::terrain_table, terrain);
  this->set_dword(object + RouteObject::movement_table, movement);
  // The low two bits give side 2, which makes 24 + 2 = 26 the object's own code.
  this->set_byte(object + ObjectRecord::side_flags, route_wanted | 2);
  this->set_byte(object + ObjectRecord::mode, 1);
  this->set_byte(object + ObjectRecord::group_index, 7);
  // Each entry gets its own value, so a patched entry can be told from an untouched one: code 27
  // stays 0x40 + 27 = 0x5B in the terrain table and 0x7B in the movement table.
  for (u32 code = 24; code <= 28; ++code) {
    this->set_byte(terrain + code, 0x40 + code);
    this->set_byte(movement + code, 0x60 + code);
  }
  // The seven slots are in the order EAX, EBX, ECX, EDX, ESI, EDI, EBP, which the comparisons
  // below follow.
  for (u32 k = 0; k < 7; ++k) this->set_dword(L::route_register_save_area + 4 * k, 0xA0 + k);
  std::vector<u8> seen_terrain, seen_movement;
  u32 frame = 0;
  this->stub(L::start_route_plan, {.body =
                                       [&](CpuState& c) {
                                         for (u32 code = 24; code <= 28; ++code) {
                                           seen_terrain.push_back(recomp::rd8(c, terrain + code));
                                           seen_movement.push_back(recomp::rd8(c, movement + code));
                                         }
                                         // The step's own results, for the next frame.
                                         c.eax = 0xB0 + frame, c.ebx = 0xB1, c.ecx = 0xB2, c.edx = 0xB3;
                                         c.esi = 0xB4, c.edi = 0xB5, c.ebp = 0xB6;
                                         ++frame;
                                       },
                                   .kept = kept_registers::none});
  // With the registers poisoned, the values the first step receives can only have come from the
  // save area.
  this->t.poison_registers();
  this->run(L::run_route_planner_step);
  // The stub leaves route_step alone, so the same step runs again and must find what it returned
  // the first time.
  this->run(L::run_route_planner_step);
  const auto calls = this->calls_of(L::start_route_plan);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(std::vector<u32>(
                {calls[0].eax, calls[0].ebx, calls[0].ecx, calls[0].edx, calls[0].esi, calls[0].edi, calls[0].ebp}),
            std::vector<u32>({0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}));
  EXPECT_EQ(std::vector<u32>(
                {calls[1].eax, calls[1].ebx, calls[1].ecx, calls[1].edx, calls[1].esi, calls[1].edi, calls[1].ebp}),
            std::vector<u32>({0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6}));
  // The second step returned 0xB0 + 1 in EAX, and that is saved as well.
  EXPECT_EQ(this->dword(L::route_register_save_area), 0xB1u);
  EXPECT_EQ(this->get(L::current_group_record), group_record<L>(7));
  // During a step: the other sides' codes 24 and 25 block, the own side's
  // code is open, and code 28 is open for a mode-1 object; the movement
  // table has the terrain table's entries 24 and 25.
  EXPECT_EQ(std::vector<u8>(seen_terrain.begin(), seen_terrain.begin() + 5), (std::vector<u8>{255, 255, 0, 0x5B, 0}));
  // Each run adds five reads, and only those of the first are compared. Entries 26 to 28 keep
  // their own values here, although the terrain table has 26 and 28 open.
  EXPECT_EQ(std::vector<u8>(seen_movement.begin(), seen_movement.begin() + 5),
            (std::vector<u8>{255, 255, 0x7A, 0x7B, 0x7C}));
  // Between steps: the terrain table stays patched with code 28 closed, the
  // movement table is as it was.
  for (u32 code = 24; code <= 28; ++code) EXPECT_EQ(this->byte(movement + code), 0x60 + code) << code;
  EXPECT_EQ(this->byte(terrain + 26), 0);
  EXPECT_EQ(this->byte(terrain + 28), 255);
}

TYPED_TEST(RouteScheduler, KindsThatNeverCrossKeepCode28ClosedInEveryMode) {
  using L = TypeParam;
  constexpr u32 terrain = 0x31000000, movement = 0x31000100;
  const u32 object = this->record(4);
  this->put(L::route_object, object);
  this->put(L::route_step, L::start_route_plan.address);
  this->set_dword(object + ObjectRecord::terrain_table, terrain);
  this->set_dword(object + RouteObject::movement_table, movement);
  struct Case {
    u8 kind, mode, entry;
  };
  // Kinds 32, 34, 36 and 38 stay closed in a mode that opens the entry for kind 33. Kind 33 in
  // mode 2 follows two open cases, so it also shows that the entry is set anew for each step.
  for (const Case& k : {Case{34, 1, 255}, Case{32, 3, 255}, Case{36, 1, 255}, Case{38, 3, 255}, Case{33, 1, 0},
                        Case{33, 3, 0}, Case{33, 2, 255}, Case{0, 0, 255}}) {
    this->set_byte(object + ObjectRecord::kind, k.kind);
    this->set_byte(object + ObjectRecord::mode, k.mode);
    u8 seen = 0;
    // The entry has to be read during the step, because code 28 is closed again once the step
    // returns.
    this->stub(L::start_route_plan, {.body = [&](CpuState& c) { seen = recomp::rd8(c, terrain + 28); }});
    this->run(L::run_route_planner_step);
    EXPECT_EQ(seen, k.entry) << int(k.kind) << " " << int(k.mode);
  }
}

TYPED_TEST(RouteScheduler, TheFillsClearMarkerBandsAndTheCandidates) {
  using L = TypeParam;
  constexpr u32 grid = 0x32000000;
  this->put(L::route_grid, grid);
  // EDI is an offset into the grid, not an address. The fill covers the 2048 bytes from here to
  // 4095, which is 16 rows of 128 cells, and the dwords at 2044 and 4096 must stay 0.
  this->t.c.edi = 2048;
  this->t.c.eax = 0x01020304;
  this->run(L::fill_marker_rows);
  EXPECT_EQ(this->t.c.edi, 4096u);
  EXPECT_EQ(this->dword(grid + 2048), 0x01020304u);
  EXPECT_EQ(this->dword(grid + 4092), 0x01020304u);
  EXPECT_EQ(this->dword(grid + 2044), 0u);
  EXPECT_EQ(this->dword(grid + 4096), 0u);
  this->run(L::clear_route_candidates);
  // The clear writes 400 bytes of 0xFF, and EDI ends just past them.
  EXPECT_EQ(this->t.c.edi, L::route_candidate_table + 400);
  EXPECT_EQ(this->t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->dword(L::route_candidate_table + 396), 0xFFFFFFFFu);
  EXPECT_EQ(this->dword(L::route_candidate_table + 400), 0u);
}

}  // namespace
}  // namespace kolv::testing
