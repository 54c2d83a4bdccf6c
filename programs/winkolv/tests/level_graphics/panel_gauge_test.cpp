#include "panel_fixture.h"

namespace kolv {
namespace {

template <class L>
class PanelGauge : public PanelHarness<L> {
 public:
  struct Geometry {
    u32 frame, frame_bytes, first_pixel, columns, rows, stride;
  };
  static constexpr Geometry low{4992, 336, 5046, 37, 5, 48};
  static constexpr Geometry high{19968, 1344, 20172, 74, 10, 96};

  void draw(u32 first, u32 second, u32 total) {
    this->t.poison_registers();
    this->t.c.ebx = first;
    this->t.c.ecx = second;
    this->t.c.edx = total;
    this->t.c.eax = 1;
    const u32 ebp = this->t.c.ebp;
    this->run(L::draw_panel_gauge);
    EXPECT_EQ(this->t.c.ebp, ebp);
  }
  // Column k of the gauge holds column k of picture n.
  ::testing::AssertionResult column_from(const Geometry& g, u32 k, u32 n) {
    for (u32 r = 0; r < g.rows; ++r)
      if (this->byte(this->side_panel + g.first_pixel + g.stride * r + k) != this->pixel(n, g.columns * r + k))
        return ::testing::AssertionFailure() << "column " << k << " row " << r << " is not from picture " << n;
    return ::testing::AssertionSuccess();
  }
};
TYPED_TEST_SUITE(PanelGauge, Releases);

TYPED_TEST(PanelGauge, TheAmountsFillTheColumnsFromTheLeft) {
  struct Case {
    u32 first, second, total;
    i32 low_first_end, low_second_end, high_first_end, high_second_end;
  };
  const Case cases[] = {
      {0, 0, 0, 1, -1, 1, -1},          // nothing to divide, a total of 0 is harmless
      {0, 0, 100, 1, -1, 1, -1},        // columns 0 and 1 always from the first section
      {10, 20, 37, 10, 20, 20, 40},     // two sections
      {1, 0, 100, 1, -1, 1, -1},        // a quotient of 0 raised to 1
      {100, 0, 100, 37, -1, 74, -1},    // the whole gauge
      {200, 0, 100, 74, -1, 148, -1},   // above the total: the whole gauge
      {30, 20, 100, 11, 7, 22, 14},     // a second end before the first: no second section
      {50, 1, 100, 18, 0, 37, 0},       // a second quotient of 0 stays 0
      {5, 0, 0, 37, -1, 74, -1},        // a total of 0 with an amount: the full end column
      {0, 5, 0, 1, 37, 1, 74},          //   for the second amount too
      {5, 5, 0, 37, 37, 74, 74},
  };
  for (const bool high : {false, true}) {
    this->set_high(high);
    const auto& g = high ? TestFixture::high : TestFixture::low;
    for (const Case& k : cases) {
      SCOPED_TRACE(::testing::Message() << k.first << " " << k.second << " of " << k.total << " high " << high);
      this->draw(k.first, k.second, k.total);
      const i32 first_end = high ? k.high_first_end : k.low_first_end;
      const i32 second_end = high ? k.high_second_end : k.low_second_end;
      // The end columns stay in the routine's frame: EBP-8 and EBP-12, EBP
      // pointing at the saved EBP under the return address.
      const u32 frame = recomp::testing::initial_stack_pointer - 8;
      EXPECT_EQ(static_cast<i32>(this->dword(frame - 8)), first_end);
      EXPECT_EQ(static_cast<i32>(this->dword(frame - 12)), second_end);
      for (u32 c = 0; c < g.columns; ++c) {
        const i32 column = static_cast<i32>(c);
        const u32 picture = column <= first_end ? 62 : column <= second_end ? 63 : 64;
        ASSERT_TRUE(this->column_from(g, c, picture));
      }
      // The frame everywhere around the columns.
      for (u32 i = 0; i < g.frame_bytes; ++i) {
        const u32 at = g.frame + i;
        const bool in_columns = at >= g.first_pixel && (at - g.first_pixel) / g.stride < g.rows &&
                                (at - g.first_pixel) % g.stride < g.columns;
        if (!in_columns) {
          ASSERT_EQ(this->byte(this->side_panel + at), this->pixel(65, i)) << i;
        }
      }
      EXPECT_TRUE(this->untouched(g.frame + g.frame_bytes, 4));
      EXPECT_TRUE(this->untouched(g.frame - 4, 4));
    }
  }
}

}  // namespace
}  // namespace kolv
