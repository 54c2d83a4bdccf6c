// The service points that the hit tests, the line walks and the DOS
// diagnostics pass: one per record of the structure, map-item, spot and
// mover scans, one per step of a line, one per repeated prompt and one per
// record of the part report. Callees are stubs, so each count is the loop's
// own.
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "core_services/object_record.h"
#include "geometry_fixture.h"
#include "map/map_area.h"
#include "movers/mover_record.h"
#include "object_geometry/map_item_record.h"
#include "object_geometry/sight_lines.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

template <class L>
class HitScanServicePoints : public GeometryHarness<L> {
 public:
  // A scan of `records` whose pass `hit` (1-based, 0 = none) ends it: the
  // passes made, each with its point at the back edge or at its start.
  static void expect_scan(std::size_t points, std::size_t records, std::size_t hit, const std::string& what) {
    const std::size_t passes = hit == 0 ? records : hit;
    EXPECT_GE(points, passes - 1) << what << " " << hit;
    EXPECT_LE(points, passes) << what << " " << hit;
  }
};
TYPED_TEST_SUITE(HitScanServicePoints, Releases);

TYPED_TEST(HitScanServicePoints, TheStructureScansPassAPointPerRecord) {
  using L = TypeParam;
  this->set_type(1, 2, 2);
  const recomp::Routine scans[] = {L::find_structure_at_point, L::find_any_structure_at_point,
                                   L::find_structure_at_point_for_object, L::find_structure_3d_windows};
  for (const recomp::Routine r : scans) {
    // The empty table.
    this->t.forget_service_points();
    this->t.count_service_points();
    this->ask(r, 110, 110);
    this->t.stop_counting_service_points();
    this->expect_scan(this->t.service_points(), STRUCTURE_COUNT, 0, "empty table");
    EXPECT_EQ(this->t.c.cf, 0);
  }
  // A structure under the point at record 11 ends the walk there; the
  // inactive one is found by the scan for inactive structures.
  for (const recomp::Routine r : {L::find_structure_at_point, L::find_any_structure_at_point}) {
    const bool inactive = r.address == L::find_any_structure_at_point.address;
    this->place(10, 1, 100, 100, inactive ? 0 : 1);
    this->t.forget_service_points();
    this->t.count_service_points();
    this->ask(r, 110, 110);
    this->t.stop_counting_service_points();
    this->expect_scan(this->t.service_points(), STRUCTURE_COUNT, 11, "hit");
    EXPECT_EQ(this->t.c.cf, 1);
    this->set_byte(this->structure(10) + StructureRecord::type_index, 255);
  }
  // The front band of a type-0 structure, over the empty table.
  this->t.forget_service_points();
  this->t.count_service_points();
  this->ask(L::find_type0_structure_front_at_point, 110, 110);
  this->t.stop_counting_service_points();
  this->expect_scan(this->t.service_points(), STRUCTURE_COUNT, 0, "front band");
}

TYPED_TEST(HitScanServicePoints, TheLineWalksPassAPointPerStep) {
  using L = TypeParam;
  constexpr u32 heights = 0x35000000;
  this->put(L::sight_table_pointer, heights);
  for (u32 k = 0; k < 128; ++k) this->set_byte(heights + k, 0);
  // Flat open ground: the walkable codes, height 0.
  for (u32 i = 0; i < MAP_COLUMNS * 16; ++i) this->set_byte(terrain_layer<L>() + i, 7);
  this->stub(L::mark_sight_line_cell);
  // Tiles along x from tile 2 of row 2.
  for (const u16 steps : {0, 1, 2, 5, 40}) {
    auto& c = this->t.c;
    c.eax = 40, c.ebx = 40, c.ecx = static_cast<u32>(40 + 16 * steps), c.edx = 40;
    const std::size_t sight = count_service_points_of(*this, L::check_line_of_sight);
    EXPECT_EQ(c.cf, 0);
    EXPECT_LE(sight, steps) << steps;
    EXPECT_GE(sight + 1, steps) << steps;
    this->put(L::sight_line_start_x, 40);
    this->put(L::sight_line_start_y, 40);
    this->put(L::sight_line_start_z, 0);
    this->put(L::sight_line_end_x, 40 + 16 * steps);
    this->put(L::sight_line_end_y, 40);
    this->put(L::sight_line_end_z, 0);
    const std::size_t walk = count_service_points_of(*this, L::is_straight_line_walkable);
    if constexpr (L::is_dos) {
      EXPECT_EQ(c.cf, 0);
      EXPECT_LE(walk, steps) << steps;
      EXPECT_GE(walk + 1, steps) << steps;
    } else {
      EXPECT_EQ(walk, 0u) << "no walk in this release";
    }
  }
}

