/*
 * Runs handlers of object states, and the guard that some of them call, against a fake world for
 * the Dos and the Win release. Each test sets bytes of the object or its group record, plants
 * flags and random numbers, runs a routine on the object and reads back registers, fields and
 * recorded calls. StepGuard runs the real guard with a stubbed enemy search; FirstFamily and
 * SecondPart stub the guard itself, so a handler's reaction to a refusal is tested apart from the
 * reasons for one. Fields persist between runs of one fixture, so the order of the runs matters,
 * and loops over cases build a fresh fixture for each case.
 */
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class StepGuard : public HandlerWorld<L> {
 public:
  // Record 7 of the group table, at 72 bytes a record. The 7 must match the byte the constructor
  // writes at +93, or the tests would change a record that the guard does not read.
  static constexpr u32 group = L::group_records + 72 * 7;
  StepGuard() {
    this->set_byte(this->object + 92, 1);  // a member
    this->set_byte(this->object + 93, 7);
    this->set_byte(this->object + 4, 79);
    // The search answers in DX and is declared to keep the other registers, so a change that
    // run_guard finds in EAX or ESI comes from the guard itself.
    this->stub(L::choose_nearby_enemy_object, {.body = [this](CpuState& c) { recomp::set_dx(c, enemy); },
                                               .kept = kept_registers::all & ~kept_registers::edx});
  }
  // Runs the guard with markers in EAX, ESI and EDX.
  bool run_guard() {
    // The upper half of EDX (0xDDDD) shows whether the guard changes more than DX. EDX is left to
    // the caller to check, because its value depends on the path taken.
    this->t.c.eax = 0xAAAA1111;
    this->t.c.esi = 0x55551111;
    this->t.c.edx = 0xDDDD1234;
    this->run_on_object(L::check_object_state_step_allowed);
    EXPECT_EQ(this->t.c.eax, 0xAAAA1111u);
    EXPECT_EQ(this->t.c.esi, 0x55551111u);
    EXPECT_EQ(this->t.c.ebp, this->object);
    // Carry set means the step is refused, so true is a refusal.
    return this->t.c.cf;
  }
  // DH = 0xFF stands for nobody found. The weight in DL is 0, far below the limit of 79, so the
  // default passes because of DH and not because of the weight.
  u16 enemy = 0xFF00;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(StepGuard, Releases);

// Each case breaks one condition of the default setup and must be refused before the enemy search,
// with EDX intact.
TYPED_TEST(StepGuard, EndsTheStateOfObjectsOutsideAFreeGroup) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 offset;  // 0: the group byte of the object
    u8 value;
    bool relaxed;
  };
  const Case cases[] = {
      {"no group", 92, 0, false},
      {"stands for its group", 92, 255, false},
      {"no group record", 93, 255, false},
      {"walking its path", 9, 1, false},
      {"group +61", 61, 2, false},
      {"group +58", 58, 5, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    TestFixture t;
    t.put(L::guard_relaxed, k.relaxed);
    // A search result is stored in this word, as the weight test shows, so the marker survives
    // only if that store did not happen.
    t.put(L::shared_scratch_word, 0x4242);
    // Offsets from 92 up are bytes of the object, lower ones are bytes of its group record.
    t.set_byte(k.offset >= 92 ? t.object + k.offset : t.group + k.offset, k.value);
    EXPECT_TRUE(t.run_guard());
    EXPECT_EQ(t.t.c.edx, 0xDDDD1234u);
    EXPECT_EQ(t.get(L::shared_scratch_word), 0x4242) << "the search never ran";
    EXPECT_TRUE(t.calls().empty());
  }
}

