/*
 * Checks how an order's target point is pulled onto an area. One routine moves a point to the
 * middle of the span across its axis; the other first looks for an area holding the point, snaps
 * to it and places the order marker. The fixture passes the terrain code in ESI, the object in EBP
 * and the point in AX and BX, whose upper halves must survive.
 */
#include <utility>

#include "core_services/object_record.h"
#include "map/area_frame.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class AreaTargets : public MapHarness<L> {
 public:
  static constexpr u32 object = 0x00D00000;

  // A point given with terrain `code` for an object of `mode`; the snapped
  // point.
  std::pair<u16, u16> snap(u32 code, u16 x, u16 y, u8 mode = 0) {
    this->set_byte(object + ObjectRecord::mode, mode);
    this->t.poison_registers();
    this->t.c.esi = code;
    this->t.c.ebp = object;
    this->t.c.eax = 0x12340000u | x;
    this->t.c.ebx = 0x56780000u | y;
    before = this->t.c;
    this->run(L::snap_order_target_to_area);
    EXPECT_EQ(this->t.c.eax >> 16, 0x1234u);
    EXPECT_EQ(this->t.c.ebx >> 16, 0x5678u);
    for (auto r : {&CpuState::esi, &CpuState::ebp}) EXPECT_EQ(this->t.c.*r, before.*r);
    return {recomp::ax(this->t.c), recomp::bx(this->t.c)};
  }
  bool marker_placed() { return this->get(L::order_marker_hold) != 0; }
  CpuState before;
};
TYPED_TEST_SUITE(AreaTargets, Releases);

TYPED_TEST(AreaTargets, SnapToAreaAxisMovesOnlyTheCoordinateAcrossTheSpan) {
  using L = TypeParam;
  struct Case {
    u16 axis;
    u16 x, y;
  };
  // An area at (100, 200), 48 x 97: along y x moves to 124, along x y to
  // 248 (the half width rounds down).
  for (const Case& k : {Case{16, 124, 7}, Case{0, 5, 248}, Case{0x1000, 5, 248}}) {
    this->set_area(0, 100, 200, 48, 97, k.axis);
    this->t.poison_registers();
    this->t.c.esi = area_record<L>(0);
    this->t.c.eax = 0xAAAA0005u;
    this->t.c.ebx = 0xBBBB0007u;
    const CpuState before = this->t.c;
    this->run(L::snap_to_area_axis);
    EXPECT_EQ(recomp::ax(this->t.c), k.x) << k.axis;
    EXPECT_EQ(recomp::bx(this->t.c), k.y) << k.axis;
    EXPECT_EQ(this->t.c.eax >> 16, 0xAAAAu);
    EXPECT_EQ(this->t.c.ebx >> 16, 0xBBBBu);
    EXPECT_EQ(this->t.c.edi, area_record<L>(0));
    for (auto r : {&CpuState::ecx, &CpuState::edx, &CpuState::esi, &CpuState::ebp})
      EXPECT_EQ(this->t.c.*r, before.*r);
  }
}

TYPED_TEST(AreaTargets, AnEdgeCellInsideAnAreaSnapsToItsCentreAndPlacesTheMarker) {
  using L = TypeParam;
  // Area 2 along x at (100, 200), 96 x 48; area 3 along y overlapping it.
  this->set_area(2, 100, 200, 96, 48, 0);
  this->set_area(3, 150, 150, 48, 160, 16);
  struct Case {
    u16 x, y;
    u8 mode;
    u16 sx, sy;
  };
  // Edges count as inside: area 2 reaches from (100, 200) to (196, 248). A point in both areas
  // goes to area 2, the lower record; x 197 is past its right edge and falls to area 3. Modes 0
  // and 1 snap to the centre, while mode 2 moves just the coordinate across the span, so (160,
  // 210) becomes (160, 224).
  for (const Case& k : {Case{100, 200, 0, 148, 224}, Case{196, 248, 0, 148, 224}, Case{160, 210, 1, 148, 224},
                        Case{160, 210, 2, 160, 224}, Case{197, 210, 0, 174, 230}, Case{197, 210, 2, 174, 210},
                        Case{160, 160, 0, 174, 230}}) {
    FreshMachine<AreaTargets<L>> f;
    f.set_area(2, 100, 200, 96, 48, 0);
    f.set_area(3, 150, 150, 48, 160, 16);
    const auto [x, y] = f.snap(43, k.x, k.y, k.mode);
    EXPECT_EQ(x, k.sx) << k.x << "," << k.y << " mode " << int{k.mode};
    EXPECT_EQ(y, k.sy) << k.x << "," << k.y << " mode " << int{k.mode};
    EXPECT_EQ(f.get(L::order_marker_x), k.sx - 8);
    EXPECT_EQ(f.get(L::order_marker_y), k.sy - 8);
    EXPECT_TRUE(f.marker_placed());
  }
}

TYPED_TEST(AreaTargets, OtherTerrainAndPointsOutsideEveryAreaStayWithoutAMarker) {
  using L = TypeParam;
  struct Case {
    u32 code;
    u16 x, y;
  };
  // The code is compared as a whole dword, so 43 + 0x100 does not pass for 43. The last four
  // points each lie one unit outside a different edge.
  for (const Case& k : {Case{23, 150, 220}, Case{43 + 0x100, 150, 220}, Case{43, 99, 220}, Case{43, 150, 199},
                        Case{43, 197, 220}, Case{43, 150, 249}}) {
    FreshMachine<AreaTargets<L>> f;
    f.set_area(2, 100, 200, 96, 48, 0);
    f.put(L::order_marker_x, 0x1111);
    const auto [x, y] = f.snap(k.code, k.x, k.y);
    EXPECT_EQ(x, k.x) << k.code << " " << k.x << "," << k.y;
    EXPECT_EQ(y, k.y);
    EXPECT_FALSE(f.marker_placed());
    EXPECT_EQ(f.get(L::order_marker_x), 0x1111);
  }
}

TYPED_TEST(AreaTargets, TheRightAndBottomEdgesAreComparedSigned) {
  using L = TypeParam;
  // An area whose right edge sum passes 0x7FFF holds none of its points; a
  // point of 0x8000 or more lies left of every right edge.
  struct Case {
    u16 x, width, px;
    bool inside;
  };
  // 0x7FE0 + 0x40 is 0x8020, negative as a signed word, so 0x7FF0 lies right of it. 0x7FE0 + 0x1F
  // is 0x7FFF, which still works. 0xFFFE counts as -2 at the right edge but passes the left edge
  // of 100, which therefore has to be compared unsigned.
  for (const Case& k : {Case{0x7FE0, 0x40, 0x7FF0, false}, Case{0x7FE0, 0x1F, 0x7FF0, true},
                        Case{0x7FE0, 0x1F, 0x7FFF, true}, Case{100, 96, 0xFFFE, true}, Case{100, 96, 197, false}}) {
    FreshMachine<AreaTargets<L>> f;
    f.set_area(0, k.x, 100, k.width, 48, 0);
    f.snap(43, k.px, 110);
    EXPECT_EQ(f.marker_placed(), k.inside) << std::hex << k.width << " " << k.px;
  }
}

}  // namespace
}  // namespace kolv::testing
