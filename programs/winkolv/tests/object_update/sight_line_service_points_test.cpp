// The sight-line walks pass one service point between their steps.
#include <gtest/gtest.h>

#include "sight_line_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

template <class L>
class SightLineServicePoints : public SightLineWalks<L> {};
TYPED_TEST_SUITE(SightLineServicePoints, Releases);

// A flat line of `tiles` steps along x, from tile 2 of row 2 on.
TYPED_TEST(SightLineServicePoints, TheWalksPassOneBetweenSteps) {
  using L = TypeParam;
  constexpr u32 row_2 = L::tile_map + 0x4000 + 2 * 128;
  for (u16 tiles : {u16{0}, u16{1}, u16{3}, u16{12}, u16{100}}) {
    SCOPED_TRACE(::testing::Message() << tiles << " tiles");
    const std::size_t low = tiles == 0 ? 0 : tiles - 1u;
    {
      SightLineServicePoints<L> w;
      w.t.c.eax = 40, w.t.c.ebx = 40, w.t.c.ecx = 40 + 16u * tiles, w.t.c.edx = 40;
      const std::size_t n = count_service_points_of(w, L::check_line_of_sight);
      EXPECT_FALSE(w.t.c.cf);
      EXPECT_EQ(w.cells_tested, tiles);
      EXPECT_GE(n, low);
      EXPECT_LE(n, tiles);
    }
    {
      SightLineServicePoints<L> w;
      for (u32 x = 0; x < 128; ++x) w.set_byte(row_2 + x, 7);
      w.put(L::sight_line_start_x, 40), w.put(L::sight_line_start_y, 40), w.put(L::sight_line_start_z, 0);
      w.put(L::sight_line_end_x, 40 + 16 * tiles), w.put(L::sight_line_end_y, 40), w.put(L::sight_line_end_z, 0);
      const std::size_t n = count_service_points_of(w, L::is_straight_line_walkable);
      if (L::is_dos) {
        EXPECT_FALSE(w.t.c.cf);
        EXPECT_GE(n, low);
        EXPECT_LE(n, tiles);
      } else {
        EXPECT_TRUE(w.t.c.cf);  // answered before any walk
        EXPECT_EQ(n, 0u);
      }
    }
  }
}

// Every entry walks the same loop: one cell tested a pass on a clear line,
// and one service point between passes (or one a pass).
TYPED_TEST(SightLineServicePoints, EveryEntryPassesOneBetweenTheCellsItTests) {
  using L = TypeParam;
  struct Case {
    recomp::Routine entry;
    u32 eax, ecx, edx, esi, ebp;
  };
  const Case cases[] = {
      {L::check_line_of_sight, 40, 200, 40, 0, 0},
      {L::check_sight_to_map_item, 0x0304, 0, 0, 0, 0},
      {L::check_sight_to_mover, 0x0504, 0, 0, 0, 0},
      {L::check_sight_between_records, 0, 0, 0, object_record<L>(4), object_record<L>(9)},
      {L::check_sight_between_objects, 0x0904, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.entry.address);
    SightLineServicePoints<L> w;
    w.t.c.eax = k.eax, w.t.c.ebx = 40, w.t.c.ecx = k.ecx, w.t.c.edx = k.edx, w.t.c.esi = k.esi, w.t.c.ebp = k.ebp;
    const std::size_t n = count_service_points_of(w, k.entry);
    EXPECT_FALSE(w.t.c.cf);
    ASSERT_GT(w.cells_tested, 0u);
    EXPECT_GE(n, w.cells_tested - 1u);
    EXPECT_LE(n, w.cells_tested);
  }
}

}  // namespace
}  // namespace kolv::testing
