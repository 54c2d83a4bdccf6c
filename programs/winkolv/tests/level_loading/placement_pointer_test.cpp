/*
 * Checks the routine that shows the object about to be placed under the pointer, and the one that
 * draws a grid of possible sites round it. The update adds the camera to the mouse, rounds down to
 * a 16-pixel cell and takes one of two paths: in the start slot's area the image snaps to a slot
 * and is checked for region, objects and map items; elsewhere the site, structure and terrain
 * tests decide. A refusal draws a second image and stores 0xFFFF as the result's x. The grid runs
 * the site test on sixteen cells and puts the result back afterwards.
 */
#include <set>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "display_driver/driver.h"
#include "level_loading/placement.h"
#include "object_types/type_records.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// The local side (1) places type 9, whose kind the test chooses; the camera
// stands at (100, 200). The site tests are stubs whose answers the test
// sets; every draw of an image is recorded.
template <class L>
class PlacementPointer : public ReleaseHarness<L> {
 public:
  // The empty body lets the tests declare a separate fixture for each case.
  void TestBody() override {}
  static constexpr u32 draw_image_stub = L::is_dos ? 0x1fff000 : 0x4fff00;
  static constexpr u32 block = 0x200000;
  static constexpr u32 own_region = 0x300010, other_region = 0x300020;
  // One image number serves whatever kind is set, so a recorded draw of 640 is the object's image
  // and 8 the refusal.
  static constexpr u16 kind_image = 640;
  PlacementPointer() {
    this->set_dword(L::render_driver_table + 4 * slot::draw_image, draw_image_stub);
    this->t.stub(draw_image_stub, {.body =
                                       [this](CpuState&) {
                                         const auto& k = this->t.calls().back();
                                         draws.push_back({static_cast<u16>(k.ecx), static_cast<i16>(k.eax),
                                                          static_cast<i16>(k.ebx)});
                                       },
                                   .kept = kept::none});
    this->stub(L::call_player_type_handler, keeping(kept::eax | kept::ebx | kept::ecx | kept::edi));
    // The region comes back in ESI. The routine compares it with the side's own placing region, so
    // the other address amounts to a refusal.
    this->stub(L::find_region_at_point, keeping(kept::eax | kept::ebx | kept::ecx, [this](CpuState& c) {
                 c.esi = foreign_region ? other_region : own_region;
               }));
    // The inner lambda refers to the fixture's flag itself, not to a copy, so a test can set a
    // refusal after the constructor has installed the stubs. Carry set means refused.
    const auto answer = [](const bool& refuses) {
      return [&refuses](CpuState& c) { c.cf = refuses; };
    };
    this->stub(L::object_in_box, {.body = answer(object_refuses)});
    this->stub(L::find_map_item_touching_tile_square,
               keeping(kept::eax | kept::ebx | kept::ecx | kept::edx | kept::ebp, answer(item_refuses)));
    this->stub(L::structure_in_box, {.body = answer(structure_refuses)});
    this->stub(L::probe_footprint,
               keeping(kept::eax | kept::ebx | kept::esi | kept::edi | kept::ebp, answer(terrain_refuses)));
    // An accepted site is stored rounded down to 16 pixels, and a refused one leaves the stored
    // result alone. The later tests are then expected at the stored site, not at the point passed
    // in.
    this->stub(L::check_placement_site, {.body = [this](CpuState& c) {
                                           const auto& k = this->t.calls().back();
                                           c.cf = site_refuses;
                                           if (!site_refuses) {
                                             this->put(L::placement_result_x, k.eax & 0xFFF0);
                                             this->put(L::placement_result_y, k.ebx & 0xFFF0);
                                           }
                                         }});
    if constexpr (!L::is_dos) this->stub(L::draw_side_type_range_circle);
    this->put(L::local_player_side, 1);
    this->set_byte(L::side_placing_type + 1, 9);
    this->set_dword(L::side_placing_region + 4, own_region);
    this->put(L::object_type_data, block);
    // The kind is reached by a chain: type 9 names part 3, part 3 names detail record 5, and
    // set_kind() writes the class there.
    this->set_byte(block + TYPE_RECORDS_OFFSET + 9 * TYPE_RECORD_SIZE + ObjectTypeRecord::part_list, 3);
    this->set_byte(block + 3 * PART_RECORD_SIZE + ObjectPartRecord::detail, 5);
    set_kind(3);
    // Start slot n, counted from 1, is at (1000n, 1000n + 496), so slot 2 is at (2000, 2496); both
    // are multiples of 16 there.
    for (u32 slot = 1; slot <= 4; ++slot) {
      this->set_word(L::start_positions + 4 * (slot - 1), 1000 * slot);
      this->set_word(L::start_positions + 4 * (slot - 1) + 2, 1000 * slot + 496);
    }
    // Position k inside the slot area is (20 + 10k, 30 + 10k) from its corner: 2 gives (40, 50)
    // and 4 gives (60, 70).
    for (u32 k = 0; k < 6; ++k) {
      this->set_word(L::placement_slot_offsets + 4 * k, 20 + 10 * k);
      this->set_word(L::placement_slot_offsets + 4 * k + 2, 30 + 10 * k);
    }
    // Shifts of kinds 4 to 6, in records 32 bytes apart: (3, 6), (4, 7) and (5, 8).
    for (u32 k = 0; k < 3; ++k) {
      this->set_word(L::placement_kind_offsets + 32 * k, 3 + k);
      this->set_word(L::placement_kind_offsets + 32 * k + 2, 6 + k);
    }
    this->set_dword(L::camera_x.address, 100);
    this->set_dword(L::camera_y.address, 200);
    // Recognisable values, so a test can tell a result left alone or put back from one newly
    // written.
    this->put(L::placement_result_x, 4444);
    this->put(L::placement_result_y, 5555);
  }
  // The image table is set together with the class, since the routine looks the image up by kind.
  // The marked upper half shows that only the low word is the image number.
  void set_kind(u8 kind) {
    this->set_byte(block + DETAIL_RECORDS_OFFSET + 5 * DETAIL_RECORD_SIZE + PartDetailRecord::type_class, kind);
    this->set_dword(L::placement_kind_images + 4u * kind, 0x00AA0000u | kind_image);
  }
  void point_at(u16 x, u16 y) {
    this->put(L::mouse_x, x);
    this->put(L::mouse_y, y);
  }
  struct Draw {
    u16 image;
    i16 x, y;
    bool operator==(const Draw&) const = default;
  };
  std::vector<Draw> draws;
  bool foreign_region = false, object_refuses = false, item_refuses = false, structure_refuses = false,
       terrain_refuses = false, site_refuses = false;
};

