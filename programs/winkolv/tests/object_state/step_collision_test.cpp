// The step test of mode-1 objects and the collision test by direction.
#include <vector>

#include "machine.h"
#include "object_actions/group_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

inline constexpr u32 table = 0x30000000;       // the current terrain table
inline constexpr u32 base_table = 0x30001000;  // the base terrain table
// The scripted run_sequence_step makes this table the current one, so that putting the entry table
// back can be told from never having changed it.
inline constexpr u32 other_table = 0x30002000;
inline constexpr u8 wall = 1;   // impassable: bit 7 of its table byte
// Nonzero but without bit 7. It does not block in the first two columns of a step up, yet it does
// in the extra column or row that a footprint off the grid reaches.
inline constexpr u8 brush = 2;  // a table byte of 0x01
// Offset of the object byte that picks its own entries in the terrain table. With 10 there, the
// entries opened for the test start at table + 10.
inline constexpr u32 CELL_CLASS = 97;
// Offset of an object byte that a free step clears. It stays set when the step is blocked or
// step_hold_flag is raised during the test.
inline constexpr u32 FLAG101 = 101;

struct Cell {
  u32 column, row;  // from the step point's cell
  u8 code;
};

// Harness for the step test with one object, record 1, whose current table knows a wall and brush.
// TestBody is defined so that the tests can create one directly for each case.
template <class L>
struct Steps : ReleaseHarness<L> {
  Steps() {
    this->set_dword(object() + ObjectRecord::step_table, table);
    this->set_dword(object() + ObjectRecord::terrain_table, base_table);
    this->set_byte(table + wall, 0x80);
    this->set_byte(table + brush, 0x01);
    this->set_byte(table + 0x7F, 0xFF);
    this->t.c.ebp = object();
  }
  void TestBody() override {}
  static constexpr u32 object() { return ReleaseHarness<L>::record(1); }
  // Cells are 16 units wide and a row holds 128 of them. For (0x100, 0x203) the row is 0x20 and
  // the column 0x10, which is 32 * 128 + 16 = 4112 bytes past the start of the map cells.
  static u32 cell_of(u16 px, u16 py) { return L::tile_map + 0x4000 + (py >> 4) * 128u + (px >> 4); }
  // The step point and the object both at (px, py), with the cells given
  // around the point's cell (codes with bit 7 set to show it is masked off).
  void place(u16 px, u16 py, const std::vector<Cell>& cells) {
    put(this->t.c, L::step_point_x, px);
    put(this->t.c, L::step_point_y, py);
    this->set_word(object() + ObjectRecord::x, px);
    this->set_word(object() + ObjectRecord::y, py);
    for (const Cell& k : cells) this->set_byte(cell_of(px, py) + k.row * 128 + k.column, 0x80 | k.code);
  }
  // Runs the test for a step and returns its CF, set when blocked. Along the way it checks that
  // EDX, ESI, EBP and the upper 24 bits of ECX survive, because CL alone carries the result.
  bool step(i8 dx, i8 dy) {
    // DL is the horizontal step and DH the vertical one. The casts keep a negative step inside its
    // byte: dx 1 and dy -1 give 0xDDDDFF01.
    this->t.c.edx = 0xDDDD0000u | static_cast<u8>(dy) << 8 | static_cast<u8>(dx);
    this->t.c.ecx = 0xCCCCCCCC;
    this->t.c.esi = 0x5;
    // Leftovers that the routine has to clear: the cases expect 0 for an axis that is not blocked.
    put(this->t.c, L::blocking_cell_x, 0x77);
    put(this->t.c, L::blocking_cell_y, 0x77);
    this->run(L::test_step_collision);
    EXPECT_EQ(this->t.c.edx, 0xDDDD0000u | static_cast<u8>(dy) << 8 | static_cast<u8>(dx));
    EXPECT_EQ(this->t.c.esi, 0x5u);
    EXPECT_EQ(this->t.c.ebp, object());
    EXPECT_EQ(this->t.c.ecx >> 8, 0xCCCCCCu);
    return this->t.c.cf;
  }
};

template <class L>
class StepCollision : public Steps<L> {};

TYPED_TEST_SUITE(StepCollision, Releases);

