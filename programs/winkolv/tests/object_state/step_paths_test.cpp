// The cells of the step test that the straight and diagonal steps reach
// less often: the second and third columns of a step down, the upper and
// lower rows of a step left, and the snap rule that the direction entries
// take from the caller's DL and DH.
#include <string>
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

inline constexpr u32 table = 0x30000000;  // the current terrain table
inline constexpr u8 wall = 1;             // table byte 0x80: impassable
inline constexpr u8 brush = 2;            // table byte 0x01: blocks only in the last cell

// Column and row stay within 0 to 2, the block that place() clears. A cell outside it would
// survive into the next case of a test that reuses one machine.
struct Cell {
  u32 column, row;  // from the step point's cell
  u8 code;
};

// Sets up one object record and a 3 by 3 patch of map cells. Tests that keep the fixture's machine
// over several cases call reset() and then place() each time, since a blocked step can move the
// record and leaves registers changed.
template <class L>
class StatePathsStep : public ReleaseHarness<L> {
 public:
  static constexpr u32 o = ReleaseHarness<L>::record(3);
  StatePathsStep() { reset(); }
  // The routine finds the object through EBP and the terrain table through the object's record, so
  // both links must be in place before any run.
  void reset() {
    this->set_dword(o + ObjectRecord::step_table, table);
    this->set_byte(table + wall, 0x80);
    this->set_byte(table + brush, 0x01);
    this->t.c.ebp = o;
  }
  // A cell is 16 pixels and a map row 128 cells, so (0x105, 0x203) is column 16 of row 32, or 32 *
  // 128 + 16 = 4112 bytes into the layer. The offsets expected below count from this cell as row *
  // 128 + column.
  static u32 cell_of(u16 px, u16 py) { return L::tile_map + 0x4000 + (py >> 4) * 128u + (px >> 4); }
  void place(u16 px, u16 py, const std::vector<Cell>& cells) {
    for (u32 r = 0; r < 3; ++r)
      for (u32 c = 0; c < 3; ++c) this->set_byte(cell_of(px, py) + r * 128 + c, 0);
    // The step point and the record's position start out equal. The checks can then tell a snapped
    // record from a step point that has to stay as it was.
    put(this->t.c, L::step_point_x, px);
    put(this->t.c, L::step_point_y, py);
    this->set_word(o + ObjectRecord::x, px);
    this->set_word(o + ObjectRecord::y, py);
    // Bit 7 is set on top of the code, yet a wall must still be found in table entry 1, so the
    // lookup has to drop that bit.
    for (const Cell& k : cells) this->set_byte(cell_of(px, py) + k.row * 128 + k.column, 0x80 | k.code);
  }
};
TYPED_TEST_SUITE(StatePathsStep, Releases);

