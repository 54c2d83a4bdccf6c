#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

template <class L>
class FrameHandlers : public Sequences<L> {
 public:
  FrameHandlers() { this->stand_in_for_state_services(); }

  // Runs `passes` active passes of handler `r` on the object.
  void passes(recomp::Routine r, int n) {
    for (int i = 0; i < n; ++i) this->run_on(r, o);
  }
  u8 frame() { return this->byte(o + F::frame_counter); }
  u8 state() { return this->byte(o + F::state); }
  void start(u8 frame, u8 repeats_byte = 0, u8 countdown = 0) {
    this->set_byte(o + F::state, 60);
    this->set_byte(o + F::frame_counter, frame);
    this->set_byte(o + F::loop_repeats, repeats_byte);
    this->set_byte(o + F::state_countdown, countdown);
  }

  static constexpr u32 o = Sequences<L>::object(17);
};
TYPED_TEST_SUITE(FrameHandlers, Releases);

// Every handler with the phase test: with the flag set it reads and writes
// nothing and calls nothing; with the guard refusing it changes no field of
// its own before the reset.
TYPED_TEST(FrameHandlers, PhaseFlagAndRefusingGuard) {
  using L = TypeParam;
  const recomp::Routine phased[] = {
      L::run_state_loop_from_frame_3,    L::run_state_loop_4_frames,    L::run_state_loop_2_frames,
      L::run_state_loop_2_frames_b,      L::run_state_loop_by_direction, L::run_state_hold_frame_2,
      L::run_state_hold_frame_3,         L::run_state_show_param_frame, L::run_state_hold_direction_frame,
      L::run_state_hold_frame_1,         L::run_state_into_state_38,    L::run_state_random_end,
  };
  const u32 o = this->o;
  for (recomp::Routine r : phased) {
    this->start(5, 0x03, 9);
    this->set_byte(o + F::state_param, 4);
    this->put(L::frame_phase_flag, 0xFF);
    const size_t calls = this->t.calls().size();
    this->run_on(r, o);
    EXPECT_EQ(this->t.calls().size(), calls) << std::hex << r.address;
    EXPECT_EQ(this->frame(), 5);
    EXPECT_EQ(this->state(), 60);

    const bool guarded = r.address != L::run_state_hold_frame_2.address;
    this->put(L::frame_phase_flag, 0);
    this->refuse = true;
    this->run_on(r, o);
    this->refuse = false;
    EXPECT_EQ(this->frame(), guarded ? 5 : 2) << std::hex << r.address;  // (5 + 1) AND 3
    EXPECT_EQ(this->byte(o + F::state_countdown), 9);
    EXPECT_EQ(this->byte(o + F::loop_repeats), 0x03);
    EXPECT_EQ(this->state(), guarded ? 1 : 60) << std::hex << r.address;
  }
  EXPECT_TRUE(this->draws.empty());
  EXPECT_EQ(this->count_of(L::random_next), 0u);
}

// Frames over the passes of each loop, repeats in the low three bits of a
// byte whose other bits stay.
TYPED_TEST(FrameHandlers, FrameLoops) {
  using L = TypeParam;
  struct Case {
    recomp::Routine r;
    u8 start_frame, repeats_byte, direction;
    std::vector<u8> frames;  // after each pass; 0xEE = the state ended
  };
  const Case cases[] = {
      {L::run_state_loop_from_frame_3, 2, 0xF1, 0, {3, 4, 5, 3, 4, 5, 0xEE}},
      {L::run_state_loop_from_frame_3, 254, 0x08, 0, {255, 0, 1, 2, 3, 4, 5, 0xEE}},
      {L::run_state_loop_4_frames, 9, 0x01, 0, {2, 3, 0, 1, 2, 3, 0xEE}},
      {L::run_state_loop_2_frames, 0, 0x02, 0, {1, 0, 1, 0, 1, 0xEE}},
      {L::run_state_loop_2_frames_b, 1, 0x00, 0, {0xEE}},
      {L::run_state_loop_by_direction, 10, 0x01, 4, {11, 12, 13, 14, 10, 11, 12, 13, 14, 0xEE}},
      {L::run_state_loop_by_direction, 7, 0x01, 3, {8, 9, 7, 8, 9, 0xEE}},
  };
  for (const Case& k : cases) {
    this->start(k.start_frame, k.repeats_byte);
    this->set_byte(this->o + F::direction, k.direction);
    this->set_byte(this->o + F::group_link, 255);
    for (size_t i = 0; i < k.frames.size(); ++i) {
      this->run_on(k.r, this->o);
      if (k.frames[i] == 0xEE) {
        EXPECT_EQ(this->state(), 1) << std::hex << k.r.address << " pass " << i;
      } else {
        EXPECT_EQ(this->frame(), k.frames[i]) << std::hex << k.r.address << " pass " << i;
        EXPECT_EQ(this->state(), 60);
      }
    }
    EXPECT_EQ(this->byte(this->o + F::loop_repeats), k.repeats_byte & 0xF8) << std::hex << k.r.address;
  }
}

