/*
 * Checks, for each release, the search for a map item's spot near a pixel position and the release
 * of movers bound for that spot's tile. The search answers with the carry flag and the spot's
 * address in EBP. The hit routine adds to this by storing the spot and its item, returning the
 * spot's coordinates and releasing the movers. The fixture starts with the spot and mover records
 * marked unused, so that only records placed by a test can answer.
 */
#include "object_geometry/spot_hits.h"

#include <string>
#include <vector>

#include "geometry_fixture.h"
#include "movers/mover_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv::testing {
namespace {

template <class L>
class SpotHits : public GeometryHarness<L> {
 public:
  // The two tables have different marks for an unused record. The one for movers is also what the
  // release writes when it frees a slot.
  SpotHits() {
    for (u32 i = 0; i < SPOT_COUNT; ++i) this->set_word(spot(i), 0xFFFF);
    for (u32 i = 0; i < MOVER_COUNT; ++i) this->set_word(mover(i), free_record);
  }
  static constexpr u32 spot(u32 i) { return L::map_item_spots + i * SPOT_RECORD_SIZE; }
  static constexpr u32 mover(u32 i) { return mover_record<L>(i); }
  // The item is an index into map_item_records, which the hit routine turns into an address.
  void place_spot(u32 i, u16 x, u16 y, u8 item) {
    this->set_word(spot(i) + MapItemSpot::x, x);
    this->set_word(spot(i) + MapItemSpot::y, y);
    this->set_byte(spot(i) + MapItemSpot::item_index, item);
  }
  // The x of 500 makes the slot a used one, and 0x1234 and 0xFF are marks that show whether a
  // release touched it. The bound is stored as the delay: 0 lets a released mover keep its slot,
  // while another value frees it.
  void place_mover(u32 i, u16 target_x, u16 target_y, u16 bound) {
    this->set_word(mover(i) + Mover::x, 500);
    this->set_word(mover(i) + Mover::target_x, target_x);
    this->set_word(mover(i) + Mover::target_y, target_y);
    this->set_word(mover(i) + Mover::step_counter, 0x1234);
    this->set_byte(mover(i) + Mover::flags, 0xFF);
    this->set_word(mover(i) + Mover::delay, bound);
  }
};
TYPED_TEST_SUITE(SpotHits, Releases);

TYPED_TEST(SpotHits, APointWithinEightPixelsOfASpot) {
  using L = TypeParam;
  using F = SpotHits<L>;
  // Spots 4 and 6 overlap. A point near both must give spot 4, even where 6 is closer, because the
  // first match in record order wins.
  this->place_spot(4, 200, 300, 0);
  this->place_spot(6, 205, 306, 0);
  // Each difference squared is 0x40000000 and the sum 0x80000000, which is negative as a signed
  // number but must still count as far away.
  this->place_spot(9, 0x8000, 0x8000, 0);  // the largest differences from (0, 0)
  struct Case {
    std::string name;
    u16 x, y;
    bool hit;
    u32 spot;
  };
  // A hit needs a sum of squared differences of at most 64. (208, 300) gives exactly 64, while
  // (194, 294) gives 36 + 36 = 72 and misses, although neither difference exceeds 8.
  const std::vector<Case> cases = {
      {"on the edge", 208, 300, true, F::spot(4)},
      {"(-6, -6) away", 194, 294, false, 0},
      {"above, signed", 200, 292, true, F::spot(4)},
      {"within both: the earlier", 204, 303, true, F::spot(4)},
      {"within the later only", 211, 306, true, F::spot(6)},
      {"off both axes: 16 + 36", 204, 306, true, F::spot(4)},
      {"49 + 36 from the earlier, near the later", 207, 306, true, F::spot(6)},
      {"far", 0, 0, false, 0},
  };
  for (const Case& k : cases) {
    this->t.poison_registers();
    auto& c = this->t.c;
    // The coordinates are words. The upper halves must not affect the distance and must come back
    // unchanged.
    c.eax = 0x11110000u | k.x, c.ebx = 0x11110000u | k.y;
    this->run(L::find_map_item_spot_near_point);
    EXPECT_EQ(c.cf, k.hit) << k.name;
    EXPECT_EQ(c.eax, 0x11110000u | k.x) << k.name;
    EXPECT_EQ(c.ecx, 0x11110001u) << k.name;
    EXPECT_EQ(c.edx, 0x11110002u) << k.name;
    if (k.hit) {
      EXPECT_EQ(c.ebp, k.spot) << k.name;
    }
  }
}

TYPED_TEST(SpotHits, AHitReleasesTheMoversBoundForTheSpotsTile) {
  using L = TypeParam;
  using F = SpotHits<L>;
  // The spot (200, 300) lies in tile (192, 288); it is bound to item 9.
  this->place_spot(2, 200, 300, 9);
  // Targets are compared with the tile's corner, which is the spot's point without the low four
  // bits of each coordinate. Mover 2, aimed at the spot itself, is therefore passed over.
  this->place_mover(0, 192, 288, 0);  // stops, keeps its slot
  this->place_mover(1, 192, 288, 1);  // freed
  this->place_mover(2, 200, 300, 1);  // in the tile, not at its corner
  this->place_mover(3, 192, 304, 1);  // another tile
  this->t.poison_registers();
  // The point (203, 305) is 9 + 25 = 34 in squared distance from the spot, so it hits. AX and BX
  // then change to the spot's own coordinates.
  this->t.c.eax = 0x11110000u | 203;
  this->t.c.ebx = 0x11110000u | 305;
  this->run(L::hit_map_item_spot_at_point);
  const auto& c = this->t.c;
  ASSERT_TRUE(c.cf);
  EXPECT_EQ(c.eax, 0x11110000u | 200);
  EXPECT_EQ(c.ebx, 0x11110000u | 300);
  EXPECT_EQ(c.ebp, F::spot(2));
  EXPECT_EQ(c.edi, L::map_item_records + 9 * MAP_ITEM_RECORD_SIZE);
  EXPECT_EQ(c.ecx, 0x11110001u);
  EXPECT_EQ(c.esi, 0x11110006u);
  EXPECT_EQ(this->get(L::found_record), F::spot(2));
  EXPECT_EQ(this->get(L::spot_item), L::map_item_records + 9 * MAP_ITEM_RECORD_SIZE);
  // The release ran with the spot's point.
  EXPECT_EQ(this->get(L::working_point_x), 200);
  EXPECT_EQ(this->get(L::working_point_y), 300);
  struct Expect {
    u16 x, word16;
    u8 flags;
  };
  // A released mover has its step counter set to 0xFFFF and bits 0 and 7 of its flags cleared,
  // whether or not it keeps its slot.
  const Expect expected[] = {{500, 0xFFFF, 0x7E}, {free_record, 0xFFFF, 0x7E}, {500, 0x1234, 0xFF}, {500, 0x1234, 0xFF}};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(this->word(F::mover(i) + Mover::x), expected[i].x) << i;
    EXPECT_EQ(this->word(F::mover(i) + Mover::step_counter), expected[i].word16) << i;
    EXPECT_EQ(this->byte(F::mover(i) + Mover::flags), expected[i].flags) << i;
  }
}

