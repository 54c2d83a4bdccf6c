/*
 * Fires each launch routine from the fixture's shooter and checks the new shot record, the carry
 * and the sound calls. A launch that succeeds clears the carry and returns the record in EBP; a
 * refused one sets the carry. The scatter and the sound come before the search for a free record,
 * so they happen even when the table is full. Tests that fire repeatedly free shot 0 in between,
 * since a launch occupies it.
 */
#include "shots/shot_launches.h"

#include <string>
#include <vector>

#include "panic_message.h"
#include "shot_launches_fixture.h"

namespace kolv::testing {
namespace {

TYPED_TEST_SUITE(ShotLaunches, Releases);

TYPED_TEST(ShotLaunches, EachRoutineStoresItsFlightKind) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u16 code;
    u8 flags, mode, ramp, heading;
  };
  // For a direct shot the request word picks the flags: 41 gives 0x25, 42 gives 0x15 and the other
  // values here give 0x03. The other routines ignore it, as kind 66 shows with 42. Kind 66 also
  // turns the heading by 192, so 64 + 192 wraps to 0.
  const Case cases[] = {
      {L::launch_direct_shot, 0, 0x03, 0, 16, 64},  {L::launch_direct_shot, 41, 0x25, 0, 16, 64},
      {L::launch_direct_shot, 42, 0x15, 0, 16, 64}, {L::launch_direct_shot, 1000, 0x03, 0, 16, 64},
      {L::launch_shot_kind_66, 42, 0x42, 0, 16, 0}, {L::launch_shot_kind_2, 41, 0x02, 1, 16, 64},
      {L::launch_aimed_shot, 42, 0x04, 0, 6, 64},
  };
  for (const Case& k : cases) {
    this->set16(0, Shot::x, free_shot);
    // The filling starts at byte 2 to spare the free mark in the first word. Fields expected to be
    // 0 must therefore have been written by the launch.
    for (u32 f = 2; f < SHOT_RECORD_SIZE; ++f) this->set8(0, f, 0xEE);
    this->put(L::working_point_x, k.code);
    this->fire(k.routine);
    const std::string what = std::to_string(k.routine.address) + "/" + std::to_string(k.code);
    EXPECT_FALSE(this->t.c.cf) << what;
    EXPECT_EQ(this->t.c.ebp, this->shot(0)) << what;
    EXPECT_EQ(this->field8(0, Shot::flags), k.flags) << what;
    EXPECT_EQ(this->field8(0, Shot::flight_mode), k.mode) << what;
    EXPECT_EQ(this->field8(0, Shot::speed_ramp), k.ramp) << what;
    EXPECT_EQ(this->field8(0, Shot::heading), k.heading) << what;
    EXPECT_EQ(this->field8(0, Shot::base_height), 5) << what;
    EXPECT_EQ(this->field16(0, Shot::flight_frames), 0) << what;
    EXPECT_EQ(this->field16(0, Shot::target_x), 1300) << what;
    EXPECT_EQ(this->get(L::shared_scratch_dword), TestFixture::terrain_byte);
    // The aimed shot is left out because it takes a height profile, where the others store 0 for
    // both fields.
    if (k.routine.address != L::launch_aimed_shot.address) {
      EXPECT_EQ(this->field16(0, Shot::profile_countdown), 0) << what;
      EXPECT_EQ(this->dword(this->shot(0) + Shot::profile_ptr), 0u) << what;
      if constexpr (!L::is_dos) {
        EXPECT_EQ(this->t.c.ecx, 1300u) << what;  // CX zero-extended
      }
    }
  }
}

TYPED_TEST(ShotLaunches, TheHeadingIsTheAngleInTwoHundredFiftySixthsOfATurn) {
  using L = TypeParam;
  // The heading is degrees * 256 / 360 rounded down: 359 gives 255.3 and so 255, 1 gives 0.7 and
  // so 0, 2 gives 1.4 and so 1.
  const std::pair<u32, u8> cases[] = {{0, 0}, {90, 64}, {180, 128}, {270, 192}, {359, 255}, {1, 0}, {2, 1}};
  for (const auto& [degrees, heading] : cases) {
    this->angle(degrees);
    this->set16(0, Shot::x, free_shot);
    this->fire(L::launch_direct_shot);
    EXPECT_EQ(this->field8(0, Shot::heading), heading) << degrees;
    this->set16(0, Shot::x, free_shot);
    this->fire(L::launch_shot_kind_66);
    EXPECT_EQ(this->field8(0, Shot::heading), static_cast<u8>(heading + 192)) << degrees;
  }
  // The angle is asked from the launch point to the aimed point.
  const StubCall call = this->calls_of(L::angle_between_points)[0];
  const u32 points[] = {1000, 2000, 1300, 2000};
  // DOS takes the points in registers and Windows as arguments. The full 32 bits are compared, so
  // the junk that fire puts in the upper halves must be gone by then.
  if constexpr (L::is_dos) {
    EXPECT_EQ(call.eax, points[0]);
    EXPECT_EQ(call.ebx, points[1]);
    EXPECT_EQ(call.ecx, points[2]);
    EXPECT_EQ(call.edx, points[3]);
  } else {
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(call.arguments[k], points[k]) << k;
  }
}

