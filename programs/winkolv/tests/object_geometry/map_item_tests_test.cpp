/*
 * Runs the map item and side zone routines on a simulated machine, against records the tests write
 * into guest memory. A yes or no comes back in the carry flag, and the tests also pin which
 * registers and globals a routine preserves or changes. One fixture frees the whole item table and
 * then places items and their descriptors; a second builds on it with side zones, terrain codes
 * and a stubbed current object. The typed tests run for the releases in the Releases list, while
 * two plain tests at the end cover behaviour of one release. Fixture state lasts through a test,
 * so a case in a loop must rewrite whatever the routine or the case before it changed.
 */
#include "object_geometry/map_item_tests.h"

#include <string>
#include <vector>

#include "core_services/object_record.h"
#include "../map/map_fixture.h"
#include "geometry_fixture.h"
#include "map/map_area.h"
#include "object_geometry/map_item_record.h"

namespace kolv::testing {
namespace {

template <class L>
class MapItemTests : public GeometryHarness<L> {
 public:
  MapItemTests() {
    // The scans walk the whole table, so the records are marked free first; a hit can then come
    // only from an item the test has placed.
    for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) this->set_word(map_item_record<L>(i), free_map_item);
  }
  static constexpr u32 item(u32 i) { return map_item_record<L>(i); }
  // An item stores the address of its descriptor rather than a kind number, so tests that expect a
  // descriptor back compare addresses.
  static constexpr u32 descriptor(u32 kind) { return L::map_item_descriptors + kind * MAP_ITEM_DESCRIPTOR_SIZE; }
  // Item `i` of `kind` at (x, y), taken by the point tests unless `flags` is 0.
  void place_item(u32 i, u32 kind, u16 x, u16 y, u8 flags = 0x10) {
    this->set_word(item(i) + MapItem::x, x);
    this->set_word(item(i) + MapItem::y, y);
    this->set_dword(item(i) + MapItem::descriptor, descriptor(kind));
    this->set_byte(item(i) + MapItem::flags, flags);
  }
  // Writes both sources of an item's extent: the size code, which the point tests normally use,
  // and the box bytes, which the tile square and rectangle searches use. Changing a kind affects
  // the items already placed with it, because they share the descriptor.
  void set_kind(u32 kind, u8 size_code, u8 width, u8 height) {
    this->set_byte(descriptor(kind) + MapItemDescriptor::size_code, size_code);
    this->set_byte(descriptor(kind) + MapItemDescriptor::box_width, width);
    this->set_byte(descriptor(kind) + MapItemDescriptor::box_height, height);
  }
  void set_rectangle(u32 x, u32 y, u32 w, u32 h) {
    this->put(L::test_rectangle_x, x);
    this->put(L::test_rectangle_y, y);
    this->put(L::test_rectangle_width, w);
    this->put(L::test_rectangle_height, h);
  }
  // A point scan from registers whose upper halves are markers: the point
  // comes back in EAX and EBX zero-extended, hit or miss.
  bool point_test(recomp::Routine r, u16 x, u16 y) {
    this->ask(r, x, y);
    // The scan clears the box width switch whether it hits or misses, so the switch holds for one
    // call and has to be set again before the next.
    EXPECT_EQ(this->get(L::map_item_use_box_width), 0);
    EXPECT_EQ(this->t.c.eax, x);
    EXPECT_EQ(this->t.c.ebx, y);
    return this->t.c.cf;
  }
};
TYPED_TEST_SUITE(MapItemTests, Releases);

TYPED_TEST(MapItemTests, ACornerOrTheCentreOfTheRectangleInTheBox) {
  using L = TypeParam;
  // The rectangle counts as inside when one of its corners or its centre lies in the box, with the
  // box edges included; a mere overlap is not enough. The rectangle (0, 0, 300, 300) has its
  // centre at (150, 150) and hits, while (0, 0, 500, 500) covers the box but has its centre at
  // (250, 250) and misses.
  struct Case {
    std::string name;
    u32 x, y, w, h;
    bool hit;
  };
  // The box is (100, 100) .. (200, 200).
  const std::vector<Case> cases = {
      {"top-left corner", 200, 200, 50, 50, true},
      {"bottom-right corner", 40, 40, 60, 60, true},
      {"top-right corner", 50, 150, 50, 100, true},
      {"the centre only", 0, 0, 300, 300, true},
      {"crossing, nothing inside", 150, 0, 10, 500, false},
      {"covering, nothing inside", 0, 0, 500, 500, false},
      {"beside", 201, 100, 10, 10, false},
  };
  for (const Case& k : cases) {
    this->set_rectangle(k.x, k.y, k.w, k.h);
    this->t.poison_registers();
    auto& c = this->t.c;
    // The box goes in registers and the rectangle in globals. These assignments must follow
    // poison_registers, which would overwrite them with markers.
    c.eax = 100, c.ecx = 200, c.ebx = 100, c.edx = 200;
    this->run(L::test_rectangle_corners_in_box);
    EXPECT_EQ(c.cf, k.hit) << k.name;
    EXPECT_EQ(c.esi, 0x11110006u) << k.name;
    EXPECT_EQ(c.edi, 0x11110007u) << k.name;
    EXPECT_EQ(c.eax, 100u) << k.name;
  }
}

TYPED_TEST(MapItemTests, ThePointTestsBoxBySizeCode) {
  using L = TypeParam;
  using F = MapItemTests<L>;
  // The extent is 8 shifted left by the low two bits of the size code, except that code 3 gives 0.
  // Both edges are included: code 1 at 100 covers 100 to 116, and code 5 behaves as code 1. An
  // item needs flag bit 4 or 6, so 0xAF, which has neither, is refused unless any_flags is set.
  struct Case {
    std::string name;
    u8 code;
    u8 flags;
    u8 any_flags, use_width;
    u16 x, y;
    bool hit;
  };
  const std::vector<Case> cases = {
      {"code 0: 8 pixels", 0, 0x10, 0, 0, 108, 108, true},
      {"code 0: beyond", 0, 0x10, 0, 0, 109, 100, false},
      {"code 1: 16", 1, 0x40, 0, 0, 116, 116, true},
      {"code 1: beyond", 1, 0x40, 0, 0, 117, 100, false},
      {"code 2: 24", 2, 0x10, 0, 0, 124, 100, true},
      {"code 2: beyond", 2, 0x10, 0, 0, 100, 125, false},
      {"code 3: the corner only", 3, 0x10, 0, 0, 100, 100, true},
      {"code 3: next to it", 3, 0x10, 0, 0, 101, 100, false},
      {"left of the corner", 1, 0x10, 0, 0, 99, 100, false},
      {"above the corner", 1, 0x10, 0, 0, 100, 99, false},
      {"higher bits of the code", 5, 0x10, 0, 0, 116, 100, true},
      {"flags without bit 4 or 6", 1, 0xAF, 0, 0, 110, 110, false},
      {"any flags", 1, 0x00, 1, 0, 110, 110, true},
      {"box width 40", 0, 0x10, 0, 1, 140, 140, true},
      {"box width 40: beyond", 0, 0x10, 0, 1, 141, 100, false},
  };
  for (const Case& k : cases) {
    // The height of 2 is there to be ignored: with the width switch on, the point (140, 140) still
    // hits, so the width of 40 serves both axes.
    this->set_kind(4, k.code, 40, 2);
    this->place_item(7, 4, 100, 100, k.flags);
    this->put(L::map_item_any_flags, k.any_flags);
    this->put(L::map_item_use_box_width, k.use_width);
    EXPECT_EQ(this->point_test(L::find_map_item_at_point_filtered, k.x, k.y), k.hit) << k.name;
    if (k.hit) {
      EXPECT_EQ(this->t.c.esi, F::item(7)) << k.name;
      EXPECT_EQ(this->t.c.edi, F::descriptor(4)) << k.name;
      // ECX counts down from MAP_ITEM_COUNT as records are passed over, so a hit on record 7
      // leaves the count less 7.
      EXPECT_EQ(this->t.c.ecx, MAP_ITEM_COUNT - 7) << k.name;
    }
    // The scan has just cleared the switch, so it is set again for the single-item test; otherwise
    // the extent would fall back to 8 pixels and the point (140, 140) would miss.
    this->put(L::map_item_use_box_width, k.use_width);
    // The item number is passed above the low byte of EDX: 7 << 8 is 0x700.
    this->t.c.edx = 7 << 8;
    // The two upper halves differ from zero so that the checks can tell the registers apart: EAX
    // comes back with 0x5555 still in place, while EBX is cut to its low word.
    this->t.c.eax = 0x55550000u | k.x;
    this->t.c.ebx = 0x66660000u | k.y;
    this->run(L::is_point_on_map_item);
    EXPECT_EQ(this->t.c.cf, k.hit) << k.name << " (one item)";
    // Both copies keep EAX whole.
    EXPECT_EQ(this->t.c.eax, 0x55550000u | k.x) << k.name << ": EAX";
    EXPECT_EQ(this->t.c.ebx, k.y) << k.name << ": zero-extended";
    // The caller names the item here, so ESI holds its record on a miss as well.
    EXPECT_EQ(this->t.c.esi, F::item(7)) << k.name;
    EXPECT_EQ(this->get(L::map_item_use_box_width), 0) << k.name;
  }
}

// Records 3 and 9 cover 100 to 116 and 110 to 126 on both axes, so (112, 112) lies in both and the
// lower record wins. The second entry point is used for this hit, and the usual one for the miss.
TYPED_TEST(MapItemTests, ThePointScanTakesTheFirstItemAndHasASecondEntry) {
  using L = TypeParam;
  using F = MapItemTests<L>;
  this->set_kind(1, 1, 0, 0);
  this->place_item(3, 1, 100, 100);
  this->place_item(9, 1, 110, 110);
  this->place_item(2, 1, 300, 300);
  // Only the x word is overwritten and the rest of the record stays as placed, yet the item is no
  // longer found at (300, 300).
  this->set_word(F::item(2) + MapItem::x, free_map_item);
  EXPECT_TRUE(this->point_test(L::find_map_item_at_point_again, 112, 112));
  EXPECT_EQ(this->t.c.esi, F::item(3));
  EXPECT_FALSE(this->point_test(L::find_map_item_at_point_filtered, 300, 300));
  // A scan that finds nothing runs the count all the way down to 0.
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.ebp, 0x11110005u);
}

