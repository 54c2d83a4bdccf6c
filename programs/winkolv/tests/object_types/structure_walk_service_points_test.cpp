// The service points that the walks of the object-type code pass: over the
// animation slots, an impact-mark list, a site's animation parts, the
// segments of a finished area, the structure table and the object table.
// Callees are stubs, so each count is the walk's own.
#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <vector>

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_types/site_completion.h"
#include "object_types/site_records.h"
#include "object_types/worker_record.h"
#include "object_types_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using testing::expect_between;
template <class L>
class StructureWalkServicePoints : public ObjectTypesHarness<L> {
 protected:
  static constexpr u32 slot(u32 index) { return L::site_animation_slots + index * SITE_SLOT_SIZE; }
};
TYPED_TEST_SUITE(StructureWalkServicePoints, Releases);

TYPED_TEST(StructureWalkServicePoints, TheSlotSearchPassesAPointPerSlotItStepsOver) {
  using L = TypeParam;
  // Slots taken from the first; the slots stepped over (the last pass may
  // pass a point too).
  const std::pair<u32, std::size_t> cases[] = {{0, 0}, {1, 1}, {5, 5}, {63, 63}, {64, 63}};
  for (const auto& [taken, stepped] : cases) {
    for (u32 i = 0; i < SITE_SLOT_COUNT; ++i) this->set_dword(this->slot(i), i < taken ? 0x1234u : 0u);
    expect_between(count_service_points_of(*this, L::find_free_twentyfour_byte_slot), stepped, stepped + 1, "slots");
    EXPECT_EQ(this->t.c.cf, taken == SITE_SLOT_COUNT ? 1 : 0);
  }
}

TYPED_TEST(StructureWalkServicePoints, TheImpactMarkScanPassesAPointPerMarkItStepsOver) {
  using L = TypeParam;
  constexpr u32 marks = 0x2A00000;
  constexpr u32 list_length = 50;
  // What ends the scan at mark `at`: a free record, a waiting mark, or
  // nothing (the whole list); the marks stepped over.
  enum End { free_record, waiting, none };
  const std::tuple<End, u32, std::size_t> cases[] = {{free_record, 0, 0}, {free_record, 3, 3}, {waiting, 0, 0},
                                                     {waiting, 1, 1},     {waiting, 49, 49},    {none, 0, 49}};
  for (const auto& [end, at, stepped] : cases) {
    for (u32 k = 0; k < list_length; ++k) {
      const u32 m = marks + k * IMPACT_MARK_SIZE;
      const bool here = end != none && k == at;
      this->set_word(m + ImpactMarkRecord::first_word, here && end == free_record ? 0xFFFF : 1);
      this->set_word(m + ImpactMarkRecord::state, here && end == waiting ? 0xFFFE : 0);
      this->set_byte(m + ImpactMarkRecord::flags, 2);
    }
    this->t.c.edi = marks;
    expect_between(count_service_points_of(*this, L::mark_waiting_impact_mark), stepped, stepped + 1, "marks");
  }
}

TYPED_TEST(StructureWalkServicePoints, TheSiteAnimationPassesAPointAfterEachPart) {
  using L = TypeParam;
  constexpr u32 parts = 0x2B00000;  // 0x100 apart
  this->stub(L::add_sprite_to_draw_list);
  this->stub(L::is_on_screen, keeping(kept::all, [](CpuState& c) { c.cf = 1; }));
  this->put(L::camera_x, 0);
  this->put(L::camera_y, 0);
  this->put(L::view_width, 320);
  this->put(L::view_height, 200);
  const u32 worker = this->record(5);
  for (const u32 count : {0u, 1u, 3u, 10u}) {
    for (u32 p = 0; p < count; ++p) {
      const u32 part = parts + 0x100 * p;
      this->set_dword(L::structure_part_list + 4 * p, part);
      // Frame 0 of every part lies off the view.
      this->set_word(part + 0, 1000);
      this->set_word(part + 2, 1000);
      this->set_word(part + 4, 100);
      this->set_word(part + 6, 0);
    }
    this->set_dword(L::structure_part_list + 4 * count, 0xFFFFFFFFu);
    this->t.c.eax = 10, this->t.c.ebx = 20, this->t.c.ecx = 0, this->t.c.edx = 0, this->t.c.ebp = worker;
    this->t.c.cf = 0;
    EXPECT_EQ(count_service_points_of(*this, L::draw_site_animation), count) << count;
    EXPECT_TRUE(this->calls_of(L::add_sprite_to_draw_list).empty());
  }
}