TYPED_TEST(FrameHandlers, RepeatPathRegisters) {
  using L = TypeParam;
  this->start(5, 0xF3);
  this->run_on(L::run_state_loop_from_frame_3, this->o);
  EXPECT_EQ(this->byte(this->o + F::loop_repeats), 0xF2);
  EXPECT_EQ(this->t.c.eax & 0xFF, 2u);
  // Direction 16: the end frame comes from bits 1-3 (5), the restart from
  // the whole byte (40), so the counter runs on through the wrap.
  this->start(4, 0x01);
  this->set_byte(this->o + F::direction, 16);
  this->t.c.ebx = 0xABCDEF00;
  this->run_on(L::run_state_loop_by_direction, this->o);
  EXPECT_EQ(this->frame(), 40);
  EXPECT_EQ(this->t.c.eax & 0xFF, 8u);
  EXPECT_EQ(this->t.c.ebx, 0xABCDEF28u);
  this->passes(L::run_state_loop_by_direction, 255 - 40 + 1 + 5 - 1);
  EXPECT_EQ(this->frame(), 4);
  EXPECT_EQ(this->state(), 60);
  this->run_on(L::run_state_loop_by_direction, this->o);
  EXPECT_EQ(this->state(), 1);
}

// The ends with path: a group member gets one path step with the flag set,
// the object that stands for its group none.
TYPED_TEST(FrameHandlers, EndsWithPath) {
  using L = TypeParam;
  for (u8 link : {u8{255}, u8{0}, u8{7}}) {
    for (bool refused : {false, true}) {
      for (recomp::Routine r : {L::run_state_loop_4_frames, L::run_state_loop_by_direction, L::run_state_loop_2_frames}) {
        this->end_path_flag_seen.clear();
        this->start(4, 0);
        this->set_byte(this->o + F::direction, 0);
        this->set_byte(this->o + F::group_link, link);
        this->refuse = refused;
        // A frame one short of each loop's end.
        if (r.address == L::run_state_loop_4_frames.address) this->set_byte(this->o + F::frame_counter, 3);
        if (r.address == L::run_state_loop_2_frames.address) this->set_byte(this->o + F::frame_counter, 1);
        this->run_on(r, this->o);
        EXPECT_EQ(this->state(), 1);
        const bool path = link != 255 && r.address != L::run_state_loop_2_frames.address;
        EXPECT_EQ(this->end_path_flag_seen, path ? std::vector<u8>{1} : std::vector<u8>{});
        EXPECT_EQ(this->get(L::state_end_path_flag), 0);
      }
    }
  }
  this->refuse = false;
  // The 4-frame loop relaxes the guard for its call only.
  this->stub(L::check_object_state_step_allowed,
             {.body = [this](CpuState& c) {
               this->end_path_flag_seen.push_back(recomp::get(c, L::state_guard_relax_flag));
               c.cf = 0;
             }});
  this->end_path_flag_seen.clear();
  this->start(0, 1);
  this->run_on(L::run_state_loop_4_frames, this->o);
  this->run_on(L::run_state_loop_2_frames, this->o);
  EXPECT_EQ(this->end_path_flag_seen, (std::vector<u8>{1, 0}));
  EXPECT_EQ(this->get(L::state_guard_relax_flag), 0);
}

// Frames, countdowns and the end of the holds, pass by pass.
TYPED_TEST(FrameHandlers, Holds) {
  using L = TypeParam;
  struct Case {
    recomp::Routine r;
    u8 start_frame, countdown, param, direction;
    std::vector<u8> frames;  // 0xEE = ended on that pass
    u8 last_countdown;
  };
  const Case cases[] = {
      {L::run_state_hold_frame_2, 0, 2, 0, 0, {1, 2, 2, 2, 3, 0xEE}, 0},
      {L::run_state_hold_frame_2, 3, 5, 0, 0, {0xEE}, 5},
      {L::run_state_hold_frame_3, 254, 1, 0, 0, {255, 0, 1, 2, 3, 3, 0xEE}, 0},
      {L::run_state_hold_direction_frame, 0, 1, 0, 1, {1, 2, 2, 0xEE}, 0},
      {L::run_state_hold_direction_frame, 22, 0, 0, 15, {23, 0xEE}, 0},
      {L::run_state_hold_direction_frame, 1, 0, 0, 16, {2, 0xEE}, 0},
      {L::run_state_show_param_frame, 0, 1, 9, 0, {0xEE}, 0},
      {L::run_state_show_param_frame, 0, 3, 9, 0, {9, 9, 0xEE}, 0},
      {L::run_state_hold_frame_1, 0, 0, 7, 0, {0xEE}, 0},
      {L::run_state_hold_frame_1, 0, 2, 255, 0, {1, 1, 1, 1, 1}, 0},
      {L::run_state_hold_frame_1, 3, 0, 0, 0, {2, 1, 1}, 0},
  };
  for (const Case& k : cases) {
    this->start(k.start_frame, 0, k.countdown);
    this->set_byte(this->o + F::state_param, k.param);
    this->set_byte(this->o + F::state_param + 1, 0x77);
    this->set_byte(this->o + F::direction, k.direction);
    for (size_t i = 0; i < k.frames.size(); ++i) {
      this->run_on(k.r, this->o);
      if (k.frames[i] == 0xEE) {
        EXPECT_EQ(this->state(), 1) << std::hex << k.r.address << " pass " << i;
      } else {
        EXPECT_EQ(this->frame(), k.frames[i]) << std::hex << k.r.address << " pass " << i;
        EXPECT_EQ(this->state(), 60) << std::hex << k.r.address << " pass " << i;
      }
    }
    EXPECT_EQ(this->byte(this->o + F::state_countdown), k.last_countdown) << std::hex << k.r.address;
  }
  // Frame 1 with the countdown run out clears the parameter word.
  EXPECT_EQ(this->word(this->o + F::state_param), 0u);
}

