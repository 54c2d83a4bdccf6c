// Further paths of the weapon range test: modes other than 1 and 2 keep the
// object's own range whatever the kind, the largest range reaches 2040
// pixels, and the differences are signed 16-bit values.
#include "shot_aiming_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class ShotsPathsWeaponRange : public WeaponRange<L> {};
TYPED_TEST_SUITE(ShotsPathsWeaponRange, Releases);

TYPED_TEST(ShotsPathsWeaponRange, OtherModesAndTheLargestRange) {
  struct Case {
    u8 kind, mode, own_range, queued_range;
    u16 x, y;
    bool in;
  };
  const Case cases[] = {
      {32, 0, 5, 0, 1040, 2000, true},    // kind 32 outside modes 1, 2: its own range
      {32, 0, 5, 0, 1041, 2000, false},   //
      {9, 3, 5, 200, 1040, 2000, true},   // mode 3 ignores the queued range
      {9, 3, 5, 200, 1041, 2000, false},  //
      {9, 0, 255, 0, 3040, 2000, true},   // 2040 pixels
      {9, 0, 255, 0, 3041, 2000, false},  //
      {9, 0, 255, 0, 1000, 4040, true},
      {9, 1, 0, 254, 3040, 2000, true},   // queued 254 + 1
      {9, 1, 0, 254, 1000, 4041, false},
      {32, 2, 0, 255, 1000, 4040, true},  // kind 32 keeps 255
  };
  for (const Case& k : cases) {
    this->set_byte(this->o + ObjectRecord::kind, k.kind);
    this->set_byte(this->o + ObjectRecord::mode, k.mode);
    this->set_byte(this->o + 113, k.own_range);
    this->set_byte(TestFixture::queued + 5, k.queued_range);
    EXPECT_EQ(this->in_range(k.x, k.y), k.in) << int(k.kind) << "/" << int(k.mode) << " " << k.x << "," << k.y;
  }
}

// The centre and the point are compared as 16-bit differences: a point
// across the wrap is near.
TYPED_TEST(ShotsPathsWeaponRange, TheDifferencesWrapAtSixteenBits) {
  this->set_byte(this->o + ObjectRecord::kind, 9);
  this->set_byte(this->o + ObjectRecord::mode, 0);
  this->set_byte(this->o + 113, 1);  // 8 pixels
  this->set_word(this->o + ObjectRecord::x, 65530);  // centre x 65542, that is 6
  this->set_word(this->o + ObjectRecord::y, 65528);  // centre y 0
  EXPECT_TRUE(this->in_range(14, 0));
  EXPECT_FALSE(this->in_range(15, 0));
  EXPECT_TRUE(this->in_range(65534, 0));  // -2: 8 to the left
  EXPECT_FALSE(this->in_range(65533, 0));
  EXPECT_TRUE(this->in_range(6, 65528));  // 8 above
}

}  // namespace
}  // namespace kolv::testing
