// Crater tiles over a synthetic tile map: the two entries, the tests of the
// crater words, the merge into 2 x 2 blocks and the edge of the map. Over
// both releases.
#include <gtest/gtest.h>

#include <vector>

#include "../core_services/release_harness.h"
#include "impacts/craters.h"
#include "map/map_area.h"

namespace kolv {
namespace {

// Crater words: class 0 = 0x40.., class 1 = 0x50.., class 2 = 0x8060.. (flagged).
constexpr u16 crater_word(u32 index) {
  // Eight words to a class. Index 10 is the third word of class 1, 0x52, and index 16 the first of
  // class 2, 0x8060, whose top bit is the flag stored in the terrain byte.
  return index < 8 ? 0x40 + index : index < 16 ? 0x50 + index - 8 : 0x8060 + index - 16;
}
// Block words of class n, variant v, corner k.
constexpr u16 block_word(u32 n, u32 v, u32 k) { return static_cast<u16>(0x0090 + 16 * n + 4 * v + k); }
// Layer-1 bytes of plain tiles and their classes.
constexpr u8 class0_tile = 5, class1_tile = 6, class2_tile = 7, no_crater_tile = 8, class3_tile = 9;

// Runs the crater routines on a map whose tile tables are filled with recognizable words, so a
// result shows which class, variant and corner was chosen. The random source is fixed, which makes
// each choice repeatable.
template <class L>
class Craters : public testing::ReleaseHarness<L> {
 protected:
  // The next random result. The tests that depend on the choice set it themselves; 5 serves the
  // rest.
  u32 random_value = 5;
  void SetUp() override {
    this->stub(L::random_next, {.body = [this](CpuState& c) { c.eax = random_value; },
                                .kept = testing::kept_registers::all & ~testing::kept_registers::eax});
    this->stub(L::spawn_tile_debris);
    for (u32 i = 0; i < 24; ++i) this->set_word(L::crater_tiles + 2 * i, crater_word(i));
    // A class takes 16 bytes, a variant 8 and a corner 2. Class 2, variant 1, corner 3 lies at
    // offset 32 + 8 + 6 = 46 and holds 0xB7.
    for (u32 n = 0; n < 3; ++n)
      for (u32 v = 0; v < 2; ++v)
        for (u32 k = 0; k < 4; ++k) this->set_word(L::crater_block_tiles + 16 * n + 8 * v + 2 * k, block_word(n, v, k));
    // The class 255 stands for a tile that takes no crater. The 496 entries cover every tile byte
    // in both halves, since 240 + 255 = 495.
    for (u32 t = 0; t < 496; ++t) this->set_byte(L::tile_crater_class + t, 255);
    // Flagged tiles are looked up 240 entries further on, so plain tile 5 is entry 5 and its
    // flagged form entry 245. Both get the same class here. The crater words have classes too,
    // because the merge is given one even for a cell that is already a crater.
    for (const u32 flagged : {0u, 240u}) {
      this->set_byte(L::tile_crater_class + flagged + class0_tile, 0);
      this->set_byte(L::tile_crater_class + flagged + class1_tile, 1);
      this->set_byte(L::tile_crater_class + flagged + class2_tile, 2);
      this->set_byte(L::tile_crater_class + flagged + class3_tile, 3);
      for (u32 i = 0; i < 24; ++i)
        this->set_byte(L::tile_crater_class + flagged + (crater_word(i) & 0xFF), i < 8 ? 0 : i < 16 ? 1 : 2);
    }
  }
  // The address of the cell's terrain byte, row by row. The tile byte of the same cell lies
  // exactly MAP_LAYER_SIZE lower, and the routines get both from this one address.
  static constexpr u32 cell(u32 column, u32 row) { return terrain_layer<L>() + row * MAP_COLUMNS + column; }
  // A word is split over two layers: its low byte is the tile, and its top bit shares the terrain
  // byte with the 7-bit code. Word 0x8060 with code 7 is stored as 0x60 and 0x87.
  void set_tile(u32 at, u16 word, u8 code = 0) {
    this->set_byte(at - MAP_LAYER_SIZE, word & 0xFF);
    this->set_byte(at, (word >> 8 & 0x80) | code);
  }
  // Joins the two halves again and leaves the code out, so a test can check tile and code
  // separately.
  u16 tile(u32 at) { return static_cast<u16>(this->byte(at - MAP_LAYER_SIZE) | (this->byte(at) & 0x80) << 8); }
  u8 code(u32 at) { return this->byte(at) & 0x7F; }
  // Runs an entry on the cell; every register comes back.
  void crater(recomp::Routine entry, u32 at) {
    this->t.poison_registers();
    this->t.c.edi = at;
    const CpuState before = this->t.c;
    this->run(entry);
    this->expect_registers_kept(before);
  }
  // The cells that threw debris, in call order, taken from ESI.
  std::vector<u32> debris_cells() {
    std::vector<u32> out;
    for (const auto& k : this->calls_of(L::spawn_tile_debris)) out.push_back(k.esi);
    return out;
  }
};
TYPED_TEST_SUITE(Craters, testing::Releases);

TYPED_TEST(Craters, BareGroundShowsACraterOfItsClassAndTurnsToRubble) {
  using L = TypeParam;
  struct Case {
    u8 tile;
    bool flagged;
    u32 random;
    u16 word;
  };
  // The low three bits of the random value pick one of the eight words of the class: 0x0F gives 7,
  // and 8 gives 0, hence word 16 for class 2. The flag of the new word comes from its class, so
  // the flagged class 0 tile turns into an unflagged crater.
  const Case cases[] = {{class0_tile, false, 5, crater_word(5)},
                        {class0_tile, true, 0x0F, crater_word(7)},
                        {class1_tile, false, 2, crater_word(10)},
                        {class2_tile, true, 8, crater_word(16)}};
  const u32 p = TestFixture::cell(40, 50);
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->set_tile(p, k.tile | (k.flagged ? 0x8000 : 0), 0);
    this->random_value = k.random;
    this->crater(L::crater_tile_to_rubble, p);
    EXPECT_EQ(this->tile(p), k.word) << int{k.tile};
    EXPECT_EQ(this->code(p), TERRAIN_RUBBLE);
    EXPECT_EQ(this->get(L::crater_tile_flag), k.flagged ? 0x80 : 0);
    // The merge is not stubbed here. A block written by it would replace the word and add more
    // debris, so a single entry also shows that no merge took place.
    EXPECT_EQ(this->debris_cells(), std::vector<u32>{p});
    EXPECT_EQ(this->calls_of(L::random_next).size(), 1u);
  }
}

TYPED_TEST(Craters, CellsThatCannotTakeACraterAreLeftButStillMerge) {
  using L = TypeParam;
  const u32 inside = TestFixture::cell(40, 50);
  struct Case {
    u32 at;
    u16 word;
    u8 merge_class;  // DL at the merge
  };
  // Two kinds of refusal: a class outside 0 to 2, and a tile that is already a small crater
  // although its class would do. In both the class from the table is still handed to the merge.
  const Case cases[] = {{inside, no_crater_tile, 255},
                        {inside, class3_tile, 3},
                        {inside, crater_word(12), 1},     // already a small crater
                        {inside, crater_word(3), 0}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->stub(L::merge_crater_block);
    // Code 9 is not what a new crater leaves behind, so finding it again proves that the terrain
    // byte was not rewritten.
    this->set_tile(k.at, k.word, 9);
    this->crater(L::crater_tile_to_rubble, k.at);
    EXPECT_EQ(this->tile(k.at), k.word);
    EXPECT_EQ(this->code(k.at), 9u);
    // A refused cell must not draw a random number.
    EXPECT_TRUE(this->calls_of(L::random_next).empty());
    const auto merges = this->calls_of(L::merge_crater_block);
    ASSERT_EQ(merges.size(), 1u);
    EXPECT_EQ(merges[0].esi, k.at);
    EXPECT_EQ(merges[0].edx & 0xFF, k.merge_class);
  }
}

TYPED_TEST(Craters, CellsOutsideTheTerrainLayerAreNeverWritten) {
  using L = TypeParam;
  // Below the last row (the probes of an impact at the bottom edge, or a
  // negative x) lie globals; their "layer 1" is the last row of layer 2.
  const u32 outside = terrain_layer<L>() + MAP_LAYER_SIZE + 5;
  for (const recomp::Routine entry : {L::crater_tile_to_rubble, L::crater_terrain7_tile}) {
    // With code 7 this tile is just what crater_terrain7_tile accepts inside the map, so only the
    // cell's position can stop the write.
    this->set_byte(outside - MAP_LAYER_SIZE, class2_tile);
    this->set_byte(outside, 0x07);
    this->crater(entry, outside);
    EXPECT_EQ(this->byte(outside - MAP_LAYER_SIZE), class2_tile);
    EXPECT_EQ(this->byte(outside), 0x07);
  }
  // The merge writes no block cell outside either: a crater in the top row
  // merging with the block above it.
  this->put(L::impact_strength, 0);
  const u32 top = TestFixture::cell(10, 0);
  const u32 above = top - MAP_COLUMNS;  // in layer 1's last row
  this->set_byte(above - MAP_LAYER_SIZE, 0x33);
  this->set_byte(above, 0x44);
  // The block's top left cell is one row above the map. Its upper two cells must be skipped and
  // its lower two still written, with corners 2 and 3; random value 5 is odd and picks variant 1.
  this->t.c.edi = above;
  this->run(L::write_crater_block);
  EXPECT_EQ(this->byte(above - MAP_LAYER_SIZE), 0x33);
  EXPECT_EQ(this->byte(above), 0x44);
  EXPECT_EQ(this->tile(top), block_word(0, 1, 2));
  EXPECT_EQ(this->tile(top + 1), block_word(0, 1, 3));
}

TYPED_TEST(Craters, GroundOfCode7TakesOnlyClass2Craters) {
  using L = TypeParam;
  const u32 p = TestFixture::cell(40, 50);
  // A class-1 tile: nothing at all.
  this->set_tile(p, class1_tile, 7);
  this->crater(L::crater_terrain7_tile, p);
  EXPECT_EQ(this->tile(p), class1_tile);
  // The log would show a random draw or debris, so its being empty means the entry gave up before
  // either.
  EXPECT_TRUE(this->t.calls().empty());
  // A class-2 crater already there (flagged): nothing either.
  this->set_tile(p, crater_word(20), 7);
  this->crater(L::crater_terrain7_tile, p);
  EXPECT_TRUE(this->t.calls().empty());
  // A plain class-2 tile: one of the first four class-2 words, code 7 kept,
  // and the merge with DL = 7.
  this->stub(L::merge_crater_block);
  this->set_tile(p, class2_tile, 7);
  // Only two bits count here: 0x0E & 3 = 2, giving word 18. The three bits used on other ground
  // would give 6 and word 22.
  this->random_value = 0x0E;
  this->crater(L::crater_terrain7_tile, p);
  EXPECT_EQ(this->tile(p), crater_word(18));
  EXPECT_EQ(this->code(p), 7u);
  const auto merges = this->calls_of(L::merge_crater_block);
  ASSERT_EQ(merges.size(), 1u);
  EXPECT_EQ(merges[0].edx & 0xFF, 7u);
}

TYPED_TEST(Craters, TestsOfTheCraterWords) {
  using L = TypeParam;
  struct Case {
    u16 word;
    bool small, mergeable, class2;
  };
  // The small craters are words 0 to 15, but only 0 to 11 may merge. Class 2 is recognized by its
  // flag as well, so 0x60 without the flag fails all three tests.
  const Case cases[] = {{crater_word(0), true, true, false},   {crater_word(11), true, true, false},
                        {crater_word(12), true, false, false}, {crater_word(15), true, false, false},
                        {crater_word(16), false, false, true}, {crater_word(23), false, false, true},
                        {crater_word(16) & 0xFF, false, false, false},  // unflagged
                        {class0_tile, false, false, false}};
  const u32 p = TestFixture::cell(3, 3);
  for (const Case& k : cases) {
    this->set_tile(p, k.word, 0);
    const std::pair<recomp::Routine, bool> tests[] = {
        {L::is_crater_tile_16, k.small}, {L::is_mergeable_crater_tile, k.mergeable}, {L::is_class2_crater_tile, k.class2}};
    for (const auto& [entry, expected] : tests) {
      this->t.c.edi = p;
      this->run(entry);
      // Each test answers in carry.
      EXPECT_EQ(this->t.c.cf, expected) << std::hex << k.word << " at " << entry.address;
    }
  }
}

TYPED_TEST(Craters, MergeTakesTheFirstQualifyingBlock) {
  using L = TypeParam;
  const u32 p = TestFixture::cell(40, 50);
  const u16 m = crater_word(2);  // mergeable
  // Offset 1 can mean none, because a block that contains P can start only at -r, 0, -1 or -r - 1.
  struct Case {
    std::vector<i32> mergeable;  // offsets from P besides P
    i32 top_left;                // of the block written; 1 = none
  };
  const i32 r = MAP_COLUMNS;
  // The squares are tried in the order above-right, below-right, below-left, above-left. Each of
  // the first three rows names the one that comes first, and row 3 has both left squares complete.
  // Row 5 has all four direct neighbours but no diagonal one.
  const Case cases[] = {{{1, 1 - r, -r, r, r + 1}, -r},         // above-right before below-right
                        {{r, r + 1, 1}, 0},
                        {{r, r - 1, -1, -r, -r - 1}, -1},
                        {{-1, -r, -r - 1}, -r - 1},
                        {{1, -r, r, -1}, 1},                    // no square
                        {{1, 1 - r, -r}, 1}};                   // P itself not mergeable (below)
  for (u32 i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    this->t.forget_calls();
    // Clears all nine cells, so that craters of the row before cannot complete a square.
    for (i32 dy = -1; dy <= 1; ++dy)
      for (i32 dx = -1; dx <= 1; ++dx) this->set_tile(p + static_cast<u32>(dy * r + dx), class0_tile, 0);
    // In the last row the other three cells of the above-right square are ready and P is not, so P
    // must be tested as well.
    this->set_tile(p, i == std::size(cases) - 1 ? class0_tile : m, 0);
    for (const i32 o : k.mergeable) this->set_tile(p + static_cast<u32>(o), m, 0);
    this->stub(L::write_crater_block);
    this->t.c.esi = p;
    this->t.c.edi = 0x1234;
    recomp::set_dl(this->t.c, 1);
    this->run(L::merge_crater_block);
    EXPECT_EQ(this->t.c.esi, p);
    EXPECT_EQ(this->t.c.edi, 0x1234u);
    const auto writes = this->calls_of(L::write_crater_block);
    ASSERT_EQ(writes.size(), k.top_left == 1 ? 0u : 1u) << i;
    if (!writes.empty()) {
      EXPECT_EQ(writes[0].edi, p + static_cast<u32>(k.top_left)) << i;
      // The class arrives in DL and is passed on through the low byte of this global, where
      // write_crater_block looks for it.
      EXPECT_EQ(this->byte(L::impact_strength.address), 1u);
    }
  }
}

TYPED_TEST(Craters, BlockPatternTakesARandomVariant) {
  using L = TypeParam;
  const u32 q = TestFixture::cell(20, 30);
  const u32 cells[] = {q, q + 1, q + MAP_COLUMNS, q + MAP_COLUMNS + 1};
  struct Case {
    u8 n;
    u32 random;
    u8 q_code;
    bool written, hook;
  };
  // The lowest random bit picks the variant: 2 gives variant 0 and 3 gives variant 1. The first
  // two rows differ in class and also in the first cell's code, and only the first calls the hook.
  const Case cases[] = {{0, 2, 0x41, true, true}, {1, 3, 0x01, true, false}, {2, 0, 0x01, false, false}};
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->stub(L::crater_block_hook);
    for (const u32 at : cells) this->set_tile(at, class0_tile, 0x01);
    // Only the first cell gets the special code; the other three keep 0x01.
    this->set_byte(q, k.q_code);
    this->put(L::impact_strength, k.n);
    this->random_value = k.random;
    this->t.c.edi = q;
    this->t.c.esi = 0x5555;
    this->run(L::write_crater_block);
    EXPECT_EQ(this->t.c.esi, 0x5555u);
    if (!k.written) {
      // The refusal comes before the random draw, which would otherwise be in the log.
      EXPECT_TRUE(this->t.calls().empty());
      EXPECT_EQ(this->tile(q), class0_tile);
      continue;
    }
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(this->tile(cells[i]), block_word(k.n, k.random & 1, i)) << i;
      // The new bits are added to the old code and do not replace it: 0x41 becomes 0x57 and 0x01
      // becomes 0x17.
      EXPECT_EQ(this->code(cells[i]), (i == 0 ? k.q_code : 0x01) | 0x16) << i;
    }
    // Debris is thrown four times, each time from the block's first cell and not from the cell
    // just written.
    EXPECT_EQ(this->debris_cells(), (std::vector<u32>{q, q, q, q}));
    EXPECT_EQ(this->calls_of(L::crater_block_hook).size(), k.hook ? 4u : 0u);
  }
}

// The list search is run on the DOS release alone, so it needs neither the typed suite nor the
// tile tables.
class CraterList : public testing::ReleaseHarness<Dos> {};

TEST_F(CraterList, FindByteInList) {
  auto& h = *this;
  const u32 list = 0x00300000;
  // 255 ends the list. The 9 behind it is there to show that a search does not run on past the
  // end.
  const u8 bytes[] = {4, 9, 17, 255, 9};
  for (u32 i = 0; i < std::size(bytes); ++i) h.set_byte(list + i, bytes[i]);
  struct Case {
    u8 wanted;
    bool found;
    u32 after;
  };
  // ESI ends one past the byte that stopped the search: 9 is found at index 1 and leaves 2, while
  // 3 stops at the terminator at index 3 and leaves 4. Carry is set when nothing was found.
  for (const Case& k : {Case{9, true, 2}, Case{4, true, 1}, Case{3, false, 4}}) {
    h.t.c.esi = list;
    recomp::set_bl(h.t.c, k.wanted);
    h.run(Dos::find_byte_in_list);
    EXPECT_EQ(h.t.c.cf, !k.found) << int{k.wanted};
    EXPECT_EQ(h.t.c.esi, list + k.after);
  }
}

}  // namespace
}  // namespace kolv