TYPED_TEST(StatePathsStep, StraightStepsOverTheirOtherCells) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    const char* what;
    i8 dx, dy;
    u16 px, py;
    std::vector<Cell> cells;
    bool blocked;
    u16 x, y;
    // 0 is also a real offset, that of the point's own cell, as in "left, upper row". Only
    // `blocked` tells whether it counts.
    u32 cell_offset;
  };
  // Whether a third cell is tested depends on the other coordinate. With the wall at column 2, row
  // 2, a step down at x 0x100 lies on the grid and passes, while x 0x10F reaches into the third
  // column: it stops at 2 * 128 + 2 = 258 and y goes from 0x207 back to 0x200.
  const Case cases[] = {
      {"down, on the half tile", 0, 1, 0x105, 0x208, {{0, 2, wall}, {1, 2, wall}}, false, 0x105, 0x208, 0},
      {"down, second column", 0, 1, 0x100, 0x203, {{1, 2, wall}}, true, 0x100, 0x200, 257},
      {"down, brush in the first columns", 0, 1, 0x105, 0x203, {{0, 2, brush}, {1, 2, brush}}, false, 0x105, 0x203,
       0},
      {"down, third column on the grid", 0, 1, 0x100, 0x207, {{2, 2, wall}}, false, 0x100, 0x207, 0},
      {"down, wall in the third column", 0, 1, 0x10F, 0x207, {{2, 2, wall}}, true, 0x10F, 0x200, 258},
      {"down, the rows above are not read", 0, 1, 0x105, 0x203, {{0, 0, wall}, {0, 1, wall}}, false, 0x105, 0x203,
       0},
      {"up, snaps to the half tile", 0, -1, 0x105, 0x207, {{1, 0, wall}}, true, 0x105, 0x208, 1},
      {"up, the rows below are not read", 0, -1, 0x105, 0x203, {{0, 1, wall}, {0, 2, wall}}, false, 0x105, 0x203,
       0},
      {"left, upper row", -1, 0, 0x1A9, 0x200, {{0, 0, wall}}, true, 0x1A0, 0x200, 0},
      {"left, upper row skipped on the half tile", -1, 0, 0x1AF, 0x208, {{0, 0, wall}}, false, 0x1AF, 0x208, 0},
      {"left, brush in the middle row", -1, 0, 0x1A9, 0x204, {{0, 1, brush}, {0, 0, brush}}, false, 0x1A9, 0x204, 0},
      {"left, wall in the lowest row", -1, 0, 0x1AF, 0x20C, {{0, 2, wall}}, true, 0x1A0, 0x20C, 256},
      {"right, brush in the middle row", 1, 0, 0x1A3, 0x200, {{2, 1, brush}, {2, 0, brush}}, false, 0x1A3, 0x200, 0},
      {"right, lowest row on the grid", 1, 0, 0x1A3, 0x200, {{2, 2, wall}}, false, 0x1A3, 0x200, 0},
      {"right, snaps from the tile's first half", 1, 0, 0x1A7, 0x20C, {{2, 1, wall}}, true, 0x1A0, 0x20C, 130},
      {"right, the column behind is not read", 1, 0, 0x1A3, 0x204, {{0, 1, wall}, {1, 1, wall}}, false, 0x1A3, 0x204,
       0},
  };
  for (const Case& k : cases) {
    // A new machine for each case starts without the cells of the case before, so nothing is
    // cleared here.
    testing::Machine<L> h;
    h.set_dword(o + ObjectRecord::step_table, table);
    h.set_byte(table + wall, 0x80);
    h.set_byte(table + brush, 0x01);
    h.t.c.ebp = o;
    put(h.t.c, L::step_point_x, k.px);
    put(h.t.c, L::step_point_y, k.py);
    h.set_word(o + ObjectRecord::x, k.px);
    h.set_word(o + ObjectRecord::y, k.py);
    const u32 cell = TestFixture::cell_of(k.px, k.py);
    for (const Cell& c : k.cells) h.set_byte(cell + c.row * 128 + c.column, 0x80 | c.code);
    // Both fields start nonzero, so the 0 expected for an axis that is not blocked proves that the
    // routine clears them.
    put(h.t.c, L::blocking_cell_x, 0x55);
    put(h.t.c, L::blocking_cell_y, 0x55);
    // DL carries dx and DH dy. The casts to u8 come first because a negative i8 would otherwise be
    // sign-extended and overwrite the bits above its byte.
    h.t.c.edx = 0x12340000u | static_cast<u8>(k.dy) << 8 | static_cast<u8>(k.dx);
    // CL starts as junk: the result must replace 0x77 and keep the upper 24 bits.
    h.t.c.ecx = 0xABCDEF77;
    h.run(L::test_step_collision);
    EXPECT_EQ(h.t.c.cf != 0, k.blocked) << k.what;
    EXPECT_EQ(h.word(o + ObjectRecord::x), k.x) << k.what;
    EXPECT_EQ(h.word(o + ObjectRecord::y), k.y) << k.what;
    // Only the record snaps; the step point keeps the coordinates it was given.
    EXPECT_EQ(get(h.t.c, L::step_point_x), k.px) << k.what;
    EXPECT_EQ(get(h.t.c, L::step_point_y), k.py) << k.what;
    // CL reports the blocked axis as a bit, 1 for horizontal and 2 for vertical. Diagonal steps
    // can return both as 3.
    const u32 axis = k.dx != 0 ? 1 : 2;
    EXPECT_EQ(h.t.c.ecx, 0xABCDEF00u | (k.blocked ? axis : 0u)) << k.what;
    EXPECT_EQ(get(h.t.c, L::blocking_cell_x), k.blocked && axis == 1 ? cell + k.cell_offset : 0u) << k.what;
    EXPECT_EQ(get(h.t.c, L::blocking_cell_y), k.blocked && axis == 2 ? cell + k.cell_offset : 0u) << k.what;
    EXPECT_EQ(h.t.c.ebx, table) << k.what;
    // EDI is left on the cell that stopped the step. After a free step its value is not pinned
    // down.
    if (k.blocked) {
      EXPECT_EQ(h.t.c.edi, cell + k.cell_offset) << k.what;
    }
  }
}