TYPED_TEST(MapItemTests, AnItemTouchingTheTileSquare) {
  using L = TypeParam;
  using F = MapItemTests<L>;
  // A box 20 x 10 at (150, 130); the square of point (125, 110) is
  // (112, 96) .. (144, 128).
  this->set_kind(2, 0, 20, 10);
  // Record 5 begins at x 150, beyond the square's right edge of 144, and is passed over. Record 6
  // spans (140, 120) to (160, 130) and holds the square's far corner (144, 128), so it is the one
  // returned.
  this->place_item(5, 2, 150, 130);
  this->place_item(6, 2, 140, 120);
  this->t.poison_registers();
  this->t.c.eax = 125, this->t.c.ebx = 110;
  this->run(L::find_map_item_touching_tile_square);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, F::item(6));
  EXPECT_EQ(this->t.c.eax, 125u);
  EXPECT_EQ(this->t.c.edi, 0x11110007u);
  EXPECT_EQ(this->t.c.ebp, 0x11110005u);
  // After a hit the rectangle's x and y globals no longer describe the square: x holds the address
  // of the found record and y the caller's EDI. Only after a miss can the square's corner be read
  // from them.
  EXPECT_EQ(this->get(L::test_rectangle_x), F::item(6));
  EXPECT_EQ(this->get(L::test_rectangle_y), 0x11110007u);
  EXPECT_EQ(this->get(L::test_rectangle_width), 32u);
  // Rounding down to 16 pixels turns (60, 110) into (48, 96), so the square ends at x 80, short of
  // both items, and its corner stays in the globals.
  this->t.c.eax = 60, this->t.c.ebx = 110;
  this->run(L::find_map_item_touching_tile_square);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->get(L::test_rectangle_x), 48u);
  EXPECT_EQ(this->get(L::test_rectangle_y), 96u);
}

