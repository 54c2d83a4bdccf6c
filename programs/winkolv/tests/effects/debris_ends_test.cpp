/*
 * Checks what happens when a flying piece of debris comes down: whom it hits, what is heard, which
 * bursts follow and what becomes of its record. The harness lands one record at a given point and
 * terrain code, runs an end routine on it and records the impacts, sounds and bursts that the
 * routine asks for. Map position and terrain pick the branch in most routines, while screen
 * visibility, the sound latch and the detail level shape sound and burst size. The impact settings
 * are globals that the impact routines read, so the tests also check that they are back at 0
 * afterwards. The typed suite repeats the cases for the releases in its list.
 */
#include "effects/debris_ends.h"
#include "landing_harness.h"

namespace kolv::testing {
namespace {

using R = EffectRecord;

template <class L>
class DebrisEnds : public LandingHarness<L> {
 protected:
  // Reduces the recorded impacts to their routine addresses, so that one comparison covers both
  // how many there were and their order. The base class depends on L, which is why its members
  // need this->.
  std::vector<u32> impact_routines() const {
    std::vector<u32> out;
    for (const ImpactSeen& i : this->impacts) out.push_back(i.routine);
    return out;
  }
};
TYPED_TEST_SUITE(DebrisEnds, Releases);

// The area impact comes first in all three rows, even off the map at y 2048. Soft ground adds a
// point impact, firm ground a burst instead.
TYPED_TEST(DebrisEnds, AreaHitByTerrain) {
  using L = TypeParam;
  const u32 area = L::spawn_impacts_around_object.address;
  const u32 point = L::apply_impact_at_point.address;
  struct Case {
    const char* name;
    u16 y;
    u8 code;
    std::vector<u32> impacts;
    u32 bursts;
    // True where the routine also swaps the record's end routine for the plain free one. The
    // record itself is freed in both cases.
    bool end_freed;
  };
  for (const Case& k : {Case{"off the map", 2048, 0, {area}, 0, true}, Case{"soft", 400, 42, {area, point}, 0, true},
                        Case{"firm", 400, 3, {area}, 1, false}}) {
    SCOPED_TRACE(k.name);
    this->script_random({0x0002});
    const u32 r = this->land(L::end_debris_area_hit, 300, k.y, k.code);
    EXPECT_TRUE(this->freed(r));
    EXPECT_EQ(this->end_of(r), k.end_freed ? L::free_effect_record.address : L::end_debris_area_hit.address);
    EXPECT_EQ(this->impact_routines(), k.impacts);
    // The area impact has strength 10 and is marked as coming from an effect; the point impact
    // that follows on soft ground has strength 0.
    EXPECT_EQ(this->impacts[0].strength, 10);
    EXPECT_EQ(this->impacts[0].from_effect, 1);
    EXPECT_EQ(this->impacts[0].sound_off, 0);
    if (k.impacts.size() > 1) {
      EXPECT_EQ(this->impacts[1].strength, 0);
    }
    ASSERT_EQ(this->bursts.size(), k.bursts);
    if (k.bursts != 0) {
      const BurstSeen& b = this->bursts[0];
      // With the scripted draw of 2 the burst has 6 pieces. Its point is the landing point shifted
      // by fixed offsets: x 300 - 154 = 146 and y 400 - 80 = 320.
      EXPECT_EQ(b.ecx, 6u);
      EXPECT_EQ(b.point_x, 300 - 154);
      EXPECT_EQ(b.point_y, k.y - 80);
      EXPECT_EQ(b.image, L::height_sized_effect_image);
      EXPECT_EQ(b.flags, 4);
      EXPECT_EQ(b.draw_flags, 0);
      EXPECT_EQ(b.anim_delay, 0);
    }
    EXPECT_EQ(this->get(L::impact_from_effect), 0);
  }
}

// Sound depends on visibility, but impacts and bursts do not: the firm row off screen is silent
// and still throws 16 pieces. The count is 4 << detail with a ceiling of 32, so detail 2 gives 16
// and detail 7 gives 32, not 512. Off the map, the area impact is all that remains.
TYPED_TEST(DebrisEnds, SoundedImpactByTerrainScreenAndDetail) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u16 y;
    u8 code;
    bool on_screen;
    u8 detail;
    std::vector<u32> sounds;
    u32 impacts;
    std::vector<u32> bursts;
  };
  for (const Case& k : {Case{"off the map", 2048, 0, true, 0, {}, 1, {}},
                        Case{"soft on screen", 400, 9, true, 0, {8}, 2, {}},
                        Case{"soft off screen", 400, 40, false, 0, {}, 2, {}},
                        Case{"firm at detail 0", 400, 1, true, 0, {11}, 2, {4}},
                        Case{"firm at detail 2, off screen", 400, 1, false, 2, {}, 2, {16}},
                        Case{"firm at detail 7", 400, 1, true, 7, {11}, 2, {32}}}) {
    SCOPED_TRACE(k.name);
    this->on_screen = k.on_screen;
    this->put(L::effects_detail_level, k.detail);
    this->put(L::impact_sound_latch, 1);  // not looked at
    const u32 r = this->land(L::end_debris_sounded_impact, 300, k.y, k.code);
    EXPECT_TRUE(this->freed(r));
    EXPECT_EQ(this->sounds(), k.sounds);
    ASSERT_EQ(this->impacts.size(), k.impacts);
    EXPECT_EQ(this->impacts[0].routine, L::spawn_impacts_around_object.address);
    EXPECT_EQ(this->impacts[0].strength, 0);
    if (k.impacts > 1) {
      EXPECT_EQ(this->impacts[1].routine, L::apply_impact_at_point.address);
      // The point impact runs muted because this routine chooses the sound itself, 8 on soft
      // ground and 11 on firm.
      EXPECT_EQ(this->impacts[1].sound_off, 1);
      EXPECT_EQ(this->impacts[1].from_effect, 1);
    }
    std::vector<u32> counts;
    for (const BurstSeen& b : this->bursts) counts.push_back(b.ecx);
    EXPECT_EQ(counts, k.bursts);
    EXPECT_EQ(this->get(L::impact_sound_off), 0);
  }
}

