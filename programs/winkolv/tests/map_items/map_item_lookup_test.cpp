// Finding map items at a point, counting them per region, removing them by
// a destroyed feature's rectangle, and the DOS release's pick next to the
// pointer.
#include <gtest/gtest.h>

#include "map_item_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Fixture for the routines that walk the whole table. They take their arguments in registers and
// answer in carry, registers or globals, so tests set the CPU state directly and read it back
// after the run.
template <class L>
class MapItemTableLookup : public MapItemHarness<L> {
 protected:
  // Carry set means a hit; the record's address is left in found_map_item_at_point. Only the low
  // words of eax and ebx are set, and their upper halves keep whatever was there.
  bool find(i16 x, i16 y) {
    recomp::set_ax(this->t.c, static_cast<u16>(x));
    recomp::set_bx(this->t.c, static_cast<u16>(y));
    this->run(L::find_map_item_at_point);
    return this->t.c.cf;
  }
  // Tiles are 16 pixels wide and a row takes 128 bytes, so (y & 0xFFF0) * 8 is the row times 128.
  // For (300, 200) that is row 12, column 18: 1536 + 18 bytes into the layer at 0x4000.
  static constexpr u32 layer_2_cell(u16 x, u16 y) {
    return L::tile_map + (y & 0xFFF0u) * 8 + ((x >> 4) & 0xFFFu) + 0x4000;
  }
};
TYPED_TEST_SUITE(MapItemTableLookup, Releases);

TYPED_TEST(MapItemTableLookup, TheHitBoxRunsFromTheCornerBothEndsIncluded) {
  using L = TypeParam;
  this->kind_flags(40, 0x11);  // selectable, 16 pixels
  this->place(20, 100, 100, 40);
  struct Case {
    i16 x, y;
    bool hit;
  };
  for (const Case k : {Case{100, 100, true}, Case{116, 116, true}, Case{108, 116, true}, Case{117, 100, false},
                       Case{99, 100, false}, Case{100, 117, false}, Case{100, 99, false}}) {
    // A marker value goes in before each lookup, to show that a miss leaves the global alone.
    this->put(L::found_map_item_at_point, 0x5555);
    EXPECT_EQ(this->find(k.x, k.y), k.hit) << k.x << "," << k.y;
    EXPECT_EQ(this->get(L::found_map_item_at_point), k.hit ? this->item(20) : 0x5555u) << k.x << "," << k.y;
  }
  // Box codes 0 to 3: 8 to 32 pixels.
  for (u8 code = 0; code < 4; ++code) {
    this->kind_flags(40, 0x10 | code);
    // The low bits of the flags give the box as (code + 1) * 8, so code 3 reaches 32 pixels: 132
    // is still hit and 133 is not.
    const i16 size = static_cast<i16>((code + 1) * 8);
    EXPECT_TRUE(this->find(100 + size, 100 + size)) << int{code};
    EXPECT_FALSE(this->find(101 + size, 100)) << int{code};
  }
}

TYPED_TEST(MapItemTableLookup, TheLowestSelectableItemIsFoundAndTheOthersAreSkipped) {
  using L = TypeParam;
  this->kind_flags(40, 0x13);
  this->kind_flags(41, 0x23);  // a label, but not selectable
  this->place(3, 50, 50, 41);
  this->place(8, 60, 60, 40);
  this->place(9, 52, 52, 40);
  this->place(2, 0x8000 | 50, 50, 40);  // free by bit 15
  // Four boxes hold this point. Slot 2 is free and slot 3 is not selectable, which leaves 8 and 9,
  // and the lower slot wins.
  EXPECT_TRUE(this->find(62, 62));
  EXPECT_EQ(this->get(L::found_map_item_at_point), this->item(8));
  // Slot 8 starts at 60 and no longer holds the point, so the search goes on to slot 9.
  EXPECT_TRUE(this->find(55, 55));
  EXPECT_EQ(this->get(L::found_map_item_at_point), this->item(9));
  // Row 127 of the map and the last slot.
  this->place(199, 1900, 2032, 40);
  EXPECT_TRUE(this->find(1910, 2040));
  EXPECT_EQ(this->get(L::found_map_item_at_point), this->item(199));
}

