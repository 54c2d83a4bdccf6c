/*
 * Runs single flight steps of a shot on a simulated machine and compares the shot record, the
 * shared variables and the recorded calls with expected values. A test sets up shot 0, calls fly
 * with a step routine, and reads back what the step stored and which stubbed routines it called.
 * The result of fly is true when the step ended the flight. Steps change the record and the shared
 * variables, so loops set the fields they depend on again before the next flight.
 */
#include "shots/shot_flight.h"

#include <vector>

#include "shot_flight_fixture.h"

namespace kolv::testing {
namespace {

TYPED_TEST_SUITE(ShotFlight, Releases);

// Flag bit 0x10 sets the marked shots apart: 0x15 has it, 0x03 and 0x25 do not. A marked shot puts
// 42 in the request word even on frames where it lays nothing, and the colour word changes only
// when a marked trail is laid.
TYPED_TEST(ShotFlight, MarkedTrailsAreLaidInTheFirstFiveFramesOnlyAndOthersAlways) {
  using L = TypeParam;
  struct Case {
    u8 flags;
    u16 frames;
    bool laid;
    u16 request, colour;
  };
  const Case cases[] = {
      {0x15, 0, true, 42, 0x30},    {0x15, 4, true, 42, 0x30},
      {0x15, 5, false, 42, 0x7777}, {0x15, 0xFFFF, true, 42, 0x30},  // -1 frames as a signed word
      {0x03, 0, true, 0, 0x7777},   {0x25, 900, true, 0, 0x7777},
  };
  for (const Case& k : cases) {
    this->set8(0, Shot::flags, k.flags);
    this->set16(0, Shot::flight_frames, k.frames);
    // Both words start with values no trail uses, so a colour still at 0x7777 shows that the step
    // did not write it.
    this->put(L::working_point_x, 0x5555);
    this->put(L::working_point_y, 0x7777);
    EXPECT_FALSE(this->fly(L::step_trail_shot));
    EXPECT_EQ(this->calls_of(L::spawn_shot_trail).size(), k.laid ? 1u : 0u) << int(k.flags) << "/" << k.frames;
    EXPECT_EQ(this->get(L::working_point_x), k.request);
    EXPECT_EQ(this->get(L::working_point_y), k.colour);
    // The counter wraps as a 16-bit word, so 0xFFFF becomes 0. The cast is needed because k.frames
    // + 1 is computed as an int and would give 65536.
    EXPECT_EQ(this->field16(0, Shot::flight_frames), static_cast<u16>(k.frames + 1));
  }
}

TYPED_TEST(ShotFlight, TheFrameAndTheSpeedRampAdvance) {
  using L = TypeParam;
  const recomp::Routine steps[] = {L::step_trail_shot, L::step_shot_with_sound_4, L::step_shot_with_sound_5};
  struct Case {
    u8 ramp, next_ramp;
    u32 profile, next_profile;
  };
  // The ramp grows by 16 while the sum fits a byte: 239 reaches 255, but 240 stays as it is and is
  // not raised to 255. The low byte of profile_ptr counts images here: 3 goes back to 0, 0xFF
  // gives 0 without a carry into 0x100, and the upper three bytes are kept.
  const Case cases[] = {{239, 255, 0x00000003u, 0x00000000u},
                        {240, 240, 0xABCDEF01u, 0xABCDEF02u},
                        {0, 16, 0x00000002u, 0x00000003u},
                        {255, 255, 0x000000FFu, 0x00000000u}};
  for (const recomp::Routine step : steps) {
    for (const Case& k : cases) {
      this->set8(0, Shot::flags, 0x03);
      this->set8(0, Shot::speed_ramp, k.ramp);
      this->set_dword(this->shot(0) + Shot::profile_ptr, k.profile);
      this->fly(step);
      EXPECT_EQ(this->field8(0, Shot::speed_ramp), k.next_ramp) << std::hex << step.address;
      EXPECT_EQ(this->dword(this->shot(0) + Shot::profile_ptr), k.next_profile) << std::hex << step.address;
    }
  }
}

TYPED_TEST(ShotFlight, HigherTerrainEndsTheFlightAtTheNewPointWithoutADraw) {
  using L = TypeParam;
  const recomp::Routine steps[] = {L::step_trail_shot, L::step_shot_with_sound_4, L::step_shot_with_sound_5};
  for (const recomp::Routine step : steps) {
    // The limit lies between these two height classes: at 3 the shot flies on, at 4 it ends. The
    // new point is stored in both cases, and the sprite is drawn only if the flight goes on.
    for (const u8 height : {3, 4}) {
      this->set8(0, Shot::flags, 0x03);
      this->set16(0, Shot::x, 1000);
      this->set16(0, Shot::y, 2000);
      this->set_terrain_height(TestFixture::to_x, TestFixture::to_y, 0x85, height);
      const bool ends = this->fly(step);
      EXPECT_EQ(ends, height > 3) << std::hex << step.address;
      EXPECT_EQ(this->field16(0, Shot::x), TestFixture::to_x);
      EXPECT_EQ(this->field16(0, Shot::y), TestFixture::to_y);
      EXPECT_EQ(this->calls_of(L::draw_sprite_at_view_point).size(), ends ? 0u : 1u);
    }
  }
}

TYPED_TEST(ShotFlight, ATrailShotIsDrawnWithItsImageAfterItsSidesRoutine) {
  using L = TypeParam;
  struct Case {
    u8 flags;
    u32 image;
  };
  // Bit 0x10 decides before bit 0x20, so 0x35 takes image a like 0x15. With neither bit the image
  // is the base plus the image counter, which the step advances from 1 to 2 before drawing.
  const Case cases[] = {{0x15, L::trail_shot_image_a},
                        {0x35, L::trail_shot_image_a},
                        {0x25, L::trail_shot_image_b},
                        {0x03, L::trail_shot_image_base + 2}};
  for (const Case& k : cases) {
    this->set8(0, Shot::flags, k.flags);
    this->set_dword(this->shot(0) + Shot::profile_ptr, 1);
    // A wrong size goes in first, so the 1 expected below must come from the step.
    this->put(L::sprite_draw_size, 9);
    EXPECT_FALSE(this->fly(L::step_trail_shot));
    const auto side = this->side_routine_calls();
    ASSERT_EQ(side.size(), 1u);
    EXPECT_EQ(side[0].address, TestFixture::side_routine(2));
    EXPECT_EQ(side[0].ebx, 2u);
    const auto draws = this->calls_of(L::draw_sprite_at_view_point);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].ecx & 0xFFFF, k.image) << int(k.flags);
    EXPECT_EQ(draws[0].eax & 0xFFFF, 110u);
    EXPECT_EQ(draws[0].ebx & 0xFFFF, 54u);
    EXPECT_EQ(this->get(L::sprite_draw_size), 1);
    EXPECT_EQ(this->get(L::sprite_draw_shade), 0xCFu);
  }
}

