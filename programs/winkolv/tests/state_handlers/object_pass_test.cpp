#include <gtest/gtest.h>

#include <vector>

#include "object_pass_fixture.h"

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

using testing::handler_code;
using testing::object_at;

// What the stand-in of the sprite queue saw: it pops the dispatcher's ECX
// and returns, as the real one does.
std::vector<u32> queued_objects;
u32 queued_ecx = 0;
template <class L>
void queue_stand_in(CpuState& c) {
  queued_objects.push_back(c.ebp);
  // The saved ECX lies above the return address, so it has to be popped before guest_return takes
  // the next word.
  queued_ecx = recomp::pop32(c);
  c.ecx = queued_ecx;
  recomp::guest_return(c);
}

// The pass's machine with the action step's stand-in, which may hand the
// dispatcher a new state, the sprite queue's stand-in and the handlers of
// states 0, 5, 8, 61 and 62 as stubs.
template <class L>
struct PassWorld : testing::PassMachine<L> {
  PassWorld() {
    this->t.stub(L::run_object_action_step.address, {.body = [](CpuState& c) {
                   // Read when the stub runs, so a test can set it after construction. Zero leaves
                   // EBX alone, which means state 0 cannot be injected this way.
                   if (state_from_action) c.ebx = state_from_action;
                 }});
    this->t.install(L::queue_object_sprites_body.address, &queue_stand_in<L>);
    // A test that dispatches any other state has to stub that handler itself.
    for (u32 state : {0u, 5u, 8u, 61u, 62u}) this->t.stub(handler_code(state));
    queued_objects.clear();
    state_from_action = 0;
  }
  // Static so that the lambda above can read it without a capture; each release has its own copy.
  static inline u32 state_from_action = 0;
};

template <class L>
class ObjectPass : public ::testing::Test, public PassWorld<L> {};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(ObjectPass, Releases);

TYPED_TEST(ObjectPass, ThePassRunsItsServicesThenTheObjectsInPlay) {
  using L = TypeParam;
  // The dispatcher is replaced here, so only the pass's own loop is under test. The stub leaves
  // 255 in the frame word to make the pass clear it afterwards.
  this->t.stub(L::dispatch_object_state_handlers.address, {.body =
                                                               [](CpuState& c) {
                                                                 queued_objects.push_back(c.ebp);
                                                                 wr16(c, c.ebp + 50, 255);
                                                               },
                                                           .kept = kept::all & ~kept::eax});
  this->object(3, 1);
  this->object(200, 1);
  wr8(this->t.c, object_at<L>(4) + 135, 0xFF);  // not in play
  wr16(this->t.c, object_at<L>(4) + 50, 300);
  put(this->t.c, L::new_actions_requested, 1);
  put(this->t.c, L::object_pause_seen, 1);
  ASSERT_TRUE(this->t.run(L::run_object_pass.address));
  const std::vector<u32> services = {
      L::count_group_objects_per_cell.address, L::mark_map_item_cells.address,  L::build_pool_cell_grid.address,
      L::reset_marker_records.address,         L::count_units_per_side.address, L::count_structures_per_side.address,
      L::update_group_countdowns.address,      L::clear_ai_group_marks.address,
  };
  const auto calls = this->called();
  EXPECT_EQ(std::vector<u32>(calls.begin(), calls.begin() + 8), services);
  EXPECT_EQ(queued_objects, (std::vector<u32>{object_at<L>(3), object_at<L>(200)}));
  EXPECT_EQ(rd16(this->t.c, object_at<L>(3) + 50), 0) << "a frame word of 255 or more is cleared";
  EXPECT_EQ(rd16(this->t.c, object_at<L>(4) + 50), 300) << "only for objects in play";
  // Bit 7 of +135 is cleared even though this record is out of play: 0xFF becomes 0x7F.
  EXPECT_EQ(rd8(this->t.c, object_at<L>(4) + 135), 0x7F);
  EXPECT_EQ(get(this->t.c, L::object_pass_index), 240u);
  EXPECT_EQ(get(this->t.c, L::new_actions_requested), 0u);
  EXPECT_EQ(get(this->t.c, L::object_pause_seen), 0u);
}

// The dword at +4 of the path's head node decides. With 0xFFFFFFFF there the object's pointer at
// +20 becomes 0; with a link to a next node, as in the second object, the pointer stays.
TYPED_TEST(ObjectPass, FinishedOwnPathsAreDropped) {
  using L = TypeParam;
  const u32 done = this->object(1, 1), going = this->object(2, 1);
  wr32(this->t.c, done + 20, 0x4ba552);
  wr32(this->t.c, 0x4ba552 + 4, 0xFFFFFFFF);
  wr32(this->t.c, going + 20, 0x4ba55a);
  wr32(this->t.c, 0x4ba55a + 4, 0x4ba562);
  ASSERT_TRUE(this->t.run(L::drop_finished_own_paths.address));
  EXPECT_EQ(rd32(this->t.c, done + 20), 0u);
  EXPECT_EQ(rd32(this->t.c, going + 20), 0x4ba55au);
}

