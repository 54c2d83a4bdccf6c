// The object pass and the dispatcher on their edges: signed and 16-bit frame
// words, group countdown bounds, members beside representatives, frozen
// objects and what the pass leaves in its globals.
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

std::vector<u32> drawn_objects;
template <class L>
void sprite_queue_stand_in(CpuState& c) {
  drawn_objects.push_back(c.ebp);
  c.ecx = recomp::pop32(c);
  recomp::guest_return(c);
}

// The pass's machine with every state's handler and the action step as
// plain stubs, and the sprite queue's stand-in.
template <class L>
class HandlersPathsObjectPass : public ::testing::Test, public testing::PassMachine<L> {
 public:
  // Also built directly by the tests, one machine per case.
  void TestBody() override {}
  HandlersPathsObjectPass() {
    this->t.stub(L::run_object_action_step.address);
    this->t.install(L::queue_object_sprites_body.address, &sprite_queue_stand_in<L>);
    for (u32 state = 0; state < 75; ++state) this->t.stub(handler_code(state));
    drawn_objects.clear();
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsObjectPass, Releases);

// After the dispatch the frame word is cleared when it is 255 or more as a
// signed number: negative words stay.
TYPED_TEST(HandlersPathsObjectPass, ThePassClearsFrameWordsBySignedCompare) {
  using L = TypeParam;
  struct Case {
    u16 left, after;
  };
  const Case cases[] = {{254, 254}, {255, 0}, {0x7FFF, 0}, {0x8000, 0x8000}, {0xFFFF, 0xFFFF}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.left);
    TestFixture w;
    w.t.stub(L::dispatch_object_state_handlers.address,
             {.body = [v = k.left](CpuState& c) { wr16(c, c.ebp + 50, v); }, .kept = kept::all & ~kept::eax});
    const u32 o = w.object(9, 1);
    ASSERT_TRUE(w.t.run(L::run_object_pass.address));
    EXPECT_EQ(rd16(w.t.c, o + 50), k.after);
  }
}

// While a handler runs, the pass index names the record being dispatched;
// the pass ends with its two one-pass flags cleared.
TYPED_TEST(HandlersPathsObjectPass, ThePassIndexWhileEachRecordIsDispatched) {
  using L = TypeParam;
  std::vector<std::pair<u32, u32>> seen;  // record, pass index
  this->t.stub(L::dispatch_object_state_handlers.address,
               {.body = [&seen](CpuState& c) { seen.emplace_back(c.ebp, get(c, L::object_pass_index)); },
                .kept = kept::all & ~kept::eax});
  this->object(0, 1);
  this->object(117, 1);
  this->object(239, 1);
  put(this->t.c, L::pass_cleared_flag, 1);
  put(this->t.c, L::new_actions_requested, 1);
  ASSERT_TRUE(this->t.run(L::run_object_pass.address));
  EXPECT_EQ(seen, (std::vector<std::pair<u32, u32>>{
                      {object_at<L>(0), 0}, {object_at<L>(117), 117}, {object_at<L>(239), 239}}));
  EXPECT_EQ(get(this->t.c, L::pass_cleared_flag), 0u);
  EXPECT_EQ(get(this->t.c, L::new_actions_requested), 0u);
  EXPECT_EQ(get(this->t.c, L::object_pass_index), 240u);
}

// The frame limit is tested against the whole 16-bit word, unsigned.
TYPED_TEST(HandlersPathsObjectPass, TheFrameLimitComparesTheWholeWord) {
  using L = TypeParam;
  struct Case {
    u8 limit;
    u16 frame, after;
  };
  const Case cases[] = {{7, 0x0105, 0}, {255, 0x00FF, 0x00FF}, {255, 0x0100, 0}, {0, 1, 0}, {0, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.limit) << " " << k.frame);
    TestFixture w;
    const u32 o = w.object(3, 12);
    wr8(w.t.c, L::state_frame_limits + 12, k.limit);
    wr16(w.t.c, o + 50, k.frame);
    ASSERT_TRUE(w.dispatch(o));
    EXPECT_EQ(rd16(w.t.c, o + 50), k.after);
  }
}

// Only +64 values 1 to 127 count down; 127 counts without a report.
TYPED_TEST(HandlersPathsObjectPass, TheGroupCountdownBounds) {
  using L = TypeParam;
  struct Case {
    u8 c64, after;
  };
  for (const Case& k : {Case{127, 126}, Case{128, 128}, Case{2, 1}, Case{255, 255}}) {
    SCOPED_TRACE(int(k.c64));
    TestFixture w;
    const u32 o = w.object(3, 5, 12, 128);
    wr8(w.t.c, w.group(12) + 64, k.c64);
    ASSERT_TRUE(w.dispatch(o));
    EXPECT_EQ(rd8(w.t.c, w.group(12) + 64), k.after);
    EXPECT_EQ(w.count(L::report_group_countdown_end), 0u);
  }
}

// A member points the group global at its group but runs none of the
// representative's steps: no +108 count, no path step and the group
// target kept.
TYPED_TEST(HandlersPathsObjectPass, AMemberLeavesTheRepresentativesStepsAlone) {
  using L = TypeParam;
  const u32 o = this->object(3, 1, 12, 127);
  const u32 g = this->group(12);
  wr8(this->t.c, o + 108, 7);
  wr8(this->t.c, g + 59, 9);
  wr8(this->t.c, g + 63, 1);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(rd8(this->t.c, o + 108), 7);
  EXPECT_EQ(rd8(this->t.c, g + 59), 9);
  EXPECT_EQ(rd8(this->t.c, g + 63), 1);
  EXPECT_EQ(this->count(L::step_group_members_along_path), 0u);
  EXPECT_EQ(get(this->t.c, L::current_group_record), g);
  EXPECT_EQ(this->count(handler_code(1)), 1u);
}