TYPED_TEST(MapItemTableLookup, TheComparisonsAreSigned) {
  this->kind_flags(40, 0x11);
  this->place(0, 0, 0, 40);
  EXPECT_TRUE(this->find(8, 8));
  EXPECT_FALSE(this->find(-1, 5));
  // A point past 0x7FFF is negative: an item just below it is not hit,
  // though unsigned its box would hold the point.
  this->place(0, 0x7FF8, 0, 40);
  // The box starts at 0x7FF8, so read unsigned it would end at 0x8008 and hold the second point,
  // 0x8002. Read signed, that point is far to the left of it.
  EXPECT_TRUE(this->find(0x7FFF, 4));
  EXPECT_FALSE(this->find(-32766, 4));
}

TYPED_TEST(MapItemTableLookup, APointLookupKeepsEveryRegister) {
  using L = TypeParam;
  this->kind_flags(40, 0x11);
  this->place(0, 100, 100, 40);
  // One hit and one miss, as both ways out must restore the registers.
  for (const u16 x : {105, 300}) {
    this->t.poison_registers();
    recomp::set_ax(this->t.c, x);
    recomp::set_bx(this->t.c, 105);
    const CpuState before = this->t.c;
    this->run(L::find_map_item_at_point);
    EXPECT_EQ(static_cast<bool>(this->t.c.cf), x == 105);
    this->expect_registers_kept(before);
  }
}

TYPED_TEST(MapItemTableLookup, OnlyTheRegionBoundKindsInTheRegionAreCounted) {
  using L = TypeParam;
  constexpr u32 west = 0x00700000, east = 0x00700100;
  // The stub splits the map at x = 500. It overwrites esi, the register that also brings in the
  // wanted region, so the routine cannot rely on esi to hold its target during the walk.
  this->stub(L::find_region_at_point,
             {.body = [](CpuState& c) { c.esi = (c.eax & 0xFFFF) < 500 ? west : east; },
              .kept = kept_registers::eax | kept_registers::ebx | kept_registers::ecx});
  // With an empty table the count is 0, no lookup is made and esi comes back as it went in.
  this->t.c.esi = west;
  this->run(L::count_map_items_in_region);
  EXPECT_EQ(this->t.c.eax, 0u);
  EXPECT_EQ(this->t.c.esi, west);
  EXPECT_TRUE(this->calls().empty());
  this->place(0, 100, 10, 5);
  this->place(1, 200, 20, 21);
  this->place(2, 600, 30, 22);   // the other region
  this->place(3, 300, 40, 8);    // not a region-bound kind
  this->place(4, 0xFFFF, 50, 5); // free
  this->place(199, 400, 60, 23);
  this->t.c.esi = west;
  this->run(L::count_map_items_in_region);
  EXPECT_EQ(this->t.c.eax, 3u);
  EXPECT_EQ(this->get(L::region_item_count), 3u);
  EXPECT_EQ(this->get(L::region_count_target), west);
  std::vector<u32> looked_up;
  for (const StubCall& k : this->calls_of(L::find_region_at_point)) looked_up.push_back(k.eax & 0xFFFF);
  // The kind is tested before the region: slot 3 and the free slot never reach the lookup, while
  // slot 2 does and is then rejected for its region.
  EXPECT_EQ(looked_up, (std::vector<u32>{100, 200, 600, 400}));
  EXPECT_EQ(this->calls_of(L::find_region_at_point)[1].ebx & 0xFFFF, 20u);
  EXPECT_EQ(this->t.c.esi, west);  // the region of the last item looked up
  // The same table counted for the other region finds only slot 2.
  this->t.c.esi = east;
  this->run(L::count_map_items_in_region);
  EXPECT_EQ(this->t.c.eax, 1u);
}

