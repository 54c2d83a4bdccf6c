/*
 * Runs the routines behind an object's orders one at a time on an emulated CPU and checks
 * registers, guest memory and the order of calls. Three fixtures build the scenes: an object sent
 * to a point, an object whose named target must be kept or dropped, and a group whose leader
 * passes its order on. Their callees are stubs that log the call and, where needed, return a carry
 * or a value held in the fixture, so a test steers a branch by changing a member before the run.
 * Results come back mostly in the carry flag, whose sense differs between routines.
 */
#include <algorithm>
#include <vector>

#include "object_actions/group_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"
#include "object_orders/target_references.h"
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd8;
using testing::OrdersScene;

// The moving object is id 2 (index 1), mode 1, kind 38, leader of group 3.
template <class L>
class MoveTowards : public OrdersScene<L> {
 public:
  // Guest address used as the queued record; its byte 23 holds the marks the direct move changes.
  static constexpr u32 queued = 0x200000;
  // Starts with no free path node, so each test frees exactly the ones it wants found.
  MoveTowards() {
    this->make_object(2, 0, 38, 1);
    this->join(2, 3, 255);
    this->set_dword(this->record(2) + ObjectRecord::queued_record, queued);
    this->set_byte(queued + 23, 0xFE);
    // A node is 8 bytes: two words for the point, then a dword that is 0xFFFFFFFF while the node
    // is free. The loop goes one node past the searched part, so that the node just outside it is
    // also known to be taken.
    for (u32 k = 0; k < searched_path_nodes + 1; ++k) this->set_dword(L::path_nodes + k * 8 + 4, 0);
    for (const recomp::Routine r : {L::update_object_action_state, L::release_object_paths, L::find_object_by_cell_entry,
                                    L::plan_route_step, L::start_object_path})
      this->stub(r, {.body = {}, .kept = kept::all});
    // Stands in for the routine that leaves a raw step word at offset 72, which the caller then
    // scales. The value is read at call time, so a test can change it between moves.
    this->stub(L::start_move_to_point, {.body = [this](CpuState&) { this->set_word(this->record(2) + 72, step); },
                                        .kept = kept::ebp});
  }
  // Sends the object to (300, 400): the record goes in ebp and the point in eax and ebx.
  void move() {
    this->t.c.ebp = this->record(2);
    this->t.c.eax = 300;
    this->t.c.ebx = 400;
    this->run(L::move_object_towards_point);
  }
  // Writes the four fields that decide between doing nothing, planning a route and moving
  // directly.
  void set(u8 link, u8 flags103, u8 countdown, u8 flags111) {
    this->set_byte(this->record(2) + ObjectRecord::group_link, link);
    this->set_byte(this->record(2) + ObjectRecord::flags103, flags103);
    this->set_byte(this->record(2) + OrderFields::action_countdown, countdown);
    this->set_byte(this->record(2) + OrderFields::flags111, flags111);
  }
  u16 step = 0;
};

TYPED_TEST_SUITE(MoveTowards, Releases);

// Compares the whole call list for each row, so an extra call or a changed order fails as well as
// a wrong branch.
TYPED_TEST(MoveTowards, BranchByLeaderCheckAndReplan) {
  using L = TypeParam;
  struct Case {
    u8 link, flags103, countdown, flags111;
    int branch;  // 0 nothing, 1 route, 2 direct
    u8 state;
  };
  // Link 255 marks a leader. A running countdown holds a leader back unless bit 0x80 of flags103
  // is set; then bit 0x10 of flags111 picks the route over the direct move. A follower moves
  // directly even with the countdown at 5.
  const Case cases[] = {
      {255, 0, 5, 0, 0, 0},        // a busy leader without a check
      {255, 0, 0, 0, 1, 60},       // a leader: a route
      {255, 0x80, 5, 0, 2, 9},     // a pending check without re-plan: direct
      {255, 0x80, 5, 0x10, 1, 60}, // with re-plan: a route
      {3, 0, 5, 0, 2, 9},          // a follower
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    // A planned route claims the node, so node 0 has to be freed again for each row.
    this->set_dword(L::path_nodes + 4, 0xFFFFFFFF);
    this->set(k.link, k.flags103, k.countdown, k.flags111);
    this->set_byte(this->record(2) + ObjectRecord::state, 0);
    this->move();
    const std::vector<u32> route = this->addresses({L::update_object_action_state, L::release_object_paths,
                                                    L::find_object_by_cell_entry, L::plan_route_step,
                                                    L::start_object_path});
    const std::vector<u32> direct = this->addresses({L::update_object_action_state, L::start_move_to_point});
    EXPECT_EQ(this->calls(), k.branch == 0 ? std::vector<u32>{} : k.branch == 1 ? route : direct) << int(k.link);
    EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::state), k.state) << int(k.link);
    if (k.branch != 0) {
      EXPECT_EQ(this->byte(this->record(2) + OrderFields::moving_on_order), 1);
      // No row sets bit 0x80 of flags111 beforehand, so finding it here means the move set it.
      EXPECT_NE(this->byte(this->record(2) + OrderFields::flags111) & 0x80, 0);
    }
  }
}

