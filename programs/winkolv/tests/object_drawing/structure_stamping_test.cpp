// Terrain blocks stamped into the tile map's second layer under structures,
// and the bay-door structure's set-up. Over both releases.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "map/map_area.h"
#include "object_drawing/structure_stamping.h"
#include "structure_fixture.h"

namespace kolv {
namespace {

namespace SR = StructureRecord;
namespace TR = StructureTypeRecord;

// Stamps small blocks of terrain bytes into the map's second layer and checks which cells change,
// what they hold and which registers come out. A pixel position is divided by 16 to get a cell,
// and blocks other than three exempt ones are moved up two rows. Tests using changed() first fill
// the layer with 0x40, so stamped cells stand out. The bay-door tests further down use the same
// stamping through a structure's set-up, which also draws a random number for the smoke and calls
// the stubbed overlay builder.
template <class L>
class TerrainStamping : public StructureHarness<L> {
 protected:
  static constexpr u32 other_block = 0x00C00000;
  static constexpr u32 layer = terrain_layer<L>();

  static constexpr u32 cell(u32 row, u32 column) { return layer + row * MAP_COLUMNS + column; }

  // Fills `block` with width x height bytes 1, 2, 3, ...
  void fill_block(u32 block, u32 width, u32 height, u8 first = 1) {
    for (u32 i = 0; i < width * height; ++i) this->set_byte(block + i, static_cast<u8>(first + i));
  }
  void stamp(u32 block, u16 x, u16 y, u8 width, u8 height, u8 dh = 0x5C) {
    this->t.poison_registers();
    // The upper halves of EAX and EBX are filled with junk to show that only AX and BX carry the
    // position. The width goes in ECX and the height in DL; DH is not part of the input and has to
    // come through unchanged.
    this->t.c.eax = 0x77770000u | x;
    this->t.c.ebx = 0x66660000u | y;
    this->t.c.esi = block;
    this->t.c.ecx = width;
    this->t.c.edx = 0x12340000u | (u32{dh} << 8) | height;
    this->t.c.ebp = 0x5EB0;
    this->run(L::stamp_terrain_block);
  }
  // The cells changed from a layer of 0x40s.
  std::vector<u32> changed() {
    std::vector<u32> out;
    // This works only while no stamped byte equals 0x40, a condition for any values passed to
    // fill_block.
    for (u32 i = 0; i < MAP_LAYER_SIZE; ++i)
      if (this->byte(layer + i) != 0x40) out.push_back(i);
    return out;
  }
  void clear_layer() {
    for (u32 i = 0; i < MAP_LAYER_SIZE; ++i) this->set_byte(layer + i, 0x40);
  }
};
TYPED_TEST_SUITE(TerrainStamping, testing::Releases);

TYPED_TEST(TerrainStamping, KeepsEachCellsFlagBit) {
  using L = TypeParam;
  this->set_byte(L::door_open_block, 0x03);
  this->set_byte(L::door_open_block + 1, 0x81);
  this->set_byte(L::door_open_block + 2, 0x81);
  this->set_byte(L::door_open_block + 3, 0x7F);
  // A cell becomes the block byte OR the cell's old bit 7: 0x03 over 0x85 gives 0x83. A flag in
  // the block byte itself also gets through, as 0x81 over 0x05 gives 0x81.
  const u8 before[] = {0x85, 0x05, 0x85, 0xFF};
  for (u32 i = 0; i < 4; ++i) this->set_byte(this->cell(3, 10 + i), before[i]);
  this->stamp(L::door_open_block, 160, 48, 4, 1);
  const u8 after[] = {0x83, 0x81, 0x81, 0xFF};
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(this->byte(this->cell(3, 10 + i)), after[i]) << i;
}

TYPED_TEST(TerrainStamping, ThreeBlocksStampInPlaceTheOthersTwoRowsHigher) {
  using L = TypeParam;
  struct Case {
    u32 block;
    u16 x, y;
    u32 row, column;
  };
  // 64,96 is column 4, row 6, and the raised blocks land on row 4. Positions inside a cell round
  // down, so 79,111 hits the same cell as 64,96. The exemption goes by block address: the start of
  // the removal table is raised like other blocks, from row 2 to row 0.
  for (const Case k : {Case{L::door_closed_block, 64, 96, 6, 4}, Case{L::door_open_block, 64, 96, 6, 4},
                       Case{L::exempt_terrain_block, 64, 96, 6, 4}, Case{this->other_block, 64, 96, 4, 4},
                       Case{this->other_block, 79, 111, 4, 4}, Case{L::exempt_terrain_block, 0, 32, 2, 0},
                       Case{this->other_block, 0, 32, 0, 0}, Case{L::removal_block_table, 0, 32, 0, 0}}) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.block << std::dec << " at " << k.x << "," << k.y);
    this->clear_layer();
    this->fill_block(k.block, 4, 2);
    this->stamp(k.block, k.x, k.y, 4, 2);
    const u32 c = k.row * MAP_COLUMNS + k.column;
    EXPECT_EQ(this->changed(), (std::vector<u32>{c, c + 1, c + 2, c + 3, c + 128, c + 129, c + 130, c + 131}));
    EXPECT_EQ(this->byte(this->cell(k.row, k.column)), 1);
    EXPECT_EQ(this->byte(this->cell(k.row + 1, k.column + 3)), 8);
  }
}

