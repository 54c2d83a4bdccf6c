// A captured region's hand-over, over both releases.
#include <gtest/gtest.h>

#include "object_types_fixture.h"

namespace kolv {
namespace {

// Runs the hand-over of region 0 to side 2 on a simulated CPU and checks which waiting units it
// drops and which idle structures it sets producing. Each test places structures and unit counts
// on top of SetUp, calls transfer(), then reads the records back. The two timer routines are stubs
// that leave different values in the record they are called for. Region 0 belongs to side 1
// beforehand and the drop depends on that change of owner, so a test that transfers twice must
// give the region back in between if it wants a second drop.
template <class L>
class RegionHandover : public ObjectTypesHarness<L> {
 protected:
  static constexpr u8 side = 2;
  void SetUp() override {
    this->stub(L::compute_record_timer_a, {.body = [this](CpuState& c) { this->set_dword(c.ebp + 38, 0xAAAA); }});
    this->stub(L::compute_record_timer_b, {.body = [this](CpuState& c) { this->set_dword(c.ebp + 38, 0xBBBB); }});
    this->put(L::side_unit_limit, 50);
    this->put(L::linked_game_flag, 0);
    this->put(L::default_production_type_1, 12);
    this->put(L::default_production_type_2_4, 14);
    this->set_region_owner(0, 1);  // the captured region
    this->set_region_owner(1, side);
  }
  // The side goes in through the low byte of EAX; the 0x123456 above it catches a routine that
  // reads the whole register. All registers must come back unchanged.
  void transfer() {
    this->t.poison_registers();
    this->t.c.eax = 0x12345600 | side;
    this->t.c.esi = this->region(0);
    const CpuState before = this->t.c;
    this->run(L::transfer_region_to_side);
    this->expect_registers_kept(before);
    EXPECT_EQ(this->byte(this->region(0) + Region::owner), side);
  }
  u8 head(u32 index) { return this->byte(this->structure(index) + StructureRecord::waiting); }
};
TYPED_TEST_SUITE(RegionHandover, Releases);

// With c1 and c2 the side's waiting units before and after the hand-over, a side whose units + c1
// lie below the limit loses units + c2 - limit heads in structure order, and none if that isn't
// positive. Once units + c1 reaches the limit, as in 50 + 3, each structure with a unit at its
// head loses one instead.
TYPED_TEST(RegionHandover, DropsAsManyHeadUnitsAsTheSideIsOver) {
  using L = TypeParam;
  struct Case {
    u8 units;
    u8 linked;
    std::vector<u8> heads_after;  // structures 0-4 of the region
  };
  // The side has 3 waiting elsewhere (c1 = 3); the region's structures add 4
  // (c2 = 7).
  const Case cases[] = {
      {45, 0, {255, 255, 30, 31, 255}},  // 48 < 50: 45 + 7 - 50 = 2 dropped
      {43, 0, {20, 21, 30, 31, 255}},    // 43 + 7 = 50: not over
      {44, 0, {255, 21, 30, 31, 255}},   // one over
      {50, 0, {255, 255, 255, 255, 255}},  // at the limit before: one from each
      {80, 1, {20, 21, 30, 31, 255}},    // linked: limit 99; 80 + 7 - 99 is negative
      {94, 1, {255, 255, 30, 31, 255}},  // linked: 97 < 99; 94 + 7 - 99 = 2
  };
  for (const Case& k : cases) {
    // The transfer of the previous case left the region with the side, which would make c1 equal
    // to c2 and drop nothing.
    this->set_region_owner(0, 1);
    this->place_structure(10, 1, 1, 7, {7, 7, 7});  // the side's own, elsewhere
    this->place_structure(0, 3, 0, 9, {20});
    this->place_structure(1, 3, 0, 9, {21});
    this->place_structure(2, 3, 0, 9, {30});
    this->place_structure(3, 3, 0, 9, {31});
    this->place_structure(4, 3, 0, 9, {});
    this->set_byte(L::side_unit_counts + RegionHandover<L>::side, k.units);
    this->put(L::linked_game_flag, k.linked);
    if (k.linked) this->put(L::side_unit_limit, 0);  // not the limit of a linked game
    this->transfer();
    std::vector<u8> heads;
    for (u32 i = 0; i < 5; ++i) heads.push_back(this->head(i));
    EXPECT_EQ(heads, k.heads_after) << int(k.units);
    EXPECT_EQ(this->head(10), 7) << "structures of other regions keep theirs";
    this->put(L::side_unit_limit, 50);
  }
}

// A drop moves the waiting bytes up by one place and puts 255 in the last; it doesn't close gaps.
// So 40, 255, 41, 42 becomes 255, 41, 42, 255, with an empty head and two units still behind it.
TYPED_TEST(RegionHandover, OneUnitPerStructureAndTheRestMovesUp) {
  using L = TypeParam;
  this->set_byte(L::side_unit_counts + RegionHandover<L>::side, 50);
  const u32 s = this->place_structure(0, 3, 0, 9, {40, 255, 41, 42});
  this->place_structure(1, 3, 0, 9, {43, 44});
  this->transfer();
  EXPECT_EQ(this->byte(s + StructureRecord::waiting + 0), 255);
  EXPECT_EQ(this->byte(s + StructureRecord::waiting + 1), 41);
  EXPECT_EQ(this->byte(s + StructureRecord::waiting + 2), 42);
  EXPECT_EQ(this->byte(s + StructureRecord::waiting + 3), 255);
  EXPECT_EQ(this->head(1), 44);
  EXPECT_EQ(this->byte(this->structure(1) + StructureRecord::waiting + 1), 255);
}

TYPED_TEST(RegionHandover, NothingDroppedWhenTheCountsDontChange) {
  using L = TypeParam;
  this->set_byte(L::side_unit_counts + RegionHandover<L>::side, 200);
  this->set_region_owner(0, RegionHandover<L>::side);  // the side's already
  this->place_structure(0, 3, 0, 9, {20});
  this->transfer();
  EXPECT_EQ(this->head(0), 20);
  // A region without structures changes owner and nothing else happens.
  this->set_region_owner(0, 1);
  this->set_byte(this->structure(0) + StructureRecord::type_index, 255);
  this->transfer();
  EXPECT_TRUE(this->calls().empty());
}

// The pending unit adds one to c1 and to c2. Without it the sum would be 47 + 3 - 50 = 0 and no
// head would go.
TYPED_TEST(RegionHandover, PendingUnitCountsOnBothSides) {
  using L = TypeParam;
  this->set_byte(L::side_pending_unit + RegionHandover<L>::side, 3);
  this->set_byte(L::side_unit_counts + RegionHandover<L>::side, 47);
  this->place_structure(0, 3, 0, 9, {20});
  this->place_structure(1, 3, 0, 9, {21});
  this->place_structure(2, 3, 0, 9, {22});
  this->transfer();  // c1 = 1, c2 = 4: 47 + 4 - 50 = 1 dropped
  EXPECT_EQ(this->head(0), 255);
  EXPECT_EQ(this->head(1), 21);
}

TYPED_TEST(RegionHandover, IdleProducersStartTheirDefaultType) {
  using L = TypeParam;
  const u32 busy = this->place_structure(0, 1, 0, 33);
  this->set_dword(busy + StructureRecord::progress, 777);
  const u32 waiting = this->place_structure(1, 1, 0, no_type, {5});
  const u32 kind3 = this->place_structure(2, 3, 0);
  const u32 first = this->place_structure(3, 1, 0);
  this->set_dword(first + StructureRecord::progress, 555);
  const u32 second = this->place_structure(4, 1, 0);
  // A count of 0 stays far under the limit, so unit 5 isn't dropped and keeps its structure from
  // counting as idle.
  this->set_byte(L::side_unit_counts + RegionHandover<L>::side, 0);
  this->transfer();
  EXPECT_EQ(this->byte(busy + StructureRecord::producing), 33);
  EXPECT_EQ(this->dword(busy + StructureRecord::progress), 777u);
  EXPECT_EQ(this->byte(waiting + StructureRecord::producing), no_type);
  EXPECT_EQ(this->byte(kind3 + StructureRecord::producing), no_type);
  EXPECT_EQ(this->byte(first + StructureRecord::producing), 12);
  EXPECT_EQ(this->dword(first + 38), 0xAAAAu);
  EXPECT_EQ(this->dword(first + StructureRecord::progress), 0u);
  EXPECT_EQ(this->byte(second + StructureRecord::producing), no_type) << "the owner test now compares with 12";
  const auto timers = this->calls_of(L::compute_record_timer_a);
  ASSERT_EQ(timers.size(), 1u);
  EXPECT_EQ(timers[0].ebp, first);
}

// The owner test compares with the byte that the last start left behind. Here the started type is
// 2, the same as the side, so the next two structures still pass; the one of kind 1 then takes 12
// from its own default.
TYPED_TEST(RegionHandover, DefaultTypeEqualToTheSideLetsTheNextStartToo) {
  using L = TypeParam;
  this->put(L::default_production_type_2_4, 0x0100 | RegionHandover<L>::side);  // low byte = the side
  const u32 a = this->place_structure(0, 2, 0);
  const u32 b = this->place_structure(1, 4, 0);
  const u32 c = this->place_structure(2, 1, 0);
  this->set_byte(L::side_unit_counts + RegionHandover<L>::side, 0);
  this->transfer();
  EXPECT_EQ(this->byte(a + StructureRecord::producing), RegionHandover<L>::side);
  EXPECT_EQ(this->byte(b + StructureRecord::producing), RegionHandover<L>::side);
  EXPECT_EQ(this->byte(c + StructureRecord::producing), 12);
  EXPECT_EQ(this->dword(a + 38), 0xBBBBu);
  EXPECT_EQ(this->calls_of(L::compute_record_timer_b).size(), 2u);
}

}  // namespace
}  // namespace kolv
