#include <utility>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "level_loading/placement.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// A level with the local side's slot area at (400, 600) and the object
// placed from a structure of territory 5. The territory search answers
// territory 5 for every point unless `foreign_region` holds; the marker, map
// item and terrain tests answer as the test sets them.
template <class L>
class PlacementSite : public ReleaseHarness<L> {
 public:
  // The base test class leaves TestBody abstract; this empty body lets tests create extra fixtures
  // as plain local objects, one for each case.
  void TestBody() override {}
  // The two addresses lie 30 bytes apart per territory: 5 * 30 gives 0x300096 and 9 * 30 gives
  // 0x30010E. The check compares such an address with the side's entry.
  static constexpr u32 own_region = 0x300000 + 5 * 30;
  static constexpr u32 other_region = 0x300000 + 9 * 30;
  static constexpr u16 corner_x = 400, corner_y = 600;
  PlacementSite() {
    this->stub(L::find_region_at_point, keeping(kept::eax | kept::ebx | kept::ecx, [this](CpuState& c) {
                 c.esi = foreign_region ? other_region : own_region;
                 c.cf = 0;
               }));
    this->stub(L::find_region_marker_near_point, {.body = [this](CpuState& c) { c.cf = marker_hit; }});
    // ESI and EDI are left out of the kept registers and put back from the logged call on a miss
    // only, so code that relies on them after a hit would show up here.
    this->stub(L::find_map_item_touching_tile_square,
               keeping(kept::eax | kept::ebx | kept::ecx | kept::edx | kept::ebp, [this](CpuState& c) {
                 c.cf = item_hit;
                 if (!item_hit) {
                   const auto& k = this->t.calls().back();
                   c.esi = k.esi;
                   c.edi = k.edi;
                 }
               }));
    this->stub(L::probe_footprint, keeping(kept::eax | kept::ebx | kept::esi | kept::edi | kept::ebp,
                                           [this](CpuState& c) { c.cf = terrain_refuses; }));
    this->stub(L::set_background_colour);
    this->put(L::local_player_side, 1);
    // Sides 1 and 0 both start with the own territory, so the player's and the computer's checks
    // pass this stage unless a test changes an entry.
    this->set_dword(L::side_placing_region + 4 * 1, own_region);
    this->set_dword(L::side_placing_region + 4 * 0, own_region);
    this->put(L::slot_area_corner_x, corner_x);
    this->put(L::slot_area_corner_y, corner_y);
    // Each slot has an x word and a y word, 4 bytes in all. Slot k lies at (20 + 10k, 30 + 10k)
    // from the area's corner, so slot 3 is at (50, 60).
    for (u32 k = 0; k < 6; ++k) {
      this->set_word(L::placement_slot_offsets + 4 * k, 20 + 10 * k);
      this->set_word(L::placement_slot_offsets + 4 * k + 2, 30 + 10 * k);
    }
    // The camera differs from zero on both axes, so map and view coordinates can't be confused:
    // map (410, 610) is view (310, 410).
    this->set_dword(L::camera_x.address, 100);
    this->set_dword(L::camera_y.address, 200);
    // Type 255 marks an entry that the structure test passes over. Without this fill, entries a
    // test never set could count as structures.
    for (u32 s = 0; s < STRUCTURE_COUNT; ++s) this->set_byte(structure(s) + StructureRecord::type_index, 255);
  }
  static constexpr u32 structure(u32 s) { return L::structure_records + s * STRUCTURE_RECORD_SIZE; }
  // Width and height are in tiles and go into the type's record, so they hold for every structure
  // of that type, not just for structure s.
  void put_structure(u32 s, u8 type, u16 x, u16 y, u8 width, u8 height) {
    this->set_byte(structure(s) + StructureRecord::type_index, type);
    this->set_word(structure(s) + StructureRecord::x, x);
    this->set_word(structure(s) + StructureRecord::y, y);
    const u32 type_record = structure_type_record<L>(type);
    this->set_byte(type_record + StructureTypeRecord::width, width);
    this->set_byte(type_record + StructureTypeRecord::height, height);
  }
  void put_object(u16 id, u8 mode, u16 x, u16 y) {
    this->place_object(id, 2, x, y);
    this->set_byte(this->record(id) + ObjectRecord::mode, mode);
  }
  // Runs the test at (x, y) for the image and kind given; whether it allowed
  // the site.
  bool allowed(u32 x, u32 y, u16 image = 77, u8 kind = 3) {
    // Only the low 16 bits of ECX and the low 8 of EDX carry arguments; the rest is filled with
    // noise. ESI, EDI and EBP get recognisable values so that a test can check whether they
    // survive.
    this->t.c.eax = x;
    this->t.c.ebx = y;
    this->t.c.ecx = 0xABCD0000u | image;
    this->t.c.edx = 0x12345600u | kind;
    this->t.c.esi = 0x51515151;
    this->t.c.edi = 0x61616161;
    this->t.c.ebp = 0x71717171;
    this->run(L::check_placement_site);
    return this->t.c.cf == 0;
  }
  // Runs a box test at (x, y); whether it reported a hit, with every
  // register kept.
  bool box_hit(recomp::Routine r, u32 x, u32 y) {
    this->t.poison_registers();
    this->t.c.eax = x;
    this->t.c.ebx = y;
    // The copy is taken after the arguments are set and before the run, so EAX and EBX must come
    // back unchanged too.
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before);
    return this->t.c.cf != 0;
  }
  // Lists the logged calls in order without the territory search. The structure and object tests
  // are not stubbed and never appear here, but a background colour call would.
  std::vector<u32> site_tests() {
    std::vector<u32> out;
    for (u32 a : this->calls())
      if (a != L::find_region_at_point.address) out.push_back(a);
    return out;
  }
  bool foreign_region = false, marker_hit = false, item_hit = false, terrain_refuses = false;
};