// Byte +18 = 2 refuses when +16 is 3 but not when +16 is 0. A +58 of 5 refuses unless the relaxed
// flag is set. The default enemy lets the allowed cases through the search.
TYPED_TEST(StepGuard, GroupStateBytesAndTheRelaxedFlag) {
  using L = TypeParam;
  struct Case {
    u8 g16, g18, g58;
    bool relaxed, refused;
  };
  const Case cases[] = {
      {3, 0, 0, false, false},
      {3, 2, 0, false, true},
      {0, 2, 0, false, false},
      {0, 0, 5, true, false},
      {0, 0, 5, false, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.g16) << " " << int(k.g18) << " " << int(k.g58) << " " << k.relaxed);
    TestFixture t;
    t.set_byte(t.group + 16, k.g16);
    t.set_byte(t.group + 18, k.g18);
    t.set_byte(t.group + 58, k.g58);
    t.put(L::guard_relaxed, k.relaxed);
    EXPECT_EQ(t.run_guard(), k.refused);
  }
}

// The guard doubles the weight and refuses when the result is not above the limit at +4. Weight
// 0x28 is 40, doubled 80: limit 79 lets it pass, limit 80 refuses. The doubled value comes back in
// DL, so DX 0x0C28 turns into 0x0C50.
TYPED_TEST(StepGuard, TheWeightOfTheNearbyEnemyAgainstTheRetargetLimit) {
  using L = TypeParam;
  struct Case {
    u16 found;  // DH = the object, DL = its weight
    u8 limit;
    bool refused;
    u32 edx;
  };
  const Case cases[] = {
      {0xFF28, 0, false, 0xDDDD1234},  // nobody near: EDX kept
      {0x0C28, 79, false, 0xDDDD0C50},
      {0x0C28, 80, true, 0xDDDD0C50},
      {0x0C7F, 254, true, 0xDDDD0CFE},
  };
  // The last case is the largest weight here, 0x7F: doubled it is 254, which still fits the byte
  // and equals the limit.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.found);
    TestFixture t;
    t.enemy = k.found;
    t.set_byte(t.object + 4, k.limit);
    EXPECT_EQ(t.run_guard(), k.refused);
    EXPECT_EQ(t.t.c.edx, k.edx);
    // The scratch word holds the search result as found, before the doubling, and also when nobody
    // is near.
    EXPECT_EQ(t.get(L::shared_scratch_word), k.found);
    ASSERT_EQ(t.calls_of(L::choose_nearby_enemy_object).size(), 1u);
    // AL must be 0 when the search is called.
    EXPECT_EQ(t.calls_of(L::choose_nearby_enemy_object)[0].eax & 0xFF, 0u);
  }
}

template <class L>
class FirstFamily : public HandlerWorld<L> {
 public:
  FirstFamily() {
    // The reset does nothing but get counted, so the fields still show what the handler left at
    // the moment it ended the state. Apart from EBP no register is promised to survive it.
    this->stub(L::reset_object_state, {.body = {}, .kept = kept_registers::ebp});
    this->stub(L::check_object_state_step_allowed, {.body = [this](CpuState& c) { c.cf = refuse; }});
  }
  u8 frame() { return this->byte(this->object + 50); }
  u8 pause() { return this->byte(this->object + 125); }
  std::size_t resets() { return this->count(L::reset_object_state); }
  bool refuse = false;
};
TYPED_TEST_SUITE(FirstFamily, Releases);

// Directions run from 0 to 7 and wrap. From 6 to 1 is three steps up (7, 0, 1) against five down.
// From 1 to 5 is four either way, and the tie goes down. A target of 255 asks for no turn.
TYPED_TEST(FirstFamily, TheTurnTakesTheShorterWayThenTheQueuedState) {
  using L = TypeParam;
  struct Case {
    u8 from, to;
    std::vector<u8> turns;
  };
  const Case cases[] = {{6, 1, {7, 0, 1}}, {1, 5, {0, 7, 6, 5}}, {3, 255, {}}, {2, 2, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.from) << " to " << int(k.to));
    TestFixture t;
    t.put(L::step_parity_flag, 0xFF);  // not asked
    // +53 is the current state, +57 the direction, +133 the queued state and +134 the direction to
    // reach.
    t.set_byte(t.object + 53, 40);
    t.set_byte(t.object + 57, k.from);
    t.set_byte(t.object + 133, 17);
    t.set_byte(t.object + 134, k.to);
    std::vector<u8> seen;
    for (std::size_t i = 0; i < k.turns.size(); ++i) {
      t.run_on_object(L::run_state_turn_then_queued_state);
      seen.push_back(t.byte(t.object + 57));
      EXPECT_EQ(t.byte(t.object + 53), 40);
    }
    EXPECT_EQ(seen, k.turns);
    // The queued state is taken over one run after the last turn, or on the first run when there
    // is nothing to turn.
    t.run_on_object(L::run_state_turn_then_queued_state);
    EXPECT_EQ(t.byte(t.object + 53), 17);
    EXPECT_TRUE(t.calls().empty());
  }
}