TYPED_TEST(TerrainStamping, OneCellAndTheRowsOfTheLayer) {
  this->clear_layer();
  this->fill_block(this->other_block, 1, 1, 9);
  // Column 32 / 16 = 2; row 64 / 16 = 4, less the two rows, is 2.
  this->stamp(this->other_block, 32, 64, 1, 1);
  EXPECT_EQ(this->changed(), std::vector<u32>{2 * MAP_COLUMNS + 2});
  // A 3 x 2 block fills c, c+1, c+2 and c+128, c+129, c+130 from six bytes.
  this->clear_layer();
  this->fill_block(this->other_block, 3, 2, 0x11);
  this->stamp(this->other_block, 16, 48, 3, 2);
  const u32 c = MAP_COLUMNS + 1;
  EXPECT_EQ(this->changed(), (std::vector<u32>{c, c + 1, c + 2, c + 128, c + 129, c + 130}));
  // The fourth byte, 0x11 + 3, opens the second row: block bytes are packed with no padding
  // between rows.
  EXPECT_EQ(this->byte(this->layer + c + 128), 0x14);
}

TYPED_TEST(TerrainStamping, ExitRegisters) {
  this->clear_layer();
  this->fill_block(this->other_block, 3, 2, 0x11);
  // 32,96 is column 2, row 6, raised to row 4. Two rows of three cells therefore end at row 5,
  // column 4.
  this->set_byte(this->cell(5, 4), 0xC0);  // the last cell, flag set
  this->stamp(this->other_block, 32, 96, 3, 2, 0x5C);
  // The sixth byte is 0x16, and the flag of the old 0xC0 makes it 0x96.
  EXPECT_EQ(this->byte(this->cell(5, 4)), 0x96);
  EXPECT_EQ(this->t.c.esi, this->other_block + 6);
  // EBX stays at the start of the last row, while EDI has already moved on to the row after it.
  EXPECT_EQ(this->t.c.ebx, this->cell(5, 2));
  EXPECT_EQ(this->t.c.edi, this->cell(5, 2) + 128);
  EXPECT_EQ(this->t.c.ecx, 3u);
  // DL has counted the rows down to 0 and DH still holds the 0x5C passed in.
  EXPECT_EQ(this->t.c.edx, 0x12345C00u);
  // AL is the last byte written and AH the flag bit taken from that cell, 0x80 here. The junk in
  // the upper half of EAX is gone.
  EXPECT_EQ(this->t.c.eax, 0x8096u);
  EXPECT_EQ(this->t.c.ebp, 0x5EB0u);
  EXPECT_EQ(this->t.c.zf, 1);
  // A last cell without the flag leaves AH 0.
  this->set_byte(this->cell(5, 4), 0x40);
  this->stamp(this->other_block, 32, 96, 3, 2);
  EXPECT_EQ(this->t.c.eax, 0x16u);
}

TYPED_TEST(TerrainStamping, WritesNothingOutsideTheLayer) {
  using L = TypeParam;
  this->clear_layer();
  const u32 after_layer = this->layer + MAP_LAYER_SIZE;
  // Markers in the two rows behind the layer, where rows 128 and 129 of the block would land if
  // they were not held back.
  for (u32 i = 0; i < 2 * MAP_COLUMNS; ++i) this->set_byte(after_layer + i, 0x3C);
  for (u32 i = 0; i < 64; ++i) this->set_byte(L::tile_map + i, 0x3C);
  this->fill_block(L::door_closed_block, 2, 3, 1);
  // The last row of the map and two rows past it: only the first is written.
  this->stamp(L::door_closed_block, 16, 127 * 16, 2, 3);
  EXPECT_EQ(this->changed(), (std::vector<u32>{127 * MAP_COLUMNS + 1, 127 * MAP_COLUMNS + 2}));
  for (u32 i = 0; i < 2 * MAP_COLUMNS; ++i) EXPECT_EQ(this->byte(after_layer + i), 0x3C) << i;
  // Rows outside the layer are skipped cell by cell, not cut short: all six block bytes are
  // consumed and EBX ends at row 129.
  EXPECT_EQ(this->t.c.esi, L::door_closed_block + 6);
  EXPECT_EQ(this->t.c.ebx, this->cell(129, 1));
  // A block raised above the map's top row.
  this->fill_block(this->other_block, 2, 2, 1);
  this->stamp(this->other_block, 0, 16, 2, 2);
  // Row 1 less two is row -1, and the block's second row would be row 0. Neither is written; the
  // two cells listed are left over from the first stamp, as the layer is not cleared in between.
  EXPECT_EQ(this->changed(), (std::vector<u32>{127 * MAP_COLUMNS + 1, 127 * MAP_COLUMNS + 2}));
  for (u32 i = 0; i < 64; ++i) EXPECT_EQ(this->byte(L::tile_map + i), 0x3C) << i;
  // A zero width writes nothing and runs through its rows.
  this->stamp(this->other_block, 0, 64, 0, 2);
  // With no cells in a row, no block byte is consumed.
  EXPECT_EQ(this->t.c.esi, this->other_block);
  EXPECT_EQ(this->changed().size(), 2u);
}

