#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "orders/group_details.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Object 1 of group 7, in a set led by group 3.
template <class L>
class SpreadOrderPoint : public OrdersHarness<L> {
 protected:
  SpreadOrderPoint() {
    auto& c = this->t.c;
    recomp::fill_guest(c, L::group_detail_table, 0xFF, GROUP_DETAIL_COUNT * GROUP_DETAIL_SIZE);
    wr8(c, L::group_detail_table, 3);
    wr8(c, L::group_detail_table + 1, 3);
    wr8(c, L::group_detail_table + 2, 7);
    wr8(c, this->record(1) + ObjectRecord::group_index, 7);
    this->place_object(1, 0, 1000, 1000);
    // Spot k is (k + 1, 2k) from the point.
    for (u32 k = 0; k < ORDER_SPOT_COUNT; ++k) {
      wr16(c, L::order_spot_offsets + 4 * k, k + 1);
      wr16(c, L::order_spot_offsets + 4 * k + 2, 2 * k);
    }
    put(c, L::map_pixel_width, 2047);
    put(c, L::map_pixel_height, 2047);
    // Home zones far away, except where a test moves one.
    for (u32 k = 0; k < 4; ++k) {
      wr16(c, L::side_home_points + 4 * k, 100);
      wr16(c, L::side_home_points + 4 * k + 2, 100);
    }
    // The rectangle test as its contract says, on the registers at entry.
    this->stub(L::point_in_rectangle, keeping(kept::all, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 const auto s = [](u32 v) { return static_cast<i32>(v); };
                 c.cf = s(in.eax) <= s(in.esi) && s(in.esi) <= s(in.ecx) && s(in.ebx) <= s(in.edi) &&
                        s(in.edi) <= s(in.edx);
               }));
    this->stub(L::find_structure_at_point, keeping(kept::all, [this](CpuState& c) {
                 c.cf = 0;
                 if (structure_at && structure_at(recomp::ax(c), recomp::bx(c))) {
                   put(c, L::saved_record_pointer, 0x00700000);
                   c.cf = 1;
                 }
               }));
    this->stub(L::find_map_item_at_point_filtered, keeping(kept::all & ~kept::edi, [this](CpuState& c) {
                 c.cf = 0;
                 if (map_item_at && map_item_at(recomp::ax(c), recomp::bx(c))) {
                   c.edi = map_item_descriptor;
                   c.cf = 1;
                 }
               }));
    this->stub(L::probe_around_object, keeping(kept::none, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 c.cf = refused(static_cast<u16>(in.eax), static_cast<u16>(in.ebx));
               }));
    wr8(c, 0x00700000 + 4, 0);  // the structure found is of type index 0
    if constexpr (!L::is_dos) wr16(c, L::formation_reference, 0xFFFF);
  }
  // Spreads the order point (x, y) for object 1; returns the point after.
  std::pair<u16, u16> spread(u16 x, u16 y, u8 code = 2) {
    auto& c = this->t.c;
    wr16(c, L::order_point, x);
    wr16(c, L::order_point + 2, y);
    put(c, L::order_code, code);
    this->t.poison_registers();
    const CpuState before = c;
    c.ebp = this->record(1);
    const u32 ebp = c.ebp;
    this->run(L::spread_order_point);
    EXPECT_EQ(c.eax, before.eax);
    EXPECT_EQ(c.ebx, before.ebx);
    EXPECT_EQ(c.ecx, before.ecx);
    EXPECT_EQ(c.edi, before.edi);
    EXPECT_EQ(c.ebp, ebp);
    return {rd16(c, L::order_point), rd16(c, L::order_point + 2)};
  }
  std::vector<std::pair<u16, u16>> probed() {
    std::vector<std::pair<u16, u16>> out;
    for (const auto& call : this->calls_of(L::probe_around_object))
      out.emplace_back(static_cast<u16>(call.eax), static_cast<u16>(call.ebx));
    return out;
  }
  std::function<bool(u16, u16)> refused = [](u16, u16) { return false; };
  std::function<bool(u16, u16)> structure_at;
  std::function<bool(u16, u16)> map_item_at;
  u32 map_item_descriptor = L::map_item_descriptors + 25 * 31;
};

