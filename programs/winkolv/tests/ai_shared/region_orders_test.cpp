// Ordering a unit into a region: the region's point, the free spot around it
// from a random start, the cells that computer-player groups have claimed,
// and the order itself.
#include <set>
#include <utility>

#include "ai_units_fixture.h"

namespace kolv {
namespace {

using testing::AiUnits;
namespace kept = testing::kept;

// Follows an order from a unit and a region to the globals that submit_order reads. The region's
// flags give a working point, a random start picks one of eight offsets around it, and the spots
// are tried in turn until one passes both the probe and the test for cells claimed by groups.
// RegionOrders stubs the region check, the probe and the order service, and leaves the claim test
// real, so groups set up in a test influence the choice. Tests set `closed`, `blocked` and the
// random script before calling order(), then read `probes` and `orders`.
struct Order {
  u32 object;
  u8 kind;
  u16 x, y, z;
};

// The order callees as stubs: the region check answers `closed`, the probe
// refuses the points in `blocked`, and each order is recorded with its globals.
template <class L>
class RegionOrders : public AiUnits<L> {
 public:
  // Returned as CF by the region check stub; true means the unit may not enter.
  bool closed = false;
  std::set<std::pair<u16, u16>> blocked;
  std::vector<Order> orders;
  // Points in the order they were probed, refused ones included, so tests can check the sequence
  // as well as the result.
  std::vector<std::pair<u16, u16>> probes;

