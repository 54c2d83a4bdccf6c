// Dots and rectangles clipped before the driver's slots, over both
// releases, and the DOS planar word fill over the machine's VGA.
#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// Sets a clip rectangle that the dot and rectangle tests share. The view width and height act as
// the right and bottom limits in screen coordinates, not as sizes counted from the clip's left and
// top: x runs from 10 to 99 and y from 20 to 79.
template <class L>
class ClippedTest : public DriverTest<L> {
 protected:
  ClippedTest() {
    this->stub_all_slots();
    this->put(L::clip_left, 10);
    this->put(L::clip_top, 20);
    this->put(L::view_width, 100);
    this->put(L::view_height, 80);
  }
};

TYPED_TEST_SUITE(ClippedTest, Releases);

TYPED_TEST(ClippedTest, ADotInsideTheClipRectangleReachesSlot15) {
  using L = TypeParam;
  struct Case {
    u16 x, y;
    bool plotted;
  };
  // The limits themselves are excluded on the right and bottom, so (99, 79) is plotted and x = 100
  // or y = 80 is not. In the last case 0x8010 - 20 = 0x7FFC has its sign bit clear, and 0x8010
  // read as a signed word is below 80.
  const Case cases[] = {
      {10, 20, true},  {99, 79, true},  {9, 20, false},    {10, 19, false}, {100, 50, false},
      {50, 80, false}, {0xFFFF, 30, false},
      // The top test sees only the sign of y - clip_top: far above, it
      // passes, and the bottom test lets the negative y through.
      {50, 0x8010, true},
  };
  for (const auto routine : {L::plot_clipped_dot, L::plot_clipped_dot_keep_registers})
    for (const Case& k : cases) {
      this->t.forget_calls();
      // The marked upper halves show that clipping looks at the low 16 bits alone, and that eax
      // reaches the slot whole.
      this->t.c.eax = 0x55550000u | k.x, this->t.c.ebx = 0x66660000u | k.y, this->t.c.edx = 0x2C;
      this->run(routine);
      const auto calls = this->slot_calls(slot::plot_dot);
      ASSERT_EQ(calls.size(), k.plotted ? 1u : 0u) << k.x << "," << k.y;
      if (k.plotted) {
        EXPECT_EQ(calls[0].eax, 0x55550000u | k.x);
        EXPECT_EQ(calls[0].edx, 0x2Cu);
      }
    }
}

TYPED_TEST(ClippedTest, TheDotsKeepTheRegistersTheyPromise) {
  using L = TypeParam;
  // This stub keeps no register, so a register that is unchanged afterwards was preserved by the
  // clipping routine and not by the slot.
  this->stub_slot(slot::plot_dot, {.body = {}, .kept = kept_registers::none});
  this->t.poison_registers();
  this->t.c.eax = 50, this->t.c.ebx = 50;
  CpuState before = this->t.c;
  this->run(L::plot_clipped_dot);
  EXPECT_EQ(this->t.c.esi, before.esi);
  EXPECT_EQ(this->t.c.edi, before.edi);
  EXPECT_NE(this->t.c.eax, before.eax) << "the slot's registers come back";
  // Restores the same inputs, as the first routine let the slot's registers come back.
  this->t.c = before;
  this->run(L::plot_clipped_dot_keep_registers);
  for (const auto r : {&CpuState::eax, &CpuState::ebx, &CpuState::ecx, &CpuState::edx, &CpuState::esi,
                       &CpuState::edi, &CpuState::ebp})
    EXPECT_EQ(this->t.c.*r, before.*r);
}

