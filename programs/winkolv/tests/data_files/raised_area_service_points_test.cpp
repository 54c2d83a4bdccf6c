// The service points of the raised areas' loops: the level-start pass, the
// drawing walk and its faces, the damage walks and the cell-list scan, the
// rubble columns, the covering tests, the collapse effects and the world
// tile set.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data_files/raised_areas.h"
#include "guest_harness.h"
#include "release_table.h"

namespace kolv {
namespace {

using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;
namespace kept = recomp::testing::kept_registers;

constexpr u32 cell_list = 0x00A00000;

struct Range {
  std::size_t low, high;
  Range& operator+=(const Range& o) {
    low += o.low, high += o.high;
    return *this;
  }
};
Range passes(std::size_t n) { return {n ? n - 1 : 0, n}; }
Range operator*(std::size_t k, Range r) { return {k * r.low, k * r.high}; }

template <class L>
class RaisedAreaServicePoints : public ::testing::Test {
 protected:
  RaisedAreaServicePoints() {
    testing::install_release(t, L::is_dos);
    t.stub(L::random_next.address, {.body = [](CpuState& c) { c.eax = 0xABCD1234u; }, .kept = kept::all & ~kept::eax});
    t.stub(L::cell_address_to_point.address, {.body = [](CpuState& c) {
                                                const u32 d = c.eax - (L::tile_map + 0x4000);
                                                c.eax = (d & 0x7F) * 16 + 8;
                                                c.ebx = ((d >> 3) & ~0x0Fu) | 6;
                                              }});
    t.stub(L::spawn_effects_preset.address, {.kept = kept::none});
    t.stub(L::spawn_effects_forced.address, {.kept = kept::none});
    put(t.c, L::raised_cell_list, cell_list);
    for (u32 k = 0; k < 20; ++k) area(k, 1024, 1024, 0);
  }

  u32 area(u32 k) { return L::raised_area_table + k * raised_area_size; }
  void area(u32 k, u16 x, u16 y, u8 rise) {
    wr16(t.c, area(k), x);
    wr16(t.c, area(k) + 2, y);
    wr8(t.c, area(k) + 4, rise);
    wr8(t.c, area(k) + 5, 100);
  }
  void mark(u32 k, u32 n) { wr8(t.c, area(k) + 10 + n / 8, rd8(t.c, area(k) + 10 + n / 8) | (0x80 >> (n % 8))); }
  u32 cell(u32 column, u32 row) { return L::tile_map + row * 128 + column; }
  void expect_count(recomp::Routine r, Range expected, const std::string& what) {
    t.count_service_points();
    ASSERT_TRUE(t.run(r.address)) << what;
    t.stop_counting_service_points();
    EXPECT_GE(t.service_points(), expected.low) << what;
    EXPECT_LE(t.service_points(), expected.high) << what;
    t.forget_service_points();
  }

  GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(RaisedAreaServicePoints, Releases);

TYPED_TEST(RaisedAreaServicePoints, TheLevelStartPassWalksRecordsAndCells) {
  using L = TypeParam;
  // The slices: 1024 cells of each of the 20 records.
  this->mark(0, 0);
  this->mark(3, 1023);
  Range slices = 20 * passes(1024);
  slices += passes(20);
  this->expect_count(L::compute_raised_cell_slices, slices, "slices");
  // The pass itself, its callees standing in: one turn per record.
  this->t.stub(L::compute_raised_cell_slices.address, {.kept = kept::none});
  this->t.stub(L::draw_raised_area.address, {.kept = kept::none});
  this->expect_count(L::draw_all_raised_areas, passes(20), "level start");
}

TYPED_TEST(RaisedAreaServicePoints, DrawingWalksTheSquareAndPaintsEachFace) {
  using L = TypeParam;
  u8 rise = 0;
  for (recomp::Routine r : {L::begin_raised_cells, L::record_raised_cell, L::draw_right_edge_column})
    this->t.stub(r.address, {.kept = kept::all});
  this->t.stub(L::draw_raised_top_cell.address, {.body =
                                                     [&rise](CpuState& c) {
                                                       recomp::set_cl(c, rise);
                                                       recomp::set_dx(c, 0x0140);
                                                     },
                                                 .kept = kept::all & ~(kept::ecx | kept::edx)});
  // 32 rows of 32 cells; each marked cell paints `rise` face rows below it.
  struct Case {
    std::vector<u32> marked;
    u8 rise;
  };
  for (const Case& k : {Case{{}, 3}, Case{{0}, 0}, Case{{0}, 1}, Case{{5}, 3}, Case{{0, 33, 1023}, 10}}) {
    for (u32 i = 0; i < 128; ++i) wr8(this->t.c, this->area(0) + 10 + i, 0);
    this->area(0, 160, 160, k.rise);
    for (u32 n : k.marked) this->mark(0, n);
    rise = k.rise;
    Range expected = 32 * passes(32);
    expected += passes(32);
    for (std::size_t m = 0; m < k.marked.size(); ++m) expected += passes(k.rise);
    this->t.c.ebp = this->area(0);
    this->expect_count(L::draw_raised_area, expected,
                       std::to_string(k.marked.size()) + " cells of rise " + std::to_string(k.rise));
  }
}

TYPED_TEST(RaisedAreaServicePoints, DamageWalksTheFaceRunAndScansTheCellList) {
  using L = TypeParam;
  for (recomp::Routine r : {L::check_right_cell_covered_here, L::fill_rubble_column, L::draw_raised_area,
                            L::spawn_collapse_effects, L::clear_raised_cell_bit})
    this->t.stub(r.address, {.kept = kept::all});
  struct Case {
    u32 faces;  // face cells below the top cell, the hit on the first of them
    int entry;  // the list entry of the top cell; -1: none
  };
  // The walks down and up pass each face cell once; the scan passes one
  // point per entry passed, all 5000 when none is the cell's.
  for (const Case& k : {Case{0, 0}, Case{0, 3}, Case{1, 0}, Case{3, 10}, Case{0, -1}, Case{2, 4999}, Case{5, -1}}) {
    recomp::fill_guest(this->t.c, L::tile_map, 0, 0x8000);
    for (u32 f = 1; f <= k.faces; ++f) wr8(this->t.c, this->cell(10, 10 + f) + 0x4000, 18);
    for (u32 e = 0; e < raised_cell_entries; ++e) wr32(this->t.c, cell_list + 8 * e, 0xFFFFFFFFu);
    if (k.entry >= 0) {
      const u32 at = cell_list + 8 * static_cast<u32>(k.entry);
      wr32(this->t.c, at, this->cell(10, 10));
      wr8(this->t.c, at + 4, 0);
      wr8(this->t.c, at + 5, 100);  // strong enough: no collapse
    }
    Range expected{0, 0};
    if (k.faces) expected += 2 * passes(k.faces);
    expected += k.entry >= 0 ? Range{static_cast<std::size_t>(k.entry), static_cast<std::size_t>(k.entry)}
                             : passes(raised_cell_entries);
    this->t.c.edi = this->cell(10, k.faces ? 11 : 10) + 0x4000;
    this->t.c.edx = 1;
    this->expect_count(L::damage_raised_cell, expected,
                       std::to_string(k.faces) + " faces, entry " + std::to_string(k.entry));
    EXPECT_EQ(get(this->t.c, L::collapse_column_cells), 1 + k.faces);
  }
}

TYPED_TEST(RaisedAreaServicePoints, ARubbleColumnPassesAPointPerCell) {
  using L = TypeParam;
  for (u32 cells : {1u, 2u, 4u, 30u, 255u}) {
    this->t.c.edi = this->cell(5, 0);
    this->t.c.ecx = cells;
    this->expect_count(L::fill_rubble_column, passes(cells), std::to_string(cells) + " cells");
  }
}

TYPED_TEST(RaisedAreaServicePoints, CoveringTestsWalkTheTwentyRecords) {
  using L = TypeParam;
  // R, the right-hand neighbour of cell (10, 20), has a terrain with an edge.
  constexpr u8 edged = 5;
  wr8(this->t.c, L::edge_terrain_table + edged, 1);
  wr8(this->t.c, this->cell(11, 20) + 0x4000, edged);
  put(this->t.c, L::raised_current_area, 0);
  // None of the far areas is near R: 20 records walked.
  this->t.c.edi = this->cell(10, 20);
  this->expect_count(L::check_right_cell_covered_here, passes(20), "here, far areas");
  this->t.c.edi = this->cell(10, 20);
  this->expect_count(L::check_right_cell_covered, passes(20), "far areas");
  // Area 0's square holds R ten rows below its top row with no cell
  // marked: the full test climbs rise + 1 rows of it, the other tests R's
  // own row.
  for (u8 rise : {0, 1, 3, 9}) {
    this->area(0, 160, 160, rise);
    Range expected = passes(20);
    expected += passes(rise + 1u);
    this->t.c.edi = this->cell(10, 20);
    this->expect_count(L::check_right_cell_covered, expected, "rise " + std::to_string(rise));
    this->t.c.edi = this->cell(10, 20);
    this->expect_count(L::check_right_cell_covered_here, passes(20), "here, rise " + std::to_string(rise));
  }
  // The area being drawn is skipped but still a pass of the walk.
  put(this->t.c, L::raised_current_area, this->area(0));
  this->t.c.edi = this->cell(10, 20);
  this->expect_count(L::check_right_cell_covered, passes(20), "the current area skipped");
  // R without an edge: no walk.
  wr8(this->t.c, this->cell(11, 20) + 0x4000, 0);
  this->t.c.edi = this->cell(10, 20);
  this->expect_count(L::check_right_cell_covered, {0, 0}, "no edge");
  this->t.c.edi = this->cell(10, 20);
  this->expect_count(L::check_right_cell_covered_here, {0, 0}, "here, no edge");
}

TYPED_TEST(RaisedAreaServicePoints, EffectWavesAndBurstsPassAPointPerEffect) {
  using L = TypeParam;
  // The collapse: three waves, told apart by the position they are handed
  // (8, 4 and 2 pixels up and left of the cell).
  std::map<u32, std::size_t> per_wave;
  this->t.stub(L::spawn_collapse_effect.address, {.body = [&](CpuState& c) {
                                                    ++per_wave[get(c, L::collapse_effect_x)];
                                                  }});
  for (u8 setting : {0, 1, 2, 3}) {
    per_wave.clear();
    put(this->t.c, L::effects_level_setting, setting);
    put(this->t.c, L::collapse_column_cells, 2);
    this->t.c.edi = this->cell(3, 5) + 0x4000;
    this->t.count_service_points();
    ASSERT_TRUE(this->t.run(L::spawn_collapse_effects.address));
    this->t.stop_counting_service_points();
    Range expected{0, 0};
    for (const auto& [x, count] : per_wave) expected += passes(count);
    expected.high += 3 - per_wave.size();  // a wave without effects
    EXPECT_FALSE(per_wave.empty());
    EXPECT_GE(this->t.service_points(), expected.low) << "setting " << int{setting};
    EXPECT_LE(this->t.service_points(), expected.high) << "setting " << int{setting};
    this->t.forget_service_points();
  }
  // A burst: one loop over its effects.
  std::size_t effects = 0;
  this->t.stub(L::spawn_effects_forced.address, {.body = [&effects](CpuState&) { ++effects; }, .kept = kept::none});
  for (u8 setting : {0, 1, 3}) {
    effects = 0;
    put(this->t.c, L::effects_level_setting, setting);
    this->t.c.esi = this->cell(0, 0) + 0x4000;
    this->t.count_service_points();
    ASSERT_TRUE(this->t.run(L::spawn_cell_burst.address));
    this->t.stop_counting_service_points();
    EXPECT_GT(effects, 0u);
    EXPECT_GE(this->t.service_points(), effects - 1) << "setting " << int{setting};
    EXPECT_LE(this->t.service_points(), effects) << "setting " << int{setting};
    this->t.forget_service_points();
  }
}

TYPED_TEST(RaisedAreaServicePoints, TheWorldTileSetCopiesPassTheirPoints) {
  using L = TypeParam;
  // The settings stand in as a stub; the three word tables (16, 64 and 8
  // words) pass their points, the 190-byte block copy at most one per byte.
  this->t.stub(L::apply_world_type_settings.address, {.kept = kept::none});
  put(this->t.c, L::current_level_number, 3);
  wr8(this->t.c, L::level_records + 3 * 240 + 0x6E, 1);
  wr32(this->t.c, L::world_tile_block_pointers + 4, 0x00680000);
  Range expected = passes(16);
  expected += passes(64);
  expected += passes(8);
  expected.high += 190;
  this->expect_count(L::set_up_world_tile_words, expected, "tile words");
}

TEST(RaisedAreaServicePointsDos, TheBorderFramePassesAPointPerCellAndRow) {
  struct Case {
    u16 width, height;
  };
  for (const Case& k : {Case{8, 8}, Case{12, 7}, Case{64, 64}, Case{128, 10}}) {
    GuestHarness t;
    testing::install_release(t, true);
    put(t.c, Dos::map_width_cells, k.width);
    put(t.c, Dos::map_height_cells, k.height);
    Range expected = static_cast<std::size_t>(k.height) * passes(k.width);
    expected += passes(k.height);
    t.count_service_points();
    ASSERT_TRUE(t.run(Dos::fill_map_border_frame.address));
    EXPECT_GE(t.service_points(), expected.low) << k.width << " x " << k.height;
    EXPECT_LE(t.service_points(), expected.high) << k.width << " x " << k.height;
  }
}

}  // namespace
}  // namespace kolv