TYPED_TEST(MoveTowards, TheRouteTakesTheLowestFreeNode) {
  using L = TypeParam;
  this->set(255, 0, 0, 0);
  // Two free nodes, so the test can tell the lowest from just any: 7 must be claimed and 9 must
  // stay free.
  this->set_dword(L::path_nodes + 7 * 8 + 4, 0xFFFFFFFF);
  this->set_dword(L::path_nodes + 9 * 8 + 4, 0xFFFFFFFF);
  this->move();
  const u32 node = L::path_nodes + 7 * 8;
  EXPECT_EQ(this->word(node), 300);
  EXPECT_EQ(this->word(node + 2), 400);
  // Zero in place of 0xFFFFFFFF takes the node out of the free ones before the route is planned
  // through it.
  EXPECT_EQ(this->dword(node + 4), 0u);
  EXPECT_EQ(this->dword(L::path_nodes + 9 * 8 + 4), 0xFFFFFFFFu);
  EXPECT_EQ(this->calls_of(L::find_object_by_cell_entry)[0].eax, node);
  const auto plan = this->calls_of(L::plan_route_step)[0];
  EXPECT_EQ(plan.esi, node);
  // The planner gets both the node and the address of the dword behind its point.
  EXPECT_EQ(plan.ebx, node + 4);
  EXPECT_EQ(plan.ecx, 19u);
  EXPECT_EQ(plan.eax, 300u);

  // Past the first 4800 nodes nothing is free: the paths stay released.
  this->t.forget_calls();
  this->set_dword(node + 4, 0);
  this->set_dword(L::path_nodes + 9 * 8 + 4, 0);
  // The first index outside the search. It is free, yet must not be taken, so the move ends after
  // releasing the old paths and the state stays 0.
  this->set_dword(L::path_nodes + searched_path_nodes * 8 + 4, 0xFFFFFFFF);
  this->set_byte(this->record(2) + ObjectRecord::state, 0);
  this->move();
  EXPECT_EQ(this->calls(), this->addresses({L::update_object_action_state, L::release_object_paths}));
  EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::state), 0);
}

