// The service points of the walks over the map's tables: the region table,
// which a linked game of three leaves side three's territories to no side
// by, one per record that the walk goes on from; and the emptying of the
// computer player's list of destroyed areas, one per entry.
#include "map/area_terrain.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class RegionServicePoints : public MapHarness<L> {
 public:
  static constexpr u32 region(u32 i) { return L::region_table + 30 * i; }
};
TYPED_TEST_SUITE(RegionServicePoints, Releases);

TYPED_TEST(RegionServicePoints, TheWalkOverTheSixtyFourRegionsPassesOnePerRecord) {
  using L = TypeParam;
  struct Case {
    u8 linked;
    u16 sides;
    bool walks;
  };
  for (const Case& k : {Case{1, 3, true}, Case{0, 3, false}, Case{1, 2, false}, Case{1, 4, false}}) {
    // Records in use and free alike: a free one is passed over but still
    // ends its pass at the back-edge.
    for (const bool in_use : {true, false}) {
      SCOPED_TRACE(::testing::Message() << int{k.linked} << " " << k.sides << " in use " << in_use);
      FreshMachine<RegionServicePoints<L>> f;
      f.put(L::linked_game_flag, k.linked);
      f.put(L::side_count, k.sides);
      for (u32 i = 0; i < 64; ++i) {
        f.set_word(f.region(i), in_use ? 10 : 0xFFFF);
        f.set_byte(f.region(i) + 8, 3);
      }
      f.t.count_service_points();
      f.run(L::free_side_3_regions);
      f.t.stop_counting_service_points();
      const std::size_t count = f.t.service_points();
      if (k.walks) {
        EXPECT_GE(count, 63u);
        EXPECT_LE(count, 64u);
        EXPECT_EQ(f.byte(f.region(63) + 8), in_use ? 4 : 3);
      } else {
        EXPECT_EQ(count, 0u);
      }
    }
  }
}

TYPED_TEST(RegionServicePoints, EmptyingTheAreaListPassesOnePerEntry) {
  using L = TypeParam;
  FreshMachine<RegionServicePoints<L>> f;
  f.t.count_service_points();
  f.run(L::reset_ai_area_list);
  f.t.stop_counting_service_points();
  EXPECT_GE(f.t.service_points() + 1, std::size_t{L::map_area_count});
  EXPECT_LE(f.t.service_points(), std::size_t{L::map_area_count});
  EXPECT_EQ(get(f.t.c, L::ai_area_list_end), L::ai_area_list);
  EXPECT_EQ(f.t.c.esi, L::ai_area_list + 4 * L::map_area_count);
  EXPECT_EQ(f.t.c.ecx, 0u);
}

}  // namespace
}  // namespace kolv::testing