// Queueing the image depends neither on the parity nor on the guard, so it happens here although
// the parity flag stops the frame counter.
TYPED_TEST(FirstFamily, TheRisingImageIsQueuedOnEveryFrameWhileTheListHasRoom) {
  using L = TypeParam;
  this->put(L::camera_x, 100);
  this->put(L::camera_y, 200);
  this->set_word(this->object + 44, 300);
  this->set_word(this->object + 46, 400);
  this->set_word(this->object + 127, 7);
  this->set_byte(this->object + 50, 3);
  this->put(L::step_parity_flag, 0xFF);
  this->run_on_object(L::run_state_rising_image_loop);
  const u32 entry = L::sprite_draw_list;
  // Screen x is 300 - 100 - 1 = 199 and y is 400 + 1 - 14 - 200 = 187. The image number differs by
  // one between the releases, and an entry takes 8 bytes.
  EXPECT_EQ(this->word(entry), 199);
  EXPECT_EQ(this->word(entry + 2), 400 + 1 - 14 - 200);
  EXPECT_EQ(this->word(entry + 4), L::is_dos ? 363 : 364);
  EXPECT_EQ(this->word(entry + 6), 0);
  EXPECT_EQ(this->get(L::sprite_draw_list_end), entry + 8);
  EXPECT_EQ(this->word(this->object + 127), 0) << "the eighth step starts over";
  EXPECT_EQ(this->frame(), 3) << "the frame waits for the other parity";
  EXPECT_EQ(this->count(L::check_object_state_step_allowed), 0u);

  // A full list: the flag is set and the image stays where it is.
  this->set_word(this->object + 127, 4);
  this->put(L::sprite_draw_list_end, L::sprite_draw_list_limit);
  this->run_on_object(L::run_state_rising_image_loop);
  EXPECT_EQ(this->get(L::sprite_lists_full), 1);
  EXPECT_EQ(this->word(this->object + 127), 4);
  // There is room again, but the flag from the previous run is still set, and the flag alone is
  // enough to hold the image back.
  this->put(L::sprite_draw_list_end, L::sprite_draw_list);
  this->run_on_object(L::run_state_rising_image_loop);
  EXPECT_EQ(this->word(this->object + 127), 4) << "nothing is queued while the flag is set";
}

TYPED_TEST(FirstFamily, TheRisingImageLoopCountsToFrameTenThenPauses) {
  using L = TypeParam;
  this->set_byte(this->object + 50, 6);
  // The low three bits of +123 count the repeats that are left: 0xA9 is one, 0xA8 none. The upper
  // bits must come through unchanged.
  this->set_byte(this->object + 123, 0xA9);
  this->set_byte(this->object + 125, 1);
  this->run_on_object(L::run_state_rising_image_loop);
  EXPECT_EQ(this->frame(), 7);
  EXPECT_EQ(this->word(this->object + 127), 1) << "the image rises from the next frame on";
  this->set_byte(this->object + 50, 10);
  this->randoms = {0x1237};
  this->run_on_object(L::run_state_rising_image_loop);
  // The draw 0x1237 adds its low bits, 7, to a base of 25.
  EXPECT_EQ(this->pause(), 25 + 7);
  EXPECT_EQ(this->frame(), 0);
  EXPECT_EQ(this->byte(this->object + 123), 0xA8);
  this->set_byte(this->object + 50, 10);
  this->set_byte(this->object + 125, 1);
  this->run_on_object(L::run_state_rising_image_loop);
  EXPECT_EQ(this->resets(), 1u) << "no repeats left";
}

