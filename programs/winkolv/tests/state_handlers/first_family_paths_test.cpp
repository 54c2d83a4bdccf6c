// The less travelled ways through the step guard and the first family of
// state handlers: full clip lists, counters that wrap, signed frame tests and
// countdowns that are already running on entry.
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class HandlersPathsGuard : public HandlerWorld<L> {
 public:
  static constexpr u32 group = L::group_records + 72 * 7;
  HandlersPathsGuard() {
    this->set_byte(this->object + 92, 1);
    this->set_byte(this->object + 93, 7);
    this->set_byte(this->object + 4, 10);
    this->stub(L::choose_nearby_enemy_object, {.body = [this](CpuState& c) { recomp::set_dx(c, enemy); },
                                               .kept = kept_registers::all & ~kept_registers::edx});
  }
  u16 enemy = 0xFF00;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsGuard, Releases);

// Every way out of the guard gives back EBX, ECX, EDI and EBP as they came.
TYPED_TEST(HandlersPathsGuard, EveryExitKeepsTheOtherRegisters) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 link;
    u16 enemy;
    bool refused;
  };
  const Case cases[] = {
      {"no group", 0, 0xFF00, true},
      {"nobody near", 1, 0xFF00, false},
      {"a light enemy", 1, 0x0403, true},   // 6 <= 10
      {"a heavy enemy", 1, 0x0406, false},  // 12 > 10
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.set_byte(t.object + 92, k.link);
    t.enemy = k.enemy;
    t.t.c.eax = 0xA0A0A0A0;
    t.t.c.ebx = 0xB0B0B0B0;
    t.t.c.ecx = 0xC0C0C0C0;
    t.t.c.edx = 0xD0D0D0D0;
    t.t.c.esi = 0x50505050;
    t.t.c.edi = 0xE0E0E0E0;
    const CpuState before = [&] {
      CpuState s = t.t.c;
      s.ebp = t.object;
      return s;
    }();
    t.run_on_object(L::check_object_state_step_allowed);
    EXPECT_EQ(t.t.c.cf != 0, k.refused);
    t.expect_registers_kept(before, kept_registers::edx);
    const bool searched = k.link != 0;
    const bool found = searched && (k.enemy >> 8) != 0xFF;
    EXPECT_EQ(t.t.c.edx, found ? 0xD0D00000u | (k.enemy & 0xFF00) | ((k.enemy * 2) & 0xFF) : 0xD0D0D0D0u);
  }
}

template <class L>
class HandlersPathsFirstFamily : public HandlerWorld<L> {
 public:
  HandlersPathsFirstFamily() {
    this->stub(L::reset_object_state, {.body = {}, .kept = kept_registers::ebp});
    this->stub(L::check_object_state_step_allowed, {.body = [](CpuState& c) { c.cf = false; }});
  }
  u8 frame() { return this->byte(this->object + 50); }
  u8 pause() { return this->byte(this->object + 125); }
  std::size_t resets() { return this->count(L::reset_object_state); }
};
TYPED_TEST_SUITE(HandlersPathsFirstFamily, Releases);

// The rising image is held back by a full clip list as well as by a full
// draw list, at or past either limit; with no image running nothing is
// queued at all.
TYPED_TEST(HandlersPathsFirstFamily, TheRisingImageNeedsRoomInBothLists) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u16 step;
    u32 draw_end, clip_end;
    bool full;
  };
  const Case cases[] = {
      {"draw list past its limit", 3, L::sprite_draw_list_limit + 8, L::sprite_clip_list, true},
      {"clip list at its limit", 3, L::sprite_draw_list, L::sprite_clip_list_limit, true},
      {"clip list past its limit", 3, L::sprite_draw_list, L::sprite_clip_list_limit + 16, true},
      {"clip list just below its limit", 3, L::sprite_draw_list, L::sprite_clip_list_limit - 16, false},
      {"no image running", 0, L::sprite_draw_list, L::sprite_clip_list, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.put(L::step_parity_flag, 0xFF);
    t.put(L::sprite_draw_list_end, k.draw_end);
    t.put(L::sprite_clip_list_end, k.clip_end);
    t.set_word(t.object + 127, k.step);
    t.set_dword(L::sprite_draw_list, 0x5A5A5A5A);
    t.run_on_object(L::run_state_rising_image_loop);
    EXPECT_EQ(t.get(L::sprite_lists_full), k.full ? 1 : 0);
    const bool queued = !k.full && k.step != 0;
    EXPECT_EQ(t.get(L::sprite_draw_list_end), queued ? k.draw_end + 8 : k.draw_end);
    EXPECT_EQ(t.word(t.object + 127), queued ? k.step + 1 : k.step);
    if (k.draw_end == L::sprite_draw_list && !queued) {
      EXPECT_EQ(t.dword(L::sprite_draw_list), 0x5A5A5A5Au);
    }
  }
}

