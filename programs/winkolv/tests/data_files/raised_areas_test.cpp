/*
 * Runs the raised-terrain routines of two releases, Dos and Win, in a guest machine and compares
 * guest memory, registers and flags with values worked out by hand. The fixture installs a
 * release, replaces the random, point and effect routines with logged stubs, and writes synthetic
 * tile words and twenty blank area records. A test then fills records and marks cells. Many go on
 * to run the level start, which draws the map and records an entry for each marked cell. The
 * damage tests need those entries, so a level start comes before the first hit. The RaisedDos
 * tests build their own harness instead.
 */
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "call_log.h"
#include "data_files/raised_areas.h"
#include "release_table.h"
#include "guest_harness.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
using testing::CallLog;
using testing::LoggedCall;
namespace kept = recomp::testing::kept_registers;

// Guest address of the recorded cell entries. The fixture stores it in the guest's list pointer,
// and entry() computes from the same value, so the two must agree.
constexpr u32 cell_list = 0x00A00000;

// The synthetic world tile words: rim word m = graphic 0x40 + m over layer-2
// byte 0x01; inner word v = graphic 0x80 + v over 0x02; the replacement
// bytes match no graphic used.
template <class L>
void write_tile_words(CpuState& c) {
  // Rim words stand 8 bytes apart, one group per mask of missing neighbours, while inner words are
  // packed 2 bytes apart. The sixteen inner words end at 0xbe + 32 = 0xde, exactly where the rim
  // words begin.
  for (u32 m = 0; m < 16; ++m) wr16(c, L::world_tile_words + 0xde + 8 * m, 0x0100 | (0x40 + m));
  for (u32 v = 0; v < 16; ++v) wr16(c, L::world_tile_words + 0xbe + 2 * v, 0x0200 | (0x80 + v));
  for (u32 offset : {0x50u, 0x56u, 0x58u, 0x5au, 0x5cu, 0x74u}) wr8(c, L::world_tile_words + offset, 0xEE);
  // The low byte of each of these three words repeats its own offset, so an expected value such as
  // 0x0B7E tells which slot was drawn. They serve the column to the right of a face.
  wr16(c, L::world_tile_words + 0x7c, 0x0A7C);
  wr16(c, L::world_tile_words + 0x7e, 0x0B7E);
  wr16(c, L::world_tile_words + 0x80, 0x0C80);
}

// Each test gets a new instance, so marks, entries and the random counter don't carry over. L
// supplies the addresses and routines of the release under test.
template <class L>
class Raised : public ::testing::Test {
 protected:
  // The harness is ready before the log is built on it. The release goes in before the stubs, and
  // the tile words and records are written last.
  Raised() : log(t) {
    testing::install_release(t, L::is_dos);
    // The upper half of eax is filled with 0xABCD so that a routine relying on more than the low
    // 16 bits would give a wrong result. Only eax changes, and successive draws count upwards,
    // which makes every variant predictable.
    log.stub(L::random_next.address, 0,
             {.body = [this](CpuState& c) { c.eax = 0xABCD0000u | (next_random++ & 0xFFFF); },
              .kept = kept::all & ~kept::eax});
    // Takes an address in the layer-2 plane. With d = row * 128 + column, d >> 3 is row * 16 plus
    // column >> 3, and the mask drops that remainder. Column 3, row 5 gives d = 643, so x = 56 and
    // y = 80 | 6 = 86.
    log.stub(L::cell_address_to_point.address, 0, {.body = [](CpuState& c) {
                                                      const u32 d = c.eax - (L::tile_map + 0x4000);
                                                      c.eax = (d & 0x7F) * 16 + 8;
                                                      c.ebx = ((d >> 3) & ~0x0Fu) | 6;
                                                      c.cf = c.zf = c.sf = c.of = 0;
                                                    }});
    // These stubs promise to keep no register, so a caller that needs one after a spawn has to
    // save it itself.
    log.stub(L::spawn_effects_preset.address, 0, {.body = nullptr, .kept = kept::none});
    log.stub(L::spawn_effects_forced.address, 0, {.body = nullptr, .kept = kept::none});
    put(t.c, L::raised_cell_list, cell_list);
    write_tile_words<L>(t.c);
    // Every record starts far from the map's used cells, with nothing marked.
    for (u32 k = 0; k < 20; ++k) area(k, 1024, 1024, 0, 0);
  }

  // A record takes 138 bytes: x and y words, rise at 4, strength at 5, a dword slice offset at 6,
  // then 128 bytes of cell bits from 10. Those 1024 bits are a square of 32 by 32 cells.
  u32 area(u32 k) { return L::raised_area_table + k * 138; }
  // Positions are in pixels, 16 to a cell, so 160 means column or row 10. The slice offset and the
  // cell bits are left alone: calling this again keeps earlier marks.
  void area(u32 k, u16 x, u16 y, u8 rise, u8 strength) {
    wr16(t.c, area(k), x);
    wr16(t.c, area(k) + 2, y);
    wr8(t.c, area(k) + 4, rise);
    wr8(t.c, area(k) + 5, strength);
  }
  // Cell n is row n / 32, column n % 32, stored with the highest bit first. Cell 13 is bit 0x80 >>
  // 5 = 0x04 of byte 1. Other bits of the byte survive, so marks add up.
  void mark(u32 k, u32 n) { wr8(t.c, area(k) + 10 + n / 8, rd8(t.c, area(k) + 10 + n / 8) | (0x80 >> (n % 8))); }
  // The map is 128 cells wide whatever the level's own size, hence the fixed row stride.
  u32 cell(u32 column, u32 row) { return L::tile_map + row * 128 + column; }
  // A map word is split over two planes: the graphic byte at the cell and the layer-2 byte 0x4000
  // further on. Reading 16 bits at the cell would pick up the neighbour's graphic instead.
  u16 word_at(u32 column, u32 row) { return rd8(t.c, cell(column, row)) | rd8(t.c, cell(column, row) + 0x4000) << 8; }
  // A failed ASSERT returns from this helper alone. The calling test goes on with its checks, so
  // later failures may merely follow from the first.
  void run(recomp::Routine r) { ASSERT_TRUE(t.run(r.address)); }
  // Turns recording on for the draw: it lays out the slices, writes an entry per marked cell with
  // a newly drawn variant, and copies the area's strength into it.
  void level_start() { run(L::draw_all_raised_areas); }
  // 0x8000 bytes cover both planes of 0x4000 each. Records and entries stay as they are.
  void clear_map() { recomp::fill_guest(t.c, L::tile_map, 0, 0x8000); }
  // Counts since the log was last cleared, so a test with several level starts sees their sum.
  u32 draws() { return static_cast<u32>(log.calls_to(L::random_next.address).size()); }
  // The entry of the n-th recorded cell.
  u32 entry(u32 index) { return cell_list + 8 * index; }

