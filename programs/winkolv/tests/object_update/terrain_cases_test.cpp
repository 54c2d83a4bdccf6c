// The terrain side of an object's update: the step check of a mode-1 object
// over the real 2 x 2 cell tests, the structure test of a corner tile, the
// speed class from the tile and the cells of the code-35 check.
#include <gtest/gtest.h>

#include <vector>

#include "../object_state/machine.h"

namespace kolv::testing {
namespace {

namespace kept = recomp::testing::kept_registers;

inline constexpr u32 blocking_table = 0x30000000;
inline constexpr u8 wall = 1;   // blocks a cell moved into
inline constexpr u8 brush = 2;  // blocks a cell only straddled
inline constexpr u32 occupancy_code = 97;
inline constexpr u32 countdown_101 = 101;

template <class L>
constexpr u32 layer_two() {
  return L::tile_map + 0x4000;
}

template <class L>
struct Footprint : Machine<L> {
  static constexpr u32 o = ReleaseHarness<L>::record(2);
  Footprint() {
    this->set_dword(o + ObjectRecord::step_table, blocking_table);
    this->set_byte(blocking_table + wall, 0x80);
    this->set_byte(blocking_table + brush, 0x01);
    this->t.c.ebp = o;
  }
  static constexpr u32 cell_of(u16 x, u16 y) { return layer_two<L>() + (y >> 4) * 128u + (x >> 4); }
  // The corner (x, y), for the point and the object alike, with `code` at
  // `offset` from the corner's cell.
  void corner(u16 x, u16 y, u32 offset, u8 code) {
    put(this->t.c, L::step_point_x, x);
    put(this->t.c, L::step_point_y, y);
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, y);
    this->set_byte(cell_of(x, y) + offset, 0x80 | code);
  }
};

template <class L>
class TerrainCases : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(TerrainCases, Releases);

// The cells a 2 x 2 footprint reaches into: moving right from a corner whose
// y lies on the grid, the two cells two columns on in the corner's row and
// the row below; moving down from y = 0x31, the row two below, its third
// cell only off the x grid.
TYPED_TEST(TerrainCases, TheCellsOfATwoByTwoStep) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u16 x, y;
    i8 dl, dh;
    u32 offset;
    u8 code;
    bool blocked;
  };
  const Case cases[] = {
      {"right, the row below", 0x145, 0x230, 1, 0, 130, wall, true},
      {"right, the corner's row", 0x145, 0x230, 1, 0, 2, wall, true},
      {"right, two rows below", 0x145, 0x230, 1, 0, 258, wall, false},
      {"right, three columns on", 0x145, 0x230, 1, 0, 3, wall, false},
      {"down, first column", 0x140, 0x231, 0, 1, 256, wall, true},
      {"down, second column", 0x140, 0x231, 0, 1, 257, wall, true},
      {"down, third column on the grid", 0x140, 0x231, 0, 1, 258, brush, false},
      {"down, third column off the grid", 0x145, 0x231, 0, 1, 258, brush, true},
      {"down, one row below", 0x145, 0x231, 0, 1, 128, wall, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Footprint<L> h;
    h.corner(k.x, k.y, k.offset, k.code);
    h.t.c.ecx = 0xCCCCCCCC;
    h.t.c.edx = static_cast<u32>(static_cast<u8>(k.dh)) << 8 | static_cast<u8>(k.dl);
    h.run(L::test_step_collision);
    EXPECT_EQ(h.t.c.cf, k.blocked);
    const u32 axis = k.dl != 0 ? 1 : 2;
    EXPECT_EQ(h.t.c.ecx & 0xFF, k.blocked ? axis : 0u);
    const u32 cell = Footprint<L>::cell_of(k.x, k.y) + k.offset;
    EXPECT_EQ(get(h.t.c, L::blocking_cell_x), k.blocked && axis == 1 ? cell : 0u);
    EXPECT_EQ(get(h.t.c, L::blocking_cell_y), k.blocked && axis == 2 ? cell : 0u);
  }
}