// A pause of 0 at frame 10 wraps to 255 instead of ending.
TYPED_TEST(HandlersPathsFirstFamily, ARisingImagePauseOfZeroRunsAnother255Frames) {
  using L = TypeParam;
  this->set_byte(this->object + 50, 10);
  this->set_byte(this->object + 125, 0);
  this->set_byte(this->object + 123, 0);
  this->run_on_object(L::run_state_rising_image_loop);
  EXPECT_EQ(this->pause(), 255);
  EXPECT_EQ(this->frame(), 10);
  EXPECT_EQ(this->draws, 0u);
  EXPECT_EQ(this->resets(), 0u);
}

// A pause running on entry skips the frame count; frames below 9 count
// without a draw; a repeat count of 0 ends the state at its first repeat
// point with the frame left alone.
TYPED_TEST(HandlersPathsFirstFamily, RepeatsFromFrameSixWithAPauseRunning) {
  using L = TypeParam;
  struct Case {
    u8 frame, pause, repeats;
    u8 frame_after, pause_after, repeats_after;
    unsigned draws, resets;
  };
  const Case cases[] = {
      {7, 3, 0xA9, 7, 2, 0xA9, 0, 0},  // pause counted, frame kept
      {5, 0, 0xA9, 6, 0, 0xA9, 0, 0},  // counting up to 9
      {7, 1, 0xF9, 6, 0, 0xF8, 0, 0},  // repeat: back to frame 6
      {7, 1, 0xF8, 7, 0, 0xF8, 0, 1},  // no repeats left
      {8, 0, 0x00, 9, 20 + 4 - 1, 0x00, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.frame) << " " << int(k.pause) << " " << int(k.repeats));
    TestFixture t;
    t.set_byte(t.object + 50, k.frame);
    t.set_byte(t.object + 125, k.pause);
    t.set_byte(t.object + 123, k.repeats);
    t.randoms = {0x7774};
    t.run_on_object(L::run_state_repeats_from_frame_6);
    EXPECT_EQ(t.frame(), k.frame_after);
    EXPECT_EQ(t.pause(), k.pause_after);
    EXPECT_EQ(t.byte(t.object + 123), k.repeats_after);
    EXPECT_EQ(t.draws, k.draws);
    EXPECT_EQ(t.resets(), k.resets);
  }
}

// Both copies: frame 1 is held like frame 0; the frame test at 5 is signed,
// so a frame counter past 127 keeps counting; no repeats left at frame 5
// ends the state.
TYPED_TEST(HandlersPathsFirstFamily, TwoHoldsFrameOneTheSignedTestAndNoRepeats) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 frame, pause, repeats;
    u8 frame_after, pause_after, repeats_after;
    unsigned draws, resets;
  };
  const Case cases[] = {
      {"frame 1 held", 1, 2, 1, 1, 1, 1, 0, 0},
      {"frame 1 let go", 1, 1, 1, 2, 10 + 6, 1, 1, 0},
      {"a negative frame is below 5", 200, 9, 1, 201, 9, 1, 0, 0},
      {"frame 127 wraps to -128", 127, 9, 1, 128, 9, 1, 0, 0},
      {"no repeats at frame 5", 4, 9, 0xF8, 5, 9, 0xF8, 0, 1},
  };
  for (recomp::Routine handler : {L::run_state_two_holds_repeats, L::run_state_two_holds_repeats_copy}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << k.what << " at " << std::hex << handler.address);
      TestFixture t;
      t.set_byte(t.object + 50, k.frame);
      t.set_byte(t.object + 125, k.pause);
      t.set_byte(t.object + 123, k.repeats);
      t.randoms = {0x3336};
      t.run_on_object(handler);
      EXPECT_EQ(t.frame(), k.frame_after);
      EXPECT_EQ(t.pause(), k.pause_after);
      EXPECT_EQ(t.byte(t.object + 123), k.repeats_after);
      EXPECT_EQ(t.draws, k.draws);
      EXPECT_EQ(t.resets(), k.resets);
    }
  }
}