TYPED_TEST_SUITE(PlacementPointer, Releases);

TYPED_TEST(PlacementPointer, NothingWhileTheSideHasNothingToPlace) {
  using L = TypeParam;
  // Both values have bit 7 set. Even with the grid option on, the routine then makes no calls and
  // leaves the grid flag at 0.
  for (u8 type : {u8{255}, u8{0x80}}) {
    this->set_byte(L::side_placing_type + 1, type);
    this->put(L::option_flags, 0x10);
    this->run(L::update_placement_pointer);
    EXPECT_TRUE(this->calls().empty());
    EXPECT_EQ(this->get(L::placement_result_x), 4444);
    EXPECT_EQ(this->get(L::placement_grid_shown), 0);
  }
}

TYPED_TEST(PlacementPointer, TheSlotAreaIsTheSidesStartSlotInTheLinkedGameOnly) {
  using L = TypeParam;
  struct Case {
    u8 linked, side;
    u16 slot;
  };
  // Outside the linked game slot 2 is used whatever the side. In it, sides 0, 1, 2 and 3 take
  // slots 2, 1, 3 and 4.
  const Case cases[] = {{0, 0, 2}, {0, 1, 2}, {0, 3, 2}, {1, 0, 2}, {1, 1, 1}, {1, 2, 3}, {1, 3, 4}};
  for (const Case& k : cases) {
    PlacementPointer<L> s;
    s.put(L::game_mode_byte, k.linked);
    s.put(L::local_player_side, k.side);
    // The placing type is kept per side, so it has to be set for the side of this case; the
    // constructor set it for side 1 alone.
    s.set_byte(L::side_placing_type + k.side, 9);
    s.run(L::update_placement_pointer);
    EXPECT_EQ(s.get(L::slot_area_corner_x), 1000 * k.slot) << int(k.linked) << " " << int(k.side);
    EXPECT_EQ(s.get(L::slot_area_corner_y), 1000 * k.slot + 496);
    ASSERT_FALSE(s.calls_of(L::call_player_type_handler).empty());
    EXPECT_EQ(s.calls_of(L::call_player_type_handler)[0].eax, k.side);
  }
}