// A diagonal step tests the vertical axis from the point's own cell again,
// whatever cell the horizontal test stopped at, and puts the position back.
TYPED_TEST(StatePathsStep, DiagonalStepsStartTheVerticalTestAtThePointsCell) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    i8 dx, dy;
    u16 px, py;
    std::vector<Cell> cells;
    u32 axes, x_offset, y_offset;
  };
  // In the first case the horizontal test stops at offset 128. Going on from there, the upper wall
  // one column to the right would come out as 129; the expected 1 shows the vertical test counting
  // from the point's cell.
  const Case cases[] = {
      {-1, -1, 0x1A9, 0x205, {{0, 1, wall}, {1, 0, wall}}, 3, 128, 1},
      {-1, 1, 0x1A9, 0x205, {{0, 1, wall}, {1, 2, wall}}, 3, 128, 257},
      {1, 1, 0x1A3, 0x205, {{2, 1, wall}, {0, 2, wall}}, 3, 130, 256},
      {-1, -1, 0x1A9, 0x205, {{1, 0, wall}}, 2, 0, 1},
      {1, -1, 0x1A3, 0x208, {{0, 0, wall}, {2, 1, wall}}, 1, 130, 0},  // up is free on the half tile
  };
  for (const Case& k : cases) {
    // All cases share the fixture's machine, so the registers, the record and the old walls have
    // to be set again before each run.
    this->reset();
    this->place(k.px, k.py, k.cells);
    put(this->t.c, L::blocking_cell_x, 0x55);
    put(this->t.c, L::blocking_cell_y, 0x55);
    this->t.c.edx = static_cast<u8>(k.dy) << 8 | static_cast<u8>(k.dx);
    this->run(L::test_step_collision);
    const u32 cell = TestFixture::cell_of(k.px, k.py);
    const std::string what = std::to_string(k.dx) + "," + std::to_string(k.dy) + " " + std::to_string(k.axes);
    EXPECT_EQ(this->t.c.cf != 0, k.axes != 0) << what;
    EXPECT_EQ(this->t.c.ecx & 0xFF, k.axes) << what;
    EXPECT_EQ(get(this->t.c, L::blocking_cell_x), (k.axes & 1) ? cell + k.x_offset : 0u) << what;
    EXPECT_EQ(get(this->t.c, L::blocking_cell_y), (k.axes & 2) ? cell + k.y_offset : 0u) << what;
    // Unlike a blocked straight step, this holds even when an axis is blocked: no snap remains in
    // the record.
    EXPECT_EQ(this->word(o + ObjectRecord::x), k.px) << what;
    EXPECT_EQ(this->word(o + ObjectRecord::y), k.py) << what;
    EXPECT_EQ(this->t.c.edx & 0xFFFF, static_cast<u32>(static_cast<u8>(k.dy) << 8 | static_cast<u8>(k.dx))) << what;
  }
}

// The direction entries block as their own direction does, but snap by the
// sign of the caller's DL (horizontal) or DH (vertical).
TYPED_TEST(StatePathsStep, DirectionEntriesSnapByTheCallersSigns) {
  using L = TypeParam;
  const u32 o = this->o;
  struct Case {
    recomp::Routine entry;
    u16 px, py;
    Cell cell;
    // The whole of DX: DL is the low byte and DH the high one, so 0xFF00 is a negative DH with DL
    // at 0.
    u16 dx_dh;
    u16 x, y;
    u32 cl, offset;
  };
  // The first two rows differ only in DH. The same wall stops both, but y 0x203 goes to 0x208 for
  // a negative DH and to 0x200 for 0. The last row puts brush in the third column, which is the
  // last cell at x 0x10F, so there it does block.
  const Case cases[] = {
      {L::test_step_collision_down, 0x105, 0x203, {0, 2, wall}, 0xFF00, 0x105, 0x208, 2, 256},
      {L::test_step_collision_down, 0x105, 0x203, {0, 2, wall}, 0x0000, 0x105, 0x200, 2, 256},
      {L::test_step_collision_right, 0x1A3, 0x203, {2, 1, wall}, 0x00FF, 0x1A0, 0x203, 1, 130},
      {L::test_step_collision_left, 0x1AF, 0x203, {0, 1, wall}, 0x0001, 0x1B0, 0x203, 1, 128},
      {L::test_step_collision_up, 0x10F, 0x207, {2, 0, brush}, 0x0000, 0x10F, 0x200, 2, 2},
  };
  for (const Case& k : cases) {
    this->reset();
    this->place(k.px, k.py, {k.cell});
    // The two marks differ so that the checks can show an entry writing its own axis's field and
    // leaving the other alone. The full step test clears both instead.
    put(this->t.c, L::blocking_cell_x, 0x55);
    put(this->t.c, L::blocking_cell_y, 0x66);
    // These entries are given the table in EBX and the point's cell in EDI, which the full step
    // test is not.
    this->t.c.ebx = table;
    this->t.c.edi = TestFixture::cell_of(k.px, k.py);
    this->t.c.ecx = 0x11111100;
    this->t.c.edx = k.dx_dh;
    this->run(k.entry);
    const std::string what = std::to_string(k.entry.address) + " " + std::to_string(k.dx_dh);
    EXPECT_TRUE(this->t.c.cf) << what;
    EXPECT_EQ(this->t.c.ecx, 0x11111100u | k.cl) << what;
    EXPECT_EQ(this->word(o + ObjectRecord::x), k.x) << what;
    EXPECT_EQ(this->word(o + ObjectRecord::y), k.y) << what;
    const u32 cell = TestFixture::cell_of(k.px, k.py) + k.offset;
    EXPECT_EQ(get(this->t.c, L::blocking_cell_x), k.cl == 1 ? cell : 0x55u) << what;
    EXPECT_EQ(get(this->t.c, L::blocking_cell_y), k.cl == 2 ? cell : 0x66u) << what;
  }
}

}  // namespace
}  // namespace kolv
