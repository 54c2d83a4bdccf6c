/*
 * Measures the terrain cost of segments and of routes made of several segments. The fixture gives
 * each terrain code a cost equal to its number, so an expected total can be read straight off the
 * tiles a test lays out. A segment leaves out one end tile, and an expensive tile that follows
 * another expensive one costs half. The segment cost and the special tile count live in globals
 * that outlast a walk, and several tests depend on what an earlier walk left there.
 */
#include "object_geometry/route_costs.h"

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "geometry_fixture.h"
#include "map/map_area.h"

namespace kolv::testing {
namespace {

constexpr u32 costs = 0x35200000;  // terrain code k costs the byte here
constexpr u32 points = 0x35300000;

template <class L>
class RouteCosts : public GeometryHarness<L> {
 public:
  RouteCosts() {
    this->put(L::route_cost_table, costs);
    // There are 128 entries because bit 7 of a tile is not part of its code.
    for (u32 k = 0; k < 128; ++k) this->set_byte(costs + k, k);
  }
  void set_code(u16 column, u16 row, u8 code) {
    this->set_byte(terrain_layer<L>() + row * MAP_COLUMNS + column, code);
  }
  // Tiles (column, row) .. (column + n - 1, row) of the given codes.
  void lay_row(u16 column, u16 row, const std::vector<u8>& codes) {
    for (u16 k = 0; k < codes.size(); ++k) set_code(column + k, row, codes[k]);
  }
  // Takes pixel coordinates and returns EAX. For a refused segment that is the cost left by an
  // earlier walk, so check the carry flag before relying on it.
  u32 walk(u16 x0, u16 y0, u16 x1, u16 y1) {
    this->t.poison_registers();
    auto& c = this->t.c;
    c.eax = x0, c.ebx = y0, c.ecx = x1, c.edx = y1;
    this->run(L::walk_segment_terrain_cost);
    EXPECT_EQ(c.ebx, y0);
    EXPECT_EQ(c.ecx, x1);
    EXPECT_EQ(c.edx, y1);
    EXPECT_EQ(c.esi, 0x11110006u);
    EXPECT_EQ(c.edi, 0x11110007u);
    EXPECT_EQ(c.ebp, 0x11110005u);
    return c.eax;
  }
  void set_points(const std::vector<std::pair<u16, u16>>& list) {
    for (u32 k = 0; k < list.size(); ++k) {
      this->set_word(points + 4 * k, list[k].first);
      this->set_word(points + 4 * k + 2, list[k].second);
    }
    // A dword of all ones ends the list; an empty list consists of this alone.
    this->set_dword(points + 4 * list.size(), 0xFFFFFFFFu);
  }
};
TYPED_TEST_SUITE(RouteCosts, Releases);

TYPED_TEST(RouteCosts, ExpensiveRunsCostHalfAfterTheirFirstTileBothWays) {
  using L = TypeParam;
  // Row 2: column 2 costs 3, columns 3 to 5 cost 12, column 6 (the far end)
  // is never costed.
  this->lay_row(2, 2, {3, 12, 12, 12, 99});
  // Pixels 100 and 40 are columns 6 and 2. The total is 3 + 12 + 12 / 2 + 12 / 2 = 27, the same
  // both ways because the walk goes from left to right whichever end is given first.
  EXPECT_EQ(this->walk(100, 40, 40, 40), 27u);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->walk(40, 40, 100, 40), 27u);
  EXPECT_EQ(this->get(L::segment_cost), 27u);
  EXPECT_EQ(this->get(L::working_point_x), 4);
  EXPECT_EQ(this->get(L::sight_step_routine), L::step_cost_line_x_major.address);
  // A cheap tile between two expensive ones: both cost in full.
  this->lay_row(2, 2, {12, 3, 12, 12, 99});
  EXPECT_EQ(this->walk(40, 40, 100, 40), 12u + 3 + 12 + 6);
}

TYPED_TEST(RouteCosts, TheOrderOfTheWalk) {
  using L = TypeParam;
  // A vertical segment starts at its second point and leaves out the first, so the two directions
  // give different totals: 1 + 10 + 10 + 5 = 26 downwards, 100 + 5 + 10 + 5 = 120 upwards. The
  // diagonal starts at (2, 2) though it is given second, and leaves out the 40 at (6, 6).
  struct Case {
    std::string name;
    u16 x0, y0, x1, y1;
    u32 cost;
  };
  // Tile (2, 2) costs 100, (2, 6) costs 1, the tiles between 10 or 20;
  // (6, 6) costs 40.
  this->set_code(2, 2, 100);
  this->set_code(2, 3, 10);
  this->set_code(2, 4, 20);
  this->set_code(2, 5, 10);
  this->set_code(2, 6, 1);
  this->set_code(3, 3, 2);
  this->set_code(4, 4, 2);
  this->set_code(5, 5, 2);
  this->set_code(6, 6, 40);
  const std::vector<Case> cases = {
      {"one column: from the second point", 40, 40, 40, 100, 1 + 10 + 20 / 2 + 10 / 2},
      {"one column: again from the second point", 40, 100, 40, 40, 100 + 10 / 2 + 20 / 2 + 10 / 2},
      {"one tile", 40, 40, 47, 33, 0},
      {"diagonal: y-major from the lower column", 100, 100, 40, 40, 100 + 2 + 2 + 2},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(this->walk(k.x0, k.y0, k.x1, k.y1), k.cost) << k.name;
    EXPECT_FALSE(this->t.c.cf) << k.name;
  }
  this->walk(100, 100, 40, 40);
  EXPECT_EQ(this->get(L::sight_step_routine), L::step_cost_line_y_major.address);
}

TYPED_TEST(RouteCosts, ACoordinateWithBit15IsRefusedUnwalked) {
  using L = TypeParam;
  // Recognisable values are planted first: the 77 comes back as the cost and the 5 survives, which
  // shows that a refused segment writes neither global.
  this->put(L::segment_cost, 77);
  this->put(L::working_point_x, 5);
  for (const auto& [x0, y0, x1, y1] : std::vector<std::tuple<u16, u16, u16, u16>>{
           {0x8000, 40, 100, 40}, {40, 0xFFF0, 100, 40}, {40, 40, 0x9000, 40}, {40, 40, 100, 0x8001}}) {
    EXPECT_EQ(this->walk(x0, y0, x1, y1), 77u);
    EXPECT_TRUE(this->t.c.cf);
  }
  EXPECT_EQ(this->get(L::working_point_x), 5);
}

TYPED_TEST(RouteCosts, SpecialTilesAreCountedAcrossWalks) {
  using L = TypeParam;
  // Codes 52 and 40 are counted, with or without bit 7, and 3 is not. Column 6 is the far end, so
  // its 40 is left out and three tiles count.
  this->lay_row(2, 2, {52, 40, 0x80 | 52, 3, 40});
  this->put(L::special_tile_count, 254);
  this->walk(40, 40, 100, 40);
  EXPECT_EQ(this->get(L::special_tile_count), 1);  // 254 + 3, wrapped
  // This shorter walk covers columns 2 and 3 only, adding 2 to the count of 1 left by the walk
  // before.
  this->walk(40, 40, 72, 40);
  EXPECT_EQ(this->get(L::special_tile_count), 3);
}

TYPED_TEST(RouteCosts, AWaypointsTileCountsOnceOnAStraightRouteAndNotAtARightTurnBack) {
  using L = TypeParam;
  // Row 2: tiles 2 to 6 cost 3, 5, 40, 12 and 99; tile 4 is of the counted
  // terrain 40. Each segment is walked from its left end and leaves out its
  // right end's tile.
  this->lay_row(2, 2, {3, 5, 40, 12, 99});
  struct Case {
    std::string name;
    std::vector<std::pair<u16, u16>> list;
    u32 total;
    u8 counted;
  };
  // Tile 4 is the left end of a segment to tile 6 and the right end of one from tile 2. Going
  // straight through therefore counts it once, leaving to the right and returning counts it twice,
  // and coming from the left and turning back never counts it.
  const std::vector<Case> cases = {
      {"to the right through tile 4", {{40, 40}, {72, 40}, {104, 40}}, 3 + 5 + 40 + 12 / 2, 1},
      {"to the left through tile 4", {{104, 40}, {72, 40}, {40, 40}}, 40 + 12 / 2 + 3 + 5, 1},
      {"out from tile 4 and back", {{72, 40}, {104, 40}, {72, 40}}, 2 * (40 + 12 / 2), 2},
      {"turning back on tile 4", {{40, 40}, {72, 40}, {40, 40}}, 2 * (3 + 5), 0},
  };
  for (const Case& k : cases) {
    this->set_points(k.list);
    // Summing a route adds to this count without clearing it, so each case starts it from 0.
    this->put(L::special_tile_count, 0);
    // A flag left set must not matter: if it carried over, the 40 that opens a segment at tile 4
    // would be halved.
    this->put(L::expensive_tile_flag, 1);
    this->t.c.esi = points;
    this->run(L::sum_route_polyline_cost);
    EXPECT_EQ(this->t.c.eax, k.total) << k.name;
    EXPECT_EQ(this->get(L::special_tile_count), k.counted) << k.name;
  }
}

TYPED_TEST(RouteCosts, TheCostSetUpStartsASegmentAfresh) {
  using L = TypeParam;
  this->put(L::segment_cost, 77);
  this->put(L::expensive_tile_flag, 1);
  this->put(L::special_tile_count, 9);
  // The line's ends go in as pixels; the set-up replaces the start with tile coordinates in the
  // same globals.
  this->put(L::sight_line_start_x, 100);
  this->put(L::sight_line_start_y, 40);
  this->put(L::sight_line_start_z, 0);
  this->put(L::sight_line_end_x, 40);
  this->put(L::sight_line_end_y, 100);
  this->put(L::sight_line_end_z, 0);
  this->run(L::set_up_cost_line);
  EXPECT_EQ(this->get(L::segment_cost), 0u);
  EXPECT_EQ(this->get(L::expensive_tile_flag), 0);
  // The special tile count is left alone, which lets it add up over the segments of a route.
  EXPECT_EQ(this->get(L::special_tile_count), 9);
  // Tiles (6, 2) to (2, 6), exchanged: y-major downwards from (2, 6).
  EXPECT_EQ(this->get(L::sight_step_routine), L::step_cost_line_y_major.address);
  EXPECT_EQ(this->get(L::sight_line_step_count), 4);
  EXPECT_EQ(this->get(L::sight_line_start_x), 2);
  EXPECT_EQ(this->get(L::sight_line_start_y), 6);
  // 0xFFFF is -1 as a word: the row falls from 6 to 2 in four steps.
  EXPECT_EQ(this->get(L::sight_line_sign_y), 0xFFFF);
  EXPECT_EQ(recomp::ax(this->t.c), 4);
  EXPECT_EQ(recomp::bx(this->t.c), 4);
}

TYPED_TEST(RouteCosts, APolylineSumsItsSegments) {
  using L = TypeParam;
  // The second segment is one column, walked from its end (6, 3).
  this->lay_row(2, 2, {3, 12, 12, 12, 5, 5});
  this->set_code(6, 3, 9);
  struct Case {
    std::string name;
    std::vector<std::pair<u16, u16>> list;
    u32 total;
  };
  // The second segment runs from (6, 2) to (6, 3) and, being vertical, costs only its end tile, 9.
  // A list with fewer than two points has no segment and sums to 0.
  const std::vector<Case> cases = {
      {"two segments", {{40, 40}, {100, 40}, {100, 56}}, 27 + 9},
      {"one point", {{40, 40}}, 0},
      {"no point", {}, 0},
  };
  for (const Case& k : cases) {
    this->set_points(k.list);
    this->t.poison_registers();
    auto& c = this->t.c;
    c.esi = points;
    this->run(L::sum_route_polyline_cost);
    EXPECT_EQ(c.eax, k.total) << k.name;
    EXPECT_EQ(this->get(L::route_cost_total), k.total) << k.name;
    EXPECT_EQ(c.esi, points) << k.name;
    EXPECT_EQ(c.ebx, 0x11110003u) << k.name;
    EXPECT_EQ(c.ecx, 0x11110001u) << k.name;
    EXPECT_EQ(c.edx, 0x11110002u) << k.name;
  }
  // A refused segment adds the cost of the one before it.
  this->set_points({{40, 40}, {100, 40}, {0x8000, 40}, {100, 40}});
  // The bad point belongs to two segments, and both are refused. Each leaves the 27 of the first
  // segment in place, so it is added three times.
  this->t.c.esi = points;
  this->run(L::sum_route_polyline_cost);
  EXPECT_EQ(this->t.c.eax, 27u * 3);
}

}  // namespace
}  // namespace kolv::testing