  // Must be declared before log, whose constructor takes it: members are initialised in
  // declaration order.
  GuestHarness t;
  CallLog log;
  // The low four bits of a draw choose the variant, so starting at 0x1000 makes the first variant
  // 0, the next 1, and so on.
  u32 next_random = 0x1000;
};

using Releases = ::testing::Types<Dos, Win>;
// Every TYPED_TEST of this suite runs once with Dos and once with Win.
TYPED_TEST_SUITE(Raised, Releases);

// The routines take the record in esi and the cell number in ax, and answer in zf: 1 for a clear
// bit, 0 for a set one.
TYPED_TEST(Raised, TheBitFamilyKeepsRegistersAndSetsFlags) {
  using L = TypeParam;
  this->t.poison_registers();
  this->t.c.esi = this->area(0);
  recomp::set_ax(this->t.c, 13);
  // Taken after the inputs are set, so the later comparison also covers the junk in the upper half
  // of eax.
  const recomp::CpuState before = this->t.c;
  this->run(L::test_raised_cell_bit);
  EXPECT_EQ(this->t.c.zf, 1);
  this->mark(0, 13);
  this->run(L::test_raised_cell_bit);
  EXPECT_EQ(this->t.c.zf, 0);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.eax, before.eax);
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->t.c.ecx, before.ecx);
  // Bit 1024 of the first record is bit 7 of the next record's first byte.
  recomp::set_ax(this->t.c, 1024);
  // Byte 1024 / 8 = 128 of the bits lies at record offset 10 + 128 = 138, the size of a record.
  // The little-endian word 0x0080 puts its 0x80 in that byte, so area 1's x doubles as the bit.
  wr16(this->t.c, this->area(1), 0x0080);
  this->run(L::test_raised_cell_bit);
  EXPECT_EQ(this->t.c.zf, 0);
  // Clearing leaves the byte's other bits.
  wr8(this->t.c, this->area(0) + 11, 0xFF);
  // Cell 13 lies in bits byte 1, record offset 11, under mask 0x04, so 0xFF becomes 0xFB.
  recomp::set_ax(this->t.c, 13);
  this->run(L::clear_raised_cell_bit);
  EXPECT_EQ(rd8(this->t.c, this->area(0) + 11), 0xFB);
  EXPECT_EQ(this->t.c.zf, 0);
  this->run(L::test_raised_cell_bit);
  EXPECT_EQ(this->t.c.zf, 1);
}

// Uses the Dos table directly, without the typed fixture. The starting byte 0x5A has bit 7 clear:
// setting cell 40 gives 0xDA, and clearing it must bring back exactly 0x5A.
TEST(RaisedDos, SetThenClearLeavesTheBitClear) {
  GuestHarness t;
  testing::install_release(t, true);
  const u32 area = Dos::raised_area_table;
  wr8(t.c, area + 10 + 5, 0x5A);
  t.c.esi = area;
  recomp::set_ax(t.c, 40 + 0);  // byte 5, bit 7
  ASSERT_TRUE(t.run(Dos::set_raised_cell_bit.address));
  EXPECT_EQ(rd8(t.c, area + 15), 0xDA);
  EXPECT_EQ(t.c.zf, 0);
  ASSERT_TRUE(t.run(Dos::clear_raised_cell_bit.address));
  ASSERT_TRUE(t.run(Dos::test_raised_cell_bit.address));
  EXPECT_EQ(t.c.zf, 1);
  EXPECT_EQ(rd8(t.c, area + 15), 0x5A);
}

// A slice offset is the running total of marked cells in the areas before it, at 8 bytes per
// entry. Three cells in area 0 put area 1 at 24, and two in area 2 put area 3 at 40.
TYPED_TEST(Raised, SlicesFollowTheMarkedCells) {
  using L = TypeParam;
  this->run(L::compute_raised_cell_slices);
  // With nothing marked the total in ebx is 0 and each area's slice starts at 0.
  EXPECT_EQ(this->t.c.ebx, 0u);
  for (u32 k = 0; k < 20; ++k) EXPECT_EQ(rd32(this->t.c, this->area(k) + 6), 0u);
  // Three cells in area 0, none in area 1, two in area 2.
  for (u32 n : {0u, 5u, 1023u}) this->mark(0, n);
  // Cells 7 and 8 sit on both sides of a byte boundary, as 0 and 1023 above are the two ends of
  // the bits.
  for (u32 n : {7u, 8u}) this->mark(2, n);
  this->run(L::compute_raised_cell_slices);
  EXPECT_EQ(rd32(this->t.c, this->area(1) + 6), 24u);
  EXPECT_EQ(rd32(this->t.c, this->area(2) + 6), 24u) << "an empty area shares the next slice start";
  EXPECT_EQ(rd32(this->t.c, this->area(3) + 6), 40u);
  EXPECT_EQ(this->t.c.ebx, 40u);
  // The registers as the loops leave them: the cell number past the last bit, a count run down to
  // 0, the last record in esi, and ebp one record past the table.
  EXPECT_EQ(this->t.c.eax, 1024u);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.esi, this->area(19));
  EXPECT_EQ(this->t.c.ebp, L::raised_area_table + 20 * 138);
}

// A lone cell lacks all four neighbours, so it takes rim word 15. Its rise of 3 gives three face
// rows below it, in map rows 11 to 13.
TYPED_TEST(Raised, ASingleCellWithItsFaceRows) {
  using L = TypeParam;
  this->area(0, 160, 160, 3, 50);
  this->mark(0, 0);
  this->level_start();
  // Rim word 15 with the rise added to its layer-2 byte: 0x01 + 3.
  EXPECT_EQ(this->word_at(10, 10), 0x044F);
  // Face rows carry layer-2 byte 0x12 and the rim graphic plus 20, or plus 40 in the last row:
  // 0x4F + 20 = 0x63 and 0x4F + 40 = 0x77.
  EXPECT_EQ(this->word_at(10, 11), 0x1263);
  EXPECT_EQ(this->word_at(10, 12), 0x1263);
  EXPECT_EQ(this->word_at(10, 13), 0x1277);
  EXPECT_EQ(this->word_at(10, 14), 0);
  // Recording is off again after the level start, which is what lets a later redraw reuse the
  // stored variants. The current area stays at the last record.
  EXPECT_EQ(get(this->t.c, L::raised_record_cells), 0);
  EXPECT_EQ(get(this->t.c, L::raised_current_area), this->area(19));
  // Its entry: the cell, area 0, full strength, the first draw's variant.
  EXPECT_EQ(rd32(this->t.c, this->entry(0)), this->cell(10, 10));
  EXPECT_EQ(rd8(this->t.c, this->entry(0) + 4), 0);
  EXPECT_EQ(rd8(this->t.c, this->entry(0) + 5), 50);
  // A variant is drawn even for a rim cell, whose word doesn't show it.
  EXPECT_EQ(rd8(this->t.c, this->entry(0) + 6), 0x1000 & 15);
  EXPECT_EQ(rd8(this->t.c, this->entry(1)), 0xFF) << "the rest of the slices is filled";
  EXPECT_EQ(this->draws(), 1u);
}

