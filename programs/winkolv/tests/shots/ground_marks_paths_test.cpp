// Further paths of the ground-mark pass: the age byte wraps on its own
// inside the frame word, and is compared as a signed byte.
#include <vector>

#include "shot_fixture.h"
#include "shots/ground_marks.h"

namespace kolv::testing {
namespace {

// A view of 320 x 200 at (1000, 2000), an empty sprite draw list with room
// for ten entries, animations of 3 frames from image 500 (first set) and 2
// frames from image 700 (second set).
template <class L>
class ShotsPathsGroundMarkPass : public ShotHarness<L> {
 public:
  static constexpr u32 mark(u32 i) { return ground_mark_record<L>(i); }
  static constexpr u32 list = L::sprite_draw_list_limit - 80;

  ShotsPathsGroundMarkPass() {
    for (u32 i = 0; i < GROUND_MARK_COUNT; ++i) this->set_word(mark(i), 0xFFFF);
    this->put(L::camera_x, 1000);
    this->put(L::camera_y, 2000);
    this->put(L::view_width, 320);
    this->put(L::view_height, 200);
    this->put(L::sprite_part_area_end, L::sprite_part_area_limit - 8);
    this->put(L::draw_list_full_flag, 0);
    this->put(L::frame_parity, 0);
    this->put(L::ground_mark_first_image_first, 500);
    this->put(L::ground_mark_frames_first, 3);
    this->put(L::ground_mark_first_image_second, 700);
    this->put(L::ground_mark_frames_second, 2);
  }
  // Runs the pass; the images of the entries it added.
  std::vector<u16> pass() {
    this->put(L::sprite_draw_list_end, list);
    this->t.poison_registers();
    this->run(L::update_ground_marks);
    std::vector<u16> images;
    for (u32 e = list; e < this->get(L::sprite_draw_list_end); e += 8) images.push_back(this->word(e + 4));
    return images;
  }
};
TYPED_TEST_SUITE(ShotsPathsGroundMarkPass, Releases);

// The whole frame word picks the image; only its low byte ages, wrapping at
// 256 without a carry into the high byte, and an age of 128 or more is
// negative and so below any positive frame count.
TYPED_TEST(ShotsPathsGroundMarkPass, TheAgeByteWrapsInsideTheFrameWord) {
  this->set_word(TestFixture::mark(3) + GroundMark::x, 1010);
  this->set_word(TestFixture::mark(3) + GroundMark::y, 2020);
  this->set_word(TestFixture::mark(3) + GroundMark::frame, 0x02FE);
  this->set_byte(TestFixture::mark(3) + GroundMark::flags, 0);
  std::vector<u16> images;
  for (u32 p = 0; p < 6 && this->word(TestFixture::mark(3)) != 0xFFFF; ++p)
    for (const u16 image : this->pass()) images.push_back(image);
  EXPECT_EQ(images, (std::vector<u16>{500 + 0x2FE, 500 + 0x2FF, 500 + 0x200, 500 + 0x201, 500 + 0x202}));
  EXPECT_EQ(this->word(TestFixture::mark(3)), 0xFFFF);
  EXPECT_EQ(this->word(TestFixture::mark(3) + GroundMark::frame), 0x0203);
}

// Only bit 0 of the flags picks the second set; other bits are ignored.
TYPED_TEST(ShotsPathsGroundMarkPass, OnlyFlagBitZeroPicksTheSecondSet) {
  const u8 flags[] = {0xFE, 0x01, 0xFF};
  const u16 first[] = {500, 700, 700};
  for (u32 k = 0; k < 3; ++k) {
    this->set_word(TestFixture::mark(k) + GroundMark::x, static_cast<u16>(1010 + k));
    this->set_word(TestFixture::mark(k) + GroundMark::y, 2020);
    this->set_word(TestFixture::mark(k) + GroundMark::frame, 1);
    this->set_byte(TestFixture::mark(k) + GroundMark::flags, flags[k]);
  }
  EXPECT_EQ(this->pass(), (std::vector<u16>{static_cast<u16>(first[0] + 1), static_cast<u16>(first[1] + 1),
                                            static_cast<u16>(first[2] + 1)}));
  // Age 2 reaches the second set's count of 2, not the first set's 3.
  EXPECT_NE(this->word(TestFixture::mark(0)), 0xFFFF);
  EXPECT_EQ(this->word(TestFixture::mark(1)), 0xFFFF);
  EXPECT_EQ(this->word(TestFixture::mark(2)), 0xFFFF);
}

}  // namespace
}  // namespace kolv::testing