TYPED_TEST(FirstFamily, RepeatsFromFrameSix) {
  using L = TypeParam;
  this->set_byte(this->object + 50, 8);
  this->set_byte(this->object + 123, 0xAA);  // two repeats
  this->randoms = {0xFFF3};
  this->run_on_object(L::run_state_repeats_from_frame_6);
  EXPECT_EQ(this->frame(), 9);
  EXPECT_EQ(this->pause(), 20 + 3 - 1) << "loaded and counted in the same frame";
  // Setting the pause to 1 makes it run out in the next run. Three such runs follow: two use up
  // the repeats, 0xAA to 0xA9 to 0xA8, and the third finds none and resets. None of them draws, so
  // the total stays at one.
  this->set_byte(this->object + 125, 1);
  this->run_on_object(L::run_state_repeats_from_frame_6);
  EXPECT_EQ(this->frame(), 6);
  EXPECT_EQ(this->byte(this->object + 123), 0xA9);
  this->set_byte(this->object + 125, 1);
  this->run_on_object(L::run_state_repeats_from_frame_6);
  this->set_byte(this->object + 125, 1);
  this->run_on_object(L::run_state_repeats_from_frame_6);
  EXPECT_EQ(this->byte(this->object + 123), 0xA8);
  EXPECT_EQ(this->resets(), 1u);
  EXPECT_EQ(this->draws, 1u);
}

TYPED_TEST(FirstFamily, TwoHoldsThenFourFramesPerPass) {
  // Both routines must pass the same trace, so a change to one has to be made in the other as
  // well.
  for (recomp::Routine handler : {TypeParam::run_state_two_holds_repeats, TypeParam::run_state_two_holds_repeats_copy}) {
    TestFixture t;
    t.set_byte(t.object + 50, 3);
    t.set_byte(t.object + 123, 1);
    t.set_byte(t.object + 125, 33);
    t.run_on_object(handler);
    EXPECT_EQ(t.frame(), 4);
    // Frame 4 steps to 5, which is replaced by 0 within the same run while one repeat is used. The
    // old pause of 33 is overwritten with 10.
    t.run_on_object(handler);
    EXPECT_EQ(t.frame(), 0) << "the repeat step at frame 5";
    EXPECT_EQ(t.pause(), 10);
    EXPECT_EQ(t.byte(t.object + 123), 0);
    // Frame 0 is held until the pause runs out.
    t.set_byte(t.object + 125, 2);
    t.run_on_object(handler);
    EXPECT_EQ(t.frame(), 0);
    t.randoms = {0x0105};
    t.run_on_object(handler);
    EXPECT_EQ(t.frame(), 1);
    // The base of 10 plus 5 from the low bits of the draw.
    EXPECT_EQ(t.pause(), 15);
    EXPECT_EQ(t.resets(), 0u);
  }
}

TYPED_TEST(FirstFamily, TheGuardOrTheParityStopsEveryLoopingHandler) {
  using L = TypeParam;
  for (recomp::Routine handler : {L::run_state_rising_image_loop, L::run_state_repeats_from_frame_6,
                                  L::run_state_two_holds_repeats, L::run_state_two_phase_cycle}) {
    SCOPED_TRACE(handler.address);
    TestFixture t;
    t.set_byte(t.object + 50, 1);
    t.set_byte(t.object + 125, 9);
    t.put(L::step_parity_flag, 0xFF);
    t.run_on_object(handler);
    EXPECT_EQ(t.frame(), 1);
    EXPECT_TRUE(t.calls().empty());
    // With the parity open the guard is asked first: a refusal resets the state before the frame
    // or the pause is touched.
    t.put(L::step_parity_flag, 0);
    t.refuse = true;
    t.run_on_object(handler);
    EXPECT_EQ(t.resets(), 1u) << "refused in the middle of a pause";
    EXPECT_EQ(t.frame(), 1);
    EXPECT_EQ(t.pause(), 9);
  }
}

