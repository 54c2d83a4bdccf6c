// The target approach, the two move steps and the route after a step, over
// both releases' tables (one body serves both).
#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using Releases = ::testing::Types<Dos, Win>;

// The guest memory, stubs and scripted answers shared by the suites below, for either release. The
// routines under test are the installed ones and most of what they call is stubbed, so a test sets
// bytes of one object and its group, runs a routine and reads back the bytes and the call log.
// Tests with a table of cases build a fresh world for each case.
template <class L>
struct ObjectMovesWorld {
  // Record 11 of 184-byte objects and record 6 of 72-byte groups. With neither at index 0, a
  // routine that ignores the index reads the wrong record and fails.
  static constexpr u32 object = L::object_table + 184 * 11;
  static constexpr u32 group = L::group_records + 72 * 6;

  ObjectMovesWorld() {
    // The release's whole function table goes in first and the stubs follow, so that each routine
    // listed below is replaced by its stub.
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
    for (recomp::Routine r :
         {L::announce_group_event,         L::release_object_paths,
          L::reset_object_state_entry,     L::dispatch_object_state,
          L::update_object_state_marker,   L::run_action_sequence,
          L::check_engaged_target,         L::validate_target_and_retarget,
          L::reset_group_members_step,     L::find_nearest_object,
          L::run_object_order,             L::prepare_mode_2_step,
          L::find_structure_at_point,      L::find_map_item_at_point,
          L::tile_class_for_object,        L::check_line_of_sight,
          L::direction_from_delta,         L::get_object_direction_byte,
          L::pass_group_action_to_members, L::sum_group_member_values,
          L::find_group_member_by_state,   L::set_object_waiting,
          L::start_saved_point_action,     L::fatal_error_exit_15,
          L::fatal_error_exit_14,          L::count_ready_group_members,
          L::update_object_coarse_cell,    L::set_object_counter_from_table,
          L::compare_object_sides,         L::reassign_object_from_player_query,
          L::classify_object_map_item,     L::count_down_countdown155,
          L::check_path_end_map_item,      L::release_object_map_item_claim,
          L::clear_object_substate_unless_flag, L::copy_position_to_queued_record,
          L::advance_path_waypoint,        L::start_object_path,
          L::detach_object_from_group,     L::check_current_object_handlers,
          L::start_move_to_point,          L::follow_path_step,
          L::test_group_meeting_point,     L::for_each_group_member_object,
          L::step_object_if_grouped,       L::enter_state_42,
          L::release_item_hold,            L::run_object_mode_handlers,
          L::relocate_object_and_reset_actions, L::release_table16_refs,
          L::run_type_group_rule,          L::sync_object_group_and_ai_records,
          L::update_object_group,          L::bind_ai_record_to_region,
          L::announce_object_event_2099})
      t.stub(r.address);
    // The answers are static and outlive a world, so each new world has to put the defaults back
    // or it would inherit the last case's settings.
    answers = {};
    t.stub(L::approach_saved_point.address, {.body = [](CpuState& c) { c.cf = 0; }});
    t.stub(L::find_area_at_point.address, {.body = [](CpuState& c) { c.cf = answers.area_missing; }});
    // Carry says that the object is too far away, and AL gives the distance in units of four
    // pixels: an answer of 2 stands for 8 pixels.
    t.stub(L::is_object_within_32_tiles.address, {.body = [](CpuState& c) {
                                                     c.cf = answers.far_away;
                                                     recomp::set_al(c, answers.distance);
                                                   }});
    t.stub(L::check_saved_point_arrival.address, {.body = [](CpuState& c) { c.cf = answers.leader_blocked; }});
    // This scan and the next one give the same scripted answer in DH and DL; which of them runs
    // depends on the frame.
    t.stub(L::choose_move_direction.address, {.body = [](CpuState& c) { scan_answer(c); }});
    t.stub(L::toggle_object_flag_152.address, {.body = [](CpuState& c) { scan_answer(c); }});
    t.stub(L::is_scan_target_current.address, {.body = [](CpuState& c) { c.cf = answers.reaction_refused; }});
    // Replaces the plain stub from the list above, as the arrival code needs the sum in EAX.
    t.stub(L::sum_group_member_values.address, {.body = [](CpuState& c) { c.eax = answers.group_sum; }});
    put(t.c, L::current_group_record, group);
    // The object's group index, matching the record that `current_group_record` points to.
    wr8(t.c, object + 93, 6);
    // 0 makes the object no leader; the leader tests write 255 here.
    wr8(t.c, object + 92, 0);
  }

