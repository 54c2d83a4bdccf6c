/*
 * Checks how shot trail records are laid, found, cleared and aged, with the same cases run for
 * each type in Releases. The ShotTrails cases prepare the table and the working point, run a
 * routine and read the record bytes back; the ShotTrailPass cases put records in the table and
 * watch the draw calls pass by pass. Both rest on one convention: a record is free while its first
 * word, x, is 0xFFFF, so a single word write frees or occupies it.
 */
#include "shots/shot_trails.h"

#include <tuple>
#include <vector>

#include "shot_trails_fixture.h"

namespace kolv::testing {
namespace {

TYPED_TEST_SUITE(ShotTrails, Releases);

// The distance is tested per axis and strictly: 8 on both axes gives one record, 9 on either gives
// two. The midpoint is the new position plus the halved difference, rounded down, so (-8, -9)
// gives 1000 - 4 = 996 and 2000 - 5 = 1995.
TYPED_TEST(ShotTrails, AShotLaysASecondRecordAtTheMidpointWhenItMovedFurtherThanEightPixels) {
  struct Case {
    i16 dx, dy;  // previous position minus new position
    u32 records;
    u16 mid_x, mid_y;
  };
  const Case cases[] = {
      {8, -8, 1, 0, 0},       {0, 0, 1, 0, 0},        {9, 0, 2, 1004, 2000},  // 9 >> 1 = 4
      {-9, 0, 2, 995, 2000},                                                  // -9 >> 1 = -5
      {0, 20, 2, 1000, 2010}, {-8, -9, 2, 996, 1995},
  };
  for (const Case& k : cases) {
    // Frees the two records a spawn can take, so that each case counts from the same start.
    for (u32 i = 0; i < 2; ++i) this->set_word(TestFixture::trail(i), 0xFFFF);
    this->spawn(static_cast<u16>(1000 + k.dx), static_cast<u16>(2000 + k.dy), 1000, 2000, 200);
    EXPECT_EQ(this->records_in_use(), k.records) << k.dx << "," << k.dy;
    // Heading 200 shifts a record by (4, 4), which is why 4 is added to the midpoint below as
    // well.
    EXPECT_EQ(this->word(TestFixture::trail(0) + ShotTrail::x), 1004);
    EXPECT_EQ(this->word(TestFixture::trail(0) + ShotTrail::y), 2004);
    if (k.records == 2) {
      EXPECT_EQ(this->word(TestFixture::trail(1) + ShotTrail::x), k.mid_x + 4) << k.dx << "," << k.dy;
      EXPECT_EQ(this->word(TestFixture::trail(1) + ShotTrail::y), k.mid_y + 4) << k.dx << "," << k.dy;
    }
  }
}

// Headings 0 and 127 shift the record by (5, 7), 128 and 255 by (4, 4). A request of 42 in
// working_point_x sets the flag, while 0 and 43 leave it 0. The shade is the low byte of
// working_point_y and is stored whether or not the flag is set.
TYPED_TEST(ShotTrails, TheHeadingMovesTheRecordAndTheWorkingPointShadesIt) {
  using L = TypeParam;
  struct Case {
    u8 heading;
    u16 request, shade_word;
    u16 x, y;
    u8 flags;
  };
  const Case cases[] = {
      {127, 42, 0x1234, 505, 607, 1},
      {128, 42, 0x12FF, 504, 604, 1},
      {0, 0, 0x0077, 505, 607, 0},
      {255, 43, 0x0077, 504, 604, 0},
  };
  for (const Case& k : cases) {
    this->set_word(TestFixture::trail(0), 0xFFFF);
    // Fills the bytes after x with a marker, so that a field the spawn fails to write shows up,
    // and so does a write to byte 9, which must stay untouched.
    for (u32 f = 2; f < SHOT_TRAIL_RECORD_SIZE; ++f) this->set_byte(TestFixture::trail(0) + f, 0xEE);
    this->put(L::working_point_x, k.request);
    this->put(L::working_point_y, k.shade_word);
    this->spawn(500, 600, 500, 600, k.heading);
    const u32 r = TestFixture::trail(0);
    EXPECT_EQ(this->word(r + ShotTrail::x), k.x) << int(k.heading);
    EXPECT_EQ(this->word(r + ShotTrail::y), k.y) << int(k.heading);
    EXPECT_EQ(this->byte(r + ShotTrail::frame), 0);
    EXPECT_EQ(this->byte(r + ShotTrail::countdown), 1);
    EXPECT_EQ(this->byte(r + ShotTrail::delay), 1);
    EXPECT_EQ(this->byte(r + ShotTrail::flags), k.flags);
    EXPECT_EQ(this->byte(r + ShotTrail::shade), k.shade_word & 0xFF);
    EXPECT_EQ(this->byte(r + 9), 0xEE);
  }
}

// The 20 pixel move asks for two records but only record 250 is free. It goes to the new position,
// 1000 + 5 for heading 0, and the midpoint record is dropped.
TYPED_TEST(ShotTrails, ANearlyFullTableTakesOnlyTheFirstRecord) {
  for (u32 i = 0; i < SHOT_TRAIL_COUNT; ++i) this->set_word(TestFixture::trail(i), 7);
  this->set_word(TestFixture::trail(250), 0xFFFF);
  this->spawn(1020, 2000, 1000, 2000, 0);
  EXPECT_EQ(this->records_in_use(), SHOT_TRAIL_COUNT);
  EXPECT_EQ(this->word(TestFixture::trail(250)), 1005);
  this->spawn(1020, 2000, 1000, 2000, 0);  // and none when full
  EXPECT_EQ(this->records_in_use(), SHOT_TRAIL_COUNT);
}

// The search reports success with carry clear and the record's address in ESI, and must preserve
// EAX; carry set means that no record is free.
TYPED_TEST(ShotTrails, FindAndClear) {
  using L = TypeParam;
  for (u32 i = 0; i < SHOT_TRAIL_COUNT; ++i) this->set_dword(TestFixture::trail(i), 0x00050006u);
  this->set_word(TestFixture::trail(399), 0xFFFF);
  this->t.poison_registers();
  const u32 eax = this->t.c.eax;
  this->run(L::find_free_shot_trail);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, TestFixture::trail(399));
  EXPECT_EQ(this->t.c.eax, eax);
  this->set_word(TestFixture::trail(399), 3);
  this->run(L::find_free_shot_trail);
  EXPECT_TRUE(this->t.c.cf);