TYPED_TEST(FirstFamily, TheTwoPhaseCycle) {
  using L = TypeParam;
  this->set_byte(this->object + 50, 0);
  this->set_byte(this->object + 125, 2);
  this->run_on_object(L::run_state_two_phase_cycle);
  EXPECT_EQ(this->frame(), 1);
  EXPECT_EQ(this->byte(this->object + 127), 1);
  // The first number lengthens the pause: 60 + 3, less the one counted in the same run, is 62. The
  // second chooses the frame.
  this->randoms = {0x0003, 0x0008};
  this->run_on_object(L::run_state_two_phase_cycle);
  EXPECT_EQ(this->byte(this->object + 127), 2);
  EXPECT_EQ(this->pause(), 60 + 3 - 1);
  EXPECT_EQ(this->frame(), 3) << "bit 3 of the second draw";
  EXPECT_EQ(this->byte(this->object + 129), 1);
  // The last frame of the first phase.
  this->set_byte(this->object + 125, 1);
  // Pause and +129 are set by hand to reach the end of the phase without running some sixty
  // frames.
  this->set_byte(this->object + 129, 11);
  this->run_on_object(L::run_state_two_phase_cycle);
  EXPECT_EQ(this->byte(this->object + 129), 255);
  EXPECT_EQ(this->frame(), 4);
  EXPECT_EQ(this->byte(this->object + 124) & 1, 1);
  // The second phase: frames 4 and 5 for as many frames as +127 says.
  this->set_byte(this->object + 129, 9);
  this->run_on_object(L::run_state_two_phase_cycle);
  EXPECT_EQ(this->frame(), 5);
  EXPECT_EQ(this->byte(this->object + 129), 255);
  this->run_on_object(L::run_state_two_phase_cycle);
  EXPECT_EQ(this->frame(), 4);
  EXPECT_EQ(this->resets(), 1u);
  EXPECT_EQ(this->draws, 3u);
}

template <class L>
class SecondPart : public FirstFamily<L> {
 public:
  SecondPart() {
    for (recomp::Routine r : {L::place_object_effect, L::create_mover_pair_at_tile}) this->stub(r);
    // Carry set means off screen, hence the inverted flag.
    this->stub(L::is_on_screen, {.body = [this](CpuState& c) { c.cf = !on_screen; }});
    if constexpr (L::is_dos) {
      this->stub(L::play_sound_effect_dos, {.body = [](CpuState& c) { c.eax = 0x21; },
                                            .kept = kept_registers::all & ~kept_registers::eax});
    } else {
      this->stub(L::play_sound_effect_win, {.body = [](CpuState& c) { c.eax = 0x21; },
                                            .kept = kept_registers::callee_saved});
    }
    // Copies the step flag while the call is running, since the handler clears it again before it
    // returns. No register is promised to survive, so the handler cannot rely on one across this
    // call.
    this->stub(L::step_object_orders, {.body = [this](CpuState& c) { flag_in_orders = get(c, L::state_order_step_flag); },
                                       .kept = kept_registers::none});
  }
  static constexpr recomp::Routine sound = L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win;
  // The type is a byte at 0x6e in the 240-byte record of the current level; level 3 is an
  // arbitrary choice that both writes must share.
  void world_type(u8 type) {
    this->put(L::current_level_number, 3);
    this->set_byte(L::level_records + 240 * 3 + 0x6e, type);
  }
  bool on_screen = true;
  u32 flag_in_orders = 0;
};
TYPED_TEST_SUITE(SecondPart, Releases);