// The three areas stand at columns 10, 20 and 30, far enough apart that no face touches another.
TYPED_TEST(Raised, FaceGraphicsWrapAndRisesOfOneAndZero) {
  using L = TypeParam;
  wr16(this->t.c, L::world_tile_words + 0xde + 8 * 15, 0x01F0);  // graphic 240
  this->area(0, 160, 160, 2, 1);
  this->mark(0, 0);
  this->area(1, 320, 160, 1, 1);
  this->mark(1, 0);
  this->area(2, 480, 160, 0, 1);
  this->mark(2, 0);
  this->level_start();
  // The addition wraps within the graphic byte: 260 - 256 = 4 and 280 - 256 = 24. Nothing carries
  // into the layer-2 byte, which stays 0x12.
  EXPECT_EQ(this->word_at(10, 11), 0x1204);  // 240 + 20
  EXPECT_EQ(this->word_at(10, 12), 0x1218);  // + 40
  EXPECT_EQ(this->word_at(20, 11), 0x1218) << "rise 1: the one row takes + 40";
  EXPECT_EQ(this->word_at(30, 10), 0x01F0) << "rise 0: no face";
  EXPECT_EQ(this->word_at(30, 11), 0);
}

// In a rim mask, 1 means the neighbour above is missing, 2 the right, 4 the one below and 8 the
// left. The upper cell at row 10 thus gets 1 + 2 + 8 = 11 and the lower one 2 + 4 + 8 = 14.
TYPED_TEST(Raised, StackedCellsHideTheUpperFace) {
  this->area(0, 160, 160, 2, 1);
  this->mark(0, 0);
  this->mark(0, 32);
  this->level_start();
  EXPECT_EQ(this->word_at(10, 10), 0x0300 | (0x40 + 11));  // above, right and left missing
  EXPECT_EQ(this->word_at(10, 11), 0x0300 | (0x40 + 14));  // right, below and left missing
  // With a rise of 2 the upper cell's face would fill rows 11 and 12. Row 11 shows the lower
  // cell's top instead, and row 12 is built from the lower cell's rim graphic 0x4E, not the upper
  // one's 0x4B.
  EXPECT_EQ(this->word_at(10, 12), 0x1200 | (0x40 + 14 + 20));
  EXPECT_EQ(this->word_at(10, 13), 0x1200 | (0x40 + 14 + 40));
  EXPECT_EQ(this->word_at(10, 14), 0);
}

// Marks all 1024 cells at the map's top-left corner, so that cell numbers and map positions
// coincide and every edge of the 32 by 32 square is tried.
TYPED_TEST(Raised, RimMasksAndInnerVariantsOfAFullArea) {
  using L = TypeParam;
  this->area(0, 0, 0, 0, 9);
  for (u32 n = 0; n < 1024; ++n) this->mark(0, n);
  // The cell below number 992 would be number 1024, which falls on area 1's x. Area 1 has no
  // marks, so changing its x draws nothing. Number 1025 is the next bit, still 0, so column 1
  // counts as open below.
  wr16(this->t.c, this->area(1), 0x0080);  // bit 1024: below the bottom-left cell
  // Each cell takes one draw in order of its number, so starting from 0 makes the draw's value
  // equal to the cell number.
  this->next_random = 0;
  this->level_start();
  EXPECT_EQ(this->draws(), 1024u);
  EXPECT_EQ(this->word_at(0, 0), 0x0100 | (0x40 + 9));
  EXPECT_EQ(this->word_at(31, 0), 0x0100 | (0x40 + 3));
  EXPECT_EQ(this->word_at(0, 31), 0x0100 | (0x40 + 8)) << "bit 1024 set: only the left is missing";
  EXPECT_EQ(this->word_at(1, 31), 0x0100 | (0x40 + 4));
  // Inner cells show the variant drawn for them, in drawing order.
  for (u32 n : {33u, 100u, 990u}) {
    const u32 variant = n & 15;  // the n-th draw is n
    EXPECT_EQ(this->word_at(n % 32, n / 32), 0x0200 | (0x80 + variant)) << n;
    EXPECT_EQ(rd8(this->t.c, this->entry(n) + 6), variant);
  }
  // A redraw with recording off keeps every variant and draws nothing.
  const u32 before = this->draws();
  // The area's record goes in ebp. The level start before this left recording off, so the variants
  // come from the entries.
  this->t.c.ebp = this->area(0);
  this->run(L::draw_raised_area);
  EXPECT_EQ(this->draws(), before);
  EXPECT_EQ(this->word_at(1, 1), 0x0200 | (0x80 + 1));
  // Bit 1024 clear: the bottom-left cell misses its below neighbour too.
  wr16(this->t.c, this->area(1), 0);
  this->run(L::draw_raised_area);
  // Left and below missing: 8 + 4 = 12, where the set bit had given 8.
  EXPECT_EQ(this->word_at(0, 31), 0x0100 | (0x40 + 12));
}

TYPED_TEST(Raised, RimWordsSwapTheirFaceWord) {
  using L = TypeParam;
  // Rim word 15 (graphic 0x4F) over a layer-2 byte with the flag bit.
  wr16(this->t.c, L::world_tile_words + 0xde + 8 * 15, 0x814F);
  // Bytes 0x74 and 0x75 now read 0x804F: the rim word 0x814F with only its flag bit kept above the
  // graphic. The match replaces the face word by the one at 0x62, graphic 0x77. That equals the
  // byte at 0x56, so a second swap takes the word at 0x44, graphic 0x66.
  wr8(this->t.c, L::world_tile_words + 0x74, 0x4F);
  wr8(this->t.c, L::world_tile_words + 0x75, 0x80);
  wr16(this->t.c, L::world_tile_words + 0x62, 0x0177);
  wr8(this->t.c, L::world_tile_words + 0x56, 0x77);  // the replaced graphic matches again
  wr16(this->t.c, L::world_tile_words + 0x44, 0x0166);
  this->area(0, 160, 160, 1, 1);
  this->mark(0, 0);
  this->level_start();
  EXPECT_EQ(this->word_at(10, 10), 0x824F) << "the cell keeps its own word";
  // The swaps reach the face alone. A rise of 1 has a single row, which takes the plus 40 on
  // graphic 0x66.
  EXPECT_EQ(this->word_at(10, 11), 0x1200 | (0x66 + 40));
}