TYPED_TEST(MapItemTableLookup, TheRectangleRemovesGroundCoverAndStampsTheFeaturesCodes) {
  using L = TypeParam;
  constexpr u32 feature = 0x00710000;
  // 0x81 has its top bit set and 28 is the one code that gets replaced, so the stamped cells show
  // both special cases.
  const u8 codes[] = {0x81, 28, 0x33, 5};
  for (u32 k = 0; k < 4; ++k) this->set_byte(feature + 20 + k, codes[k]);
  this->place(0, 300, 200, 8);    // on the right edge
  this->place(1, 250, 250, 36);   // on the bottom edge
  this->place(2, 260, 210, 5);    // inside, but bound to its region
  this->place(3, 301, 210, 30);   // just right of it
  this->place(4, 100, 100, 31);   // on the top-left corner
  this->place(5, 200, 99, 25);    // just above it
  const u32 cell = this->layer_2_cell(300, 200);
  // The four cells form a two by two block of tiles, with 128 bytes to the next row. Each starts
  // with its top bit set, to show that stamping changes only the low seven bits.
  for (const u32 a : {cell, cell + 1, cell + 128, cell + 129}) this->set_byte(a, 0x80 | 7);
  this->set_byte(cell + 2, 0x44);
  this->t.poison_registers();
  this->t.c.eax = 100;
  this->t.c.ebx = 100;
  this->t.c.ecx = 300;
  this->t.c.edx = 250;
  this->t.c.esi = feature;
  const CpuState before = this->t.c;
  this->run(L::remove_map_items_in_rectangle);
  this->expect_registers_kept(before);
  // Items on the edges count as inside. Freeing writes 0xFFFF to the x word alone.
  for (u32 i : {0u, 1u, 4u}) EXPECT_EQ(this->word(this->item(i)), 0xFFFF) << i;
  for (u32 i : {2u, 3u, 5u}) EXPECT_NE(this->word(this->item(i)), 0xFFFF) << i;
  EXPECT_EQ(this->word(this->item(0) + MapItem::y), 200);  // the rest of the record stays
  EXPECT_EQ(this->byte(cell), 0x80 | 1);
  EXPECT_EQ(this->byte(cell + 1), 0x80 | 22);  // 28 is written as 22
  EXPECT_EQ(this->byte(cell + 128), 0x80 | 0x33);
  EXPECT_EQ(this->byte(cell + 129), 0x80 | 5);
  // The neighbour just right of the block is not touched.
  EXPECT_EQ(this->byte(cell + 2), 0x44);
  const u32 corner = this->layer_2_cell(100, 100);
  EXPECT_EQ(this->byte(corner) & 0x7F, 1);
  constexpr u32 rectangle[] = {100, 100, 300, 250};
  // The bounds are left behind in memory as dwords, in the order left, top, right, bottom.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(this->dword(L::scratch_rectangle + 4 * k), rectangle[k]);
}

TYPED_TEST(MapItemTableLookup, TheRectangleBoundsAreSignedAndInclusive) {
  using L = TypeParam;
  constexpr u32 feature = 0x00710000;
  this->place(0, 0, 0, 8);
  this->place(1, 2047, 2047, 8);
  // Compared unsigned, -16 would be a huge left edge and nothing would match. The right and bottom
  // edges of 0 still take in the item at 0.
  this->t.c.eax = 0xFFFFFFF0u;  // -16
  this->t.c.ebx = 0xFFFFFFF0u;
  this->t.c.ecx = 0;
  this->t.c.edx = 0;
  this->t.c.esi = feature;
  this->run(L::remove_map_items_in_rectangle);
  EXPECT_EQ(this->word(this->item(0)), 0xFFFF);
  EXPECT_EQ(this->word(this->item(1)), 2047);
}

