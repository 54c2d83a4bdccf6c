// The reach search over a synthetic tile map: barred cells of code 1, open
// cells of code 0 and territory markers of code 35, with the territory
// lookup, the work block and the cell points as stubs.
#include <functional>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_shared/ai_setup.h"
#include "map/region_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

constexpr u32 block_address = 0x03000000;
constexpr u8 barred = 1;
constexpr u8 open = 0;
constexpr u8 marker = 35;

constexpr u32 cell(u32 row, u32 column) { return row * 128 + column; }

template <class L>
class ReachSearch : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  bool refuse_block = false;
  // The territory of a point: an index, or -1 for none.
  std::function<int(u16, u16)> territory = [](u16, u16) { return 0; };

  ReachSearch() {
    for (u32 code = 0; code < 128; ++code) this->set_byte(L::terrain_property_table + code, code == open || code == marker ? 0 : 1);
    for (u32 k = 0; k < reach_map_layer_size; ++k) this->set_byte(layer_two() + k, barred | 0x80 * (k % 3 == 0));
    for (u32 k = 0; k < reach_map_layer_size; ++k) this->set_byte(block_address + k, 0x5A);
    this->stub(L::allocate_memory_block, {.body = [this](CpuState& c) {
      c.cf = refuse_block;
      if (!refuse_block) this->put(L::work_block_address, block_address);
    }});
    this->stub(L::release_memory_block, keeping(kept::all));
    this->stub(L::cell_to_point, {.body = [this](CpuState& c) {
                                    const u32 k = this->t.calls().back().eax - layer_two();
                                    c.eax = (k & 0x7F) * 16 + 8;
                                    c.ebx = (k >> 7) * 16 + 6;
                                    c.cf = false;
                                  },
                                  .kept = kept::all & ~(kept::eax | kept::ebx)});
    this->stub(L::find_region_at_point, {.body = [this](CpuState& c) {
                                           const StubCall& call = this->t.calls().back();
                                           const int r = territory(static_cast<u16>(call.eax), static_cast<u16>(call.ebx));
                                           c.cf = r < 0;
                                           c.esi = r < 0 ? L::region_table + 64 * 30 : region_record<L>(r);
                                         },
                                         .kept = kept::all & ~kept::esi});
  }
  static constexpr u32 layer_two() { return L::tile_map + reach_map_layer_size; }
  void set_cell(u32 k, u8 code) { this->set_byte(layer_two() + k, code | (this->byte(layer_two() + k) & 0x80)); }
  void open_row(u32 row, u32 from, u32 to) {
    for (u32 col = from; col <= to; ++col) set_cell(cell(row, col), open);
  }
  u8 visited(u32 k) { return this->byte(block_address + k); }
  // Runs the search from a point inside the cell and gives its answer.
  bool search(u32 k) {
    this->t.poison_registers();
    this->t.c.eax = (k % 128) * 16 + 3;
    this->t.c.ebx = (k / 128) * 16 + 5;
    this->run(L::find_reachable_region_marker);
    EXPECT_EQ(this->calls_of(L::release_memory_block).size(), 1u);
    return this->t.c.cf;
  }
};

TYPED_TEST_SUITE(ReachSearch, Releases);

TYPED_TEST(ReachSearch, AnEnclosedStartCellRunsOut) {
  using L = TypeParam;
  const u32 start = cell(10, 10);
  EXPECT_TRUE(this->search(start));
  EXPECT_EQ(this->get(L::reach_saved_esp), recomp::testing::initial_stack_pointer - 4);
  EXPECT_EQ(this->dword(L::reach_start_point), 10u * 16 + 3);
  EXPECT_EQ(this->dword(L::reach_start_point + 4), 10u * 16 + 5);
  ASSERT_EQ(this->calls_of(L::allocate_memory_block).size(), 1u);
  EXPECT_EQ(this->calls_of(L::allocate_memory_block)[0].ebx & 0xFFFF, reach_block_units);
  EXPECT_EQ(this->visited(start), 255);
  EXPECT_EQ(this->visited(start + 1), 0);
  EXPECT_EQ(this->visited(0), 0);
  EXPECT_EQ(this->visited(reach_map_layer_size - 1), 0);
  // The release is the last call, after every lookup.
  EXPECT_EQ(this->calls().back(), L::release_memory_block.address);
}