TYPED_TEST(ObjectPass, TheHandlerOfTheStateRunsAndTheSpritesFollowWithECXKept) {
  const u32 o = this->object(7, 5);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(this->count(handler_code(5)), 1u);
  ASSERT_EQ(queued_objects, (std::vector<u32>{o}));
  EXPECT_EQ(queued_ecx, 0x5EC5ECu);
  // The sprite queue is installed rather than stubbed and leaves no entry in the call log, so the
  // handler is the last call.
  const auto& handler = this->t.calls()[this->t.calls().size() - 1];
  EXPECT_EQ(handler.ebp, o);
  EXPECT_EQ(handler.ebx, 5u);
}

// The stub changes only EBX and leaves +53 at 5, so the handler is picked from the register the
// action step returns, not from a fresh read of the record.
TYPED_TEST(ObjectPass, TheHandlerOfTheStateThatTheActionLeavesRuns) {
  this->state_from_action = 62;
  ASSERT_TRUE(this->dispatch(this->object(7, 5)));
  EXPECT_EQ(this->count(handler_code(62)), 1u);
  EXPECT_EQ(this->count(handler_code(5)), 0u);
}

// Byte +54 picks map item 9, whose record starts at 40 * 9, and a first word of 0xFFFF means gone.
// The state then drops to 0 within the same dispatch and +135 loses bits 3 and 4, 0xFF to 0xE7.
TYPED_TEST(ObjectPass, AClaimedMapItemThatIsGoneEndsState61) {
  using L = TypeParam;
  for (u16 item_x : {0xFFFF, 0x1234}) {
    PassWorld<L> w;
    const u32 o = w.object(2, 61, 4);
    wr8(w.t.c, o + 54, 9);
    wr8(w.t.c, o + 135, 0xFF);
    wr16(w.t.c, L::map_item_records + 40 * 9, item_x);
    ASSERT_TRUE(w.dispatch(o));
    const bool gone = item_x == 0xFFFF;
    EXPECT_EQ(rd8(w.t.c, o + 53), gone ? 0 : 61);
    EXPECT_EQ(rd8(w.t.c, o + 135), gone ? 0xE7 : 0xFF);
    EXPECT_EQ(w.count(L::for_each_group_member_object.address), gone ? 1u : 0u);
    EXPECT_EQ(w.count(handler_code(gone ? 0 : 61)), 1u) << "the handler of the new state runs";
  }
}

TYPED_TEST(ObjectPass, FrameWordsPastTheStatesLimitAndTheCountdowns) {
  using L = TypeParam;
  struct Case {
    u16 frame;
    u16 frame_after;
    u8 c120, c120_after;
  };
  // The limit is 7: frame 8 is reset, while 7, equal to the limit, stays. The countdown at +120
  // stops at 0 and does not wrap to 255.
  const Case cases[] = {{8, 0, 2, 1}, {7, 7, 1, 0}, {300, 0, 0, 0}};
  for (const Case& k : cases) {
    PassWorld<L> w;
    const u32 o = w.object(3, 5);
    wr8(w.t.c, L::state_frame_limits + 5, 7);
    wr16(w.t.c, o + 50, k.frame);
    wr8(w.t.c, o + 120, k.c120);
    ASSERT_TRUE(w.dispatch(o));
    EXPECT_EQ(rd16(w.t.c, o + 50), k.frame_after);
    EXPECT_EQ(rd8(w.t.c, o + 120), k.c120_after);
  }
}

TYPED_TEST(ObjectPass, TheGroupsRepresentativeRunsItsTimers) {
  using L = TypeParam;
  struct Case {
    u8 c108, c108_after;
    u8 c63, c63_after;
    u8 c64, c64_after;
    bool path, report;
  };
  // The count at +108 sticks at 255. The second row takes +63 and +64 from 1 to 0 and expects both
  // calls; values already 0 stay there without a call, and 200 in +64 does not count down.
  const Case cases[] = {
      {254, 255, 2, 1, 200, 200, false, false},
      {255, 255, 1, 0, 1, 0, true, true},
      {0, 1, 0, 0, 0, 0, false, false},
  };
  for (const Case& k : cases) {
    PassWorld<L> w;
    const u32 o = w.object(3, 5, 12, 255);
    const u32 g = w.group(12);
    wr8(w.t.c, o + 108, k.c108);
    wr8(w.t.c, g + 63, k.c63);
    wr8(w.t.c, g + 64, k.c64);
    ASSERT_TRUE(w.dispatch(o));
    EXPECT_EQ(rd8(w.t.c, o + 108), k.c108_after);
    EXPECT_EQ(rd8(w.t.c, g + 63), k.c63_after);
    EXPECT_EQ(rd8(w.t.c, g + 64), k.c64_after);
    EXPECT_EQ(w.count(L::step_group_members_along_path.address), k.path ? 1u : 0u);
    EXPECT_EQ(w.count(L::report_group_countdown_end.address), k.report ? 1u : 0u);
    EXPECT_EQ(get(w.t.c, L::current_group_record), g);
  }
}