TYPED_TEST_SUITE(SpreadOrderPoint, Releases);

TYPED_TEST(SpreadOrderPoint, TakesTheFirstFreeSpotAndMarksIt) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr8(c, L::order_spot_taken + 0, 1);
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(502), u16(602)));  // spot 1
  EXPECT_EQ(rd8(c, L::order_spot_taken + 1), 1);
  EXPECT_EQ(get(c, L::order_spot_dx), 2u);
  EXPECT_EQ(get(c, L::order_spot_dy), 2u);
  // The next unit of the same order gets the next spot.
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(503), u16(604)));
}

TYPED_TEST(SpreadOrderPoint, AModeOneUnitStartsAtSpotNineWithDoubledOffsets) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr8(c, this->record(1) + ObjectRecord::mode, 1);
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(520), u16(636)));
  EXPECT_EQ(rd8(c, L::order_spot_taken + 9), 1);
}

TYPED_TEST(SpreadOrderPoint, PointsInAHomeZoneAndTheLeadingGroupStayPut) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Zone 0 counts always, edges included; the others only in a linked game.
  wr16(c, L::side_home_points, 400);
  wr16(c, L::side_home_points + 2, 400);
  wr16(c, L::side_home_points + 8, 800);
  wr16(c, L::side_home_points + 10, 800);
  struct Case {
    u16 x, y;
    u8 link;
    bool moved;
  };
  for (const Case k : {Case{400, 400, 0, false}, Case{560, 560, 0, false}, Case{561, 560, 0, true},
                       Case{900, 900, 0, true}, Case{900, 900, 1, false}, Case{961, 900, 1, true}}) {
    put(c, L::link_play_flag, k.link);
    recomp::fill_guest(c, L::order_spot_taken, 0, ORDER_SPOT_COUNT);
    const auto after = this->spread(k.x, k.y);
    EXPECT_EQ(after != std::make_pair(k.x, k.y), k.moved) << k.x << " " << k.y << " " << int{k.link};
  }
  put(c, L::link_play_flag, 0);
  this->t.forget_calls();
  wr8(c, L::group_detail_table, 7);  // the unit's group leads now
  EXPECT_EQ(this->spread(900, 900), std::make_pair(u16(900), u16(900)));
  wr8(c, this->record(1) + ObjectRecord::group_index, 99);  // in no set
  EXPECT_EQ(this->spread(900, 900), std::make_pair(u16(900), u16(900)));
  EXPECT_TRUE(this->probed().empty());
}

TYPED_TEST(SpreadOrderPoint, CandidatesLeftOfOrAboveTheMapAreRejectedFirst) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Spots 0 and 1 lead past bit 15 of x or y; spot 2 is fine.
  wr16(c, L::order_spot_offsets, 0x8000);
  wr16(c, L::order_spot_offsets + 6, 0x7F00);
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(503), u16(604)));
  EXPECT_EQ(this->probed(), (std::vector<std::pair<u16, u16>>{{503, 604}}));
}

TYPED_TEST(SpreadOrderPoint, WrapsAfterSpot239AndStopsAfter1200Attempts) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Every spot taken: the search clears the table after spot 239 and takes
  // spot 0 on its 241st attempt.
  recomp::fill_guest(c, L::order_spot_taken, 1, ORDER_SPOT_COUNT);
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(501), u16(600)));
  for (u32 k = 0; k < ORDER_SPOT_COUNT; ++k) EXPECT_EQ(rd8(c, L::order_spot_taken + k), k == 0 ? 1 : 0) << k;
  EXPECT_EQ(this->probed().size(), 1u);

  // Every candidate refused: 1200 attempts, then the point stays.
  this->t.forget_calls();
  recomp::fill_guest(c, L::order_spot_taken, 0, ORDER_SPOT_COUNT);
  this->refused = [](u16, u16) { return true; };
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(500), u16(600)));
  EXPECT_EQ(this->probed().size(), ORDER_SPOT_ATTEMPTS);
  EXPECT_EQ(this->probed()[240], std::make_pair(u16(501), u16(600)));  // spot 0 again after the wrap
}