// The pointer is in view coordinates and the camera turns it into a map point, so every expected
// item position below is camera plus pointer minus an offset.
class MapItemTableDosPointer : public MapItemHarness<Dos> {
 protected:
  MapItemTableDosPointer() {
    put(Dos::view_width, 256);
    put(Dos::view_height, 160);
    put(Dos::camera_x, 1000);
    put(Dos::camera_y, 500);
  }
  void pointer(u16 x, u16 y) {
    put(Dos::mouse_x, x);
    put(Dos::mouse_y, y);
  }
};

TEST_F(MapItemTableDosPointer, TheItemUpTwelveToFourPixelsFromThePointerIsPicked) {
  pointer(100, 60);  // map point (1100, 560)
  struct Case {
    u16 x, y;
    bool found;
  };
  // The item's corner must lie 4 to 12 pixels left of and above the map point, both ends included:
  // x from 1088 to 1096 and y from 548 to 556. Each miss is one pixel outside on a single axis.
  for (const Case k : {Case{1088, 548, true}, Case{1096, 556, true}, Case{1092, 552, true}, Case{1087, 550, false},
                       Case{1097, 550, false}, Case{1090, 547, false}, Case{1090, 557, false}}) {
    place(0, k.x, k.y, 8);
    run(Dos::find_map_item_near_pointer);
    // Carry is the reverse of find_map_item_at_point: here clear means found, with the record in
    // esi.
    EXPECT_EQ(!t.c.cf, k.found) << k.x << "," << k.y;
    if (k.found) { EXPECT_EQ(t.c.esi, item(0)); }
  }
  // The first match in table order.
  place(0, 1088, 548, 8);
  place(1, 1090, 550, 8);
  // Both items are in reach; freeing slot 0 makes the pick move on to slot 1.
  set_word(item(0), 0xFFFF);
  run(Dos::find_map_item_near_pointer);
  EXPECT_EQ(t.c.esi, item(1));
}

TEST_F(MapItemTableDosPointer, APointerOutsideTheViewFindsNothing) {
  // The item sits 8 pixels up and left of the pointer, well within reach, so only the view test
  // can refuse it.
  place(0, 1000 + 256 - 8, 500 + 100 - 8, 8);
  pointer(256, 100);  // the view's width: outside
  run(Dos::find_map_item_near_pointer);
  EXPECT_TRUE(t.c.cf);
  pointer(255, 100);
  place(0, 1000 + 255 - 8, 500 + 100 - 8, 8);
  run(Dos::find_map_item_near_pointer);
  EXPECT_FALSE(t.c.cf);
  pointer(10, 160);
  run(Dos::find_map_item_near_pointer);
  EXPECT_TRUE(t.c.cf);
  // 0xFFFF is -1, which is below the width, and it gives map x 999. The item is placed at 991 to
  // match.
  pointer(0xFFFF, 10);  // negative: inside by the signed test
  place(0, 1000 - 1 - 8, 500 + 10 - 8, 8);
  run(Dos::find_map_item_near_pointer);
  EXPECT_FALSE(t.c.cf);
}

TEST_F(MapItemTableDosPointer, TheRemovalFreesOnlyThePickedItem) {
  pointer(100, 60);
  place(0, 500, 500, 8);
  place(1, 1090, 550, 8);
  run(Dos::remove_map_item_at_pointer);
  EXPECT_EQ(word(item(1)), 0xFFFF);
  EXPECT_EQ(word(item(1) + MapItem::y), 550);
  EXPECT_EQ(word(item(0)), 500);
  // With the picked item gone nothing is in reach: carry reports the failure and the distant item
  // in slot 0 stays.
  run(Dos::remove_map_item_at_pointer);
  EXPECT_TRUE(t.c.cf);
  EXPECT_EQ(word(item(0)), 500);
}

}  // namespace
}  // namespace kolv