TYPED_TEST_SUITE(PlacementSite, Releases);

// The slot depends on the signed 16-bit offset from the area's corner. The columns part between dx
// 63 and 64. From the top, the left one gives slots 3, 5 and 0, and the right one 1, 4 and 2.
TYPED_TEST(PlacementSite, SlotsOfTheSlotArea) {
  using L = TypeParam;
  struct Case {
    i16 dx, dy;
    u16 slot;
  };
  // The values sit on both sides of each limit: dy 30 and 31, then 80 and 81. Read as unsigned, -5
  // would be 65531 and land in slot 2 instead of 3. Offsets beyond the area, such as dx 200, still
  // get the nearest slot.
  const Case cases[] = {{0, 0, 3},    {63, 30, 3},  {64, 30, 1},  {63, 31, 5},  {63, 80, 5},  {64, 80, 4},
                        {63, 81, 0},  {64, 81, 2},  {143, 143, 2}, {-5, -5, 3}, {200, 50, 4}, {10, 200, 0}};
  for (const Case& k : cases) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, static_cast<u16>(k.dx));
    recomp::set_bx(this->t.c, static_cast<u16>(k.dy));
    const CpuState before = this->t.c;
    this->run(L::select_placement_slot);
    EXPECT_EQ(recomp::cx(this->t.c), k.slot) << k.dx << "," << k.dy;
    // Only CX carries the answer. The upper half of ECX must stay, and it is checked apart because
    // the register check below leaves ECX out.
    EXPECT_EQ(this->t.c.ecx >> 16, before.ecx >> 16);
    this->expect_registers_kept(before, kept::ecx);
  }
}

TYPED_TEST(PlacementSite, AnotherTerritoryRefusesBeforeAnyOtherTest) {
  using L = TypeParam;
  // These presets show what a refusal at this stage touches: the slot area flag is cleared, while
  // the result and the image keep their old values.
  this->put(L::placement_in_slot_area, 1);
  this->put(L::placement_result_x, 1234);
  this->put(L::placement_image, 55);
  this->foreign_region = true;
  this->t.c.eax = 0x1234567F;
  this->t.c.ebx = 0x0000033F;
  this->t.c.ecx = 0x11;
  this->t.c.edx = 0x22;
  this->t.c.esi = 0x33;
  this->t.c.edi = 0x44;
  this->t.c.ebp = 0x55;
  const CpuState before = this->t.c;
  this->run(L::check_placement_site);
  EXPECT_EQ(this->t.c.cf, 1);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::placement_in_slot_area), 0);
  // The point is cut to 16 bits and rounded down to a multiple of 16: 0x1234567F becomes 0x5670
  // and 0x33F becomes 0x330. The registers still come back unrounded.
  EXPECT_EQ(this->get(L::placement_test_point_x), 0x5670u);
  EXPECT_EQ(this->get(L::placement_test_point_y), 0x330u);
  EXPECT_EQ(this->get(L::placement_result_x), 1234);
  EXPECT_EQ(this->get(L::placement_image), 55);
  const auto asked = this->calls_of(L::find_region_at_point);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].eax, 0x5670u);
  EXPECT_EQ(asked[0].ebx, 0x330u);
  EXPECT_TRUE(this->site_tests().empty());
}

