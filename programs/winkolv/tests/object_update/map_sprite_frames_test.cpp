// One map sprite's step on its own, as the map-sprite pass calls it: ESI =
// the record, EDI = the next entry of the draw list.
#include <gtest/gtest.h>

#include <vector>

#include "../map/map_fixture.h"
#include "map/map_sprite.h"

namespace kolv::testing {
namespace {

template <class L>
class MapSpriteStep : public MapHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 s = map_sprite<L>(7);

  MapSpriteStep() {
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 272);
    this->put(L::view_height, 184);
    this->put(L::sprite_part_area_end, L::sprite_part_area);
    for (u32 k = 0; k < MAP_SPRITE_SIZE; ++k) this->set_byte(s + k, 0);
    this->set_word(s + MapSprite::x, 1010);
    this->set_word(s + MapSprite::y, 2010);
    this->set_word(s + MapSprite::first_image, 300);
    this->set_byte(s + MapSprite::ticks, 1);
    this->set_byte(s + MapSprite::frames_per_step, 1);
  }
  // One step: the image entered, or -1 when none was; the entry pointer
  // moves on by one entry exactly when one was written.
  int step() {
    const u32 entry = L::sprite_draw_list + 8 * 3;
    this->set_word(entry + 4, 0xEEEE);
    this->t.c.esi = s;
    this->t.c.edi = entry;
    this->run(L::update_map_sprite);
    if (this->t.c.edi == entry) return -1;
    EXPECT_EQ(this->t.c.edi, entry + 8);
    return this->word(entry + 4);
  }
};
TYPED_TEST_SUITE(MapSpriteStep, Releases);

// Counting down, the sprite shows the base plus the signed offset, but its
// end is met by the offset taken as an unsigned byte: an end image of
// 300 + 253 ends it after three images, one of 297 does not.
TYPED_TEST(MapSpriteStep, ACountingDownAnimationEndsOnTheUnsignedOffset) {
  struct Case {
    u16 end_image;
    std::vector<int> images;
    bool ended;
  };
  const Case cases[] = {{300 + 253, {300, 299, 298}, true}, {297, {300, 299, 298, 297, 296}, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.end_image);
    TestFixture f;
    f.set_word(f.s + MapSprite::end_image, k.end_image);
    f.set_byte(f.s + MapSprite::flags, sprite_backwards);
    std::vector<int> images;
    for (std::size_t n = 0; n < k.images.size(); ++n) images.push_back(f.step());
    EXPECT_EQ(images, k.images);
    EXPECT_EQ(f.word(f.s + MapSprite::x) == 0xFFFF, k.ended);
  }
}

// A sprite shown during its delay holds its first image for the one-time
// extra delay before its frames start, and the extra delay is used up.
TYPED_TEST(MapSpriteStep, TheOneTimeHoldOfAShownSprite) {
  this->set_word(this->s + MapSprite::end_image, 310);
  this->set_byte(this->s + MapSprite::flags2, sprite_visible_delay);
  this->set_byte(this->s + MapSprite::hold, 2);
  std::vector<int> images;
  for (int n = 0; n < 5; ++n) images.push_back(this->step());
  EXPECT_EQ(images, (std::vector<int>{300, 300, 300, 301, 302}));
  EXPECT_EQ(this->byte(this->s + MapSprite::hold), 0);
  // Without the shown flag the hold is not looked at.
  TestFixture f;
  f.set_word(f.s + MapSprite::end_image, 310);
  f.set_byte(f.s + MapSprite::hold, 2);
  images.clear();
  for (int n = 0; n < 3; ++n) images.push_back(f.step());
  EXPECT_EQ(images, (std::vector<int>{300, 301, 302}));
  EXPECT_EQ(f.byte(f.s + MapSprite::hold), 2);
}

}  // namespace
}  // namespace kolv::testing