  // By default no area is found at the point, the object is near, no leader is blocked and the
  // scans find nothing (DH = 255).
  struct Answers {
    bool area_missing = true, far_away = false, leader_blocked = false, reaction_refused = false;
    u8 distance = 0, dh = 255, dl = 0;
    u32 group_sum = 0;
  };
  static inline Answers answers;
  static void scan_answer(CpuState& c) {
    recomp::set_dh(c, answers.dh);
    recomp::set_dl(c, answers.dl);
  }

  // The routines take the object in EBP. The result tells whether the routine came back to its
  // caller.
  bool run(recomp::Routine r) {
    t.c.ebp = object;
    return t.run(r.address);
  }
  std::size_t count(recomp::Routine r) const {
    std::size_t n = 0;
    for (const auto& call : t.calls()) n += call.address == r.address;
    return n;
  }
  // Keeps the order of the calls and any repeats, so comparing the result with a list checks the
  // sequence as well as the set.
  std::vector<u32> calls_among(std::initializer_list<recomp::Routine> routines) const {
    std::vector<u32> out;
    for (const auto& call : t.calls())
      for (recomp::Routine r : routines)
        if (call.address == r.address) out.push_back(call.address);
    return out;
  }
  GuestHarness t;
};

template <class L>
class ApproachTarget : public ::testing::Test, public ObjectMovesWorld<L> {};
TYPED_TEST_SUITE(ApproachTarget, Releases);