// Along a corridor to a marker cell: a marker of another territory answers
// CF clear; the start's own territory's marker, or two points both outside
// every territory, let the flood go on until it runs out.
TYPED_TEST(ReachSearch, AMarkerCountsWhenItsTerritoryDiffersFromTheStarts) {
  using L = TypeParam;
  struct Case {
    int start_region, marker_region;
    bool runs_out;
  };
  for (const Case k : {Case{0, 1, false}, Case{2, 2, true}, Case{-1, -1, true}, Case{-1, 3, false}}) {
    ReachSearch<L> r;
    r.open_row(10, 10, 19);
    r.set_cell(cell(10, 20), marker);
    r.territory = [k](u16 x, u16) { return x >= 20 * 16 ? k.marker_region : k.start_region; };
    EXPECT_EQ(r.search(cell(10, 10)), k.runs_out) << k.start_region << " " << k.marker_region;
    const auto lookups = r.calls_of(L::find_region_at_point);
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(lookups[0].eax & 0xFFFF, 20u * 16 + 8);
    EXPECT_EQ(lookups[0].ebx & 0xFFFF, 10u * 16 + 6);
    EXPECT_EQ(lookups[1].eax, 10u * 16 + 3);
    EXPECT_EQ(lookups[1].ebx, 10u * 16 + 5);
    EXPECT_EQ(r.visited(cell(10, 20)), 255);
  }
}

// The neighbour to the left of column 0 is column 127 of the row above: two
// territories joined only across the map's edge reach each other.
TYPED_TEST(ReachSearch, TheFloodStepsAcrossTheMapsSideEdges) {
  using L = TypeParam;
  for (const bool joined : {true, false}) {
    ReachSearch<L> r;
    r.territory = [](u16 x, u16) { return x >= 100 * 16 ? 1 : 0; };
    if (joined) r.set_cell(cell(10, 0), open);
    r.set_cell(cell(9, 127), open);
    r.set_cell(cell(9, 126), marker);
    EXPECT_EQ(r.search(cell(10, 1)), !joined) << joined;
    EXPECT_EQ(r.visited(cell(9, 127)), joined ? 255 : 0);
  }
}

// Cells of the first two rows, cell 256 and cells of the last two rows end
// the search as if another territory had been reached, before they are taken.
TYPED_TEST(ReachSearch, EdgeRowsEndTheSearchEarly) {
  struct Case {
    u32 start;
    bool runs_out;
  };
  for (const Case k : {Case{cell(0, 5), false}, Case{cell(1, 127), false}, Case{cell(2, 0), false},
                       Case{cell(2, 1), true}, Case{cell(125, 127), true}, Case{cell(126, 0), false},
                       Case{cell(127, 64), false}}) {
    ReachSearch<TypeParam> r;
    EXPECT_EQ(r.search(k.start), k.runs_out) << k.start;
    EXPECT_EQ(r.visited(k.start), k.runs_out ? 255 : 0) << k.start;
  }
  // An open cell next to the edge rows ends the search once it is taken.
  ReachSearch<TypeParam> r;
  r.set_cell(cell(126, 40), open);
  EXPECT_FALSE(r.search(cell(125, 40)));
  EXPECT_EQ(r.visited(cell(125, 40)), 255);
  EXPECT_EQ(r.visited(cell(126, 40)), 0);
}

// An open field fills the work list: at 1000 pending cells the search stops
// with CF clear before the field is covered; a small field runs out.
TYPED_TEST(ReachSearch, AFullWorkListEndsTheSearchEarly) {
  for (const u32 last_row : {100u, 6u}) {
    ReachSearch<TypeParam> r;
    for (u32 row = 4; row <= last_row; ++row) r.open_row(row, 1, 126);
    const bool ran_out = r.search(cell(5, 60));
    EXPECT_EQ(ran_out, last_row == 6) << last_row;
    EXPECT_EQ(r.visited(cell(last_row, 126)) == 255, ran_out) << last_row;
  }
}

TYPED_TEST(ReachSearch, ARefusedBlockAnswersAsReached) {
  this->refuse_block = true;
  this->set_cell(cell(20, 20), open);
  EXPECT_FALSE(this->search(cell(20, 21)));
  EXPECT_EQ(this->visited(cell(20, 21)), 0x5A);
}

TYPED_TEST(ReachSearch, TheTerritoryComparisonKeepsEveryRegister) {
  using L = TypeParam;
  for (const bool differ : {true, false}) {
    ReachSearch<L> r;
    r.territory = [differ](u16 x, u16) { return differ && x == 33 * 16 + 8 ? 4 : 7; };
    r.set_dword(L::reach_start_point, 5);
    r.set_dword(L::reach_start_point + 4, 6);
    r.t.poison_registers();
    r.t.c.esi = cell(40, 33);
    const CpuState before = r.t.c;
    r.run(L::marker_region_differs);
    EXPECT_EQ(r.t.c.cf, differ);
    r.expect_registers_kept(before);
    ASSERT_EQ(r.calls_of(L::cell_to_point).size(), 1u);
    EXPECT_EQ(r.calls_of(L::cell_to_point)[0].eax, r.layer_two() + cell(40, 33));
    EXPECT_EQ(r.calls_of(L::find_region_at_point)[1].eax, 5u);
    EXPECT_EQ(r.calls_of(L::find_region_at_point)[1].ebx, 6u);
  }
}

}  // namespace
}  // namespace kolv