TYPED_TEST(PlacementPointer, AFreeSiteIsTestedUnderThePointer) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    i16 image_x, image_y;  // S - 16, or S - 12 for kind 2
  };
  // The pointer at (150, 263) + camera: cell (240, 448), view (140, 248).
  for (const Case& k : {Case{3, 124, 232}, Case{2, 128, 236}}) {
    PlacementPointer<L> s;
    s.set_kind(k.kind);
    s.point_at(150, 263);
    s.run(L::update_placement_pointer);
    EXPECT_EQ(s.t.c.cf, 0);
    using Draw = typename PlacementPointer<L>::Draw;
    EXPECT_EQ(s.draws, (std::vector<Draw>{{s.kind_image, k.image_x, k.image_y}}));
    const auto site = s.calls_of(L::check_placement_site);
    ASSERT_EQ(site.size(), 1u);
    EXPECT_EQ(site[0].eax, static_cast<u32>(k.image_x + 100));
    // The site is tested where the image stands, converted back to map coordinates: for kind 3,
    // 124 + 100 = 224 and 232 + 200 = 432.
    EXPECT_EQ(site[0].ebx, static_cast<u32>(k.image_y + 200));
    EXPECT_EQ(site[0].ecx & 0xFFFF, s.kind_image);
    EXPECT_EQ(site[0].edx & 0xFF, k.kind);
    // The two further tests run at the site that the test found.
    for (recomp::Routine r : {L::structure_in_box, L::probe_footprint}) {
      const auto asked = s.calls_of(r);
      ASSERT_EQ(asked.size(), 1u);
      // For kind 2 this differs from the point first tested: (228, 436) becomes (224, 432).
      EXPECT_EQ(asked[0].eax, static_cast<u32>(k.image_x + 100) & 0xFFF0);
      EXPECT_EQ(asked[0].ebx, static_cast<u32>(k.image_y + 200) & 0xFFF0);
    }
    EXPECT_EQ(s.get(L::probe_terrain_table), L::placement_terrain_table);
    EXPECT_EQ(s.get(L::pointer_placement_kind), k.kind);
    EXPECT_EQ(s.get(L::placement_kind), k.kind);
    EXPECT_EQ(s.get(L::placement_image), s.kind_image);
    EXPECT_EQ(s.word(L::placement_grid_record + PlacementGrid::pointer_x), 240);
    EXPECT_EQ(s.word(L::placement_grid_record + PlacementGrid::pointer_y), 448);
    if constexpr (!L::is_dos) {
      const auto circle = s.calls_of(L::draw_side_type_range_circle);
      ASSERT_EQ(circle.size(), 1u);
      EXPECT_EQ(circle[0].eax & 0xFFFF, static_cast<u32>(k.image_x + 100));
      EXPECT_EQ(circle[0].ebx & 0xFFFF, static_cast<u32>(k.image_y + 200));
    }
  }
}