// Areas 0 to 2 are unmarked, so area 3's slice starts at entry 0. Cell 40 is row 1, column 8 of
// the area and lands at map column 18, row 11.
TYPED_TEST(Raised, PassingTheLevelStartTwiceDrawsFreshVariants) {
  this->area(3, 160, 160, 0, 7);
  for (u32 n : {0u, 1u, 40u}) this->mark(3, n);
  this->level_start();
  const u32 first = rd8(this->t.c, this->entry(2) + 6);
  this->level_start();
  EXPECT_EQ(this->draws(), 6u);
  EXPECT_EQ(rd32(this->t.c, this->entry(2)), this->cell(18, 11));
  EXPECT_EQ(rd8(this->t.c, this->entry(2) + 4), 3);
  // The third draw, 0x1002, gives variant 2. The second level start makes draws four to six, and
  // the sixth, 0x1005, gives 5.
  EXPECT_EQ(rd8(this->t.c, this->entry(2) + 6), (first + 3) & 15);
  // Two overlapping areas: one cell, two entries.
  this->area(4, 160, 160, 0, 8);
  this->mark(4, 0);
  this->level_start();
  // Area 4's slice follows area 3's three entries. Both areas keep an entry for map cell (10, 10),
  // and the area number at byte 4 tells them apart.
  EXPECT_EQ(rd32(this->t.c, this->entry(3)), this->cell(10, 10));
  EXPECT_EQ(rd8(this->t.c, this->entry(3) + 4), 4);
}

TYPED_TEST(Raised, TheRightHandColumnBesideAFace) {
  using L = TypeParam;
  // The table is indexed by a cell's layer-2 terrain, and a nonzero byte allows an edge on it.
  // Empty map cells have terrain 0, so without this line the column on the right would stay
  // untouched.
  wr8(this->t.c, L::edge_terrain_table + 0, 1);
  this->area(0, 160, 160, 3, 1);
  this->mark(0, 0);
  this->level_start();
  EXPECT_EQ(this->word_at(11, 10), 0) << "no raised shape to the right";
  // Beside a rise of 3, the upper two face rows get the word from 0x7e and the last one the bottom
  // corner from 0x80.
  EXPECT_EQ(this->word_at(11, 11), 0x0B7E);
  EXPECT_EQ(this->word_at(11, 12), 0x0B7E);
  EXPECT_EQ(this->word_at(11, 13), 0x0C80);
  EXPECT_EQ(this->word_at(11, 14), 0);
}

TYPED_TEST(Raised, CoveredRowsCountAndTheCornerRewritesOnlyAnEqualCell) {
  using L = TypeParam;
  wr8(this->t.c, L::edge_terrain_table + 0, 1);
  // Area 1's cell has layer-2 byte 0x01. Allowing edges on terrain 1 as well makes sure that
  // covering, not terrain, is what protects it.
  wr8(this->t.c, L::edge_terrain_table + 1, 1);
  // Area 1 marks the cell right of the first face row: that row is covered,
  // the second gets the bottom corner.
  this->area(0, 160, 160, 2, 1);
  this->mark(0, 0);
  this->area(1, 176, 176, 0, 1);
  this->mark(1, 0);
  wr16(this->t.c, this->cell(11, 11), 0);
  this->t.c.ebp = this->area(1);
  this->run(L::draw_raised_area);  // area 1 first, so its cell is on the map
  this->t.c.ebp = this->area(0);
  this->run(L::draw_raised_area);
  EXPECT_EQ(this->word_at(11, 11), 0x0100 | (0x40 + 15)) << "covered: left as area 1 drew it";
  EXPECT_EQ(this->word_at(11, 12), 0x0C80);
  // The corner's cell above is rewritten only when both its bytes equal the
  // corner word, flag bit included.
  for (u16 above : {u16{0x0C80}, u16{0x8C80}}) {
    wr8(this->t.c, this->cell(11, 11), above & 0xFF);
    wr8(this->t.c, this->cell(11, 11) + 0x4000, above >> 8);
    wr8(this->t.c, this->area(1) + 10, 0);  // area 1 no longer covers it
    wr16(this->t.c, this->cell(11, 12), 0);
    wr8(this->t.c, this->cell(11, 12) + 0x4000, 0);
    // The routine takes the marked cell in edi and the number of face rows in cl, so it can be run
    // without drawing the whole area.
    this->t.c.edi = this->cell(10, 10);
    recomp::set_cl(this->t.c, 2);
    this->run(L::draw_right_edge_column);
    // An old corner 0x0C80 directly above the new one turns into the middle piece 0x0B7E, so the
    // edge continues. 0x8C80 differs in the flag bit and stays.
    EXPECT_EQ(this->word_at(11, 11), above == 0x0C80 ? 0x0B7E : 0x8C80) << std::hex << above;
  }
}

// The routine looks at R, the cell to the right of edi, and answers in cf: 1 means leave R alone,
// 0 means an edge may go there.
TYPED_TEST(Raised, TheAreaBeingDrawnNeverCoversItself) {
  using L = TypeParam;
  wr8(this->t.c, L::edge_terrain_table + 0, 1);
  this->area(0, 160, 160, 1, 1);
  this->mark(0, 0);
  this->mark(0, 33);  // right of the face row
  put(this->t.c, L::raised_current_area, this->area(0));
  // R is (11, 11), the map place of area 0's cell 33. The probe holds its pixel corner, 11 * 16 =
  // 176 both ways.
  this->t.c.edi = this->cell(10, 11);
  this->run(L::check_right_cell_covered);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(get(this->t.c, L::raised_probe_x), 176);
  EXPECT_EQ(get(this->t.c, L::raised_probe_y), 176);
  // Another area covers R with its top, or with its face up to `rise` rows
  // below a marked cell.
  put(this->t.c, L::raised_current_area, this->area(5));
  this->run(L::check_right_cell_covered);
  EXPECT_EQ(this->t.c.cf, 1);
  // Cell 33 is in bits byte 33 / 8 = 4, and clearing the byte unmarks it. Cell 1 is at (11, 10),
  // so with a rise of 1 its single face row falls on R.
  wr8(this->t.c, this->area(0) + 10 + 4, 0);  // cell 33 unmarked
  this->mark(0, 1);                            // the cell above R
  this->run(L::check_right_cell_covered);
  EXPECT_EQ(this->t.c.cf, 1) << "R lies under its face";
  wr8(this->t.c, this->area(0) + 4, 0);  // rise 0: only R's own row counts
  this->run(L::check_right_cell_covered);
  EXPECT_EQ(this->t.c.cf, 0);
  // A terrain that never takes an edge is always left alone.
  wr8(this->t.c, L::edge_terrain_table + 0, 0);
  this->run(L::check_right_cell_covered);
  EXPECT_EQ(this->t.c.cf, 1);
}