TYPED_TEST(PlacementSite, TheTerritoryIsTheLocalSidesOrSideZerosForTheComputer) {
  using L = TypeParam;
  // A side whose entry is 0 can place nothing.
  this->set_dword(L::side_placing_region + 4 * 1, 0);
  EXPECT_FALSE(this->allowed(800, 900));
  // With this flag set, side 0's entry is used instead of the local side's, so the same point
  // passes although side 1 still has none.
  this->put(L::computer_placement_test, 1);
  EXPECT_TRUE(this->allowed(800, 900));
  this->set_dword(L::side_placing_region, 0);
  EXPECT_FALSE(this->allowed(800, 900));
}

TYPED_TEST(PlacementSite, AFreeSitePassesEveryTestInOrder) {
  using L = TypeParam;
  // The point rounds down to (800, 912), since 805 is 50 * 16 + 5 and 913 is 57 * 16 + 1.
  ASSERT_TRUE(this->allowed(805, 913, 77, 3));
  EXPECT_EQ(this->site_tests(), (std::vector<u32>{L::find_region_marker_near_point.address,
                                                  L::find_map_item_touching_tile_square.address,
                                                  L::probe_footprint.address}));
  EXPECT_EQ(this->t.c.eax, 800u);
  EXPECT_EQ(this->t.c.ebx, 912u);
  EXPECT_EQ(this->t.c.ebp, 0x71717171u);
  EXPECT_EQ(this->get(L::placement_result_x), 800);
  EXPECT_EQ(this->get(L::placement_result_y), 912);
  EXPECT_EQ(this->get(L::placement_in_slot_area), 0);
  EXPECT_EQ(this->get(L::placement_image), 77);
  EXPECT_EQ(this->get(L::placement_kind), 3);
  EXPECT_EQ(this->get(L::probe_terrain_table), L::placement_terrain_table);
  for (recomp::Routine r : {L::find_region_marker_near_point, L::find_map_item_touching_tile_square, L::probe_footprint}) {
    const auto k = this->calls_of(r);
    ASSERT_EQ(k.size(), 1u);
    EXPECT_EQ(k[0].eax, 800u);
    EXPECT_EQ(k[0].ebx, 912u);
  }
}

TYPED_TEST(PlacementSite, EachTestOutsideTheSlotAreaRefusesAtItsHit) {
  using L = TypeParam;
  struct Case {
    const char* what;
    int hit;  // 0 structure, 1 object, 2 marker, 3 item, 4 terrain
    size_t callees_asked;  // of the marker, item and terrain tests
  };
  const Case cases[] = {{"structure", 0, 0}, {"object", 1, 0}, {"marker", 2, 1}, {"item", 3, 2}, {"terrain", 4, 3}};
  for (const Case& k : cases) {
    // A new fixture for each case keeps one case's structure or object from blocking the next.
    PlacementSite<L> s;
    // With 2 by 2 tiles this covers [790, 822] x [900, 915], which overlaps the box that starts at
    // (800, 912).
    if (k.hit == 0) s.put_structure(3, 5, 790, 900, 2, 2);
    if (k.hit == 1) s.put_object(7, 2, 820, 930);
    s.marker_hit = k.hit == 2;
    s.item_hit = k.hit == 3;
    s.terrain_refuses = k.hit == 4;
    // Outside the slot area a refusal must not write a result, so this value has to survive.
    s.put(L::placement_result_x, 4321);
    EXPECT_FALSE(s.allowed(805, 913)) << k.what;
    // Unlike a refusal for the territory, these refusals return the rounded point in EAX and EBX.
    EXPECT_EQ(s.t.c.eax, 800u) << k.what;
    EXPECT_EQ(s.t.c.ebx, 912u) << k.what;
    EXPECT_EQ(s.get(L::placement_result_x), 4321) << k.what;
    EXPECT_EQ(s.site_tests().size(), k.callees_asked) << k.what;
  }
}