TYPED_TEST(MoveTowards, TheDirectStepWordAndTheQueuedMarks) {
  using L = TypeParam;
  this->set(0, 0, 0, 0);
  // The word is divided by 16 without sign and raised to at least 1: 15 gives 0 and so 1, 32 gives
  // 2, and 0xFFF0 gives 0xFFF rather than a negative step.
  const std::pair<u16, u16> steps[] = {{0, 1}, {15, 1}, {16, 1}, {32, 2}, {0xFFF0, 0xFFF}};
  for (const auto& [before, after] : steps) {
    this->step = before;
    // Restored for each step, since every move changes the marks: 0xFE becomes 0xFD, with bit 0
    // set and bit 1 clear.
    this->set_byte(TestFixture::queued + 23, 0xFE);
    this->move();
    EXPECT_EQ(this->word(this->record(2) + 72), after) << before;
    EXPECT_EQ(this->byte(TestFixture::queued + 23), 0xFD);
  }
  // Without a queued record: the state, and the scratch record in Windows.
  for (const u32 none : {0u, 0xFFFFFFFFu}) {
    this->set_dword(this->record(2) + ObjectRecord::queued_record, none);
    this->set_byte(this->record(2) + ObjectRecord::kind, 24);
    // The scratch record exists only for the Windows layout, so the access must be compiled out
    // for DOS, not just skipped at run time.
    if constexpr (!L::is_dos) this->set_byte(L::scratch_queued_record + 23, 2);
    this->move();
    EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::state), 53);
    if constexpr (!L::is_dos) { EXPECT_EQ(this->byte(L::scratch_queued_record + 23), 1); }
  }
  // Another mode: no state, no marks.
  this->set_byte(this->record(2) + ObjectRecord::mode, 2);
  this->set_dword(this->record(2) + ObjectRecord::queued_record, TestFixture::queued);
  this->set_byte(TestFixture::queued + 23, 0xFE);
  this->set_byte(this->record(2) + ObjectRecord::state, 0);
  this->move();
  EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::state), 0);
  EXPECT_EQ(this->byte(TestFixture::queued + 23), 0xFE);
}

// The upkeep of object id 2's target: object id 6 of side 1 (index 5).
template <class L>
class TargetUpkeep : public OrdersScene<L> {
 public:
  // The object stands at (100, 200) and names the target by index 5, not by id 6. The target is 30
  // pixels across and 40 down from it, which makes the squared distance easy to follow.
  TargetUpkeep() {
    this->make_object(2, 0, 1, 3);
    this->make_object(6, 1);
    this->place_object(6, 1, 130, 240);
    this->place_object(2, 0, 100, 200);
    this->set_word(this->record(2) + TargetNaming::tag, 5);
    for (const recomp::Routine r : {L::raise_group_member_skill, L::run_action_sequence, L::release_object_paths,
                                    L::reset_object_state, L::dispatch_object_state})
      this->stub(r, {.body = {}, .kept = kept::ebp});
    // Carry set means that the line is blocked. Both sight routines share one member, so a test
    // needn't know which of them a routine calls.
    this->stub(L::check_line_of_sight, {.body = [this](CpuState& c) { c.cf = blocked; }, .kept = kept::ebp | kept::esi});
    this->stub(L::check_line_of_sight_between_objects,
               {.body = [this](CpuState& c) { c.cf = blocked; }, .kept = kept::ebp | kept::esi});
    this->stub(L::find_structure_at_point, {.body = [this](CpuState& c) {
                                              // Noted during the call, because the caller sets the
                                              // flag only around the lookup and it is 0 again by
                                              // the time a test could read it.
                                              structure_flag_seen = recomp::get(c, L::include_type_two_structures);
                                              c.cf = on_structure;
                                            },
                                            .kept = kept::ebp});
    // Reports like the real check is used: the distance in al, and carry from 32 tiles on.
    this->stub(L::is_object_within_32_tiles, {.body = [this](CpuState& c) {
                                                c.cf = tiles >= 32;
                                                recomp::set_al(c, tiles);
                                              },
                                              .kept = kept::ebp});
  }
  // Returns the carry flag, whose meaning depends on the routine: target lost, goal in reach and
  // sight, or target dropped.
  bool step(recomp::Routine r) {
    this->t.forget_calls();
    this->t.c.ebp = this->record(2);
    this->run(r);
    return this->t.c.cf;
  }
  bool blocked = false, on_structure = false;
  u8 tiles = 2, structure_flag_seen = 0;
};

TYPED_TEST_SUITE(TargetUpkeep, Releases);