TYPED_TEST(ClippedTest, ARectangleReachesSlot11CutToTheClipRectangle) {
  using L = TypeParam;
  struct Case {
    i16 left, top, right, bottom;
    u16 shift;
    bool drawn;
    i16 l, t, r, b;
  };
  // Right and bottom are exclusive here: a right edge of 120 is cut to 100, and a rectangle ending
  // at 10, the clip's left, is empty. The x shift moves the left edge alone, so 20 to 40 with
  // shift 3 becomes 23 to 40, and 38 to 40 becomes 41 to 40, which is not drawn.
  const Case cases[] = {
      {20, 30, 40, 50, 0, true, 20, 30, 40, 50},     {5, 30, 40, 50, 0, true, 10, 30, 40, 50},
      {20, 30, 120, 50, 0, true, 20, 30, 100, 50},   {20, 0, 40, 200, 0, true, 20, 20, 40, 80},
      {0, 30, 10, 50, 0, false, 0, 0, 0, 0},         {20, 80, 40, 90, 0, false, 0, 0, 0, 0},
      {100, 30, 140, 50, 0, false, 0, 0, 0, 0},      {20, 10, 40, 20, 0, false, 0, 0, 0, 0},
      {20, 30, 40, 50, 3, true, 23, 30, 40, 50},     {38, 30, 40, 50, 3, false, 0, 0, 0, 0},
      {-300, -5, 300, 500, 0, true, 10, 20, 100, 80},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->put(L::drawing_x_shift, k.shift);
    // The casts to u16 stop a negative coordinate such as -300 from sign-extending over the marker
    // in the upper half.
    this->t.c.eax = 0x11110000u | static_cast<u16>(k.left), this->t.c.ebx = 0x22220000u | static_cast<u16>(k.top);
    this->t.c.ecx = 0x33330000u | static_cast<u16>(k.right), this->t.c.edx = 0x44440000u | static_cast<u16>(k.bottom);
    this->t.c.ebp = 0x77;
    const CpuState before = this->t.c;
    this->stub_slot(slot::fill_rectangle, {.body = {}, .kept = kept_registers::none});
    this->run(L::fill_clipped_rectangle);
    const auto calls = this->slot_calls(slot::fill_rectangle);
    ASSERT_EQ(calls.size(), k.drawn ? 1u : 0u) << k.left << "," << k.top << " - " << k.right << "," << k.bottom;
    if (k.drawn) {
      EXPECT_EQ(static_cast<i16>(calls[0].eax), k.l);
      EXPECT_EQ(static_cast<i16>(calls[0].ebx), k.t);
      EXPECT_EQ(static_cast<i16>(calls[0].ecx), k.r);
      EXPECT_EQ(static_cast<i16>(calls[0].edx), k.b);
      EXPECT_EQ(calls[0].ebp, 0x77u);
    }
    // The slot stub keeps nothing, so the routine has to save and restore these four itself, and
    // the same holds when nothing is drawn.
    EXPECT_EQ(this->t.c.eax, before.eax);
    EXPECT_EQ(this->t.c.ebx, before.ebx);
    EXPECT_EQ(this->t.c.ecx, before.ecx);
    EXPECT_EQ(this->t.c.edx, before.edx);
  }
}