TYPED_TEST(HitScanServicePoints, TheMapItemScansPassAPointPerRecord) {
  using L = TypeParam;
  for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) this->set_word(map_item_record<L>(i), free_map_item);
  std::size_t box_tests = 0, hit_at = 0;
  this->stub(L::test_rectangle_corners_in_box, {.body = [&](CpuState& c) { c.cf = ++box_tests == hit_at; }});
  const u32 descriptor = L::map_item_descriptors + 3 * MAP_ITEM_DESCRIPTOR_SIZE;
  this->set_byte(descriptor + MapItemDescriptor::box_width, 16);
  this->set_byte(descriptor + MapItemDescriptor::box_height, 16);
  this->set_byte(descriptor + MapItemDescriptor::size_code, 1);
  // Items in use (far from the point) from the first; the box test that hits
  // (1-based, 0 = none).
  const std::tuple<u32, std::size_t> cases[] = {{0, 0}, {MAP_ITEM_COUNT, 0}, {30, 12}, {MAP_ITEM_COUNT, 200}};
  for (const auto& [used, hit] : cases) {
    for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) {
      const u32 item = map_item_record<L>(i);
      this->set_word(item + MapItem::x, i < used ? 3000 : free_map_item);
      this->set_word(item + MapItem::y, 3000);
      this->set_dword(item + MapItem::descriptor, descriptor);
      this->set_byte(item + MapItem::flags, 0x10);
    }
    const std::size_t passes = hit == 0 ? MAP_ITEM_COUNT : hit;
    box_tests = 0, hit_at = hit;
    this->t.c.eax = 100, this->t.c.ebx = 100;
    this->expect_scan(count_service_points_of(*this, L::find_map_item_touching_tile_square), MAP_ITEM_COUNT, hit, "tile square");
    EXPECT_EQ(box_tests, passes > used ? used : passes);
    box_tests = 0, hit_at = hit;
    this->put(L::map_item_kind_wanted, 0xFFFFFFFFu);
    this->t.c.eax = 100, this->t.c.ebx = 100, this->t.c.ecx = 32, this->t.c.edx = 32, this->t.c.ebp = 0xFFFFFFFFu;
    this->expect_scan(count_service_points_of(*this, L::find_map_item_of_kind_touching_rectangle), MAP_ITEM_COUNT, hit, "rectangle");
    // The point test: the point lies on none of them.
    this->t.c.eax = 100, this->t.c.ebx = 100;
    this->expect_scan(count_service_points_of(*this, L::find_map_item_at_point_filtered), MAP_ITEM_COUNT, 0, "point");
  }
  // The point test ends at the item under the point: item 50.
  this->set_word(map_item_record<L>(50) + MapItem::x, 96);
  this->set_word(map_item_record<L>(50) + MapItem::y, 96);
  this->t.c.eax = 100, this->t.c.ebx = 100;
  this->expect_scan(count_service_points_of(*this, L::find_map_item_at_point_filtered), MAP_ITEM_COUNT, 51, "point hit");
  EXPECT_EQ(this->t.c.cf, 1);
}

