// Further paths of the shot trails: the second record's offset and marks,
// the ageing of frames and countdowns beyond the values a spawn lays, a
// long start delay and a drawing routine that changes every register.
#include <vector>

#include "shot_trails_fixture.h"

namespace kolv::testing {
namespace {

// The pass here starts from poisoned registers.
template <class L>
class ShotsPathsTrails : public ShotTrailPass<L> {
 public:
  void pass() {
    this->t.forget_calls();
    this->t.poison_registers();
    this->run(L::update_shot_trails);
  }
};
TYPED_TEST_SUITE(ShotsPathsTrails, Releases);

// The second record takes the heading's offset and the shade marks as well.
TYPED_TEST(ShotsPathsTrails, TheSecondRecordTakesTheSameOffsetAndMarks) {
  using L = TypeParam;
  this->put(L::working_point_x, 42);
  this->put(L::working_point_y, 0x0155);
  this->spawn(1020, 2030, 1000, 2000, 100);  // heading below 128: (5, 7)
  const u32 first = TestFixture::trail(0), second = TestFixture::trail(1);
  EXPECT_EQ(this->word(first + ShotTrail::x), 1005);
  EXPECT_EQ(this->word(first + ShotTrail::y), 2007);
  EXPECT_EQ(this->word(second + ShotTrail::x), 1000 + 10 + 5);
  EXPECT_EQ(this->word(second + ShotTrail::y), 2000 + 15 + 7);
  for (const u32 r : {first, second}) {
    EXPECT_EQ(this->byte(r + ShotTrail::flags), 1);
    EXPECT_EQ(this->byte(r + ShotTrail::shade), 0x55);
    EXPECT_EQ(this->byte(r + ShotTrail::frame), 0);
    EXPECT_EQ(this->byte(r + ShotTrail::countdown), 1);
    EXPECT_EQ(this->byte(r + ShotTrail::delay), 1);
  }
  EXPECT_EQ(this->word(TestFixture::trail(2)), 0xFFFF);  // two at most
}

// A record laid beside free ones lands in the first free slot each time.
TYPED_TEST(ShotsPathsTrails, TheRecordsTakeTheFirstFreeSlots) {
  this->set_word(TestFixture::trail(0), 7);
  this->set_word(TestFixture::trail(2), 7);
  this->spawn(1000, 1980, 1000, 2000, 200);  // 20 up: two records
  EXPECT_EQ(this->word(TestFixture::trail(1) + ShotTrail::y), 2004);
  EXPECT_EQ(this->word(TestFixture::trail(3) + ShotTrail::y), 1994);  // 2000 + (-20 >> 1) + 4
  EXPECT_EQ(this->word(TestFixture::trail(0)), 7);
  EXPECT_EQ(this->word(TestFixture::trail(2)), 7);
}

// The frame is a signed byte: only a frame of 7 to 127 after the step
// frees the record. A countdown that does not go below 0 keeps the frame.
TYPED_TEST(ShotsPathsTrails, AgeingComparesTheFrameAsASignedByte) {
  struct Case {
    u8 frame, countdown;
    u8 next_frame, next_countdown;
    bool freed;
  };
  const Case cases[] = {
      {4, 0, 6, 2, false},    {5, 0, 7, 2, true},        {6, 0, 8, 2, true},
      {0x7E, 0, 0x80, 2, false},                         // 128 is -128: not freed
      {0xFB, 0, 0xFD, 2, false}, {0x7F, 0, 0x81, 2, false},
      {2, 3, 2, 2, false},    {2, 0x80, 2, 0x7F, false},  // -128 - 1 wraps to 127
      {6, 1, 6, 0, false},
  };
  for (u32 k = 0; k < std::size(cases); ++k) this->lay(k, 10, 10, cases[k].frame, cases[k].countdown, 0);
  this->pass();
  for (u32 k = 0; k < std::size(cases); ++k) {
    const u32 r = TestFixture::trail(k);
    EXPECT_EQ(this->word(r) == 0xFFFF, cases[k].freed) << k;
    EXPECT_EQ(this->byte(r + ShotTrail::frame), cases[k].next_frame) << k;
    EXPECT_EQ(this->byte(r + ShotTrail::countdown), cases[k].next_countdown) << k;
  }
  EXPECT_EQ(this->calls_at(this->draw).size(), std::size(cases));
}

// A long start delay is counted down one pass at a time, without a draw and
// without ageing.
TYPED_TEST(ShotsPathsTrails, AStartDelayHoldsTheRecordBack) {
  this->lay(3, 10, 10, 0, 1, 200);
  this->pass();
  this->pass();
  EXPECT_TRUE(this->calls_at(this->draw).empty());
  EXPECT_EQ(this->byte(TestFixture::trail(3) + ShotTrail::delay), 198);
  EXPECT_EQ(this->byte(TestFixture::trail(3) + ShotTrail::countdown), 1);
  EXPECT_EQ(this->byte(TestFixture::trail(3) + ShotTrail::frame), 0);
}

// Whatever the drawing routine does to the registers, the pass goes on
// with the next record; free records are left as they are.
TYPED_TEST(ShotsPathsTrails, TheDrawingRoutineCannotDerailThePass) {
  using L = TypeParam;
  this->t.stub(this->draw, {.body =
                                [](CpuState& c) {
                                  c.eax = c.ebx = c.ecx = c.edx = 0x7FFF7FFFu;
                                  c.esi = c.edi = c.ebp = 0x00100000u;
                                },
                            .kept = kept_registers::none});
  this->lay(0, 10, 10, 0, 1, 0);
  this->set_byte(TestFixture::trail(0) + ShotTrail::flags, 1);
  this->set_byte(TestFixture::trail(0) + ShotTrail::shade, 0x10);
  this->lay(200, 20, 30, 4, 0, 0);
  this->lay(399, 300, 150, 2, 0, 0);
  this->set_dword(TestFixture::trail(100), 0xFFFFFFFFu);
  this->set_byte(TestFixture::trail(100) + ShotTrail::countdown, 0);
  this->set_byte(TestFixture::trail(100) + ShotTrail::delay, 5);
  this->pass();
  const auto draws = this->calls_at(this->draw);
  ASSERT_EQ(draws.size(), 3u);
  const u32 xs[] = {10, 20, 300}, ys[] = {10, 30, 150}, frames[] = {0, 4, 2};
  for (u32 k = 0; k < 3; ++k) {
    EXPECT_EQ(draws[k].eax & 0xFFFF, xs[k]) << k;
    EXPECT_EQ(draws[k].ebx & 0xFFFF, ys[k]) << k;
    EXPECT_EQ(draws[k].ecx & 0xFFFF, L::shot_trail_image + frames[k]) << k;
  }
  EXPECT_EQ(this->byte(TestFixture::trail(0) + ShotTrail::countdown), 0);
  EXPECT_EQ(this->byte(TestFixture::trail(200) + ShotTrail::frame), 6);
  EXPECT_EQ(this->byte(TestFixture::trail(399) + ShotTrail::frame), 4);
  EXPECT_EQ(this->byte(TestFixture::trail(100) + ShotTrail::countdown), 0);
  EXPECT_EQ(this->byte(TestFixture::trail(100) + ShotTrail::delay), 5);
  EXPECT_EQ(this->get(L::sprite_draw_shade), 0u);  // the last one drawn is not shaded
}

}  // namespace
}  // namespace kolv::testing
