/*
 * Runs the DOS handlers that finish an object's order and engage a target, inside an emulated
 * guest machine, and checks the bytes, registers and calls they leave behind. A world installs the
 * DOS function table, lays recording stubs over many of its routines, and sets up one object with
 * a queued record, a group and a free path node. A test then writes guest memory, enters a
 * handler, mostly through a small dispatcher, and reads back EBX, the records and the recorded
 * calls. Table-driven tests build a new world per row.
 */
#include <gtest/gtest.h>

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
using L = Dos;

// Each address is a table base plus record size times slot. Objects take 184 bytes, so this one
// starts 184 * 11 = 2024 bytes in; groups take 72 bytes and path nodes 8.
constexpr u32 object = L::object_table + 184 * 11;
constexpr u32 target = L::object_table + 184 * 2;
constexpr u32 group = L::group_records + 72 * 6;
constexpr u32 queued = 0x1190000;
constexpr u32 free_node = L::path_nodes + 8 * 100;
constexpr u32 dispatcher = 0x17d0000;  // pushes EBX and jumps to the handler in `dos_tail_handler`
u32 dos_tail_handler = 0;

// EBX goes on the stack first because the handlers take that extra word off again: the tests
// expect ESP back at its initial value after a run.
void dos_tail_dispatcher(CpuState& c) {
  recomp::push32(c, c.ebx);
  recomp::enter_guest_function(c, dos_tail_handler);
}

// Kept apart from the gtest fixture so that a test can build a fresh machine for each row of its
// table instead of undoing the last row's writes.
struct DosObjectTailWorld {
  DosObjectTailWorld() {
    for (const recomp::FunctionEntry& e : dos_function_table()) t.install(static_cast<u32>(e.address), e.function);
    for (recomp::Routine r : {L::release_object_map_item_claim,
                              L::release_object_paths,
                              L::plan_route_step,
                              L::find_object_by_cell_entry,
                              L::check_path_start_on_structure,
                              L::check_path_start_on_structure_kind36,
                              L::is_type_zero_structure_at_point,
                              L::set_group_standard_sprite,
                              L::run_action_sequence,
                              L::leader_group_step,
                              L::clear_object_substate_unless_flag,
                              L::check_object_target_still_valid,
                              L::update_object_action_state,
                              L::halt_object_in_place,
                              L::reset_object_state,
                              L::update_object_state_marker,
                              L::settle_object_after_order,
                              L::start_new_action,
                              L::find_map_item_at_point,
                              L::fatal_error_exit_15})
      t.stub(r.address);
    t.stub(L::start_object_path.address, {.body = [](CpuState& c) { c.cf = 0; }});
    t.stub(L::approach_saved_point.address, {.body = [](CpuState& c) { c.cf = 0; }});
    // Hands out the queued draws in order, then 0 once they run out. The lambda captures nothing,
    // so draws has to be a static member.
    t.stub(L::random_next.address, {.body =
                                        [](CpuState& c) {
                                          c.eax = draws.empty() ? 0 : draws.front();
                                          if (!draws.empty()) draws.erase(draws.begin());
                                        },
                                    .kept = kept::all & ~kept::eax});
    t.install(dispatcher, &dos_tail_dispatcher);
    put(t.c, L::current_group_record, group);
    // A dword of 0xFFFFFFFF at +4 marks a free node. Only node 100 gets it, so the node that an
    // order books is known beforehand.
    for (u32 i = 0; i < 4800; ++i) wr32(t.c, L::path_nodes + 8 * i + 4, i == 100 ? 0xFFFFFFFF : 0);
    wr8(t.c, object + 93, 6);
    wr32(t.c, object + 8, queued);
    // Static storage outlives a world, so leftover draws are dropped here; a test must queue its
    // own after construction.
    draws.clear();
  }
  // The action dispatcher's jump to a handler with the object's state in EBX pushed.
  bool act(recomp::Routine r) {
    dos_tail_handler = r.address;
    t.c.ebp = object;
    t.c.ebx = rd8(t.c, object + 53);
    return t.run(dispatcher);
  }
  std::size_t count(recomp::Routine r) const {
    std::size_t n = 0;
    for (const auto& call : t.calls()) n += call.address == r.address;
    return n;
  }
  // The handler's target is valid and lies at x, y.
  void valid_target_at(u16 x, u16 y) {
    wr16(t.c, target + 44, x);
    wr16(t.c, target + 46, y);
    // A clear carry means the target is valid. ESI hands its record back to the handler, so the
    // kept set leaves ESI out.
    t.stub(L::is_enemy_target.address, {.body =
                                            [](CpuState& c) {
                                              c.cf = 0;
                                              c.esi = target;
                                            },
                                        .kept = kept::all & ~kept::esi});
  }
  static inline std::vector<u32> draws;
  GuestHarness t;
};