// One axis at a time. A blocked step also moves the object back to the grid, as from y 0x203 to
// 0x208 going up and from 0x205 to 0x200 going down. The step point itself stays where it was.
TYPED_TEST(StepCollision, StraightStepsTestTheCellsTheyEnter) {
  using L = TypeParam;
  struct Case {
    const char* what;
    i8 dx, dy;
    u16 px, py;
    std::vector<Cell> cells;
    bool blocked;
    u16 x, y;          // the object afterwards
    // Row * 128 + column, so the cell two rows down and two columns across is 258.
    u32 cell_offset;   // of the blocking cell from the point's cell
  };
  // The neighbours matter at certain positions within a tile. Going right from x 0x1A3 enters
  // column 2, but from 0x1A0 or 0x1A8 nothing is tested, and going left the wall counts at 0x1A9
  // and not at 0x1A3. A third column is included when x is off the grid, as at 0x101, and a lowest
  // row when y is, as at 0x204.
  const Case cases[] = {
      {"no step", 0, 0, 0x100, 0x203, {{0, 0, wall}}, false, 0x100, 0x203, 0},
      {"up, on the half tile", 0, -1, 0x105, 0x208, {{0, 0, wall}, {2, 0, brush}}, false, 0x105, 0x208, 0},
      {"up into a wall", 0, -1, 0x100, 0x203, {{0, 0, wall}}, true, 0x100, 0x208, 0},
      {"up, second column", 0, -1, 0x100, 0x203, {{1, 0, wall}}, true, 0x100, 0x208, 1},
      {"up, brush in the first columns", 0, -1, 0x105, 0x203, {{0, 0, brush}, {1, 0, brush}}, false, 0x105, 0x203, 0},
      {"up, third column on the grid", 0, -1, 0x100, 0x203, {{2, 0, brush}}, false, 0x100, 0x203, 0},
      {"up, third column off the grid", 0, -1, 0x105, 0x203, {{2, 0, brush}}, true, 0x105, 0x208, 2},
      {"down on the grid", 0, 1, 0x100, 0x200, {{0, 2, wall}}, false, 0x100, 0x200, 0},
      {"down into a wall", 0, 1, 0x100, 0x205, {{0, 2, wall}}, true, 0x100, 0x200, 256},
      {"down, third column", 0, 1, 0x101, 0x205, {{2, 2, brush}}, true, 0x101, 0x200, 258},
      {"right into a wall", 1, 0, 0x1A3, 0x200, {{2, 1, wall}}, true, 0x1A0, 0x200, 130},
      {"right, on the half tile", 1, 0, 0x1A8, 0x200, {{2, 1, wall}}, false, 0x1A8, 0x200, 0},
      {"right, on the tile", 1, 0, 0x1A0, 0x200, {{2, 1, wall}}, false, 0x1A0, 0x200, 0},
      {"right, upper row", 1, 0, 0x1A3, 0x200, {{2, 0, wall}}, true, 0x1A0, 0x200, 2},
      {"right, upper row skipped", 1, 0, 0x1A3, 0x208, {{2, 0, wall}}, false, 0x1A3, 0x208, 0},
      {"right, lowest row", 1, 0, 0x1A3, 0x204, {{2, 2, brush}}, true, 0x1A0, 0x204, 258},
      {"left into a wall", -1, 0, 0x1A9, 0x200, {{0, 1, wall}}, true, 0x1A0, 0x200, 128},
      {"left, first half", -1, 0, 0x1A3, 0x200, {{0, 1, wall}}, false, 0x1A3, 0x200, 0},
      {"left, lowest row on the grid", -1, 0, 0x1A9, 0x200, {{0, 2, brush}}, false, 0x1A9, 0x200, 0},
      {"left, lowest row", -1, 0, 0x1A9, 0x204, {{0, 2, brush}}, true, 0x1A0, 0x204, 256},
  };
  for (const Case& k : cases) {
    Steps<L> h;
    h.place(k.px, k.py, k.cells);
    EXPECT_EQ(h.step(k.dx, k.dy), k.blocked) << k.what;
    EXPECT_EQ(h.word(h.object() + ObjectRecord::x), k.x) << k.what;
    EXPECT_EQ(h.word(h.object() + ObjectRecord::y), k.y) << k.what;
    EXPECT_EQ(get(h.t.c, L::step_point_x), k.px) << k.what;
    // EBX comes back with the address of the current table, blocked or not.
    EXPECT_EQ(h.t.c.ebx, table) << k.what;
    const u32 cell = Steps<L>::cell_of(k.px, k.py);
    // The bit of the axis in CL: 1 for horizontal and 2 for vertical. The same choice decides
    // which of the two blocking_cell variables receives the cell's address.
    const u32 axis = k.dx != 0 ? 1 : 2;
    EXPECT_EQ(h.t.c.ecx & 0xFF, k.blocked ? axis : 0u) << k.what;
    EXPECT_EQ(get(h.t.c, L::blocking_cell_x), k.blocked && axis == 1 ? cell + k.cell_offset : 0u) << k.what;
    EXPECT_EQ(get(h.t.c, L::blocking_cell_y), k.blocked && axis == 2 ? cell + k.cell_offset : 0u) << k.what;
    // EDI is checked for a blocked step alone; for a free one the test leaves its value open.
    if (k.blocked) {
      EXPECT_EQ(h.t.c.edi, cell + k.cell_offset) << k.what;
    }
  }
}

