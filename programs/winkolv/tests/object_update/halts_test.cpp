// Halting in place, dropping the waypoints near a second object, the group
// member step and the direction restore.
#include <vector>

#include "update_fixture.h"

namespace kolv {
namespace {

using testing::UpdateFixture;

// Byte offsets from the start of a group record. The action is a single byte, while the two point
// coordinates are 16-bit words.
constexpr u32 GROUP_ACTION = 58, GROUP_POINT_X = 44, GROUP_POINT_Y = 46;
// Byte offsets into the object record. A saved direction of 255 means nothing is saved, and the
// delay counts ticks.
constexpr u32 SAVED_DIRECTION = 158, RESTORE_DELAY = 159;

// Adds a second object and linked waypoint nodes to the shared fixture. The looped tests build a
// fresh instance for each case, so memory, registers and recorded calls don't carry over.
template <class L>
class Halts : public UpdateFixture<L> {
 public:
  using F = UpdateFixture<L>;
  // `record` counts from 1, so this is the object with index 30.
  static constexpr u32 second = ReleaseHarness<L>::record(31);
  // A node takes 8 bytes: x as a word at +0, y as a word at +2 and the address of the next node at
  // +4. Node 1 is therefore at 0x02030008.
  static constexpr u32 node(u32 n) { return 0x02030000 + 8 * n; }

  // A path of nodes at the given points (position + 8 form), linked in order.
  void path(std::initializer_list<std::pair<u16, u16>> points, u32 offset = ObjectRecord::own_path) {
    u32 n = 0;
    for (const auto& [x, y] : points) {
      this->set_word(node(n), x);
      this->set_word(node(n) + 2, y);
      // The last node gets link 0, which ends the path.
      this->set_dword(node(n) + 4, n + 1 < points.size() ? node(n + 1) : 0);
      ++n;
    }
    // The head is written whatever the list holds, so callers must pass at least one point.
    this->set_dword(F::object + offset, node(0));
  }
  // `advance_path_waypoint` as the path code does it for the own path:
  // frees the first node and moves on; AL = 0 at the end.
  void advance_own_path() {
    this->stub(L::advance_path_waypoint, {.body = [](CpuState& c) {
                 const u32 first = recomp::rd32(c, F::object + ObjectRecord::own_path);
                 // The link has to be read before the next line overwrites it. Only the link is
                 // overwritten, so a test can still read the coordinates left in a dropped node.
                 const u32 next = recomp::rd32(c, first + 4);
                 recomp::wr32(c, first + 4, 0xFFFFFFFFu);
                 recomp::wr32(c, F::object + ObjectRecord::own_path, next);
                 recomp::set_al(c, next != 0 ? 1 : 0);
               }});
  }
};

// The suite must be registered before its tests; each test then runs once for every type in
// `Releases`.
TYPED_TEST_SUITE(Halts, Releases);

TYPED_TEST(Halts, HaltMakesTheObjectAndItsGroupStayWhereItStands) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    u16 x, y;
    u16 point_x, point_y;
  };
  // The stored point is the position plus 8 in 16 bits: 100 gives 108, and 0xFFF8 wraps to 0.
  for (const Case& k : {Case{100, 60, 108, 68}, Case{0xFFF8, 60, 0, 68}}) {
    Halts<L> f;
    const u32 group = f.group(5);
    // The check runs inside the call, so it proves the sequence byte is already 1 when the action
    // sequence starts, not merely afterwards.
    f.stub(L::run_action_sequence, {.body = [](CpuState& c) {
             EXPECT_EQ(recomp::rd8(c, F::object + ObjectRecord::action_sequence), 1);
           }});
    f.set_word(F::object + ObjectRecord::x, k.x);
    f.set_word(F::object + ObjectRecord::y, k.y);
    f.set_byte(F::object + ObjectRecord::action_sequence, 0xF4);  // mirrored 12
    f.t.c.eax = group;
    // A pattern in the upper half of EBX shows that only BX is written: with y = 60 the result is
    // 0xABCD0044.
    f.t.c.ebx = 0xABCD0000u;
    f.run(L::halt_object_in_place);
    EXPECT_EQ(f.word(F::object + ObjectField::saved_point_x), k.point_x);
    EXPECT_EQ(f.word(F::object + ObjectField::saved_point_y), k.point_y);
    EXPECT_EQ(f.word(group + GROUP_POINT_X), k.point_x);
    EXPECT_EQ(f.word(group + GROUP_POINT_Y), k.point_y);
    EXPECT_EQ(f.byte(group + GROUP_ACTION), 1);
    EXPECT_EQ(f.get(L::current_group_record), group);
    EXPECT_EQ(f.calls_of(L::run_action_sequence).size(), 1u);
    EXPECT_EQ(f.t.c.ebx, 0xABCD0000u | k.point_y);
  }
}

