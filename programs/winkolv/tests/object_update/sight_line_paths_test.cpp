// Further paths of the sight-line walks: the height comparison on the line,
// which cells the walk tests, a far end standing on a raised cell, and the
// straight-line terrain test of both releases.
#include <gtest/gtest.h>

#include <vector>

#include "sight_line_fixture.h"

namespace kolv::testing {
namespace {

constexpr u8 probe_code = 9;

// The cells of layer 2 of the tile map, which the walk tests.
template <class L>
class UpdatePathsSight : public SightLineWalks<L> {
 public:
  static constexpr u32 layer2 = L::tile_map + 0x4000;
  static constexpr u32 cell(u32 column, u32 row) { return layer2 + row * 128 + column; }
};
TYPED_TEST_SUITE(UpdatePathsSight, Releases);

// A line from (40, 40) to (100, 40) at height 0 walks tiles 3 to 6 of row 2:
// a cell hides when its height is greater as a signed byte; the start tile
// is not tested, the end tile is.
TYPED_TEST(UpdatePathsSight, CellsHideWhenHigherAsSignedBytes) {
  using L = TypeParam;
  using S = UpdatePathsSight<L>;
  struct Case {
    const char* name;
    u32 column;
    u8 height;
    bool hidden;
  };
  const Case cases[] = {
      {"level", 4, 0, false},       {"one higher", 4, 1, true},      {"0x80 is below", 4, 0x80, false},
      {"0xFF is below", 5, 0xFF, false}, {"the start tile", 2, 5, false}, {"the end tile", 6, 1, true},
      {"past the end", 7, 5, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    S w;
    w.set_byte(S::cell(k.column, 2), 0x80 | probe_code);
    w.set_byte(S::heights + probe_code, k.height);
    w.t.c.eax = 40, w.t.c.ebx = 40, w.t.c.ecx = 100, w.t.c.edx = 40;
    w.run(L::check_line_of_sight);
    EXPECT_EQ(w.t.c.cf, k.hidden);
    EXPECT_EQ(w.cells_tested, k.hidden ? k.column - 2 : 4u);
  }
}

// Two objects standing on height class 2 see each other along height 3: a
// cell of 3 does not hide, one of 4 does.
TYPED_TEST(UpdatePathsSight, EqualHeightDoesNotHide) {
  using L = TypeParam;
  using S = UpdatePathsSight<L>;
  for (const auto& [height, hidden] : {std::pair<u8, bool>{3, false}, {4, true}, {2, false}}) {
    S w;
    w.set_byte(S::standing_cell, 0x80 | 12);
    w.set_byte(L::sight_table_normal + 12, 2);
    // The objects' points are (48, 48) and (96, 48): tiles 3 and 6 of row 3.
    w.set_byte(S::cell(5, 3), probe_code);
    w.set_byte(S::heights + probe_code, height);
    w.t.c.eax = 0x0904;
    w.run(L::check_sight_between_objects);
    EXPECT_EQ(w.t.c.cf, hidden) << int(height);
    EXPECT_EQ(w.get(L::sight_line_start_z), 3) << int(height);
  }
}

// A map item or mover standing on a cell of a non-zero height class is
// hidden at once, before any cell of the line is tested.
TYPED_TEST(UpdatePathsSight, FarEndOnARaisedCellIsHiddenAtOnce) {
  using L = TypeParam;
  using S = UpdatePathsSight<L>;
  for (const recomp::Routine entry : {L::check_sight_to_map_item, L::check_sight_to_mover}) {
    for (const u8 end_height : {1, 0}) {
      S w;
      // The far end (100, 40) is taken at (96, 48): tile 6 of row 3.
      w.set_byte(S::cell(6, 3), 0x80 | 13);
      w.set_byte(L::sight_table_normal + 13, end_height);
      w.t.c.eax = entry.address == L::check_sight_to_map_item.address ? 0x0304 : 0x0504;
      w.t.c.ecx = 0x12345678;
      w.run(entry);
      SCOPED_TRACE(::testing::Message() << std::hex << entry.address << " " << int(end_height));
      EXPECT_EQ(w.t.c.cf, end_height != 0);
      EXPECT_EQ(w.cells_tested, end_height != 0 ? 0u : 3u);
      EXPECT_EQ(w.t.c.ecx, 0x12345678u);
    }
  }
}

// The straight-line terrain test: in the DOS release every cell after the
// start must hold code 7, 51 or 23; the Windows release always answers with
// the carry set.
TYPED_TEST(UpdatePathsSight, StraightLineTerrainTest) {
  using L = TypeParam;
  using S = UpdatePathsSight<L>;
  struct Case {
    const char* name;
    u16 end_x, end_y;
    std::vector<u8> codes;  // tiles 3 to 6 of row 2
    bool dos_clear;
  };
  const Case cases[] = {
      {"7, 51, 23, 7", 100, 40, {7, 51, 23, 7}, true},
      {"a code 8", 100, 40, {7, 8, 23, 7}, false},
      {"bit 7 is not part of the code", 100, 40, {0x87, 0xB3, 0x97, 0x87}, true},
      {"one tile", 47, 46, {}, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    S w;
    w.set_byte(S::cell(2, 2), 8);  // the start tile is not tested
    for (u32 n = 0; n < k.codes.size(); ++n) w.set_byte(S::cell(3 + n, 2), k.codes[n]);
    w.put(L::sight_line_start_x, 40);
    w.put(L::sight_line_start_y, 40);
    w.put(L::sight_line_start_z, 0);
    w.put(L::sight_line_end_x, k.end_x);
    w.put(L::sight_line_end_y, k.end_y);
    w.put(L::sight_line_end_z, 0);
    w.run(L::is_straight_line_walkable);
    EXPECT_EQ(w.t.c.cf, L::is_dos ? !k.dos_clear : true);
    EXPECT_EQ(w.get(L::working_point_x), k.codes.empty() ? 0 : 4);
    EXPECT_EQ(w.get(L::sight_line_step_count), k.codes.empty() ? 0 : 4);
  }
}

}  // namespace
}  // namespace kolv::testing