// The step check of a mode-1 object: the object's own occupancy entries are
// open during the test and blocking after it, whatever they held; a run that
// stands clears byte +101; no step leaves the blocking cells empty.
TYPED_TEST(TerrainCases, TheModeOneCheckOpensItsOwnCellsForTheTest) {
  using L = TypeParam;
  for (const u8 before : {0, 7, 255}) {
    SCOPED_TRACE(int(before));
    Footprint<L> h;
    h.stub(L::run_sequence_step, {.body = [](CpuState& c) { c.cf = false; }});
    const u32 o = Footprint<L>::o;
    h.set_byte(o + occupancy_code, 10);
    h.set_byte(o + countdown_101, 1);
    for (const u32 e : {0u, 45u, 53u, 54u, 55u}) h.set_byte(blocking_table + 10 + e, before);
    h.corner(0x200, 0x300, 0, 10);  // the object's own code under its corner
    h.t.c.edx = 0;
    h.run(L::check_step_mode1_object);
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_EQ(h.byte(o + countdown_101), 0);
    for (const u32 e : {0u, 45u, 53u, 54u, 55u}) EXPECT_EQ(h.byte(blocking_table + 10 + e), 255);
    EXPECT_EQ(h.dword(o + ObjectRecord::step_table), blocking_table);
    EXPECT_EQ(get(h.t.c, L::blocking_cell_x), 0u);
    EXPECT_EQ(get(h.t.c, L::blocking_cell_y), 0u);
    EXPECT_EQ(h.word(o + ObjectRecord::x), 0x200);
    EXPECT_EQ(h.word(o + ObjectRecord::y), 0x300);
  }
}

// The corner-tile structure test reads the Windows release's fallback
// record for a missing queued record, the DOS release the record as the
// pointer gives it; every way out leaves AL = 0 with CF clear.
TYPED_TEST(TerrainCases, TheStructureTestOfAnObjectWithoutAQueuedRecord) {
  using L = TypeParam;
  for (const u32 missing : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(missing);
    Machine<L> h;
    const u32 o = h.record(3);
    h.set_dword(o + ObjectRecord::queued_record, missing);
    h.set_byte(o + ObjectRecord::mode, 1);
    h.set_word(o + ObjectRecord::x, 500);
    h.set_word(o + ObjectRecord::y, 600);
    if constexpr (!L::is_dos) {
      h.set_word(L::default_queued_record + 8, 1);
      h.set_word(L::default_queued_record + 10, 2);
    }
    h.stub(L::is_type_zero_structure_at_point, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept::none});
    h.t.c.ebp = o;
    h.t.c.eax = 0x12345678;
    h.t.c.edi = 0xD;
    h.run(L::enter_structure_corner_tile);
    // The DOS release reads the words at 8 and 10 past the pointer: equal
    // zeros there, so it stops before the structure test.
    EXPECT_EQ(h.calls_of(L::is_type_zero_structure_at_point).size(), L::is_dos ? 0u : 1u);
    EXPECT_EQ(h.t.c.eax & 0xFF, 0u);
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_EQ(h.t.c.edi, 0xDu);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(h.t.c.eax, 0u);
    }
  }
}

template <class L>
struct Tile : Machine<L> {
  static constexpr u32 o = ReleaseHarness<L>::record(33);
  Tile() {
    for (const recomp::Routine r : {L::find_flagged_area_at_point, L::check_linked_place_vacant,
                                    L::deselect_object_if_current, L::capture_region_under_object})
      this->stub(r);
    this->stub(L::set_object_step_class);
    this->stub(L::refresh_object_speed_record);
    put(this->t.c, L::current_group_record, this->group(12));
    this->t.c.ebp = o;
  }
};