TYPED_TEST(ApproachTarget, ActionZeroTakesTheResetRoadWhateverThePointHolds) {
  using L = TypeParam;
  GuestHarness& t = this->t;
  const u32 object = this->object;
  wr8(t.c, object + 90, 0);
  // A point is set although the action is 0, to show that the handler looks at the action first.
  wr16(t.c, object + 80, 3456);
  ASSERT_TRUE(this->run(L::approach_target_handler));
  const std::vector<u32> expected = {L::announce_group_event.address,       L::release_object_paths.address,
                                     L::reset_object_state_entry.address,   L::dispatch_object_state.address,
                                     L::update_object_state_marker.address, L::run_action_sequence.address};
  EXPECT_EQ(t.called_addresses(), expected);
  // The stack pointer must be back at its start: a push left behind on one of the handler's ways
  // out would show here.
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

// After the move step, by the state the step left (the handler puts the
// state it had back first), whether the object moved, the wait byte +96,
// the side flags and the countdown +102.
TYPED_TEST(ApproachTarget, WhatFollowsTheMoveStep) {
  using L = TypeParam;
  // The handler has two signs to go by: the object's position changed, or the step set the blocked
  // flag.
  enum Move : u8 { stayed, moved, blocked };
  struct Case {
    u8 left;
    Move move;
    u8 wait, side_flags, countdown;
    u8 state_after, action_after, countdown_after;
    std::size_t waits;
    u8 flags98_after;
  };
  const Case cases[] = {
      {54, stayed, 0, 0, 7, 54, 1, 7, 0, 0},     // a state that ends the handler
      {7, stayed, 1, 0, 7, 9, 5, 7, 1, 0},       // did not move: waits, action 5
      {7, moved, 1, 0, 7, 8, 1, 6, 0, 0},        // moved: on to the countdown
      {7, blocked, 1, 0, 7, 8, 1, 6, 0, 0},      // blocked: likewise
      {7, stayed, 1, 0x20, 7, 8, 1, 7, 0, 0},    // side bit 5: no wait, state 8, no countdown
      {7, stayed, 0, 0x40, 7, 9, 1, 7, 0, 0x08}, // side bit 6: flagged
      {7, stayed, 0, 0, 3, 8, 1, 2, 0, 0},       // counting down
      {7, stayed, 0, 0, 0, 8, 251, 0, 1, 0},     // countdown below zero: 0, wait, action 251
      {65, stayed, 0, 0, 0, 9, 1, 0, 0, 0},      // states that keep the object as it was
  };
  for (const Case& k : cases) {
    ObjectMovesWorld<L> w;
    const u32 object = w.object;
    // Static, so that the stub's body can use these without a capture. They are set again for each
    // case before the handler runs.
    static u8 left;
    static Move move;
    static u8 state_in_step;
    left = k.left;
    move = k.move;
    w.t.stub(L::object_move_step.address, {.body = [](CpuState& c) {
                                              const u32 o = ObjectMovesWorld<L>::object;
                                              // The state is read before it is overwritten: the
                                              // handler has to enter the step in state 2, whatever
                                              // state the object had.
                                              state_in_step = rd8(c, o + 53);
                                              wr8(c, o + 53, left);
                                              if (move == moved) wr16(c, o + 44, rd16(c, o + 44) + 1);
                                              if (move == blocked) put(c, L::step_blocked_flag, 1);
                                            }});
    wr8(w.t.c, object + 90, 1);
    wr16(w.t.c, object + 80, 0);
    // The state to be put back. It is still there at the end where the object waits or is kept as
    // it was; the roads through the countdown end in state 8.
    wr8(w.t.c, object + 53, 9);
    wr8(w.t.c, object + 96, k.wait);
    wr8(w.t.c, object + 49, k.side_flags);
    wr8(w.t.c, object + 102, k.countdown);
    // Set beforehand so that the handler has to clear it before the step. Left at 1, an object
    // that stayed would count as blocked and end in state 8 instead of waiting.
    put(w.t.c, L::step_blocked_flag, 1);
    ASSERT_TRUE(w.run(L::approach_target_handler));
    const int state = k.left;
    EXPECT_EQ(state_in_step, 2) << state;
    EXPECT_EQ(rd8(w.t.c, object + 53), k.state_after) << state;
    EXPECT_EQ(rd8(w.t.c, object + 90), k.action_after) << state;
    // The countdown stops at 0 and does not wrap to 255: from 0 the object waits and gets action
    // 251, while from 3 it goes to 2.
    EXPECT_EQ(rd8(w.t.c, object + 102), k.countdown_after) << state;
    EXPECT_EQ(w.count(L::prepare_mode_2_step), k.waits) << state;
    EXPECT_EQ(rd8(w.t.c, object + 98), k.flags98_after) << state;
    EXPECT_EQ(w.t.c.esp, recomp::testing::initial_stack_pointer);
  }
}

// A saved map position on a structure: the computer's side (1) gives the
// point up when the structure is its own, outside link play only. The DOS
// release reads the owner's side bits 0-1, the Windows release the whole
// byte; the DOS release gives up in place.
TYPED_TEST(ApproachTarget, AnOwnStructureAtTheSavedPointGivesItUp) {
  using L = TypeParam;
  // Owner 5 separates the releases: its bits 0-1 are 1, the computer's side, but the whole byte is
  // not 1, so only the DOS release gives the point up.
  struct Case {
    u8 link, owner;
    bool found;
    bool given_up;
  };
  const Case cases[] = {
      {0, 1, true, true}, {0, 5, true, L::is_dos}, {0, 2, true, false}, {0, 1, false, false}, {1, 1, true, false},
  };
  for (const Case& k : cases) {
    ObjectMovesWorld<L> w;
    GuestHarness& t = w.t;
    const u32 object = w.object;
    constexpr u32 structure = 0x6c0000, owner_record = 0x6c1000;
    const bool found = k.found;
    // Carry set means that a structure was found. The handler then takes it from
    // `last_found_structure`.
    t.stub(L::find_structure_at_point.address, {.body = [found](CpuState& c) { c.cf = found; }});
    put(t.c, L::last_found_structure, structure);
    // Offset 30 of the structure points to its owner's record, whose byte 8 holds the side.
    recomp::wr32(t.c, structure + 30, owner_record);
    wr8(t.c, owner_record + 8, k.owner);
    put(t.c, L::link_game_active, k.link);
    wr8(t.c, object + 49, 1);
    wr8(t.c, object + 90, 7);
    wr16(t.c, object + 80, 3456);
    wr16(t.c, object + 82, 300);
    wr16(t.c, object + 84, 400);
    w.answers.far_away = true;  // not given up: it approaches and steps
    wr8(t.c, object + 102, 5);
    wr8(t.c, object + 103, 0x08);
    wr8(t.c, object + 53, 54);
    ASSERT_TRUE(w.run(L::approach_target_handler));
    const int owner = k.owner;
    // In link play the handler must not even search for a structure.
    EXPECT_EQ(w.count(L::find_structure_at_point), k.link == 0 ? 1u : 0u) << owner;
    EXPECT_EQ(rd8(t.c, object + 90), k.given_up ? 0 : 7) << owner;
    EXPECT_EQ(w.count(L::reset_object_state_entry), k.given_up ? 1u : 0u) << owner;
    // The area search lies on the road that goes on to the point, so it must not run once the
    // point is given up.
    EXPECT_EQ(w.count(L::find_area_at_point), k.given_up ? 0u : 1u) << owner;
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  }
}

// Close to the saved map position, by the object's mode: mode 2 is a broken
// state; modes 16 and 0 hand over to the group, or give the point up when
// the group has nothing; other modes turn away in state 19.
TYPED_TEST(ApproachTarget, ArrivalAtTheSavedPositionByMode) {
  using L = TypeParam;
  struct Case {
    u8 mode;
    u32 group_sum;
    std::size_t fatal;
    u8 action_after, state_after;
  };
  const Case cases[] = {
      {2, 0, 1, 7, 9}, {16, 0, 0, 0, 9}, {0, 0, 0, 0, 9}, {3, 0, 0, 251, 19},
  };
  for (const Case& k : cases) {
    ObjectMovesWorld<L> w;
    GuestHarness& t = w.t;
    const u32 object = w.object;
    // The sum is 0 in each row, so modes 16 and 0 both take the road where the group has nothing,
    // and the action becomes 0.
    w.answers.group_sum = k.group_sum;
    w.answers.distance = 2;  // 8 pixels, within the reach byte +4
    wr8(t.c, object + 4, 9);
    wr8(t.c, object + 49, 0);
    wr8(t.c, object + 121, k.mode);
    wr8(t.c, object + 90, 7);
    wr8(t.c, object + 53, 9);
    wr8(t.c, object + 149, 0);
    wr16(t.c, object + 80, 3456);
    ASSERT_TRUE(w.run(L::approach_target_handler));
    const int mode = k.mode;
    // The fatal exit is a stub here and comes back. The action 7 and state 9 expected for mode 2
    // show that nothing is changed after it.
    EXPECT_EQ(w.count(L::fatal_error_exit_15), k.fatal) << mode;
    EXPECT_EQ(rd8(t.c, object + 90), k.action_after) << mode;
    EXPECT_EQ(rd8(t.c, object + 53), k.state_after) << mode;
  }
}

template <class L>
class MoveSteps : public ::testing::Test, public ObjectMovesWorld<L> {};
TYPED_TEST_SUITE(MoveSteps, Releases);

// The step runs the update handler through the step point with the release's
// own step code as its return, and goes on in the route after the step when
// the state is not 2.
TYPED_TEST(MoveSteps, TheUpdateHandlerMovesTheObjectAndTheRouteFollows) {
  using L = TypeParam;
  GuestHarness& t = this->t;
  const u32 object = this->object;
  constexpr u32 update_handler = 0x7c0000;
  wr8(t.c, object + 126, 4);
  // The byte 4 at +126 picks the handler 8 bytes into the table, twice its value.
  wr32(t.c, L::object_update_handlers + 2 * 4, update_handler);
  // The handler moves just the step point. The object's 105 therefore proves that the step loads
  // the point from the object's position (100) and stores it back afterwards.
  t.stub(update_handler, {.body = [](CpuState& c) { put(c, L::step_point_x, get(c, L::step_point_x) + 5); }});
  t.stub(L::object_arrival_tail.address);
  wr16(t.c, object + 44, 100);
  wr8(t.c, object + 60, 1);
  wr8(t.c, object + 53, 7);
  ASSERT_TRUE(this->run(L::object_move_step));
  EXPECT_EQ(rd16(t.c, object + 44), 105);
  // The return address kept for the handler is the release's own step code, not an address of the
  // harness.
  EXPECT_EQ(get(t.c, L::update_handler_return), L::advance_object_sequence.address);
  EXPECT_EQ(rd8(t.c, object + 60), 0);
  EXPECT_EQ(get(t.c, L::move_step_marker), 2u);
  ASSERT_EQ(this->count(L::object_arrival_tail), 1u);
  // The return address on the stack is that of the step's caller, so the route after the step
  // returns straight to it.
  EXPECT_EQ(t.calls().back().return_address, recomp::testing::sentinel_return_address) << "entered by a jump";
}

// In state 2 the step looks around: on even frames for a direction, on odd
// frames for a map item and a reaction.
TYPED_TEST(MoveSteps, StateTwoLooksAroundByTheFrame) {
  using L = TypeParam;
  // DH is what the scan found, 255 for nothing, and DL its distance. DL is doubled before it is
  // compared with the reach byte +4: with a reach of 10, 5 gives 10 and is within, 6 gives 12 and
  // is not.
  struct Case {
    u8 odd, dh, dl, group_target;
    bool reaction_refused;
    recomp::Routine expected;  // {} = none of the three
  };
  // A routine with address 0, which the check below turns into an empty list of calls.
  const recomp::Routine none{};
  const Case cases[] = {
      {0, 255, 0, 0, false, none},
      {0, 3, 0, 3, false, none},                             // the group's own target
      {0, 3, 6, 0, false, L::compare_object_sides},          // reach 10 below 12
      {0, 3, 5, 0, false, L::reassign_object_from_player_query},
      {1, 255, 0, 0, false, none},
      {1, 3, 6, 0, false, none},                             // out of reach
      {1, 3, 5, 0, true, none},                              // no reaction
      {1, 3, 5, 0, false, L::classify_object_map_item},
  };
  for (const Case& k : cases) {
    ObjectMovesWorld<L> w;
    GuestHarness& t = w.t;
    const u32 object = w.object;
    w.answers.dh = k.dh;
    w.answers.dl = k.dl;
    w.answers.reaction_refused = k.reaction_refused;
    put(t.c, L::odd_frame_flag, k.odd);
    // On an even frame a find equal to this byte is the target the group already has, and the
    // object does nothing about it.
    wr8(t.c, w.group + 59, k.group_target);
    wr8(t.c, object + 4, 10);
    wr8(t.c, object + 53, 2);
    wr8(t.c, object + 103, 0x08);
    ASSERT_TRUE(w.run(L::object_move_step));
    // All three routines are looked for, so a call to the wrong one fails the case as surely as a
    // missing call.
    const std::vector<u32> seen =
        w.calls_among({L::compare_object_sides, L::reassign_object_from_player_query, L::classify_object_map_item});
    const std::vector<u32> expected =
        k.expected.address ? std::vector<u32>{k.expected.address} : std::vector<u32>{};
    EXPECT_EQ(seen, expected) << int{k.odd} << " " << int{k.dh} << " " << int{k.dl};
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  }
}

// A group leader waiting for its members: neither step runs the handler or
// the counters; the second step turns the frame word to face the group.
TYPED_TEST(MoveSteps, ALeaderWaitingForItsGroupDoesNotStep) {
  using L = TypeParam;
  // Both steps run on the same set-up, since they differ just in the marker they leave and in what
  // they do to the frame word.
  for (recomp::Routine step : {L::object_move_step, L::object_move_step_b}) {
    ObjectMovesWorld<L> w;
    GuestHarness& t = w.t;
    const u32 object = w.object;
    t.stub(L::count_ready_group_members.address, {.body = [](CpuState& c) { recomp::set_dl(c, 1); }});
    t.stub(L::object_arrival_tail.address);
    // 255 marks the object as the leader of its group.
    wr8(t.c, object + 92, 255);
    wr8(t.c, object + 57, 5);
    // Negative as a signed word, with 3 in the low bits. The second step multiplies that 3 by the
    // byte 5 at +57, and the first step leaves the word alone.
    wr16(t.c, object + 50, 0x8003);
    wr8(t.c, w.group + 9, 0xFF);
    wr8(t.c, object + 53, 7);
    ASSERT_TRUE(w.run(step));
    EXPECT_EQ(w.count(L::update_object_coarse_cell), 0u);
    // Of the group's flags just bit 0 is cleared; starting from 0xFF shows that the other seven
    // stay.
    EXPECT_EQ(rd8(t.c, w.group + 9), 0xFE);
    // Waiting skips the movement but not the route after the step, which is entered once and, as
    // the last check says, at the very end.
    EXPECT_EQ(w.count(L::object_arrival_tail), 1u);
    const bool second = step.address == L::object_move_step_b.address;
    EXPECT_EQ(get(t.c, L::move_step_marker), second ? 1u : 2u);
    // -(3 x 5) - 8 = -23
    EXPECT_EQ(rd16(t.c, object + 50), second ? 0xFFE9 : 0x8003);
    ASSERT_EQ(w.count(L::count_ready_group_members), 1u);
    EXPECT_EQ(t.calls().back().address, L::object_arrival_tail.address);
  }
}

TYPED_TEST(MoveSteps, ABlockedLeaderStopsTheSecondStep) {
  using L = TypeParam;
  GuestHarness& t = this->t;
  const u32 object = this->object;
  // The arrival check answers with carry set, which ends the second step before its path check.
  this->answers.leader_blocked = true;
  wr8(t.c, object + 92, 255);
  wr16(t.c, object + 50, 0x8003);
  // Cleared first so that the check at the end proves the step left before it wrote its marker.
  put(t.c, L::move_step_marker, 0);
  ASSERT_TRUE(this->run(L::object_move_step_b));
  EXPECT_EQ(rd16(t.c, object + 50), 0) << "a negative frame word is cleared first";
  EXPECT_EQ(this->count(L::check_path_end_map_item), 0u);
  EXPECT_EQ(get(t.c, L::move_step_marker), 0u);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

template <class L>
class ArrivalTail : public ::testing::Test, public ObjectMovesWorld<L> {};
TYPED_TEST_SUITE(ArrivalTail, Releases);

TYPED_TEST(ArrivalTail, StatesElevenToFourteenLeaveAtOnce) {
  using L = TypeParam;
  // 10 and 15 lie just outside the range on either side. 0xF0 would be negative as a signed byte
  // and must still count as above 14.
  for (u8 state : {10, 11, 12, 13, 14, 15, 0xF0}) {
    ObjectMovesWorld<L> w;
    wr8(w.t.c, w.object + 53, state);
    // The tail clears this flag when it goes on, so finding it unchanged shows that it left before
    // touching the object.
    wr8(w.t.c, w.object + 98, 0x40);
    wr8(w.t.c, w.object + 52, 255);
    ASSERT_TRUE(w.run(L::object_arrival_tail));
    const bool leaves = state >= 11 && state <= 14;
    EXPECT_EQ(w.count(L::advance_path_waypoint), leaves ? 0u : 1u) << int{state};
    EXPECT_EQ(rd8(w.t.c, w.object + 98), leaves ? 0x40 : 0) << int{state};
  }
}

// A group member at the end of its path that is to move with its group:
// while the group's bit 0 is clear the tail sets it around the handler check
// and starts the move to the point the check left, with EDI naming the group
// record that `current_group_record` holds after the check; otherwise the
// member follows the path.
TYPED_TEST(ArrivalTail, AMemberJoiningItsGroupStartsTheMoveWithTheGroupInEdi) {
  using L = TypeParam;
  // A second group record, which the handler check may make the current one while the tail is
  // waiting for it.
  constexpr u32 other_group = L::group_records + 72 * 9;
  // Bit 7 of `flags98` asks for the move with the group, and bit 0 of `group_flags` being set
  // prevents it. The four rows cover a plain start, a start where the group changes, a group whose
  // bit is set and a member that did not ask.
  struct Case {
    u8 flags98, group_flags;
    bool check_moves_group;  // the handler check names another group record
    bool starts;
  };
  const Case cases[] = {
      {0x80, 0x04, false, true}, {0x81, 0x04, true, true}, {0x80, 0x05, false, false}, {0x01, 0x04, false, false}};
  for (const Case& k : cases) {
    ObjectMovesWorld<L> w;
    GuestHarness& t = w.t;
    const u32 object = w.object;
    wr8(t.c, object + 53, 7);
    // 255 puts the object at the end of its path.
    wr8(t.c, object + 52, 255);
    wr8(t.c, object + 92, 3);
    wr8(t.c, object + 98, k.flags98);
    wr8(t.c, w.group + 9, k.group_flags);
    // Different from each case's group flags, so the saved byte can be recognised when it is
    // written here.
    wr8(t.c, other_group + 9, 0x10);
    t.stub(L::advance_path_waypoint.address, {.body = [](CpuState& c) { recomp::set_al(c, 0); }});
    const bool moves = k.check_moves_group;
    t.stub(L::check_current_object_handlers.address, {.body = [moves](CpuState& c) {
                                                         // The check must see bit 0 set, so 0x04 reads as
                                                         // 0x05 while it runs. The tail puts the saved byte
                                                         // back afterwards.
                                                         EXPECT_EQ(rd8(c, ObjectMovesWorld<L>::group + 9) & 1, 1);
                                                         // The low halves are the point, 300 and 200. The
                                                         // high halves are filled so that the checks below
                                                         // notice if the tail cuts the registers to 16 bits.
                                                         c.eax = 0x1234012C;
                                                         c.ebx = 0x567800C8;
                                                         if (moves) put(c, L::current_group_record, other_group);
                                                       }});
    // A junk value: the tail has to load EDI itself, and whatever the caller had there must not
    // reach the move.
    t.c.edi = 0x5EED5EED;
    ASSERT_TRUE(w.run(L::object_arrival_tail));
    // Bit 7 is cleared whether or not the move starts, so the request is used up in one go; the
    // other bits stay.
    EXPECT_EQ(rd8(t.c, object + 98), k.flags98 & 0x7F);
    const auto starts = [&t] {
      std::vector<recomp::testing::StubCall> out;
      for (const auto& call : t.calls())
        if (call.address == L::start_move_to_point.address) out.push_back(call);
      return out;
    }();
    ASSERT_EQ(starts.size(), k.starts ? 1u : 0u);
    EXPECT_EQ(w.count(L::follow_path_step), k.starts ? 0u : 1u);
    EXPECT_EQ(w.count(L::check_current_object_handlers), k.starts ? 1u : 0u);
    if (k.starts) {
      // EDI must be read from `current_group_record` after the check. A pointer kept from before
      // would still name the first group in the second case.
      EXPECT_EQ(starts[0].edi, moves ? other_group : w.group);
      EXPECT_EQ(starts[0].ebp, object);
      EXPECT_EQ(starts[0].eax, 0x1234012Cu);
      EXPECT_EQ(starts[0].ebx, 0x567800C8u);
      // The saved byte goes back into the record named after the check.
      EXPECT_EQ(rd8(t.c, (moves ? other_group : w.group) + 9), k.group_flags);
    }
    EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
  }
}

// Entering a map item of kind 5 (21, 22, 23) runs the group updates in
// order; any other kind changes only the kind and the position.
TYPED_TEST(ArrivalTail, EnteringAnItemByItsKind) {
  using L = TypeParam;
  for (u8 kind : {5, 21, 23, 9}) {
    ObjectMovesWorld<L> w;
    GuestHarness& t = w.t;
    const u32 object = w.object;
    const u32 item = L::map_item_records + 40 * 3;
    // The object names its map item by index; item 3 starts 120 bytes into the table of 40-byte
    // records.
    wr16(t.c, object + 54, 3);
    wr8(t.c, object + 91, 1);
    // The old kind. On entering, the item's kind replaces it and 40 moves to +138.
    wr8(t.c, object + 48, 40);
    wr8(t.c, object + 93, 6);
    wr8(t.c, object + 53, 7);
    wr16(t.c, item, 500);
    wr16(t.c, item + 2, 600);
    // The object starts away from the item, so its final position can only come from the item's
    // point plus the kind's offsets: 500 + 8 = 508 and 600 - 4 = 596.
    wr16(t.c, object + 44, 490);
    wr16(t.c, object + 46, 610);
    // The item holds a pointer to its descriptor and no kind number. The kind is the descriptor's
    // place in the table of 25-byte entries, so 525 bytes in means kind 21.
    wr32(t.c, item + 4, L::map_item_descriptors + 25 * kind);
    wr8(t.c, L::map_item_take_up_flags + kind, 1);
    wr16(t.c, L::map_item_place_offsets + 4 * kind, 8);
    wr16(t.c, L::map_item_place_offsets + 4 * kind + 2, static_cast<u16>(-4));
    put(t.c, L::group_sync_byte, 9);
    // The sync spoils the object's group index on purpose. The tail must save it before the call
    // and restore it after, or the group work would go on with index 0xEE.
    t.stub(L::sync_object_group_and_ai_records.address,
           {.body = [](CpuState& c) { wr8(c, ObjectMovesWorld<L>::object + 93, 0xEE); }});
    ASSERT_TRUE(w.run(L::object_arrival_tail));
    const bool group_kind = kind != 9;
    EXPECT_EQ(rd8(t.c, object + 48), kind);
    EXPECT_EQ(rd8(t.c, object + 138), 40);
    // The item's x becomes 0xFFFF, which takes it off the map once the object has entered it.
    EXPECT_EQ(rd16(t.c, item), 0xFFFF);
    EXPECT_EQ(rd16(t.c, object + 44), 508);
    EXPECT_EQ(rd16(t.c, object + 46), 596);
    EXPECT_EQ(get(t.c, L::working_point_x) & 0xFF, kind);
    EXPECT_EQ(rd8(t.c, object + 91), group_kind ? 0 : 1) << int{kind};
    EXPECT_EQ(rd8(t.c, object + 93), 6) << "the group index survives the sync";
    EXPECT_EQ(get(t.c, L::group_sync_byte), group_kind ? 0u : 9u);
    // Just the group routines are compared, as the tail makes other calls too. Kind 9 must give an
    // empty list.
    const std::vector<u32> group_calls =
        w.calls_among({L::release_table16_refs, L::run_type_group_rule, L::release_object_paths,
                       L::sync_object_group_and_ai_records, L::update_object_group,
                       L::bind_ai_record_to_region, L::announce_object_event_2099});
    const std::vector<u32> expected =
        group_kind ? std::vector<u32>{L::release_table16_refs.address,
                                      L::run_type_group_rule.address,
                                      L::release_object_paths.address,
                                      L::sync_object_group_and_ai_records.address,
                                      L::update_object_group.address,
                                      L::bind_ai_record_to_region.address,
                                      L::announce_object_event_2099.address}
                   : std::vector<u32>{};
    EXPECT_EQ(group_calls, expected) << int{kind};
    if (group_kind) {
      // The group index 6 from +93 ends up in +57 as well, which the set-up never wrote.
      EXPECT_EQ(rd8(t.c, object + 57), 6);
      EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
    }
  }
}

}  // namespace
}  // namespace kolv
