/*
 * Checks the search for the nearest point of the route network, the single ray it casts, and the
 * centring of a point on the network. A start already on the network is centred at once; otherwise
 * eight rays leave the start cell, their lengths go into a table, and the shortest decides the
 * point, which is then centred. Carry reports that no ray met the network. The rays share the
 * working point, step and count in memory, so the test that calls one directly has to set them up
 * first.
 */
#include "level_loading/network_search.h"

#include <array>
#include <tuple>
#include <vector>

#include "../routes/route_fixture.h"

namespace kolv::testing {
namespace {

using Lengths = std::array<u16, 8>;
// Length of a ray that met nothing. As the largest u16 it cannot be shorter than the length of a
// ray that did.
constexpr u16 none = 0xFFFF;

struct Cell {
  u32 column, row;
  u8 code;
};

// A map with the route network's cells the test lays, an object whose
// terrain table the rays read, and the whole 128-cell map in use.
template <class L>
class NetworkPointSearch : public RouteHarness<L> {
 public:
  static constexpr u32 terrain_table = 0x2F000000;
  NetworkPointSearch() {
    // The routines are given object 1 in EBP and find the terrain table through its record.
    this->set_dword(this->record(1) + ObjectRecord::terrain_table, terrain_table);
    this->put(L::map_extent_x, 2048);
    this->put(L::map_extent_y, 2048);
  }
  void lay(const std::vector<Cell> &cells) {
    for (const Cell &k : cells) this->set_code(k.column, k.row, k.code);
  }
  // Runs `routine` at (x, y) with marked upper halves, and expects the
  // registers it keeps.
  void run_at(recomp::Routine routine, u16 x, u16 y) {
    this->t.poison_registers();
    this->t.c.eax = 0xAAAA0000u | x;
    this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.ebp = this->record(1);
    entry = this->t.c;
    this->run(routine);
    // EAX and EBX carry the result and are exempt here; the tests compare them on their own.
    this->expect_registers_kept(entry, kept_registers::eax | kept_registers::ebx);
  }
  Lengths lengths() {
    Lengths out;
    for (u32 i = 0; i < 8; ++i) out[i] = this->word(L::network_ray_lengths + 2 * i);
    return out;
  }
  // Registers as they stood on entry, for tests which expect the point back with its marked upper
  // halves.
  CpuState entry;
};
TYPED_TEST_SUITE(NetworkPointSearch, Releases);

TYPED_TEST(NetworkPointSearch, AStartOnTheNetworkIsCentredWithoutRays) {
  using L = TypeParam;
  this->lay({{2, 3, 23 | 0x80}});  // bit 7 belongs to the graphic number
  // The stale 7 shows that the routine writes exactly 1 and does not just leave a nonzero value.
  this->put(L::start_on_network, 7);
  this->run_at(L::find_nearest_network_point, 37, 50);
  EXPECT_EQ(this->t.c.cf, 0);
  // The start is in cell (2, 3), whose point is 2 * 16 + 15 = 47 and 3 * 16 + 15 = 63. The upper
  // halves of both registers come back clear.
  EXPECT_EQ(this->t.c.eax, 47u);
  EXPECT_EQ(this->t.c.ebx, 63u);
  EXPECT_EQ(this->get(L::start_on_network), 1u);
  EXPECT_EQ(this->lengths(), (Lengths{none, none, none, none, none, none, none, none}));
}

TYPED_TEST(NetworkPointSearch, TheShortestRayWinsAndItsPointIsCentred) {
  using L = TypeParam;
  struct Case {
    const char *what;
    std::vector<Cell> cells;
    Lengths lengths;
    u32 x, y;  // the result
    u16 chosen;
  };
  // A straight length counts the start cell too, so a neighbour is 2; a diagonal costs half as
  // much again, 3 for a neighbour and 6 for three cells away. Starting on code 9, whose terrain
  // byte is 1, adds 16: 2 becomes 18. On a tie the lower ray number wins, so up (0) goes before
  // down (1) and before the diagonal up and right (4).
  const std::vector<Case> cases = {
      {"neighbour above", {{8, 7, 7}}, {2, none, none, none, none, none, none, none}, 143, 127, 0},
      {"diagonal neighbour", {{9, 7, 51}}, {none, none, none, none, 3, none, none, none}, 159, 127, 4},
      {"penalised start cell", {{8, 8, 9}, {8, 7, 7}}, {18, none, none, none, none, none, none, none}, 143, 127, 0},
      {"up before down", {{8, 6, 7}, {8, 10, 7}}, {3, 3, none, none, none, none, none, none}, 143, 111, 0},
      {"straight before diagonal", {{8, 6, 7}, {9, 7, 7}}, {3, none, none, none, 3, none, none, none}, 143, 111, 0},
      {"left beats a far diagonal", {{5, 8, 23}, {11, 5, 7}}, {none, none, none, 4, 6, none, none, none}, 95, 143, 3},
  };
  for (const Case &k : cases) {
    // A new machine for each case, so that cells laid for one do not stop the rays of the next.
    FreshMachine<NetworkPointSearch<L>> m;
    m.lay(k.cells);
    m.set_byte(m.terrain_table + 9, 1);
    m.run_at(L::find_nearest_network_point, 133, 133);
    EXPECT_EQ(m.t.c.cf, 0) << k.what;
    EXPECT_EQ(m.lengths(), k.lengths) << k.what;
    EXPECT_EQ(m.t.c.eax, k.x) << k.what;
    EXPECT_EQ(m.t.c.ebx, k.y) << k.what;
    EXPECT_EQ(m.get(L::start_on_network), 0u) << k.what;
    // The choice reuses this variable for the chosen ray's offset in a table of dwords, so it no
    // longer holds a coordinate.
    EXPECT_EQ(m.get(L::working_point_y), 4 * k.chosen) << k.what;  // left by the choice
  }
}

TYPED_TEST(NetworkPointSearch, AStripAcrossTheMapIsMetByThreeRays) {
  using L = TypeParam;
  for (u32 column = 0; column < 128; ++column) this->set_code(column, 5, 7);
  this->run_at(L::find_nearest_network_point, 133, 133);
  // Row 5 is three rows up from row 8: four cells for the ray straight up, and six by the diagonal
  // measure for the two upward ones.
  EXPECT_EQ(this->lengths(), (Lengths{4, none, none, none, 6, none, none, 6}));
  // More than four cells left of the point: it keeps its own column.
  EXPECT_EQ(this->t.c.eax, 143u);
  EXPECT_EQ(this->t.c.ebx, 95u);
}

TYPED_TEST(NetworkPointSearch, NoNetworkSetsCarryAndKeepsEveryRegister) {
  using L = TypeParam;
  this->put(L::start_on_network, 1);
  this->run_at(L::find_nearest_network_point, 500, 600);
  EXPECT_EQ(this->t.c.cf, 1);
  // Even the marked upper halves are back, unlike after a hit.
  EXPECT_EQ(this->t.c.eax, this->entry.eax);
  EXPECT_EQ(this->t.c.ebx, this->entry.ebx);
  EXPECT_EQ(this->get(L::start_on_network), 0u);
  EXPECT_EQ(this->lengths(), (Lengths{none, none, none, none, none, none, none, none}));
  // After a failure the working point holds the start again.
  EXPECT_EQ(this->get(L::working_point_x), 500);
  EXPECT_EQ(this->get(L::working_point_y), 600);
}

TYPED_TEST(NetworkPointSearch, ARayStopsAtTheMapsEdgeBeforeExaminingIt) {
  using L = TypeParam;
  this->set_code(0, 8, 7);
  // From x = 32 the left ray reaches x = 0 and stops; from x = 37 it
  // examines the cell at x = 5 (3 cells) before leaving the map.
  this->run_at(L::find_nearest_network_point, 32, 133);
  EXPECT_EQ(this->t.c.cf, 1);
  this->run_at(L::find_nearest_network_point, 37, 133);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->lengths()[3], 3);
  EXPECT_EQ(this->t.c.eax, 15u);
  EXPECT_EQ(this->t.c.ebx, 143u);
}

TYPED_TEST(NetworkPointSearch, ARaySetsItsBitInTheCallersAccumulators) {
  using L = TypeParam;
  this->set_code(8, 8, 9);
  this->set_code(8, 6, 51);
  this->set_byte(this->terrain_table + 9, 1);
  this->put(L::working_point_x, 133);
  this->put(L::working_point_y, 133);
  // A step of (0, -16) pixels is one cell up. EBP holds the matching step of the cell pointer,
  // -128, one row of the map.
  this->put(L::ray_step_x, 0);
  this->put(L::ray_step_y, 0xFFF0);
  this->put(L::ray_cell_count, 0);
  this->t.poison_registers();
  this->t.c.esi = this->cell(8, 8);
  this->t.c.ebp = 0xFFFFFF80u;
  this->t.c.ebx = this->terrain_table;
  this->t.c.ecx = 0x1234'0401u;  // CH = the ray's bit, CL holds an earlier hit
  this->t.c.edx = 0x5678'0002u;
  const CpuState before = this->t.c;
  this->run(L::cast_network_ray);
  EXPECT_EQ(this->t.c.ecx, 0x1234'0405u);
  // CL gathers the rays that hit and DL those that crossed penalised terrain; both gain bit 4 here
  // and keep the bits of earlier rays.
  EXPECT_EQ(this->t.c.edx, 0x5678'0006u);
  // The three cells are rows 8, 7 and 6. The penalty of 16 is not in the ray's own count.
  EXPECT_EQ(this->get(L::ray_cell_count), 3);
  EXPECT_EQ(this->get(L::working_point_y), 101);  // the hit cell's point
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::edx |
                                          kept_registers::edi);
}

// A strip of two cells gives the last pixel of its first cell, 10 * 16 + 15 = 175, and one of four
// that of its second, 11 * 16 + 15 = 191. The strips of three and six leave the point in its own
// cell, at offset 15: x = 250 is in column 15 and gives 255. The direction across the strip, one
// cell wide, follows the same rule.
TYPED_TEST(NetworkPointSearch, StripsOfTwoAndFourCellsAreCentred) {
  using L = TypeParam;
  struct Case {
    const char *what;
    u32 first, last;  // columns of a strip in row 5, or rows of one in column 3
    bool along_x;
    u16 x, y, extent;
    u32 centred_x, centred_y;
  };
  const Case cases[] = {
      {"four cells, inside", 10, 13, true, 170, 85, 2048, 191, 95},
      {"four cells, last pixel", 10, 13, true, 223, 90, 2048, 191, 95},
      {"two cells", 10, 11, true, 180, 85, 2048, 175, 95},
      {"three cells", 10, 12, true, 180, 85, 2048, 191, 95},
      {"six cells from the left end", 10, 15, true, 165, 85, 2048, 175, 95},
      {"six cells from the right end", 10, 15, true, 250, 85, 2048, 255, 95},
      {"four cells cut to two by the map's width", 10, 13, true, 165, 85, 192, 175, 95},
      {"three rows", 4, 6, false, 50, 70, 2048, 63, 79},
      {"four rows", 4, 7, false, 50, 100, 2048, 63, 95},
  };
  for (const Case &k : cases) {
    FreshMachine<NetworkPointSearch<L>> m;
    for (u32 i = k.first; i <= k.last; ++i) k.along_x ? m.set_code(i, 5, 7) : m.set_code(3, i, 7);
    m.put(k.along_x ? L::map_extent_x : L::map_extent_y, k.extent);
    m.run_at(L::centre_point_on_network, k.x, k.y);
    EXPECT_EQ(m.t.c.eax, k.centred_x) << k.what;
    EXPECT_EQ(m.t.c.ebx, k.centred_y) << k.what;
  }
}

TYPED_TEST(NetworkPointSearch, APointOffTheNetworkIsNotCentred) {
  using L = TypeParam;
  // The network is in the next column, and being beside it is not enough.
  this->set_code(11, 5, 7);
  this->run_at(L::centre_point_on_network, 170, 85);
  EXPECT_EQ(this->t.c.eax, this->entry.eax);
  EXPECT_EQ(this->t.c.ebx, this->entry.ebx);
}

}  // namespace
}  // namespace kolv::testing