TYPED_TEST(PlacementPointer, ARefusedFreeSiteShowsTheRefusalUpAndLeftOfThePointer) {
  using L = TypeParam;
  struct Case {
    bool site, structure, terrain;
    size_t tests;  // of the site, structure and terrain tests
  };
  // The tests run in the order site, structure, terrain and stop at the first refusal, so the
  // number of calls tells which one refused.
  for (const Case& k : {Case{true, false, false, 1}, Case{false, true, false, 2}, Case{false, false, true, 3}}) {
    PlacementPointer<L> s;
    s.site_refuses = k.site;
    s.structure_refuses = k.structure;
    s.terrain_refuses = k.terrain;
    s.point_at(150, 263);
    s.run(L::update_placement_pointer);
    ASSERT_EQ(s.draws.size(), 2u);
    using Draw = typename PlacementPointer<L>::Draw;
    // The refusal, image 8, goes 8 pixels up and left of the pointer cell's view point (140, 248),
    // over the object's image, which was drawn first.
    EXPECT_EQ(s.draws[1], (Draw{8, 132, 240}));
    EXPECT_EQ(s.get(L::placement_result_x), 0xFFFF);
    size_t tests = 0;
    for (recomp::Routine r : {L::check_placement_site, L::structure_in_box, L::probe_footprint})
      tests += s.calls_of(r).size();
    EXPECT_EQ(tests, k.tests);
  }
}

TYPED_TEST(PlacementPointer, InTheSlotAreaTheImageStandsOnTheSlot) {
  using L = TypeParam;
  struct Case {
    u8 kind;
    u16 px, py;  // the pointer on the screen
    u16 x, y;    // the slot position
  };
  // The slot area of start slot 2 at (2000, 2496). A pointer cell at
  // (2064, 2544) is slot 4 at (60, 70); one at (2144, 2656), the far
  // corner, slot 2 at (40, 50). Kinds 4-6 add their shift.
  const Case cases[] = {
      {3, 2064 - 100, 2544 - 200, 2000 + 58, 2496 + 62},         {2, 2064 - 100, 2544 - 200, 2000 + 60, 2496 + 70},
      {4, 2064 - 100, 2544 - 200, 2000 + 58 + 3, 2496 + 62 + 6}, {5, 2064 - 100, 2544 - 200, 2000 + 58 + 4, 2496 + 62 + 7},
      {6, 2064 - 100, 2544 - 200, 2000 + 58 + 5, 2496 + 62 + 8}, {3, 2144 - 100, 2656 - 200, 2000 + 38, 2496 + 42},
  };
  for (const Case& k : cases) {
    PlacementPointer<L> s;
    s.set_kind(k.kind);
    // The extra 3 and 5 pixels stay within the cell, so the outcome must not change.
    s.point_at(k.px + 3, k.py + 5);
    s.run(L::update_placement_pointer);
    using Draw = typename PlacementPointer<L>::Draw;
    EXPECT_EQ(s.draws, (std::vector<Draw>{{s.kind_image, static_cast<i16>(k.x - 100), static_cast<i16>(k.y - 200)}}))
        << int(k.kind);
    EXPECT_EQ(s.t.c.cf, 0);
    EXPECT_EQ(s.t.c.eax & 0xFFFF, k.x);
    EXPECT_EQ(s.t.c.ebx & 0xFFFF, k.y);
    EXPECT_EQ(s.get(L::placement_result_x), k.x);
    EXPECT_EQ(s.get(L::placement_result_y), k.y);
    // The slot path does not use the free site's test; the three checks below take its place.
    EXPECT_TRUE(s.calls_of(L::check_placement_site).empty());
    const auto region = s.calls_of(L::find_region_at_point);
    ASSERT_EQ(region.size(), 1u);
    // The region is looked up at the slot position rounded down to a cell, while the two box tests
    // start 4 pixels in from the exact position.
    EXPECT_EQ(region[0].eax, k.x & 0xFFF0u);
    EXPECT_EQ(region[0].ebx, k.y & 0xFFF0u);
    for (recomp::Routine r : {L::object_in_box, L::find_map_item_touching_tile_square}) {
      const auto asked = s.calls_of(r);
      ASSERT_EQ(asked.size(), 1u);
      EXPECT_EQ(asked[0].eax & 0xFFFF, k.x + 4u);
      EXPECT_EQ(asked[0].ebx & 0xFFFF, k.y + 4u);
    }
    if constexpr (!L::is_dos) {
      const auto circle = s.calls_of(L::draw_side_type_range_circle);
      ASSERT_EQ(circle.size(), 1u);
      EXPECT_EQ(circle[0].eax & 0xFFFF, k.x);
      EXPECT_EQ(circle[0].ebx & 0xFFFF, k.y);
    }
  }
}

