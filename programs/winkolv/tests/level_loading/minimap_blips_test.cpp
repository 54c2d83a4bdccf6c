/*
 * Checks the routines that fill the minimap's blip list, once for each release in the typed suite.
 * The fixture lays structures and objects in the machine's memory, the build routine turns them
 * into an array of blips with a count, and blips() reads that array back for comparison. With no
 * coverage structure of the local side, just that side's objects appear; with one, objects of
 * other sides within its range join them. Flags and counts stay in memory after a run, so the
 * tests that loop over cases build a new fixture for each.
 */
#include <map>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "level_loading/minimap_blips.h"
#include "object_geometry/structure_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// A map of 2000 x 1500 pixels; the local side is 1. Coverage structures
// stand in territory 4 (owned by side 1) or 5 (side 2); their state comes
// from a stand-in of percent_of_capacity.
template <class L>
class MinimapBlips : public ReleaseHarness<L> {
 public:
  // The empty body makes the fixture a concrete class, so a test can declare one as a local
  // variable for a single case.
  void TestBody() override {}
  static constexpr u32 region(u32 n) { return 0x300000 + 30 * n; }
  MinimapBlips() {
    this->put(L::local_player_side, 1);
    this->put(L::map_pixel_width, 2000);
    this->put(L::map_pixel_height, 1500);
    this->set_byte(region(4) + Region::owner, 1);
    this->set_byte(region(5) + Region::owner, 2);
    // Type 255 goes into the whole table first, so that the structures a test places with
    // coverage() are the only ones of type 8.
    for (u32 s = 0; s < STRUCTURE_COUNT; ++s) this->set_byte(structure(s) + StructureRecord::type_index, 255);
    for (u32 k = 0; k < 4; ++k) this->set_byte(L::own_blip_colours + k, 100 + k);
    // The answer is looked up by the structure address that the recorded call held in EBP. An
    // address that was never entered in the map gives 0.
    this->stub(L::percent_of_capacity, keeping(kept::ebx | kept::esi | kept::edi | kept::ebp, [this](CpuState& c) {
                 c.eax = percent[this->t.calls().back().ebp];
               }));
    // The count and the flags start out stale on purpose. A build that did not reset them would
    // report 99 blips or pass objects over as already listed.
    this->put(L::minimap_blip_count, 99);
    for (u32 k = 0; k < 240; ++k) this->set_byte(L::blip_listed_flags + k, 1);
  }
  static constexpr u32 structure(u32 s) { return L::structure_records + s * STRUCTURE_RECORD_SIZE; }
  // The structure has no side of its own here: its territory decides, so 4 makes it the local
  // side's and 5 makes it side 2's.
  void coverage(u32 s, u32 territory, u16 x, u16 y, u8 state) {
    this->set_byte(structure(s) + StructureRecord::type_index, 8);
    this->set_dword(structure(s) + StructureRecord::region, region(territory));
    this->set_word(structure(s) + StructureRecord::x, x);
    this->set_word(structure(s) + StructureRecord::y, y);
    percent[structure(s)] = state;
  }
  void object(u16 id, u8 side, u16 x, u16 y, u8 kind = 4, u8 colour_index = 0) {
    this->place_object(id, side, x, y);
    this->set_byte(this->record(id) + ObjectRecord::kind, kind);
    this->set_byte(this->record(id) + ObjectRecord::flags98, colour_index);
  }
  // One entry as the routine writes it: x and y as words at offsets 0 and 2, then the colour and
  // kind bytes at 4 and 5.
  struct Blip {
    u16 x, y;
    u8 colour, kind;
    bool operator==(const Blip&) const = default;
  };
  std::vector<Blip> blips() {
    std::vector<Blip> out;
    for (u32 k = 0; k < this->get(L::minimap_blip_count); ++k) {
      const u32 b = L::minimap_blips + MINIMAP_BLIP_SIZE * k;
      out.push_back({this->word(b), this->word(b + 2), this->byte(b + 4), this->byte(b + 5)});
    }
    return out;
  }
  // State of each structure, keyed by its address and not by its index, because the address is
  // what the stub sees.
  std::map<u32, u8> percent;
};

