// The census of the sides' strengths per territory and the worth of the
// territories, over both releases, with stand-ins for the territory lookup,
// the group strength and the reaction-rate jitter.
#include <gtest/gtest.h>

#include "../ai_decisions/ai_fixture.h"
#include "object_geometry/map_item_record.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

using namespace kolv::testing;

// Territory n spans the map points with n * 100 <= x < n * 100 + 100 for n
// below 10; points from x = 1000 on lie in no territory.
constexpr u16 outside_x = 1000;
constexpr u16 x_in(u32 territory) { return static_cast<u16>(territory * 100 + 50); }

template <class L>
class RegionCensus : public AiHarness<L> {
 protected:
  RegionCensus() {
    this->no_territories();
    for (u32 i = 0; i < 10; ++i) this->territory(i, 0);
    for (u32 i = 0; i < OBJECT_COUNT; ++i) this->set_byte(this->unit(i) + ObjectRecord::side_flags, 0);
    for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) this->set_word(map_item_record<L>(i) + MapItem::x, free_map_item);
    for (u32 i = 0; i < STRUCTURE_COUNT; ++i)
      this->set_byte(L::structure_records + i * STRUCTURE_RECORD_SIZE + StructureRecord::type_index, 255);
    this->stub(L::find_region_at_point, {.body = [](CpuState& c) {
                                           const u16 x = recomp::ax(c);
                                           c.cf = x >= outside_x;
                                           c.esi = c.cf ? L::region_table + REGION_COUNT * REGION_RECORD_SIZE
                                                        : ai_region<L>(x / 100);
                                         },
                                         .kept = kept_registers::all & ~kept_registers::esi});
    // A group's strength is 1000 times its index plus one.
    this->stub(L::refresh_unit_record, {.body = [this](CpuState& c) { c.eax = ((this->t.calls().back().eax - L::group_table) / 72 + 1) * 1000; },
                                        .kept = kept_registers::all & ~kept_registers::eax});
    jitter_adds(0);
  }
  // The jitter stand-ins add `delta` (the exempt one only outside marked territories).
  void jitter_adds(u32 delta) {
    this->stub(L::jitter_by_reaction_rate, {.body = [this, delta](CpuState& c) { c.eax = this->t.calls().back().eax + delta; },
                                            .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::jitter_outside_exempt_region, {.body = [](CpuState&) {}});
  }
  // A unit that stands for group `group`, present on the map.
  void leader(u32 index, u8 side, u16 x, u8 group, u8 kind = 1, u8 state = 0) {
    const u32 o = this->unit(index);
    this->set_byte(o + ObjectRecord::side_flags, 4 | side);
    this->set_byte(o + ObjectRecord::group_link, 0xFF);
    this->set_byte(o + ObjectRecord::group_index, group);
    this->set_byte(o + ObjectRecord::kind, kind);
    this->set_byte(o + ObjectRecord::state, state);
    this->set_word(o + ObjectRecord::x, x);
    this->set_word(o + ObjectRecord::y, 10);
  }
  u16 strength(u32 territory, u32 side) { return this->word(this->region(territory) + Region::side_strength + 2 * side); }
  u32 total(u32 side) { return this->dword(L::side_strength_totals + 4 * side); }
  i32 worth(u32 territory) { return static_cast<i32>(this->dword(this->region(territory) + Region::worth)); }
  static constexpr u32 item(u32 n) { return map_item_record<L>(n); }
  static constexpr u32 structure(u32 n) { return L::structure_records + n * STRUCTURE_RECORD_SIZE; }
  void place_item(u32 n, u32 descriptor_offset, u16 x) {
    this->set_word(item(n) + MapItem::x, x);
    this->set_word(item(n) + MapItem::y, 10);
    this->set_dword(item(n) + MapItem::descriptor, L::map_item_descriptors + descriptor_offset);
    this->set_dword(item(n) + MapItem::cached_region, 0xFFFFFFFFu);
  }
  // The descriptor of strength class `n`: weights all unused but `weights`.
  void descriptor(u32 n, std::initializer_list<std::pair<u32, u8>> weights, u8 multiplier) {
    const u32 d = 0x3000000 + n * 16;  // free guest memory
    for (u32 i = 0; i < 10; ++i) this->set_byte(d + i, 255);
    for (const auto& [at, w] : weights) this->set_byte(d + at, w);
    this->set_byte(d + 10, multiplier);
    this->set_dword(L::second_strength_descriptors + 4 * n, d);
  }
};
TYPED_TEST_SUITE(RegionCensus, Releases);