TYPED_TEST(SpotHits, TheReleaseAloneKeepsEveryRegister) {
  using L = TypeParam;
  using F = SpotHits<L>;
  // The point (100, 100) lies in the tile at (96, 96).
  this->place_mover(0, 96, 96, 0);
  this->place_mover(1, 100, 100, 0);
  // A delay of 3 frees the slot just as 1 does in the test above.
  this->place_mover(2, 96, 96, 3);
  this->t.poison_registers();
  auto& c = this->t.c;
  c.eax = 0x11110000u | 100, c.ebx = 0x11110000u | 100;
  this->run(L::release_movers_bound_for_tile);
  EXPECT_EQ(c.eax, 0x11110000u | 100);
  EXPECT_EQ(c.ebx, 0x11110000u | 100);
  EXPECT_EQ(c.ecx, 0x11110001u);
  EXPECT_EQ(c.edx, 0x11110002u);
  EXPECT_EQ(c.ebp, 0x11110005u);
  EXPECT_EQ(c.esi, 0x11110006u);
  EXPECT_EQ(c.edi, 0x11110007u);
  EXPECT_EQ(this->get(L::working_point_x), 100);
  EXPECT_EQ(this->get(L::working_point_y), 100);
  EXPECT_EQ(this->word(F::mover(0) + Mover::x), 500);
  EXPECT_EQ(this->word(F::mover(0) + Mover::step_counter), 0xFFFF);
  EXPECT_EQ(this->byte(F::mover(0) + Mover::flags), 0x7E);
  EXPECT_EQ(this->word(F::mover(1) + Mover::step_counter), 0x1234);
  EXPECT_EQ(this->word(F::mover(2) + Mover::x), free_record);
}

TYPED_TEST(SpotHits, AMissKeepsEverything) {
  using L = TypeParam;
  this->place_spot(0, 200, 300, 9);
  this->put(L::found_record, 0xABCDu);
  this->t.poison_registers();
  // An x of 100 lies 100 pixels from the spot, so the point misses whatever BX holds.
  this->t.c.eax = 0x11110000u | 100;
  this->run(L::hit_map_item_spot_at_point);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, 0x11110000u | 100);
  EXPECT_EQ(this->t.c.ebp, 0x11110005u);
  EXPECT_EQ(this->get(L::found_record), 0xABCDu);
}

}  // namespace
}  // namespace kolv::testing
