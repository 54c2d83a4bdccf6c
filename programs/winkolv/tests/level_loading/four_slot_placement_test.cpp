#include <vector>

#include "../core_services/core_services_fixture.h"
#include "level_loading/four_slot_placement.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using L = Dos;

// A DOS level whose start area has its corner at (800, 1200) and four slot
// rectangles, the first two overlapping; the object comes from a structure
// of territory 5. The rectangle test is the game's own; the territory,
// object, marker and terrain tests answer as the test sets them.
class FourSlotPlacement : public ReleaseHarness<Dos> {
 public:
  void TestBody() override {}
  static constexpr u32 own_region = 0x300000 + 5 * 30;
  static constexpr u32 other_region = 0x300000 + 9 * 30;
  static constexpr u32 corner_x = 800, corner_y = 1200;
  struct Rectangle {
    u16 left, top, right, bottom;
  };
  static constexpr Rectangle rectangles[4] = {
      {16, 16, 40, 40}, {32, 32, 70, 70}, {100, 0, 159, 50}, {0, 200, 160, 256}};

  FourSlotPlacement() {
    // The territory search's carry means nothing to the caller: it comes
    // back set with the right record.
    stub(L::find_region_at_point, keeping(kept::eax | kept::ebx | kept::ecx, [this](CpuState& c) {
           c.esi = foreign_region ? other_region : own_region;
           c.cf = 1;
         }));
    stub(L::object_in_box, keeping(kept::all, [this](CpuState& c) { c.cf = object_hit; }));
    stub(L::find_region_marker_near_point,
         keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.cf = marker_hit; }));
    stub(L::test_footprint_terrain, keeping(kept::eax | kept::ebx | kept::esi, [this](CpuState& c) {
           terrain_table_at_call = get(L::terrain_table_pointer);
           c.cf = terrain_refuses;
         }));
    put(L::local_player_side, 1);
    set_dword(L::side_placing_region + 4 * 1, own_region);
    set_dword(L::side_placing_region + 4 * 0, other_region);
    put(L::start_area_corner_x, corner_x);
    put(L::start_area_corner_y, corner_y);
    for (u32 k = 0; k < 4; ++k) {
      const u32 record = L::slot_rectangles + slot_rectangle_size * k;
      set_word(record + 0, rectangles[k].left);
      set_word(record + 2, rectangles[k].top);
      set_word(record + 4, rectangles[k].right);
      set_word(record + 6, rectangles[k].bottom);
    }
  }

  // Runs the test at the map point (x, y) with marker upper halves in the
  // registers; whether it allowed the site.
  bool allowed(u32 x, u32 y) {
    t.forget_calls();
    t.poison_registers();
    t.c.eax = 0xABCD0000u | x;
    t.c.ebx = 0xABCD0000u | y;
    t.c.ecx = 0x12340077u;
    before = t.c;
    run(L::check_placement_site_four_slots);
    EXPECT_EQ(t.c.eax, x & 0xFFF0u);
    EXPECT_EQ(t.c.ebx, y & 0xFFF0u);
    return t.c.cf == 0;
  }
  std::vector<u32> addresses(std::initializer_list<recomp::Routine> routines) {
    std::vector<u32> out;
    for (const recomp::Routine& r : routines) out.push_back(r.address);
    return out;
  }

  bool foreign_region = false, object_hit = false, marker_hit = false, terrain_refuses = false;
  u32 terrain_table_at_call = 0;
  CpuState before{};
};

TEST_F(FourSlotPlacement, PointsOfTheStartArea) {
  // Offsets from the area's corner before the rounding to 16 pixels.
  struct Case {
    u32 dx, dy;
    bool terrain_refuses;
    bool allowed;
    u32 ecx;  // the slot in CX over the caller's upper half, or -1
  };
  const Case cases[] = {
      {16, 16, true, true, 0x12340000},        // slot 0
      {37, 41, true, true, 0x12340000},        // (32, 32): both 0 and 1 hold it, the first wins
      {48, 64, true, true, 0x12340001},        // slot 1 only
      {159, 15, true, true, 0x12340002},       // (144, 0): slot 2's corner
      {160, 256, true, true, 0x12340003},      // the far corner of the area is in it and in slot 3
      {80, 144, false, true, 0xFFFFFFFF},      // in the area, in no slot: the terrain decides
      {80, 144, true, false, 0xFFFFFFFF},
      {176, 256, false, true, 0xFFFFFFFF},     // right of the area
      {160, 272, true, false, 0xFFFFFFFF},     // below it
  };
  for (const Case& k : cases) {
    terrain_refuses = k.terrain_refuses;
    EXPECT_EQ(allowed(corner_x + k.dx, corner_y + k.dy), k.allowed) << k.dx << "," << k.dy;
    EXPECT_EQ(t.c.ecx, k.ecx) << k.dx << "," << k.dy;
    const bool by_terrain = k.ecx == 0xFFFFFFFF;
    std::vector<u32> expected =
        addresses({L::find_region_at_point, L::object_in_box, L::find_region_marker_near_point});
    if (by_terrain) expected.push_back(L::test_footprint_terrain.address);
    EXPECT_EQ(calls(), expected) << k.dx << "," << k.dy;
    if (by_terrain) {
      const auto terrain = calls_of(L::test_footprint_terrain).at(0);
      EXPECT_EQ(terrain.ecx & 0xFF, four_slot_terrain_count);
      EXPECT_EQ(terrain.eax, (corner_x + k.dx) & 0xFFF0);
      EXPECT_EQ(terrain.ebx, (corner_y + k.dy) & 0xFFF0);
      EXPECT_EQ(terrain_table_at_call, L::placement_terrain_table);
    }
    // The point under test is kept where the start-area test left it.
    EXPECT_EQ(get(L::slot_test_point_x), (corner_x + k.dx) & 0xFFF0);
    EXPECT_EQ(get(L::slot_test_point_y), (corner_y + k.dy) & 0xFFF0);
  }
}