TYPED_TEST(ShotLaunches, ARequestWithoutDistanceOrSpeedFiresNothing) {
  using L = TypeParam;
  const recomp::Routine routines[] = {L::launch_direct_shot, L::launch_shot_kind_66, L::launch_shot_kind_2,
                                      L::launch_aimed_shot};
  for (const recomp::Routine r : routines) {
    for (const bool no_speed : {false, true}) {
      // Aiming at (1000, 2000), the launch point itself, is the request without distance.
      const CpuState before = no_speed ? this->fire(r, 1300, 2000, 0) : this->fire(r, 1000, 2000);
      EXPECT_TRUE(this->t.c.cf);
      this->expect_registers_kept(before);
      EXPECT_EQ(this->field16(0, Shot::x), free_shot);
      for (const u32 a : this->calls()) {
        // On Windows the speed scaling runs before the test for zero and is the one call allowed;
        // on DOS any call at all is a failure.
        if constexpr (!L::is_dos) {
          EXPECT_EQ(a, L::scale_shot_speed_by_setting.address);
        } else {
          ADD_FAILURE() << std::hex << a;
        }
      }
    }
  }
}

TYPED_TEST(ShotLaunches, AFullTableFiresNothingAfterTheScatterAndTheSound) {
  using L = TypeParam;
  this->fill_table();
  const CpuState before = this->fire(L::launch_aimed_shot);
  EXPECT_TRUE(this->t.c.cf);
  // The search for a free record leaves EBP at the end of the table, so EBP and EDI are exempt
  // from the register check.
  EXPECT_EQ(this->t.c.ebp, L::shot_table_end);
  this->expect_registers_kept(before, kept_registers::ebp | kept_registers::edi);
  EXPECT_EQ(this->calls_of(L::scatter_group_at_target_point).size(), 1u);
  EXPECT_EQ(this->sound_calls().size(), 3u);
}

// The aimed shot plays launch_sound and the direct shot second_launch_sound. The value 255 means
// none in three places: no sound to play, no channel obtained, or no volume to set. Without a
// channel the pan is still set but the volume is not.
TYPED_TEST(ShotLaunches, TheLaunchSoundPlaysOnlyInViewWithItsPanAndVolume) {
  using L = TypeParam;
  const u32 play = (L::is_dos ? L::play_sound_effect_dos : L::play_sound_effect_win).address;
  const u32 volume = (L::is_dos ? L::set_sound_effect_volume_dos : L::set_sound_effect_volume_win).address;
  const u32 pan = L::set_sound_pan_from_view_x.address;
  struct Case {
    const char* what;
    recomp::Routine routine;
    bool on_screen;
    u8 sound, enabled, channel, level;
    std::vector<u32> calls;
  };
  const Case cases[] = {
      {"aimed", L::launch_aimed_shot, true, 20, 1, 3, 90, {play, pan, volume}},
      {"direct", L::launch_direct_shot, true, 21, 1, 3, 90, {play, pan, volume}},
      {"out of view", L::launch_aimed_shot, false, 20, 1, 3, 90, {}},
      {"no sound", L::launch_direct_shot, true, 255, 1, 3, 90, {}},
      {"effects off", L::launch_aimed_shot, true, 20, 0, 3, 90, {}},
      {"no channel", L::launch_aimed_shot, true, 20, 1, 255, 90, {play, pan}},
      {"volume left alone", L::launch_direct_shot, true, 21, 1, 3, 255, {play, pan}},
      {"kind 66 is silent", L::launch_shot_kind_66, true, 20, 1, 3, 90, {}},
      {"kind 2 is silent", L::launch_shot_kind_2, true, 20, 1, 3, 90, {}},
  };
  for (const Case& k : cases) {
    this->screen(k.on_screen);
    // The variable not under test gets the other number, so reading the wrong one shows up as a
    // wrong sound. For 255 both are set to 255.
    this->put(L::launch_sound, k.sound == 21 ? 20 : k.sound);
    this->put(L::second_launch_sound, k.sound == 20 ? 21 : k.sound);
    this->put(L::sound_effects_on, k.enabled);
    this->put(L::launch_sound_volume, k.level);
    this->channel(k.channel);
    this->set16(0, Shot::x, free_shot);
    this->fire(k.routine);
    EXPECT_FALSE(this->t.c.cf) << k.what;
    EXPECT_EQ(this->sound_calls(), k.calls) << k.what;
    // The view test runs once even for the silent kinds and with effects off.
    EXPECT_EQ(this->calls_of(L::is_on_screen).size(), 1u) << k.what;
    if (k.calls.empty()) continue;
    const u32 number = L::is_dos ? this->calls_at(play)[0].eax : this->calls_at(play)[0].arguments[0];
    EXPECT_EQ(number, k.sound) << k.what;
    EXPECT_EQ(this->calls_at(pan)[0].eax & 0xFF, k.channel) << k.what;
    if (k.calls.size() == 3) {
      const StubCall v = this->calls_at(volume)[0];
      if constexpr (L::is_dos) {
        EXPECT_EQ(v.eax & 0xFF, k.channel);
        EXPECT_EQ(v.edx & 0xFF, k.level);
      } else {
        EXPECT_EQ(v.arguments[0] & 0xFF, k.channel);
        EXPECT_EQ(v.arguments[1], k.level);
      }
    }
  }
}