// Losing a target runs four calls in a fixed order, ending with a new dispatch of the object's
// state. A target that is still there causes no call at all.
TYPED_TEST(TargetUpkeep, ALostTargetStopsAndRedispatches) {
  using L = TypeParam;
  const std::vector<u32> stop = this->addresses({L::run_action_sequence, L::release_object_paths,
                                                 L::reset_object_state, L::dispatch_object_state});
  EXPECT_FALSE(this->step(L::validate_target_and_retarget));
  EXPECT_TRUE(this->calls().empty());

  this->set_byte(this->record(6) + ObjectRecord::side_flags, 0);  // gone
  for (const u8 pending : {u8{0}, u8{0x80}}) {
    this->set_byte(this->record(2) + ObjectRecord::flags103, pending | 1);
    EXPECT_TRUE(this->step(L::validate_target_and_retarget));
    // The skill is raised once for the lost target and once more when a check was pending, ahead
    // of the stop calls.
    std::vector<u32> expected(pending ? 2 : 1, L::raise_group_member_skill.address);
    expected.insert(expected.end(), stop.begin(), stop.end());
    EXPECT_EQ(this->calls(), expected);
    // Only the pending bit 0x80 is cleared; the low bit set above must survive.
    EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::flags103), 1);
  }
  // Action 12 and a point goal keep whatever they name.
  this->set_byte(this->record(2) + ObjectRecord::action_sequence, 12);
  // The target is still gone here, so a clear carry shows that action 12 skips the test rather
  // than passing it.
  EXPECT_FALSE(this->step(L::validate_target_and_retarget));
  this->set_byte(this->record(2) + ObjectRecord::action_sequence, 0);
  this->set_word(this->record(2) + TargetNaming::tag, no_target_object);
  EXPECT_FALSE(this->step(L::validate_target_and_retarget));
  EXPECT_TRUE(this->calls().empty());
}

TEST(TargetUpkeepWin, AnAlliedTargetRaisesNoSkillWithoutACheck) {
  TargetUpkeep<Win> f;
  f.put(Win::game_mode, 1);
  // Entry for side 1 against side 0 in a table with four entries to a row; 0 makes the two allied.
  // The target still exists, so the relation alone makes it invalid.
  f.set_byte(Win::side_relation_table + 1 * 4 + 0, 0);
  for (const u8 pending : {u8{0}, u8{0x80}}) {
    f.set_byte(f.record(2) + ObjectRecord::flags103, pending);
    EXPECT_TRUE(f.step(Win::validate_target_and_retarget));
    // One call fewer than for a target that is gone: none without a pending check, one with it.
    EXPECT_EQ(f.calls_of(Win::raise_group_member_skill).size(), pending ? 1u : 0u);
  }
}