// The routine reads the cell to the right of edi and may replace the default word handed over in
// dx, according to the graphic already there.
TYPED_TEST(Raised, PickingTheJoiningWord) {
  using L = TypeParam;
  const u32 w = L::world_tile_words;
  wr16(this->t.c, w + 0xae, 0x00A1);
  wr16(this->t.c, w + 0xb0, 0x00B1);
  wr16(this->t.c, w + 0x62, 0x0010);
  wr16(this->t.c, w + 0x82, 0x00C2);
  wr16(this->t.c, w + 0x7a, 0x007A);
  wr16(this->t.c, w + 0x8c, 0x00C8);
  wr16(this->t.c, w + 0xa8, 0x00A8);
  struct Case {
    u8 graphic, layer_2;
    u16 chosen;
  };
  // 0xA1 and 0xB1 match the words at 0xae and 0xb0, and both give 0xB1. 0x24 and 0x38 are the
  // graphic 0x10 from 0x62 plus 20 and plus 40. 0xC2 and 0xC8 match 0x82 and 0x8c. The flag bit
  // spoils the second 0xC8, and 0x99 matches nothing, so both keep the default.
  const Case cases[] = {{0xA1, 0x12, 0x00B1}, {0xB1, 0x05, 0x00B1}, {0x24, 0x00, 0x00A1}, {0x38, 0x00, 0x00B1},
                        {0xC2, 0x00, 0x007A}, {0xC8, 0x00, 0x00A8}, {0xC8, 0x80, 0x0A7C}, {0x99, 0x00, 0x0A7C}};
  for (const Case& k : cases) {
    wr8(this->t.c, this->cell(11, 20), k.graphic);
    wr8(this->t.c, this->cell(11, 20) + 0x4000, k.layer_2);
    this->t.c.edi = this->cell(10, 20);
    // The upper half is set to 0xFFFF to show that the choice is written to dx alone.
    this->t.c.edx = 0xFFFF0A7C;
    this->run(L::pick_right_edge_word);
    EXPECT_EQ(recomp::dx(this->t.c), k.chosen) << std::hex << int{k.graphic};
    // The comparison key is left in ax: the graphic with only the flag bit of the layer-2 byte
    // above it. That is why 0x12 and 0x05 don't disturb a match.
    EXPECT_EQ(recomp::ax(this->t.c), ((k.layer_2 & 0x80) << 8) | k.graphic);
    EXPECT_EQ(this->t.c.edx >> 16, 0xFFFFu);
  }
}

// Damage and collapse -------------------------------------------------------

TYPED_TEST(Raised, StrengthFallsModulo256AndBitSevenCollapses) {
  using L = TypeParam;
  struct Case {
    u8 strength, damage;
    bool collapses;
    u8 left;
  };
  // Bit 7 of the byte left over decides, not a borrow. 200 - 10 = 190 has it set, so a strong cell
  // collapses at once. 0 - 200 wraps to 56, which has it clear, so the cell stands despite the
  // larger damage.
  const Case cases[] = {{200, 10, true, 190}, {0, 200, false, 56}, {5, 5, false, 0}, {0, 1, true, 255}, {0, 0, false, 0}};
  for (const Case& k : cases) {
    this->area(0, 160, 160, 3, k.strength);
    this->mark(0, 0);
    // Damage is taken from the entry's copy of the strength, so each case needs a new level start
    // to load it.
    this->level_start();
    // The hit address is in the layer-2 plane. The routine climbs from the face row to the top
    // cell, whose entry is the one damaged.
    this->t.c.edi = this->cell(10, 12) + 0x4000;  // the second face row
    recomp::set_dl(this->t.c, k.damage);
    this->run(L::damage_raised_cell);
    // The count includes the top cell: 1 + 3 face rows = 4.
    EXPECT_EQ(get(this->t.c, L::collapse_column_cells), 4) << "a run of three face cells";
    // A collapse overwrites the entry's cell address with 0xFFFFFFFF, so the entry no longer names
    // a map cell.
    EXPECT_EQ(rd32(this->t.c, this->entry(0)), k.collapses ? 0xFFFFFFFFu : this->cell(10, 10)) << int{k.strength};
    if (!k.collapses) {
      EXPECT_EQ(rd8(this->t.c, this->entry(0) + 5), k.left);
      // When the cell stands, edi comes back at the top cell's layer-2 byte and eax at its graphic
      // byte, 0x4000 lower.
      EXPECT_EQ(this->t.c.edi, this->cell(10, 10) + 0x4000);
      EXPECT_EQ(this->t.c.eax, this->cell(10, 10));
    }
    // Removes the rubble or the standing face, so that the next case's walk sees only its own
    // column.
    this->clear_map();
  }
}

// Wherever the column is hit, the walk has to end at the same top cell and count the whole column.
TYPED_TEST(Raised, WhereTheWalkFindsTheTopCell) {
  using L = TypeParam;
  this->area(0, 160, 160, 3, 100);
  this->mark(0, 0);
  this->level_start();
  struct Case {
    u32 row;
    u8 cells;
  };
  // The top cell itself (no face above it, a face below); each face row.
  for (const Case& k : {Case{10, 4}, Case{11, 4}, Case{13, 4}}) {
    this->t.c.edi = this->cell(10, k.row) + 0x4000;
    recomp::set_dl(this->t.c, 1);
    this->run(L::damage_raised_cell);
    EXPECT_EQ(get(this->t.c, L::collapse_column_cells), k.cells) << k.row;
    EXPECT_EQ(this->t.c.edi, this->cell(10, 10) + 0x4000) << k.row;
  }
  // All three hits reached the one entry: 100 - 3 = 97.
  EXPECT_EQ(rd8(this->t.c, this->entry(0) + 5), 97);
  // A top cell with no face below: the count stays 1.
  this->area(1, 480, 160, 0, 100);
  this->mark(1, 0);
  this->level_start();
  this->t.c.edi = this->cell(30, 10) + 0x4000;
  this->run(L::damage_raised_cell);
  EXPECT_EQ(get(this->t.c, L::collapse_column_cells), 1);
}