TYPED_TEST_SUITE(MinimapBlips, Releases);

TYPED_TEST(MinimapBlips, WithoutCoverageTheLocalSidesObjectsAreListed) {
  using L = TypeParam;
  using Blip = typename TestFixture::Blip;
  // State 25 would reach 2000 pixels, so object 2 would be listed if this structure counted.
  this->coverage(0, 5, 100, 100, 25);  // another side's: no coverage here
  this->object(1, 1, 10, 20, 4, 2);
  this->object(2, 2, 30, 40);             // another side
  this->object(3, 1, 2000, 1500, 9, 3);   // at the extent
  this->object(4, 1, 2001, 10);           // beyond it
  this->object(5, 1, 0xFFFF, 10);         // x = -1
  // Mode 2 turns kind 9 into blip kind 254. Object 3 has kind 9 without the mode and object 7 has
  // the mode with kind 4, and both keep their kind.
  this->object(6, 1, 50, 60, 9, 1);
  this->set_byte(this->record(6) + ObjectRecord::mode, 2);
  this->object(7, 1, 70, 80, 4, 0);
  this->set_byte(this->record(7) + ObjectRecord::mode, 2);
  this->set_byte(this->record(7) + ObjectRecord::flags103, 0x80);  // blinks only under coverage
  this->object(8, 1, 90, 90);
  this->set_byte(this->record(8) + ObjectRecord::side_flags, 1);  // not visible
  this->run(L::build_minimap_blips);
  // Colours come from the table at own_blip_colours, filled with 100 + k: colour index 2 gives
  // 102.
  EXPECT_EQ(this->blips(), (std::vector<Blip>{{10, 20, 102, 4}, {2000, 1500, 103, 9}, {50, 60, 101, 254},
                                              {70, 80, 100, 4}}));
  EXPECT_EQ(this->get(L::coverage_structure_count), 0);
  EXPECT_TRUE(this->calls().empty());
  // Bit 7 of flags135 marks the objects that were listed and is clear on those left out.
  for (u16 id : {1, 3, 6, 7}) EXPECT_EQ(this->byte(this->record(id) + ObjectRecord::flags135) & 0x80, 0x80) << id;
  for (u16 id : {2, 4, 5, 8}) EXPECT_EQ(this->byte(this->record(id) + ObjectRecord::flags135) & 0x80, 0) << id;
  // The flags are indexed by object id less one: byte 0 is object 1, listed, and byte 1 is object
  // 2, left out.
  EXPECT_EQ(this->byte(L::blip_listed_flags + 0), 1);
  EXPECT_EQ(this->byte(L::blip_listed_flags + 1), 0);
  // EDI is left just past the last of the four entries written.
  EXPECT_EQ(this->t.c.edi, L::minimap_blips + 4 * MINIMAP_BLIP_SIZE);
}

TYPED_TEST(MinimapBlips, CoverageListsEnemiesInRangeOnce) {
  using L = TypeParam;
  using Blip = typename TestFixture::Blip;
  // Ranges 80 and 160 pixels.
  this->coverage(2, 4, 1000, 1000, 1);
  this->coverage(9, 4, 1100, 1000, 2);
  this->object(1, 1, 10, 10, 4, 1);      // own, far from both
  // The limit is inclusive: 48² + 64² = 6400 = 80². Object 3 gives 49² + 64² = 6497 and misses the
  // first structure, but the second, 51 and 64 away, takes it.
  this->object(2, 2, 1048, 1064, 4, 2);  // 48, 64: 80 from the first, in both ranges
  this->object(3, 3, 1049, 1064, 4, 3);  // just past the first's range, in the second's
  this->object(4, 0, 1300, 1000, 4, 0);  // beyond both
  this->run(L::build_minimap_blips);
  // Under coverage the colour no longer comes from the own-colour table: indices 1, 2 and 3 give
  // 42, 58 and 74, in steps of 16. Object 1 is out of range but belongs to the local side.
  EXPECT_EQ(this->blips(), (std::vector<Blip>{{10, 10, 42, 4}, {1048, 1064, 58, 4}, {1049, 1064, 74, 4}}));
  EXPECT_EQ(this->get(L::coverage_structure_count), 2);
  const auto asked = this->calls_of(L::percent_of_capacity);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].ebp, this->structure(2));
  EXPECT_EQ(asked[1].ebp, this->structure(9));
  // The squared range left behind is that of the last structure handled.
  EXPECT_EQ(this->get(L::blip_range_squared), 160u * 160u);
}