TYPED_TEST(TargetUpkeep, GoalsInReachAndSight) {
  using L = TypeParam;
  // Target at (130, 240): d = 900 + 1600 = 2500; reach 8 -> 56² = 3136.
  this->set_byte(this->record(2) + OrderFields::weapon_range, 8);
  EXPECT_TRUE(this->step(L::check_goal_in_range_and_sight));
  EXPECT_EQ(this->t.c.esi, this->record(6));
  // For an object goal the line runs from the target in eax and ebx to the object in ecx and edx.
  const auto line = this->calls_of(L::check_line_of_sight)[0];
  EXPECT_EQ(line.eax & 0xFFFF, 130u);
  EXPECT_EQ(line.ebx & 0xFFFF, 240u);
  EXPECT_EQ(line.ecx & 0xFFFF, 100u);
  EXPECT_EQ(line.edx & 0xFFFF, 200u);
  this->blocked = true;
  EXPECT_FALSE(this->step(L::check_goal_in_range_and_sight));
  this->blocked = false;
  // Straight down by 56 pixels, so the squared distance equals the limit. The comparison is
  // strict, and it comes before the sight check, which is therefore not called.
  this->place_object(6, 1, 100, 256);  // d = 3136: at the reach, out of it
  EXPECT_FALSE(this->step(L::check_goal_in_range_and_sight));
  EXPECT_TRUE(this->calls_of(L::check_line_of_sight).empty());

  // A point goal, from and to the points 8 pixels in.
  this->set_word(this->record(2) + TargetNaming::tag, no_target_object);
  // The point (120, 180) is 20 pixels away on each axis, so its squared distance of 800 is well
  // within 3136.
  this->set_word(this->record(2) + TargetNaming::value, 120);
  this->set_word(this->record(2) + TargetNaming::goal_y, 180);
  for (const bool structure : {false, true}) {
    this->on_structure = structure;
    // A marker that shows whether the routine switched tables: without a structure it is still in
    // place during the sight check, and with one the table for looking over structures is. Both
    // ways end with the normal table.
    this->put(L::sight_table_pointer, 0x1234);
    u32 pointer_at_line = 0;
    // Replaces the fixture's stub to catch the pointer while the line is being checked, since it
    // is reset before the routine returns.
    this->stub(L::check_line_of_sight, {.body = [&](CpuState& c) {
                                          pointer_at_line = recomp::get(c, L::sight_table_pointer);
                                          c.cf = 0;
                                        },
                                        .kept = kept::ebp | kept::esi});
    EXPECT_TRUE(this->step(L::check_goal_in_range_and_sight));
    EXPECT_EQ(pointer_at_line, structure ? L::sight_table_over_structures : 0x1234u);
    EXPECT_EQ(this->get(L::sight_table_pointer), L::sight_table_normal);
    EXPECT_EQ(this->structure_flag_seen, 1);
    EXPECT_EQ(this->get(L::include_type_two_structures), 0);
    // The ends are swapped compared with an object goal: eax now holds the object's x, 100 + 8,
    // and ecx and edx hold the point, 120 + 8 and 180 + 8.
    const auto point_line = this->calls_of(L::check_line_of_sight)[0];
    EXPECT_EQ(point_line.eax & 0xFFFF, 108u);
    EXPECT_EQ(point_line.ecx & 0xFFFF, 128u);
    EXPECT_EQ(point_line.edx & 0xFFFF, 188u);
  }
  // Mode 15 fails although the point is in reach and the line is clear; so does a weapon range of
  // 0 in mode 3 below.
  this->set_byte(this->record(2) + ObjectRecord::mode, 15);
  EXPECT_FALSE(this->step(L::check_goal_in_range_and_sight));
  this->set_byte(this->record(2) + ObjectRecord::mode, 3);
  this->set_byte(this->record(2) + OrderFields::weapon_range, 0);
  EXPECT_FALSE(this->step(L::check_goal_in_range_and_sight));
}

TYPED_TEST(TargetUpkeep, APendingCheckDropsATargetOutOfReach) {
  using L = TypeParam;
  // Unlike the stop for a lost target, this one doesn't end with a dispatch of the state.
  const std::vector<u32> drop = this->addresses({L::run_action_sequence, L::release_object_paths, L::reset_object_state});
  this->set_byte(this->record(2) + ObjectRecord::flags103, 0x81);
  this->set_byte(this->record(2) + ObjectRecord::action_sequence, 7);
  this->put(L::object_pass_index, 1);
  struct Case {
    u8 tiles, limit;
    bool blocked, dropped;
  };
  // The tile distance times 4 must not exceed the limit: 3 * 4 = 12 passes 12 but not 11, and 31 *
  // 4 = 124 passes 124. At 32 tiles the carry of the distance check drops the target, though 128
  // is below 255. A blocked line drops it even at distance 0.
  const Case cases[] = {{3, 12, false, false}, {3, 11, false, true}, {31, 124, false, false},
                        {32, 255, false, true}, {0, 0, true, true},  {0, 0, false, false}};
  for (const Case& k : cases) {
    // A drop clears the pending bit, and without that bit the routine does nothing, so it is set
    // again for each row.
    this->set_byte(this->record(2) + ObjectRecord::flags103, 0x81);
    this->tiles = k.tiles;
    this->blocked = k.blocked;
    this->set_byte(this->record(2) + OrderFields::reach_limit, k.limit);
    EXPECT_EQ(this->step(L::drop_target_out_of_reach), k.dropped) << int(k.tiles) << " " << int(k.limit);
    if (k.dropped) {
      const std::vector<u32> calls = this->calls();
      // Compares only the last three calls, because the distance and sight checks logged before
      // them vary with the reason for the drop.
      EXPECT_TRUE(std::equal(drop.begin(), drop.end(), calls.end() - 3));
      EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::flags103), 1);
      EXPECT_EQ(this->byte(this->record(2) + ObjectRecord::action_sequence), 0);
    } else {
      const auto line = this->calls_of(L::check_line_of_sight_between_objects);
      ASSERT_EQ(line.size(), 1u);
      // The two indexes are packed into ax: the target's 5 in the low byte and the object's own 1,
      // from the pass index, in the high byte.
      EXPECT_EQ(line[0].eax & 0xFFFF, 0x0105u);
      EXPECT_EQ(this->t.c.esi, this->record(6));
    }
  }
  // Without a pending check, or with a point goal, nothing happens.
  this->set_byte(this->record(2) + ObjectRecord::flags103, 0);
  // Far enough to be dropped if the check ran, so the clear carry and the empty call list show
  // that it was skipped.
  this->tiles = 40;
  EXPECT_FALSE(this->step(L::drop_target_out_of_reach));
  this->set_byte(this->record(2) + ObjectRecord::flags103, 0x80);
  this->set_word(this->record(2) + TargetNaming::tag, no_target_object);
  EXPECT_FALSE(this->step(L::drop_target_out_of_reach));
  EXPECT_TRUE(this->calls().empty());
}