TYPED_TEST(Raised, ACollapseLeavesRubbleAndRedrawsTheArea) {
  using L = TypeParam;
  // The words carry the flag bit and graphics 0x30 to 0x37, so each rubble cell shows which word
  // its draw chose.
  for (u32 i = 0; i < 8; ++i) wr16(this->t.c, L::rubble_tile_words + 2 * i, 0x8030 + i);
  wr8(this->t.c, L::edge_terrain_table + 0, 1);
  // Terrain 3 is a top cell of this area, 0x01 plus its rise of 2. Allowing it means the marked
  // neighbour is spared because it is covered, not because of its terrain.
  wr8(this->t.c, L::edge_terrain_table + 3, 1);
  // With a marked neighbour to the right, the top cell's own area covers the
  // right-hand cell (the area drawn last is another); without, the right
  // column becomes rubble too.
  for (bool neighbour : {true, false}) {
    this->clear_map();
    for (u32 k = 0; k < 2; ++k) recomp::fill_guest(this->t.c, this->area(k) + 10, 0, 128);
    this->area(0, 160, 160, 2, 0);
    this->mark(0, 0);
    if (neighbour) this->mark(0, 1);
    this->level_start();
    // Drops the draws of the level start, so the counts below belong to the collapse.
    this->log.clear();
    // The low three bits of a draw choose among the eight rubble words. From 0x2000 the cells take
    // words 0, 1, 2 and so on in the order they are filled.
    this->next_random = 0x2000;
    this->t.c.edi = this->cell(10, 10) + 0x4000;
    // Strength 0 less 1 wraps to 255, which has bit 7 set, so this one hit brings the column down.
    recomp::set_dl(this->t.c, 1);
    this->run(L::damage_raised_cell);
    EXPECT_EQ(get(this->t.c, L::collapse_column_cells), 3);
    // The top cell and its two face rows: terrain 22 with the words' flag.
    for (u32 row = 10; row <= 12; ++row) {
      EXPECT_EQ(rd8(this->t.c, this->cell(10, row) + 0x4000), 0x80 | 22) << row;
      EXPECT_EQ(rd8(this->t.c, this->cell(10, row)), 0x30 + ((row - 10) & 7)) << row;
    }
    // Marks 0 and 1 make 0xC0, and clearing cell 0 leaves 0x40.
    EXPECT_EQ(rd8(this->t.c, this->area(0) + 10), neighbour ? 0x40 : 0x00) << "the cell's bit is cleared";
    if (neighbour) {
      // Redrawn, the neighbour shows its new rim: the left is missing too.
      EXPECT_EQ(this->word_at(11, 10), 0x0300 | (0x40 + 15));
      // The redraw of the area adds no draws because recording is off. Ten is also the count that
      // the effect test further down lists for setting 0.
      EXPECT_EQ(this->draws(), 3u + 10u) << "three rubble cells, then the effects";
    } else {
      for (u32 row = 10; row <= 12; ++row) {
        EXPECT_EQ(rd8(this->t.c, this->cell(11, row) + 0x4000), 0x80 | 22) << row;
        // The right column is filled after the main one, so its three cells take draws 3 to 5 and
        // words 0x33 to 0x35.
        EXPECT_EQ(rd8(this->t.c, this->cell(11, row)), 0x33 + (row - 10)) << row;
      }
      // The right column is as long as the collapsed one, three cells, so row 13 stays empty.
      EXPECT_EQ(rd8(this->t.c, this->cell(11, 13)), 0);
    }
    EXPECT_FALSE(this->log.calls_to(L::spawn_effects_forced.address).empty());
  }
}

TYPED_TEST(Raised, ARiseOf255CollapsesNoFurtherThanTheMap) {
  using L = TypeParam;
  this->area(0, 160, 1920, 255, 0);  // row 120
  this->mark(0, 0);
  this->level_start();
  // The graphic plane holds 128 rows of 128 bytes, 0x4000 in all, so row 128 would run into
  // layer-2 row 0. The marker 0x55 there shows whether a write went past the end.
  const u32 past_map = this->cell(10, 0) + 0x4000;  // where row 128 of column 10 would be
  wr8(this->t.c, past_map, 0x55);
  this->t.c.edi = this->cell(10, 120) + 0x4000;
  recomp::set_dl(this->t.c, 1);
  this->run(L::damage_raised_cell);
  // Rows 120 to 127 are the eight rows left on the map. The mask drops the flag bit, which comes
  // from the rubble word.
  for (u32 row = 120; row < 128; ++row) EXPECT_EQ(rd8(this->t.c, this->cell(10, row) + 0x4000) & 0x7F, 22) << row;
  EXPECT_EQ(rd8(this->t.c, past_map), 0x55);
  // The effects' column of 0 cells divides by nothing.
  put(this->t.c, L::collapse_column_cells, 0);
  // The effect is spawned through a routine address kept in guest memory, so it has to be set
  // before the direct call. The check is that the run completes.
  put(this->t.c, L::collapse_effect_routine, L::spawn_effects_forced.address);
  this->run(L::spawn_collapse_effect);
}

// The count in ecx has to be tested before the first cell is written: with 0, neither the map nor
// the random sequence may move.
TYPED_TEST(Raised, FillRubbleColumnWithNoCellsFillsNothing) {
  using L = TypeParam;
  wr8(this->t.c, this->cell(0, 0), 0x77);
  this->t.c.edi = this->cell(0, 0);
  this->t.c.ecx = 0;
  this->run(L::fill_rubble_column);
  EXPECT_EQ(rd8(this->t.c, this->cell(0, 0)), 0x77);
  EXPECT_EQ(this->draws(), 0u);
}

// Collapse and burst effects -----------------------------------------------

TYPED_TEST(Raised, EffectCountsAndDrawsFollowTheSetting) {
  using L = TypeParam;
  for (u32 i = 0; i < 6; ++i) wr16(this->t.c, L::collapse_effect_images + 2 * i, 0x100 + i);
  struct Case {
    u8 setting;
    u32 preset, forced, draws;
  };
  // Forced spawns double with each setting, from 4 to 32, and 9 behaves like 3. Settings 0 and 1
  // make two draws per spawn (5 spawns, 10 draws). From 2 upwards there is one fewer: 18 spawns
  // with 35 draws, 34 with 67.
  for (const Case& k : {Case{0, 1, 4, 10}, Case{1, 1, 8, 18}, Case{2, 2, 16, 35}, Case{3, 2, 32, 67}, Case{9, 2, 32, 67}}) {
    this->log.clear();
    put(this->t.c, L::effects_level_setting, k.setting);
    put(this->t.c, L::collapse_column_cells, 2);
    this->t.poison_registers();
    this->t.c.edi = this->cell(3, 5) + 0x4000;
    const recomp::CpuState before = this->t.c;
    this->run(L::spawn_collapse_effects);
    EXPECT_EQ(this->log.calls_to(L::spawn_effects_preset.address).size(), k.preset) << int{k.setting};
    EXPECT_EQ(this->log.calls_to(L::spawn_effects_forced.address).size(), k.forced) << int{k.setting};
    EXPECT_EQ(this->draws(), k.draws) << int{k.setting};
    // The spawn stubs keep no register, so equal values mean the routine saved and restored them
    // itself. An equal esp shows the stack is balanced.
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_EQ(this->t.c.esp, before.esp);
  }
  EXPECT_EQ(get(this->t.c, L::effect_param_24), 4);
  EXPECT_EQ(get(this->t.c, L::effect_param_26), 7);
  // The three waves stand 8, 4 and 2 pixels up and left of the cell.
  EXPECT_EQ(get(this->t.c, L::collapse_effect_x), 3u * 16 - 8 + 4 + 2);
  EXPECT_EQ(get(this->t.c, L::collapse_effect_y), 5u * 16 - 8 + 4 + 2);
}

