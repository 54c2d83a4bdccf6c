/*
 * Checks how a 15 by 15 grid of slot numbers becomes a table of offset words, one word per slot.
 * Each test writes slot numbers into guest memory, runs the routine and reads the table back: the
 * high byte of a word is the row shifted left, the low byte the column. Two tests hand over a
 * single grid through convert(); the last runs the routine that takes five grids, each with its
 * own shift.
 */
#include "../core_services/core_services_fixture.h"
#include "object_actions/group_records.h"

namespace kolv {
namespace {

constexpr u32 grid = 0x00640000;
constexpr u32 table = 0x00650000;
constexpr u32 cells = 225;

template <class L>
class Formations : public ReleaseHarness<L> {
 public:
  // Cell (row, column), each -7..7.
  static constexpr u32 cell(int row, int column) { return static_cast<u32>((row + 7) * 15 + column + 7); }
  // ESI comes back one past the last cell and ECX at 0, so a caller can go straight on to a grid
  // that follows directly.
  void convert(u32 at_grid, u8 shift) {
    this->put(L::current_row_shift, shift);
    auto& c = this->t.c;
    c.esi = at_grid;
    c.ebp = table;
    this->run(L::build_formation_offset_table);
    EXPECT_EQ(c.esi, at_grid + cells);
    EXPECT_EQ(c.ecx, 0u);
    EXPECT_EQ(c.ebp, table);
  }
};

TYPED_TEST_SUITE(Formations, Releases);

TYPED_TEST(Formations, OneCellGivesOneOffsetWord) {
  using F = Formations<TypeParam>;
  struct Case {
    int row, column;
    u8 slot, shift;
    u16 word;
  };
  // The row byte wraps at 8 bits: -7 << 1 is -14, or 0xF2, and a shift of 8 leaves 0. A shift of
  // 33 acts as 1, since x86 uses the low five bits of the count.
  const Case cases[] = {
      {0, 0, 1, 0, 0x0000},   {-7, -7, 20, 0, 0xF9F9}, {-7, -7, 20, 1, 0xF2F9}, {-7, -7, 1, 8, 0x00F9},
      {-7, -7, 1, 33, 0xF2F9}, {7, 7, 5, 0, 0x0707},   {7, -7, 3, 2, 0x1CF9},   {-1, 3, 9, 7, 0x8003},
  };
  for (const Case& k : cases) {
    recomp::fill_guest(this->t.c, grid, 0, cells);
    // Slots 1 to 20 own the first 40 bytes; the other 8 are a guard that must keep 0xAB.
    recomp::fill_guest(this->t.c, table, 0xAB, 48);
    this->set_byte(grid + F::cell(k.row, k.column), k.slot);
    this->convert(grid, k.shift);
    for (u32 w = 0; w < 24; ++w)
      EXPECT_EQ(this->word(table + 2 * w), w == k.slot - 1u ? k.word : 0xABAB)
          << k.row << "," << k.column << " slot " << int(k.slot) << " shift " << int(k.shift) << " word " << w;
  }
}

TYPED_TEST(Formations, LaterCellsWinAndNumbersPastTheTableAreSkipped) {
  using F = Formations<TypeParam>;
  recomp::fill_guest(this->t.c, grid, 0, cells);
  recomp::fill_guest(this->t.c, table, 0xAB, 48);
  this->set_byte(grid + F::cell(-2, 4), 6);
  this->set_byte(grid + F::cell(-2, 5), 6);   // same row, further right
  this->set_byte(grid + F::cell(3, -6), 2);
  this->set_byte(grid + F::cell(4, -7), 2);   // lower down
  for (const u8 outside : {21, 22, 127, 128, 255}) this->set_byte(grid + F::cell(0, outside % 7), outside);
  this->convert(grid, 0);
  EXPECT_EQ(this->word(table + 2 * 5), 0xFE05);
  EXPECT_EQ(this->word(table + 2 * 1), 0x04F9);
  for (u32 w = 0; w < 24; ++w) {
    if (w == 5 || w == 1) continue;
    EXPECT_EQ(this->word(table + 2 * w), 0xABAB) << w;
  }
}

TYPED_TEST(Formations, AllFiveFormationsTakeTheirOwnShift) {
  using L = TypeParam;
  using F = Formations<L>;
  recomp::fill_guest(this->t.c, L::formation_grid, 0, 5 * cells);
  // The two bytes past the fifth 40-byte table are a guard.
  recomp::fill_guest(this->t.c, L::formation_offsets, 0, 5 * 40 + 2);
  for (u32 i = 0; i < 5; ++i) {
    this->set_byte(L::formation_row_shift + i, i);
    this->set_byte(L::formation_grid + cells * i + F::cell(1, -1), i + 1);
  }
  this->run(L::build_formation_offsets);
  for (u32 i = 0; i < 5; ++i)
    for (u32 w = 0; w < 20; ++w)
      EXPECT_EQ(this->word(L::formation_offsets + 40 * i + 2 * w), w == i ? ((1u << i) << 8 | 0xFF) : 0u) << i;
  EXPECT_EQ(this->word(L::formation_offsets + 5 * 40), 0);
  EXPECT_EQ(this->get(L::current_row_shift), 4);
}

}  // namespace
}  // namespace kolv