TYPED_TEST(RegionCensus, CountsEachGroupOnceThroughTheUnitThatStandsForIt) {
  using L = TypeParam;
  // Leftovers of an earlier census, in a used and in an empty territory.
  this->set_word(this->region(3) + Region::side_strength + 6, 77);
  this->set_word(this->region(40) + Region::side_strength, 55);
  this->set_dword(L::side_strength_totals + 8, 99);
  this->leader(0, 1, x_in(2), 4);  // group 4: 5000
  this->leader(1, 1, x_in(2), 0);  // group 0: 1000
  this->leader(2, 0, x_in(2), 1);  // group 1: 2000
  this->leader(3, 3, x_in(5), 2);  // group 2: 3000
  // A member that doesn't stand for its group, one off the map, and the
  // kinds and state that never count.
  this->leader(4, 1, x_in(2), 7);
  this->set_byte(this->unit(4) + ObjectRecord::group_link, 3);
  this->leader(5, 1, x_in(2), 7);
  this->set_byte(this->unit(5) + ObjectRecord::side_flags, 1);
  this->leader(6, 1, x_in(2), 7, 36);
  this->leader(7, 1, x_in(2), 7, 38);
  this->leader(8, 1, x_in(2), 7, 1, 18);
  // Outside every territory: counted nowhere, not even in the side total.
  this->leader(9, 2, outside_x, 7);
  this->run(L::scan_side_units_by_kind);

  EXPECT_EQ(this->strength(2, 1), 6000);
  EXPECT_EQ(this->strength(2, 0), 2000);
  EXPECT_EQ(this->strength(5, 3), 3000);
  EXPECT_EQ(this->strength(3, 3), 0);
  EXPECT_EQ(this->word(this->region(40) + Region::side_strength), 0);
  EXPECT_EQ(this->total(0), 2000u);
  EXPECT_EQ(this->total(1), 6000u);
  EXPECT_EQ(this->total(2), 0u);
  EXPECT_EQ(this->total(3), 3000u);
  EXPECT_EQ(this->calls_of(L::refresh_unit_record).size(), 5u);
  EXPECT_EQ(this->calls_of(L::jitter_outside_exempt_region).size(), 4u);
}

TYPED_TEST(RegionCensus, AGroupAboveTheWordCountsAsItsLimitAndTheWordWraps) {
  using L = TypeParam;
  this->jitter_adds(70000);  // every group's strength passes 65535
  this->leader(0, 1, x_in(1), 0);
  this->leader(1, 1, x_in(1), 1);
  this->run(L::scan_side_units_by_kind);
  EXPECT_EQ(this->strength(1, 1), static_cast<u16>(2 * 0xFFFF));
  EXPECT_EQ(this->total(1), 2u * 0xFFFF);
}

TYPED_TEST(RegionCensus, ClearingTheStrengthsKeepsTheRegistersItSaves) {
  using L = TypeParam;
  this->set_word(this->region(63) + Region::side_strength + 2, 9);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::clear_region_strengths);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->strength(63, 1), 0);
}

TYPED_TEST(RegionCensus, WorthStartsFromSideZerosStrengthAndTheBonusByte) {
  using L = TypeParam;
  struct Case {
    u16 side_0;
    u8 weight, bonus;
    i32 worth;
  };
  for (const Case k : {Case{0, 0, 0, 0}, Case{100, 0, 0, -100}, Case{0x8000, 0, 0, -0x8000}, Case{0x8001, 0, 0, 0x7FFF}, Case{0xFFFF, 0, 0, 1},
                       Case{100, 3, 5, -100 + 240}, Case{0, 255, 255, 255 * 255 * 16}}) {
    SCOPED_TRACE(::testing::Message() << k.side_0 << " " << int{k.weight} << " " << int{k.bonus});
    this->set_word(this->region(4) + Region::side_strength, k.side_0);
    this->put(L::region_bonus_weight, k.weight);
    this->set_byte(this->region(4) + Region::threat, k.bonus);
    this->put(L::rate_all_regions, 1);
    this->run(L::run_ai_region_steps);
    EXPECT_EQ(this->worth(4), k.worth);
  }
}

TYPED_TEST(RegionCensus, OnlyMarkedTerritoriesAreRatedWhileRatingAllIsOff) {
  using L = TypeParam;
  for (u32 i = 0; i < 10; ++i) this->set_dword(this->region(i) + Region::worth, 1234);
  this->set_word(this->region(1) + Region::side_strength, 10);
  this->set_word(this->region(2) + Region::side_strength, 20);
  this->set_byte(this->region(2) + Region::mark, 1);
  // A territory at column 0 is never rated.
  this->set_word(this->region(3) + Region::left, 0);
  this->set_byte(this->region(3) + Region::mark, 1);
  this->put(L::rate_all_regions, 2);
  this->run(L::run_ai_region_steps);
  EXPECT_EQ(this->worth(1), 1234);
  EXPECT_EQ(this->worth(2), -20);
  EXPECT_EQ(this->worth(3), 1234);
  this->put(L::rate_all_regions, 1);
  this->run(L::run_ai_region_steps);
  EXPECT_EQ(this->worth(1), -10);
  EXPECT_EQ(this->worth(3), 1234);
}