// The structure walks of the waiting-unit list, the unit limit, the region
// counts and the hand-over: a point after each of the 35 records, and after
// each of the 240 object records where those are walked.
TYPED_TEST(StructureWalkServicePoints, TheStructureTableWalksPassAPointPerRecord) {
  using L = TypeParam;
  constexpr u8 side = 1;
  this->put(L::local_player_side, side);
  this->set_byte(L::side_state + side, 255);
  this->set_region_owner(0, side);
  this->stub(L::clear_panel_hotspots);
  this->stub(L::add_waiting_list_entry);
  this->stub(L::draw_waiting_count_badge);
  // An empty table, then one with a few structures of the side listed.
  for (const bool some : {false, true}) {
    if (some)
      for (const u32 i : {0u, 7u, 34u}) this->place_structure(i, 2, 0, no_type, {11, 11});
    expect_between(count_service_points_of(*this, L::draw_waiting_unit_list), STRUCTURE_COUNT - 1, STRUCTURE_COUNT,
                         "waiting list");
    this->t.c.eax = side;
    expect_between(count_service_points_of(*this, L::count_side_waiting_units), STRUCTURE_COUNT - 1, STRUCTURE_COUNT,
                         "waiting units");
    EXPECT_EQ(this->t.c.eax, some ? 6u : 0u);
  }
}

TYPED_TEST(StructureWalkServicePoints, TheUnitLimitWalksObjectsUntilSevenAreFree) {
  using L = TypeParam;
  this->put(L::linked_game_flag, 0);
  this->put(L::side_unit_limit, 50);
  this->stub(L::count_side_waiting_units, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0; }));
  const u32 s = this->place_structure(3, 2, 0);
  this->set_region_owner(0, 1);
  // The free records (0-based); the records walked.
  const std::pair<std::vector<u32>, std::size_t> cases[] = {
      {{0, 1, 2, 3, 4, 5, 6}, 7},
      {{0, 1, 2, 3, 4, 5, 100}, 101},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 7},
      {{233, 234, 235, 236, 237, 238, 239}, 240},
      {{}, 240},
  };
  for (const auto& [free, walked] : cases) {
    for (u32 i = 0; i < OBJECT_COUNT; ++i) this->set_byte(object_record<L>(i) + ObjectRecord::side_flags, 7);
    for (const u32 i : free) this->set_byte(object_record<L>(i) + ObjectRecord::side_flags, 0);
    this->t.c.ebp = s;
    expect_between(count_service_points_of(*this, L::check_side_unit_limit), walked - 1, walked, "unit limit");
    EXPECT_EQ(this->t.c.cf, free.size() >= 7 ? 0 : 1) << walked;
  }
}

TYPED_TEST(StructureWalkServicePoints, TheOccupantCountWalksObjectsAndStructures) {
  using L = TypeParam;
  this->stub_regions_by_x();
  this->stub_map_items(0);
  this->stub(L::type_needs_region_capacity, keeping(kept::all, [](CpuState& c) { c.cf = 1; }));
  for (u32 i = 0; i < OBJECT_COUNT; ++i) this->place_unit(i, i % 4, 2, static_cast<u16>(1000 * (i % 3)), 50);
  for (const u32 i : {0u, 9u, 20u}) this->place_structure(i, 2, 1, 10, {11});
  this->t.c.eax = 1;
  this->t.c.esi = this->region(1);
  // Two walks of a point per record, and the five pending units.
  expect_between(count_service_points_of(*this, L::count_region_occupants), OBJECT_COUNT + STRUCTURE_COUNT - 2,
                       OBJECT_COUNT + STRUCTURE_COUNT + 5, "occupants");
}

