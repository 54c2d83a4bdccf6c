/*
 * Checks what a shot does where it strikes: leaving a map item, marking a structure's region,
 * scattering the impact, drawing the launch puff and testing whether two points are close. Inputs
 * go into the simulated registers, often with junk in the upper halves, and the routine runs
 * against stubs and scripted random numbers. The tests then compare memory, registers and recorded
 * calls. Carry has no single meaning here: the stubbed searches clear it for a find, while the
 * distance test sets it for a point within range.
 */
#include "shots/shot_impacts.h"

#include <vector>

#include "map/map_area.h"
#include "object_geometry/map_item_record.h"
#include "shot_fixture.h"

namespace kolv::testing {
namespace {

// Prepares shot 0 at (600, 700) with side bits 0x21 and shooter 33, values the tests look for
// later in items, regions and calls.
template <class L>
class ShotImpacts : public ShotHarness<L> {
 public:
  static constexpr u32 item = map_item_record<L>(17);

  ShotImpacts() {
    this->set16(0, Shot::x, 600);
    this->set16(0, Shot::y, 700);
    this->set8(0, Shot::side_bits, 0x21);
    this->set8(0, Shot::shooter_index, 33);
  }
  // ESI points at the item even when the search fails, so a routine that ignores the carry would
  // write into the record and be noticed.
  void free_item_found(bool found) {
    this->stub(L::find_free_map_item, {.body = [found](CpuState& c) {
                 c.esi = item;
                 c.cf = !found;
               }});
  }
};
TYPED_TEST_SUITE(ShotImpacts, Releases);

TYPED_TEST(ShotImpacts, AnImpactItemOfARandomKindLandsWithItsCellsHeight) {
  using L = TypeParam;
  // These draws fit 70 plus the low three bits, with 0 counted as 1: 0x1230 gives 0 and so kind
  // 71, 0xFFFF gives 7 and so kind 77.
  const std::pair<u16, u8> kinds[] = {{0x1230, 71}, {0x0001, 71}, {0x0002, 72}, {0xFFFF, 77}};
  for (const auto& [draw, kind] : kinds) {
    // The item lands at (300, 405); its cell's terrain code 5 has the flag
    // bit set, which the height lookup ignores.
    const u32 cell = terrain_layer<L>() + (405 & 0xFFF0) * 8 + (300 >> 4);
    // A cell covers 16 pixels and a row holds 128 cells: y 405 is row 25, at 400 * 8 = 3200, and x
    // 300 is column 18, so the byte lies 3218 into the layer.
    this->set_byte(cell, 0x80 | 5);
    this->set_byte(L::alt_terrain_height_table + 5, 3);
    // The filler tells bytes the routine clears from bytes it leaves alone.
    for (u32 k = 0; k < MAP_ITEM_RECORD_SIZE; ++k) this->set_byte(TestFixture::item + k, 0xCC);
    this->free_item_found(true);
    this->script_random({draw, 0x1111, 0x2222});
    this->t.poison_registers();
    // The routine adds a fixed 9 to x and 21 to y, whatever the random draws are. The junk in the
    // upper halves must not reach the stored words.
    this->t.c.eax = 0xAAAA0000u | (300 - 9);
    this->t.c.ebx = 0xBBBB0000u | (405 - 21);
    this->t.c.edx = 0xDDDD7700u;
    this->t.c.ebp = this->shot(0);
    const CpuState before = this->t.c;
    this->run(L::place_impact_map_item);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->random_draws, 3u);
    EXPECT_EQ(this->get(L::working_point_x), 300);
    EXPECT_EQ(this->get(L::working_point_y), 405);
    // The high byte 0x77 comes from DH as it was passed in; the low byte is the looked-up height
    // 3.
    EXPECT_EQ(this->get(L::working_point_aux), 0x7703);
    const u32 i = TestFixture::item;
    EXPECT_EQ(this->word(i + MapItem::x), 300);
    EXPECT_EQ(this->word(i + MapItem::y), 405);
    EXPECT_EQ(this->dword(i + MapItem::descriptor), L::map_item_descriptors + kind * MAP_ITEM_DESCRIPTOR_SIZE) << draw;
    EXPECT_EQ(this->dword(i + 8), 0xFFFFFFFFu);
    // The coarse cell is 128 pixels wide: 405 >> 7 is 3 and 300 >> 7 is 2, giving 3 * 16 + 2 = 50.
    EXPECT_EQ(this->byte(i + 12), (405 >> 7 << 4) + (300 >> 7));
    EXPECT_EQ(this->byte(i + 34), 3);
    EXPECT_EQ(this->byte(i + 38), 0x21);
    const u32 cleared[] = {13, 18, 26, 33};
    for (const u32 f : cleared) EXPECT_EQ(this->byte(i + f), 0) << f;
    const u32 kept[] = {14, 19, 25, 27, 35, 36, 37, 39};
    for (const u32 f : kept) EXPECT_EQ(this->byte(i + f), 0xCC) << f;
  }
}

// Without a free record the three random numbers are still drawn and the working point still
// moves, so later random results do not depend on whether the table had room.
TYPED_TEST(ShotImpacts, AFullItemTableStillMovesTheGeneratorAndTheWorkingPoint) {
  using L = TypeParam;
  for (u32 k = 0; k < MAP_ITEM_RECORD_SIZE; ++k) this->set_byte(TestFixture::item + k, 0xCC);
  this->free_item_found(false);
  this->script_random({1, 2, 3});
  this->t.c.eax = 100, this->t.c.ebx = 200, this->t.c.edx = 0;
  this->t.c.ebp = this->shot(0);
  this->run(L::place_impact_map_item);
  EXPECT_EQ(this->random_draws, 3u);
  EXPECT_EQ(this->get(L::working_point_x), 109);
  EXPECT_EQ(this->get(L::working_point_y), 221);
  for (u32 k = 0; k < MAP_ITEM_RECORD_SIZE; ++k) EXPECT_EQ(this->byte(TestFixture::item + k), 0xCC) << k;
}

TYPED_TEST(ShotImpacts, TheItemsCoarseCellAndKeptRegisters) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u8 cell;
  };
  // Row and column each take four bits of the cell number. 127 is still column 0 and 128 starts
  // the next row or column; 2047 gives 15 for both, so 15 * 16 + 15 = 255.
  const Case cases[] = {{127, 128, 16}, {2047, 2047, 255}, {0, 0, 0}, {128, 0, 1}};
  for (const Case& k : cases) {
    this->free_item_found(true);
    this->t.poison_registers();
    this->t.c.eax = 0x12340000u | k.x, this->t.c.ebx = 0x56780000u | k.y;
    // CL carries the kind 74 and DL the height 6; the bits above them are junk the routine must
    // ignore.
    this->t.c.ecx = 0x9ABCDE00u | 74, this->t.c.edx = 0x11112206u;
    this->t.c.ebp = this->shot(0);
    const CpuState before = this->t.c;
    this->run(L::create_impact_map_item);
    // ESI and EDI are exempt from this check, unlike in the test of place_impact_map_item, which
    // has to hand back every checked register.
    this->expect_registers_kept(before, kept_registers::esi | kept_registers::edi);
    EXPECT_EQ(this->byte(TestFixture::item + 12), k.cell) << k.x << "," << k.y;
    EXPECT_EQ(this->byte(TestFixture::item + 34), 6);
    EXPECT_EQ(this->dword(TestFixture::item + MapItem::descriptor),
              L::map_item_descriptors + 74 * MAP_ITEM_DESCRIPTOR_SIZE);
  }
}