// The Windows entry at the masking step of a row: the row goes on from the
// cell at EDI for the ECX cells left, and the rows after it take the width
// saved above the return address.
TYPED_TEST(TerrainStamping, WindowsEntryAtTheMaskingStepRunsTheLoopFromThere) {
  using L = TypeParam;
  if constexpr (!L::is_dos) {
    struct Case {
      u32 cells_left;
      u8 rows_left;
      std::vector<u32> cells;  // (row, column) as row * 128 + column, in stamp order
    };
    // The first number is the cells left in the current row, the second the rows left with that
    // row included. One cell and two rows give column 13 of row 3, then columns 10 to 13 of row 4.
    const Case cases[] = {
        {2, 1, {3 * 128 + 12, 3 * 128 + 13}},
        {1, 2, {3 * 128 + 13, 4 * 128 + 10, 4 * 128 + 11, 4 * 128 + 12, 4 * 128 + 13}},
        {4, 3, {3 * 128 + 10, 3 * 128 + 11, 3 * 128 + 12, 3 * 128 + 13, 4 * 128 + 10, 4 * 128 + 11, 4 * 128 + 12,
                4 * 128 + 13, 5 * 128 + 10, 5 * 128 + 11, 5 * 128 + 12, 5 * 128 + 13}},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << k.cells_left << " cells, " << int{k.rows_left} << " rows");
      this->clear_layer();
      this->fill_block(this->other_block, 16, 1, 0x11);
      const u32 first = this->cell(3, 10);
      this->t.poison_registers();
      this->t.c.ebx = first;
      // Rows are four cells wide from column 10, so with two cells left the entry point is column
      // 12. EBX has to hold the row's start, because the next row is found from it.
      this->t.c.edi = first + 4 - k.cells_left;
      this->t.c.esi = this->other_block;
      this->t.c.ecx = k.cells_left;
      this->t.c.edx = 0x12345600u | k.rows_left;
      // Entering inside the loop skips the step that saves the width, so it is pushed here, before
      // the return address. The routine must take it off again, which the stack pointer check
      // confirms.
      recomp::push32(this->t.c, 4);  // the row's saved width
      ASSERT_TRUE(this->t.run(L::stamp_terrain_block_inside_loop.address));
      EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer) << "the saved width is removed";
      std::vector<u32> expected_changed = k.cells;
      std::sort(expected_changed.begin(), expected_changed.end());
      EXPECT_EQ(this->changed(), expected_changed);
      // Bytes are taken from ESI in stamping order, so the first cell written gets 0x11 however
      // far into the row it lies.
      for (u32 i = 0; i < k.cells.size(); ++i)
        EXPECT_EQ(this->byte(this->layer + k.cells[i]), 0x11 + i) << "cell " << k.cells[i];
      EXPECT_EQ(this->t.c.esi, this->other_block + k.cells.size());
      EXPECT_EQ(this->t.c.ecx, 4u);
      EXPECT_EQ(this->t.c.edx, 0x12345600u);
      EXPECT_EQ(this->t.c.edi, first + 128 * k.rows_left);
    }
  }
}

TYPED_TEST(TerrainStamping, OpenDoorBlockTakesTypeZerosSize) {
  using L = TypeParam;
  this->clear_layer();
  // Only the position is passed in. The size must come from type 0 and the block address from the
  // routine, since ECX, EDX and ESI hold poison at the call.
  this->set_byte(this->type_record(0) + TR::width, 2);
  this->set_byte(this->type_record(0) + TR::height, 2);
  this->fill_block(L::door_open_block, 2, 2, 1);
  this->t.poison_registers();
  this->t.c.eax = 0x77770000u | 64;
  this->t.c.ebx = 0x66660000u | 96;
  this->run(L::stamp_open_door_block);
  const u32 c = 6 * MAP_COLUMNS + 4;
  EXPECT_EQ(this->changed(), (std::vector<u32>{c, c + 1, c + 128, c + 129}));
  EXPECT_EQ(this->t.c.ecx, 2u);
  // DH is 0 although the register was poisoned, so the height is loaded over the rest of EDX.
  EXPECT_EQ(this->t.c.edx, 0u);  // DH 0, DL counted down
  EXPECT_EQ(this->t.c.esi, L::door_open_block + 4);
}