  // Clearing writes the first four bytes of a record and no more, so the word at frame must
  // survive it.
  for (u32 i = 0; i < SHOT_TRAIL_COUNT; ++i) this->set_word(TestFixture::trail(i) + ShotTrail::frame, 0x0504);
  this->run(L::clear_shot_trail_table);
  for (u32 i = 0; i < SHOT_TRAIL_COUNT; ++i) {
    EXPECT_EQ(this->dword(TestFixture::trail(i)), 0xFFFFFFFFu) << i;
    EXPECT_EQ(this->word(TestFixture::trail(i) + ShotTrail::frame), 0x0504) << i;
  }
}

TYPED_TEST_SUITE(ShotTrailPass, Releases);

TYPED_TEST(ShotTrailPass, ARecordWaitsOnePassThenShowsElevenFramesAndIsFreed) {
  using L = TypeParam;
  this->lay(5, 40, 50);
  this->pass();
  EXPECT_TRUE(this->calls_at(this->draw).empty());
  std::vector<u32> images;
  // The limit of 20 passes keeps the test from hanging if the record is never freed.
  for (u32 p = 0; p < 20 && this->word(TestFixture::trail(5)) != 0xFFFF; ++p) {
    this->pass();
    for (const StubCall& call : this->calls_at(this->draw)) {
      images.push_back((call.ecx & 0xFFFF) - L::shot_trail_image);
      EXPECT_EQ(call.eax & 0xFFFF, 40u);
      EXPECT_EQ(call.ebx & 0xFFFF, 50u);
    }
  }
  // The first image lasts two passes and the later ones three each: 2 + 3 + 3 + 3 = 11.
  EXPECT_EQ(images, (std::vector<u32>{0, 0, 2, 2, 2, 4, 4, 4, 6, 6, 6}));
  EXPECT_EQ(this->word(TestFixture::trail(5)), 0xFFFF);
  EXPECT_EQ(this->get(L::sprite_draw_size), 1);
}

// A record is drawn while its screen x is -7 to 319 and its y is -7 to 199; the cases sit on both
// sides of each edge.
TYPED_TEST(ShotTrailPass, OnlyRecordsInViewAreDrawnButAllAge) {
  struct Case {
    i16 sx, sy;
    bool drawn;
  };
  const Case cases[] = {{-8, 10, false},  {-7, 10, true},   {10, -8, false}, {10, -7, true},
                        {319, 199, true}, {320, 10, false}, {10, 200, false}};
  for (u32 k = 0; k < std::size(cases); ++k) {
    this->lay(k, cases[k].sx, cases[k].sy);
    // Without a delay the record is due in the very first pass.
    this->set_byte(TestFixture::trail(k) + ShotTrail::delay, 0);
  }
  this->pass();
  std::vector<u32> drawn, expected;
  for (const StubCall& call : this->calls_at(this->draw)) drawn.push_back(call.eax & 0xFFFF);
  for (const Case& k : cases)
    if (k.drawn) expected.push_back(static_cast<u16>(k.sx));
  EXPECT_EQ(drawn, expected);
  // The countdown must reach 0 for the records out of view too, or they would stay in the table
  // longer than the visible ones.
  for (u32 k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(this->byte(TestFixture::trail(k) + ShotTrail::countdown), 0) << k;
}

TYPED_TEST(ShotTrailPass, ShadedRecordsDrawWithTheirShadeInverted) {
  using L = TypeParam;
  for (const auto& [flags, shade, expected] : {std::tuple{1, 0x30, 0xCFu}, std::tuple{0, 0x30, 0u}}) {
    this->lay(0, 10, 10);
    this->set_byte(TestFixture::trail(0) + ShotTrail::delay, 0);
    this->set_byte(TestFixture::trail(0) + ShotTrail::flags, flags);
    this->set_byte(TestFixture::trail(0) + ShotTrail::shade, shade);
    // A leftover value that neither case expects, so the pass has to write the whole variable:
    // 0xFF - 0x30 = 0xCF with the flag, 0 without it.
    this->put(L::sprite_draw_shade, 0x1234u);
    this->pass();
    EXPECT_EQ(this->get(L::sprite_draw_shade), expected);
  }
}

}  // namespace
}  // namespace kolv::testing