TYPED_TEST(SecondPart, TheOtherParityChangesNothing) {
  using L = TypeParam;
  for (recomp::Routine handler : {L::run_state_sound_then_order_step, L::run_state_hold_until_limit,
                                  L::run_state_effect_countdown, L::run_state_paused_repeats}) {
    TestFixture t;
    t.put(L::step_parity_flag, 0xFF);
    t.set_byte(t.object + 50, 7);
    t.set_byte(t.object + 125, 3);
    t.set_byte(t.object + 129, 1);
    t.run_on_object(handler);
    EXPECT_EQ(t.frame(), 7);
    EXPECT_EQ(t.pause(), 3);
    EXPECT_TRUE(t.calls().empty());
  }
}

// World type 4 plays the sound at frame 10 and steps the orders at 17, type 1 at 8 and 14. Off
// screen the last result stays 0x77; with sounds off it becomes 255. The orders are stepped in
// every case.
TYPED_TEST(SecondPart, TheSoundAndTheOrdersStepByWorldType) {
  using L = TypeParam;
  struct Case {
    u8 world;
    bool on_screen, sounds_on;
    int sound_frame, orders_frame;
    u8 result;
  };
  const Case cases[] = {
      {4, true, true, 10, 17, 0x21}, {1, true, true, 8, 14, 0x21},
      {1, false, true, -1, 14, 0x77}, {1, true, false, -1, 14, 255},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "world " << int(k.world) << " " << k.on_screen << k.sounds_on);
    TestFixture t;
    t.world_type(k.world);
    t.on_screen = k.on_screen;
    t.put(L::sound_effects_on, k.sounds_on);
    t.put(L::last_sound_result, 0x77);
    t.set_word(t.object + 44, 640);
    t.set_word(t.object + 46, 480);
    int sound_at = -1, orders_at = -1;
    for (int f = 1; f <= 20; ++f) {
      // Comparing the counts before and after a run tells in which frame a call was made; -1 stays
      // if there was none.
      const std::size_t sounds = t.count(TestFixture::sound), orders = t.count(L::step_object_orders);
      t.run_on_object(L::run_state_sound_then_order_step);
      EXPECT_EQ(t.frame(), f);
      if (t.count(TestFixture::sound) > sounds) sound_at = f;
      if (t.count(L::step_object_orders) > orders) orders_at = f;
    }
    EXPECT_EQ(sound_at, k.sound_frame);
    EXPECT_EQ(orders_at, k.orders_frame);
    EXPECT_EQ(t.get(L::last_sound_result), k.result);
    EXPECT_EQ(t.flag_in_orders, 1u);
    EXPECT_EQ(t.get(L::state_order_step_flag), 0);
    EXPECT_EQ(t.calls_of(L::step_object_orders)[0].edi, t.object);
    if (k.sound_frame > 0) {
      const auto screen = t.calls_of(L::is_on_screen);
      EXPECT_EQ(screen[0].eax & 0xFFFF, 640u);
      EXPECT_EQ(screen[0].ebx & 0xFFFF, 480u);
      const auto played = t.calls_of(TestFixture::sound);
      // The sound number is passed in EAX in the Dos release and as the first argument in the Win
      // release.
      EXPECT_EQ(L::is_dos ? played[0].eax : played[0].arguments[0], 103u);
    }
  }
}

TYPED_TEST(SecondPart, HoldUntilTheLastFrame) {
  using L = TypeParam;
  this->set_byte(this->object + 50, 3);
  // +127 is the limit. The step from 4 to 5 reaches it, so the frame becomes the direction from
  // +57 and +129 is set to 1. That mark makes the following run reset the state.
  this->set_byte(this->object + 127, 5);
  this->set_byte(this->object + 57, 6);
  this->run_on_object(L::run_state_hold_until_limit);
  EXPECT_EQ(this->frame(), 4);
  this->run_on_object(L::run_state_hold_until_limit);
  EXPECT_EQ(this->frame(), 6) << "the direction";
  EXPECT_EQ(this->byte(this->object + 129), 1);
  EXPECT_EQ(this->resets(), 0u);
  this->run_on_object(L::run_state_hold_until_limit);
  EXPECT_EQ(this->resets(), 1u);
  EXPECT_EQ(this->frame(), 6);
  EXPECT_EQ(this->count(L::check_object_state_step_allowed), 0u) << "no guard";
}