// Group 4 led by index 9 (id 10) with followers in slots 2 and 5.
template <class L>
class GroupSteps : public OrdersScene<L> {
 public:
  GroupSteps() {
    // 0xFF marks an empty member slot. Without the fill the unused slots would hold 0 and name
    // index 0 as a member.
    recomp::fill_guest(this->t.c, this->group(4) + GroupRecord::first_member, 0xFF, GROUP_MEMBER_SLOTS);
    member(10, 0);
    member(12, 2);
    member(15, 5);
  }
  // Keeps both sides of the membership in step: the group's slot holds the index, id - 1, and the
  // object's link holds the slot, or 255 for the leader in slot 0.
  void member(u16 id, u8 slot) {
    this->make_object(id, 0);
    this->join(id, 4, slot == 0 ? 255 : slot);
    this->set_byte(this->group(4) + GroupRecord::first_member + slot, static_cast<u8>(id - 1));
    this->set_byte(this->record(id) + ObjectRecord::group_value, 1);
    this->set_byte(this->record(id) + ObjectRecord::state, 3);
  }
  // Starts from the follower id 12 and checks that eax, ebx and ecx survive. Carry clear means
  // found, with the member's record in esi, so the result is inverted here.
  bool search(recomp::Routine r) {
    auto& c = this->t.c;
    c.ebp = this->record(12);
    c.eax = 0xA;
    c.ebx = 0xB;
    c.ecx = 0xC;
    c.esi = 0x5;
    this->run(r);
    EXPECT_EQ(c.eax, 0xAu);
    EXPECT_EQ(c.ebx, 0xBu);
    EXPECT_EQ(c.ecx, 0xCu);
    return !c.cf;
  }
};

TYPED_TEST_SUITE(GroupSteps, Releases);

TYPED_TEST(GroupSteps, MemberSearches) {
  using L = TypeParam;
  EXPECT_TRUE(this->search(L::find_first_group_member));
  EXPECT_EQ(this->t.c.esi, this->record(10));
  // All three members are still in state 3, which doesn't satisfy the search.
  EXPECT_FALSE(this->search(L::find_group_member_by_state));
  this->set_byte(this->record(15) + ObjectRecord::state, 7);
  this->set_byte(this->record(12) + ObjectRecord::state, 1);
  // Slot 2 now has state 1 and value 0 and is passed over; slot 5 with state 7 is the one
  // returned.
  this->set_byte(this->record(12) + ObjectRecord::group_value, 0);
  EXPECT_TRUE(this->search(L::find_group_member_by_state));
  EXPECT_EQ(this->t.c.esi, this->record(15));
  // With the value 0 in slots 0 and 2, the first member that counts is the one in slot 5. Clearing
  // that too leaves the search with nothing, which it reports by carry.
  this->set_byte(this->record(10) + ObjectRecord::group_value, 0);
  EXPECT_TRUE(this->search(L::find_first_group_member));
  EXPECT_EQ(this->t.c.esi, this->record(15));
  this->set_byte(this->record(15) + ObjectRecord::group_value, 0);
  EXPECT_FALSE(this->search(L::find_first_group_member));
}