// The 16-bit draw is divided by q1 = 65535 / (16 * cells) to give a pixel offset q that spans the
// column's height.
TYPED_TEST(Raised, CollapseEffectHeightsSpanTheColumn) {
  using L = TypeParam;
  put(this->t.c, L::collapse_effect_routine, L::spawn_effects_preset.address);
  // Negative positions show that the arithmetic has to be signed, or wrap in the same way.
  put(this->t.c, L::collapse_effect_x, static_cast<u32>(-8));
  put(this->t.c, L::collapse_effect_y, static_cast<u32>(-8));
  struct Case {
    u8 cells;
    u16 drawn;
    u32 q;
  };
  // One cell: q1 = 4095 and q from 0 to 16; four cells: q1 = 1023, q to 64.
  for (const Case& k : {Case{1, 0, 0}, Case{1, 65535, 16}, Case{1, 4094, 0}, Case{4, 65535, 64}, Case{4, 1023, 1}}) {
    this->log.clear();
    put(this->t.c, L::collapse_column_cells, k.cells);
    this->next_random = k.drawn;
    this->run(L::spawn_collapse_effect);
    const LoggedCall spawn = this->log.calls_to(L::spawn_effects_preset.address).at(0);
    // The full q moves y, but only its low four bits move x, which keeps the effect within one
    // cell's width. For one cell and draw 65535, q = 16: x is -8 + 0 - 160 = -168 and y is -8 + 16
    // - 92 = -84.
    EXPECT_EQ(spawn.eax, static_cast<u32>(-8 + static_cast<int>(k.q & 15) - 160)) << k.drawn;
    EXPECT_EQ(spawn.ebx, static_cast<u32>(-8 + static_cast<int>(k.q) - 92)) << k.drawn;
    EXPECT_EQ(spawn.ecx, 1u);
    EXPECT_EQ(get(this->t.c, L::effect_param_6), static_cast<u16>(spawn.eax));
  }
}

// Setting 1 gives four spawns. Each makes just one draw, for the image, since the position is
// shared.
TYPED_TEST(Raised, ACellBurstUsesOnePositionAndWaveThreesImages) {
  using L = TypeParam;
  wr16(this->t.c, L::collapse_effect_images + 0, 0x0301);
  wr16(this->t.c, L::collapse_effect_images + 2, 0x0302);
  put(this->t.c, L::effects_level_setting, 1);
  // Bit 15 of a draw chooses between the two images, and this start makes the draws cross from
  // clear to set halfway through.
  this->next_random = 0x7FFE;  // 0x7FFE, 0x7FFF, 0x8000, 0x8001
  this->t.c.esi = this->cell(0, 0) + 0x4000;
  this->run(L::spawn_cell_burst);
  const std::vector<LoggedCall> spawns = this->log.calls_to(L::spawn_effects_forced.address);
  ASSERT_EQ(spawns.size(), 4u);
  EXPECT_EQ(this->draws(), 4u);
  for (const LoggedCall& s : spawns) {
    // The cell at the map's origin leaves just the fixed offsets, the same 160 and 92 that are
    // subtracted in the collapse effect.
    EXPECT_EQ(s.eax, static_cast<u32>(-160));
    EXPECT_EQ(s.ebx, static_cast<u32>(-92));
  }
  EXPECT_EQ(get(this->t.c, L::effect_param_image), 0x0302) << "the last draw had bit 15 set";
}

// The world tile set and settings ------------------------------------------

TYPED_TEST(Raised, WorldTypesZeroAndFourPickTheirEntries) {
  using L = TypeParam;
  // Each world gets 0x400 bytes: tile bytes from 0, impact words from 0x100 and a colour row from
  // 0x200. The patterns depend on t, so a read from the wrong world's data shows up.
  constexpr u32 blocks = 0x00B00000;
  for (u32 t = 0; t < 5; ++t) {
    const u32 block = blocks + 0x400 * t;
    for (u32 i = 0; i < 190; ++i) wr8(this->t.c, block + i, static_cast<u8>(t * 50 + i));
    wr32(this->t.c, L::world_tile_block_pointers + 4 * t, block);
    for (u32 i = 0; i < 36; ++i) wr16(this->t.c, block + 0x100 + 2 * i, static_cast<u16>(0x1000 * t + i));
    wr32(this->t.c, L::world_impact_word_pointers + 4 * t, block + 0x100);
    wr32(this->t.c, L::world_link_dwords + 4 * t, 0xD0D00000u + t);
    // The per-world strides differ: 16 bytes for the image words and 32 for the shot words, though
    // fewer are filled in each.
    for (u32 i = 0; i < 6; ++i) wr16(this->t.c, L::world_image_words + 16 * t + 2 * i, static_cast<u16>(0x600 + 16 * t + i));
    for (u32 i = 0; i < 11; ++i) wr16(this->t.c, L::world_shot_words + 32 * t + 2 * i, static_cast<u16>(0x700 + 16 * t + i));
    wr8(this->t.c, L::world_subject_styles + t, static_cast<u8>(0x30 + t));
    wr16(this->t.c, L::world_item_word_pairs + 4 * t, static_cast<u16>(0x4A0 + t));
    wr16(this->t.c, L::world_item_word_pairs + 4 * t + 2, static_cast<u16>(0x4B0 + t));
    for (u32 i = 0; i < 67; ++i) wr8(this->t.c, block + 0x200 + i, static_cast<u8>(0x90 + t));
    wr32(this->t.c, L::world_colour_row_pointers + 4 * t, block + 0x200);
  }
  for (u32 i = 0; i < 16; ++i) wr32(this->t.c, L::world_tile_offsets_16 + 4 * i, 2 * i);
  // These are byte offsets, not word numbers. Offset 5 reads bytes 5 and 6, a word straddling two
  // others. The 64 words fill 16 masks of four words each, which gives the rim words their 8-byte
  // spacing.
  for (u32 i = 0; i < 64; ++i) wr32(this->t.c, L::world_tile_offsets_64 + 4 * i, i);  // odd offsets too
  for (u32 i = 0; i < 8; ++i) wr32(this->t.c, L::world_tile_offsets_8 + 4 * i, 100 + i);
  put(this->t.c, L::current_level_number, 9);
  for (u8 world : {0, 4}) {
    // Level records take 240 bytes, and the world type is the byte at 0x6E of the current level's
    // record.
    wr8(this->t.c, L::level_records + 9 * 240 + 0x6E, world);
    put(this->t.c, L::high_resolution_flag, world == 4 ? 1 : 0);
    this->run(L::set_up_world_tile_words);
    EXPECT_EQ(get(this->t.c, L::world_type), world);
    EXPECT_EQ(get(this->t.c, L::world_type_word), world);
    EXPECT_EQ(rd8(this->t.c, L::world_tile_words + 189), static_cast<u8>(world * 50 + 189));
    EXPECT_EQ(rd16(this->t.c, L::world_tile_words + 0xbe + 2), rd16(this->t.c, L::world_tile_words + 2));
    EXPECT_EQ(rd16(this->t.c, L::world_tile_words + 0xde + 2 * 5), rd16(this->t.c, L::world_tile_words + 5));
    EXPECT_EQ(rd16(this->t.c, L::rubble_tile_words + 2 * 7), rd16(this->t.c, L::world_tile_words + 107));
    EXPECT_EQ(rd16(this->t.c, L::impact_tile_words + 2 * 19), 0x1000 * world + 19);
    // The 36 source words are split in two: 20 go to the impact tiles and the other 16 to the
    // impact rubble, so rubble word 15 is source word 35.
    EXPECT_EQ(rd16(this->t.c, L::impact_rubble_words + 2 * 15), 0x1000 * world + 35);
    // Impact words 20 to 23 repeat words 16 to 19.
    for (u32 i = 20; i < 24; ++i)
      EXPECT_EQ(rd16(this->t.c, L::impact_tile_words + 2 * i), rd16(this->t.c, L::impact_tile_words + 2 * (i - 4)));
    EXPECT_EQ(get(this->t.c, L::world_link_dword), 0xD0D00000u + world);
    // The images: wave 1, wave 2, wave 3.
    EXPECT_EQ(rd16(this->t.c, L::collapse_effect_images + 8), 0x600 + 16 * world);
    EXPECT_EQ(rd16(this->t.c, L::collapse_effect_images + 0), 0x604 + 16 * world);
    // Shot words are stored two slots further on: source word 0 at byte 4 and word 10 at byte 24.
    EXPECT_EQ(rd16(this->t.c, L::shot_and_impact_words + 4), 0x700 + 16 * world);
    EXPECT_EQ(rd16(this->t.c, L::shot_and_impact_words + 24), 0x70A + 16 * world);
    EXPECT_EQ(get(this->t.c, L::subject_style_byte), 0x30 + world);
    EXPECT_EQ(get(this->t.c, L::item_world_word_a), 0x4A0 + world);
    EXPECT_EQ(get(this->t.c, L::item_world_word_b), 0x4B0 + world);
    EXPECT_EQ(rd8(this->t.c, L::world_colour_rows + 66), 0x90 + world);
    const u8 colours_high[] = {0x8c, 0x8c, 0xfe, 0xfe, 0xdf, 0xdf, 0x54, 0x54, 0x02, 0x02};
    const u8 colours_low[] = {0xc5, 0xc5, 0x5f, 0x5f, 0xea, 0xea, 0xf9, 0xf9, 0xd4, 0xd4};
    // The offsets are columns 48 and 54 of rows 5 to 9 in rows of 67 bytes: 5 * 67 + 48 = 383, and
    // 9 * 67 + 54 = 657.
    const u32 offsets[] = {383, 389, 450, 456, 517, 523, 584, 590, 651, 657};
    for (u32 i = 0; i < 10; ++i)
      EXPECT_EQ(rd8(this->t.c, L::world_colour_rows + offsets[i]), world == 4 ? colours_high[i] : colours_low[i]);
  }
}