TEST_F(FourSlotPlacement, RefusalsBeforeTheSlots) {
  struct Case {
    const char* what;
    bool foreign, object, marker;
    size_t tests;  // how many tests were asked
  };
  const Case cases[] = {
      {"another territory", true, false, false, 1},
      {"an object in the box", false, true, false, 2},
      {"a region marker nearby", false, false, true, 3},
  };
  for (const Case& k : cases) {
    foreign_region = k.foreign;
    object_hit = k.object;
    marker_hit = k.marker;
    EXPECT_FALSE(allowed(corner_x + 20, corner_y + 20)) << k.what;
    EXPECT_EQ(calls().size(), k.tests) << k.what;
    EXPECT_EQ(t.c.ecx, before.ecx) << k.what;
    EXPECT_EQ(t.c.esi, k.foreign ? other_region : own_region) << k.what;
  }
  // Each test gets the rounded point in EAX, EBX and on the stack.
  for (const recomp::testing::StubCall& call : t.calls()) {
    EXPECT_EQ(call.eax, corner_x + 16);
    EXPECT_EQ(call.ebx, corner_y + 16);
    EXPECT_EQ(call.arguments[0], corner_y + 16);
    EXPECT_EQ(call.arguments[1], corner_x + 16);
  }
}

TEST_F(FourSlotPlacement, TheComputerPlayerSkipsTheAreaAndTheTerrain) {
  put(L::computer_placement_test, 1);
  terrain_refuses = true;
  // Its territory is side 0's, whatever the local side: outside slot and
  // start area alike, with ECX as it came.
  set_dword(L::side_placing_region + 4 * 0, own_region);
  set_dword(L::side_placing_region + 4 * 1, other_region);
  for (const u32 dx : {20u, 80u, 400u}) {
    EXPECT_TRUE(allowed(corner_x + dx, corner_y + 100)) << dx;
    EXPECT_EQ(calls(), addresses({L::find_region_at_point, L::object_in_box, L::find_region_marker_near_point}));
    EXPECT_EQ(t.c.ecx, before.ecx);
  }
  set_dword(L::side_placing_region + 4 * 0, other_region);
  set_dword(L::side_placing_region + 4 * 1, own_region);
  EXPECT_FALSE(allowed(corner_x + 20, corner_y + 100));
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(FourSlotPlacement, StartAreaEdgesAreInclusive) {
  // The start-area test takes the point as it comes, without rounding.
  struct Case {
    i32 dx, dy;
    bool found;
    u16 slot;
  };
  const Case cases[] = {
      {160, 256, true, 3}, {161, 256, false, 0}, {160, 257, false, 0}, {0, 256, true, 3},
      {-1, 256, false, 0}, {0, -1, false, 0},    {20, 20, true, 0},    {80, 150, false, 0},
  };
  for (const Case& k : cases) {
    t.poison_registers();
    t.c.eax = 0x5A5A0000u | static_cast<u16>(corner_x + k.dx);
    t.c.ebx = 0x5A5A0000u | static_cast<u16>(corner_y + k.dy);
    const CpuState start = t.c;
    run(L::find_start_area_slot);
    EXPECT_EQ(t.c.cf == 0, k.found) << k.dx << "," << k.dy;
    if (k.found) {
      EXPECT_EQ(t.c.ecx, (start.ecx & 0xFFFF0000u) | k.slot) << k.dx << "," << k.dy;
      expect_registers_kept(start, kept::ecx);
    } else {
      expect_registers_kept(start);
    }
  }
}

TEST_F(FourSlotPlacement, RectangleSearchCountsTheSlots) {
  struct Case {
    u32 x, y;
    u16 slot;  // 0xFFFF = none
    u16 counter;
  };
  const Case cases[] = {
      {16, 16, 0, 0}, {40, 40, 0, 0}, {41, 41, 1, 1}, {70, 70, 1, 1},
      {159, 0, 2, 2}, {0, 256, 3, 3}, {71, 71, 0xFFFF, 4}, {160, 199, 0xFFFF, 4},
  };
  for (const Case& k : cases) {
    // Its caller hands it registers whose upper halves are 0; the words of
    // a record go into the low halves.
    t.poison_registers();
    t.c.eax = t.c.ebx = t.c.ecx = t.c.edx = 0;
    t.c.esi = k.x;
    t.c.edi = k.y;
    run(L::find_slot_rectangle);
    EXPECT_EQ(t.c.ecx, k.slot) << k.x << "," << k.y;
    EXPECT_EQ(get(L::working_point_x), k.counter);
    EXPECT_EQ(t.c.esi, k.x);
    EXPECT_EQ(t.c.edi, k.y);
  }
}

}  // namespace
}  // namespace kolv