TYPED_TEST(StepCollision, DiagonalStepsTestBothAxesAndKeepThePosition) {
  using L = TypeParam;
  struct Case {
    i8 dx, dy;
    std::vector<Cell> cells;
    // The axis bits together: a wall to the right and one above give 1 | 2 = 3.
    u32 axes;
  };
  const Case cases[] = {
      {1, -1, {{2, 1, wall}, {0, 0, wall}}, 3},
      {1, 1, {{2, 1, wall}}, 1},
      {-1, 1, {{1, 2, wall}}, 2},
      {-1, -1, {}, 0},
  };
  for (const Case& k : cases) {
    Steps<L> h;
    h.place(0x1A3, 0x205, k.cells);
    // A step left tests its cells from the second half of a tile, so x moves to 0x1A9. Both
    // positions lie in column 0x1A, and the walls land on the same cells as before.
    if (k.dx < 0) h.place(0x1A9, 0x205, k.cells);
    const u16 x = h.word(h.object() + ObjectRecord::x);
    EXPECT_EQ(h.step(k.dx, k.dy), k.axes != 0) << int(k.dx) << "," << int(k.dy);
    EXPECT_EQ(h.t.c.ecx & 0xFF, k.axes);
    // Unlike a straight step, a blocked diagonal one does not move the object back to the grid,
    // even when a single axis is blocked.
    EXPECT_EQ(h.word(h.object() + ObjectRecord::x), x);
    EXPECT_EQ(h.word(h.object() + ObjectRecord::y), 0x205);
  }
}

// The direction entries skip what the full test does first, so the caller supplies the table in
// EBX, the point's cell in EDI and the axis bits so far in CL. Nothing is cleared: CL goes from 1
// to 3, and the 0x99 of the other axis stays.
TYPED_TEST(StepCollision, TheDirectionEntriesAddToWhatTheyAreGiven) {
  using L = TypeParam;
  this->place(0x100, 0x203, {{0, 0, wall}});
  put(this->t.c, L::blocking_cell_x, 0x99);
  this->t.c.ebx = table;
  this->t.c.edi = Steps<L>::cell_of(0x100, 0x203);
  this->t.c.ecx = 0x01;
  // The snap follows the sign in DH and not the entry that was called. The upward entry would
  // otherwise take y from 0x203 to 0x208, but here it goes to 0x200.
  this->t.c.edx = 0x0100;  // DH positive: the snap of a step down
  this->run(L::test_step_collision_up);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ecx, 0x03u);
  EXPECT_EQ(get(this->t.c, L::blocking_cell_x), 0x99u);
  EXPECT_EQ(this->word(this->object() + ObjectRecord::y), 0x200);

  // An entry whose test finds the way free leaves CL as it was.
  this->t.c.ecx = 0x02;
  // Set again before each entry, because the run before may have moved EDI to another cell.
  this->t.c.edi = Steps<L>::cell_of(0x100, 0x203);
  this->run(L::test_step_collision_left);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ecx, 0x02u);
  for (const recomp::Routine r : {L::test_step_collision_down, L::test_step_collision_right}) {
    this->t.c.edi = Steps<L>::cell_of(0x100, 0x203);
    this->run(r);
    EXPECT_FALSE(this->t.c.cf);
  }
}