TYPED_TEST(ShotFlight, TheLaunchPuffIsDrawnOnceBesideTheStartOfTheFirstStep) {
  using L = TypeParam;
  this->set8(0, Shot::flags, 0x15);
  this->put(L::shot_prev_x, 1000);
  this->put(L::shot_prev_y, 2000);
  this->fly(L::step_trail_shot);
  EXPECT_EQ(this->calls_of(L::draw_shot_smoke_puff).size(), 1u);
  EXPECT_EQ(this->calls_of(L::draw_shot_smoke_puff)[0].ebp, this->shot(0));
  // The step shifts the previous point by 6 and 4 and clears flag bit 0x04, turning 0x15 into
  // 0x11. That cleared bit is what keeps the second flight from drawing another puff.
  EXPECT_EQ(this->get(L::shot_prev_x), 1006);
  EXPECT_EQ(this->get(L::shot_prev_y), 2004);
  EXPECT_EQ(this->field8(0, Shot::flags), 0x11);
  this->fly(L::step_trail_shot);
  EXPECT_TRUE(this->calls_of(L::draw_shot_smoke_puff).empty());
}

TYPED_TEST(ShotFlight, SoundingShotsAnnounceThemselvesOnlyOnScreen) {
  using L = TypeParam;
  struct Case {
    recomp::Routine step;
    u8 kind;
    u32 image_base;
  };
  const Case cases[] = {{L::step_shot_with_sound_4, 4, L::sounding_shot_4_image_base},
                        {L::step_shot_with_sound_5, 5, L::sounding_shot_5_image_base}};
  for (const Case& k : cases) {
    for (const bool on_screen : {true, false}) {
      // A clear carry means on screen. The stub stores a view x of -20 in both cases, so an event
      // word of 0 off screen shows that the step honoured the carry.
      this->stub(L::is_on_screen, {.body =
                                       [on_screen](CpuState& c) {
                                         recomp::put(c, L::on_screen_view_x, static_cast<i16>(-20));
                                         c.cf = !on_screen;
                                       },
                                   .kept = kept_registers::all});
      // The previous pass advanced the counter, so it is put back to 2; the step makes it 3, hence
      // the image base plus 3.
      this->set_dword(this->shot(0) + Shot::profile_ptr, 2);
      this->put(L::combat_event_kind, 0);
      this->put(L::combat_event_word, 0);
      EXPECT_FALSE(this->fly(k.step));
      const auto screen = this->calls_of(L::is_on_screen);
      ASSERT_EQ(screen.size(), 1u);
      EXPECT_EQ(screen[0].eax & 0xFFFF, 1000u);  // the point before the move
      EXPECT_EQ(screen[0].ebx & 0xFFFF, 2000u);
      EXPECT_EQ(this->get(L::combat_event_kind), on_screen ? k.kind : 0);
      // 0xFFEC is -20 as a 16-bit word: the view x is passed on with its sign.
      EXPECT_EQ(this->get(L::combat_event_word), on_screen ? 0xFFEC : 0);
      const auto draws = this->calls_of(L::draw_sprite_at_view_point);
      ASSERT_EQ(draws.size(), 1u);  // drawn on screen or not
      EXPECT_EQ(draws[0].ecx, k.image_base + 3);
      EXPECT_EQ(this->get(L::sprite_draw_shade), 0xCFu);
      EXPECT_TRUE(this->side_routine_calls().empty());
      // The flight moved the shot, and the next pass again expects the view test at (1000, 2000).
      this->set16(0, Shot::x, 1000);
      this->set16(0, Shot::y, 2000);
    }
  }
}

TYPED_TEST(ShotFlight, ADrawnSoundingShotFliesOnWhateverFlagTheDrawingLeaves) {
  using L = TypeParam;
  // A set carry would read as the end of the flight, so the step has to give its own answer after
  // the drawing call.
  this->stub(L::draw_sprite_at_view_point, {.body = [](CpuState& c) { c.cf = true; }});
  EXPECT_FALSE(this->fly(L::step_shot_with_sound_4));
  EXPECT_FALSE(this->fly(L::step_shot_with_sound_5));
}

}  // namespace
}  // namespace kolv::testing