// Sets up structure 4 as a bay-door structure of type 3 and records the calls to the overlay
// builder. The fixture presets what the routine depends on: the overlay list pointer, the type's
// size, the door block and one random number.
template <class L>
class BayDoorSetUp : public StructureHarness<L> {
 protected:
  static constexpr u32 overlay_list = 0x00C40000;
  std::vector<recomp::testing::StubCall> overlays;

  void SetUp() override {
    this->stub(L::build_structure_overlays,
               {.body = [this](CpuState&) { overlays.push_back(this->t.calls().back()); }});
  }
  void set_up(u16 full, u16 random) {
    this->script_random({random});
    const u32 s = this->structure(4);
    this->place(4, 3, -1, full, full, 32, 96);
    this->set_dword(s + SR::extra_pointer, overlay_list);
    // Junk that the set-up has to clear to 0.
    this->set_dword(s + SR::work_left, 0x12345678);
    this->set_byte(this->type_record(3) + TR::width, 2);
    this->set_byte(this->type_record(3) + TR::height, 1);
    // Stored low byte first, so the 2 x 1 door block is the bytes 1 and 2.
    this->set_word(L::door_closed_block, 0x0201);
    this->t.poison_registers();
    this->t.c.ebp = s;
    this->t.c.esi = this->type_record(3);
    this->run(L::set_up_bay_door_structure);
  }
};
TYPED_TEST_SUITE(BayDoorSetUp, testing::Releases);

TYPED_TEST(BayDoorSetUp, ClosedDoorSmokeAndOverlays) {
  using L = TypeParam;
  const u32 s = this->structure(4);
  // Full and current pool are both 14, and all random bits are set to reach the highest smoke
  // countdowns.
  this->set_up(14, 0xFFFF);
  EXPECT_EQ(this->byte(s + SR::state), 8);
  EXPECT_EQ(this->byte(s + SR::door_state), 5);
  EXPECT_EQ(this->dword(s + SR::work_left), 0u);
  // The closed-door block lands at the corner's own row.
  EXPECT_EQ(this->byte(terrain_layer<L>() + 6 * MAP_COLUMNS + 2), 1);
  EXPECT_EQ(this->byte(terrain_layer<L>() + 6 * MAP_COLUMNS + 3), 2);
  // 0xFF keeps two bits per nibble, 0x33, and with 0x88 added that is 0xBB.
  EXPECT_EQ(this->byte(s + SR::smoke_countdowns), 0xBB);
  ASSERT_EQ(this->overlays.size(), 1u);
  const auto& k = this->overlays[0];
  EXPECT_EQ(k.eax & 0xFFFF, 32u);
  EXPECT_EQ(k.ebx & 0xFFFF, 96u);
  // The overlay count is a fifth of the pool rounded down, and the remainder of that division is
  // what EDX holds at exit.
  EXPECT_EQ(k.ecx & 0xFFFF, 2u);  // 14 / 5
  EXPECT_EQ(k.esi, L::door_bay_overlay_template);
  EXPECT_EQ(k.edi, this->overlay_list);
  EXPECT_EQ(this->t.c.eax, 32u);
  EXPECT_EQ(this->t.c.ecx, 2u);
  EXPECT_EQ(this->t.c.edx, 4u);  // 14 mod 5
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 96u);
  EXPECT_EQ(this->t.c.esi, L::door_bay_overlay_template);
  EXPECT_EQ(this->t.c.edi, this->overlay_list);
  EXPECT_EQ(this->t.c.ebp, s);
  // Each smoke nibble is 8 plus a random 0-3.
  for (const u16 random : {0x0000, 0x1234, 0xCCCC, 0x3333}) {
    this->set_up(0, random);
    const u8 smoke = this->byte(s + SR::smoke_countdowns);
    // Only the low byte of the random number counts: 0x1234 gives 0x34 & 0x33 = 0x30, so 0xB8.
    // 0xCCCC has none of the used bits and gives the lowest value, 0x88.
    EXPECT_EQ(smoke, ((random & 0x33) | 0x88)) << random;
    // An empty pool still calls the builder, with a count of 0. The log grows over the runs, so
    // the last entry is the one for this case.
    EXPECT_EQ(this->overlays.back().ecx & 0xFFFF, 0u);
  }
}

}  // namespace
}  // namespace kolv