TYPED_TEST(HitScanServicePoints, TheSpotAndMoverWalksPassAPointPerRecord) {
  using L = TypeParam;
  for (u32 i = 0; i < SPOT_COUNT; ++i) this->set_word(L::map_item_spots + i * SPOT_RECORD_SIZE, 0xFFFF);
  for (u32 i = 0; i < MOVER_COUNT; ++i) this->set_word(mover_record<L>(i), free_record);
  this->t.c.eax = 200, this->t.c.ebx = 300;
  this->expect_scan(count_service_points_of(*this, L::find_map_item_spot_near_point), SPOT_COUNT, 0, "no spot");
  EXPECT_EQ(this->t.c.cf, 0);
  // Spots far off from the first; spot 10 near the point.
  for (u32 i = 0; i < 20; ++i) {
    this->set_word(L::map_item_spots + i * SPOT_RECORD_SIZE + MapItemSpot::x, i == 10 ? 203 : 900);
    this->set_word(L::map_item_spots + i * SPOT_RECORD_SIZE + MapItemSpot::y, 300);
  }
  this->t.c.eax = 200, this->t.c.ebx = 300;
  this->expect_scan(count_service_points_of(*this, L::find_map_item_spot_near_point), SPOT_COUNT, 11, "spot 10");
  EXPECT_EQ(this->t.c.cf, 1);
  // The movers: the whole table is walked, with or without movers bound
  // for the tile.
  for (const u32 bound : {0u, 3u}) {
    for (u32 i = 0; i < bound; ++i) {
      const u32 m = mover_record<L>(20 * i);
      this->set_word(m + Mover::x, 500);
      this->set_word(m + Mover::target_x, 192);
      this->set_word(m + Mover::target_y, 288);
    }
    this->t.c.eax = 200, this->t.c.ebx = 300;
    this->expect_scan(count_service_points_of(*this, L::release_movers_bound_for_tile), MOVER_COUNT, 0, "movers");
  }
}

// The DOS diagnostics: the prompt jumps back for each key that is none of
// its letters; the report passes a point per record of its table.
class HitScanServicePointsDos : public GeometryHarness<Dos> {};

TEST_F(HitScanServicePointsDos, ThePromptJumpsBackOncePerKeyItDoesNotTake) {
  using D = Dos;
  std::vector<u32> keys;
  stub(D::print_formatted_to_console, keeping(kept_registers::ebx | kept_registers::ecx | kept_registers::edx));
  stub(D::read_key_without_echo, keeping(kept_registers::all & ~kept_registers::eax, [&keys](CpuState& c) {
         c.eax = keys.empty() ? 'a' : keys.front();
         if (!keys.empty()) keys.erase(keys.begin());
       }));
  // The keys read; the prompt's repeats (the loop's first pass may pass a
  // point as well).
  const std::pair<std::vector<u32>, std::size_t> cases[] = {
      {{'r'}, 0}, {{'x', 'r'}, 1}, {{0, 65}, 1}, {{'1', '2', 0, 66, 'F'}, 4}};
  for (const auto& [pressed, repeats] : cases) {
    keys = pressed;
    t.c.edx = 2;
    const std::size_t points = count_service_points_of(*this, D::ask_critical_error_action);
    EXPECT_GE(points, repeats) << pressed.size();
    EXPECT_LE(points, repeats + 1) << pressed.size();
    EXPECT_TRUE(keys.empty());
  }
}

TEST_F(HitScanServicePointsDos, TheReportPassesAPointPerRecord) {
  using D = Dos;
  constexpr u32 parts = 0x39000000;
  constexpr u32 details = 0x39100000;
  constexpr u32 row = 0x39200000;
  stub(D::print_formatted_to_stream, keeping(kept_registers::ebx | kept_registers::edx | kept_registers::ebp));
  stub(D::print_weighted_attribute, keeping(kept_registers::all & ~kept_registers::eax, [](CpuState& c) { c.eax = 1; }));
  stub(D::print_part_kind_name, keeping(kept_registers::all & ~kept_registers::eax));
  set_dword(D::report_page_length_dword.address, u32{100} << 16);
  set_dword(D::class_weight_rows, row);
  // Records in use, spread over the table.
  for (const u32 used : {0u, 1u, 40u}) {
    for (u32 i = 0; i < 256; ++i) set_byte(parts + 44 * i, used != 0 && i % (256 / used + 1) == 0 ? 1 : 0);
    t.c.eax = parts, t.c.edx = details;
    const std::size_t points = count_service_points_of(*this, D::print_part_table_report);
    EXPECT_GE(points, 255u) << used;
    EXPECT_LE(points, 256u) << used;
  }
}

}  // namespace
}  // namespace kolv::testing