// The latch lets one heavy hit sound and silences those after it until something clears it. It is
// set before the sound setting matters, so the third row latches with sound off and stores 255 as
// the result. Off screen or already latched, the earlier result 0x42 survives. The burst is 2 <<
// detail in these rows, from 2 at detail 0 to 16 at detail 3.
TYPED_TEST(DebrisEnds, HeavyHitLatchesItsSound) {
  using L = TypeParam;
  struct Case {
    const char* name;
    bool on_screen;
    u8 latch, sound_on, detail;
    std::vector<u32> sounds;
    u8 last_result, latch_after;
    u32 count;
  };
  for (const Case& k : {Case{"on screen", true, 0, 1, 0, {1}, 7, 1, 2}, Case{"latched", true, 1, 1, 1, {}, 0x42, 1, 4},
                        Case{"sound off still latches", true, 0, 0, 2, {}, 255, 1, 8},
                        Case{"off screen", false, 0, 1, 3, {}, 0x42, 0, 16}}) {
    SCOPED_TRACE(k.name);
    this->on_screen = k.on_screen;
    this->put(L::impact_sound_latch, k.latch);
    this->put(L::sound_effects_on, k.sound_on);
    this->put(L::effects_detail_level, k.detail);
    const u32 r = this->land(L::end_debris_heavy_hit, 300, 3000, 0);  // no terrain test: also off the map
    EXPECT_TRUE(this->freed(r));
    EXPECT_EQ(this->end_of(r), L::end_debris_heavy_hit.address);
    EXPECT_EQ(this->sounds(), k.sounds);
    EXPECT_EQ(this->get(L::last_sound_result), k.last_result);
    EXPECT_EQ(this->get(L::impact_sound_latch), k.latch_after);
    ASSERT_EQ(this->impacts.size(), 1u);
    EXPECT_EQ(this->impacts[0].routine, L::spawn_impacts_around_object.address);
    EXPECT_EQ(this->impacts[0].strength, 50);
    ASSERT_EQ(this->bursts.size(), 1u);
    EXPECT_EQ(this->bursts[0].ecx, k.count);
  }
}

// These two routines exist in the DOS release alone; for the others the test checks that they are
// absent. The discard still makes one random draw, which matters because a skipped draw would
// shift the later values of the sequence.
TYPED_TEST(DebrisEnds, DiscardDrawsOnceAndFrees) {
  using L = TypeParam;
  if constexpr (L::is_dos) {
    const u32 r = this->land(L::end_debris_discard, 300, 400, 0);
    EXPECT_TRUE(this->freed(r));
    EXPECT_EQ(this->random_draws, 1u);
    const u32 s = this->land(L::end_effect_and_reset, 300, 400, 0);
    EXPECT_TRUE(this->freed(s));
    EXPECT_EQ(this->end_of(s), L::free_effect_record.address);
  } else {
    EXPECT_FALSE(L::end_debris_discard.exists());
    EXPECT_FALSE(L::end_effect_and_reset.exists());
  }
}

// ---------------------------------------------------------------------------
// Exploding debris.