TYPED_TEST(FrameHandlers, ShowParamFrameWithCountdownZeroRuns256Passes) {
  using L = TypeParam;
  this->start(0, 0, 0);
  this->set_byte(this->o + F::state_param, 2);
  this->passes(L::run_state_show_param_frame, 255);
  EXPECT_EQ(this->state(), 60);
  this->passes(L::run_state_show_param_frame, 1);
  EXPECT_EQ(this->state(), 1);
}

// The slide moves on every pass, whatever the phase flag.
TYPED_TEST(FrameHandlers, SlideDown) {
  using L = TypeParam;
  const u32 o = this->o;
  this->put(L::frame_phase_flag, 0xFF);
  this->start(1, 0, 15);
  this->set_word(o + F::y, 1000);
  this->set_word(o + F::x, 500);
  std::vector<u16> ys;
  for (int i = 0; i < 18 && this->state() == 60; ++i) {
    this->run_on(L::run_state_slide_down, o);
    ys.push_back(this->word(o + F::y));
  }
  // Two passes up to frame 3, moves of 3, 2, 1 and 0, eleven more counts,
  // and the end on the pass after them.
  const std::vector<u16> expected = {1003, 1006, 1009, 1011, 1012, 1012, 1012, 1012, 1012,
                                     1012, 1012, 1012, 1012, 1012, 1012, 1012, 1012, 1012};
  EXPECT_EQ(ys, expected);
  EXPECT_EQ(this->state(), 1);
  EXPECT_EQ(this->word(o + F::x), 500u);
  EXPECT_EQ(this->count_of(L::check_object_state_step_allowed), 0u);
  // 140 and above: no move until the countdown falls to 139.
  this->start(3, 0, 140);
  this->run_on(L::run_state_slide_down, o);
  EXPECT_EQ(this->word(o + F::y), 1012u);
  this->run_on(L::run_state_slide_down, o);
  EXPECT_EQ(this->word(o + F::y), 1012u + 127);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 127u);
}

TYPED_TEST(FrameHandlers, RandomHandlers) {
  using L = TypeParam;
  const u32 o = this->o;
  // Into state 38: one draw at the hand-over, countdown 8 + low four bits.
  for (u16 draw : {u16{0xFFF0}, u16{0x000F}}) {
    this->start(4);
    this->draws = {draw};
    this->passes(L::run_state_into_state_38, 1);
    EXPECT_EQ(this->count_of(L::random_next), draw == 0xFFF0 ? 0u : 1u);
    this->passes(L::run_state_into_state_38, 1);
    EXPECT_EQ(this->state(), 38);
    EXPECT_EQ(this->frame(), 3);
    EXPECT_EQ(this->byte(o + F::state_countdown), (draw & 15) + 8);
    EXPECT_EQ(this->t.c.eax & 0xFFFF, (draw & 15) + 8u);
  }
  EXPECT_EQ(this->count_of(L::random_next), 2u);
  // The random end: low byte 16 ends, 17 does not, whatever the high byte.
  struct Case {
    u16 draw;
    bool ends;
  };
  for (const Case& k : {Case{0xFF11, false}, Case{0x0010, true}, Case{0xAB00, true}, Case{0x00FF, false}}) {
    this->start(1);
    this->draws = {k.draw};
    this->run_on(L::run_state_random_end, o);
    EXPECT_EQ(this->state(), k.ends ? 1 : 60) << k.draw;
    EXPECT_EQ(this->frame(), 0);
    EXPECT_EQ(this->t.c.eax & 0xFFFF, k.draw & 0xFFu);
  }
  EXPECT_EQ(this->count_of(L::random_next), 6u);
}

}  // namespace
}  // namespace kolv
