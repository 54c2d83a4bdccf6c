/*
 * Checks the table of ground marks in each release, from adding and clearing marks to the pass
 * that draws and ages them. Adding depends on the terrain code and on a free record, which is one
 * whose first word is 0xFFFF. The pass turns each taken record into a draw list entry of screen x,
 * screen y, image and 255, then ages it and frees it at the end of its animation. Listing and
 * ageing are separate: a mark outside the view, or one that finds the list full, still grows
 * older. Tests that run several passes mostly rewind the list end between them, because the pass
 * moves it on.
 */
#include "shots/ground_marks.h"

#include <vector>

#include "ground_marks_fixture.h"

namespace kolv::testing {
namespace {

TYPED_TEST_SUITE(GroundMarks, Releases);

TYPED_TEST(GroundMarks, OnlySomeTerrainTakesAMark) {
  struct Case {
    u8 code;
    bool takes;
    u8 flags;
  };
  // The tested codes 0, 6 and 22 take a mark of the first image set, and 9, 38 to 40 and 42 one of
  // the second. The last case shows that bit 7 of the terrain byte is ignored: 0x80 | 9 behaves as
  // 9.
  const Case cases[] = {{0, true, 0},   {6, true, 0},    {22, true, 0},      {9, true, 1},   {42, true, 1},
                        {38, true, 1},  {39, true, 1},   {40, true, 1},      {7, false, 0},  {8, false, 0},
                        {10, false, 0}, {21, false, 0},  {23, false, 0},     {37, false, 0}, {41, false, 0},
                        {43, false, 0}, {127, false, 0}, {0x80 | 9, true, 1}};
  for (const Case& k : cases) {
    this->set_word(TestFixture::mark(0), 0xFFFF);
    // Recognisable junk goes into the rest of the record to show which bytes adding a mark writes.
    this->set_byte(TestFixture::mark(0) + GroundMark::flags, 0xEE);
    this->set_word(TestFixture::mark(0) + GroundMark::frame, 0x4444);
    this->set_byte(TestFixture::mark(0) + 7, 0xEE);
    this->set_terrain_height(700, 900, k.code, 0);
    this->add(700, 900);
    EXPECT_EQ(this->word(TestFixture::mark(0)), k.takes ? 700 : 0xFFFF) << int(k.code);
    // The flags byte is written even on a refusal: it goes from 0xEE to 0 while the record itself
    // stays free.
    EXPECT_EQ(this->byte(TestFixture::mark(0) + GroundMark::flags), k.flags) << int(k.code);
    if (k.takes) {
      EXPECT_EQ(this->word(TestFixture::mark(0) + GroundMark::y), 900);
      EXPECT_EQ(this->word(TestFixture::mark(0) + GroundMark::frame), 0);
    }
    // Byte 7 of the record is never written by adding a mark.
    EXPECT_EQ(this->byte(TestFixture::mark(0) + 7), 0xEE);
  }
}

TYPED_TEST(GroundMarks, AFullTableTakesNoMoreMarks) {
  using L = TypeParam;
  this->set_terrain_height(700, 900, 3, 0);
  // Each mark gets its own y, which proves that records are filled in table order.
  for (u32 i = 0; i < GROUND_MARK_COUNT; ++i) {
    this->add(700, 900 + i);
    EXPECT_EQ(this->word(TestFixture::mark(i) + GroundMark::y), 900 + i);
  }
  this->run(L::find_free_ground_mark);
  // Carry set reports that no record is free; when there is one, carry is clear and EDI addresses
  // it.
  EXPECT_TRUE(this->t.c.cf);
  std::vector<u8> before;
  // The whole table is copied, not just the first words, so that a write to any field of a taken
  // record would show.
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
  // Filling with 0x31 makes every record taken and lets the loop below see that bytes 2 and up are
  // left as they were.
  for (u32 a = TestFixture::mark(0); a < TestFixture::mark(20); ++a) this->set_byte(a, 0x31);
  this->t.poison_registers();
  const u32 eax = this->t.c.eax;
  this->run(L::clear_ground_marks);
  for (u32 i = 0; i < GROUND_MARK_COUNT; ++i) {
    EXPECT_EQ(this->word(TestFixture::mark(i)), 0xFFFF);
    for (u32 f = 2; f < GROUND_MARK_RECORD_SIZE; ++f) EXPECT_EQ(this->byte(TestFixture::mark(i) + f), 0x31);
  }
  // Only AX is loaded with the free marker, so the upper half of EAX must survive.
  EXPECT_EQ(this->t.c.eax, (eax & 0xFFFF0000u) | 0xFFFF);
}

TYPED_TEST_SUITE(GroundMarkPass, Releases);

TYPED_TEST(GroundMarkPass, MarksInViewAreListedWithTheirAnimationFrame) {
  using L = TypeParam;
  using Entries = typename TestFixture::Entries;
  // The view starts at (1000, 2000), so this mark is drawn at (10, 20), and its age of 1 selects
  // image 500 + 1.
  this->place(2, 1010, 2020, 1);
  this->place(5, 1100, 2050, 0, 1);
  EXPECT_EQ(this->pass(), (Entries{{10, 20, 501, 255}, {100, 50, 700, 255}}));
  // The working point keeps the screen position of the mark listed last, here that of record 5.
  EXPECT_EQ(this->get(L::working_point_x), 100);
  EXPECT_EQ(this->get(L::working_point_y), 50);
  EXPECT_EQ(this->word(TestFixture::mark(2) + GroundMark::frame), 2);
  EXPECT_EQ(this->word(TestFixture::mark(5) + GroundMark::frame), 1);
}

// One mark's update changes EAX and EBX only: ECX, EDX and ESI come back as
// they went in, listed or not, and EDI moves on by one entry when listed.
TYPED_TEST(GroundMarkPass, OneMarksUpdateKeepsECXEDXAndESI) {
  using L = TypeParam;
  // The first x is inside the view and the second is 100 pixels left of it, which covers both ways
  // through the routine.
  for (const u16 x : {u16{1010}, u16{900}}) {
    SCOPED_TRACE(x);
    this->place(0, x, 2020);
    this->t.poison_registers();
    // Called on its own, the update takes the mark in EBP and the place for its entry in EDI.
    this->t.c.ebp = TestFixture::mark(0);
    this->t.c.edi = TestFixture::list;
    const CpuState before = this->t.c;
    this->run(L::update_ground_mark);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edx, before.edx);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
    EXPECT_EQ(this->t.c.edi, before.edi + (x == 1010 ? 8u : 0u));
  }
}

TYPED_TEST(GroundMarkPass, TheViewMarginIsOnePixelNarrowerAtTheTop) {
  using L = TypeParam;
  struct Case {
    i16 sx, sy;
    bool listed;
  };
  // Offsets are relative to the view of 320 x 200. A mark is listed from -8 to 319 across but only
  // from -7 to 199 down.
  const Case cases[] = {{-8, 0, true},   {-9, 0, false},   {319, 0, true},  {320, 0, false},
                        {0, -7, true},   {0, -8, false},   {0, 199, true},  {0, 200, false}};
  for (const Case& k : cases) {
    this->put(L::sprite_draw_list_end, TestFixture::list);
    this->place(0, static_cast<u16>(1000 + k.sx), static_cast<u16>(2000 + k.sy));
    EXPECT_EQ(this->pass().size(), k.listed ? 1u : 0u) << k.sx << "," << k.sy;
    EXPECT_EQ(this->word(TestFixture::mark(0) + GroundMark::frame), 1);  // aged all the same
  }
}

TYPED_TEST(GroundMarkPass, MarksAgeOnlyInFramesWhoseParityByteIsClear) {
  using L = TypeParam;
  using Entries = typename TestFixture::Entries;
  this->place(0, 1010, 2020);
  Entries seen;
  for (u32 frame = 0; frame < 6; ++frame) {
    // The parity is clear in frames 0, 2 and 4, so the age grows only there. Image 500 shows in
    // frame 0, 501 in frames 1 and 2, and 502 in frames 3 and 4. The age becomes 3 in frame 4 and
    // frees the mark, so frame 5 adds nothing. The first image shows once because the run begins
    // with an ageing frame.
    this->put(L::frame_parity, frame % 2 == 0 ? 0 : 255);
    this->put(L::sprite_draw_list_end, TestFixture::list);
    for (const auto& e : this->pass()) seen.push_back(e);
  }
  // Three frames of its animation, each shown over two frames of the game.
  EXPECT_EQ(seen, (Entries{{10, 20, 500, 255}, {10, 20, 501, 255}, {10, 20, 501, 255},
                           {10, 20, 502, 255}, {10, 20, 502, 255}}));
  EXPECT_EQ(this->word(TestFixture::mark(0)), 0xFFFF);
}

TYPED_TEST(GroundMarkPass, AMarkIsFreedOnceItsAgeReachesTheFrameCount) {
  using L = TypeParam;
  struct Case {
    u16 frames;
    u32 passes_listed;
  };
  // The mark is listed before its new age is compared, so even a count of 0 shows it once. Only
  // the low byte counts, and it is signed: 0x80 and 0xFF are negative and already reached at age
  // 1, 0x7F00 counts as 0 and 0x0105 as 5.
  const Case cases[] = {{1, 1}, {3, 3}, {0, 1}, {0x80, 1}, {0xFF, 1}, {0x7F00, 1}, {0x0105, 5}};
  for (const Case& k : cases) {
    this->put(L::ground_mark_frames_first, k.frames);
    this->place(0, 1010, 2020);
    u32 listed = 0;
    for (u32 frame = 0; frame < 10; ++frame) {
      this->put(L::sprite_draw_list_end, TestFixture::list);
      listed += static_cast<u32>(this->pass().size());
    }
    EXPECT_EQ(listed, k.passes_listed) << k.frames;
    EXPECT_EQ(this->word(TestFixture::mark(0)), 0xFFFF);
  }
}

TYPED_TEST(GroundMarkPass, AFullDrawListStopsAllFurtherEntries) {
  using L = TypeParam;
  using Entries = typename TestFixture::Entries;
  for (u32 i = 0; i < 3; ++i) this->place(i, static_cast<u16>(1010 + i), 2020);
  // An entry takes 8 bytes, so exactly one of the three marks still fits.
  this->put(L::sprite_draw_list_end, L::sprite_draw_list_limit - 8);
  EXPECT_EQ(this->pass(), (Entries{{10, 20, 500, 255}}));
  EXPECT_EQ(this->get(L::draw_list_full_flag), 1);
  // The two marks that found no room have aged like the listed one.
  for (u32 i = 0; i < 3; ++i) EXPECT_EQ(this->word(TestFixture::mark(i) + GroundMark::frame), 1);
  // While the flag stands nothing is added, even with room.
  this->put(L::sprite_draw_list_end, TestFixture::list);
  EXPECT_TRUE(this->pass().empty());
  // The second list at its limit fills the lists as well.
  this->put(L::draw_list_full_flag, 0);
  // The draw list itself has room here and the marks have reached only age 2 of 3, so the empty
  // result comes from this limit alone.
  this->put(L::sprite_part_area_end, L::sprite_part_area_limit);
  EXPECT_TRUE(this->pass().empty());
  EXPECT_EQ(this->get(L::draw_list_full_flag), 1);
}

TYPED_TEST(GroundMarkPass, FreeRecordsAreSkippedAndTheListPointerIsKept) {
  using L = TypeParam;
  this->set_word(TestFixture::mark(4) + GroundMark::frame, 0x1234);
  EXPECT_TRUE(this->pass().empty());
  EXPECT_EQ(this->get(L::sprite_draw_list_end), TestFixture::list);
  // A free record is not aged either, although its frame word holds a value.
  EXPECT_EQ(this->word(TestFixture::mark(4) + GroundMark::frame), 0x1234);
}

}  // namespace
}  // namespace kolv::testing