TYPED_TEST(ShotImpacts, AStruckStructuresTerritoryKeepsTheShooter) {
  using L = TypeParam;
  constexpr u32 structure = 0x00C10000, region = 0x00C20000;
  // The structure record holds the address of its region at offset 30, and the shooter's index
  // goes to byte 21 of that region.
  this->set_dword(structure + 30, region);
  for (const bool struck : {true, false}) {
    this->set_byte(region + 21, 0xEE);
    this->stub(L::find_structure_at_point, {.body = [struck](CpuState& c) {
                 // The pointer is stored for a miss as well, so the carry alone decides whether
                 // the region is marked.
                 recomp::put(c, L::found_record_pointer, structure);
                 c.cf = struck;
               }});
    this->t.poison_registers();
    this->t.c.ebp = this->shot(0);
    const CpuState before = this->t.c;
    this->run(L::mark_struck_structure_region);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->byte(region + 21), struck ? 33 : 0xEE);
    const StubCall call = this->calls_of(L::find_structure_at_point).back();
    EXPECT_EQ(call.eax & 0xFFFF, 600u);
    EXPECT_EQ(call.ebx & 0xFFFF, 700u);
  }
}

// Each offset is the low five bits of a draw minus 16, so it runs from -16 to 15. Draw 0x5F has
// low bits 31 and moves y from 100 to 115; 0x40 has 0 and moves x from 5 to -11, stored as 65525.
TYPED_TEST(ShotImpacts, AScatteredImpactMovesUpTo16PixelsWithHalfTheStrength) {
  using L = TypeParam;
  struct Case {
    u16 x, y, draw_x, draw_y;
    u8 strength;
    u16 to_x, to_y;
    u8 to_strength;
  };
  const Case cases[] = {
      {5, 100, 0x40, 0x5F, 255, 65525, 115, 127},  // x wraps below 0
      {500, 3, 0x1F, 0x20, 1, 515, 65523, 0},
      {800, 800, 16, 17, 64, 800, 801, 32},
  };
  for (const Case& k : cases) {
    this->script_random({k.draw_x, k.draw_y});
    this->stub(L::apply_impact_at_point);
    this->stub(L::mark_struck_structure_region);
    this->t.poison_registers();
    this->t.c.eax = 0xAAAA0000u | k.x, this->t.c.ebx = 0xBBBB0000u | k.y;
    this->t.c.edx = 0xDDDDDD00u | k.strength;
    this->t.c.ebp = this->shot(0);
    const CpuState before = this->t.c;
    this->run(L::apply_scattered_impact);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.edx, before.edx);
    // The x draw comes before the y draw, and the impact is applied before the region is marked.
    EXPECT_EQ(this->calls(),
              (std::vector<u32>{L::random_next.address, L::random_next.address, L::apply_impact_at_point.address,
                                L::mark_struck_structure_region.address}));
    const StubCall impact = this->calls_of(L::apply_impact_at_point)[0];
    EXPECT_EQ(impact.eax & 0xFFFF, k.to_x) << k.x;
    EXPECT_EQ(impact.ebx & 0xFFFF, k.to_y) << k.y;
    EXPECT_EQ(impact.edx & 0xFF, k.to_strength);
    EXPECT_EQ(impact.ebp, this->shot(0));
    EXPECT_EQ(this->calls_of(L::mark_struck_structure_region)[0].ebp, this->shot(0));
    this->t.forget_calls();
  }
}