TYPED_TEST(SpreadOrderPoint, StructuresOfTypeZeroOnlyForCode1AndMapItem31) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->structure_at = [](u16 x, u16) { return x == 501; };
  EXPECT_EQ(this->spread(500, 600, 1), std::make_pair(u16(502), u16(602)));
  recomp::fill_guest(c, L::order_spot_taken, 0, ORDER_SPOT_COUNT);
  this->t.forget_calls();
  EXPECT_EQ(this->spread(500, 600, 2), std::make_pair(u16(501), u16(600)));
  EXPECT_TRUE(this->calls_of(L::find_structure_at_point).empty());

  // A map item of descriptor 31 at the spot: looked for at the spot itself.
  this->structure_at = nullptr;
  this->map_item_at = [](u16 x, u16) { return x == 501; };
  recomp::fill_guest(c, L::order_spot_taken, 0, ORDER_SPOT_COUNT);
  this->t.forget_calls();
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(502), u16(602)));
  EXPECT_EQ(get(c, L::map_item_size_flag), 1);
  ASSERT_FALSE(this->calls_of(L::find_map_item_at_point_filtered).empty());
  EXPECT_EQ(this->calls_of(L::find_map_item_at_point_filtered)[0].eax & 0xFFFF, 501u);
  // Another descriptor doesn't count; a pointer outside the table keeps the
  // low bits of its quotient: 25 x (256 + 31) bytes on reads as 31.
  for (const auto& [descriptor, moved_to] :
       {std::pair{L::map_item_descriptors + 25 * 30, 501}, std::pair{L::map_item_descriptors + 25 * (256 + 31), 502}}) {
    this->map_item_descriptor = descriptor;
    recomp::fill_guest(c, L::order_spot_taken, 0, ORDER_SPOT_COUNT);
    EXPECT_EQ(this->spread(500, 600).first, moved_to);
  }
}

TYPED_TEST(SpreadOrderPoint, CheckOrderSpotBounds) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 mode;
    u16 x, y;
    bool usable;
  };
  for (const Case k : {Case{0, 8, 8, true}, Case{0, 7, 8, false}, Case{0, 8, 7, false}, Case{0, 2047, 2047, true},
                       Case{0, 2048, 100, false}, Case{0, 100, 2048, false}, Case{1, 16, 15, true},
                       Case{1, 15, 15, false}, Case{1, 16, 14, false}}) {
    this->t.forget_calls();
    wr8(c, this->record(1) + ObjectRecord::mode, k.mode);
    c.eax = k.x;
    c.ebx = k.y;
    c.ebp = this->record(1);
    this->run(L::check_order_spot);
    EXPECT_EQ(c.cf, k.usable ? 0 : 1) << int{k.mode} << " " << k.x << " " << k.y;
    EXPECT_EQ(this->calls_of(L::probe_around_object).size(), k.usable ? 1u : 0u);
    // Mode-1 units skip the map items.
    EXPECT_EQ(this->calls_of(L::find_map_item_at_point_filtered).empty(), k.mode == 1 || !k.usable);
    if (k.usable) {
      EXPECT_EQ(this->calls_of(L::probe_around_object)[0].eax, k.x);
    }
  }
}

TYPED_TEST(SpreadOrderPoint, WindowsKeepsTheUnitsPlaceInTheFormation) {
  using L = TypeParam;
  auto& c = this->t.c;
  if constexpr (L::is_dos) GTEST_SKIP() << "the Windows release's formation step";
  // The unit stands 20, -10 from the unit that got the order first.
  wr16(c, L::formation_reference, 980);
  wr16(c, L::formation_reference + 2, 1010);
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(520), u16(590)));
  EXPECT_EQ(rd8(c, L::order_spot_taken), 1);
  // Refused there: the search goes on at the next spot.
  recomp::fill_guest(c, L::order_spot_taken, 0, ORDER_SPOT_COUNT);
  this->refused = [](u16 x, u16) { return x == 520; };
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(502), u16(602)));
  wr16(c, L::formation_reference, 0xFFFF);
  recomp::fill_guest(c, L::order_spot_taken, 0, ORDER_SPOT_COUNT);
  EXPECT_EQ(this->spread(500, 600), std::make_pair(u16(501), u16(600)));
}

}  // namespace
}  // namespace kolv
