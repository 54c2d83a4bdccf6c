#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

constexpr u32 flags111 = 111;

template <class L>
class LookAround : public Sequences<L> {
 public:
  LookAround() {
    this->stand_in_for_state_services();
    this->stub(L::find_enemy_in_direction, {.body =
                                                [this](CpuState& c) {
                                                  // The search toggles bit 3 itself.
                                                  recomp::wr8(c, c.ebp + flags111, recomp::rd8(c, c.ebp + flags111) ^ 0x28);
                                                  recomp::set_dh(c, seen);
                                                  recomp::set_dl(c, distance);
                                                },
                                            .kept = kept_registers::ebp});
    this->stub(L::direction_from_delta, {.body = [](CpuState& c) { recomp::set_al(c, 5); },
                                         .kept = kept_registers::ebp});
    this->stub(L::queue_state_41, {.body = {}, .kept = kept_registers::ebp});
    this->set_byte(o + F::sight_range, 12);
    this->set_byte(o + flags111, 0x41);
    this->set_word(o + F::x, 100);
    this->set_word(o + F::y, 200);
    this->set_word(this->object(9) + F::x, 130);
    this->set_word(this->object(9) + F::y, 180);
  }
  // Sets the fields of the loop: facing, phase, countdown and +123.
  void at(u8 facing, u8 phase, u8 countdown, u8 repeats_byte) {
    this->set_byte(o + F::direction, facing);
    this->set_byte(o + F::state_param, phase);
    this->set_byte(o + F::state_countdown, countdown);
    this->set_byte(o + F::loop_repeats, repeats_byte);
    this->set_byte(o + F::state, 30);
  }
  void pass() {
    this->t.forget_calls();
    this->run_on(L::run_state_look_around, o);
  }
  size_t looks() { return this->count_of(L::find_enemy_in_direction); }
  size_t guards() { return this->count_of(L::check_object_state_step_allowed); }

  const u32 o = this->object(4);
  u8 seen = 255;
  u8 distance = 127;
};
TYPED_TEST_SUITE(LookAround, Releases);

TYPED_TEST(LookAround, OddPassDoesNothing) {
  using L = TypeParam;
  this->at(2, 0, 5, 3);
  this->put(L::frame_phase_flag, 0xFF);
  this->pass();
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->byte(this->o + F::state_countdown), 5);
}

// The look runs while the countdown is at most 10, in the direction of the
// phase, and leaves the flags byte as it was.
TYPED_TEST(LookAround, LookByCountdownAndPhase) {
  using L = TypeParam;
  struct Case {
    u8 phase, countdown;
    size_t looks;
    u8 offset;
  };
  for (const Case& k : {Case{0, 11, 0, 0}, Case{0, 10, 1, 0xFF}, Case{1, 0, 1, 0}, Case{2, 3, 1, 1},
                        Case{3, 0, 1, 0}, Case{2, 200, 0, 0}}) {
    this->at(4, k.phase, k.countdown, 3);
    this->pass();
    ASSERT_EQ(this->looks(), k.looks) << +k.phase << " " << +k.countdown;
    EXPECT_EQ(this->guards(), 1u);
    if (k.looks) {
      const auto call = this->calls_of(L::find_enemy_in_direction)[0];
      EXPECT_EQ(call.eax & 0xFF, k.offset);
      EXPECT_EQ(call.ebp, this->o);
      EXPECT_EQ(this->byte(this->o + flags111), 0x41);
    }
  }
}

// A sighting within range turns the object: no guard, no countdown, no
// frame step on that pass.
TYPED_TEST(LookAround, TurnsTowardsWhatItSees) {
  using L = TypeParam;
  struct Case {
    u8 seen, distance;
    bool turns;
  };
  for (const Case& k : {Case{9, 12, true}, Case{9, 13, false}, Case{9, 0, true}, Case{255, 0, false}}) {
    this->at(2, 1, 4, 3);
    this->seen = k.seen;
    this->distance = k.distance;
    this->pass();
    const auto turns = this->calls_of(L::queue_state_41);
    ASSERT_EQ(turns.size(), k.turns ? 1u : 0u) << +k.seen << " " << +k.distance;
    if (k.turns) {
      const auto d = this->calls_of(L::direction_from_delta)[0];
      EXPECT_EQ(d.eax & 0xFFFF, 100u);
      EXPECT_EQ(d.ebx & 0xFFFF, 200u);
      EXPECT_EQ(d.ecx & 0xFFFF, 130u);
      EXPECT_EQ(d.edx & 0xFFFF, 180u);
      EXPECT_EQ(d.esi, this->object(9));
      EXPECT_EQ(turns[0].eax & 0xFF, 5u);
      EXPECT_EQ(this->guards(), 0u);
      EXPECT_EQ(this->byte(this->o + F::state_countdown), 4);
    } else {
      EXPECT_EQ(this->guards(), 1u);
      EXPECT_EQ(this->byte(this->o + F::state_countdown), 3);
    }
  }
}

// The frame step: the facing is cut to 0, 2, 4 or 6 and owns three frames;
// side looks hold for 20 passes; the end of a loop counts +123's low bits.
TYPED_TEST(LookAround, FrameSteps) {
  struct Case {
    u8 facing, phase, repeats;
    u8 new_facing, new_phase, frame, countdown, new_repeats, state;
  };
  for (const Case& k : {
           Case{5, 0, 0xF3, 4, 1, 7, 0, 0xF3, 30},   // ahead: no hold
           Case{7, 1, 0xF3, 6, 2, 11, 20, 0xF3, 30},  // other side, held
           Case{9, 2, 0xF3, 0, 3, 1, 0, 0xF3, 30},
           Case{2, 3, 0xF3, 2, 0, 3, 20, 0xF2, 30},  // a loop ends, one counted
           Case{6, 3, 0xF8, 6, 0, 9, 20, 0xF8, 1},   // the last loop ends the state
       }) {
    this->at(k.facing, k.phase, 0, k.repeats);
    this->pass();
    EXPECT_EQ(this->byte(this->o + F::direction), k.new_facing) << +k.facing << " " << +k.phase;
    EXPECT_EQ(this->byte(this->o + F::state_param), k.new_phase);
    EXPECT_EQ(this->byte(this->o + F::frame_counter), k.frame);
    EXPECT_EQ(this->byte(this->o + F::state_countdown), k.countdown);
    EXPECT_EQ(this->byte(this->o + F::loop_repeats), k.new_repeats);
    EXPECT_EQ(this->byte(this->o + F::state), k.state);
  }
}

// The guard ends the state before the countdown is touched.
TYPED_TEST(LookAround, GuardEnds) {
  using L = TypeParam;
  this->at(2, 0, 15, 3);
  this->refuse = true;
  this->pass();
  EXPECT_EQ(this->byte(this->o + F::state), 1);
  EXPECT_EQ(this->byte(this->o + F::state_countdown), 15);
  EXPECT_EQ(this->count_of(L::reset_object_state), 1u);
}

}  // namespace
}  // namespace kolv