TYPED_TEST(PlacementSite, ThePlayerIsAlwaysRefusedInTheSlotArea) {
  using L = TypeParam;
  struct Case {
    u32 x, y;
    u8 kind;
    u16 slot, result_x, result_y;
  };
  // Slot 4 at offset (60, 70), slot 2 at (40, 50); kind 2 is not shifted.
  const Case cases[] = {{400 + 64, 600 + 40, 3, 4, 400 + 60 - 2, 600 + 70 - 8},
                        {400 + 64, 600 + 40, 2, 4, 400 + 60, 600 + 70},
                        {400 + 144, 600 + 8, 3, 1, 400 + 30 - 2, 600 + 40 - 8}};  // the far edge
  // In the first case (469, 643) rounds to offset (64, 40), which selects slot 4. Its position
  // (460, 670) less (2, 8) gives (458, 662). The last case reaches offset 144, which still counts
  // as inside.
  for (const Case& k : cases) {
    EXPECT_FALSE(this->allowed(k.x + 5, k.y + 3, 77, k.kind));
    EXPECT_EQ(this->get(L::placement_in_slot_area), 1);
    // The check leaves the number of the chosen slot in this variable.
    EXPECT_EQ(this->get(L::working_point_z), k.slot);
    EXPECT_EQ(this->get(L::placement_result_x), k.result_x);
    EXPECT_EQ(this->get(L::placement_result_y), k.result_y);
    // EAX, EBX come back as the entry point in view coordinates.
    EXPECT_EQ(this->t.c.eax, k.x + 5 - 100);
    EXPECT_EQ(this->t.c.ebx, k.y + 3 - 200);
    EXPECT_EQ(this->t.c.ebp, 0x71717171u);
    EXPECT_TRUE(this->calls_of(L::set_background_colour).empty());
  }
  // Just past the far edge the point is outside.
  EXPECT_TRUE(this->allowed(400 + 160, 600 + 10));
  // Offset 160 is the next multiple of 16 after 144. The flag must drop to 0 although the runs
  // before left it at 1.
  EXPECT_EQ(this->get(L::placement_in_slot_area), 0);
}

TYPED_TEST(PlacementSite, TheComputerTakesAFreeSlot) {
  using L = TypeParam;
  this->put(L::computer_placement_test, 1);
  this->set_dword(L::side_placing_region + 4, 0);  // only side 0's entry counts
  ASSERT_TRUE(this->allowed(400 + 10, 600 + 10));
  EXPECT_EQ(this->t.c.eax, 310u);
  EXPECT_EQ(this->t.c.ebx, 410u);
  // On success the result is the entry point in view coordinates, 410 - 100 and 610 - 200, and not
  // the slot's position.
  EXPECT_EQ(this->get(L::placement_result_x), 310);
  EXPECT_EQ(this->get(L::placement_result_y), 410);
  const auto colour = this->calls_of(L::set_background_colour);
  ASSERT_EQ(colour.size(), 1u);
  EXPECT_EQ(colour[0].eax & 0xFF, 0u);
  EXPECT_EQ(colour[0].ebx & 0xFFFF, 40u << 8);
  EXPECT_EQ(colour[0].ecx & 0xFF, 40u);
  // An object of mode 2 on the slot (slot 3 at (50, 60) less (2, 8)).
  this->put_object(12, 2, 400 + 48, 600 + 52);
  EXPECT_FALSE(this->allowed(400 + 10, 600 + 10));
  // On a refusal the result is the slot's map position instead: 400 + 50 - 2 and 600 + 60 - 8.
  EXPECT_EQ(this->get(L::placement_result_x), 448);
  EXPECT_EQ(this->get(L::placement_result_y), 652);
  // The log goes on from the first run, so a count of 1 means that the refused run set no colour.
  EXPECT_EQ(this->calls_of(L::set_background_colour).size(), 1u);
}