TEST(RaisedDos, TheOtherRubbleWriterTakesImpactWordsForItsFirstCell) {
  GuestHarness t;
  CallLog log(t);
  testing::install_release(t, true);
  // One draw for each of the two cells. The first picks an impact word, and the second, 2, picks
  // rubble word 0x0062.
  std::deque<u32> draws = {0x0305, 0x0002};
  log.stub(Dos::random_next.address, 0, {.body = [&draws](CpuState& c) {
                                           c.eax = draws.front();
                                           draws.pop_front();
                                         },
                                         .kept = kept::all & ~kept::eax});
  // Byte offset (5 AND 7) + (3 AND 3) = 8 of the impact words: a word that
  // straddles words 4 and 5.
  for (u32 i = 0; i < 24; ++i) wr8(t.c, Dos::impact_tile_words + i, static_cast<u8>(0x80 + i));
  for (u32 i = 0; i < 8; ++i) wr16(t.c, Dos::rubble_tile_words + 2 * i, 0x0060 + i);
  const u32 cell = Dos::tile_map + 3 * 128 + 4;
  t.c.edi = cell, t.c.ecx = 2;
  ASSERT_TRUE(t.run(Dos::fill_rubble_column_alt.address));
  EXPECT_EQ(rd8(t.c, cell), 0x88);
  EXPECT_EQ(rd8(t.c, cell + 0x4000), 0x80 | 22) << "the high byte 0x89 gives the flag bit";
  EXPECT_EQ(rd8(t.c, cell + 128), 0x62) << "the rest from the rubble words";
  // The high byte of 0x0062 has no flag bit, so the terrain is plain 22 here.
  EXPECT_EQ(rd8(t.c, cell + 128 + 0x4000), 22);
  // edi moves down a row of 128 for each cell filled, and ecx runs down to 0.
  EXPECT_EQ(t.c.edi, cell + 256);
  EXPECT_EQ(t.c.ecx, 0u);
}

TEST(RaisedDos, TheMapBorderFrame) {
  GuestHarness t;
  testing::install_release(t, true);
  // Each word's low byte equals its own offset, so a graphic found on the map names the word it
  // came from.
  for (u32 offset : {24u, 68u, 6u, 18u, 56u, 136u, 154u})
    wr16(t.c, Dos::world_tile_words + offset, static_cast<u16>(0xFF00 | offset));
  put(t.c, Dos::map_width_cells, 64);
  put(t.c, Dos::map_height_cells, 64);
  // The map is 64 cells wide inside rows of 128, so column 64 is the first one outside. A fill
  // that ignored the width would overwrite it.
  wr8(t.c, Dos::tile_map + 64, 0x99);  // right of the map: untouched
  ASSERT_TRUE(t.run(Dos::fill_map_border_frame.address));
  auto at = [&](u32 column, u32 row) { return rd8(t.c, Dos::tile_map + row * 128 + column); };
  auto terrain = [&](u32 column, u32 row) { return rd8(t.c, Dos::tile_map + 0x4000 + row * 128 + column); };
  struct Case {
    u32 column, row;
    u8 graphic;
  };
  // Word 24 fills the outer cells, such as columns 0 to 2 and 62 to 63 of row 10. Inside them runs
  // a one-cell border with its own corner and side words, two rows deep at the top (rows 3 and 4).
  // The interior gets graphic 120 with terrain 0.
  const Case cases[] = {{0, 10, 24},  {2, 10, 24},  {62, 10, 24}, {63, 10, 24}, {10, 0, 24}, {10, 1, 24},
                        {10, 62, 24}, {10, 63, 24}, {3, 2, 68},   {3, 5, 56},   {61, 5, 18}, {10, 3, 136},
                        {10, 4, 154}, {10, 61, 6},  {10, 10, 120}};
  for (const Case& k : cases) EXPECT_EQ(at(k.column, k.row), k.graphic) << k.column << "," << k.row;
  EXPECT_EQ(terrain(0, 10), (0xFF & 0xEC) | 0x13);
  EXPECT_EQ(terrain(10, 10), 0);
  EXPECT_EQ(at(64, 0), 0x99);
  // The limits follow from the map size: 64 - 2 = 62, where the outer fill begins again, and 64 -
  // 3 = 61, the last line of the inner border.
  EXPECT_EQ(rd16(t.c, Dos::frame_limits), 62);
  EXPECT_EQ(rd16(t.c, Dos::frame_limits + 2 * 7), 61);
}

}  // namespace
}  // namespace kolv