// A frozen object returns before the countdown +120 and before the calls
// of the per-object steps; its pause +165 still runs.
TYPED_TEST(HandlersPathsObjectPass, AFrozenObjectStopsBeforeItsCountdownAndSteps) {
  using L = TypeParam;
  put(this->t.c, L::idle_actions_enabled, 1);
  const u32 o = this->object(3, 5);
  wr8(this->t.c, o + 103, 0x60);
  wr8(this->t.c, o + 120, 5);
  wr8(this->t.c, o + 165, 3);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(rd8(this->t.c, o + 120), 5);
  EXPECT_EQ(rd8(this->t.c, o + 165), 2);
  EXPECT_EQ(rd8(this->t.c, o + 103), 0x60) << "bit 5 waits too";
  EXPECT_EQ(get(this->t.c, L::object_pause_seen), 1u);
  EXPECT_EQ(this->count(L::step_object_idle_actions), 0u);
  EXPECT_EQ(this->count(L::update_linked_object_slots), 0u);
  EXPECT_EQ(this->count(L::run_object_action_step), 0u);
  EXPECT_EQ(this->count(L::start_new_action), 0u);
  EXPECT_TRUE(drawn_objects.empty());
  EXPECT_EQ(this->t.c.ecx, 0x5EC5ECu);
}

// With the idle actions off, no pause and +103 bit 5 clear, the object runs
// only the link update, the action step and its handler, then is drawn.
TYPED_TEST(HandlersPathsObjectPass, APlainObjectRunsOnlyTheCommonSteps) {
  using L = TypeParam;
  put(this->t.c, L::object_pause_seen, 0);
  const u32 o = this->object(3, 5);
  wr8(this->t.c, o + 121, 2);
  wr8(this->t.c, o + 103, 0x9F);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(this->t.called_addresses(),
            (std::vector<u32>{L::update_linked_object_slots.address, L::run_object_action_step.address,
                              handler_code(5)}));
  EXPECT_EQ(rd8(this->t.c, o + 103), 0x9F);
  EXPECT_EQ(get(this->t.c, L::object_pause_seen), 0u);
  EXPECT_EQ(drawn_objects, (std::vector<u32>{o}));
}

// State 61 ends only for state 61: another state with a gone map item
// keeps its state and flags.
TYPED_TEST(HandlersPathsObjectPass, OnlyState61IsReleasedByAGoneMapItem) {
  using L = TypeParam;
  const u32 o = this->object(2, 60, 4);
  wr8(this->t.c, o + 54, 9);
  wr8(this->t.c, o + 135, 0x18);
  wr16(this->t.c, L::map_item_records + 40 * 9, 0xFFFF);
  ASSERT_TRUE(this->dispatch(o));
  EXPECT_EQ(rd8(this->t.c, o + 53), 60);
  EXPECT_EQ(rd8(this->t.c, o + 135), 0x18);
  EXPECT_EQ(this->count(L::for_each_group_member_object), 0u);
  EXPECT_EQ(this->count(L::step_object_if_grouped), 0u);
  EXPECT_EQ(this->count(handler_code(60)), 1u);
}

// Records out of play keep a finished own path; the pass's first step
// drops only those of records in play.
TYPED_TEST(HandlersPathsObjectPass, FinishedPathsOfRecordsOutOfPlayStay) {
  using L = TypeParam;
  const u32 node = L::is_dos ? 0x10c7adbu : 0x4ba552u;
  wr32(this->t.c, node + 4, 0xFFFFFFFF);
  const u32 out = object_at<L>(6), in = this->object(8, 1), none = this->object(10, 1);
  wr8(this->t.c, out + 49, 0xFB);
  wr32(this->t.c, out + 20, node);
  wr32(this->t.c, in + 20, node);
  wr32(this->t.c, none + 20, 0);
  ASSERT_TRUE(this->t.run(L::drop_finished_own_paths.address));
  EXPECT_EQ(rd32(this->t.c, out + 20), node);
  EXPECT_EQ(rd32(this->t.c, in + 20), 0u);
  EXPECT_EQ(rd32(this->t.c, none + 20), 0u);
}

// The last state code reads the last entries of both tables; state 0 the
// first.
TYPED_TEST(HandlersPathsObjectPass, TheFirstAndLastStateCodes) {
  using L = TypeParam;
  for (u8 state : {0, 74}) {
    SCOPED_TRACE(int(state));
    TestFixture w;
    const u32 o = w.object(3, state);
    wr8(w.t.c, L::state_frame_limits + state, 4);
    wr16(w.t.c, o + 50, 5);
    ASSERT_TRUE(w.dispatch(o));
    EXPECT_EQ(w.count(handler_code(state)), 1u);
    EXPECT_EQ(rd16(w.t.c, o + 50), 0);
    const auto& handler = w.t.calls().back();
    EXPECT_EQ(handler.address, handler_code(state));
    EXPECT_EQ(handler.ebx, state);
  }
}

}  // namespace
}  // namespace kolv