TYPED_TEST(Halts, HaltWithoutAGroupLeavesTheGroupTableAlone) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  this->stub(L::run_action_sequence);
  this->set_word(F::object + ObjectRecord::x, 100);
  // All ones in EAX stands for no group. The value is still expected in `current_group_record`,
  // but nothing may be written through it.
  this->t.c.eax = 0xFFFFFFFFu;
  this->run(L::halt_object_in_place);
  EXPECT_EQ(this->word(F::object + ObjectField::saved_point_x), 108);
  EXPECT_EQ(this->get(L::current_group_record), 0xFFFFFFFFu);
  EXPECT_EQ(this->byte(57), 0);  // 0xFFFFFFFF + 58 wraps to 57
}

TYPED_TEST(Halts, OnlyAGroupOnItsWayToAPointIsHalted) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  // Action 1 is the only one of the three that leads to a halt. EAX must hold the group record in
  // all three cases, because the halt takes it from there.
  for (const auto& [action, halted] : {std::pair<u8, bool>{1, true}, {2, false}, {0, false}}) {
    Halts<L> f;
    f.stub(L::halt_object_in_place);
    f.set_byte(F::object + ObjectRecord::group_index, 7);
    f.set_byte(f.group(7) + GROUP_ACTION, action);
    f.run(L::halt_object_if_group_moving);
    EXPECT_EQ(f.t.c.eax, f.group(7));
    const auto halts = f.calls_of(L::halt_object_in_place);
    ASSERT_EQ(halts.size(), halted ? 1u : 0u);
    if (halted) {
      EXPECT_EQ(halts[0].eax, f.group(7));
    }
  }
}

// A waypoint is near when it lies at most 32 away on both axes. Nodes hold position + 8, so x =
// 110 means 102, which is 32 from 70 and near, while 111 gives 33 and is far. Dropping stops at
// the first far node, and carry is set only when the path runs out.
TYPED_TEST(Halts, WaypointsNearTheSecondObjectAreDropped) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  using H = Halts<L>;
  struct Case {
    const char* name;
    std::vector<std::pair<u16, u16>> nodes;  // position + 8 form
    u8 second_mode;
    u8 cf;
    u32 left;  // waypoints left
    u8 arrival;
  };
  // The second object stands at (70, 70).
  const Case cases[] = {
      {"first far on x", {{120, 78}}, 1, 0, 1, 0},
      {"32 on both axes is near", {{110, 110}}, 1, 1, 0, 1},
      {"33 is far", {{111, 78}}, 1, 0, 1, 0},
      {"three near, mode 2", {{78, 78}, {80, 70}, {60, 90}}, 2, 1, 0, 0},
      {"near then far", {{78, 78}, {200, 78}}, 1, 0, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    H f;
    f.advance_own_path();
    f.stub_all({L::release_object_paths, L::halt_object_if_group_moving});
    f.set_word(H::second + ObjectRecord::x, 70);
    f.set_word(H::second + ObjectRecord::y, 70);
    f.set_byte(H::second + ObjectRecord::mode, k.second_mode);
    // The object stands far from the second one, so measuring from the object instead of from the
    // waypoints would give other results.
    f.set_word(F::object + ObjectRecord::x, 300);
    f.set_word(F::object + ObjectRecord::y, 310);
    // With all bits set beforehand, the expected 0xBF shows that bit 6 alone is cleared.
    f.set_byte(F::object + ObjectRecord::flags98, 0xFF);
    f.set_queued_byte(QueuedRecord::path_flags, 3);
    u32 n = 0;
    for (const auto& [x, y] : k.nodes) {
      f.set_word(H::node(n), x);
      f.set_word(H::node(n) + 2, y);
      f.set_dword(H::node(n) + 4, n + 1 < k.nodes.size() ? H::node(n + 1) : 0);
      ++n;
    }
    f.set_dword(F::object + ObjectRecord::own_path, H::node(0));
    f.t.c.esi = H::second;
    f.run(L::drop_waypoints_near_object);
    EXPECT_EQ(f.t.c.cf, k.cf);
    EXPECT_EQ(f.get(L::arrival_flag), k.arrival);
    // For "near then far" this is 2 - 1 = 1, so node 0 is dropped and node 1 becomes the head.
    const size_t dropped = k.nodes.size() - k.left;
    EXPECT_EQ(f.calls_of(L::advance_path_waypoint).size(), dropped);
    // Each dropped node must have been overwritten with the object's position + 8, here 300 + 8
    // and 310 + 8, before the path moved on.
    for (u32 d = 0; d < dropped; ++d) {
      EXPECT_EQ(f.word(H::node(d)), 308);  // the object's own place
      EXPECT_EQ(f.word(H::node(d) + 2), 318);
    }
    if (k.left != 0) {
      EXPECT_EQ(f.dword(F::object + ObjectRecord::own_path), H::node(static_cast<u32>(dropped)));
    }
    EXPECT_EQ(f.calls_of(L::release_object_paths).size(), k.cf ? 1u : 0u);
    // Running out of waypoints releases the paths in either mode, but the group halt, the arrival
    // flag and the flag changes also need the second object in mode 1.
    const bool finished = k.cf && k.second_mode == 1;
    EXPECT_EQ(f.calls_of(L::halt_object_if_group_moving).size(), finished ? 1u : 0u);
    EXPECT_EQ(f.queued_byte(QueuedRecord::path_flags), finished ? 2 : 3);
    EXPECT_EQ(f.byte(F::object + ObjectRecord::flags98), finished ? 0xBF : 0xFF);
  }
}