TYPED_TEST(ObjectPass, TheGroupTargetIsDroppedOutsideTheStatesThatUseIt) {
  using L = TypeParam;
  struct Case {
    u8 state, countdown16, target_after;
  };
  // State 1 drops the target at +59 to 255, but only while the group's +16 is 0; with 3 there it
  // keeps 9. States 5, 8 and 19 keep it.
  const Case cases[] = {{1, 0, 255}, {8, 0, 9}, {5, 0, 9}, {19, 0, 9}, {1, 3, 9}};
  for (const Case& k : cases) {
    PassWorld<L> w;
    w.t.stub(handler_code(k.state));
    const u32 o = w.object(3, k.state, 12, 128);
    wr8(w.t.c, w.group(12) + 59, 9);
    wr8(w.t.c, w.group(12) + 16, k.countdown16);
    ASSERT_TRUE(w.dispatch(o));
    EXPECT_EQ(rd8(w.t.c, w.group(12) + 59), k.target_after) << int(k.state);
  }
}

TYPED_TEST(ObjectPass, AMemberRunsNoGroupTimersAndGroup255LeavesTheTableAlone) {
  using L = TypeParam;
  const u32 member = this->object(3, 5, 12, 5);
  wr8(this->t.c, this->group(12) + 64, 1);
  ASSERT_TRUE(this->dispatch(member));
  EXPECT_EQ(rd8(this->t.c, this->group(12) + 64), 1);
  // An object of no group with a pause running: the byte past the table
  // stays.
  const u32 alone = this->object(4, 5, 255, 255);
  wr8(this->t.c, alone + 165, 3);
  // Index 255 would land here. The link of 255 makes the object look like a representative, so a
  // missing group check would show: the pause would clear bit 5 of +9 and the timer would take +64
  // from 1 to 0.
  wr8(this->t.c, L::group_records + 72 * 255 + 9, 0xFF);
  wr8(this->t.c, L::group_records + 72 * 255 + 64, 1);
  ASSERT_TRUE(this->dispatch(alone));
  EXPECT_EQ(rd8(this->t.c, L::group_records + 72 * 255 + 9), 0xFF);
  EXPECT_EQ(rd8(this->t.c, L::group_records + 72 * 255 + 64), 1);
  EXPECT_EQ(rd8(this->t.c, alone + 165), 2);
  EXPECT_EQ(get(this->t.c, L::object_pause_seen), 1u);
}

TYPED_TEST(ObjectPass, APauseClearsItsFlagsAndTheGroupsBit5) {
  const u32 o = this->object(3, 5, 12, 5);
  wr8(this->t.c, o + 165, 1);
  wr8(this->t.c, o + 152, 0xFF);
  wr8(this->t.c, this->group(12) + 9, 0xFF);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(rd8(this->t.c, o + 165), 0);
  // Bits 2 and 4 go, 0xFF to 0xEB.
  EXPECT_EQ(rd8(this->t.c, o + 152), 0xEB);
  EXPECT_EQ(rd8(this->t.c, this->group(12) + 9), 0xDF);
}

TYPED_TEST(ObjectPass, AFrozenObjectKeepsItsTimersButRunsNoHandlerAndIsNotDrawn) {
  const u32 o = this->object(3, 5, 12, 255);
  // Bit 6 of +103 freezes the object.
  wr8(this->t.c, o + 103, 0x40);
  wr8(this->t.c, o + 108, 3);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(rd8(this->t.c, o + 108), 4);
  EXPECT_EQ(this->count(handler_code(5)), 0u);
  EXPECT_TRUE(queued_objects.empty());
  // No queue runs to pop the saved ECX, so the dispatcher has to restore it itself on this path.
  EXPECT_EQ(this->t.c.ecx, 0x5EC5ECu);
}

TYPED_TEST(ObjectPass, TheCallsOfAnObjectInTheirOrder) {
  using L = TypeParam;
  put(this->t.c, L::idle_actions_enabled, 1);
  const u32 o = this->object(3, 5);
  wr8(this->t.c, o + 121, 3);
  wr8(this->t.c, o + 103, 0x20);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(this->called(),
            (std::vector<u32>{L::lookup_type_parameter_record.address, L::step_object_idle_actions.address,
                              L::update_linked_object_slots.address, L::run_object_action_step.address, handler_code(5),
                              L::start_new_action.address}));
  // Bit 5 of +103 is used up by the dispatch.
  EXPECT_EQ(rd8(this->t.c, o + 103), 0);
}

TYPED_TEST(ObjectPass, TheWindowsCopyPointsAtTheGroupFromTheStart) {
  using L = TypeParam;
  const u32 o = this->object(3, 5, 12, 0);
  // A marker value that neither release may leave behind. With link 0 the DOS release ends with
  // 0xFFFFFFFF in the global, the Windows one with the group's address.
  put(this->t.c, L::current_group_record, 0x1234);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(get(this->t.c, L::current_group_record), L::is_dos ? 0xFFFFFFFFu : this->group(12));
}

}  // namespace
}  // namespace kolv
