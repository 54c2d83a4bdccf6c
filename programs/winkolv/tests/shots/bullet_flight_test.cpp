/*
 * Checks one step of a bullet, and the pass that steps all live ones, through the recorded calls,
 * the bullet's record and the globals left behind. A step moves the bullet, asks about movers and
 * the range before it asks check_bullet_hits, and draws only if the bullet survives. The mover and
 * hit routines are stubs, so each case scripts their answer by the carry flag, while the range is
 * worked out by the step itself from the record.
 */
#include "shots/bullet_flight.h"

#include <vector>

#include "bullet_flight_fixture.h"

namespace kolv::testing {
namespace {

// GoogleTest runs each test below once per type in Releases. TypeParam is that release, and
// TestFixture names the fixture's static members, which a dependent base class would otherwise
// hide.
TYPED_TEST_SUITE(BulletFlight, Releases);

TYPED_TEST(BulletFlight, ABulletInFlightMovesIsTestedAndDrawnAsAPoint) {
  using L = TypeParam;
  this->fly();
  EXPECT_EQ(this->word(TestFixture::bullet + Bullet::x), 1010);
  EXPECT_EQ(this->word(TestFixture::bullet + Bullet::remaining), 90);
  EXPECT_EQ(this->get(L::shot_prev_x), 1000);
  EXPECT_EQ(this->checked_x, (std::vector<u16>{1010}));
  const auto movers = this->calls_of(L::hit_one_mover_near_point);
  ASSERT_EQ(movers.size(), 1u);
  // Both coordinates are one less than the start (1000, 2000); a test around the moved point would
  // give 1009 here.
  EXPECT_EQ(movers[0].eax & 0xFFFF, 999u);  // the position before the step
  EXPECT_EQ(movers[0].ebx & 0xFFFF, 1999u);
  ASSERT_EQ(this->points().size(), 1u);
  // View coordinates are the moved point less the camera: 1010 - 900 = 110 and 2000 - 1900 = 100.
  EXPECT_EQ(this->points()[0].eax & 0xFFFF, 110u);
  EXPECT_EQ(this->points()[0].ebx & 0xFFFF, 100u);
  // For side_colour 0x31 the low 1 is dropped and 23 added, which gives 0x30 + 23 = 0x47.
  EXPECT_EQ(this->points()[0].edx & 0xFF, 0x30u + 23);
  EXPECT_FALSE(this->freed());
  EXPECT_TRUE(this->calls_of(L::add_ground_mark).empty());
}

TYPED_TEST(BulletFlight, AtItsTargetPointABulletTestsTwiceThenLeavesAMarkAndParticles) {
  using L = TypeParam;
  // The answer of check_bullet_hits changes nothing at the target point: both values must give the
  // same two tests, mark, particles and freed record.
  for (const bool hits : {false, true}) {
    this->launch(1095, 5, 100);
    this->check_hits = hits;
    this->fly();
    // The first step covers only the 5 pixels that remain, 1095 to 1100, although the speed is 10;
    // the run past the target then adds the full 10.
    EXPECT_EQ(this->checked_x, (std::vector<u16>{1100, 1110}));  // on by min(speed, 16)
    EXPECT_TRUE(this->calls_of(L::hit_one_mover_near_point).empty());
    const auto marks = this->calls_of(L::add_ground_mark);
    ASSERT_EQ(marks.size(), 1u);
    // The mark lies 4 pixels left of and above the last tested point (1110, 2000), not the target
    // point (1100, 2000).
    EXPECT_EQ(marks[0].eax & 0xFFFF, 1106u);
    EXPECT_EQ(marks[0].ebx & 0xFFFF, 1996u);
    EXPECT_EQ(this->get(L::effect_point_x), 1110 - 156);
    EXPECT_EQ(this->get(L::effect_point_y), 2000 - 96);
    const auto particles = this->calls_of(L::spawn_terrain_dots);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(particles[0].ecx, 4u);
    EXPECT_EQ(this->get(L::effect_param_colour), 0x42);
    EXPECT_EQ(this->get(L::effect_param_anim_delay), 4);
    EXPECT_EQ(this->get(L::effect_param_image), 0);
    EXPECT_TRUE(this->freed());
    EXPECT_TRUE(this->points().empty());
  }
  // Terrain whose colour is 255 gives no particles.
  this->set_byte(TestFixture::colours + 4 * 3 + 3, 255);
  this->launch(1095, 5, 100);
  this->fly();
  EXPECT_EQ(this->calls_of(L::add_ground_mark).size(), 1u);
  EXPECT_TRUE(this->calls_of(L::spawn_terrain_dots).empty());
  EXPECT_TRUE(this->freed());
}

// A struck mover ends the step early: the shooter's blocked count is cleared through the bullet's
// record in EBP, and the hit test is never reached. The new stub replaces the fixture's answer of
// no mover struck.
TYPED_TEST(BulletFlight, AStruckMoverEndsTheBulletWithoutAMark) {
  using L = TypeParam;
  this->stub_carry(L::hit_one_mover_near_point, true);
  this->fly();
  ASSERT_EQ(this->calls_of(L::clear_blocked_bullets).size(), 1u);
  EXPECT_EQ(this->calls_of(L::clear_blocked_bullets)[0].ebp, TestFixture::bullet);
  EXPECT_TRUE(this->checked_x.empty());
  EXPECT_TRUE(this->calls_of(L::add_ground_mark).empty());
  EXPECT_TRUE(this->freed());
}

// The range counts in units of 8 pixels, and reaching it exactly ends the flight. From (962, 2064)
// the moved bullet is 48 and 64 pixels away, a distance of 80: range 10 gives 80 and ends it,
// range 11 gives 88 and does not. From (1000, 2000) it is 10 away, so range 1, 8 pixels, ends it
// and range 2, 16 pixels, lets it fly.
TYPED_TEST(BulletFlight, TheRangeEndsABulletAtItsExactDistance) {
  using L = TypeParam;
  struct Case {
    u16 origin_x, origin_y;
    u8 range;
    bool ends;
  };
  // After the step the bullet stands at (1010, 2000).
  const Case cases[] = {{962, 2064, 10, true},  {962, 2064, 11, false}, {1058, 1936, 10, true},
                        {1000, 2000, 0, true},  {1000, 2000, 2, false}, {1000, 2000, 1, true}};
  for (const Case& k : cases) {
    this->launch(1000, 100, k.range);
    this->set_word(TestFixture::bullet + Bullet::origin_x, k.origin_x);
    this->set_word(TestFixture::bullet + Bullet::origin_y, k.origin_y);
    this->fly();
    EXPECT_EQ(this->freed(), k.ends) << k.origin_x << " " << int(k.range);
    EXPECT_EQ(this->calls_of(L::add_ground_mark).size(), k.ends ? 1u : 0u);
    // A bullet that runs out of range is never tested for hits, so the range check has to stay
    // ahead of check_bullet_hits.
    EXPECT_EQ(this->checked_x.empty(), k.ends);
  }
}

// The stub's carry stands for both causes, because check_bullet_hits answers a struck object and
// stopping terrain alike. Unlike the end at the target point, this one leaves no ground mark.
TYPED_TEST(BulletFlight, AHitOnAnObjectOrStoppingTerrainFreesTheBullet) {
  using L = TypeParam;
  this->check_hits = true;
  this->fly();
  EXPECT_TRUE(this->freed());
  EXPECT_TRUE(this->calls_of(L::add_ground_mark).empty());
  EXPECT_TRUE(this->points().empty());
}

// The terrain under the flight is of height class 1, so levels 1 and 2 are drawn and level 0 is
// not. Being hidden affects the drawing only; the bullet stays alive.
TYPED_TEST(BulletFlight, ABulletBelowTheTerrainFliesOnUnseen) {
  for (const u8 level : {u8{0}, u8{1}, u8{2}}) {
    this->launch(1000, 100, 100);
    this->set_byte(TestFixture::bullet + Bullet::flight_level, level);
    this->fly();
    EXPECT_FALSE(this->freed());
    EXPECT_EQ(this->points().size(), level >= 1 ? 1u : 0u) << int(level);
  }
}

TYPED_TEST(BulletFlight, APointIsDrawnOnlyInsideTheView) {
  using L = TypeParam;
  struct Case {
    i16 vx, vy;
    bool drawn;
  };
  // The limits are not symmetrical: x may equal the view width, 320, but y ends at 198, two less
  // than the view height of 200.
  const Case cases[] = {{0, 0, true},      {-1, 50, false},  {320, 50, true},  {321, 50, false},
                        {50, -1, false},   {50, 198, true},  {50, 199, false}, {50, 0, true}};
  for (const Case& k : cases) {
    this->launch(1000, 100, 100);
    // The camera is placed so that the moved point (1010, 2000) falls on (vx, vy); for vx = -1 it
    // stands at 1011.
    this->put(L::camera_x, static_cast<u16>(1010 - k.vx));
    this->put(L::camera_y, static_cast<u16>(2000 - k.vy));
    this->fly();
    ASSERT_EQ(this->points().size(), k.drawn ? 1u : 0u) << k.vx << "," << k.vy;
    if (k.drawn) {
      EXPECT_EQ(static_cast<i16>(this->points()[0].eax), k.vx);
      EXPECT_EQ(static_cast<i16>(this->points()[0].ebx), k.vy);
    }
  }
}

// The far limits apply to the sprite's corner: at vx = 328 the corner is at 320 and still drawn,
// at 329 it is not. At vy = 208 the corner is at 200, further down than a point may lie.
TYPED_TEST(BulletFlight, ASpriteBulletAlternatesItsTwoImagesWhileDrawn) {
  using L = TypeParam;
  struct Case {
    i16 vx, vy;
    bool drawn;
  };
  // The sprite's corner lies 8 pixels up and left of the bullet, and it may
  // stand 16 pixels further out on the left and the top.
  const Case cases[] = {{0, 0, true},     {-8, -8, true},  {-9, 50, false}, {328, 50, true},
                        {329, 50, false}, {50, -9, false}, {50, 208, true}, {50, 209, false}};
  // Carried from case to case, since launch resets the record's frame to 0. A case that is not
  // drawn must leave the frame as it was, which only shows if it is sometimes 1.
  u8 frame = 0;
  for (const Case& k : cases) {
    this->launch(1000, 100, 100);
    this->set_byte(TestFixture::bullet + Bullet::flags, 1);
    this->set_byte(TestFixture::bullet + Bullet::frame, frame);
    this->put(L::camera_x, static_cast<u16>(1010 - k.vx));
    this->put(L::camera_y, static_cast<u16>(2000 - k.vy));
    // Cleared so that the 1 expected below comes from this step and not from an earlier case.
    this->put(L::sprite_draw_size, 0);
    this->fly();
    EXPECT_TRUE(this->points().empty());
    const auto sprites = this->calls_of(L::draw_sprite_at_view_point);
    ASSERT_EQ(sprites.size(), k.drawn ? 1u : 0u) << k.vx << "," << k.vy;
    const u8 expected = k.drawn ? frame ^ 1 : frame;
    EXPECT_EQ(this->byte(TestFixture::bullet + Bullet::frame), expected);
    if (k.drawn) {
      EXPECT_EQ(static_cast<i16>(sprites[0].eax), k.vx - 8);
      EXPECT_EQ(static_cast<i16>(sprites[0].ebx), k.vy - 8);
      // The frame is flipped before the image is chosen: the first drawn case starts at 0 and
      // shows the base image plus 1.
      EXPECT_EQ(sprites[0].ecx & 0xFFFF, (L::is_dos ? 1364u : 1375u) + expected);
      EXPECT_EQ(sprites[0].edx, 64u);
      EXPECT_EQ(sprites[0].ebp, TestFixture::bullet);
      EXPECT_EQ(this->get(L::sprite_draw_size), 1);
      EXPECT_EQ(this->get(L::sprite_draw_shade), 64u ^ 0xFFu);
    }
    frame = expected;
  }
}

TYPED_TEST(BulletFlight, ThePassBeginsDirectDrawingAndStepsEveryLiveBullet) {
  using L = TypeParam;
  // Any first word other than 0xFFFF makes a record live. With bullet 3 from the fixture, records
  // 0, 3 and 199 are the live ones, and the gaps between them must be passed over.
  this->set_word(bullet_record<L>(0), 500);
  this->set_word(bullet_record<L>(199), 600);
  std::vector<u32> stepped;
  this->stub(L::update_bullet, {.body = [&stepped](CpuState& c) {
                                  stepped.push_back(c.ebp);
                                  // The stub destroys EBP and ECX, so the pass cannot rely on a
                                  // step to preserve its position in the records or its count.
                                  c.ebp = c.ecx = 0;
                                }});
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::update_all_bullets);
  EXPECT_EQ(stepped, (std::vector<u32>{bullet_record<L>(0), TestFixture::bullet, bullet_record<L>(199)}));
  const auto calls = this->calls();
  ASSERT_FALSE(calls.empty());
  // Driver slot 32 has to be called before the first bullet is stepped, since the steps draw
  // through the driver.
  EXPECT_EQ(calls[0], this->slot_32);
  EXPECT_EQ(this->t.c.ebp, before.ebp);
  EXPECT_EQ(this->t.c.ecx, before.ecx);
}

}  // namespace
}  // namespace kolv::testing
