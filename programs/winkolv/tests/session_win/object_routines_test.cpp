/*
 * Tests the routines that carry out an object's actions and move it along its route. A test fills
 * fields of one object record in guest memory, enters a routine with the record's address in EBP,
 * and then reads back the record, EBX and the log of stubbed calls. Action handlers are entered
 * through act(), which imitates the dispatcher's stack and registers; the other routines go
 * through run(). ObjectWorld keeps the values that steer its stubs in statics, which its
 * constructor resets, so they have to be set after a world is built.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;
using L = Win;

// Record 11 of the table of 184-byte objects. The group below is record 6 of the 72-byte groups,
// and the constructor writes that 6 to the object's byte 93, so the two constants and that byte
// have to change together.
constexpr u32 object = 0x509290 + 184 * 11;
constexpr u32 group = 0x52bbf0 + 72 * 6;
constexpr u32 dispatcher = 0x7d0000;  // pushes EBX and jumps to the handler in `handler`
u32 handler = 0;

// The state is pushed and the handler entered without a return to this function, so the handler
// itself must take the pushed word off the stack. When an action cannot start, that word is the
// state the handler gives back in EBX.
void action_dispatcher(CpuState& c) {
  recomp::push32(c, c.ebx);
  recomp::enter_guest_function(c, handler);
}

// A guest machine with the translated routines installed and the neighbours of the tested ones
// stubbed. Only stubbed routines appear in t.calls(), so count() says nothing about a real routine
// that ran.
struct ObjectWorld {
  ObjectWorld() {
    for (const recomp::FunctionEntry& e : windows_function_table()) t.install(static_cast<u32>(e.address), e.function);
    for (recomp::Routine r : {L::release_object_map_item_claim,
                              L::release_object_paths,
                              L::plan_route_step,
                              L::find_object_by_cell_entry,
                              L::check_path_start_on_structure,
                              L::check_path_start_on_structure_kind36,
                              L::is_type_zero_structure_at_point,
                              L::set_group_standard_sprite,
                              L::run_action_sequence,
                              L::is_enemy_target,
                              L::clear_object_substate_unless_flag,
                              L::check_object_target_still_valid,
                              L::is_object_within_32_tiles,
                              L::update_object_action_state,
                              L::halt_object_in_place,
                              L::reset_object_state_entry,
                              L::update_object_state_marker,
                              L::check_point_clear_of_structures,
                              L::start_new_action,
                              L::find_map_item_of_kind_near_point,
                              L::find_area_at_point,
                              L::tile_class_for_object,
                              L::find_map_item_at_point,
                              L::sum_group_member_values,
                              L::fatal_error_exit_15,
                              L::fatal_error_exit_14,
                              L::copy_position_to_queued_record,
                              L::advance_path_waypoint,
                              L::detach_object_from_group,
                              L::check_current_object_handlers,
                              L::start_move_to_point,
                              L::follow_path_step,
                              L::test_group_meeting_point,
                              L::for_each_group_member_object,
                              L::step_object_if_grouped,
                              L::enter_state_42,
                              L::release_item_hold,
                              L::update_object_coarse_cell,
                              L::run_object_mode_handlers,
                              L::relocate_object_and_reset_actions,
                              L::release_table16_refs,
                              L::run_type_group_rule,
                              L::sync_object_group_and_ai_records,
                              L::update_object_group,
                              L::bind_ai_record_to_region,
                              L::announce_object_event_2099,
                              L::end_object_move,
                              L::set_object_counter_from_table,
                              L::count_ready_group_members,
                              L::count_down_countdown155,
                              L::check_saved_point_arrival,
                              L::check_path_end_map_item})
      t.stub(r.address);
    // Carry set means the path was refused; the flag lets a test choose that answer.
    t.stub(L::start_object_path.address, {.body = [](CpuState& c) { c.cf = path_refused; }});
    t.stub(L::approach_saved_point.address, {.body = [](CpuState& c) { c.cf = 0; }});
    // Hands out the queued draws in order and 0 once they are used up. EAX is left out of the kept
    // registers because the result is returned there.
    t.stub(L::random_next.address, {.body =
                                        [](CpuState& c) {
                                          c.eax = draws.empty() ? 0 : draws.front();
                                          if (!draws.empty()) draws.erase(draws.begin());
                                        },
                                    .kept = kept::all & ~kept::eax});
    t.install(dispatcher, &action_dispatcher);
    put(t.c, L::current_group_record, group);
    // A node whose second dword is all ones is free. Of the 4800 nodes only number 100 is, so a
    // test knows that a claimed node lies at path_nodes + 800.
    for (u32 i = 0; i < 4800; ++i) wr32(t.c, L::path_nodes + 8 * i + 4, i == 100 ? 0xFFFFFFFF : 0);
    wr8(t.c, object + 93, 6);
    path_refused = false;
    draws.clear();
  }
  // The action dispatcher's call of a handler with the object's state in EBX.
  bool act(recomp::Routine r) {
    // The state is read from byte 53 at this moment, so a test must write that byte before it
    // calls act().
    handler = r.address;
    t.c.ebp = object;
    t.c.ebx = rd8(t.c, object + 53);
    return t.run(dispatcher);
  }
  bool run(recomp::Routine r) {
    t.c.ebp = object;
    return t.run(r.address);
  }
  std::size_t count(recomp::Routine r) const {
    std::size_t n = 0;
    // The log grows over several runs in the same world; the count covers them together.
    for (const auto& call : t.calls()) n += call.address == r.address;
    return n;
  }
  static inline bool path_refused = false;
  static inline std::vector<u32> draws;
  GuestHarness t;
};

class ObjectRoutines : public ::testing::Test, public ObjectWorld {};

TEST_F(ObjectRoutines, TheMoveActionStartsAPathAndChoosesTheState) {
  struct Case {
    u8 mode, kind;
    u32 state;
    u8 byte95_after;
  };
  // Byte 121 is the mode and byte 48 the kind. Modes 0 and 5 give state 2 and clear byte 95; mode
  // 1 takes the state from the kind and leaves byte 95 at its 7.
  const Case cases[] = {{0, 30, 2, 0},  {1, 6, 9, 7},   {1, 24, 53, 7}, {1, 34, 58, 7},
                        {1, 38, 60, 7}, {1, 99, 53, 7}, {5, 34, 2, 0}};
  for (const Case& k : cases) {
    ObjectWorld w;
    wr8(w.t.c, object + 121, k.mode);
    wr8(w.t.c, object + 48, k.kind);
    wr8(w.t.c, object + 95, 7);
    wr8(w.t.c, object + 90, 1);
    wr8(w.t.c, object + 53, 1);
    wr16(w.t.c, object + 80, 1234);
    wr16(w.t.c, object + 82, 567);
    ASSERT_TRUE(w.act(L::run_move_action));
    EXPECT_EQ(w.t.c.ebx, k.state) << int(k.mode) << " " << int(k.kind);
    EXPECT_EQ(rd8(w.t.c, object + 95), k.byte95_after);
    // Action 1 turned into -1 marks a move that is under way.
    EXPECT_EQ(static_cast<int8_t>(rd8(w.t.c, object + 90)), -1);
    // The node claimed for the saved point heads the route.
    const u32 node = L::path_nodes + 8 * 100;
    EXPECT_EQ(rd16(w.t.c, node), 1234);
    EXPECT_EQ(rd32(w.t.c, node + 4), 0u);
    // In mode 1 the state is also stored in the record; for the other modes only EBX is checked.
    if (k.mode == 1) {
      EXPECT_EQ(rd8(w.t.c, object + 53), k.state);
    }
  }
}

// The state 44 has to come back in EBX in each case. The release counts show how far the handler
// got: mode 2 stops after giving up the map item claim, while a held group path or a full node
// table is noticed after the paths were released too.
TEST_F(ObjectRoutines, TheMoveActionLeavesTheStateWhenItCannotStart) {
  struct Case {
    const char* name;
    std::function<void(CpuState&)> setup;
    u32 claim_releases, path_releases;
  };
  const Case cases[] = {
      {"mode 2", [](CpuState& c) { wr8(c, object + 121, 2); }, 1, 0},
      {"group path held",
       [](CpuState& c) {
         // Both bits are set together: 0x40 in the object's byte 49 and 0x10 in its byte 111.
         wr8(c, object + 49, 0x40);
         wr8(c, object + 111, 0x10);
       },
       1, 1},
      {"no free node", [](CpuState& c) { wr32(c, L::path_nodes + 8 * 100 + 4, 0); }, 1, 1},
  };
  for (const Case& k : cases) {
    ObjectWorld w;
    wr8(w.t.c, object + 53, 44);
    k.setup(w.t.c);
    ASSERT_TRUE(w.act(L::run_move_action)) << k.name;
    EXPECT_EQ(w.t.c.ebx, 44u) << k.name;
    EXPECT_EQ(w.count(L::release_object_map_item_claim), k.claim_releases) << k.name;
    EXPECT_EQ(w.count(L::release_object_paths), k.path_releases) << k.name;
    EXPECT_EQ(w.count(L::plan_route_step), 0u) << k.name;
    // The word pushed by the dispatcher must also be removed on these early exits, or the stack
    // pointer would end 4 bytes too low.
    EXPECT_EQ(w.t.c.esp, recomp::testing::initial_stack_pointer) << k.name;
  }
}

TEST_F(ObjectRoutines, AMoveWhosePathCannotStartGoesOnInTheActionSequence) {
  // The fixture's world already exists, so the flag set here is not reset before the run.
  path_refused = true;
  t.stub(L::check_path_end_map_item.address, {.body = [](CpuState& c) { c.cf = 0; }});
  wr8(t.c, object + 53, 44);
  ASSERT_TRUE(act(L::run_move_action));
  EXPECT_EQ(count(L::check_path_end_map_item), 1u);
  EXPECT_EQ(count(L::run_action_sequence), 1u) << "jumped to with the handler's return address";
  // Had the sequence been called, the return address would lie in the handler; the sentinel shows
  // that the handler left its own caller's address on the stack and jumped.
  EXPECT_EQ(t.calls().back().return_address, recomp::testing::sentinel_return_address);
}

TEST_F(ObjectRoutines, ASavedPointOfKind3SetsTheMoveMode) {
  // Word 84 follows the saved point in words 80 and 82 and tells the kind of point.
  wr16(t.c, object + 84, 3);
  ASSERT_TRUE(act(L::run_move_action));
  EXPECT_EQ(rd8(t.c, object + 137), 12);
  EXPECT_EQ(rd8(t.c, object + 152) & 0x10, 0x10);
  EXPECT_EQ(rd8(t.c, object + 165), 32);
}

TEST_F(ObjectRoutines, ATargetWithin32PixelsGetsASmallRandomStep) {
  const u32 target = 0x509290 + 184 * 2;
  // The target lies 132 - 100 = 32 pixels away in x and 0 in y, so it is at the limit that still
  // counts as near.
  wr16(t.c, target + 44, 132);
  wr16(t.c, target + 46, 200);
  wr16(t.c, object + 44, 100);
  wr16(t.c, object + 46, 200);
  // A clear carry reports a valid target, and ESI holds its record; ESI is therefore not among the
  // kept registers.
  t.stub(L::is_enemy_target.address, {.body =
                                          [](CpuState& c) {
                                            c.cf = 0;
                                            c.esi = 0x509290 + 184 * 2;
                                          },
                                      .kept = kept::all & ~kept::esi});
  draws = {0x1230, 0x4567};  // AND 7: 0 for y, 7 for x
  // Catches the point in AX and BX at the moment the next routine is entered, packed as x in the
  // high half and y in the low half.
  static u32 point;
  t.stub(L::check_object_target_still_valid.address,
         {.body = [](CpuState& c) { point = (u32{recomp::ax(c)} << 16) | recomp::bx(c); }});
  ASSERT_TRUE(act(L::run_target_action));
  // Each draw gives 0 to 7, less 4. For x that is 100 + 7 - 4 = 103, for y 200 + 0 - 4 = 196. The
  // step starts from the object's own position; target_point_x below keeps the target's 132.
  EXPECT_EQ(point, (u32{100 + 3} << 16) | (200 - 4));
  EXPECT_EQ(get(t.c, L::target_point_x), 132u);
  EXPECT_EQ(t.c.ebx, 8u);
  EXPECT_EQ(rd8(t.c, object + 95), 1);
}

TEST_F(ObjectRoutines, TheTargetActionsStateInMode1ComesFromItsKindTable) {
  struct Case {
    u8 kind;
    u32 state;
  };
  // This table is not the one of the move action: kind 34 gives 56 here and 58 there, while 24 and
  // the ordinary kinds agree.
  const Case cases[] = {{24, 53}, {34, 56}, {36, 59}, {7, 9}};
  for (const Case& k : cases) {
    ObjectWorld w;
    w.t.stub(L::is_enemy_target.address, {.body =
                                              [](CpuState& c) {
                                                c.cf = 0;
                                                c.esi = 0x509290 + 184 * 2;
                                              },
                                          .kept = kept::all & ~kept::esi});
    // Puts the target far outside 32 pixels, so that the random step of the previous test is not
    // taken.
    wr16(w.t.c, 0x509290 + 184 * 2 + 44, 1000);
    wr8(w.t.c, object + 121, 1);
    wr8(w.t.c, object + 48, k.kind);
    wr32(w.t.c, object + 8, 0);
    wr16(w.t.c, object + 82, 77);
    ASSERT_TRUE(w.act(L::run_target_action));
    EXPECT_EQ(w.t.c.ebx, k.state) << int(k.kind);
    // The second word of the saved point is passed on in the queued record.
    EXPECT_EQ(rd16(w.t.c, L::empty_queued_record + 14), 77);
  }
}

TEST_F(ObjectRoutines, AnObjectInMode2MustNeverCarryATargetAction) {
  wr8(t.c, object + 121, 2);
  act(L::run_target_action);  // the error entry never returns; its stand-in does
  EXPECT_EQ(count(L::fatal_error_exit_15), 1u);
  // Nothing else may have been called, so the check has to come before the handler does any work.
  EXPECT_EQ(t.calls().size(), 1u);
}

TEST_F(ObjectRoutines, ALostTargetThatIsTheGroupsStopsTheGroup) {
  // Carry set reports that the target is no longer valid.
  t.stub(L::is_enemy_target.address, {.body = [](CpuState& c) { c.cf = 1; }});
  // The order counts as the group's because the two match: action 5 in the object's byte 90 and
  // the group's byte 58, and 10 in the object's word 80 and the group's word 44.
  wr8(t.c, object + 90, 5);
  wr8(t.c, group + 58, 5);
  wr16(t.c, object + 80, 10);
  wr16(t.c, group + 44, 10);
  wr8(t.c, object + 53, 33);
  ASSERT_TRUE(act(L::run_target_action));
  EXPECT_EQ(count(L::halt_object_in_place), 1u);
  EXPECT_EQ(t.c.ebx, 33u);
}

TEST_F(ObjectRoutines, AnOccupiedPointOfAnObjectInMode0BecomesAMove) {
  // In a target action the point stands one word later, at 82 and 84, than in a move, which reads
  // 80 and 82. The change must shift it down, which is why the claimed node below starts with 300
  // and not with 3456.
  wr16(t.c, object + 80, 3456);
  wr16(t.c, object + 82, 300);
  wr16(t.c, object + 84, 400);
  t.stub(L::find_area_at_point.address, {.body = [](CpuState& c) { c.cf = 1; }});
  // EAX = 0 is the group's sum, returned with the other registers kept.
  t.stub(L::sum_group_member_values.address, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept::all & ~kept::eax});
  ASSERT_TRUE(act(L::run_target_action));
  EXPECT_EQ(rd8(t.c, object + 90), 0xFF) << "action 1, negated once the move started";
  EXPECT_EQ(rd16(t.c, object + 84), 2);
  EXPECT_EQ(rd16(t.c, L::path_nodes + 8 * 100), 300);
  EXPECT_EQ(t.c.ebx, 2u);
}

// The route after a step: a claimed map item is reached within 20 pixels.
TEST_F(ObjectRoutines, AnObjectArrivesAtItsMapItemWithin20Pixels) {
  for (u16 dy : {20, 21}) {
    ObjectWorld w;
    const u32 item = L::map_item_records + 40 * 3;
    // Bytes 54 and 55 form one index word, low byte first: 3 and 0 name map item 3, the record
    // that `item` points to.
    wr8(w.t.c, object + 54, 3);
    wr8(w.t.c, object + 55, 0);
    wr8(w.t.c, object + 91, 2);
    wr16(w.t.c, item, 500);
    wr16(w.t.c, item + 2, 600);
    wr16(w.t.c, object + 44, 500);
    wr16(w.t.c, object + 46, 600 - dy);
    wr8(w.t.c, object + 53, 7);
    ASSERT_TRUE(w.run(L::continue_object_route));
    // 20 x 20 = 400 arrives: state 6; 401 follows its path.
    EXPECT_EQ(rd8(w.t.c, object + 53), dy == 20 ? 6 : 7);
    // A path step is taken exactly when the object has not arrived; with dx = 0, a dy of 21 gives
    // 441, which is over 400.
    EXPECT_EQ(w.count(L::advance_path_waypoint), dy == 20 ? 0u : 1u);
  }
}

TEST_F(ObjectRoutines, TakingUpAnItemChangesTheObjectsKind) {
  const u32 item = L::map_item_records + 40 * 3;
  wr8(t.c, object + 54, 3);
  // Item action 1 takes the item up; the arrival test above uses action 2.
  wr8(t.c, object + 91, 1);
  wr8(t.c, object + 48, 40);
  wr16(t.c, item, 500);
  wr16(t.c, item + 2, 600);
  wr16(t.c, object + 44, 500);
  wr16(t.c, object + 46, 600);
  // The item's kind is known only through this pointer: 25-byte descriptors, so an offset of 225
  // is kind 9.
  wr32(t.c, item + 4, L::map_item_descriptors + 25 * 9);
  wr8(t.c, L::map_item_take_up_flags + 9, 1);
  // Each kind has two signed words, the shift in x and in y: 500 + 8 = 508 and 600 - 4 = 596.
  wr16(t.c, L::map_item_place_offsets + 4 * 9, 8);
  wr16(t.c, L::map_item_place_offsets + 4 * 9 + 2, static_cast<u16>(-4));
  ASSERT_TRUE(run(L::continue_object_route));
  EXPECT_EQ(rd8(t.c, object + 48), 9);
  // The former kind 40 is kept in byte 138, and an x of 0xFFFF takes the item off the map.
  EXPECT_EQ(rd8(t.c, object + 138), 40);
  EXPECT_EQ(rd16(t.c, item), 0xFFFF);
  EXPECT_EQ(rd16(t.c, object + 44), 508);
  EXPECT_EQ(rd16(t.c, object + 46), 596);
  EXPECT_EQ(rd8(t.c, object + 91), 1) << "kinds other than 5, 21, 22, 23 keep the item action";
  EXPECT_EQ(get(t.c, L::working_point_x), 9u);
}

TEST_F(ObjectRoutines, ObjectsWithoutAPathOrWithAPendingDirection) {
  // 251 is -5 as a signed byte: the mark of a move under way is undone and action 5 stands again.
  wr8(t.c, object + 90, 251);
  ASSERT_TRUE(run(L::continue_object_route));
  EXPECT_EQ(rd8(t.c, object + 90), 5);
  EXPECT_EQ(count(L::advance_path_waypoint), 0u);
  wr8(t.c, object + 90, 1);
  // Byte 52 holds the pending direction, 255 meaning none. Direction 3 is copied to bytes 57 and
  // 53, the word at 50 is cleared, and the group's byte 9 loses its lowest bit.
  wr8(t.c, object + 52, 3);
  wr8(t.c, object + 92, 255);
  wr8(t.c, group + 9, 0xFF);
  wr16(t.c, object + 50, 0xABCD);
  ASSERT_TRUE(run(L::continue_object_route));
  EXPECT_EQ(rd8(t.c, object + 57), 3);
  EXPECT_EQ(rd8(t.c, object + 53), 3);
  EXPECT_EQ(rd16(t.c, object + 50), 0);
  EXPECT_EQ(rd8(t.c, group + 9), 0xFE);
  wr8(t.c, object + 52, 255);
  wr8(t.c, object + 53, 9);
  ASSERT_TRUE(run(L::apply_pending_direction));
  // The log covers the three runs, so a count of 1 also shows that the first two did not end the
  // move.
  EXPECT_EQ(count(L::end_object_move), 1u);
  EXPECT_EQ(rd8(t.c, object + 53), 9);
}

TEST_F(ObjectRoutines, AVanishedItemWithABrokenRingIsAFatalError) {
  // An index of 0xFFFF means that the item is gone, while byte 91 still asks for it to be taken
  // up.
  wr16(t.c, object + 54, 0xFFFF);
  wr8(t.c, object + 91, 1);
  wr32(t.c, object + 36, 0x87654321);
  ASSERT_TRUE(run(L::continue_object_route));
  EXPECT_EQ(count(L::fatal_error_exit_14), 1u);
  EXPECT_EQ(rd8(t.c, object + 53), 25);
}

TEST_F(ObjectRoutines, TheMoveStepKeepsAHeldObjectWhereItIs) {
  for (u8 handler_index : {3, 4}) {
    ObjectWorld w;
    wr8(w.t.c, object + 126, handler_index);
    // Both rounds use the same stubbed handler, which moves the step point 5 to the right. With
    // byte 126 at 4 the object follows it from 100 to 105; with 3 it keeps its 100, while its
    // frame still advances.
    wr32(w.t.c, L::object_update_handlers + 2 * 4, 0x7c0000);
    w.t.stub(0x7c0000, {.body = [](CpuState& c) { put(c, L::step_point_x, get(c, L::step_point_x) + 5); }});
    wr16(w.t.c, object + 44, 100);
    wr8(w.t.c, object + 60, 0);
    wr8(w.t.c, object + 50, 3);
    wr8(w.t.c, object + 53, 7);
    ASSERT_TRUE(w.run(L::step_moving_object));
    EXPECT_EQ(rd16(w.t.c, object + 44), handler_index == 4 ? 105 : 100);
    EXPECT_EQ(rd8(w.t.c, object + 50), 0) << "the frame wraps from 3 to 0";
    EXPECT_EQ(w.count(L::set_object_counter_from_table), 1u);
    EXPECT_EQ(w.count(L::continue_object_route), 0u);  // the real one ran
    EXPECT_EQ(get(w.t.c, L::move_step_marker), 1u);
  }
}

}  // namespace
}  // namespace kolv
