// The point search near the map's top-left corner, where the search box
// reaches below 0: the bounds are compared as signed values.
#include <tuple>
#include <vector>

#include "machine.h"

namespace kolv {
namespace {

constexpr u32 boxes = 0x00700100;

template <class L>
class StatePathsPoint : public ReleaseHarness<L> {};
TYPED_TEST_SUITE(StatePathsPoint, Releases);

TYPED_TEST(StatePathsPoint, BoxesReachingBelowZeroAreComparedSigned) {
  using L = TypeParam;
  struct Case {
    i16 ox, oy;  // the object
    u16 px, py;  // the point
    bool hit;
  };
  const Case cases[] = {
      {0, 0, 5, 5, true},    {0, 0, 2, 2, true},   {0, 0, 14, 14, true}, {0, 0, 1, 1, false},
      {0, 0, 5, 1, false},   {-8, -8, 6, 6, true}, {-8, -8, 0, 0, true}, {-8, -8, 7, 6, false},
      {-1, 3, 1, 5, true},   {-1, 3, 0, 5, false},
  };
  for (const Case& k : cases) {
    testing::Machine<L> h;
    h.place_object(9, 0, static_cast<u16>(k.ox), static_cast<u16>(k.oy));
    h.set_byte(h.record(9) + ObjectRecord::kind, 255);
    put(h.t.c, L::hit_box_table_ptr, boxes);
    h.t.c.eax = k.px;
    h.t.c.ebx = k.py;
    h.t.c.ebp = L::object_table;
    h.run(L::find_object_at_point);
    EXPECT_EQ(h.t.c.cf == 0, k.hit) << k.ox << "," << k.oy << " at " << k.px << "," << k.py;
    if (k.hit) {
      EXPECT_EQ(h.t.c.ebp, h.record(9));
      EXPECT_EQ(recomp::dx(h.t.c), static_cast<u16>(k.ox));
      EXPECT_EQ(recomp::ax(h.t.c), static_cast<u16>(k.px - 14));
      EXPECT_EQ(recomp::si(h.t.c), static_cast<u16>(k.px - 2));
    }
  }
}

}  // namespace
}  // namespace kolv