TYPED_TEST(Halts, GroupPathIsWalkedFirstAndNoPathEndsAtOnce) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  using H = Halts<L>;
  this->path({{78, 78}}, ObjectRecord::group_path);
  // This bit selects the group path. The stub clears it and returns AL = 1, so the routine looks
  // again and turns to the own path.
  this->set_byte(F::object + ObjectRecord::side_flags, 0x20);
  this->set_word(H::second + ObjectRecord::x, 70);
  this->set_word(H::second + ObjectRecord::y, 70);
  // The group path ends: the own path (none) follows.
  this->stub(L::advance_path_waypoint, {.body = [](CpuState& c) {
               recomp::wr8(c, F::object + ObjectRecord::side_flags, 0);
               recomp::set_al(c, 1);
             }});
  this->stub(L::release_object_paths);
  // Set beforehand, so that the 0 expected below proves the routine clears it.
  this->put(L::arrival_flag, 1);
  this->t.c.esi = H::second;
  this->run(L::drop_waypoints_near_object);
  EXPECT_EQ(this->t.c.cf, 0);
  // The group node was overwritten too: the object's x is 0 here, giving 0 + 8.
  EXPECT_EQ(this->word(H::node(0)), 8);
  EXPECT_EQ(this->get(L::arrival_flag), 0);
  EXPECT_TRUE(this->calls_of(L::release_object_paths).empty());
}

