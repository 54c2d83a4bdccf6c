// A side's unit limit and a region's capacity, over both releases.
#include <gtest/gtest.h>

#include "object_types_fixture.h"

namespace kolv {
namespace {

// Tests the counts and limits that decide whether a structure may produce another unit. The lower
// routines count waiting units per side and occupants per region; the checks above them compare
// those counts with a limit and answer in the carry flag, and the production check combines the
// side's limit with the region's. Regions are stubbed by x coordinate and map items by a fixed
// number, so a test sets up a count by placing units and structures. The helpers pass the side,
// structure or region in the registers the routines expect and return the answer.
template <class L>
class UnitLimits : public ObjectTypesHarness<L> {
 protected:
  void SetUp() override {
    this->stub_regions_by_x();
    this->stub_map_items(0);
    // Types: 10 of class 2 (needs capacity), 11 of class 3 (does not).
    this->define_type(10, 2);
    this->define_type(11, 3);
  }
  // Runs a routine that keeps every register and checks that it did.
  void run_keeping_all(recomp::Routine r) {
    // The snapshot must be taken after the inputs are loaded, so callers set their registers
    // first. Flags are left out of the comparison, since carry is the result.
    const CpuState before = this->t.c;
    this->run(r);
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edx, before.edx);
    EXPECT_EQ(this->t.c.esi, before.esi);
    EXPECT_EQ(this->t.c.edi, before.edi);
    EXPECT_EQ(this->t.c.ebp, before.ebp);
  }
  bool needs_capacity(u32 al) {
    this->t.poison_registers();
    // The upper half is filled to show that only the low byte is taken as the type.
    this->t.c.eax = 0xABCD0000 | al;
    run_keeping_all(L::type_needs_region_capacity);
    return this->t.c.cf;
  }
  u32 count_waiting(u32 side) {
    this->t.c.eax = side;
    this->run(L::count_side_waiting_units);
    return this->t.c.eax;
  }
  bool unit_limit_reached(u32 structure) {
    this->t.poison_registers();
    this->t.c.ebp = structure;
    run_keeping_all(L::check_side_unit_limit);
    return this->t.c.cf;
  }
  bool region_full(u32 structure) {
    this->t.poison_registers();
    this->t.c.ebp = structure;
    run_keeping_all(L::check_region_capacity);
    return this->t.c.cf;
  }
  // The side goes in through eax, which returns the count; the region in esi must survive.
  u32 occupants(u8 side, u32 region) {
    this->t.c.eax = side;
    this->t.c.esi = region;
    this->run(L::count_region_occupants);
    EXPECT_EQ(this->t.c.esi, region);
    return this->t.c.eax;
  }
};
TYPED_TEST_SUITE(UnitLimits, Releases);

TYPED_TEST(UnitLimits, CapacityClassesAreTwoFourFiveAndSix) {
  using L = TypeParam;
  for (u8 type_class = 0; type_class < 20; ++type_class) {
    // The same type is redefined with each class, so the class is all that changes between passes.
    this->define_type(20, type_class);
    const bool expected = type_class == 2 || type_class == 4 || type_class == 5 || type_class == 6;
    EXPECT_EQ(this->needs_capacity(20), expected) << int(type_class);
    EXPECT_EQ(this->get(L::current_type_record), this->type_record(20));
  }
  // A marker that must still be there after asking for type 255, which means no type.
  this->put(L::current_type_record, 0x1234u);
  EXPECT_FALSE(this->needs_capacity(255));
  EXPECT_EQ(this->get(L::current_type_record), 0x1234u) << "255 forms no record address";
}

TYPED_TEST(UnitLimits, WaitingUnitsOfASideCountSlotBySlot) {
  using L = TypeParam;
  this->set_region_owner(0, 1);
  this->set_region_owner(1, 2);
  this->place_structure(0, 1, 0, no_type, {10, 255, 11, 255});  // 2: slots behind an empty one count
  // Its production of type 10 is not added: only the four waiting slots count.
  this->place_structure(3, 2, 0, 10, {10, 10, 10, 10});          // 4
  const u32 inactive = this->place_structure(4, 2, 0, no_type, {10});
  this->set_word(inactive + StructureRecord::active, 0);
  const u32 freed = this->place_structure(5, 4, 0, no_type, {10});
  this->set_byte(freed + StructureRecord::type_index, 255);
  this->place_structure(6, 4, 1, no_type, {10, 10});  // another side's
  // 2 + 4 = 6; the inactive structure and the one whose type is 255 add nothing, although both
  // have a unit in a slot.
  EXPECT_EQ(this->count_waiting(1), 6u);
  EXPECT_EQ(this->count_waiting(2), 2u);
  // A side's pending unit adds one while its byte is at most 127; from 128 on it counts as none.
  this->set_byte(L::side_pending_unit + 1, 127);
  EXPECT_EQ(this->count_waiting(1), 7u);
  this->set_byte(L::side_pending_unit + 1, 128);
  EXPECT_EQ(this->count_waiting(1), 6u);
}

TYPED_TEST(UnitLimits, SideLimitAndFreeObjectRecords) {
  using L = TypeParam;
  struct Case {
    u8 units, waiting, limit;
    u32 free_records;
    bool reached;
  };
  // The limit is reached once units plus waiting equal it: 40 + 10 against 50 is reached, 39 + 10
  // is not. Apart from that, at least 7 free object records are needed, so 6 refuse even a side
  // without units. The sum is kept in a byte, which is why 250 + 10 passes.
  const Case cases[] = {
      {40, 10, 50, 20, true},  {39, 10, 50, 20, false}, {0, 0, 50, 6, true},
      {0, 0, 50, 7, false},    {0, 0, 0, 20, true},     {250, 10, 50, 20, false},  // 260 wraps to 4
  };
  this->set_region_owner(0, 2);
  for (const Case& k : cases) {
    const u32 s = this->place_structure(0, 1, 0);
    // The four structures are placed anew with empty slots, so units waiting in one case are not
    // counted in the next.
    for (u32 i = 0; i < 4; ++i) this->place_structure(1 + i, 1, 0, no_type, {});
    u32 left = k.waiting;
    // Spreads the waiting units four to a structure: 10 become 4, 4 and 2. Four structures hold 16
    // at most.
    for (u32 i = 0; left > 0; ++i) {
      const u32 n = left > 4 ? 4 : left;
      for (u32 j = 0; j < n; ++j) this->set_byte(this->structure(1 + i) + StructureRecord::waiting + j, 11);
      left -= n;
    }
    this->set_byte(L::side_unit_counts + 2, k.units);
    this->put(L::side_unit_limit, k.limit);
    this->leave_free_object_records(k.free_records);
    EXPECT_EQ(this->unit_limit_reached(s), k.reached)
        << int(k.units) << " + " << int(k.waiting) << " against " << int(k.limit) << ", free " << k.free_records;
  }
}

TYPED_TEST(UnitLimits, LinkedGameSharesOneLimitInTheDosRelease) {
  using L = TypeParam;
  this->set_region_owner(0, 0);
  const u32 s = this->place_structure(0, 1, 0);
  this->put(L::side_unit_limit, 10);
  this->put(L::linked_game_flag, 1);
  this->leave_free_object_records(20);
  struct Case {
    u8 side_units[4];
    bool reached_dos;
  };
  // The DOS release adds up all four sides and refuses from 99 on, whatever the side limit says:
  // 98 passes although the limit is 10. The sum is a byte, so 255 is refused and 260 is not.
  const Case cases[] = {
      {{40, 30, 20, 8}, false},    // 98
      {{40, 30, 20, 9}, true},     // 99
      {{200, 50, 10, 0}, false},   // 260 wraps to 4
      {{200, 40, 10, 5}, true},    // 255
  };
  for (const Case& k : cases) {
    for (u32 side = 0; side < 4; ++side) this->set_byte(L::side_unit_counts + side, k.side_units[side]);
    // The Windows release tests the owner's own count against the limit of 10.
    EXPECT_EQ(this->unit_limit_reached(s), L::is_dos ? k.reached_dos : k.side_units[0] >= 10);
  }
}

TYPED_TEST(UnitLimits, RegionIsFullWithFourOccupants) {
  using L = TypeParam;
  this->set_region_owner(0, 1);
  this->set_region_owner(1, 1);
  // Waiting units fill the region whatever their type, even type 11, which needs no capacity
  // itself.
  const u32 s = this->place_structure(0, 2, 0, no_type, {11, 11, 11});
  EXPECT_FALSE(this->region_full(s));
  this->set_byte(s + StructureRecord::waiting + 3, 11);
  EXPECT_TRUE(this->region_full(s));
  // The tested structure's own production never counts, and is put back.
  this->set_byte(s + StructureRecord::waiting + 3, 255);
  this->set_byte(s + StructureRecord::producing, 10);
  EXPECT_FALSE(this->region_full(s));
  EXPECT_EQ(this->byte(s + StructureRecord::producing), 10);
  // Another structure's production of a capacity type counts; of another type not.
  this->place_structure(1, 4, 0, 11);
  EXPECT_FALSE(this->region_full(s));
  this->place_structure(1, 4, 0, 10);
  EXPECT_TRUE(this->region_full(s));
  // Unless it is the excluded structure.
  this->put(L::excluded_structure, this->structure(1));
  EXPECT_FALSE(this->region_full(s));
}

TYPED_TEST(UnitLimits, RegionOccupantsCountObjectsPendingUnitsAndMapItems) {
  using L = TypeParam;
  this->set_region_owner(2, 1);
  // The stubbed regions are 1000 wide, so x 2500 and 2000 fall in region 2 and 3500 in region 3.
  // Only side 1 units in mode 2 count there.
  this->place_unit(0, 1, 2, 2500, 10);    // side 1 in the field in region 2: counts
  this->place_unit(1, 1, 1, 2600, 10);    // mode 1
  this->place_unit(2, 0, 2, 2700, 10);    // side 0
  this->place_unit(3, 1, 2, 61000, 10);   // outside every region
  this->place_unit(4, 1, 2, 3500, 10);    // region 3
  this->place_unit(5, 1, 2, 2000, 10);    // counts
  EXPECT_EQ(this->occupants(1, this->region(2)), 2u);
  EXPECT_EQ(this->byte(L::working_point_x.address), 1) << "the side is handed on";
  // A pending unit of any side bound for the region counts.
  this->set_byte(L::side_pending_unit + 2, 5);
  // The pending regions are dwords indexed like the pending unit bytes, hence offset 8 for index
  // 2.
  this->set_dword(L::side_pending_region + 8, this->region(2));
  this->set_byte(L::side_pending_unit + 4, 200);
  this->set_dword(L::side_pending_region + 16, this->region(2));
  EXPECT_EQ(this->occupants(1, this->region(2)), 3u);
  this->stub_map_items(2);
  EXPECT_EQ(this->occupants(1, this->region(2)), 5u);
  // The total is stored before the map items are added: 3 here, while the returned count is 3 + 2
  // = 5.
  EXPECT_EQ(this->get(L::region_count_total), 3u);
}

TYPED_TEST(UnitLimits, RegionTestTakesTheOwnerSideMaskedToTwoBits) {
  using L = TypeParam;
  // 6 is binary 110, and its low two bits give side 2. The one unit of side 2 and three map items
  // make the four that fill the region; with side 6 the unit would be missed and the count would
  // stop at 3.
  this->set_region_owner(0, 6);  // side 2 with a stray bit
  const u32 s = this->place_structure(0, 2, 0);
  this->place_unit(0, 2, 2, 100, 10);
  this->stub_map_items(3);
  EXPECT_TRUE(this->region_full(s));
  EXPECT_EQ(this->byte(L::working_point_x.address), 2);
}

TYPED_TEST(UnitLimits, TypeEntryAsksTheRegionOnlyForCapacityTypes) {
  using L = TypeParam;
  this->set_region_owner(0, 1);
  const u32 s = this->place_structure(0, 2, 0, no_type, {11, 11, 11, 11});
  struct Case {
    u8 type;
    bool full;
  };
  for (const Case k : {Case{10, true}, Case{11, false}, Case{255, false}}) {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.eax = 0x77777700 | k.type;
    this->t.c.ebp = s;
    this->run_keeping_all(L::check_region_capacity_for_type);
    EXPECT_EQ(this->t.c.cf, k.full) << int(k.type);
    // The map item count is part of the region test, so its calls tell whether the region was
    // asked at all.
    EXPECT_EQ(this->calls_of(L::count_region_map_items).size(), k.type == 10 ? 1u : 0u);
  }
}

TYPED_TEST(UnitLimits, ProductionNeedsRoomForTheSideAndTheRegion) {
  using L = TypeParam;
  this->set_region_owner(0, 1);
  this->put(L::side_unit_limit, 50);
  this->leave_free_object_records(20);
  const u32 s = this->place_structure(0, 2, 0, no_type, {11, 11, 11, 11});
  struct Case {
    u8 units, type;
    bool refused, region_asked;
  };
  // The region is full throughout. A side at its limit is refused before the region is looked at,
  // and type 11 is allowed because it never asks.
  for (const Case k : {Case{50, 10, true, false}, Case{0, 10, true, true}, Case{0, 11, false, false}}) {
    this->t.forget_calls();
    this->set_byte(L::side_unit_counts + 1, k.units);
    this->t.poison_registers();
    this->t.c.eax = k.type;
    this->t.c.ebp = s;
    this->run_keeping_all(L::check_production_allowed);
    EXPECT_EQ(this->t.c.cf, k.refused) << int(k.units) << " " << int(k.type);
    EXPECT_EQ(this->calls_of(L::count_region_map_items).size(), k.region_asked ? 1u : 0u);
  }
}

TYPED_TEST(UnitLimits, ComputerPlayerCountTakesOwnedProducingStructures) {
  using L = TypeParam;
  this->set_region_owner(0, 1);
  this->set_region_owner(1, 2);
  this->place_unit(0, 1, 2, 100, 10);                    // counts
  this->place_structure(0, 2, 0, 10, {11, 11, 11, 11});  // counts; its waiting units don't
  this->place_structure(1, 2, 0, 11);                    // not a capacity type
  this->place_structure(2, 2, 0, no_type);
  this->place_structure(3, 2, 1, 10);                    // another region
  // A pending unit and five map items are set up for region 0 to show that this count, unlike the
  // occupants count, ignores both.
  this->set_byte(L::side_pending_unit, 10);
  this->set_dword(L::side_pending_region, this->region(0));
  this->stub_map_items(5);
  this->t.c.eax = 1;
  this->t.c.esi = this->region(0);
  this->run(L::count_side_units_in_region);
  // One unit in the field plus one structure producing a capacity type.
  EXPECT_EQ(this->t.c.eax, 2u);
  EXPECT_EQ(this->t.c.esi, this->region(0));
  EXPECT_TRUE(this->calls_of(L::count_region_map_items).empty());
  // A region owned by another side counts only its objects.
  this->t.c.eax = 2;
  this->t.c.esi = this->region(0);
  this->run(L::count_side_units_in_region);
  EXPECT_EQ(this->t.c.eax, 0u);
}

using UnitLimitsWin = ObjectTypesHarness<Win>;

TEST_F(UnitLimitsWin, BusyStructuresOfASide) {
  define_type(10, 5);
  define_type(11, 1);
  set_region_owner(0, 1);
  set_region_owner(1, 2);
  place_structure(0, 2, 0, 10);
  place_structure(1, 4, 0, 10);
  place_structure(2, 4, 0, 11);
  place_structure(3, 4, 0, no_type);
  place_structure(4, 4, 1, 10);
  const u32 inactive = place_structure(5, 4, 0, 10);
  set_word(inactive + StructureRecord::active, 0);
  t.c.ebx = 0x1;
  run(Win::count_side_busy_structures);
  // Structures 0 and 1 count. The others drop out for a product of class 1, no production, a
  // region of another side and being inactive.
  EXPECT_EQ(t.c.eax, 2u);
  EXPECT_EQ(t.c.ebx & 0xFF, 1u);
}

}  // namespace
}  // namespace kolv