TYPED_TEST(SecondPart, TheEffectCountdown) {
  using L = TypeParam;
  this->set_word(this->object + 44, 100);
  this->set_word(this->object + 46, 200);
  this->set_byte(this->object + 125, 8);
  std::vector<u8> frames;
  for (int i = 0; i < 8; ++i) {
    this->run_on_object(L::run_state_effect_countdown);
    frames.push_back(this->frame());
    // By the run that leaves the pause at 6 the movers must exist; the size check after the loop
    // shows that no later run made more.
    if (this->pause() == 6) {
      EXPECT_EQ(this->count(L::create_mover_pair_at_tile), 1u);
    }
  }
  // The frame alternates while the pause counts from 8 down, and the run that brings it to 0 moves
  // on to frame 2.
  EXPECT_EQ(frames, (std::vector<u8>{1, 0, 1, 0, 1, 0, 1, 2}));
  const auto movers = this->calls_of(L::create_mover_pair_at_tile);
  ASSERT_EQ(movers.size(), 1u);
  // The movers are placed at the object's position plus 16 and 56: 100 + 16 and 200 + 56.
  EXPECT_EQ(movers[0].eax & 0xFFFF, 116u);
  EXPECT_EQ(movers[0].ebx & 0xFFFF, 256u);
  EXPECT_EQ(movers[0].ecx, 0u);
  this->run_on_object(L::run_state_effect_countdown);
  EXPECT_EQ(this->frame(), 3);
  EXPECT_TRUE(this->calls_of(L::place_object_effect).empty());
  this->run_on_object(L::run_state_effect_countdown);
  EXPECT_EQ(this->frame(), 4);
  ASSERT_EQ(this->calls_of(L::place_object_effect).size(), 1u);
  EXPECT_EQ(this->calls_of(L::place_object_effect)[0].eax & 0xFFFF, 100u);
  EXPECT_EQ(this->resets(), 1u) << "in the frame of the effect";
}

// There is one draw for each pass, the ending one included, so three repeats (0xAB) give four
// draws.
TYPED_TEST(SecondPart, PausedRepeats) {
  using L = TypeParam;
  struct Case {
    u8 repeats;
    unsigned pauses;
  };
  for (const Case& k : {Case{0xA8, 1}, Case{0xAB, 4}}) {
    TestFixture t;
    t.set_byte(t.object + 50, 3);
    t.set_byte(t.object + 123, k.repeats);
    t.set_byte(t.object + 125, 1);
    unsigned frames = 0;
    while (t.resets() == 0 && frames < 200) {
      // A number is added before each run because the test does not know which run will draw. The
      // bound of 200 frames ends the loop if the reset does not come.
      t.randoms.push_back(0x1235);
      t.run_on_object(L::run_state_paused_repeats);
      ++frames;
      EXPECT_EQ(t.byte(t.object + 123) & 0xF8, 0xA8);
    }
    EXPECT_EQ(t.draws, k.pauses);
    // The last draw still loads the pause, 10 + 5, although no repeat follows it.
    EXPECT_EQ(t.pause(), 15);
    EXPECT_EQ(t.frame(), 3);
  }
}

// The guard comes before the countdown, so a refused run leaves the frame and the pause as they
// were.
TYPED_TEST(SecondPart, ARefusalEndsTheStateBeforeAnyField) {
  using L = TypeParam;
  for (recomp::Routine handler : {L::run_state_effect_countdown, L::run_state_paused_repeats}) {
    TestFixture t;
    t.refuse = true;
    t.set_byte(t.object + 50, 1);
    t.set_byte(t.object + 125, 7);
    t.run_on_object(handler);
    EXPECT_EQ(t.resets(), 1u);
    EXPECT_EQ(t.frame(), 1);
    EXPECT_EQ(t.pause(), 7);
  }
}

}  // namespace
}  // namespace kolv::testing
