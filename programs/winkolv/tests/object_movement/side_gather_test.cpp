// The side gather order and the side state step.
#include "movement_fixture.h"

namespace kolv {
namespace {

using namespace recomp::testing::kept_registers;
using testing::Machine;

// The four side points get distinct values and the route start is a stub, so a test can tell from
// the saved point which pair was used. Records and groups are filled by index, then the order
// point is set before the routine runs.
template <class L>
class SideGather : public Machine<L> {
 public:
  SideGather() {
    // The route start changes the state and every register but EBP and BL.
    this->stub(L::start_route_to_saved_point, {.body = [](CpuState& c) { recomp::wr8(c, c.ebp + 53, 0x99); },
                                               .kept = ebp | ebx});
    // A pair takes four bytes, a word for x and a word for y, so pair 2 lies at offset 8 and holds
    // (300, 3000).
    for (u32 pair = 0; pair < 4; ++pair) {
      this->set_word(L::side_points + 4 * pair, 100 * (pair + 1));
      this->set_word(L::side_points + 4 * pair + 2, 1000 * (pair + 1));
    }
  }
  static constexpr u32 object(u32 index) { return object_record<L>(index); }
  // A group follower of `side` in group `group_index`.
  void follower(u32 index, u8 side_flags, u8 group_index, u8 link = 255, u8 mode = 0, u8 state = 7) {
    const u32 o = object(index);
    this->set_byte(o + ObjectRecord::side_flags, side_flags);
    this->set_byte(o + ObjectRecord::group_index, group_index);
    this->set_byte(o + ObjectRecord::group_link, link);
    this->set_byte(o + ObjectRecord::mode, mode);
    this->set_byte(o + ObjectRecord::state, state);
    this->set_byte(o + ObjectRecord::action_sequence, 9);
    this->set_word(o + MoveField::saved_point + 4, 0x4444);
  }
  // The two words aren't used as a position by the routines tested here. The low byte of x names
  // the side, and the low byte of y picks a point pair or a state step.
  void order(u16 x, u16 y) {
    this->set_word(L::order_point, x);
    this->set_word(L::order_point + 2, y);
  }
  bool sent(u32 index) { return this->byte(object(index) + ObjectRecord::action_sequence) == 1; }
};

TYPED_TEST_SUITE(SideGather, Releases);

TYPED_TEST(SideGather, TheLowByteOfYChoosesThePair) {
  using L = TypeParam;
  struct Case {
    u16 y;
    u16 px, py;
  };
  // Pair n holds (100 (n + 1), 1000 (n + 1)); the point is 80 right of and 72 below it.
  const Case cases[] = {{0, 280, 2072}, {1, 180, 1072}, {2, 380, 3072}, {3, 480, 4072},
                        {0x77, 480, 4072}, {0x0100, 280, 2072}};
  for (const Case& k : cases) {
    SideGather<L> h;
    h.follower(30, present_on_map | 2, 11);
    h.order(2, k.y);
    h.run(L::send_side_objects_to_point);
    const u32 o = h.object(30);
    EXPECT_TRUE(h.sent(30));
    EXPECT_EQ(h.word(o + MoveField::saved_point), k.px) << k.y;
    EXPECT_EQ(h.word(o + MoveField::saved_point + 2), k.py);
    EXPECT_EQ(h.word(o + MoveField::saved_point + 4), 0);
    const u32 g = h.group(11);
    // The group's record gets the same action and target as its follower, including the zero third
    // word.
    EXPECT_EQ(h.byte(g + GroupMove::action_code), 1);
    EXPECT_EQ(h.word(g + GroupMove::action_target), k.px);
    EXPECT_EQ(h.word(g + GroupMove::action_target + 2), k.py);
    EXPECT_EQ(h.word(g + GroupMove::action_target + 4), 0);
  }
}

TYPED_TEST(SideGather, OnlyTheSidesFollowersAreSent) {
  using L = TypeParam;
  SideGather<L> h;
  // Records 1 to 4 each break one condition for being sent: presence, side, link or mode. The
  // accepted ones cover modes 0, 1 and 3, so mode 2 is the one that excludes, not any nonzero
  // mode.
  h.follower(0, present_on_map | 1, 4, 255, 0, 21);
  h.follower(1, 1, 5);                                  // not on the map
  h.follower(2, present_on_map | 2, 6);                 // another side
  h.follower(3, present_on_map | 1, 7, 3);              // not a follower
  h.follower(4, present_on_map | 1, 8, 255, 2);         // map-item mode
  h.follower(5, present_on_map | 1, 4, 255, 1, 40);     // the same group again
  h.follower(239, present_on_map | 1, 239, 255, 3, 2);  // the last record
  h.follower(238, present_on_map | 1, 255, 255, 0, 5);  // no group
  h.order(1, 2);
  h.run(L::send_side_objects_to_point);
  for (const u32 i : {0u, 5u, 239u, 238u}) EXPECT_TRUE(h.sent(i)) << i;
  for (const u32 i : {1u, 2u, 3u, 4u}) {
    EXPECT_FALSE(h.sent(i)) << i;
    // The marker is still there, so a skipped object's saved point isn't written before the
    // conditions are checked.
    EXPECT_EQ(h.word(h.object(i) + MoveField::saved_point + 4), 0x4444) << i;
  }
  // The state codes come back as they were, whatever the route start did.
  EXPECT_EQ(h.byte(h.object(0) + ObjectRecord::state), 21);
  EXPECT_EQ(h.byte(h.object(5) + ObjectRecord::state), 40);
  EXPECT_EQ(h.byte(h.object(239) + ObjectRecord::state), 2);
  // Routes start in record order: 0, 5, 238, 239. That puts the last record at index 3.
  const auto routes = h.calls_of(L::start_route_to_saved_point);
  ASSERT_EQ(routes.size(), 4u);
  EXPECT_EQ(routes[0].ebp, h.object(0));
  EXPECT_EQ(routes[1].ebp, h.object(5));
  EXPECT_EQ(routes[3].ebp, h.object(239));
  for (const u32 g : {4u, 239u}) EXPECT_EQ(h.byte(h.group(g) + GroupMove::action_code), 1) << g;
  // These are the groups of the four skipped objects. A group gets the action through a follower
  // that was sent, not merely because one of its objects belongs to the side.
  for (const u32 g : {5u, 6u, 7u, 8u}) EXPECT_EQ(h.byte(h.group(g) + GroupMove::action_code), 0) << g;
  // Nothing is written past the group table for a follower without a group.
  EXPECT_EQ(h.byte(h.group(255) + GroupMove::action_code), 0);
}

TYPED_TEST(SideGather, OnlyTheLowByteOfXNamesTheMovingSide) {
  using L = TypeParam;
  SideGather<L> h;
  h.follower(0, present_on_map | 0, 4);
  h.order(0x0100, 0);  // side 0
  h.run(L::send_side_objects_to_point);
  EXPECT_TRUE(h.sent(0));
  SideGather<L> g;
  g.follower(0, present_on_map | 3, 4);
  // The follower is on side 3 on purpose: masking 7 to two bits would give 3 and send it. The
  // whole low byte has to be compared.
  g.order(7, 0);  // above 3: no object matches
  g.run(L::send_side_objects_to_point);
  EXPECT_FALSE(g.sent(0));
  EXPECT_TRUE(g.calls().empty());
}

TYPED_TEST(SideGather, TheSideStateStepOfTheLowByteOfY) {
  using L = TypeParam;
  // The position in this array is the value of the low byte of y that selects the routine, so 0
  // leads to update_side_state_1 and 3 to update_side_state_4.
  const recomp::Routine steps[] = {L::update_side_state_1, L::update_side_state_2, L::update_side_state_3,
                                   L::update_side_state_4};
  struct Case {
    u16 y;
    int step;  // -1: none
  };
  // Values above 3 select no step rather than the last one, unlike the point pairs, where they
  // fall to pair 3. 0x0203 has low byte 3 and still runs a step.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, -1}, {0xFFFF, -1}, {0x0100, 0}, {0x0203, 3}};
  for (const Case& k : cases) {
    SideGather<L> h;
    for (const recomp::Routine r : steps) h.stub(r, keeping(none));
    h.order(2, k.y);
    h.run(L::update_order_side_state);
    ASSERT_EQ(h.calls().size(), k.step < 0 ? 0u : 1u) << k.y;
    if (k.step >= 0) {
      EXPECT_EQ(h.calls()[0], steps[k.step].address);
      // The step is entered with 4 in AX for an order whose x is 2. The upper half of EAX is left
      // out of the check.
      EXPECT_EQ(h.t.calls()[0].eax & 0xFFFF, 4u);
    } else {
      // With no step run, DX is left holding the low byte of y with a zero high byte: 0xFFFF gives
      // 0x00FF.
      EXPECT_EQ(h.t.c.edx & 0xFFFF, k.y & 0xFFu);
    }
  }
}

}  // namespace
}  // namespace kolv
