// The other three side routines of the marker orders of the Windows
// release: each asks its own row of the side relations and passes its own
// y offset.
#include <vector>

#include "update_fixture.h"

namespace kolv {
namespace {

using testing::UpdateFixture;

TEST(UpdatePathsSideMarkersWin, EachSideRoutineAsksItsOwnRow) {
  using L = Win;
  using F = UpdateFixture<L>;
  struct Case {
    recomp::Routine routine;
    u32 side;
    i32 offset;
  };
  const Case cases[] = {{L::submit_side_marker_order_0, 0, -32},
                        {L::submit_side_marker_order_1, 1, 32},
                        {L::submit_side_marker_order_3, 3, 32}};
  for (const Case& k : cases) {
    for (const u32 row : {0u, 1u, 2u, 3u}) {
      SCOPED_TRACE(::testing::Message() << k.side << " row " << row);
      F f;
      f.stub(L::submit_object_marker_order);
      f.put(L::link_session_flag, 1);
      f.set_byte(F::object + ObjectRecord::side_flags, present_on_map | 2);
      f.set_byte(L::side_relation_table + 4 * row + 2, 2);  // only `row` counts side 2 as allied
      f.t.c.ebx = 0x12345678;
      f.t.c.ecx = 0xCCCC;
      f.run(k.routine);
      const auto orders = f.calls_of(L::submit_object_marker_order);
      ASSERT_EQ(orders.size(), row == k.side ? 1u : 0u);
      if (!orders.empty()) {
        EXPECT_EQ(orders[0].ebx, static_cast<u32>(k.offset));
        EXPECT_EQ(orders[0].ebp, F::object);
      }
      EXPECT_EQ(f.t.c.eax, k.side);
      EXPECT_EQ(f.t.c.ebx, 0x12345678u);
      EXPECT_EQ(f.t.c.ecx, 0xCCCCu);
    }
  }
}

// The shared part with a side and an offset of the caller's; outside a
// link game it submits nothing.
TEST(UpdatePathsSideMarkersWin, SharedPartKeepsItsRegisters) {
  using L = Win;
  using F = UpdateFixture<L>;
  for (const u8 link : {1, 0}) {
    F f;
    f.stub(L::submit_object_marker_order);
    f.put(L::link_session_flag, link);
    f.set_byte(F::object + ObjectRecord::side_flags, present_on_map | 1);
    f.set_byte(L::side_relation_table + 4 * 3 + 1, 1);
    f.t.c.eax = 3;
    f.t.c.ebx = 48;
    f.t.c.ecx = 0xCCCC;
    f.run(L::submit_side_marker_order);
    EXPECT_EQ(f.calls_of(L::submit_object_marker_order).size(), link != 0 ? 1u : 0u);
    EXPECT_EQ(f.t.c.eax, 3u);
    EXPECT_EQ(f.t.c.ecx, 0xCCCCu);
    EXPECT_EQ(f.t.c.ebx, 48u);
  }
}

}  // namespace
}  // namespace kolv