TYPED_TEST(MapItemTests, TheTileSquareOfAPointHasClosedEdges) {
  using L = TypeParam;
  using F = MapItemTests<L>;
  // The point (37, 50) gives the square (32, 48) .. (64, 80): its corners and
  // its centre (48, 64) are what an item's box must hold.
  struct Case {
    std::string name;
    u16 x, y;
    u8 width, height;
    bool hit;
  };
  // A box from (10, 30) of size 22 x 18 ends exactly on (32, 48) and hits; a width of 21 ends at
  // 31 and misses. The 4 x 4 box at (40, 56) lies wholly inside the square but holds neither a
  // corner nor the centre, so it is missed.
  const std::vector<Case> cases = {
      {"a box of no size on the far corner", 64, 80, 0, 0, true},
      {"a box of no size one pixel beyond", 65, 80, 0, 0, false},
      {"reaching the near corner", 10, 30, 22, 18, true},
      {"one pixel short of it", 10, 30, 21, 18, false},
      {"on the centre", 48, 64, 0, 0, true},
      {"inside the square, holding no corner", 40, 56, 4, 4, false},
  };
  for (const Case& k : cases) {
    this->set_kind(6, 0, k.width, k.height);
    // With flags of 0 the point tests would normally refuse this item, but the tile square search
    // takes it. Each case reuses record 11, which keeps the previous box out of the table.
    this->place_item(11, 6, k.x, k.y, 0);
    this->t.poison_registers();
    this->t.c.eax = 37, this->t.c.ebx = 50;
    this->run(L::find_map_item_touching_tile_square);
    EXPECT_EQ(this->t.c.cf, k.hit) << k.name;
    EXPECT_EQ(this->t.c.esi, k.hit ? F::item(11) : 0x11110006u) << k.name;
    EXPECT_EQ(this->t.c.ebx, 50u) << k.name;
    EXPECT_EQ(this->get(L::test_rectangle_width), 32u) << k.name;
    EXPECT_EQ(this->get(L::test_rectangle_height), 32u) << k.name;
    if (!k.hit) {
      EXPECT_EQ(this->get(L::test_rectangle_x), 32u) << k.name;
      EXPECT_EQ(this->get(L::test_rectangle_y), 48u) << k.name;
    }
  }
}

