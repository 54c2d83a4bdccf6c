/*
 * Drives the state handler of an object that strikes a nearby enemy, one call at a time. The bytes
 * at +50 and +60 pace it: a running wait is only counted down, and the call that finds frame 2
 * with the wait elapsed makes the strike. That call searches for an enemy twice, first for one to
 * hit and then to decide between starting over and going idle, so queued answers are used in that
 * order. The table tests build a new world per row, because a strike changes memory and call
 * counts.
 */
#include <gtest/gtest.h>

#include <deque>

#include "handler_world.h"

namespace kolv::testing {
namespace {

constexpr u32 frame = 50, step_counter = 60, strength = 58, facing = 64, turn_step = 65;

// A striker facing 2 with a strike amount of 5; object 9 is the enemy that
// the nearby search answers with (DH, DL) until told otherwise.
template <class L>
class Strike : public HandlerWorld<L> {
 public:
  static constexpr u32 target = HandlerWorld<L>::object_at(9);
  Strike() {
    this->set_byte(this->object + 0, 0x28);
    // The low three bits of 0x0A are the facing 2.
    this->set_byte(this->object + 57, 0x0A);
    // State 2 differs from the idle state 1, so by default the enemy does not turn and no random
    // number is drawn.
    this->set_byte(target + 53, 2);
    this->set_byte(target + strength, 0x60);
    this->set_byte(target + 0, 10);
    this->set_byte(target + 7, 10);
    this->stub(L::choose_nearby_enemy_object, {.body =
                                                   [this](CpuState& c) {
                                                     // DH = 9 names the enemy and DL = 0 is a weight
                                                     // within reach. This answer serves once the queue is
                                                     // empty.
                                                     u32 v = 0x0900;
                                                     if (!answers.empty()) {
                                                       v = answers.front();
                                                       answers.pop_front();
                                                     }
                                                     c.edx = v;
                                                   },
                                               .kept = kept_registers::ebp});
    // No register is declared as kept, not even EBP, so the check in strike() also shows that the
    // handler brings EBP back after this call.
    this->stub(L::step_object_orders, {.body = {}, .kept = kept_registers::none});
    this->stub(L::reset_object_state);
  }
  // One call of the handler from the strike step (frame 2 and an elapsed wait).
  void strike() {
    this->set_byte(this->object + frame, 2);
    this->set_byte(this->object + step_counter, 0);
    this->run_on_object(L::run_state_strike_nearby_enemy);
    EXPECT_EQ(this->t.c.ebp, this->object);
  }
  std::deque<u32> answers;
};
TYPED_TEST_SUITE(Strike, Releases);

TYPED_TEST(Strike, AStrikeFallsOnEverySeventhCall) {
  using L = TypeParam;
  TestFixture& w = *this;
  struct After {
    u8 wait, frame;
  };
  // Entering frame 1 sets a wait of 1 and entering frame 2 a wait of 3. One call to enter, one to
  // wait, one to enter, three to wait and one to strike make seven.
  const After steps[] = {{1, 1}, {0, 1}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {0, 0}};
  for (u32 call = 0; call < 7; ++call) {
    SCOPED_TRACE(call + 1);
    w.set_byte(w.object + 51, 0x33);
    w.run_on_object(L::run_state_strike_nearby_enemy);
    EXPECT_EQ(w.byte(w.object + step_counter), steps[call].wait);
    EXPECT_EQ(w.byte(w.object + frame), steps[call].frame);
    EXPECT_EQ(w.count(L::choose_nearby_enemy_object), call == 6 ? 2u : 0u);
  }
  // The restart clears +50 and +51 together.
  EXPECT_EQ(w.byte(w.object + 51), 0);
  EXPECT_EQ(w.byte(w.target + strength), 0x5B);
  EXPECT_EQ(w.count(L::reset_object_state), 0u);
}

TYPED_TEST(Strike, AFrameCounterPastThreeNeverStrikes) {
  using L = TypeParam;
  TestFixture& w = *this;
  w.set_byte(w.object + frame, 3);
  for (u32 call = 0; call < 40; ++call) w.run_on_object(L::run_state_strike_nearby_enemy);
  // Beyond the strike frame an advance sets a wait of 1 and so takes two calls: 3 + 40 / 2 = 23.
  EXPECT_EQ(w.byte(w.object + frame), 23);
  EXPECT_TRUE(w.calls().empty());
}

TYPED_TEST(Strike, TheStrikeWearsTheTargetDown) {
  using L = TypeParam;
  struct Case {
    u8 amount_byte, before, flags0, type;
    u8 after, flags0_after, type_after;
    bool orders;
  };
  // The strength is a wrapping byte, and its sign after the subtraction decides on the order step,
  // not a borrow: 3 - 5 leaves 0xFE, and 0x90 - 0 is negative without borrowing. In both worn-out
  // rows the two other bytes stay at 10.
  const Case cases[] = {
      {0x28, 0x13, 3, 10, 0x0E, 1, 5, false},     // the upper nibble drops: both bytes lowered, 3 stops at 1
      {0x28, 0x24, 10, 6, 0x1F, 5, 1, false},     // 6 - 5 = 1 stays
      {0x28, 0x1F, 10, 10, 0x1A, 10, 10, false},  // same upper nibble: nothing more
      {0x28, 0x03, 10, 10, 0xFE, 10, 10, true},   // worn out: handed to the order step
      {0x07, 0x90, 10, 10, 0x90, 10, 10, true},   // an amount of 0 on a worn-out object
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(int(k.before));
    TestFixture w;
    w.set_byte(w.object + 0, k.amount_byte);
    w.set_byte(w.target + strength, k.before);
    w.set_byte(w.target + 0, k.flags0);
    w.set_byte(w.target + 7, k.type);
    w.strike();
    EXPECT_EQ(w.byte(w.target + strength), k.after);
    EXPECT_EQ(w.byte(w.target + 0), k.flags0_after);
    EXPECT_EQ(w.byte(w.target + 7), k.type_after);
    const auto orders = w.calls_of(L::step_object_orders);
    ASSERT_EQ(orders.size(), k.orders ? 1u : 0u);
    if (k.orders) {
      EXPECT_EQ(orders[0].edi, w.target);
    }
  }
}

TYPED_TEST(Strike, AnIdleTargetTurnsToFaceTheStriker) {
  struct Case {
    u8 state, facing_before;
    u32 random;
    u8 facing_after, step_after;
    unsigned draws;
  };
  // The enemy is turned to 6, the opposite of the striker's 2. The draws 2 and 0xFFFD are
  // complements in the low word, and their results 1 and 0xFF fit a turn step of (draw & 2) - 1.
  // An enemy that already faces 6 costs no draw.
  const Case cases[] = {
      {1, 0, 2, 6, 1, 1}, {1, 0, 0xFFFD, 6, 0xFF, 1}, {1, 6, 2, 6, 0x44, 0}, {2, 0, 2, 0, 0x44, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.state * 100 + k.facing_before * 10 + k.random);
    TestFixture w;
    w.set_byte(w.target + 53, k.state);
    w.set_byte(w.target + facing, k.facing_before);
    w.set_byte(w.target + turn_step, 0x44);
    w.randoms = {k.random};
    w.strike();
    EXPECT_EQ(w.byte(w.target + facing), k.facing_after);
    EXPECT_EQ(w.byte(w.target + turn_step), k.step_after);
    EXPECT_EQ(w.draws, k.draws);
  }
}

TYPED_TEST(Strike, TheStrikerGoesIdleWhenNoEnemyIsInReach) {
  using L = TypeParam;
  struct Case {
    u32 first, second;
    bool struck, reset;
  };
  // The first answer decides the hit and the second alone decides the reset. Weight 2 is in reach
  // and 3 is not; 0x80 passes because it is negative as a signed byte.
  const Case cases[] = {
      {0xFF00, 0xFF00, false, true},  // nobody
      {0x0903, 0x0903, false, true},  // weight 3 is out of reach
      {0x0980, 0x0902, true, false},  // a weight with bit 7 counts as in reach
      {0x0902, 0xFF00, true, true},   // struck, then nobody left
      {0xFF00, 0x0901, false, false}, // nobody to strike, but one in reach again
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.first * 0x10000 + k.second);
    TestFixture w;
    w.answers = {k.first, k.second};
    w.strike();
    EXPECT_EQ(w.byte(w.target + strength), k.struck ? 0x5B : 0x60);
    EXPECT_EQ(w.count(L::reset_object_state), k.reset ? 1u : 0u);
    for (const StubCall& call : w.calls_of(L::choose_nearby_enemy_object)) EXPECT_EQ(call.eax & 0xFF, 0u);
    if (!k.reset) {
      EXPECT_EQ(w.byte(w.object + frame), 0);
      EXPECT_EQ(w.byte(w.object + step_counter), 0);
    } else {
      // The stubbed reset changes nothing, so 3 and 1 are the handler's own ordinary advance from
      // frame 2. Only the path that goes on striking clears both bytes.
      EXPECT_EQ(w.byte(w.object + frame), 3);
      EXPECT_EQ(w.byte(w.object + step_counter), 1);
    }
  }
}

TYPED_TEST(Strike, AWaitStillRunningIsOnlyCountedDown) {
  using L = TypeParam;
  TestFixture& w = *this;
  // Frame 2 alone is not enough for a strike; the wait must have run out first.
  w.set_byte(w.object + step_counter, 5);
  w.set_byte(w.object + frame, 2);
  w.run_on_object(L::run_state_strike_nearby_enemy);
  EXPECT_EQ(w.byte(w.object + step_counter), 4);
  EXPECT_EQ(w.byte(w.object + frame), 2);
  EXPECT_TRUE(w.calls().empty());
}

}  // namespace
}  // namespace kolv::testing