TYPED_TEST(StructureWalkServicePoints, TheHandOverWalksTheTableOncePerPass) {
  using L = TypeParam;
  constexpr u8 side = 2;
  this->stub(L::compute_record_timer_a);
  this->stub(L::compute_record_timer_b);
  this->put(L::side_unit_limit, 50);
  this->put(L::linked_game_flag, 0);
  this->put(L::default_production_type_1, 12);
  this->put(L::default_production_type_2_4, 14);
  std::vector<u32> waiting;
  this->stub(L::count_side_waiting_units, keeping(kept::all & ~kept::eax, [&waiting](CpuState& c) {
               c.eax = waiting.empty() ? 0 : waiting.front();
               if (!waiting.empty()) waiting.erase(waiting.begin());
             }));
  // The two waiting counts (before and after the owner changes), the side's
  // units; the passes over the table.
  const std::tuple<u32, u32, u8, std::size_t> cases[] = {
      {0, 0, 10, 1},   // no new waiting units: the production pass only
      {0, 5, 10, 1},   // within the limit
      {0, 5, 48, 2},   // over it by three: a drop pass first
      {3, 8, 49, 2},   // already at the limit: drop from every structure
  };
  for (const auto& [before, after, units, passes] : cases) {
    this->set_region_owner(0, 1);
    this->place_structure(4, 2, 0, no_type, {11, 11});
    this->place_structure(9, 1, 0, no_type);
    this->set_byte(L::side_unit_counts + side, units);
    waiting = {before, after};
    this->t.c.eax = side;
    this->t.c.esi = this->region(0);
    expect_between(count_service_points_of(*this, L::transfer_region_to_side), passes * (STRUCTURE_COUNT - 1),
                         passes * STRUCTURE_COUNT, "hand-over");
  }
}

// The completion of an area site places one segment per 16 pixels but the
// two at the ends; the segment loop passes a point before each further one.
// The rest of the step is the same for every length, so the counts differ
// by the segments alone.
template <class L>
class SegmentServicePoints : public StructureWalkServicePoints<L> {
 protected:
  static constexpr u32 area = 0x2C10000;
  static constexpr u32 descriptors = 0x2C20000;  // 0x40 apart
  const u32 worker = this->record(5);
  const u32 group_record = this->group(3);
  u32 next_slot = 0;

  void SetUp() override {
    clear_own_queued_record();
    this->stub(L::draw_site_animation, {.body = [](CpuState& c) { c.cf = 0; }, .kept = kept::none});
    this->stub(L::random_second_stream, {.body = [](CpuState& c) { c.eax = 0; }, .kept = kept::all & ~kept::eax});
    this->stub(L::step_object_update_mode, {.body = [this](CpuState& c) {
                                              this->put(L::current_group_record, group_record);
                                              c.ebp = worker;
                                            },
                                            .kept = kept::none});
    this->stub(L::claim_cell_entry_for_object_path, {.body = [](CpuState& c) { c.cf = 0; }});
    this->stub(L::start_object_path, {.body = [](CpuState& c) { c.cf = 0; }});
    this->stub(L::advance_path_waypoint, {.body = [](CpuState& c) { c.eax = 0; }});
    this->stub(L::mark_waiting_impact_mark);
    this->stub(L::set_group_standard_sprite, {.body = {}, .kept = kept::none});
    this->stub(L::set_map_area_cells, {.body = {}, .kept = kept::none});
    this->stub(L::random_next, {.body = [](CpuState& c) { c.eax = 6; }, .kept = kept::all & ~kept::eax});
    // A slot for every request, without the search's own walk.
    this->stub(L::find_free_twentyfour_byte_slot, {.body =
                                                       [this](CpuState& c) {
                                                         c.esi = this->slot(next_slot++);
                                                         c.cf = 0;
                                                       },
                                                   .kept = kept::all & ~kept::esi});
    for (u32 n = 0; n < 4; ++n) {
      this->set_dword(L::row_segment_descriptors + 4 * n, descriptors + 0x40 * n);
      this->set_dword(L::column_segment_descriptors + 4 * n, descriptors + 0x40 * (4 + n));
    }
    this->set_dword(worker + ObjectRecord::queued_record, 0x2C00000);
    this->set_byte(worker + ObjectRecord::state, 59);
    this->set_byte(worker + SiteWorker::animation, 255);
    this->set_byte(group_record + GroupRecord::busy, 1);
  }
  void TearDown() override { clear_own_queued_record(); }
  // One step of a worker that has left an area of `width` x 16 pixels.
  std::size_t complete(u16 width, u16 orientation) {
    for (u32 i = 0; i < SITE_SLOT_COUNT; ++i) this->set_dword(this->slot(i), 0);
    next_slot = 0;
    this->set_dword(worker + SiteWorker::site, area);
    this->set_byte(worker + SiteWorker::site_flags, site_is_area);
    this->set_byte(worker + SiteWorker::work_phase, 254);
    this->set_byte(worker + SiteWorker::end_flags, 0xFF);
    this->set_word(area + MapAreaRecord::x, 1000);
    this->set_word(area + MapAreaRecord::y, 2000);
    this->set_word(area + MapAreaRecord::width, orientation == 0 ? width : 16);
    this->set_word(area + MapAreaRecord::height, orientation == 0 ? 16 : width);
    this->set_word(area + MapAreaRecord::aim, orientation);
    this->t.forget_calls();
    this->t.c.ebp = worker;
    const std::size_t n = count_service_points_of(*this, L::object_state_59_step);
    EXPECT_EQ(this->byte(area + MapAreaRecord::segments), (width >> 4) - 2) << width;
    return n;
  }
};
TYPED_TEST_SUITE(SegmentServicePoints, Releases);