TYPED_TEST(ClippedTest, ALineReachesSlot26CutAtTheEdges) {
  using L = TypeParam;
  struct Case {
    i16 clip_left, clip_top, width, height;
    u16 shift;
    i16 x0, y0, x1, y1;
    bool drawn;
    i16 ax, bx, cx, dx;
  };
  // Line ends are inclusive, so cuts land on 99 and 79 where a rectangle would get 100 and 80, and
  // the shift moves both ends. The upper end comes first in the result. The right cut is worked
  // out at the limit and then stored one less: from (310, 0) to (330, 20), x = 320 gives y = 10,
  // stored as (319, 10). For truncation, the line from (-3, 7) to (5, 0) meets x = 0 at 7 + 3 * -7
  // / 8 = 7 - 2 = 5, where rounding down would give 4.
  const Case cases[] = {
      // Inside: only ordered, by x then by y.
      {10, 20, 100, 80, 0, 50, 30, 20, 60, true, 50, 30, 20, 60},
      {10, 20, 100, 80, 0, 20, 30, 50, 60, true, 20, 30, 50, 60},
      {10, 20, 100, 80, 2, 20, 30, 50, 60, true, 22, 30, 52, 60},
      {10, 20, 100, 80, 0, 0, 40, 20, 40, true, 10, 40, 20, 40},
      {10, 20, 100, 80, 0, 90, 40, 105, 40, true, 90, 40, 99, 40},
      {10, 20, 100, 80, 0, 30, 0, 30, 300, true, 30, 20, 30, 79},
      // The full screen's cuts, the right and bottom ones at the edge.
      {0, 0, 320, 200, 0, -10, 0, 10, 20, true, 0, 10, 10, 20},
      {0, 0, 320, 200, 0, 310, 0, 330, 20, true, 310, 0, 319, 10},
      {0, 0, 320, 200, 0, 0, -10, 20, 10, true, 10, 0, 20, 10},
      {0, 0, 320, 200, 0, 0, 190, 20, 210, true, 0, 190, 10, 199},
      // Truncation toward zero.
      {0, 0, 320, 200, 0, -3, 0, 4, 7, true, 0, 3, 4, 7},
      {0, 0, 320, 200, 0, -3, 0, 5, 7, true, 0, 2, 5, 7},
      {0, 0, 320, 200, 0, -3, 7, 5, 0, true, 5, 0, 0, 5},
      // Wholly beyond one edge.
      {10, 20, 100, 80, 0, 0, 30, 9, 60, false, 0, 0, 0, 0},
      {10, 20, 100, 80, 0, 100, 30, 150, 60, false, 0, 0, 0, 0},
      {10, 20, 100, 80, 0, 20, 0, 50, 19, false, 0, 0, 0, 0},
      {10, 20, 100, 80, 0, 20, 80, 50, 200, false, 0, 0, 0, 0},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    // Every case writes the whole clip state, because the values of the case before it stay in
    // memory.
    this->put(L::clip_left, k.clip_left);
    this->put(L::clip_top, k.clip_top);
    this->put(L::view_width, k.width);
    this->put(L::view_height, k.height);
    this->put(L::drawing_x_shift, k.shift);
    this->t.c.eax = static_cast<u16>(k.x0), this->t.c.ebx = static_cast<u16>(k.y0);
    this->t.c.ecx = static_cast<u16>(k.x1), this->t.c.edx = static_cast<u16>(k.y1);
    this->t.c.ebp = 0x2D;
    this->run(L::draw_clipped_line);
    const auto calls = this->slot_calls(slot::draw_unclipped_line);
    ASSERT_EQ(calls.size(), k.drawn ? 1u : 0u) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    if (!k.drawn) continue;
    EXPECT_EQ((std::vector<i16>{static_cast<i16>(calls[0].eax), static_cast<i16>(calls[0].ebx),
                                static_cast<i16>(calls[0].ecx), static_cast<i16>(calls[0].edx)}),
              (std::vector<i16>{k.ax, k.bx, k.cx, k.dx}))
        << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    EXPECT_EQ(calls[0].ebp, 0x2Du);
  }
}

// The DOS word fill: whole 8-pixel words from the shifted left edge's byte.
class WordFillTest : public ::testing::Test, public PlanarPageMachine {
 protected:
  static constexpr u8 background = 0x11, colour = 0x56;
  WordFillTest() : PlanarPageMachine(background) {}
  void fill(u32 left, u32 top, u32 right, u32 bottom) {
    t.c.eax = left, t.c.ebx = top, t.c.ecx = right, t.c.edx = bottom;
    // The colour travels in the low byte of ebp; the upper half is a marker for checking that the
    // whole register survives the fill.
    t.c.ebp = 0x12340000u | colour;
    run(Dos::fill_rectangle_planar);
    EXPECT_EQ(t.c.ebp, 0x12340000u | colour);
  }
  // The first and last coloured pixel of row y, or (1, 0) for none.
  std::pair<u32, u32> span(u32 y) {
    // Starting with first above last serves both as the answer for an empty row and as the sign
    // that no coloured pixel has been met yet.
    u32 first = 1, last = 0;
    for (u32 x = 0; x < 328; ++x)
      if (pixel(page + y * planar_row_bytes, x) == colour) {
        if (first > last) first = x;
        last = x;
      }
    return {first, last};
  }
  u32 rows_coloured() {
    u32 n = 0;
    for (u32 y = 0; y < 200; ++y) n += span(y).first <= span(y).second;
    return n;
  }
};