TYPED_TEST(PlacementSite, ObjectsBlockByTheirRoundedPositionInMode2Only) {
  using L = TypeParam;
  // Rounding: an object at x = 8 counts as standing at 0, one at x = 9 at 16.
  struct Rounding {
    u16 x;
    bool hit;
  };
  // Box at (-32, 0) reaches x = 0 only: x = 8 rounds to 0 (hit), 9 to 16 (miss).
  for (const Rounding& k : {Rounding{8, true}, Rounding{9, false}, Rounding{0, true}}) {
    PlacementSite<L> s;
    s.put_object(3, 2, k.x, 100);
    // The corner is passed as a negative number in 32 bits, so the box test has to compare signed
    // values.
    EXPECT_EQ(s.box_hit(L::object_in_box, static_cast<u32>(-32), 100), k.hit) << k.x;
  }
  // A rounded corner exactly at EAX + 32 or EBX + 32 blocks; one pixel
  // beyond does not.
  struct Edge {
    u16 x, y;
    bool hit;
  };
  // The box is [1008, 1040] x [2000, 2032].
  for (const Edge& k : {Edge{1040, 2000, true}, Edge{1049, 2000, false}, Edge{1008, 2032, true},
                        Edge{1008, 2041, false}, Edge{976, 1968, true}, Edge{960, 1968, false}}) {
    // Positions 1041 to 1048 would still round to 1040; 1049 rounds to 1056 and misses. On the low
    // side an object at 976 reaches 976 + 32 = 1008 and touches the box.
    PlacementSite<L> s;
    s.put_object(200, 2, k.x, k.y);
    EXPECT_EQ(s.box_hit(L::object_in_box, 1008, 2000), k.hit) << k.x << "," << k.y;
  }
  // The object stands within reach of the box both times. Mode 1 does not block, and neither does
  // mode 2 when the side flags are 0.
  for (const auto& [mode, flags] : {std::pair<u8, u8>{1, 4}, std::pair<u8, u8>{2, 0}}) {
    PlacementSite<L> s;
    s.place_object(5, 0, 1000, 2000);
    s.set_byte(s.record(5) + ObjectRecord::side_flags, flags);
    s.set_byte(s.record(5) + ObjectRecord::mode, mode);
    EXPECT_FALSE(s.box_hit(L::object_in_box, 1000, 2000)) << int(mode) << " " << int(flags);
  }
}

TYPED_TEST(PlacementSite, StructuresBlockByTheirTypesRectangle) {
  using L = TypeParam;
  struct Case {
    u8 type;
    u32 x, y;  // box corner
    bool hit;
  };
  // A structure at (500, 700), 3 x 2 tiles: [500, 548] x [700, 700 + 32 - 17];
  // type 1 reaches to 700 + 32 - 9.
  const Case cases[] = {
      {5, 548, 715, true},   {5, 549, 715, false},  {5, 548, 716, false}, {1, 548, 723, true},
      {1, 548, 724, false},  {2, 510, 705, false},  {5, 468, 683, true},  {5, 467, 683, false},
      {255, 510, 705, false},
  };
  for (const Case& k : cases) {
    PlacementSite<L> s;
    // Entry 34 lies well inside the table, so the test has to search past the unused entries
    // before it.
    s.put_structure(34, k.type, 500, 700, 3, 2);
    EXPECT_EQ(s.box_hit(L::structure_in_box, k.x, k.y), k.hit)
        << int(k.type) << " at " << k.x << "," << k.y;
    if (k.type != 255 && k.type != 2) {
      EXPECT_EQ(s.get(L::structure_test_type), k.type);
      // The rectangle is stored as width, height, x and y: 3 tiles make 48, and 2 tiles make 32
      // less 17, or less 9 for type 1.
      EXPECT_EQ(s.dword(L::structure_test_rectangle + 0), 48u);
      EXPECT_EQ(s.dword(L::structure_test_rectangle + 4), k.type == 1 ? 23u : 15u);
      EXPECT_EQ(s.dword(L::structure_test_rectangle + 8), 500u);
      EXPECT_EQ(s.dword(L::structure_test_rectangle + 12), 700u);
    }
  }
}

}  // namespace
}  // namespace kolv