class DosObjectTail : public ::testing::Test, public DosObjectTailWorld {};

// In these rows the kind matters in mode 1 alone: kind 34 gives 58 there but 2 in mode 5. Kind 99,
// which has no state of its own, gets the same 53 as kind 24.
TEST_F(DosObjectTail, FinishingAnOrderBooksThePointAndSetsTheStateByKind) {
  struct Case {
    u8 mode, kind;
    u32 state;
  };
  // Kind 34 is 58 here and 56 in the engage handler; kind 6 is 9 in both.
  const Case cases[] = {{0, 30, 2},  {1, 6, 9},   {1, 24, 53}, {1, 25, 54}, {1, 34, 58},
                        {1, 36, 59}, {1, 38, 60}, {1, 99, 53}, {5, 34, 2}};
  for (const Case& k : cases) {
    DosObjectTailWorld w;
    wr8(w.t.c, object + 121, k.mode);
    wr8(w.t.c, object + 48, k.kind);
    wr8(w.t.c, object + 95, 7);
    wr8(w.t.c, object + 90, 1);
    wr8(w.t.c, object + 53, 1);
    wr8(w.t.c, queued + 23, 2);
    // The point in words 80 and 82 is copied to the start of the free node, whose dword +4 drops
    // from 0xFFFFFFFF to 0 and so marks it as taken.
    wr16(w.t.c, object + 80, 1234);
    wr16(w.t.c, object + 82, 567);
    ASSERT_TRUE(w.act(L::finish_object_order));
    const std::string what = std::to_string(k.mode) + " " + std::to_string(k.kind);
    EXPECT_EQ(w.t.c.ebx, k.state) << what;
    EXPECT_EQ(rd8(w.t.c, object + 95), 0) << what << ": the DOS release stores AL, not the old byte";
    EXPECT_EQ(static_cast<int8_t>(rd8(w.t.c, object + 90)), -1) << what;
    EXPECT_EQ(rd16(w.t.c, free_node), 1234) << what;
    EXPECT_EQ(rd16(w.t.c, free_node + 2), 567) << what;
    EXPECT_EQ(rd32(w.t.c, free_node + 4), 0u) << what;
    EXPECT_EQ(w.t.c.esp, recomp::testing::initial_stack_pointer) << what;
    if (k.mode == 1) {
      EXPECT_EQ(rd8(w.t.c, object + 53), k.state) << what;
      EXPECT_EQ(rd8(w.t.c, queued + 23), 1) << what << ": bit 0 set, bit 1 cleared";
    }
  }
}

TEST_F(DosObjectTail, TheGroupsStandInClearsOnlyBit0OfByte177) {
  wr8(t.c, object + 92, 255);
  wr8(t.c, object + 177, 0xFF);
  ASSERT_TRUE(act(L::finish_object_order));
  EXPECT_EQ(rd8(t.c, object + 177), 0xFE);
}