// The first phase entered at frame 2 or more goes straight to the frame
// draw; a negative frame counts as below 2; +129 at 255 starts again at 0.
TYPED_TEST(HandlersPathsFirstFamily, TwoPhaseFirstPhaseEntries) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 frame, pause, c127, c129;
    std::vector<u32> randoms;
    u8 frame_after, pause_after, c127_after, c129_after, c124_after;
    unsigned draws;
  };
  const Case cases[] = {
      {"frame 3, bit 3 clear", 3, 5, 7, 2, {0x0007}, 2, 4, 7, 3, 0, 1},
      {"frame 2, bit 3 set", 2, 5, 7, 2, {0x0008}, 3, 4, 7, 3, 0, 1},
      {"frame 1 stays", 1, 5, 7, 2, {}, 1, 4, 8, 2, 0, 0},
      {"a negative frame counts up", 0x90, 5, 7, 2, {}, 0x91, 4, 8, 2, 0, 0},
      {"+129 at 255 starts over", 4, 5, 7, 255, {0x0000}, 2, 4, 7, 0, 0, 1},
      {"the last frame of the phase", 3, 1, 7, 2, {0x0000}, 4, 0, 7, 3, 1, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.set_byte(t.object + 50, k.frame);
    t.set_byte(t.object + 125, k.pause);
    t.set_byte(t.object + 127, k.c127);
    t.set_byte(t.object + 129, k.c129);
    t.set_byte(t.object + 124, 0);
    t.randoms.assign(k.randoms.begin(), k.randoms.end());
    t.run_on_object(L::run_state_two_phase_cycle);
    EXPECT_EQ(t.frame(), k.frame_after);
    EXPECT_EQ(t.pause(), k.pause_after);
    EXPECT_EQ(t.byte(t.object + 127), k.c127_after);
    EXPECT_EQ(t.byte(t.object + 129), k.c129_after);
    EXPECT_EQ(t.byte(t.object + 124), k.c124_after);
    EXPECT_EQ(t.draws, k.draws);
    EXPECT_EQ(t.resets(), 0u);
  }
}

// The second phase: +129 at 255 stays there, smaller values count up; a
// phase length of 0 wraps to 255 instead of ending the state.
TYPED_TEST(HandlersPathsFirstFamily, TwoPhaseSecondPhaseCounters) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 frame, c127, c129;
    u8 frame_after, c127_after, c129_after;
    unsigned resets;
  };
  const Case cases[] = {
      {"+129 stopped", 4, 3, 255, 5, 2, 255, 0},
      {"+129 counting", 5, 3, 5, 4, 2, 6, 0},
      {"a phase length of 0", 4, 0, 255, 5, 255, 255, 0},
      {"the last frame", 5, 1, 255, 4, 0, 255, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.set_byte(t.object + 50, k.frame);
    t.set_byte(t.object + 127, k.c127);
    t.set_byte(t.object + 129, k.c129);
    t.set_byte(t.object + 124, 0xF1);
    t.set_byte(t.object + 125, 33);
    t.run_on_object(L::run_state_two_phase_cycle);
    EXPECT_EQ(t.frame(), k.frame_after);
    EXPECT_EQ(t.byte(t.object + 127), k.c127_after);
    EXPECT_EQ(t.byte(t.object + 129), k.c129_after);
    EXPECT_EQ(t.byte(t.object + 124), 0xF1);
    EXPECT_EQ(t.pause(), 33);
    EXPECT_EQ(t.resets(), k.resets);
    EXPECT_EQ(t.draws, 0u);
  }
}

// The hold handler never asks the guard: it ends only on its flag, and its
// frame counter wraps on the way to the limit.
TYPED_TEST(HandlersPathsFirstFamily, TheHoldHandlerEndsOnlyOnItsFlag) {
  using L = TypeParam;
  struct Case {
    u8 frame, limit, c129;
    u8 frame_after, c129_after;
    unsigned resets;
  };
  const Case cases[] = {
      {255, 0, 0, 3, 1, 0},  // the frame wraps to the limit 0: the direction
      {4, 9, 0, 5, 0, 0},
      {4, 9, 1, 4, 1, 1},  // the flag: reset without counting
      {4, 9, 2, 5, 2, 0},  // only 1 is the flag
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.frame) << " " << int(k.limit) << " " << int(k.c129));
    TestFixture t;
    t.set_byte(t.object + 50, k.frame);
    t.set_byte(t.object + 127, k.limit);
    t.set_byte(t.object + 129, k.c129);
    t.set_byte(t.object + 57, 3);
    t.run_on_object(L::run_state_hold_until_limit);
    EXPECT_EQ(t.frame(), k.frame_after);
    EXPECT_EQ(t.byte(t.object + 129), k.c129_after);
    EXPECT_EQ(t.resets(), k.resets);
    EXPECT_EQ(t.count(L::check_object_state_step_allowed), 0u);
  }
}