TEST_F(WordFillTest, TheGaugeFillCoversWholeWordsFromTheLeftEdgesByte) {
  // The width 60 - 36 = 24 makes three words of 8 pixels, starting at byte 36 / 4 = 9, and 124 -
  // 68 gives the 56 rows. One map mask write enabling the four planes serves the whole fill.
  fill(36, 68, 60, 124);
  EXPECT_EQ(span(68), (std::pair<u32, u32>{36, 59}));
  EXPECT_EQ(span(123), (std::pair<u32, u32>{36, 59}));
  EXPECT_EQ(rows_coloured(), 56u);
  EXPECT_EQ(writes_to(vga::sequencer_index), (std::vector<u32>{0x0F02}));
}

TEST_F(WordFillTest, TheShiftPicksTheByteAndWidthsRoundDownToEightPixels) {
  struct Case {
    u32 left, right;
    u16 shift;
    u32 first, last;
  };
  // The shift counts for the starting byte but not for the width: (36 + 2) / 4 = 9 starts at pixel
  // 36, and 60 - 36 = 24 still gives three words, where 60 - 38 = 22 would give two. A left edge
  // of 34 falls back to pixel 32, and a width of 15 rounds down to 8.
  for (const Case k : {Case{36, 60, 2, 36, 59}, {34, 58, 0, 32, 55}, {56, 264, 0, 56, 263}, {4, 19, 0, 4, 11}}) {
    // Row 5 is reset between cases, or the pixels of an earlier, wider fill would widen the span.
    for (u32 i = 0; i < planar_row_bytes; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(page + 5 * planar_row_bytes + i, p, background);
    put(Dos::drawing_x_shift, k.shift);
    fill(k.left, 5, k.right, 6);
    EXPECT_EQ(span(5), (std::pair<u32, u32>{k.first, k.last})) << k.left << " - " << k.right;
  }
}

TEST_F(WordFillTest, NarrowEmptyAndBackwardFillsDrawNothing) {
  struct Case {
    u32 left, top, right, bottom;
  };
  // In turn: a width of 7, less than one word; no rows; a bottom exactly 0x100 below the top; and
  // a right edge left of the left edge. The last case is held to the page bounds and the mask
  // write, not to the row count, and coming last it cannot disturb the counts of the others.
  for (const Case k : {Case{36, 10, 43, 20}, {36, 10, 60, 10}, {36, 10, 60, 0x10A}, {60, 10, 36, 20},
                       {0, 150, 320, 0x1FF}}) {
    t.forget_ports();
    fill(k.left, k.top, k.right, k.bottom);
    expect_page_kept_in();
    EXPECT_EQ(writes_to(vga::sequencer_index), (std::vector<u32>{0x0F02})) << "the map mask is set all the same";
    if (k.bottom != 0x1FF) {
      EXPECT_EQ(rows_coloured(), 0u) << k.left << "," << k.top << " - " << k.right;
    }
  }
}

TEST(WordFillWindows, TheWindowsFillAndTheEmptyPlacesReturnAtOnce) {
  // Poisoned registers that come back unchanged and an empty call list show that these routines do
  // no drawing through the slots.
  DriverMachine<Win> d;
  for (const auto r : {Win::fill_rectangle_planar, Win::empty_after_clipped_line}) {
    d.t.poison_registers();
    const CpuState before = d.t.c;
    d.run(r);
    EXPECT_EQ(d.t.c.eax, before.eax);
    EXPECT_EQ(d.t.c.ebp, before.ebp);
  }
  EXPECT_TRUE(d.calls().empty());
}

}  // namespace
}  // namespace kolv::testing