TYPED_TEST(MapItemTests, TheRectangleSearchByKind) {
  using L = TypeParam;
  // Kind 3 has no width; kinds 5 and 8 are boxes of 16 x 16. All three touch
  // the rectangle (100, 100, 32, 32), the kind-3 one first.
  this->set_kind(3, 0, 0, 16);
  this->set_kind(5, 0, 16, 16);
  this->set_kind(8, 0, 16, 16);
  this->place_item(1, 3, 110, 110);
  this->place_item(2, 5, 120, 120);
  this->place_item(4, 8, 90, 90);
  struct Case {
    std::string name;
    u32 wanted;
    bool hit;
    // The kind left in map_item_kind_wanted: that of the found item after a hit, the wanted one
    // after a miss. A search for any kind ends with 5, the kind of record 2, although record 1
    // comes earlier in the table.
    u32 stored;
  };
  const std::vector<Case> cases = {
      {"any kind", 0xFFFFFFFFu, true, 5},
      {"kind 8", 8, true, 8},
      {"kind 3 has no width", 3, false, 3},
  };
  for (const Case& k : cases) {
    this->t.poison_registers();
    auto& c = this->t.c;
    // EBP carries the wanted kind in and the found kind out, with all bits set standing for any
    // kind. On a miss it returns unchanged.
    c.eax = 100, c.ebx = 100, c.ecx = 32, c.edx = 32, c.ebp = k.wanted;
    this->run(L::find_map_item_of_kind_touching_rectangle);
    EXPECT_EQ(c.cf, k.hit) << k.name;
    EXPECT_EQ(c.ebp, k.hit ? k.stored : k.wanted) << k.name;
    EXPECT_EQ(this->get(L::map_item_kind_wanted), k.stored) << k.name;
    EXPECT_EQ(c.eax, 100u) << k.name;
    EXPECT_EQ(c.edx, 32u) << k.name;
    EXPECT_EQ(c.esi, 0x11110006u) << k.name;
  }
}

// Adds four side zones, a terrain code for each entry and a current object to the item fixture. A
// zone reaches 160 pixels right of and below its corner, edges included, so corners 200 apart
// leave gaps and a point can lie in at most one zone.
template <class L>
class ZoneTests : public MapItemTests<L> {
 public:
  static constexpr u32 object = object_record<L>(12);
  static constexpr u32 terrain_table = 0x35500000;
  ZoneTests() {
    // The zones' corners: entry e at (1000 + 200 e, 500).
    for (u32 e = 0; e < 4; ++e) {
      this->set_word(L::side_zone_corners + 4 * e, 1000 + 200 * e);
      this->set_word(L::side_zone_corners + 4 * e + 2, 500);
      // Only the low byte is the code. The upper bytes are filled so that a comparison of the
      // whole dword would fail.
      this->set_dword(L::side_zone_terrain_codes + 4 * e, 0xFFFFFF00u | (20 + e));
    }
    // The object is handed over in EBP, which the routine under test must restore for its own
    // caller; the tests check for the marker there.
    this->stub(L::current_object_record, {.body = [](CpuState& c) { c.ebp = object; }});
    // The dword at offset 24 of the object points to a table with one byte per terrain code; a
    // byte of 255 makes the object accept that code in any case.
    this->set_dword(object + 24, terrain_table);
  }
  // Tiles are 16 pixels wide and high, so the point (1200, 660) sets column 75, row 41.
  void set_code(u16 x, u16 y, u8 code) { this->set_byte(terrain_layer<L>() + (y >> 4) * MAP_COLUMNS + (x >> 4), code); }
};
TYPED_TEST_SUITE(ZoneTests, Releases);