  // The stubs capture `this`, so the object must stay where it was built for as long as they are
  // in use.
  RegionOrders() {
    this->stub(L::region_closed_to_unit, keeping(kept::all, [this](CpuState& c) { c.cf = closed; }));
    this->stub(L::probe_around_object, keeping(kept::all, [this](CpuState& c) {
                 const std::pair<u16, u16> p{recomp::ax(c), recomp::bx(c)};
                 probes.push_back(p);
                 c.cf = blocked.count(p) != 0;
               }));
    this->stub(L::submit_order, keeping(kept::none, [this](CpuState& c) {
                 orders.push_back({get(c, L::order_object), get(c, L::order_target_kind), get(c, L::order_args_x),
                                   get(c, L::order_args_y), get(c, L::order_args_z)});
               }));
    // Offsets i: (10 i - 30, 5 - 3 i).
    for (u32 i = 0; i < 8; ++i) {
      this->set_word(L::spot_offset_table + 4 * i, static_cast<u16>(10 * i - 30));
      this->set_word(L::spot_offset_table + 4 * i + 2, static_cast<u16>(5 - 3 * i));
    }
    this->set_word(L::map_point_table, 560);
    this->set_word(L::map_point_table + 2, 128);
    this->set_word(L::map_point_table + 4, 600);
    this->set_word(L::map_point_table + 6, 1248);
    this->set_unit(3, 1, 111, 222, 10);
    // Tile (20, 30) gives the working point (320, 480), the tile's corner rather than its centre.
    this->set_byte(this->region(4) + Region::target_tile_x, 20);
    this->set_byte(this->region(4) + Region::target_tile_y, 30);
  }
  // Has to repeat the formula of the offset table in the constructor. The casts cut the sum to 16
  // bits as the routine does.
  static std::pair<u16, u16> spot(u16 x, u16 y, u32 i) {
    return {static_cast<u16>(x + 10 * i - 30), static_cast<u16>(y + 5 - 3 * i)};
  }
  // Runs the order of unit 3 into region 4 with z = `z`.
  void order(u16 z) {
    this->run_keeping(L::order_unit_to_region, kept::eax | kept::ebx, [&](CpuState& c) {
      c.ebp = this->unit(3);
      c.esi = this->region(4);
      recomp::set_ax(c, z);
    });
  }
};
TYPED_TEST_SUITE(RegionOrders, Releases);

TYPED_TEST(RegionOrders, AUnitInModeTwoIsNotOrdered) {
  using L = TypeParam;
  RegionOrders<L> h;
  h.set_byte(h.unit(3) + ObjectRecord::mode, 2);
  // Marker values: mode 2 has to return before the order globals or the working point are written,
  // and before the region check or a random draw.
  h.put(L::order_object, 0x5555u);
  h.put(L::working_point_x, 0x6666);
  h.script_random({5});
  h.order(1);
  EXPECT_TRUE(h.calls().empty());
  EXPECT_EQ(h.random_draws, 0u);
  EXPECT_EQ(h.get(L::order_object), 0x5555u);
  EXPECT_EQ(h.get(L::working_point_x), 0x6666);
}

TYPED_TEST(RegionOrders, AClosedRegionMakesTheUnitHoldItsPosition) {
  using L = TypeParam;
  RegionOrders<L> h;
  h.closed = true;
  h.script_random({5});
  h.order(1);
  EXPECT_EQ(h.random_draws, 0u);
  ASSERT_EQ(h.orders.size(), 1u);
  const Order& o = h.orders[0];
  EXPECT_EQ(o.object, h.unit(3));
  EXPECT_EQ(o.kind, 1);
  EXPECT_EQ(o.x, 111);
  EXPECT_EQ(o.y, 222);
  // The caller passed z = 1, but the holding order goes to the unit's own position (111, 222) with
  // z = 0.
  EXPECT_EQ(o.z, 0);
  EXPECT_EQ(recomp::ax(h.t.c), 222);
  const auto check = h.calls_of(L::region_closed_to_unit);
  ASSERT_EQ(check.size(), 1u);
  EXPECT_EQ(check[0].ebp, h.unit(3));
  EXPECT_EQ(check[0].esi, h.region(4));
}

TYPED_TEST(RegionOrders, TheRegionFlagsChooseThePointAroundWhichSpotsAreTried) {
  using L = TypeParam;
  struct Case {
    u8 flags;
    u16 x, y;
  };
  // Bit 1 wins when both low bits are set. Map point 0 is shifted by (80, 220) to (640, 348) and
  // map point 1 by (80, -80) to (680, 1168); the marker tile is not shifted.
  const Case cases[] = {
      {0x00, 320, 480},                      // the marker tile
      {0xFC, 320, 480},                      // other bits
      {0x01, 560 + 80, 128 + 220},           // map point 0
      {0x02, 600 + 80, 1248 - 80},           // map point 1
      {0x03, 600 + 80, 1248 - 80},
  };
  for (const Case& k : cases) {
    RegionOrders<L> h;
    h.set_byte(h.region(4) + Region::flags24, k.flags);
    // Only the low three bits of the draw count: 0xFFFD & 7 = 5. With flags 0x01 the order then
    // goes to (660, 338).
    h.script_random({0xFFFD});  // start at offset 5
    h.order(1);
    EXPECT_EQ(h.random_draws, 1u);
    EXPECT_EQ(h.get(L::working_point_x), k.x) << int{k.flags};
    EXPECT_EQ(h.get(L::working_point_y), k.y) << int{k.flags};
    ASSERT_EQ(h.orders.size(), 1u);
    const auto [x, y] = RegionOrders<L>::spot(k.x, k.y, 5);
    EXPECT_EQ(h.orders[0].x, x) << int{k.flags};
    EXPECT_EQ(h.orders[0].y, y) << int{k.flags};
    EXPECT_EQ(h.orders[0].z, 1);
    EXPECT_EQ(h.orders[0].kind, 1);
    EXPECT_EQ(h.orders[0].object, h.unit(3));
  }
}

TYPED_TEST(RegionOrders, TheSumsAroundTheMapPointsWrapAtSixteenBits) {
  using L = TypeParam;
  RegionOrders<L> h;
  h.set_word(L::map_point_table + 4, 0xFFE0);
  h.set_word(L::map_point_table + 6, 0x0010);
  h.set_byte(h.region(4) + Region::flags24, 0x02);
  h.script_random({0});
  h.order(0);
  // 0xFFE0 + 0x50 loses its carry and gives 0x0030; 0x0010 - 0x50 borrows and gives 0xFFC0.
  EXPECT_EQ(h.get(L::working_point_x), 0x0030);
  EXPECT_EQ(h.get(L::working_point_y), 0xFFC0);
}

TYPED_TEST(RegionOrders, SpotsAreTriedInTurnFromTheRandomStart) {
  using L = TypeParam;
  RegionOrders<L> h;
  // The index wraps from 7 to 0, so a start at 5 reaches offset 1 on the fifth try, at (300, 482).
  for (const u32 i : {5u, 6u, 7u, 0u}) h.blocked.insert(RegionOrders<L>::spot(320, 480, i));
  h.script_random({5});
  h.order(0);
  std::vector<std::pair<u16, u16>> expected;
  for (const u32 i : {5u, 6u, 7u, 0u, 1u}) expected.push_back(RegionOrders<L>::spot(320, 480, i));
  EXPECT_EQ(h.probes, expected);
  ASSERT_EQ(h.orders.size(), 1u);
  EXPECT_EQ(std::pair(h.orders[0].x, h.orders[0].y), RegionOrders<L>::spot(320, 480, 1));
  EXPECT_EQ(h.orders[0].z, 0);
}

TYPED_TEST(RegionOrders, NoOrderWhenEverySpotIsRefused) {
  using L = TypeParam;
  RegionOrders<L> h;
  for (u32 i = 0; i < 8; ++i) h.blocked.insert(RegionOrders<L>::spot(320, 480, i));
  h.put(L::order_args_x, 0x4242);
  h.put(L::order_args_y, 0x4343);
  h.script_random({2});
  h.order(1);
  EXPECT_EQ(h.probes.size(), 8u);
  EXPECT_TRUE(h.orders.empty());
  // Object, kind and z are written before the search, x and y only once a spot is found. After a
  // failed search the globals therefore hold a mix of new and old values, and no order is
  // submitted.
  EXPECT_EQ(h.get(L::order_object), h.unit(3));
  EXPECT_EQ(h.get(L::order_target_kind), 1);
  EXPECT_EQ(h.get(L::order_args_z), 1);
  EXPECT_EQ(h.get(L::order_args_x), 0x4242);
  EXPECT_EQ(h.get(L::order_args_y), 0x4343);
}

TYPED_TEST(RegionOrders, PickFreeSpotReportsTheSpotOrTheLastOneTried) {
  using L = TypeParam;
  for (const bool all_blocked : {false, true}) {
    RegionOrders<L> h;
    h.put(L::working_point_x, 1000);
    h.put(L::working_point_y, 2000);
    if (all_blocked)
      for (u32 i = 0; i < 8; ++i) h.blocked.insert(RegionOrders<L>::spot(1000, 2000, i));
    h.script_random({3});
    h.run_keeping(L::pick_free_spot_near_point, kept::eax | kept::ebx, [&](CpuState& c) { c.ebp = h.unit(3); });
    EXPECT_EQ(h.t.c.cf, all_blocked ? 1 : 0);
    // With everything blocked, a start at 3 ends after eight tries at offset 2, so (990, 1999) is
    // returned together with CF set. The registers alone do not tell a free spot from a refused
    // one.
    const auto [x, y] = RegionOrders<L>::spot(1000, 2000, all_blocked ? 2 : 3);
    EXPECT_EQ(h.t.c.eax, x);  // the upper half is 0
    EXPECT_EQ(recomp::bx(h.t.c), y);
    for (const auto& call : h.calls_of(L::probe_around_object)) {
      EXPECT_EQ(call.ebp, h.unit(3));
    }
  }
}

TYPED_TEST(RegionOrders, ASpotInTheCellOfAGroupsPointIsClaimed) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    bool group_live;
    u8 cf;
  };
  // Cells are 16 pixels wide and high. The group's point (33, 47) lies in the cell from 32 to 47
  // on both axes, so (47, 47) is claimed, while 48 on either axis is the next cell.
  const Case cases[] = {{35, 40, true, 1}, {32, 32, true, 1}, {47, 47, true, 1},
                        {48, 40, true, 0}, {35, 48, true, 0}, {35, 40, false, 0}};
  for (const Case& k : cases) {
    RegionOrders<L> h;
    h.set_region(0, 0, 0, 100, 100);
    // Group 7 moves to (33, 47); group 8 has no member; group 9's unit stands.
    h.set_group(7, 50, k.group_live);
    h.set_unit(50, 1, 500, 500, 7);
    h.set_byte(h.unit(50) + ObjectRecord::state, 2);
    h.set_group_target(7, 1, 33, 47);
    h.set_group(8, 255);
    h.set_group(9, 51);
    h.set_unit(51, 1, 500, 500, 9);
    // Had this standing group's point been used, it would have replaced the stored words with 0.
    h.set_group_target(9, 1, 0, 0);
    h.run_keeping(L::cell_claimed_by_ai_group, 0, [&](CpuState& c) {
      recomp::set_ax(c, k.x);
      recomp::set_bx(c, k.y);
    });
    EXPECT_EQ(h.t.c.cf, k.cf) << k.x << "," << k.y;
    if (k.group_live) {
      // The words keep the group's point rounded down to its cell, (33, 47) becoming (32, 32),
      // even when the asked spot turns out to be free.
      EXPECT_EQ(h.word(L::group_point_words), 32);
      EXPECT_EQ(h.word(L::group_point_words + 2), 32);
    }
  }
}

TYPED_TEST(RegionOrders, TheUnitsOwnGroupClaimsItsCellToo) {
  using L = TypeParam;
  RegionOrders<L> h;
  h.set_region(0, 0, 0, 100, 100);
  h.set_group(10, 3);  // unit 3 leads group 10, moving to the cell of offsets 5 and 6
  h.set_byte(h.unit(3) + ObjectRecord::state, 2);
  // The point (340, 470) lies in cell (21, 29). Offset 5 gives that same point and offset 6 gives
  // (350, 467), both in the cell; offset 7 gives (360, 464), in cell (22, 29), which is free.
  h.set_group_target(10, 1, 320 + 20, 480 - 10);
  h.script_random({5});
  h.order(0);
  // The two claimed spots are counted here too, because the probe is asked before the claim test.
  EXPECT_EQ(h.probes.size(), 3u);
  ASSERT_EQ(h.orders.size(), 1u);
  EXPECT_EQ(std::pair(h.orders[0].x, h.orders[0].y), RegionOrders<L>::spot(320, 480, 7));
}

}  // namespace
}  // namespace kolv