TYPED_TEST(ShotLaunches, TheAimedShotTakesAHeightProfileByItsDistance) {
  using L = TypeParam;
  struct Case {
    u16 tx, ty;
    u32 profile;
    u16 steps;
  };
  // The shift rounds down, so -300 >> 7 is -3 and its square 9, while 100 >> 7 is 0. For (3000,
  // 4000) both axes give -16, and 256 + 256 = 512 reads distance 7. Its step count is 2000, the
  // length of one axis and not the sum of both.
  const Case cases[] = {
      {1300, 2000, 2, 300 / 9},    // (-300 >> 7)^2 = 9: distance 3, profile 2 of 9 entries
      {900, 2000, 0, 100 / 7},     // 100 >> 7 = 0: distance 1, profile 0 of 7 entries
      {1001, 2000, 0, 0},          // fewer steps than entries
      {3000, 4000, 4, 2000 / 11},  // far: distance 7, the last profile of 11 entries
  };
  for (const Case& k : cases) {
    this->set16(0, Shot::x, free_shot);
    this->fire(L::launch_aimed_shot, k.tx, k.ty);
    ASSERT_FALSE(this->t.c.cf);
    // The stored pointer is one past the start of the profile, because the first byte is the count
    // and not a height.
    EXPECT_EQ(this->dword(this->shot(0) + Shot::profile_ptr), TestFixture::profiles + 0x100 * k.profile + 1)
        << k.tx << "," << k.ty;
    EXPECT_EQ(this->field16(0, Shot::profile_countdown), k.steps) << k.tx << "," << k.ty;
    EXPECT_EQ(this->field16(0, Shot::profile_step), k.steps) << k.tx << "," << k.ty;
  }
}

TYPED_TEST(ShotLaunches, AProfileOfNoEntriesStopsTheGame) {
  using L = TypeParam;
  // Profile 2 is the one the default target at distance 300 uses. Its count divides the number of
  // steps, so a count of 0 cannot give a step length.
  this->set_byte(TestFixture::profiles + 0x200, 0);
  EXPECT_NE(recomp::testing::panic_message([&] { this->fire(L::launch_aimed_shot); }), "");
}

TYPED_TEST(ShotLaunches, ATerrainHeightOf255GivesBaseHeightZero) {
  using L = TypeParam;
  // The base height is the terrain height plus 1 in a byte, so 255 + 1 wraps to 0.
  this->set_byte(L::terrain_height_table + 12, 255);
  this->fire(L::launch_shot_kind_2);
  EXPECT_EQ(this->field8(0, Shot::base_height), 0);
  EXPECT_EQ(this->t.c.ebx, L::terrain_height_table);
}

}  // namespace
}  // namespace kolv::testing