// The effect countdown: +125 passing 6 from another value than 7 makes no
// movers; a frame counter below 4 with no countdown only counts.
TYPED_TEST(HandlersPathsFirstFamily, TheEffectCountdownsQuietFrames) {
  using L = TypeParam;
  struct Case {
    u8 frame, pause;
    u8 frame_after, pause_after;
  };
  const Case cases[] = {
      {2, 6, 1, 5},  // (2 + 1) AND 1
      {1, 0, 2, 0},
      {3, 2, 0, 1},
      {7, 1, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.frame) << " " << int(k.pause));
    TestFixture t;
    for (recomp::Routine r : {L::place_object_effect, L::create_mover_pair_at_tile}) t.stub(r);
    t.set_byte(t.object + 50, k.frame);
    t.set_byte(t.object + 125, k.pause);
    t.run_on_object(L::run_state_effect_countdown);
    EXPECT_EQ(t.frame(), k.frame_after);
    EXPECT_EQ(t.pause(), k.pause_after);
    EXPECT_EQ(t.count(L::create_mover_pair_at_tile), 0u);
    EXPECT_EQ(t.count(L::place_object_effect), 0u);
    EXPECT_EQ(t.resets(), 0u);
  }
}

// The turn compares the whole wanted-direction byte: a value past 7 whose
// low bits match the facing is no arrival, and the turn goes on.
TYPED_TEST(HandlersPathsFirstFamily, TheTurnComparesTheWholeByte) {
  using L = TypeParam;
  struct Case {
    u8 facing, wanted, facing_after, state_after;
  };
  const Case cases[] = {
      {2, 0x0A, 3, 40},  // d = 8: bit 2 clear, one step up
      {2, 0x0E, 1, 40},  // d = 12: bit 2 set, one step down
      {0, 0xFF, 0, 17},  // 255: no wanted direction
      {7, 0x07, 7, 17},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.facing) << " to " << int(k.wanted));
    TestFixture t;
    t.set_byte(t.object + 53, 40);
    t.set_byte(t.object + 57, k.facing);
    t.set_byte(t.object + 133, 17);
    t.set_byte(t.object + 134, k.wanted);
    t.run_on_object(L::run_state_turn_then_queued_state);
    EXPECT_EQ(t.byte(t.object + 57), k.facing_after);
    EXPECT_EQ(t.byte(t.object + 53), k.state_after);
    EXPECT_TRUE(t.calls().empty());
  }
}

// Only world type 4 stretches the sound and orders frames; every other type
// takes 8 and 14, and the frame counter keeps counting past them and wraps.
TYPED_TEST(HandlersPathsFirstFamily, TheSoundAndOrdersFramesOfTheOtherWorldTypes) {
  using L = TypeParam;
  const recomp::Routine sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  for (u8 world : {0, 2, 3, 5, 255}) {
    SCOPED_TRACE(int(world));
    TestFixture t;
    t.stub(L::is_on_screen, {.body = [](CpuState& c) { c.cf = false; }});
    if constexpr (L::is_dos) {
      t.stub(sound, {.body = [](CpuState& c) { c.eax = 0x21; }, .kept = kept_registers::all & ~kept_registers::eax});
    } else {
      t.stub(sound, {.body = [](CpuState& c) { c.eax = 0x21; }, .kept = kept_registers::callee_saved});
    }
    t.stub(L::step_object_orders, {.body = {}, .kept = kept_registers::none});
    t.put(L::sound_effects_on, 1);
    t.put(L::current_level_number, 6);
    t.set_byte(L::level_records + 240 * 6 + 0x6e, world);
    t.set_byte(t.object + 50, 250);
    std::vector<int> sounds, orders;
    for (int f = 251; f <= 256 + 20; ++f) {
      const std::size_t s0 = t.count(sound), o0 = t.count(L::step_object_orders);
      t.run_on_object(L::run_state_sound_then_order_step);
      EXPECT_EQ(t.frame(), f & 0xFF);
      if (t.count(sound) > s0) sounds.push_back(f & 0xFF);
      if (t.count(L::step_object_orders) > o0) orders.push_back(f & 0xFF);
    }
    EXPECT_EQ(sounds, (std::vector<int>{8}));
    EXPECT_EQ(orders, (std::vector<int>{14}));
    EXPECT_EQ(t.resets(), 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
