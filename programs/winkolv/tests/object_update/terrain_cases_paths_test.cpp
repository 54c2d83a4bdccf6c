// Further paths of the mode-1 step check and the 2 x 2 cell tests: the
// special code 66 by the sequence step and the group's halt, a sequence step
// that changes the tables, a stopped run's snap, and the up, left and
// diagonal tests of the footprint.
#include <gtest/gtest.h>

#include <vector>

#include "../object_state/machine.h"

namespace kolv::testing {
namespace {

// Exercises two routines separately. The mode-1 check runs with its sequence step and collision
// test stubbed, and the stub bodies record the tables and positions as the check has them in the
// middle of its work; the real collision test then runs alone over map cells laid out per case.
// Both take the object in EBP and answer in CF, with the blocked axes in CL. The tests that loop
// over cases build a fresh footprint machine for each one, while the two single-scenario tests use
// the fixture's own machine and so set the table pointers and EBP themselves.
inline constexpr u32 blocking_table = 0x30000000;
// The tables lie 0x1000 apart, so byte-indexed entries of one cannot overlap another and a write
// through the wrong pointer shows up.
inline constexpr u32 second_blocking_table = 0x30001000;
inline constexpr u32 terrain_table = 0x30002000;
inline constexpr u8 wall = 1;   // blocks a cell moved into
inline constexpr u8 brush = 2;  // blocks a cell only straddled
// Byte offsets: the first two into the object record, the GROUP_ ones into the group record.
inline constexpr u32 OCCUPANCY_CODE = 97, COUNTDOWN_101 = 101, GROUP_POINT_X = 44, GROUP_POINT_Y = 46,
                     GROUP_ACTION = 58;
inline constexpr u32 special_code = 66;

template <class L>
struct UpdatePathsFootprint : Machine<L> {
  static constexpr u32 o = ReleaseHarness<L>::record(2);
  static constexpr u32 layer2 = L::tile_map + 0x4000;
  UpdatePathsFootprint() {
    this->set_dword(o + ObjectRecord::step_table, blocking_table);
    this->set_dword(o + ObjectRecord::terrain_table, terrain_table);
    this->set_byte(blocking_table + wall, 0x80);
    this->set_byte(blocking_table + brush, 0x01);
    this->t.c.ebp = o;
  }
  // Cells are 16 units square, one byte each, 128 to a row. For (0x140, 0x234) that is row 35,
  // column 20, so byte 35 * 128 + 20 = 4500 of the layer.
  static constexpr u32 cell_of(u16 x, u16 y) { return layer2 + (y >> 4) * 128u + (x >> 4); }
  // Puts the step point and the object at the same place, so a later difference in the object's
  // position can only come from the snap.
  void corner(u16 x, u16 y) {
    put(this->t.c, L::step_point_x, x);
    put(this->t.c, L::step_point_y, y);
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
  }
};

template <class L>
class UpdatePathsTerrain : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(UpdatePathsTerrain, Releases);

// Code 66 during the test: as it was after a sequence step without carry;
// after one with carry, open only while the group is halted on a type-0
// structure, else blocking. Afterwards both entries are back.
TYPED_TEST(UpdatePathsTerrain, SpecialCodeDuringTheModeOneCheck) {
  using L = TypeParam;
  using H = UpdatePathsFootprint<L>;
  struct Case {
    const char* name;
    bool sequence_carry;
    u8 group_action;
    bool structure;
    u8 during;  // both entries during the test; 0xEE = as before
    bool structure_asked;
  };
  const Case cases[] = {
      {"sequence without carry", false, 1, true, 0xEE, false},
      {"halted on a type-0 structure", true, 1, true, 0, true},
      {"halted elsewhere", true, 1, false, 255, true},
      {"group not halted", true, 2, true, 255, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    H h;
    const u32 o = H::o;
    // The group record filled in below is found through this index; both must name group 6.
    h.set_byte(o + ObjectRecord::group_index, 6);
    const u32 group = h.group(6);
    h.set_byte(group + GROUP_ACTION, k.group_action);
    h.set_word(group + GROUP_POINT_X, 0x345);
    h.set_word(group + GROUP_POINT_Y, 0x456);
    h.set_byte(blocking_table + special_code, 0x12);
    h.set_byte(terrain_table + special_code, 0x34);
    // Code 10 owns entries 10, 55, 63, 64 and 65, which stops just short of special code 66, so
    // opening the object's own cells cannot disturb the entry under test.
    h.set_byte(o + OCCUPANCY_CODE, 10);
    h.corner(0x200, 0x300);
    h.stub(L::run_sequence_step, {.body = [&k](CpuState& c) { c.cf = k.sequence_carry; }});
    h.stub(L::is_type_zero_structure_at_point, {.body = [&k](CpuState& c) { c.cf = k.structure; }});
    // The entries are only changed while the collision test runs, so they have to be read inside
    // its stub; after the run they are already restored.
    std::vector<u8> seen;
    h.stub(L::test_step_collision, {.body = [&seen](CpuState& c) {
             seen = {recomp::rd8(c, blocking_table + special_code), recomp::rd8(c, terrain_table + special_code),
                     recomp::rd8(c, blocking_table + 10), recomp::rd8(c, blocking_table + 10 + 45),
                     recomp::rd8(c, blocking_table + 10 + 55)};
             c.cf = false;
           }});
    h.run(L::check_step_mode1_object);
    // 0xEE stands for the two differing start values, 0x12 and 0x34, which also shows that the
    // tables are not mixed up. The three zeros expected after them are the object's own entries,
    // open in every case.
    const u8 b = k.during == 0xEE ? 0x12 : k.during, t = k.during == 0xEE ? 0x34 : k.during;
    EXPECT_EQ(seen, (std::vector<u8>{b, t, 0, 0, 0}));
    const auto asked = h.calls_of(L::is_type_zero_structure_at_point);
    ASSERT_EQ(asked.size(), k.structure_asked ? 1u : 0u);
    if (k.structure_asked) {
      // The structure question is put for the group's point, not for the object's corner at
      // (0x200, 0x300).
      EXPECT_EQ(asked[0].eax, 0x345u);
      EXPECT_EQ(asked[0].ebx, 0x456u);
    }
    EXPECT_EQ(h.byte(blocking_table + special_code), 0x12);
    EXPECT_EQ(h.byte(terrain_table + special_code), 0x34);
    EXPECT_FALSE(h.t.c.cf);
  }
}

// A sequence step that hands the object another blocking table: the check
// works on that table and puts the object's first table pointer back.
TYPED_TEST(UpdatePathsTerrain, SequenceStepThatChangesTheBlockingTable) {
  using L = TypeParam;
  using H = UpdatePathsFootprint<L>;
  const u32 o = H::o;
  this->set_dword(o + ObjectRecord::step_table, blocking_table);
  this->set_dword(o + ObjectRecord::terrain_table, terrain_table);
  this->set_byte(o + OCCUPANCY_CODE, 20);
  this->set_byte(second_blocking_table + special_code, 0x56);
  // A marker in the first table: it must survive, since opening and closing now belong to the
  // second table.
  this->set_byte(blocking_table + 20, 0x11);
  this->stub(L::run_sequence_step, {.body = [](CpuState& c) {
               // The swap happens inside the sequence step, so the check has to read the table
               // pointer again afterwards, yet remember the earlier one to put back.
               recomp::wr32(c, H::o + ObjectRecord::step_table, second_blocking_table);
               c.cf = false;
             }});
  u32 table_seen = 0;
  this->stub(L::test_step_collision, {.body = [&table_seen](CpuState& c) {
               table_seen = recomp::rd32(c, H::o + ObjectRecord::step_table);
               EXPECT_EQ(recomp::rd8(c, second_blocking_table + 20), 0);
               c.cf = false;
             }});
  put(this->t.c, L::step_point_x, 0x200);
  put(this->t.c, L::step_point_y, 0x300);
  this->t.c.ebp = o;
  this->run(L::check_step_mode1_object);
  EXPECT_EQ(table_seen, second_blocking_table);
  EXPECT_EQ(this->dword(o + ObjectRecord::step_table), blocking_table);
  // The entries closed are 20, 65, 73, 74 and 75 of the second table, the one that was opened,
  // although the record points at the first table again by now.
  for (const u32 e : {0u, 45u, 53u, 54u, 55u}) EXPECT_EQ(this->byte(second_blocking_table + 20 + e), 255) << e;
  EXPECT_EQ(this->byte(second_blocking_table + special_code), 0x56);
  EXPECT_EQ(this->byte(blocking_table + 20), 0x11);
}

// The test sees the corner (position - (7, 8)); a stopped run keeps the
// test's snap shifted back, keeps byte +101 and reports the carry.
TYPED_TEST(UpdatePathsTerrain, StoppedModeOneRunKeepsTheSnapShiftedBack) {
  using L = TypeParam;
  using H = UpdatePathsFootprint<L>;
  const u32 o = H::o;
  this->set_dword(o + ObjectRecord::step_table, blocking_table);
  this->set_dword(o + ObjectRecord::terrain_table, terrain_table);
  this->set_byte(o + COUNTDOWN_101, 4);
  this->set_word(o + ObjectRecord::x, 0x209);
  this->set_word(o + ObjectRecord::y, 0x30C);
  put(this->t.c, L::step_point_x, 0x20B);
  put(this->t.c, L::step_point_y, 0x30D);
  this->stub(L::run_sequence_step, {.body = [](CpuState& c) { c.cf = false; }});
  std::vector<u16> seen;
  this->stub(L::test_step_collision, {.body = [&seen](CpuState& c) {
               // Point and object are both shifted: (0x20B, 0x30D) becomes (0x204, 0x305) and
               // (0x209, 0x30C) becomes (0x202, 0x304).
               seen = {get(c, L::step_point_x), get(c, L::step_point_y), recomp::rd16(c, H::o + ObjectRecord::x),
                       recomp::rd16(c, H::o + ObjectRecord::y)};
               // Only x is snapped. Adding the 7 back gives 0x207 rather than the old 0x209, while
               // y returns from 0x304 to 0x30C unchanged.
               recomp::wr16(c, H::o + ObjectRecord::x, 0x200);  // snapped
               recomp::set_cl(c, 1);
               c.cf = true;
             }});
  this->t.c.ebp = o;
  this->t.c.edx = 0x0102;
  this->run(L::check_step_mode1_object);
  EXPECT_EQ(seen, (std::vector<u16>{0x204, 0x305, 0x202, 0x304}));
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.ecx & 0xFF, 1u);
  EXPECT_EQ(this->word(o + ObjectRecord::x), 0x207);
  EXPECT_EQ(this->word(o + ObjectRecord::y), 0x30C);
  // The step point, unlike the object, comes back exactly as the caller set it.
  EXPECT_EQ(this->get(L::step_point_x), 0x20B);
  EXPECT_EQ(this->get(L::step_point_y), 0x30D);
  EXPECT_EQ(this->byte(o + COUNTDOWN_101), 4);
  const auto test = this->calls_of(L::test_step_collision);
  ASSERT_EQ(test.size(), 1u);
  // The step in DL and DH must reach the collision test unchanged, past the sequence step that
  // runs before it.
  EXPECT_EQ(test[0].edx & 0xFFFF, 0x0102u);
}

// The up and left tests, and the pairs of a diagonal run.
TYPED_TEST(UpdatePathsTerrain, UpLeftAndDiagonalFootprintTests) {
  using L = TypeParam;
  using H = UpdatePathsFootprint<L>;
  struct Code {
    u32 offset;
    u8 code;
  };
  struct Case {
    const char* name;
    u16 x, y;
    i8 dl, dh;
    std::vector<Code> codes;
    // Bit 0 is a block along x, bit 1 along y, so 3 means both; CF is expected exactly when this
    // is not zero.
    u8 cl;
    int cell_x, cell_y;  // offset from the corner's cell, -1 = none
    u16 x_after, y_after;
  };
  // Offsets count bytes from the corner's cell: 128 is one row down, 130 one down and two across.
  // Up is tested only with y bit 3 clear, left only with x bit 3 set, right only with it clear. A
  // stop along one axis snaps: up takes y from 0x234 to 0x238, left takes x from 0x148 to 0x140.
  // The diagonal cases expect no snap, even when blocked.
  const Case cases[] = {
      {"up, second cell of the row", 0x140, 0x234, 0, -1, {{1, wall}}, 2, -1, 1, 0x140, 0x238},
      {"up, y bit 3", 0x140, 0x238, 0, -1, {{0, wall}}, 0, -1, -1, 0x140, 0x238},
      {"up, third cell straddled", 0x145, 0x234, 0, -1, {{2, brush}}, 2, -1, 2, 0x145, 0x238},
      {"up, third cell on the x grid", 0x140, 0x234, 0, -1, {{2, brush}}, 0, -1, -1, 0x140, 0x234},
      {"left, x bit 3 clear", 0x144, 0x230, -1, 0, {{128, wall}}, 0, -1, -1, 0x144, 0x230},
      {"left, the row below", 0x148, 0x230, -1, 0, {{128, wall}}, 1, 128, -1, 0x140, 0x230},
      {"left, the corner's cell", 0x148, 0x234, -1, 0, {{0, wall}}, 1, 0, -1, 0x140, 0x234},
      {"left, y bit 3 skips the corner's cell", 0x148, 0x238, -1, 0, {{0, wall}}, 0, -1, -1, 0x148, 0x238},
      {"left, two rows below straddled", 0x148, 0x234, -1, 0, {{256, brush}}, 1, 256, -1, 0x140, 0x234},
      {"right, x bit 3", 0x148, 0x230, 1, 0, {{130, wall}}, 0, -1, -1, 0x148, 0x230},
      {"right and down, both blocked", 0x145, 0x231, 1, 1, {{130, wall}, {256, wall}}, 3, 130, 256, 0x145, 0x231},
      {"left and up, up only", 0x144, 0x234, -1, -1, {{0, wall}}, 2, -1, 0, 0x144, 0x234},
      {"right and up, neither", 0x145, 0x238, 1, -1, {{0, wall}}, 0, -1, -1, 0x145, 0x238},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    H h;
    h.corner(k.x, k.y);
    const u32 cell = H::cell_of(k.x, k.y);
    // Bit 7 is set on top of the code, and the lookup must ignore it: 0x81 still has to select
    // entry 1.
    for (const Code& code : k.codes) h.set_byte(cell + code.offset, 0x80 | code.code);
    // Nonzero junk here and in ECX proves that the routine itself clears the blocking cells and CL
    // when nothing blocks.
    h.put(L::blocking_cell_x, 0x1234);
    h.put(L::blocking_cell_y, 0x1234);
    h.t.c.ecx = 0xCCCCCCCC;
    // Going through u8 keeps a negative step from sign-extending into its neighbour: (-1, 0) gives
    // 0x00FF, not 0xFFFFFFFF.
    h.t.c.edx = static_cast<u32>(static_cast<u8>(k.dh)) << 8 | static_cast<u8>(k.dl);
    h.run(L::test_step_collision);
    EXPECT_EQ(h.t.c.cf, k.cl != 0);
    EXPECT_EQ(h.t.c.ecx & 0xFF, k.cl);
    // The routine leaves the object's blocking table pointer in EBX, blocked or not.
    EXPECT_EQ(h.t.c.ebx, blocking_table);
    EXPECT_EQ(h.get(L::blocking_cell_x), k.cell_x < 0 ? 0u : cell + k.cell_x);
    EXPECT_EQ(h.get(L::blocking_cell_y), k.cell_y < 0 ? 0u : cell + k.cell_y);
    EXPECT_EQ(h.word(H::o + ObjectRecord::x), k.x_after);
    EXPECT_EQ(h.word(H::o + ObjectRecord::y), k.y_after);
  }
}

}  // namespace
}  // namespace kolv::testing