// Scripts the three callees of test_mode1_object_step. The collision stub notes what the routine
// has prepared by the time it is called, since the tables and positions are put back before the
// return and cannot be seen afterwards.
template <class L>
struct ModeOneStep : Steps<L> {
  ModeOneStep() {
    const u32 o = this->object();
    this->set_byte(o + CELL_CLASS, 10);
    this->set_byte(o + FLAG101, 1);
    this->set_byte(o + ObjectRecord::group_index, 5);
    // Entry 66 differs in the three tables, 0x42, 0x43 and 0x44, so a value restored to the wrong
    // table shows.
    this->set_byte(table + 66, 0x42);
    this->set_byte(base_table + 66, 0x43);
    put(this->t.c, L::sequence_step_flag, 1);
    // Raised beforehand to show that the routine lowers it before the test; otherwise a free step
    // would not clear the byte at FLAG101.
    put(this->t.c, L::step_hold_flag, 1);
    this->place(300, 400, {});
    this->stub(L::run_sequence_step, {.body =
                                          [this](CpuState& c) {
                                            c.cf = sequence_carry;
                                            // The table changes in the middle of the routine,
                                            // which must therefore read the object's table again
                                            // after this call and still put the first one back at
                                            // the end.
                                            wr32(c, this->object() + ObjectRecord::step_table, other_table);
                                            wr8(c, other_table + 66, 0x44);
                                          },
                                      .kept = kept::edx | kept::esi | kept::ebp});
    this->stub(L::is_type_zero_structure_at_point, {.body = [this](CpuState& c) { c.cf = on_structure; },
                                                    .kept = kept::none});
    this->stub(L::test_step_collision, {.body =
                                            [this](CpuState& c) {
                                              const u32 o = this->object();
                                              seen_point = {get(c, L::step_point_x), get(c, L::step_point_y)};
                                              seen_position = {recomp::rd16(c, o + ObjectRecord::x),
                                                               recomp::rd16(c, o + ObjectRecord::y)};
                                              // The five entries, counted from the object's class,
                                              // must all be 0 during the test. Summing them leaves
                                              // 0 only if each one is.
                                              for (const u32 e : {0u, 45u, 53u, 54u, 55u})
                                                seen_cleared += recomp::rd8(c, other_table + 10 + e);
                                              seen_shared = {recomp::rd8(c, other_table + 66),
                                                             recomp::rd8(c, base_table + 66)};
                                              // Imitates the snap of a blocked step, made while
                                              // the position is still shifted.
                                              if (blocked) recomp::wr16(c, o + ObjectRecord::x, 0x120);
                                              if (hold) put(c, L::step_hold_flag, 1);
                                              c.cf = blocked;
                                            },
                                        .kept = kept::edx | kept::esi | kept::ebp});
  }
  // The stubs read these when they are called, so a test can set them after construction.
  bool sequence_carry = false;
  bool on_structure = false;
  bool blocked = false;
  bool hold = false;
  std::vector<u32> seen_point, seen_position, seen_shared;
  u32 seen_cleared = 0;
};

TYPED_TEST(StepCollision, TheModeOneStepShiftsTheTestAndRestoresTheTables) {
  using L = TypeParam;
  struct Case {
    bool blocked, hold;
    u8 flag101;
  };
  const Case cases[] = {{false, false, 0}, {false, true, 1}, {true, false, 1}};
  for (const Case& k : cases) {
    ModeOneStep<L> h;
    const u32 o = h.object();
    // Neither 0 nor 255, so both changes show: the entries are cleared for the test and closed
    // with 255 afterwards, and the 7 does not come back.
    for (const u32 e : {0u, 45u, 53u, 54u, 55u}) h.set_byte(other_table + 10 + e, 7);
    h.blocked = k.blocked;
    h.hold = k.hold;
    h.t.c.edx = 0x0001;
    h.t.c.esi = 0x5;
    h.run(L::test_mode1_object_step);
    EXPECT_EQ(h.t.c.cf != 0, k.blocked);
    EXPECT_EQ(h.byte(o + FLAG101), k.flag101);
    EXPECT_EQ(get(h.t.c, L::sequence_step_flag), 0);
    // The test is made 7 to the left and 8 above: 300 - 7 = 293 and 400 - 8 = 392.
    EXPECT_EQ(h.seen_point, (std::vector<u32>{293, 392}));
    EXPECT_EQ(h.seen_position, (std::vector<u32>{293, 392}));
    EXPECT_EQ(h.seen_cleared, 0u);
    EXPECT_EQ(h.seen_shared, (std::vector<u32>{0x44, 0x43}));  // not touched without the carry
    EXPECT_EQ(h.dword(o + ObjectRecord::step_table), table);
    EXPECT_EQ(h.byte(other_table + 66), 0x44);
    EXPECT_EQ(h.byte(base_table + 66), 0x43);
    for (const u32 e : {0u, 45u, 53u, 54u, 55u}) EXPECT_EQ(h.byte(other_table + 10 + e), 255);
    EXPECT_EQ(get(h.t.c, L::step_point_x), 300);
    EXPECT_EQ(get(h.t.c, L::step_point_y), 400);
    // The routine adds the shift back instead of restoring the old x, so the snap to 0x120 ends as
    // 0x120 + 7 = 0x127.
    EXPECT_EQ(h.word(o + ObjectRecord::x), k.blocked ? 0x127 : 300);  // a snap stays, shifted back
    EXPECT_EQ(h.word(o + ObjectRecord::y), 400);
    EXPECT_EQ(h.calls_of(L::test_step_collision)[0].edx & 0xFFFF, 1u);
    EXPECT_EQ(h.t.c.edx, 1u);
    EXPECT_EQ(h.t.c.esi, 0x5u);
  }
}