TYPED_TEST(DebrisEnds, ExplodingDebrisOffTheMapOrOnSoftGround) {
  using L = TypeParam;
  // Unlike the other debris ends tested here, this one makes no impact at all when it comes down
  // off the map.
  const u32 off = this->land(L::end_exploding_debris, 300, 2048, 0, 600, false);
  EXPECT_TRUE(this->freed(off));
  EXPECT_EQ(this->end_of(off), L::free_effect_record.address);
  EXPECT_TRUE(this->impacts.empty());

  struct Case {
    const char* name;
    bool on_screen;
    u8 latch, sound_on;
    std::vector<u32> sounds;
  };
  for (const Case& k : {Case{"on screen", true, 0, 1, {8}}, Case{"off screen", false, 0, 1, {}},
                        Case{"latched", true, 1, 1, {}}, Case{"sound off", true, 0, 0, {}}}) {
    SCOPED_TRACE(k.name);
    this->on_screen = k.on_screen;
    this->put(L::impact_sound_latch, k.latch);
    this->put(L::sound_effects_on, k.sound_on);
    const u32 r = this->land(L::end_exploding_debris, 300, 400, 9, 600, false);
    EXPECT_TRUE(this->freed(r));
    EXPECT_EQ(this->end_of(r), L::free_effect_record.address);
    EXPECT_EQ(this->sounds(), k.sounds);
    // The latch is read but not set here, in contrast to the heavy hit, so this sound does not
    // silence a later one.
    EXPECT_EQ(this->get(L::impact_sound_latch), k.latch) << "not changed";
    ASSERT_EQ(this->impacts.size(), 1u);
    EXPECT_EQ(this->impacts[0].strength, 16);
    EXPECT_EQ(this->impacts[0].sound_off, 1);
    EXPECT_TRUE(this->bursts.empty());
  }
}

// On firm ground the record is not freed but rewritten in place as the explosion, with a new
// image, animation and lifetime. Its end routine becomes the plain free one, so it goes away when
// that lifetime runs out. One strong impact and two bursts of equal size accompany it.
TYPED_TEST(DebrisEnds, ExplodingDebrisOnFirmGroundExplodesAndThrowsTwoBursts) {
  using L = TypeParam;
  // The listed image number differs by one between the DOS release and the others.
  const u16 sounded = L::is_dos ? 512 : 513;
  struct Case {
    const char* name;
    u16 image;
    bool on_screen;
    u8 detail;
    std::vector<u32> sounds;
    u8 sound_off;
    u32 count;
  };
  for (const Case& k : {Case{"listed image on screen", sounded, true, 2, {11}, 1, 16},
                        Case{"listed image off screen", sounded, false, 3, {}, 1, 32},
                        Case{"other image", 600, true, 9, {}, 0, 32}, Case{"detail 0", 600, true, 0, {}, 0, 4}}) {
    SCOPED_TRACE(k.name);
    this->on_screen = k.on_screen;
    this->put(L::effects_detail_level, k.detail);
    // Seeded with 9 so that the 5 seen by both bursts must have been set by the routine.
    this->put(L::effect_param_last_frame, 9);
    const u32 r = this->land(L::end_exploding_debris, 300, 400, 2, k.image, false);
    EXPECT_FALSE(this->freed(r));
    EXPECT_EQ(this->sounds(), k.sounds);
    // Visibility is asked about just for a listed image. Such an image mutes the impact even off
    // screen, where no sound replaces it; image 600 leaves sound_off at 0.
    EXPECT_EQ(this->calls_of(L::is_on_screen).size(), k.image == sounded ? 1u : 0u);
    ASSERT_EQ(this->impacts.size(), 1u);
    EXPECT_EQ(this->impacts[0].strength, 127);
    EXPECT_EQ(this->impacts[0].sound_off, k.sound_off);
    EXPECT_EQ(this->impacts[0].from_effect, 1);
    EXPECT_EQ(this->get(L::impact_sound_off), 0);
    EXPECT_EQ(this->word(r + R::image), L::explosion_image);
    EXPECT_EQ(this->word(r + R::lifetime), 21);
    EXPECT_EQ(this->byte(r + R::frame), 0);
    EXPECT_EQ(this->byte(r + R::last_frame), 7);
    EXPECT_EQ(this->byte(r + R::anim_count), 2);
    EXPECT_EQ(this->byte(r + R::anim_delay), 2);
    EXPECT_EQ(this->end_of(r), L::free_effect_record.address);
    EXPECT_EQ(this->word(r + R::phase_step), 0);
    EXPECT_EQ(static_cast<i8>(this->byte(r + R::vz)), -5);
    EXPECT_EQ(static_cast<i16>(this->word(r + R::z)), -1);
    ASSERT_EQ(this->bursts.size(), 2u);
    const BurstSeen& debris = this->bursts[0];
    EXPECT_EQ(debris.routine, L::spawn_effects_forced.address);
    // Both bursts share 4 << detail with a ceiling of 32: detail 0 gives 4, detail 2 gives 16, and
    // details 3 and 9 give 32.
    EXPECT_EQ(debris.ecx, k.count);
    EXPECT_EQ(debris.image, L::exploding_burst_image);
    EXPECT_EQ(debris.flags, 12);
    EXPECT_EQ(debris.last_frame, 5);
    EXPECT_EQ(debris.point_x, 300 - 152);
    EXPECT_EQ(debris.point_y, 400 - 84);
    const BurstSeen& pieces = this->bursts[1];
    EXPECT_EQ(pieces.routine, L::spawn_small_pieces.address);
    EXPECT_EQ(pieces.ecx, k.count);
    EXPECT_EQ(pieces.image, L::height_sized_effect_image);
    EXPECT_EQ(pieces.flags, 4);
    EXPECT_EQ(pieces.last_frame, 5);
    EXPECT_EQ(pieces.point_x, 300 - 152);
  }
}

}  // namespace
}  // namespace kolv::testing