TYPED_TEST(GroupSteps, TheLeaderHandsTheOrderToItsFollowers) {
  using L = TypeParam;
  this->set_byte(this->group(4) + 58, 5);
  this->set_dword(this->group(4) + 44, 0x11223344);
  this->set_dword(this->group(4) + 48, 0x55667788);
  // Excludes the follower in slot 5: it must get neither a chosen action nor the two order dwords.
  this->set_byte(this->record(15) + ObjectRecord::side_flags, 0x20);
  // Answers with its own input plus one, so the 6 found in the follower's action proves that the
  // group's 5 went in through eax and the result was taken from al.
  this->stub(L::choose_action_for_mode, {.body = [this](CpuState& c) { recomp::set_al(c, this->t.calls().back().eax + 1); },
                                         .kept = kept::all & ~kept::eax});
  // The follower goes first and must hand nothing on. The leader's run then makes a single call,
  // for id 12, so the final checks see its work alone.
  for (const u16 id : {u16{12}, u16{10}}) {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = this->record(id);
    const CpuState before = this->t.c;
    this->run(L::hand_group_order_to_members);
    EXPECT_TRUE(this->t.c.eax == before.eax && this->t.c.edx == before.edx && this->t.c.ebp == before.ebp);
    EXPECT_EQ(this->calls_of(L::choose_action_for_mode).size(), id == 10 ? 1u : 0u);
  }
  EXPECT_EQ(this->calls_of(L::choose_action_for_mode)[0].ebp, this->record(12));
  EXPECT_EQ(this->byte(this->record(12) + ObjectRecord::action_sequence), 6);
  EXPECT_EQ(this->dword(this->record(12) + 80), 0x11223344u);
  EXPECT_EQ(this->dword(this->record(12) + 84), 0x55667788u);
  // The leader passes the order on without taking a copy into its own record.
  EXPECT_EQ(this->dword(this->record(10) + 80), 0u);
  EXPECT_EQ(this->dword(this->record(15) + 80), 0u);
}

TYPED_TEST(GroupSteps, StateSteps) {
  using L = TypeParam;
  const u32 o = this->record(12);
  this->stub(L::release_object_paths, {.body = {}, .kept = kept::ebp});
  // Anything but 0, to show that halting restarts the frame count.
  this->set_byte(o + ObjectRecord::frame_counter, 9);
  this->t.c.ebp = o;
  this->run(L::halt_object_in_state_8);
  EXPECT_EQ(this->byte(o + ObjectRecord::state), 8);
  EXPECT_EQ(this->byte(o + OrderFields::action_countdown), 10);
  EXPECT_EQ(this->byte(o + ObjectRecord::frame_counter), 0);

  this->set_word(o + TargetNaming::value, 500);
  this->set_word(o + TargetNaming::goal_y, 600);
  // 255 is stored like any other direction, but the zero flag is then set, so a caller can tell it
  // apart without reading the record.
  for (const u8 direction : {u8{3}, u8{255}}) {
    this->t.forget_calls();
    this->stub(L::direction_from_delta, {.body = [=](CpuState& c) { recomp::set_al(c, direction); }, .kept = kept::ebp});
    this->t.c.ebp = o;
    this->run(L::face_saved_point_in_state_49);
    EXPECT_EQ(this->byte(o + ObjectRecord::state), 49);
    EXPECT_EQ(this->byte(o + 57), direction);
    EXPECT_EQ(this->byte(o + ObjectRecord::step_counter), 3);
    EXPECT_EQ(this->t.c.zf, direction == 255);
    const auto delta = this->calls_of(L::direction_from_delta)[0];
    // The saved point is passed on unchanged in ecx and edx; the routine subtracts nothing from it
    // first.
    EXPECT_EQ(delta.ecx & 0xFFFF, 500u);
    EXPECT_EQ(delta.edx & 0xFFFF, 600u);
  }
}

}  // namespace
}  // namespace kolv