// The speed class: the terrain value and the object's grade by tens, the
// group's engagement and the move mode, clamped to 0-12; special values
// (100 and up) run their handler, whose AL goes on; values from 128 are
// negative and run none.
TYPED_TEST(TerrainCases, TheSpeedClassOfATile) {
  using L = TypeParam;
  constexpr u32 handler = 0x30002000;
  struct Case {
    const char* name;
    u8 value, grade, move_mode, link, group_flags, engage;
    u32 speed;
  };
  const Case cases[] = {
      {"57 and -25, move mode 2", 57, 0xE7, 2, 0, 0, 0, 5},
      {"90 and 90, engaged group, move mode 4", 90, 90, 4, 3, 0, 1, 12},
      {"value 99", 99, 20, 0, 0, 0, 0, 11},
      {"value 200 is -56", 200, 0, 6, 0, 0, 0, 1},
      {"value 100 runs its handler", 100, 30, 0, 0, 0, 0, 3 + 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Tile<L> h;
    const u32 o = Tile<L>::o;
    h.set_word(o + ObjectRecord::x, 0);
    h.set_word(o + ObjectRecord::y, 0);
    h.set_byte(layer_two<L>(), 9);  // the corner cell of the map
    h.set_byte(L::terrain_value_table + 9, k.value);
    h.set_dword(L::terrain_handler_table, handler);
    h.t.stub(handler, {.body = [](CpuState& c) { recomp::set_al(c, 70); }, .kept = kept::all & ~kept::eax});
    h.set_byte(o + 6, k.grade);
    h.set_byte(o + 137, k.move_mode);
    h.set_byte(o + ObjectRecord::group_link, k.link);
    h.set_byte(h.group(12) + 9, k.group_flags);
    h.set_byte(h.group(12) + 61, k.engage);
    h.run(L::update_object_for_tile);
    EXPECT_EQ(h.dword(o + 16), layer_two<L>());
    const auto classes = h.calls_of(L::set_object_step_class);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes[0].eax & 0xFF, k.speed);
    std::size_t handled = 0;
    for (const auto& call : h.t.calls()) handled += call.address == handler;
    EXPECT_EQ(handled, k.value == 100 ? 1u : 0u);
  }
}

// The block of the code-35 check: the Windows copy takes the cell of the
// object's corner, the DOS copy the cell its caller computed under the
// object's centre; the capture runs once however many of the four cells
// hold the code.
TYPED_TEST(TerrainCases, TheCellsOfTheCode35Check) {
  using L = TypeParam;
  const u32 corner = layer_two<L>() + 2 * 128 + 1;  // (24, 40): row 2, column 1
  const u32 centre = layer_two<L>() + 3 * 128 + 2;  // (24 + 8, 40 + 8): row 3, column 2
  struct Case {
    const char* name;
    std::vector<u32> marked;
    bool dos_captures, windows_captures;
  };
  const Case cases[] = {
      {"the corner cell", {corner}, false, true},
      {"the corner block's last cell", {corner + 129}, true, true},
      {"the centre block's last cell", {centre + 129}, true, false},
      {"all four of the corner block", {corner, corner + 1, corner + 128, corner + 129}, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Tile<L> h;
    const u32 o = Tile<L>::o;
    h.set_word(o + ObjectRecord::x, 24);
    h.set_word(o + ObjectRecord::y, 40);
    for (const u32 cell : k.marked) h.set_byte(cell, 0x80 | 35);
    h.t.c.ebx = centre;
    h.t.c.eax = 0xAAAA;
    h.run(L::check_region_marker_under_object);
    EXPECT_EQ(h.calls_of(L::capture_region_under_object).size(),
              (L::is_dos ? k.dos_captures : k.windows_captures) ? 1u : 0u);
    EXPECT_EQ(h.t.c.eax, 0xAAAAu);
    EXPECT_EQ(h.t.c.ebx, centre);
  }
}

}  // namespace
}  // namespace kolv::testing