TYPED_TEST(MinimapBlips, TheRangeGrowsWithTheStateUpToItsCap) {
  using L = TypeParam;
  struct Case {
    u8 state;
    u16 dx;
    bool listed;
  };
  // State 24 reaches 24 * 80 = 1920, so 1921 is out; state 25 reaches 2000, which is also the cap
  // that 30 and 200 run into. State 0 still covers its own point.
  const Case cases[] = {{0, 0, true}, {0, 1, false}, {30, 2000, true}, {200, 2000, true},
                        {200, 2001, false}, {25, 2000, true}, {24, 1921, false}};
  for (const Case& k : cases) {
    MinimapBlips<L> s;
    s.coverage(0, 4, 100, 100, k.state);
    // The default width of 2000 would drop an object at x = 2100 for being off the map, whatever
    // the range.
    s.put(L::map_pixel_width, 4000);
    s.object(9, 2, 100 + k.dx, 100);
    s.run(L::build_minimap_blips);
    EXPECT_EQ(s.get(L::minimap_blip_count), k.listed ? 1 : 0) << int(k.state) << " " << k.dx;
  }
}

TYPED_TEST(MinimapBlips, TheLocalSidesMarkedObjectsBlinkUnderCoverage) {
  using L = TypeParam;
  for (u32 tick : {6u, 7u}) {
    MinimapBlips<L> s;
    s.coverage(0, 4, 100, 100, 0);
    s.object(1, 1, 500, 500, 4, 2);
    s.set_byte(s.record(1) + ObjectRecord::flags103, 0x80);
    s.object(2, 1, 600, 600, 4, 2);
    s.put(L::current_tick, tick);
    s.run(L::build_minimap_blips);
    const auto b = s.blips();
    ASSERT_EQ(b.size(), 2u);
    // An object with bit 7 of flags103 shows 63 on even ticks and its usual 58 on odd ones; object
    // 2, without the bit, stays at 58.
    EXPECT_EQ(b[0].colour, tick % 2 == 0 ? 63 : 58);
    EXPECT_EQ(b[1].colour, 58);
  }
}

TYPED_TEST(MinimapBlips, TheRangeRoutineTakesItsSideAndRangeInAx) {
  using L = TypeParam;
  this->object(1, 3, 10, 10);
  this->object(2, 0, 300, 100);
  this->object(3, 0, 200, 100);
  // Called directly, the range routine relies on its caller for cleared flags and a count to add
  // to, so the stale values have to go first.
  for (u32 k = 0; k < 240; ++k) this->set_byte(L::blip_listed_flags + k, 0);
  this->put(L::minimap_blip_count, 0);
  this->t.c.ebp = this->structure(4);
  this->set_word(this->structure(4) + StructureRecord::x, 100);
  this->set_word(this->structure(4) + StructureRecord::y, 100);
  this->t.c.eax = 0x0000'0203;  // range 2 units, side 3
  // Writing starts at the third entry while the count starts at 0, which shows that the routine
  // appends at EDI and does not work out the place from the count.
  this->t.c.edi = L::minimap_blips + 12;
  this->run(L::add_blips_in_range);
  EXPECT_EQ(this->get(L::minimap_blip_count), 2);  // its own side's anywhere; 200 pixels is out of 160
  EXPECT_EQ(this->t.c.edi, L::minimap_blips + 24);
  // BH returns the side, 3, over the squared range: 25600 is 0x6400, whose low byte is 0, so EBX
  // ends as 0x0300.
  EXPECT_EQ(this->t.c.ebx, (160u * 160u & 0xFFFF00FFu) | 0x0300u);
  EXPECT_EQ(this->word(L::minimap_blips + 12), 10);
  EXPECT_EQ(this->word(L::minimap_blips + 18), 200);
}

}  // namespace
}  // namespace kolv
