// The service points of the footprint's step test and of the region scan.
#include <vector>

#include "machine.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

template <class L>
class StepAndRegionServicePoints : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  static constexpr u32 object() { return ReleaseHarness<L>::record(1); }
};
TYPED_TEST_SUITE(StepAndRegionServicePoints, Releases);

// The footprint's test passes the service point between its steps, whichever
// direction tests the signs of the run choose, blocked or not.
TYPED_TEST(StepAndRegionServicePoints, TheFootprintTestPassesOneForEverySignPair) {
  using L = TypeParam;
  constexpr u32 table = 0x30000000;
  for (const bool blocked : {false, true}) {
    for (const i8 dx : {i8{0}, i8{3}, i8{-3}}) {
      for (const i8 dy : {i8{0}, i8{3}, i8{-3}}) {
        SCOPED_TRACE(::testing::Message() << "dx " << int(dx) << " dy " << int(dy) << (blocked ? " walls" : ""));
        StepAndRegionServicePoints<L> h;
        h.set_dword(h.object() + ObjectRecord::step_table, table);
        h.set_byte(table + 1, 0x80);
        // The corner off the grid on both axes, where a move of these signs
        // reaches into the next cells, with every cell around it a wall or
        // free ground.
        const u16 x = dx < 0 ? 0x10D : 0x105;
        put(h.t.c, L::step_point_x, x);
        put(h.t.c, L::step_point_y, 0x104);
        h.set_word(h.object() + ObjectRecord::x, x);
        h.set_word(h.object() + ObjectRecord::y, 0x104);
        for (u32 row = 0; row < 4; ++row)
          for (u32 column = 0; column < 4; ++column)
            h.set_byte(L::tile_map + 0x4000 + (0x10 + row) * 128 + 0x10 + column, blocked ? 1 : 0);
        h.t.c.ebp = h.object();
        h.t.c.edx = static_cast<u8>(dy) << 8 | static_cast<u8>(dx);
        EXPECT_GE(count_service_points_of(h, L::test_step_collision), 1u);
        EXPECT_EQ(h.t.c.cf, blocked && (dx != 0 || dy != 0));
      }
    }
  }
}

// The scan over the object table passes one service point between records
// (or one a record); a caller in no region scans nothing.
TYPED_TEST(StepAndRegionServicePoints, TheRegionScanPassesOneARecord) {
  using L = TypeParam;
  for (const bool in_a_region : {true, false}) {
    for (const u32 waiting : {0u, 1u, 30u}) {
      SCOPED_TRACE(::testing::Message() << waiting << " waiting" << (in_a_region ? "" : ", caller in no region"));
      StepAndRegionServicePoints<L> h;
      h.stub(L::find_region_at_point, {.body = [in_a_region](CpuState& c) {
                                         c.cf = !in_a_region;
                                         c.esi = 0x30000000;
                                       }});
      h.stub(L::flag_unit_record);
      h.set_byte(h.object() + ObjectRecord::side_flags, present_on_map | 2);
      for (u16 id = 2; id < 2 + waiting; ++id) {
        h.set_byte(h.record(id) + ObjectRecord::side_flags, present_on_map | 2);
        h.set_byte(h.record(id) + ObjectRecord::flags135, 0x04);
      }
      h.t.c.ebp = h.object();
      const std::size_t n = count_service_points_of(h, L::release_side_objects_in_region);
      if (in_a_region) {
        EXPECT_EQ(h.calls_of(L::flag_unit_record).size(), waiting);
        EXPECT_GE(n, 239u);
        EXPECT_LE(n, 240u);
      } else {
        EXPECT_EQ(n, 0u);
      }
    }
  }
}

}  // namespace
}  // namespace kolv