TYPED_TEST(SegmentServicePoints, TheSegmentLoopPassesAPointBeforeEachFurtherSegment) {
  for (const u16 orientation : {0, 1}) {
    const std::size_t one = this->complete(48, orientation);
    // width, segments
    for (const auto& [width, segments] : {std::pair<u16, std::size_t>{64, 2}, {96, 4}, {160, 8}, {400, 23}})
      EXPECT_EQ(this->complete(width, orientation) - one, segments - 1) << width << " " << orientation;
  }
}


// The pointer over the waiting list: the hot spots in order, up to the first
// unused entry or the 140th.
TYPED_TEST(StructureWalkServicePoints, TheHotSpotSearchPassesAPointPerEntry) {
  using L = TypeParam;
  this->put(L::current_object_id, 0);
  this->put(L::mouse_x, 300);
  this->put(L::mouse_y, 190);
  // Entries in use from the first (all away from the pointer); the entries
  // stepped over.
  const std::pair<u32, std::size_t> cases[] = {{0, 0}, {1, 1}, {10, 10}, {139, 139}, {140, 139}};
  for (const auto& [used, stepped] : cases) {
    for (u32 i = 0; i < 140; ++i) {
      const u32 e = L::panel_hotspot_table + 12 * i;
      this->set_dword(e, i < used ? 8 : 0xFFFFFFFFu);
      this->set_dword(e + 4, i < used ? 8 : 0xFFFFFFFFu);
      this->set_dword(e + 8, i < used ? this->structure(0) : 0xFFFFFFFFu);
    }
    expect_between(count_service_points_of(*this, L::find_panel_hotspot_at_pointer), stepped, stepped + 1, "hot spots");
    EXPECT_EQ(this->t.c.cf, 0);
  }
}

// The computer player's count of a side's units in a region: the object
// table, then the structure table; the Windows count of busy structures.
TYPED_TEST(StructureWalkServicePoints, TheSideUnitCountWalksObjectsAndStructures) {
  using L = TypeParam;
  this->stub_regions_by_x();
  this->stub(L::type_needs_region_capacity, keeping(kept::all, [](CpuState& c) { c.cf = 1; }));
  for (u32 i = 0; i < OBJECT_COUNT; ++i) this->place_unit(i, i % 4, 2, static_cast<u16>(1000 * (i % 3)), 50);
  this->set_region_owner(1, 1);
  for (const u32 i : {0u, 9u, 20u}) this->place_structure(i, 2, 1, 10);
  this->t.c.eax = 1;
  this->t.c.esi = this->region(1);
  expect_between(count_service_points_of(*this, L::count_side_units_in_region), OBJECT_COUNT + STRUCTURE_COUNT - 2,
                       OBJECT_COUNT + STRUCTURE_COUNT, "side units");
  if constexpr (!L::is_dos) {
    this->t.c.ebx = 1;
    expect_between(count_service_points_of(*this, L::count_side_busy_structures), STRUCTURE_COUNT - 1, STRUCTURE_COUNT,
                         "busy structures");
    EXPECT_EQ(this->t.c.eax, 3u);
  }
}

}  // namespace
}  // namespace kolv
