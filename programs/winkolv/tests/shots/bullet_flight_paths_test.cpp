// Further paths of the bullet flight step: the run past the target point of
// a fast bullet, a view whose left and top edges are not at 0, the cell the
// particle colour comes from and the point a bullet that runs out of range
// marks.
#include <vector>

#include "bullet_flight_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class ShotsPathsBulletFlight : public BulletFlight<L> {};
TYPED_TEST_SUITE(ShotsPathsBulletFlight, Releases);

// Past its target point a bullet runs on by its speed, but never more than
// 16 pixels.
TYPED_TEST(ShotsPathsBulletFlight, AFastBulletRunsOnSixteenPixelsPastItsTarget) {
  using L = TypeParam;
  struct Case {
    u8 speed;
    u16 past;
  };
  const Case cases[] = {{30, 1116}, {16, 1116}, {15, 1115}, {1, 1097}};
  for (const Case& k : cases) {
    this->launch(1095, k.speed == 1 ? 1 : 5, 100, k.speed);
    this->fly();
    const u16 at = k.speed == 1 ? 1096 : 1100;
    EXPECT_EQ(this->checked_x, (std::vector<u16>{at, k.past})) << int(k.speed);
    EXPECT_TRUE(this->freed());
    const auto marks = this->calls_of(L::add_ground_mark);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].eax & 0xFFFF, k.past - 4u);
  }
}

// The view's left and top edges bound the drawing; a sprite may stand 16
// pixels further out than a point.
TYPED_TEST(ShotsPathsBulletFlight, TheViewsLeftAndTopEdgesBoundTheDrawing) {
  using L = TypeParam;
  this->put(L::view_clip_left, 20);
  this->put(L::clip_top, 10);
  struct Case {
    bool sprite;
    i16 vx, vy;
    bool drawn;
  };
  const Case cases[] = {
      {false, 20, 10, true}, {false, 19, 50, false}, {false, 50, 9, false},
      {true, 12, 50, true},  {true, 11, 50, false},  {true, 50, 2, true},  {true, 50, 1, false},
  };
  for (const Case& k : cases) {
    this->launch(1000, 100, 100);
    this->set_byte(TestFixture::bullet + Bullet::flags, k.sprite ? 1 : 0);
    this->put(L::camera_x, static_cast<u16>(1010 - k.vx));
    this->put(L::camera_y, static_cast<u16>(2000 - k.vy));
    this->fly();
    const size_t points = this->calls_at(this->slot_35).size();
    const size_t sprites = this->calls_of(L::draw_sprite_at_view_point).size();
    EXPECT_EQ(k.sprite ? sprites : points, k.drawn ? 1u : 0u) << k.sprite << " " << k.vx << "," << k.vy;
    EXPECT_EQ(k.sprite ? points : sprites, 0u);
    EXPECT_FALSE(this->freed());
  }
}

// The particles take the colour of the terrain 4 pixels right of and above
// the end point, the ground mark lies 4 up and left of it.
TYPED_TEST(ShotsPathsBulletFlight, TheParticleColourComesFromTheCellUpAndRightOfTheEnd) {
  using L = TypeParam;
  // The bullet ends at (1110, 2000): the particles look at (1114, 1996).
  this->set_terrain_height(1114, 1996, 0x80 | 7, 1);
  this->set_byte(TestFixture::colours + 4 * 7 + 3, 0x55);
  this->launch(1095, 5, 100);
  this->fly();
  EXPECT_TRUE(this->freed());
  ASSERT_EQ(this->calls_of(L::spawn_terrain_dots).size(), 1u);
  EXPECT_EQ(this->get(L::effect_param_colour), 0x55);
  // A colour of 255 there gives none, whatever the end point's own cell.
  this->set_byte(TestFixture::colours + 4 * 7 + 3, 255);
  this->launch(1095, 5, 100);
  this->fly();
  EXPECT_TRUE(this->calls_of(L::spawn_terrain_dots).empty());
  EXPECT_EQ(this->calls_of(L::add_ground_mark).size(), 1u);
}

// A bullet out of range ends at its moved point, which is not stored into
// the record before it is freed.
TYPED_TEST(ShotsPathsBulletFlight, ABulletOutOfRangeMarksItsMovedPoint) {
  using L = TypeParam;
  this->launch(1000, 100, 1);  // 10 pixels on: 100 >= 64
  this->fly();
  EXPECT_TRUE(this->freed());
  EXPECT_EQ(this->word(TestFixture::bullet + Bullet::y), 2000);
  EXPECT_TRUE(this->checked_x.empty());
  EXPECT_TRUE(this->calls_at(this->slot_35).empty());
  const auto marks = this->calls_of(L::add_ground_mark);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].eax & 0xFFFF, 1006u);
  EXPECT_EQ(marks[0].ebx & 0xFFFF, 1996u);
  EXPECT_EQ(marks[0].ebp, TestFixture::bullet);
  EXPECT_EQ(this->get(L::effect_point_x), 1010 - 156);
  EXPECT_EQ(this->get(L::effect_point_y), 2000 - 96);
  EXPECT_EQ(this->calls_of(L::spawn_terrain_dots).size(), 1u);
}

}  // namespace
}  // namespace kolv::testing