TYPED_TEST(Halts, GroupMemberGetsAnExtraHandlerCallAtAHigherGrade) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  struct Case {
    u16 move_span;
    u8 grade, queued_grade, grade_in_call;
  };
  // The extra call sees the queued grade plus 0x10 in 8 bits: 0x25 becomes 0x35, and 0xF5 wraps to
  // 0x05. With a span of 0 there is no extra call, so `seen` keeps its initial 0.
  for (const Case& k : {Case{3, 0xF3, 0x25, 0x35}, Case{3, 0x11, 0xF5, 0x05}, Case{0, 0x11, 0x25, 0}}) {
    Halts<L> f;
    f.set_word(F::object + 72, k.move_span);
    f.set_object_byte(ObjectField::grade_flags, k.grade);
    f.set_queued_byte(96, k.queued_grade);
    f.set_object_byte(ObjectRecord::frame_counter, 0x12);
    f.set_object_byte(ObjectRecord::step_counter, 0x34);
    u8 seen = 0;
    f.stub(L::run_object_update_handler,
           {.body = [&seen](CpuState& c) { seen = recomp::rd8(c, F::object + ObjectField::grade_flags); }});
    f.stub(L::step_object_move_animation);
    // The stub spoils both counters, so the values expected afterwards can only come from the step
    // putting them back.
    f.stub(L::follow_path_step, {.body = [](CpuState& c) {
             recomp::wr8(c, F::object + ObjectRecord::frame_counter, 0x99);
             recomp::wr8(c, F::object + ObjectRecord::step_counter, 0x98);
           },
                                 .kept = kept_registers::none});
    f.run(L::step_group_member);
    std::vector<u32> expected;
    if (k.move_span != 0) expected = f.addresses({L::run_object_update_handler, L::step_object_move_animation});
    expected.push_back(L::follow_path_step.address);
    EXPECT_EQ(f.calls(), expected);
    EXPECT_EQ(seen, k.grade_in_call);
    // The raised grade lasts only for the handler call; the object's own grade must be back
    // afterwards.
    EXPECT_EQ(f.object_byte(ObjectField::grade_flags), k.grade);
    EXPECT_EQ(f.object_byte(ObjectRecord::frame_counter), 0x12);
    EXPECT_EQ(f.object_byte(ObjectRecord::step_counter), 0x34);
    EXPECT_EQ(f.object_byte(ObjectRecord::state), 9);
    // AL holds the frame counter 0x12 and AH the step counter 0x34.
    EXPECT_EQ(f.t.c.eax & 0xFFFF, 0x3412u);
  }
}

TYPED_TEST(Halts, DirectionIsRestoredSixTicksAfterTheLastTurn) {
  using L = TypeParam;
  using F = UpdateFixture<L>;
  const u32 o = F::object;
  // Turning every tick keeps the delay at 6.
  this->set_byte(o + ObjectRecord::direction, 2);
  this->set_byte(o + SAVED_DIRECTION, 4);
  // While this flag is set, each tick sets the delay to 6 again instead of counting down.
  this->put(L::direction_hold_flag, 1);
  for (int tick = 0; tick < 3; ++tick) this->run(L::count_down_direction_restore);
  EXPECT_EQ(this->byte(o + RESTORE_DELAY), 6);
  this->put(L::direction_hold_flag, 0);
  // The first five ticks only lower the delay; the direction must stay 2 until the sixth.
  for (const u8 delay : {5, 4, 3, 2, 1}) {
    this->run(L::count_down_direction_restore);
    EXPECT_EQ(this->byte(o + RESTORE_DELAY), delay);
    EXPECT_EQ(this->byte(o + ObjectRecord::direction), 2);
  }
  this->t.c.eax = 0x13572468;
  // The delay goes from 1 to 0 here, which copies the saved 4 into the direction and sets the
  // saved byte to 255. EAX must come through unchanged.
  this->run(L::count_down_direction_restore);
  EXPECT_EQ(this->byte(o + RESTORE_DELAY), 0);
  EXPECT_EQ(this->byte(o + ObjectRecord::direction), 4);
  EXPECT_EQ(this->byte(o + SAVED_DIRECTION), 255);
  EXPECT_EQ(this->t.c.eax, 0x13572468u);
  // At 0 it stays 0 and restores nothing.
  this->set_byte(o + SAVED_DIRECTION, 6);
  this->run(L::count_down_direction_restore);
  EXPECT_EQ(this->byte(o + RESTORE_DELAY), 0);
  EXPECT_EQ(this->byte(o + ObjectRecord::direction), 4);
  EXPECT_EQ(this->byte(o + SAVED_DIRECTION), 6);
  // Reaching 0 with no saved direction leaves the direction.
  this->set_byte(o + RESTORE_DELAY, 1);
  // Without a test for 255, this tick would copy the marker itself into the direction.
  this->set_byte(o + SAVED_DIRECTION, 255);
  this->run(L::count_down_direction_restore);
  EXPECT_EQ(this->byte(o + ObjectRecord::direction), 4);
  EXPECT_EQ(this->byte(o + SAVED_DIRECTION), 255);
}

}  // namespace
}  // namespace kolv