TYPED_TEST(ZoneTests, AZonePointOnTheTerrainOfTheCurrentObjectsSide) {
  using L = TypeParam;
  using F = ZoneTests<L>;
  // Two sides are in play: zone_side picks the zone, with entries 0 and 1 exchanged, and
  // object_side picks the terrain code directly, so side 2 asks for code 22. The zone at (1200,
  // 500) ends at x 1360, which makes 1361 the first column outside. Bit 7 of a tile is not part of
  // its code, as 23 | 0x80 shows.
  struct Case {
    std::string name;
    u8 zone_side;
    u8 object_side;
    u16 x, y;
    u8 code;
    u8 always;
    bool accepted;
  };
  // Side 0's zone is entry 1 at (1200, 500); side 1's is entry 0 at (1000, 500).
  const std::vector<Case> cases = {
      {"the side's code", 0, 2, 1200, 660, 22, 0, true},
      {"another code", 0, 2, 1360, 500, 21, 0, false},
      {"a code the object takes always", 0, 2, 1300, 600, 21, 255, true},
      {"outside the zone", 0, 2, 1361, 600, 22, 0, false},
      {"side 1's zone", 1, 3, 1000, 500, 23 | 0x80, 0, true},
      {"any other side: entry 0", 7, 0, 1100, 600, 20, 0, true},
  };
  for (const Case& k : cases) {
    this->set_code(k.x, k.y, k.code);
    this->set_byte(F::terrain_table + (k.code & 0x7F), k.always);
    // The side shares its byte with other flags, so present_on_map is set to make sure the routine
    // masks it off.
    this->set_byte(F::object + ObjectRecord::side_flags, present_on_map | k.object_side);
    // The zone's side is supplied both here and in CL, so the cases hold whichever of the two a
    // release reads.
    this->put(L::local_player_side, k.zone_side);
    this->t.poison_registers();
    auto& c = this->t.c;
    c.esi = k.x, c.edi = k.y;
    c.ecx = 0x11110000u | k.zone_side;
    this->run(L::test_point_in_zone_and_terrain);
    EXPECT_EQ(c.cf, k.accepted) << k.name;
    EXPECT_EQ(c.esi, k.x) << k.name;
    EXPECT_EQ(c.ebp, 0x11110005u) << k.name;
    EXPECT_EQ(c.eax, 0x11110000u) << k.name;
    this->set_byte(F::terrain_table + (k.code & 0x7F), 0);
  }
}

TEST(ZoneTestsDos, TheZoneIsTheLocalSidesTheCodeTheObjects) {
  FreshMachine<ZoneTests<Dos>> f;
  using F = ZoneTests<Dos>;
  // The local side 0 gives the zone at (1200, 500); the object's side 3 the
  // code 23; CL is not looked at.
  f.put(Dos::local_player_side, 0);
  f.set_byte(F::object + ObjectRecord::side_flags, 3);
  f.set_code(1250, 550, 23);
  // A side of 1 in CL would mean the zone from 1000 to 1160, which does not hold x 1250;
  // acceptance therefore shows that the local side was used.
  f.t.c.esi = 1250, f.t.c.edi = 550, f.t.c.ecx = 1;
  f.run(Dos::test_point_in_zone_and_terrain);
  EXPECT_TRUE(f.t.c.cf);
}

TEST(ZoneTestsWindows, TheSideZoneAloneIsTheSideInCl) {
  FreshMachine<ZoneTests<Win>> f;
  struct Case {
    u8 side;
    u16 x;
    bool inside;
  };
  // Side 0 starts at 1200, side 2 ends at 1400 + 160 = 1560 and side 1 ends at 1160. Side 9 falls
  // back to entry 0, so 1161 is just outside.
  for (const Case& k : std::vector<Case>{{0, 1200, true}, {0, 1199, false}, {2, 1560, true}, {3, 1600, true},
                                         {1, 1160, true}, {9, 1161, false}}) {
    f.t.poison_registers();
    f.t.c.ecx = 0x11110000u | k.side;
    f.t.c.esi = k.x, f.t.c.edi = 660;
    f.run(Win::is_point_in_side_zone);
    EXPECT_EQ(f.t.c.cf, k.inside) << int(k.side) << " " << k.x;
    EXPECT_EQ(f.t.c.eax, 0x11110000u);
    EXPECT_EQ(f.t.c.ecx, 0x11110000u | k.side);
  }
  // The stub for the current object was not reached: this routine decides by the zone alone,
  // without object or terrain.
  EXPECT_TRUE(f.calls().empty());
}

}  // namespace
}  // namespace kolv::testing