TYPED_TEST(ShotImpacts, TheLaunchPuffIsDrawnSixPixelsUpAndLeftOfTheStepStart) {
  using L = TypeParam;
  this->put(L::camera_x, 100);
  this->put(L::camera_y, 200);
  this->put(L::shot_prev_x, 150);
  this->put(L::shot_prev_y, 260);
  const u32 draw = this->stub_driver_slot(1);
  // The low two bits of the draw fit the image chosen: 0x1237 gives 3. The point is 150 - 100 - 6
  // = 44 across and 260 - 200 - 6 = 54 down.
  this->script_random({0x1237});
  this->t.c.ebp = this->shot(0);
  this->run(L::draw_shot_smoke_puff);
  ASSERT_EQ(this->calls_at(draw).size(), 1u);
  const StubCall call = this->calls_at(draw)[0];
  EXPECT_EQ(call.eax & 0xFFFF, 44u);
  EXPECT_EQ(call.ebx & 0xFFFF, 54u);
  EXPECT_EQ(call.ecx & 0xFFFF, L::shot_puff_image + 3);
  EXPECT_EQ(this->random_draws, 1u);

  // With no_puff set the routine returns before it draws a random number, even though puff is set
  // too. The counts stay at 1 because the calls of the first run are still recorded.
  this->set8(0, Shot::flags, shot_flags::no_puff | shot_flags::puff);
  this->run(L::draw_shot_smoke_puff);
  EXPECT_EQ(this->calls_at(draw).size(), 1u);
  EXPECT_EQ(this->random_draws, 1u);
}

class PointWithin16 : public ShotHarness<Dos> {};

TEST_F(PointWithin16, ComparesTheSquaredDistanceOverAllThirtyTwoBits) {
  struct Case {
    u16 ax, ay, bx, by;
    bool within;
  };
  // The limit is 16 * 16 = 256, inclusive. The third case would pass if the sum were cut to 16
  // bits, since 65,636 leaves just 100. Differences are taken as signed words, so 3 - 65530 counts
  // as 9.
  const Case cases[] = {
      {100, 100, 116, 100, true},   // 16 along one axis
      {100, 100, 116, 101, false},  // 257
      {100, 100, 356, 110, false},  // 65,536 + 100
      {3, 65533, 65530, 2, true},   // across the wrap: 9 and 5
      {0, 0, 0, 0, true},
  };
  for (const Case& k : cases) {
    t.poison_registers();
    t.c.eax = 0x11110000u | k.ax, t.c.ebx = 0x22220000u | k.ay;
    t.c.ecx = 0x33330000u | k.bx, t.c.edx = 0x44440000u | k.by;
    const CpuState before = t.c;
    run(Dos::is_point_within_16);
    EXPECT_EQ(t.c.cf, k.within) << k.ax << "," << k.ay << " " << k.bx << "," << k.by;
    expect_registers_kept(before);
  }
}

}  // namespace
}  // namespace kolv::testing