TEST_F(DosObjectTail, AFullPathTableEndsTheOrderWithoutARoute) {
  // Takes away the one free node of the setup. The handler must then leave state 44 in EBX, plan
  // no route and still balance the stack.
  wr32(t.c, free_node + 4, 0);
  wr8(t.c, object + 53, 44);
  ASSERT_TRUE(act(L::finish_object_order));
  EXPECT_EQ(t.c.ebx, 44u);
  EXPECT_EQ(count(L::plan_route_step), 0u);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

// Runs without the dispatcher, so the routine has to push EBX itself for the stack to balance. The
// 0x5150 must not survive: kind 36 in mode 1 replaces it with 59.
TEST_F(DosObjectTail, TheSecondEntryPushesEbxAndFinishesTheOrder) {
  wr8(t.c, object + 121, 1);
  wr8(t.c, object + 48, 36);
  t.c.ebp = object;
  t.c.ebx = 0x5150;
  ASSERT_TRUE(t.run(L::call_move_action.address));
  EXPECT_EQ(t.c.ebx, 59u);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

// Kind 34 gives 56 here against 58 after a finished order, so the two tables cannot share one
// lookup. The handler also copies words 82 and 84 into the queued record and sets bit 3 of object
// byte 98.
TEST_F(DosObjectTail, TheEngageStateInMode1ComesFromItsOwnKindTable) {
  struct Case {
    u8 kind;
    u32 state;
  };
  const Case cases[] = {{24, 53}, {25, 54}, {30, 55}, {32, 56}, {34, 56}, {36, 59}, {38, 60}, {6, 9}};
  for (const Case& k : cases) {
    DosObjectTailWorld w;
    w.valid_target_at(1000, 0);
    wr8(w.t.c, object + 121, 1);
    wr8(w.t.c, object + 48, k.kind);
    wr16(w.t.c, object + 82, 77);
    wr16(w.t.c, object + 84, 88);
    ASSERT_TRUE(w.act(L::engage_target_handler));
    EXPECT_EQ(w.t.c.ebx, k.state) << int(k.kind);
    EXPECT_EQ(rd16(w.t.c, queued + 14), 77) << int(k.kind);
    EXPECT_EQ(rd16(w.t.c, queued + 16), 88) << int(k.kind);
    EXPECT_EQ(rd8(w.t.c, object + 98) & 8, 8) << int(k.kind);
    EXPECT_EQ(w.t.c.esp, recomp::testing::initial_stack_pointer) << int(k.kind);
  }
}

// The limit is inclusive: with the object at x 100, a target at 132 leads to a scatter and one at
// 133 to an approach.
TEST_F(DosObjectTail, ATargetUpTo32PixelsAwayIsScatteredAroundFartherIsApproached) {
  for (u16 dx : {32, 33}) {
    DosObjectTailWorld w;
    w.valid_target_at(static_cast<u16>(100 + dx), 200);
    wr16(w.t.c, object + 44, 100);
    wr16(w.t.c, object + 46, 200);
    // The first draw serves y and the second x, each as (draw AND 7) - 4. 0x1230 gives -4, so y is
    // 196; 0x4567 gives 3, so x is 103. The x offset counts from the object's own 100, not from
    // the target's 132.
    w.draws = {0x1230, 0x4567};  // AND 7: 0 for y, 7 for x
    ASSERT_TRUE(w.act(L::engage_target_handler)) << dx;
    EXPECT_EQ(get(w.t.c, L::engage_point_x), 100u + dx) << dx;
    EXPECT_EQ(w.t.c.ebx, 8u) << dx;
    if (dx == 32) {
      ASSERT_EQ(w.count(L::check_object_target_still_valid), 1u);
      for (const auto& call : w.t.calls())
        if (call.address == L::check_object_target_still_valid.address) {
          EXPECT_EQ(call.eax & 0xFFFF, 100u + 3);
          EXPECT_EQ(call.ebx & 0xFFFF, 200u - 4);
        }
      EXPECT_EQ(w.count(L::approach_saved_point), 0u);
    } else {
      EXPECT_EQ(w.count(L::approach_saved_point), 1u);
      EXPECT_EQ(w.count(L::clear_object_substate_unless_flag), 0u);
    }
  }
}

// The object moves when byte 4 is at most four times the reach, cut to eight bits. Reach 1 gives
// 4, so 4 passes and 5 fails; 0x41 gives 0x104, cut to 4, so 5 fails again. A set carry passes
// even with reach 0 and byte 4 at 200.
TEST_F(DosObjectTail, ASavedPointFartherAwayIsApproachedByFourTimesTheUnmaskedReach) {
  struct Case {
    u8 cf, reach, byte4;
    bool moves;
  };
  // 0x41 is 4 after the shift (the Windows release masks it to 1 and takes 5).
  const Case cases[] = {{0, 1, 4, true}, {0, 1, 5, false}, {0, 0x41, 5, false}, {1, 0, 200, true}};
  for (const Case& k : cases) {
    DosObjectTailWorld w;
    static u8 cf, reach;
    cf = k.cf;
    reach = k.reach;
    wr16(w.t.c, object + 80, 3456);
    wr16(w.t.c, object + 82, 900);
    wr16(w.t.c, object + 84, 900);
    wr8(w.t.c, object + 4, k.byte4);
    w.t.stub(L::find_area_at_point.address, {.body = [](CpuState& c) { c.cf = 1; }});
    // With a nonzero sum the handler goes on to the range check; the test below that returns 0
    // ends in a finished move instead.
    w.t.stub(L::sum_group_member_values.address,
             {.body = [](CpuState& c) { c.eax = 5; }, .kept = kept::all & ~kept::eax});
    w.t.stub(L::is_object_within_32_tiles.address, {.body =
                                                        [](CpuState& c) {
                                                          c.cf = cf;
                                                          recomp::set_al(c, reach);
                                                        },
                                                    .kept = kept::all & ~kept::eax});
    ASSERT_TRUE(w.act(L::engage_target_handler));
    const std::string what = std::to_string(k.reach) + " " + std::to_string(k.byte4);
    EXPECT_EQ(w.count(L::check_object_target_still_valid), k.moves ? 1u : 0u) << what;
    EXPECT_EQ(w.count(L::approach_saved_point), 0u) << what;
    for (const auto& call : w.t.calls())
      if (call.address == L::is_object_within_32_tiles.address) {
        EXPECT_EQ(call.ecx & 0xFFFF, 900u);
        EXPECT_EQ(call.edx & 0xFFFF, 900u);
      }
  }
}

TEST_F(DosObjectTail, AMapItemNearASavedPointOfKind38IsHandedOnInEdi) {
  wr16(t.c, object + 80, 3456);
  wr16(t.c, object + 82, 900);
  wr16(t.c, object + 84, 900);
  wr8(t.c, object + 48, 38);
  // The object stands 10 pixels from the saved point, within the 32 that lead to a scatter rather
  // than an approach.
  wr16(t.c, object + 44, 910);
  wr16(t.c, object + 46, 900);
  t.stub(L::find_map_item_of_kind_near_point.address, {.body =
                                                           [](CpuState& c) {
                                                             c.cf = 1;
                                                             put(c, L::found_map_item, 0x1234567u);
                                                           }});
  ASSERT_TRUE(act(L::engage_target_handler));
  EXPECT_EQ(count(L::clear_object_substate_unless_flag), 1u) << "the item's point is near: a scatter";
  for (const auto& call : t.calls()) {
    if (call.address == L::clear_object_substate_unless_flag.address) {
      EXPECT_EQ(call.edi, 0x1234567u);
    }
  }
}

// The saved point 300, 400 starts in words 82 and 84 yet ends up in the path node, which a
// finished order fills from words 80 and 82. The engagement has been turned into action 1 and
// carried out as a move.
TEST_F(DosObjectTail, AnOccupiedSavedPointInMode0BecomesAFinishedMove) {
  wr16(t.c, object + 80, 3456);
  wr16(t.c, object + 82, 300);
  wr16(t.c, object + 84, 400);
  t.stub(L::find_area_at_point.address, {.body = [](CpuState& c) { c.cf = 1; }});
  t.stub(L::sum_group_member_values.address, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept::all & ~kept::eax});
  ASSERT_TRUE(act(L::engage_target_handler));
  EXPECT_EQ(rd8(t.c, object + 90), 0xFF) << "action 1, negated once the move started";
  EXPECT_EQ(rd16(t.c, object + 84), 2);
  EXPECT_EQ(rd16(t.c, free_node), 300);
  EXPECT_EQ(rd16(t.c, free_node + 2), 400);
  EXPECT_EQ(t.c.ebx, 2u);
  EXPECT_EQ(t.c.esp, recomp::testing::initial_stack_pointer);
}

TEST_F(DosObjectTail, ALostTargetEndsTheOrderByTheGroupsOrder) {
  struct Case {
    const char* name;
    bool group_order, group_member;
    std::size_t halts, new_actions;
  };
  const Case cases[] = {{"unchanged group order", true, false, 1, 0},
                        {"own order, alone", false, false, 0, 0},
                        {"own order, group member", false, true, 0, 1}};
  for (const Case& k : cases) {
    DosObjectTailWorld w;
    w.t.stub(L::is_enemy_target.address, {.body = [](CpuState& c) { c.cf = 1; }});
    wr8(w.t.c, object + 90, 5);
    // Words 80 and 44 agree at 10 in each row, so the group's byte 58 decides: 5 matches the
    // object's action, 4 does not.
    wr8(w.t.c, group + 58, k.group_order ? 5 : 4);
    wr16(w.t.c, object + 80, 10);
    wr16(w.t.c, group + 44, 10);
    wr8(w.t.c, object + 92, k.group_member ? 0x81 : 3);
    wr8(w.t.c, object + 53, 33);
    ASSERT_TRUE(w.act(L::engage_target_handler)) << k.name;
    EXPECT_EQ(w.t.c.ebx, 33u) << k.name;
    EXPECT_EQ(w.count(L::halt_object_in_place), k.halts) << k.name;
    EXPECT_EQ(w.count(L::start_new_action), k.new_actions) << k.name;
    EXPECT_EQ(w.count(L::settle_object_after_order), 1u - k.new_actions) << k.name;
    EXPECT_EQ(w.t.c.esp, recomp::testing::initial_stack_pointer) << k.name;
  }
}

TEST_F(DosObjectTail, AnObjectInMode2CannotEngage) {
  wr8(t.c, object + 121, 2);
  act(L::engage_target_handler);  // the error entry never returns; its stand-in does
  EXPECT_EQ(count(L::fatal_error_exit_15), 1u);
  // A total of one call shows that no other stubbed routine is reached before or after the error
  // entry.
  EXPECT_EQ(t.calls().size(), 1u);
}

}  // namespace
}  // namespace kolv