TYPED_TEST(StepCollision, TheModeOneStepKeepsWhatItRestoresOnTheStack) {
  using L = TypeParam;
  ModeOneStep<L> h;
  h.run(L::test_mode1_object_step);
  const auto sequence = h.calls_of(L::run_sequence_step);
  const auto tests = h.calls_of(L::test_step_collision);
  ASSERT_EQ(sequence.size(), 1u);
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(sequence[0].arguments[0], table);  // the table on entry, its argument
  // Above the test's return address: the cleared entries' base, the base
  // table's shared entry and address, the current table's shared entry and
  // address, then the table on entry.
  const recomp::testing::StubCall& t = tests[0];
  // Five dwords are pushed between the two calls. The argument of run_sequence_step stays on the
  // stack above them, which makes it the sixth that the test sees.
  EXPECT_EQ(t.esp, sequence[0].esp - 20);
  EXPECT_EQ(t.arguments[0], other_table + 10);
  // Just the low byte of the saved entry is meaningful, so the rest of the dword is masked off.
  EXPECT_EQ(t.arguments[1] & 0xFF, 0x43u);
  EXPECT_EQ(t.arguments[2], base_table);
  EXPECT_EQ(t.arguments[3] & 0xFF, 0x44u);
  EXPECT_EQ(t.arguments[4], other_table);
  EXPECT_EQ(t.arguments[5], table);
  EXPECT_EQ(h.t.c.esp, recomp::testing::initial_stack_pointer);
}

// With the carry of run_sequence_step set, entry 66 of both tables is changed for the test: 0 if
// the group's point lies on such a structure, 255 if not. Without a group, index 255, or without a
// point, the structure test is skipped and the entry is 255.
TYPED_TEST(StepCollision, TheGroupsPointOnAStructureOpensTheSharedEntry) {
  using L = TypeParam;
  struct Case {
    u8 group_index, point_set;
    bool on_structure;
    u32 shared;
    bool tested;
  };
  const Case cases[] = {
      {5, 1, true, 0, true}, {5, 1, false, 255, true}, {5, 0, true, 255, false}, {255, 1, true, 255, false},
  };
  for (const Case& k : cases) {
    ModeOneStep<L> h;
    h.sequence_carry = true;
    h.on_structure = k.on_structure;
    h.set_byte(h.object() + ObjectRecord::group_index, k.group_index);
    // Filled in for group 5 in each case, so with index 255 the point is there but must not be
    // used.
    const u32 g = h.group(5);
    h.set_byte(g + 58, k.point_set);
    h.set_word(g + 44, 640);
    h.set_word(g + 46, 480);
    h.run(L::test_mode1_object_step);
    EXPECT_EQ(h.seen_shared, (std::vector<u32>{k.shared, k.shared})) << int(k.group_index) << int(k.point_set);
    const auto tests = h.calls_of(L::is_type_zero_structure_at_point);
    ASSERT_EQ(tests.size(), k.tested ? 1u : 0u);
    if (k.tested) {
      EXPECT_EQ(tests[0].eax, 640u);  // the upper halves 0
      EXPECT_EQ(tests[0].ebx, 480u);
    }
    // Whichever value the test saw, both tables get their own entry back.
    EXPECT_EQ(h.byte(other_table + 66), 0x44);
    EXPECT_EQ(h.byte(base_table + 66), 0x43);
  }
}

}  // namespace
}  // namespace kolv