TYPED_TEST(RegionCensus, MapItemsOfTheValuedKindsAddTheirStrength) {
  using L = TypeParam;
  // Class 8 (kind 26): weight 2 on byte +16, weight 1 on byte +15 (factor 25); multiplier 3.
  this->descriptor(8, {{1, 2}, {2, 1}}, 3);
  this->place_item(0, 650, x_in(6));  // kind 26
  this->set_byte(this->item(0) + 16, 10);
  this->set_byte(this->item(0) + 15, 4);
  this->place_item(1, 625, x_in(6));  // kind 25: not valued here
  this->place_item(2, 925, x_in(6));  // kind 37: no class, adds its own kind
  this->place_item(3, 650, x_in(7));  // another territory: cached, not added here
  this->set_byte(this->item(3) + 16, 10);
  this->set_byte(this->item(3) + 15, 4);
  this->place_item(4, 650, outside_x);  // in no territory: stays uncached
  this->place_item(5, 650, x_in(6));
  this->set_word(this->item(5) + MapItem::x, 0x8000 | x_in(6));  // a free slot
  this->put(L::rate_all_regions, 1);
  this->run(L::run_ai_region_steps);
  // (2 * 10 + 1 * 4 * 25) * 3 / 2 = 180, plus 37.
  EXPECT_EQ(this->worth(6), 180 + 37);
  EXPECT_EQ(this->dword(this->item(0) + MapItem::cached_region), this->region(6));
  EXPECT_EQ(this->dword(this->item(1) + MapItem::cached_region), 0xFFFFFFFFu);
  EXPECT_EQ(this->dword(this->item(3) + MapItem::cached_region), this->region(7));
  EXPECT_EQ(this->dword(this->item(4) + MapItem::cached_region), 0xFFFFFFFFu);
  EXPECT_EQ(this->worth(7), 180);
  // Cached items are not looked up again; the one in no territory is, on every pass.
  this->t.forget_calls();
  this->run(L::run_ai_region_steps);
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 10u);
}

TYPED_TEST(RegionCensus, AnItemStrengthAboveTheWordAddsItsLowSixteenBits) {
  using L = TypeParam;
  // Class 2 (kind 5): weight 255 is unused, so take weight 254 on +14 (factor 8).
  this->descriptor(2, {{0, 254}}, 255);
  this->place_item(0, 125, x_in(1));
  this->set_byte(this->item(0) + 14, 254);
  this->put(L::rate_all_regions, 1);
  this->run(L::run_ai_region_steps);
  const u32 strength = 254u * 254u * 8u * 255u;
  EXPECT_EQ(this->worth(1), static_cast<i32>(strength & 0xFFFF));
}

TYPED_TEST(RegionCensus, ItemStrengthFromItsDescriptor) {
  using L = TypeParam;
  const u32 it = this->item(0);
  for (u32 b = 14; b <= 30; ++b) this->set_byte(it + b, b);
  struct Case {
    const char* what;
    u8 kind;
    std::initializer_list<std::pair<u32, u8>> weights;
    u8 multiplier;
    u32 strength;
  };
  const Case cases[] = {
      {"every weight unused", 24, {}, 9, 0},
      {"one term", 24, {{3, 2}}, 5, 2 * 17 * 5},
      {"the scaled terms", 24, {{0, 1}, {6, 1}, {2, 1}}, 1, (14 * 8 + 30 * 8 + 15 * 25) / 3},
      {"a zero sum", 24, {{1, 0}}, 9, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    this->descriptor(7, k.weights, k.multiplier);
    this->t.c.eax = k.kind;
    this->t.c.edi = it;
    this->run(L::compute_map_item_strength);
    EXPECT_EQ(this->t.c.eax, k.strength);
    EXPECT_EQ(this->t.c.ebp, this->dword(L::second_strength_descriptors + 4 * 7));
  }
  // A kind without a strength class comes back as it went in.
  this->t.c.eax = 0x1234'0025;
  this->run(L::compute_map_item_strength);
  EXPECT_EQ(this->t.c.eax, 0x1234'0025u);
}

TYPED_TEST(RegionCensus, StructuresAddTheirValueInTheirCachedTerritory) {
  using L = TypeParam;
  const auto place = [this](u32 n, u16 x, u32 value) {
    this->set_byte(this->structure(n) + StructureRecord::type_index, 3);
    this->set_word(this->structure(n) + StructureRecord::x, x);
    this->set_word(this->structure(n) + StructureRecord::y, 10);
    this->set_dword(this->structure(n) + StructureRecord::value, value);
    this->set_dword(this->structure(n) + StructureRecord::region, 0xFFFFFFFFu);
  };
  place(0, x_in(8), 3000);
  place(1, x_in(8), 2000);
  place(2, outside_x, 5000);
  place(34, x_in(9), 7000);
  // Cached already in territory 8, though it stands in 9.
  this->set_dword(this->structure(34) + StructureRecord::region, this->region(8));
  this->put(L::rate_all_regions, 1);
  this->run(L::run_ai_region_steps);
  EXPECT_EQ(this->worth(8), 12000);
  EXPECT_EQ(this->worth(9), 0);
  // Outside every territory the table's end is cached, and it never counts.
  EXPECT_EQ(this->dword(this->structure(2) + StructureRecord::region), L::region_table + REGION_COUNT * REGION_RECORD_SIZE);
}

}  // namespace
}  // namespace kolv
