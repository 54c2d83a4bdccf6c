/*
 * Checks, for each release, the routines that trace a line between two map points and report in
 * the carry flag whether it is blocked. A case writes terrain, records and end points into
 * emulated memory, loads the registers, runs a routine and compares registers and memory with
 * expected values. The early tests take the set-up, the single step and the whole walk in turn;
 * later ones enter through objects, map items and movers. The walk has a height table of its own
 * here, apart from the default table that gives the ground height under an object or target.
 */
#include "object_geometry/sight_lines.h"

#include <string>
#include <utility>
#include <vector>

#include "core_services/object_record.h"
#include "display_driver/driver.h"
#include "geometry_fixture.h"
#include "map/map_area.h"
#include "movers/mover_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv::testing {
namespace {

constexpr u32 heights = 0x35000000;  // the height table the walk reads
constexpr u32 cells = 0x35100000;    // the cells the objects stand on

// Holds the writers for terrain, line ends and objects that the tests share. The base class
// depends on L, so inherited members have to be reached through this->.
template <class L>
class SightLines : public GeometryHarness<L> {
 public:
  using Tile = std::pair<u16, u16>;
  SightLines() {
    // The walk follows this pointer, so its heights can differ from those in sight_table_normal
    // and a test can tell which table supplied a value. 128 entries are enough because bit 7 of a
    // cell is not part of its terrain.
    this->put(L::sight_table_pointer, heights);
    // Terrain code k has height k in the walk's table; code 0 is flat.
    for (u32 k = 0; k < 128; ++k) this->set_byte(heights + k, k);
  }
  // Takes tile numbers, not pixels. The layer has one byte per cell and is stored row by row.
  void set_code(u16 column, u16 row, u8 code) {
    this->set_byte(terrain_layer<L>() + row * MAP_COLUMNS + column, code);
  }
  // Takes pixels for x and y when the set-up runs next, which replaces them with tile numbers. The
  // step test skips the set-up and therefore writes tile numbers here.
  void set_start(u16 x, u16 y, u16 z) {
    this->put(L::sight_line_start_x, x);
    this->put(L::sight_line_start_y, y);
    this->put(L::sight_line_start_z, z);
  }
  void set_end(u16 x, u16 y, u16 z) {
    this->put(L::sight_line_end_x, x);
    this->put(L::sight_line_end_y, y);
    this->put(L::sight_line_end_z, z);
  }
  // The cells the walk examines, by the marker's calls.
  void record_cells() {
    // Takes the marker's place for the rest of the test, with the column in AX and the row in BX.
    // The list grows from run to run, so a test with several cases must clear it before each.
    this->stub(L::mark_sight_line_cell, {.body = [this](CpuState& c) {
                 examined.emplace_back(recomp::ax(c), recomp::bx(c));
               }});
  }
  // Object `index` (0-based) at (x, y) in `mode`, standing on a cell of
  // default height `height`.
  u32 object(u32 index, u16 x, u16 y, u8 height, u8 mode = 0) {
    // The object's cell gets terrain 60 + index, so two objects can stand at different heights.
    // The index must stay below 68, or the code would run into bit 7, which is set here to show
    // that it is ignored.
    const u32 o = object_record<L>(index);
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
    this->set_byte(o + ObjectRecord::mode, mode);
    // Offset 16 of the record holds the address of the cell under the object;
    // get_object_point_with_terrain returns it in ESI.
    this->set_dword(o + 16, cells + index);
    this->set_byte(cells + index, 0x80 | (60 + index));
    this->set_byte(L::sight_table_normal + 60 + index, height);
    return o;
  }
  // Pairs of column and row, in the order in which the walk visits them.
  std::vector<Tile> examined;
};
TYPED_TEST_SUITE(SightLines, Releases);

TYPED_TEST(SightLines, TheSetUpChoosesTheMajorAxisAndOrdersTheEnds) {
  using L = TypeParam;
  const u32 x_major = L::step_sight_line_x_major.address;
  const u32 y_major = L::step_sight_line_y_major.address;
  const u32 z_major = L::step_sight_line_z_major.address;
  struct Case {
    std::string name;
    u16 sx, sy, sz, ex, ey, ez;
    u32 routine;
    // The count equals the difference along the major axis. The three differences are absolute,
    // with x and y in tiles, and are returned in AX, BX and CX.
    u16 count, dx, dy, dz;
    // The x sign needs no field: the ends are exchanged unless x rises, so it is 1 in every case.
    // 0xFFFF is -1 as a word.
    u16 start_x, start_y, start_z, sign_y, sign_z;
  };
  // Pixels (32, 32) to (96, 48) are tiles (2, 2) to (6, 3), so dx is 4 and dy is 1. Where the
  // heights differ, the higher end counts one more: 0 to 3 gives dz 4, and 9 to 0 starts at 10
  // with dz 10. Ties depend on the axis: dx = dy goes to y, while dx = dz goes to x.
  const std::vector<Case> cases = {
      {"x-major", 32, 32, 0, 96, 48, 0, x_major, 4, 4, 1, 0, 2, 2, 0, 1, 1},
      {"exchanged", 96, 48, 0, 32, 32, 0, x_major, 4, 4, 1, 0, 2, 2, 0, 1, 1},
      {"equal x exchanges", 40, 40, 0, 40, 40, 0, y_major, 0, 0, 0, 0, 2, 2, 0, 1, 1},
      {"dx = dy is y-major", 0, 64, 0, 48, 16, 0, y_major, 3, 3, 3, 0, 0, 4, 0, 0xFFFF, 1},
      {"dx = dz is x-major", 0, 0, 0, 64, 16, 3, x_major, 4, 4, 1, 4, 0, 0, 0, 1, 1},
      {"z-major", 0, 0, 9, 32, 0, 0, z_major, 10, 2, 0, 10, 0, 0, 10, 1, 0xFFFF},
  };
  for (const Case& k : cases) {
    this->set_start(k.sx, k.sy, k.sz);
    this->set_end(k.ex, k.ey, k.ez);
    this->run(L::set_up_sight_line);
    const auto& c = this->t.c;
    EXPECT_EQ(this->get(L::sight_step_routine), k.routine) << k.name;
    EXPECT_EQ(this->get(L::sight_line_step_count), k.count) << k.name;
    EXPECT_EQ(recomp::ax(c), k.dx) << k.name;
    EXPECT_EQ(recomp::bx(c), k.dy) << k.name;
    EXPECT_EQ(recomp::cx(c), k.dz) << k.name;
    // DX returns half the count, rounded down, which serves the walk as the starting error term: 4
    // gives 2 and 3 gives 1.
    EXPECT_EQ(recomp::dx(c), k.count >> 1) << k.name;
    EXPECT_EQ(this->get(L::sight_line_start_x), k.start_x) << k.name;
    EXPECT_EQ(this->get(L::sight_line_start_y), k.start_y) << k.name;
    EXPECT_EQ(this->get(L::sight_line_start_z), k.start_z) << k.name;
    EXPECT_EQ(this->get(L::sight_line_sign_x), 1) << k.name;
    EXPECT_EQ(this->get(L::sight_line_sign_y), k.sign_y) << k.name;
    EXPECT_EQ(this->get(L::sight_line_sign_z), k.sign_z) << k.name;
  }
}

TYPED_TEST(SightLines, AStepAdvancesTheMajorAxisAndCarriesTheMinorOnes) {
  using L = TypeParam;
  struct Case {
    std::string name;
    recomp::Routine sight, cost;
    u16 sign_y, sign_z;
    u16 dx, dy, dz;
    // Error terms before the step. A minor axis subtracts its own difference, and only a result
    // below 0 adds the major difference and moves the coordinate by its sign. In the first case y
    // has 2 - 3 = -1, which becomes 7, and 20 turns into 19; z has 6 - 5 = 1 and stays. Exactly 0
    // does not carry: x in the second case has 3 - 3.
    u16 ex, ey, ez;
    // AX, BX, DX after the step and the minor axes' terms in SI, DI.
    u16 x, y, z, si, di;
    // The error terms afterwards, in x, y, z order.
    u16 error_x, error_y, error_z;
  };
  // From the tile (10, 20) at height 5; the major axis's own term is 0x4444
  // and is neither read nor written.
  const std::vector<Case> cases = {
      {"x-major: y goes negative, z does not",
       L::step_sight_line_x_major, L::step_cost_line_x_major,
       0xFFFF, 1, 8, 3, 5, 0x4444, 2, 6, 11, 19, 5, 7, 1, 0x4444, 7, 1},
      {"y-major: x reaches 0 and stays, z carries",
       L::step_sight_line_y_major, L::step_cost_line_y_major,
       0xFFFF, 1, 3, 8, 5, 3, 0x4444, 4, 10, 19, 6, 0, 7, 0, 0x4444, 7},
      {"z-major downwards: x carries, y reaches 0",
       L::step_sight_line_z_major, L::step_cost_line_z_major,
       1, 0xFFFF, 2, 4, 9, 1, 4, 0x4444, 11, 20, 4, 8, 0, 8, 0, 0x4444},
  };
  for (const Case& k : cases) {
    // The sight walk and the cost walk have separate step routines that must behave alike, so both
    // run on the same numbers.
    for (const recomp::Routine routine : {k.sight, k.cost}) {
      // A step updates the start point and the error terms in place, so they are written afresh
      // for the second routine.
      this->set_start(10, 20, 5);
      this->set_end(0x7777, 0x7777, 0x7777);
      this->put(L::sight_line_sign_x, 1);
      this->put(L::sight_line_sign_y, k.sign_y);
      this->put(L::sight_line_sign_z, k.sign_z);
      this->put(L::working_point_x, k.dx);
      this->put(L::working_point_y, k.dy);
      this->put(L::working_point_z, k.dz);
      this->put(L::sight_line_error_x, k.ex);
      this->put(L::sight_line_error_y, k.ey);
      this->put(L::sight_line_error_z, k.ez);
      this->t.poison_registers();
      this->run(routine);
      const auto& c = this->t.c;
      const std::string name = k.name + (routine.address == k.cost.address ? " (cost walk)" : "");
      EXPECT_EQ(recomp::ax(c), k.x) << name;
      EXPECT_EQ(recomp::bx(c), k.y) << name;
      EXPECT_EQ(recomp::dx(c), k.z) << name;
      EXPECT_EQ(recomp::si(c), k.si) << name;
      EXPECT_EQ(recomp::di(c), k.di) << name;
      EXPECT_EQ(this->get(L::sight_line_start_x), k.x) << name;
      EXPECT_EQ(this->get(L::sight_line_start_y), k.y) << name;
      EXPECT_EQ(this->get(L::sight_line_start_z), k.z) << name;
      EXPECT_EQ(this->get(L::sight_line_error_x), k.error_x) << name;
      EXPECT_EQ(this->get(L::sight_line_error_y), k.error_y) << name;
      EXPECT_EQ(this->get(L::sight_line_error_z), k.error_z) << name;
      EXPECT_EQ(this->get(L::sight_line_end_x), 0x7777) << name;
      EXPECT_EQ(c.ebp, 0x11110005u) << name;
    }
  }
}

TYPED_TEST(SightLines, TheWalkExaminesEveryTileButTheStart) {
  using L = TypeParam;
  using Tile = typename SightLines<L>::Tile;
  this->record_cells();
  struct Case {
    std::string name;
    // AX and BX hold the first point, CX and DX the second, all in pixels.
    u16 ax, bx, cx, dx;
    std::vector<Tile> tiles;
  };
  // From tile (2, 2) to (6, 3) the y error starts at 2 and loses 1 per step: 1, 0, then -1, which
  // becomes 3 and moves y, so (5, 3) is the first tile in row 3. Walking backwards exchanges the
  // ends, so the tile left out is the one at CX, DX. Equal x exchanges them too: the walk starts
  // at the target's tile (2, 6) and ends on (2, 2). In the last case both points lie in tile (2,
  // 2), which leaves no step to take.
  const std::vector<Case> cases = {
      {"forwards", 32, 32, 96, 48, {{3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {"backwards", 96, 48, 32, 32, {{3, 2}, {4, 2}, {5, 3}, {6, 3}}},
      {"one column: from the target", 40, 40, 40, 100, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
      {"one tile", 40, 40, 47, 33, {}},
  };
  for (const Case& k : cases) {
    this->examined.clear();
    this->t.poison_registers();
    auto& c = this->t.c;
    c.eax = k.ax, c.ebx = k.bx, c.ecx = k.cx, c.edx = k.dx;
    this->run(L::check_line_of_sight);
    EXPECT_FALSE(c.cf) << k.name;
    EXPECT_EQ(this->examined, k.tiles) << k.name;
    EXPECT_EQ(c.eax, k.ax) << k.name;
    EXPECT_EQ(c.ebp, 0x11110005u) << k.name;
    EXPECT_EQ(c.esi, 0x11110006u) << k.name;
  }
}

TYPED_TEST(SightLines, RaisedCellsBlockFlatLines) {
  using L = TypeParam;
  struct Case {
    std::string name;
    u16 column;
    u8 height;
    bool blocked;
  };
  // From tile (2, 2) to tile (6, 2) at height 0; the cell's terrain is 100,
  // and bit 7 of a cell is not part of its terrain.
  const std::vector<Case> cases = {
      {"flat", 4, 0, false},
      {"height 1 on the way", 4, 1, true},
      {"height 1 at the end", 6, 1, true},
      {"the start tile is never examined", 2, 9, false},
      {"a height above 127 is below 0", 4, 200, false},
  };
  for (const Case& k : cases) {
    // Flattens the whole row first, because the cell raised by the case before would otherwise
    // still block.
    for (u16 col = 0; col < 8; ++col) this->set_code(col, 2, 0x80);
    this->set_code(k.column, 2, 0x80 | 100);
    // Replaces the height 100 that the fixture gave this code. The entry is read as a signed byte,
    // so 200 means -56, which is not above the line's 0 and does not block.
    this->set_byte(heights + 100, k.height);
    this->t.c.eax = 40, this->t.c.ebx = 40, this->t.c.ecx = 100, this->t.c.edx = 40;
    this->run(L::check_line_of_sight);
    EXPECT_EQ(this->t.c.cf, k.blocked) << k.name;
  }
}

TYPED_TEST(SightLines, ObjectsSeeOverCellsNoHigherThanTheirLine) {
  using L = TypeParam;
  // Both on ground of height 2, so the line runs at z = 3.
  this->object(4, 40, 40, 2);
  this->object(9, 100, 40, 2);
  for (const auto& [code, blocked] : std::vector<std::pair<u8, bool>>{{3, false}, {4, true}}) {
    // The objects' points are rounded to tile corners first: 40 becomes 48 and 100 becomes 96, so
    // the line runs along row 3 from column 3 to 6 and passes this cell. Code 3 has height 3,
    // equal to the line's, and lets it through; code 4 is higher and blocks.
    this->set_code(4, 3, code);
    // AL names object 4 and AH object 9.
    this->t.c.eax = 0x0904;
    this->run(L::check_sight_between_objects);
    EXPECT_EQ(this->t.c.cf, blocked) << int(code);
    EXPECT_EQ(this->t.c.eax, 0x0904u);
    // This entry takes the same pair as record addresses and must give the same answer as the one
    // taking indices.
    this->t.c.esi = object_record<L>(4);
    this->t.c.ebp = object_record<L>(9);
    this->run(L::check_sight_between_records);
    EXPECT_EQ(this->t.c.cf, blocked) << int(code);
    EXPECT_EQ(this->t.c.ebp, object_record<L>(9));
  }
  EXPECT_EQ(this->get(L::sight_line_start_z), 3);
}

TYPED_TEST(SightLines, AMapItemOrMoverOnRaisedGroundIsNeverSeen) {
  using L = TypeParam;
  this->record_cells();
  this->object(0, 40, 40, 0);
  const u32 item = L::map_item_records + 3 * MAP_ITEM_RECORD_SIZE;
  const u32 mover = mover_record<L>(5);
  struct Case {
    std::string name;
    recomp::Routine entry;
    u32 record;
    u8 index;
  };
  for (const Case& k : std::vector<Case>{{"map item", L::check_sight_to_map_item, item, 3},
                                         {"mover", L::check_sight_to_mover, mover, 5}}) {
    // At (100, 55): its point (96, 48), of tile (6, 3); the looker's tile is
    // (3, 3).
    this->set_word(k.record, 100);
    this->set_word(k.record + 2, 55);
    for (const bool raised : {false, true}) {
      this->examined.clear();
      // Terrain 0 is flat for the walk; the default table raises it or not.
      this->set_byte(L::sight_table_normal, raised ? 1 : 0);
      this->set_code(6, 3, 0x80);
      // Answers the cell lookup for rows of 128 bytes: y without its low four bits, times 8, is
      // the row times 128. The point (96, 48) gives 384 + 6 = 390.
      this->stub(L::tile_cell_address, {.body = [](CpuState& c) {
                   c.esi = L::tile_map + (c.ebx & 0xFFF0) * 8 + ((c.eax & 0xFFFF) >> 4);
                 }});
      // AH carries the item's or mover's index; AL stays 0 for the looking object.
      this->t.c.eax = k.index << 8;
      this->run(k.entry);
      EXPECT_EQ(this->t.c.cf, raised) << k.name;
      EXPECT_EQ(this->examined.empty(), raised) << k.name;
      // Raised ground under the target settles the answer before the set-up runs, so the end is
      // still 96 in pixels. Otherwise the set-up has turned it into tile 6.
      EXPECT_EQ(this->get(L::sight_line_end_x), raised ? 96 : 6) << k.name;
      this->set_byte(L::sight_table_normal, 0);
    }
    const auto cell_calls = this->calls_of(L::tile_cell_address);
    ASSERT_FALSE(cell_calls.empty());
    EXPECT_EQ(cell_calls.back().eax, 96u);
    EXPECT_EQ(cell_calls.back().ebx, 48u);
  }
}

TYPED_TEST(SightLines, TheObjectsPointRoundedToATileCorner) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u8 mode;
    u16 px, py;
    u16 cx;
  };
  // The results fit adding 8 and dropping the low four bits: 100 gives 108, then 96, and 104 gives
  // 112. Mode 1 adds the further 8 returned in CX, so 100 gives 116, then 112. Modes 0 and 3 add
  // nothing more.
  const std::vector<Case> cases = {
      {100, 100, 1, 112, 112, 8}, {100, 100, 0, 96, 96, 0}, {104, 104, 0, 112, 112, 0}, {104, 104, 3, 112, 112, 0}};
  constexpr u32 point = 0x36000000;
  // The default table is read whatever the walk's table is.
  for (const Case& k : cases) {
    // Object 2 stands on terrain 62, which is 62 high in the walk's table and 5 in the default
    // one, so a result of 5 shows which table was read.
    const u32 o = this->object(2, k.x, k.y, 5, k.mode);
    this->t.c.ebp = o;
    this->t.c.ebx = point;
    // With all bits set beforehand, an expected CX of 0 has to be written by the routine.
    this->t.c.ecx = 0xFFFFFFFF;
    this->run(L::get_object_point_with_terrain);
    EXPECT_EQ(this->word(point), k.px);
    EXPECT_EQ(this->word(point + 2), k.py);
    EXPECT_EQ(this->word(point + 4), 5);
    EXPECT_EQ(this->t.c.eax, 5u);
    EXPECT_EQ(recomp::cx(this->t.c), k.cx);
    EXPECT_EQ(this->t.c.esi, cells + 2);
  }
}

TYPED_TEST(SightLines, TheMarkerDrawsOnlyWhenShown) {
  using L = TypeParam;
  constexpr u32 draw = 0x37100000;
  this->set_dword(L::render_driver_table + 4 * slot::draw_image_alt, draw);
  // The stub is declared to keep no register, so the marker itself has to preserve those compared
  // below.
  this->t.stub(draw, keeping(kept_registers::none));
  this->put(L::camera_x, 32);
  this->put(L::camera_y, 48);
  for (const u8 show : {0, 1}) {
    this->t.forget_calls();
    this->put(L::show_sight_lines, show);
    this->t.poison_registers();
    this->t.c.eax = 0x11110005;
    this->t.c.ebx = 0x11110007;
    this->run(L::mark_sight_line_cell);
    const auto& calls = this->t.calls();
    ASSERT_EQ(calls.size(), show ? 1u : 0u);
    EXPECT_EQ(this->t.c.eax, 0x11110005u);
    EXPECT_EQ(this->t.c.ecx, 0x11110001u);
    EXPECT_EQ(this->t.c.edx, 0x11110002u);
    if (show) {
      // The tile becomes a screen position by taking the camera away: column 5 gives 80 - 32 = 48,
      // and row 7 gives 112 - 48 = 64.
      EXPECT_EQ(calls[0].eax & 0xFFFF, 5u * 16 - 32);
      EXPECT_EQ(calls[0].ebx & 0xFFFF, 7u * 16 - 48);
      EXPECT_EQ(calls[0].ecx & 0xFFFF, L::is_dos ? 1254u : 1265u);
    }
  }
}

TYPED_TEST(SightLines, OnlyThreeTerrainsCarryAStraightLine) {
  using L = TypeParam;
  struct Case {
    std::string name;
    u8 middle;
    u16 end_x;
    // Applies to the DOS release. On the other one the carry is expected to be set in all three
    // cases, even for a single tile.
    bool dos_blocked;
  };
  const std::vector<Case> cases = {
      {"codes 7, 51 and 23", 51, 100, false},
      {"another code", 43, 100, true},
      {"one tile", 43, 47, false},
  };
  for (const Case& k : cases) {
    // Columns 2 to 6 get 23, 7, 23, 7, 23 before column 4 takes the middle code. A line ending at
    // pixel 47 stays in column 2 and does not reach it.
    for (u16 col = 2; col <= 6; ++col) this->set_code(col, 2, col % 2 ? 7 : 23);
    this->set_code(4, 2, k.middle);
    this->set_start(40, 40, 0);
    this->set_end(k.end_x, 40, 0);
    this->run(L::is_straight_line_walkable);
    EXPECT_EQ(this->t.c.cf, L::is_dos ? k.dos_blocked : true) << k.name;
    // The set-up leaves the x difference in tiles here: 6 - 2 = 4, or 0 within one tile.
    EXPECT_EQ(this->get(L::working_point_x), k.end_x == 100 ? 4 : 0) << k.name;
  }
}

}  // namespace
}  // namespace kolv::testing
