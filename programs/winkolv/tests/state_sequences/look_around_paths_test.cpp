// The look-around state over its whole life, from the layout its starter
// gives it to the end of its last loop: the length of the holds, the passes
// that look and the directions they look in.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class SequencesPathsLookAround : public Sequences<L> {
 public:
  SequencesPathsLookAround() {
    this->stand_in_for_state_services();
    this->stub(L::find_enemy_in_direction, {.body =
                                                [](CpuState& c) {
                                                  recomp::set_dh(c, 255);
                                                  recomp::set_dl(c, 127);
                                                },
                                            .kept = kept_registers::ebp});
    this->stub(L::direction_from_delta, {.body = {}, .kept = kept_registers::ebp});
    this->stub(L::queue_state_41, {.body = {}, .kept = kept_registers::ebp});
  }
  // The look offsets (AL) of the searches so far.
  std::vector<u8> looked() {
    std::vector<u8> out;
    for (const auto& call : this->calls_of(L::find_enemy_in_direction)) out.push_back(static_cast<u8>(call.eax));
    return out;
  }
  static constexpr u32 o = Sequences<L>::object(19);
};
TYPED_TEST_SUITE(SequencesPathsLookAround, Releases);

// Each loop is 44 active passes: a side look held 20 passes and stepped on
// the 21st, one pass ahead, the other side the same, one pass ahead; the
// looks fall on the last eleven passes of each hold and on the passes ahead.
TYPED_TEST(SequencesPathsLookAround, WholeStateFromItsStarterLayout) {
  using L = TypeParam;
  const u32 o = this->o;
  for (u8 repeats : {0, 3}) {
    this->t.forget_calls();
    this->set_byte(o + F::state, 31);
    this->set_byte(o + F::direction, 4);
    this->set_byte(o + F::frame_counter, 6);
    this->set_byte(o + F::state_param, 0);
    this->set_byte(o + F::state_countdown, 20);
    this->set_byte(o + F::loop_repeats, 0xA8 | repeats);
    std::vector<u8> frames;
    int passes = 0;
    u8 phase = 0;
    while (this->byte(o + F::state) == 31 && passes < 1000) {
      this->put(L::frame_phase_flag, phase);
      this->run_on(L::run_state_look_around, o);
      if (phase == 0) {
        ++passes;
        if (frames.empty() || frames.back() != this->byte(o + F::frame_counter))
          frames.push_back(this->byte(o + F::frame_counter));
      }
      phase ^= 0xFF;
    }
    const int loops = repeats + 1;
    EXPECT_EQ(passes, 44 * loops) << +repeats;
    EXPECT_EQ(this->byte(o + F::state), 1);
    EXPECT_EQ(this->byte(o + F::loop_repeats), 0xA8);
    EXPECT_EQ(this->count_of(L::check_object_state_step_allowed), size_t(44 * loops));
    EXPECT_EQ(this->count_of(L::reset_object_state), 1u);
    // 11 looks to one side, 1 ahead, 11 to the other side, 1 ahead.
    std::vector<u8> expected;
    for (int l = 0; l < loops; ++l) {
      expected.insert(expected.end(), 11, 0xFF);
      expected.push_back(0);
      expected.insert(expected.end(), 11, 1);
      expected.push_back(0);
    }
    EXPECT_EQ(this->looked(), expected) << +repeats;
    std::vector<u8> expected_frames = {6};
    for (int l = 0; l < loops; ++l) expected_frames.insert(expected_frames.end(), {7, 8, 7, 6});
    EXPECT_EQ(frames, expected_frames) << +repeats;
  }
}

// A sighting handed to the real state-41 starter: in mode 0 the object
// queues the turn towards the direction found; in mode 1 the starter writes
// nothing and the object keeps looking on every pass, without the guard or
// the countdown.
template <class L>
class SequencesPathsLookTurn : public Sequences<L> {
 public:
  SequencesPathsLookTurn() {
    this->stand_in_for_state_services();
    this->stub(L::find_enemy_in_direction, {.body =
                                                [](CpuState& c) {
                                                  recomp::set_dh(c, 33);
                                                  recomp::set_dl(c, 4);
                                                },
                                            .kept = kept_registers::ebp});
    this->stub(L::direction_from_delta, {.body = [](CpuState& c) { recomp::set_al(c, 3); },
                                         .kept = kept_registers::ebp});
    for (u32 k = 0; k < 8; ++k) this->set_byte(L::state_41_facing_table + k, 0x60 + k);
  }
  static constexpr u32 o = Sequences<L>::object(22);
};
TYPED_TEST_SUITE(SequencesPathsLookTurn, Releases);

TYPED_TEST(SequencesPathsLookTurn, SightingReachesTheStarter) {
  using L = TypeParam;
  const u32 o = this->o;
  for (u8 mode : {0, 1}) {
    this->t.forget_calls();
    this->set_byte(o + F::state, 31);
    this->set_byte(o + F::mode, mode);
    this->set_byte(o + F::sight_range, 4);
    this->set_byte(o + F::direction, 2);
    this->set_byte(o + F::state_param, 1);
    this->set_byte(o + F::state_countdown, 0);
    this->set_byte(o + F::frame_counter, 4);
    this->set_word(o + F::x, 300);
    this->set_word(o + F::y, 300);
    for (int pass = 0; pass < 3; ++pass) {
      this->put(L::frame_phase_flag, 0);
      this->run_on(L::run_state_look_around, o);
      if (mode == 0) break;
    }
    if (mode == 0) {
      EXPECT_EQ(this->byte(o + F::state), 42);
      EXPECT_EQ(this->byte(o + F::next_state), 41);
      EXPECT_EQ(this->byte(o + F::turn_direction), 0x63);
      EXPECT_EQ(this->byte(o + F::state_param), 3);
      EXPECT_EQ(this->byte(o + F::state_countdown), 20);
    } else {
      EXPECT_EQ(this->byte(o + F::state), 31);
      EXPECT_EQ(this->byte(o + F::state_param), 1);
      EXPECT_EQ(this->byte(o + F::state_countdown), 0);
      EXPECT_EQ(this->byte(o + F::frame_counter), 4);
      EXPECT_EQ(this->count_of(L::find_enemy_in_direction), 3u);
    }
    EXPECT_EQ(this->count_of(L::check_object_state_step_allowed), 0u) << +mode;
    const auto found = this->calls_of(L::direction_from_delta);
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0].esi, this->object(33));
  }
}

}  // namespace
}  // namespace kolv
