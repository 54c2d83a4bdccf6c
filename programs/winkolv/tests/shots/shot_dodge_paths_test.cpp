// Further paths of the dodge from a shot's aim point: the vertical box edge,
// the zero differences that decide the side of the run, the cell of an aim
// point low on the map and a list without candidates.
#include <utility>
#include <vector>

#include "shot_dodge_fixture.h"

namespace kolv::testing {
namespace {

// Here shot 0 is at the aim point itself, and the objects placed are of
// skill 255 with flags103 bit 7: a radius of 63.
template <class L>
class ShotsPathsDodge : public ShotDodge<L> {
 public:
  ShotsPathsDodge() { aim(this->aim_x, this->aim_y); }
  void aim(u16 x, u16 y) {
    this->set16(0, Shot::x, x);
    this->set16(0, Shot::y, y);
    this->set16(0, Shot::target_x, x);
    this->set16(0, Shot::target_y, y);
  }
  void place(u32 i, u16 x, u16 y) { ShotDodge<L>::place(i, x, y, 255, 0x80); }
  std::vector<StubCall> dodge(std::vector<u8> indexes) { return this->dodge_calls(std::move(indexes)); }
};
TYPED_TEST_SUITE(ShotsPathsDodge, Releases);

TYPED_TEST(ShotsPathsDodge, TheVerticalEdgeOfTheAimBoxIsInclusive) {
  struct Case {
    i16 dy;  // of the object's centre from the aim point
    bool dodges;
  };
  const Case cases[] = {{32, true}, {33, false}, {-32, true}, {-33, false}};
  for (const Case& k : cases) {
    this->place(20, 992, static_cast<u16>(1992 + k.dy));
    EXPECT_EQ(this->dodge({20}).size(), k.dodges ? 1u : 0u) << k.dy;
  }
}

// A difference of exactly 0 counts as not negative: the object runs right
// and down; one pixel less and it runs left and up.
TYPED_TEST(ShotsPathsDodge, AZeroDifferenceSendsTheObjectRightAndDown) {
  struct Case {
    u16 x, y;
    u16 draw_x, draw_y;  // 8 gives a jitter of 0
    u16 to_x, to_y;
  };
  const Case cases[] = {
      {992, 1992, 8, 8, 992 + 40, 1992 + 48},  // dx = dy = 0
      {991, 1991, 8, 8, 952, 1944},   // dx = dy = -1
      {992, 1992, 7, 7, 953, 1945},  // the jitter alone makes them -1
  };
  for (const Case& k : cases) {
    this->place(30, k.x, k.y);
    this->script_random({k.draw_x, k.draw_y});
    const auto moves = this->dodge({30});
    ASSERT_EQ(moves.size(), 1u) << k.x;
    EXPECT_EQ(this->random_draws, 2u);
    EXPECT_EQ(moves[0].eax & 0xFFFF, k.to_x) << k.x << "," << k.y;
    EXPECT_EQ(moves[0].ebx & 0xFFFF, k.to_y) << k.x << "," << k.y;
    EXPECT_EQ(moves[0].ebp, this->object(30));
    EXPECT_NE(this->byte(this->object(30) + ObjectRecord::flags98) & 0x40, 0);
  }
}

// The cell's row comes from (y >> 3) & 0xFFF0 of the aim point, taken in
// full: an aim point below 2048 rows a cell number past 255.
TYPED_TEST(ShotsPathsDodge, TheAimCellIsTakenFromTheUnsignedAimPoint) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    u32 cell;
  };
  const Case cases[] = {{1000, 2000, 247}, {127, 128, 16}, {2047, 2047, 255}, {1000, 4095, 503}, {0xFFFF, 0, 511}};
  for (const Case& k : cases) {
    this->aim(k.x, k.y);
    EXPECT_TRUE(this->dodge({}).empty());
    const auto gathers = this->calls_of(L::gather_objects_around_cell);
    ASSERT_EQ(gathers.size(), 1u);
    EXPECT_EQ(gathers[0].edx, k.cell) << k.x << "," << k.y;
    EXPECT_EQ(this->random_draws, 0u);
    EXPECT_EQ(this->get(L::shared_scratch_dword), 0u);
  }
}

// A second shot beside a dodging object leaves it where it was sent.
TYPED_TEST(ShotsPathsDodge, AnObjectDodgesOnlyOnce) {
  using L = TypeParam;
  this->place(25, 992, 1992);
  this->script_random({8, 8, 8, 8});
  EXPECT_EQ(this->dodge({25}).size(), 1u);
  EXPECT_TRUE(this->dodge({25}).empty());
  EXPECT_EQ(this->random_draws, 2u);
  EXPECT_TRUE(this->calls_of(L::set_object_substate_2).empty());
}

}  // namespace
}  // namespace kolv::testing
