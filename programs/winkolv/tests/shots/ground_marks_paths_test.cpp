// Further paths of the ground-mark pass: the age byte wraps on its own
// inside the frame word, and is compared as a signed byte.
#include <vector>

#include "ground_marks_fixture.h"

namespace kolv::testing {
namespace {

// The second set's frame count here is a plain 2, and a pass lists its
// entries from the start of the draw list.
template <class L>
class ShotsPathsGroundMarkPass : public GroundMarkPass<L> {
 public:
  using GroundMarkPass<L>::list;

  ShotsPathsGroundMarkPass() { this->put(L::ground_mark_frames_second, 2); }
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