TYPED_TEST(PlacementPointer, ARefusedSlotShowsTheRefusalOnIt) {
  using L = TypeParam;
  for (int refusal = 0; refusal < 3; ++refusal) {
    PlacementPointer<L> s;
    s.foreign_region = refusal == 0;
    s.object_refuses = refusal == 1;
    s.item_refuses = refusal == 2;
    s.point_at(2064 - 100, 2544 - 200);
    s.run(L::update_placement_pointer);
    using Draw = typename PlacementPointer<L>::Draw;
    // On a slot the refusal stands 8 pixels right of and below the object's image: 1958 + 8 = 1966
    // and 2358 + 8 = 2366.
    EXPECT_EQ(s.draws, (std::vector<Draw>{{s.kind_image, 1958, 2358}, {8, 1966, 2366}})) << refusal;
    EXPECT_EQ(s.t.c.cf, 1);
    EXPECT_EQ(s.get(L::placement_result_x), 0xFFFF);
    // Only x is overwritten; y keeps the slot's 2496 + 62 = 2558, so x is what tells a refusal.
    EXPECT_EQ(s.get(L::placement_result_y), 2558);
    // The region is checked first, then objects, then map items, and a refusal skips the rest.
    EXPECT_EQ(s.calls_of(L::object_in_box).size(), refusal >= 1 ? 1u : 0u);
    EXPECT_EQ(s.calls_of(L::find_map_item_touching_tile_square).size(), refusal == 2 ? 1u : 0u);
  }
}

TEST(PlacementPointerWin, TheGridOptionShowsTheGrid) {
  for (u32 options : {0x10u, 0x0u}) {
    PlacementPointer<Win> s;
    s.put(Win::option_flags, options);
    s.point_at(150, 263);
    s.run(Win::update_placement_pointer);
    // Option bit 0x10 is stored as 0x20 in the grid flag. The DOS release, run below, leaves the
    // flag at 0.
    EXPECT_EQ(s.get(Win::placement_grid_shown), options != 0 ? 0x20 : 0);
  }
  PlacementPointer<Dos> d;
  d.point_at(150, 263);
  d.run(Dos::update_placement_pointer);
  EXPECT_EQ(d.get(Dos::placement_grid_shown), 0);
}

// The grid round the pointer cell: each cell's test answers from the set of
// refused cells and scribbles over the result, which the grid keeps.
template <class L>
class PlacementGridCells : public PlacementPointer<L> {
 public:
  PlacementGridCells() {
    // This replaces the base fixture's site stub. Cells are numbered in the order they are tested,
    // and the sets name the ones to refuse or to report as lying in the slot area.
    this->stub(L::check_placement_site, {.body = [this](CpuState& c) {
                                           const auto& k = this->t.calls().back();
                                           const u32 n = static_cast<u32>(tested.size());
                                           tested.push_back({k.eax & 0xFFFF, k.ebx & 0xFFFF, k.ecx & 0xFFFF});
                                           c.cf = refused.count(n) != 0;
                                           this->put(L::placement_in_slot_area, in_slot.count(n) != 0 ? 1 : 0);
                                           // Overwriting the result on each cell shows whether the
                                           // grid saved the pointer's own result and puts it back.
                                           this->put(L::placement_result_x, 1);
                                           this->put(L::placement_result_y, 2);
                                         },
                                         .kept = kept::none});
    this->put(L::placement_grid_shown, 32);
    this->point_at(150, 263);  // the cell (240, 448)
  }
  struct Test {
    u32 x, y, counters;
    bool operator==(const Test&) const = default;
  };
  std::vector<Test> tested;
  std::set<u32> refused, in_slot;
};

TYPED_TEST_SUITE(PlacementGridCells, Releases);

