// The terrain step test over the real axis tests: a straight step keeps the
// move of its blocked axis, a diagonal step puts the object back and reports
// both axes.
#include <gtest/gtest.h>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

// Gives object 31 a pass table made up by the test, so that one terrain code blocks and the others
// pass. The real axis tests then run on top of it.
template <class L>
class SequencesPathsTerrainStep : public Sequences<L> {
 public:
  static constexpr u32 pass_table = 0x230000;
  static constexpr u8 wall = 20;
  static constexpr u32 o = Sequences<L>::object(31);
  static constexpr u32 cell(u32 col, u32 row) { return L::tile_map + 0x4000 + 128 * row + col; }
  SequencesPathsTerrainStep() {
    // The table has one byte for each terrain code: 0 lets the step through and 255 at code 20
    // blocks it.
    for (u32 k = 0; k < 68; ++k) this->set_byte(pass_table + k, 0);
    this->set_byte(pass_table + wall, 255);
    this->set_dword(o + F::pass_table, pass_table);
  }
};
TYPED_TEST_SUITE(SequencesPathsTerrainStep, Releases);

TYPED_TEST(SequencesPathsTerrainStep, StraightAndDiagonalBlocks) {
  using L = TypeParam;
  const u32 o = this->o;
  // The step point (0x103, 0x103) lies in cell (16, 16), overlapping the
  // cells to its right and below.
  struct Case {
    // The value in cl has bit 0 for a block in x and bit 1 for a block in y, so 3 means both.
    // block_x and block_y are the addresses of the blocking cells in the code layer, or 0.
    const char* name;
    u8 dl, dh;
    bool right_wall, below_wall;
    bool cf;
    u8 cl;
    u32 block_x, block_y;
    u16 x_after, y_after;
  };
  const u32 right = this->cell(17, 16), below = this->cell(16, 17);
  const Case cases[] = {
      {"straight right, blocked", 1, 0, true, false, true, 1, right, 0, 0x100, 0x107},
      {"straight down, blocked", 0, 0x7F, false, true, true, 2, 0, below, 0x105, 0x100},
      {"diagonal, both blocked", 0x7F, 1, true, true, true, 3, right, below, 0x105, 0x107},
      {"diagonal, only down blocked", 5, 9, false, true, true, 2, 0, below, 0x105, 0x107},
      {"diagonal, free", 1, 1, false, false, false, 0, 0, 0, 0x105, 0x107},
  };
  for (const Case& k : cases) {
    // Walls from the case before must go first. The cell at (17, 17) stays open throughout, so a
    // blocked diagonal comes from the right or lower neighbour.
    for (u32 c : {this->cell(16, 16), right, below, this->cell(17, 17)}) this->set_byte(c, 0);
    // Bit 7 is set on this wall alone, to show that it is ignored when the code is looked up.
    if (k.right_wall) this->set_byte(right, 0x80 | this->wall);
    if (k.below_wall) this->set_byte(below, this->wall);
    this->set_word(o + F::x, 0x105);
    this->set_word(o + F::y, 0x107);
    this->put(L::step_point_x, 0x103);
    this->put(L::step_point_y, 0x103);
    // Markers that have to be replaced by an address or by 0, also in the free case.
    this->put(L::step_block_cell_x, 0x5555u);
    this->put(L::step_block_cell_y, 0x6666u);
    this->t.c.ecx = 0xCCCCCCFF;
    this->t.c.edx = 0x12340000u | (k.dh << 8) | k.dl;
    this->run_on(L::test_terrain_step, o);
    EXPECT_EQ(this->t.c.cf, k.cf) << k.name;
    EXPECT_EQ(this->t.c.ecx & 0xFF, k.cl) << k.name;
    EXPECT_EQ(this->get(L::step_block_cell_x), k.block_x) << k.name;
    EXPECT_EQ(this->get(L::step_block_cell_y), k.block_y) << k.name;
    // A blocked straight step moves its own axis to 0x100, where cell 16 begins; the diagonal
    // cases end at the starting position.
    EXPECT_EQ(this->word(o + F::x), k.x_after) << k.name;
    EXPECT_EQ(this->word(o + F::y), k.y_after) << k.name;
    EXPECT_EQ(this->t.c.edx & 0xFFFF, (k.dh << 8) | k.dl) << k.name;
    EXPECT_EQ(this->t.c.ebx, this->pass_table) << k.name;
  }
}

}  // namespace
}  // namespace kolv
