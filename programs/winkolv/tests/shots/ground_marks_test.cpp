#include "shots/ground_marks.h"

#include <vector>

#include "shot_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class GroundMarks : public ShotHarness<L> {
 public:
  static constexpr u32 mark(u32 i) { return ground_mark_record<L>(i); }
  GroundMarks() {
    for (u32 i = 0; i < GROUND_MARK_COUNT; ++i) this->set_word(mark(i), 0xFFFF);
  }
  void add(u16 x, u16 y) {
    this->t.poison_registers();
    this->t.c.eax = 0x12340000u | x, this->t.c.ebx = 0x56780000u | y;
    const CpuState before = this->t.c;
    this->run(L::add_ground_mark);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
  }
};
TYPED_TEST_SUITE(GroundMarks, Releases);

TYPED_TEST(GroundMarks, OnlySomeTerrainTakesAMark) {
  struct Case {
    u8 code;
    bool takes;
    u8 flags;
  };
  const Case cases[] = {{0, true, 0},   {6, true, 0},    {22, true, 0},      {9, true, 1},   {42, true, 1},
                        {38, true, 1},  {39, true, 1},   {40, true, 1},      {7, false, 0},  {8, false, 0},
                        {10, false, 0}, {21, false, 0},  {23, false, 0},     {37, false, 0}, {41, false, 0},
                        {43, false, 0}, {127, false, 0}, {0x80 | 9, true, 1}};
  for (const Case& k : cases) {
    this->set_word(TestFixture::mark(0), 0xFFFF);
    this->set_byte(TestFixture::mark(0) + GroundMark::flags, 0xEE);
    this->set_word(TestFixture::mark(0) + GroundMark::frame, 0x4444);
    this->set_byte(TestFixture::mark(0) + 7, 0xEE);
    this->set_terrain_height(700, 900, k.code, 0);
    this->add(700, 900);
    EXPECT_EQ(this->word(TestFixture::mark(0)), k.takes ? 700 : 0xFFFF) << int(k.code);
    EXPECT_EQ(this->byte(TestFixture::mark(0) + GroundMark::flags), k.flags) << int(k.code);
    if (k.takes) {
      EXPECT_EQ(this->word(TestFixture::mark(0) + GroundMark::y), 900);
      EXPECT_EQ(this->word(TestFixture::mark(0) + GroundMark::frame), 0);
    }
    EXPECT_EQ(this->byte(TestFixture::mark(0) + 7), 0xEE);
  }
}

TYPED_TEST(GroundMarks, AFullTableTakesNoMoreMarks) {
  using L = TypeParam;
  this->set_terrain_height(700, 900, 3, 0);
  for (u32 i = 0; i < GROUND_MARK_COUNT; ++i) {
    this->add(700, 900 + i);
    EXPECT_EQ(this->word(TestFixture::mark(i) + GroundMark::y), 900 + i);
  }
  this->run(L::find_free_ground_mark);
  EXPECT_TRUE(this->t.c.cf);
  std::vector<u8> before;
  for (u32 a = TestFixture::mark(0); a < TestFixture::mark(20); ++a) before.push_back(this->byte(a));
  this->add(100, 100);
  for (u32 a = TestFixture::mark(0); a < TestFixture::mark(20); ++a)
    EXPECT_EQ(this->byte(a), before[a - TestFixture::mark(0)]);
  // A freed mark in the middle is found first.
  this->set_word(TestFixture::mark(13), 0xFFFF);
  this->run(L::find_free_ground_mark);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edi, TestFixture::mark(13));
}

TYPED_TEST(GroundMarks, ClearingFreesEveryMarkByItsFirstWordOnly) {
  using L = TypeParam;
  for (u32 a = TestFixture::mark(0); a < TestFixture::mark(20); ++a) this->set_byte(a, 0x31);
  this->t.poison_registers();
  const u32 eax = this->t.c.eax;
  this->run(L::clear_ground_marks);
  for (u32 i = 0; i < GROUND_MARK_COUNT; ++i) {
    EXPECT_EQ(this->word(TestFixture::mark(i)), 0xFFFF);
    for (u32 f = 2; f < GROUND_MARK_RECORD_SIZE; ++f) EXPECT_EQ(this->byte(TestFixture::mark(i) + f), 0x31);
  }
  EXPECT_EQ(this->t.c.eax, (eax & 0xFFFF0000u) | 0xFFFF);
}

}  // namespace
}  // namespace kolv::testing