TYPED_TEST(PlacementGridCells, SixteenCellsRoundThePointerAreTested) {
  using L = TypeParam;
  // Cells 0 and 5 are refused and cell 6 is accepted but in the slot area; none of the three may
  // get a marker, which leaves 13.
  this->refused = {0, 5};
  this->in_slot = {6};
  this->run(L::draw_placement_grid);
  ASSERT_EQ(this->tested.size(), 16u);
  std::vector<typename TestFixture::Draw> markers;
  const u16 marker = L::is_dos ? 1255 : 1266;
  for (u32 j = 0; j < 4; ++j) {
    for (u32 i = 0; i < 4; ++i) {
      const u32 n = 4 * j + i;
      // The grid starts two cells up and left of the pointer cell, at (240 - 32, 448 - 32) = (208,
      // 416), and goes row by row. CH and CL count down the rows and columns left, from 4 to 1.
      EXPECT_EQ(this->tested[n], (typename TestFixture::Test{208 + 16 * i, 416 + 16 * j, (4 - j) << 8 | (4 - i)}))
          << n;
      if (n != 0 && n != 5 && n != 6)
        markers.push_back({marker, static_cast<i16>(108 + 16 * i), static_cast<i16>(216 + 16 * j)});
    }
  }
  EXPECT_EQ(this->draws, markers);
  EXPECT_EQ(this->get(L::placement_result_x), 4444);
  EXPECT_EQ(this->get(L::placement_result_y), 5555);
  const u32 grid = L::placement_grid_record;
  // The grid's first cell in view coordinates: 208 - 100 = 108 and 416 - 200 = 216.
  EXPECT_EQ(this->word(grid + PlacementGrid::view_x), 108);
  EXPECT_EQ(this->word(grid + PlacementGrid::view_y), 216);
  EXPECT_EQ(this->byte(grid + PlacementGrid::cells), 4);
  EXPECT_EQ(this->byte(grid + PlacementGrid::marker_drawn), 1);
  EXPECT_EQ(this->word(grid + PlacementGrid::spacing), 8);
  EXPECT_EQ(this->word(grid + PlacementGrid::pointer_x), 240);
  EXPECT_EQ(this->word(grid + PlacementGrid::pointer_y), 448);
  EXPECT_EQ(this->get(L::grid_row_x), 108);
}

TYPED_TEST(PlacementGridCells, NoMarkerWhenEveryCellIsRefused) {
  using L = TypeParam;
  for (u32 n = 0; n < 16; ++n) this->refused.insert(n);
  // Set beforehand, so that the 0 expected below proves the routine clears it.
  this->set_byte(L::placement_grid_record + PlacementGrid::marker_drawn, 1);
  this->run(L::draw_placement_grid);
  EXPECT_EQ(this->tested.size(), 16u);
  EXPECT_TRUE(this->draws.empty());
  EXPECT_EQ(this->byte(L::placement_grid_record + PlacementGrid::marker_drawn), 0);
}

TYPED_TEST(PlacementGridCells, WhenTheGridIsDrawn) {
  using L = TypeParam;
  struct Case {
    u8 shown, phase;
    u16 px, py;  // the pointer
    u8 linked, side;
    bool drawn;
  };
  // Start slot 2's area is [2000, 2144] x [2496, 2656].
  const Case cases[] = {
      {0, 0, 150, 263, 0, 1, false},          {32, 4, 150, 263, 0, 1, false},
      {32, 3, 150, 263, 0, 1, true},          {32, 0x80, 150, 263, 0, 1, true},
      {32, 0, 2144 - 100, 2656 - 200, 0, 1, false}, {32, 0, 2000 - 100, 2496 - 200, 1, 1, false},
      {32, 0, 2160 - 100, 2496 - 200, 0, 1, true},  {32, 0, 2000 - 100, 2672 - 200, 0, 1, true},
  };
  for (const Case& k : cases) {
    PlacementGridCells<L> s;
    s.put(L::placement_grid_shown, k.shown);
    s.put(L::anim_phase_8, k.phase);
    s.put(L::game_mode_byte, k.linked);
    s.put(L::local_player_side, k.side);
    s.point_at(k.px, k.py);
    s.run(L::draw_placement_grid);
    EXPECT_EQ(s.tested.size(), k.drawn ? 16u : 0u) << int(k.shown) << " " << int(k.phase) << " " << k.px;
  }
}

}  // namespace
}  // namespace kolv
