// The planar driver's rectangles and lines over the machine's VGA: which
// pixels of the draw page each one colours, the page's shift, the row
// colours, degenerate rectangles that draw nothing, and lines that never
// leave the page.
#include <map>
#include <set>

#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// The two values must differ, because coloured() recognises a drawn pixel solely by its not being
// background. A shape drawn in 0x11 would look like nothing drawn.
constexpr u8 background = 0x11, colour = 0x2C;
using Pixels = std::set<std::pair<u32, u32>>;  // (x, y)

// Joins the test framework to a machine whose page starts out filled with the background, so that
// what a routine drew can be read back pixel by pixel.
class PlanarShapeTest : public ::testing::Test, public PlanarPageMachine {
 protected:
  PlanarShapeTest() : PlanarPageMachine(background) {}
  // Arguments go in the low 16 bits, and each upper half gets its own marker. A later check such
  // as EBX == 0xBBBB0000 | top therefore shows that the whole register was kept, not just its low
  // word.
  void set_registers(u32 ax, u32 bx, u32 cx, u32 dx) {
    t.c.eax = 0xAAAA0000u | (ax & 0xFFFF), t.c.ebx = 0xBBBB0000u | (bx & 0xFFFF);
    t.c.ecx = 0xCCCC0000u | (cx & 0xFFFF), t.c.edx = 0xDDDD0000u | (dx & 0xFFFF);
  }
  // The page's top 24 rows back to the background.
  void clear_top_rows() {
    // The 24 rows match the window that coloured() scans, so cases run one after another on the
    // same page do not see each other's pixels.
    for (u32 i = 0; i < 24 * planar_row_bytes; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(page + i, p, background);
  }
  // The coloured pixels of the page's top left 48 x 24, each with its
  // colour.
  std::map<std::pair<u32, u32>, u8> coloured() {
    // Pixels outside the 48 x 24 window are not reported, so a case's expected shape has to fit in
    // it. Stray writes further off are the business of expect_page_kept_in().
    std::map<std::pair<u32, u32>, u8> out;
    for (u32 y = 0; y < 24; ++y)
      for (u32 x = 0; x < 48; ++x)
        if (const u8 v = pixel(page + y * planar_row_bytes, x); v != background) out[{x, y}] = v;
    return out;
  }
  Pixels coloured_pixels() {
    Pixels out;
    for (const auto& [p, v] : coloured()) out.insert(p);
    return out;
  }
};

// Right and bottom are excluded: box(5, 0, 11, 1) holds x 5 to 10 of row 0. It is empty when an
// edge meets or passes its opposite.
Pixels box(u32 left, u32 top, u32 right, u32 bottom) {
  Pixels out;
  for (u32 y = top; y < bottom; ++y)
    for (u32 x = left; x < right; ++x) out.insert({x, y});
  return out;
}

TEST_F(PlanarShapeTest, AnExactFillColoursTheHalfOpenRectangle) {
  struct Case {
    u32 left, top, right, bottom;
  };
  // The edges fall differently on the four-pixel groups: 4 to 12 is whole groups, 5 to 11 a part
  // at each end, 6 to 8 a left part alone, 3 to 5 one pixel either side of a boundary, and 0 to 3
  // a right part alone.
  for (const Case k : {Case{4, 10, 12, 12}, {5, 0, 11, 1}, {6, 0, 8, 1}, {3, 0, 5, 1}, {1, 2, 23, 9}, {0, 0, 3, 4}}) {
    SCOPED_TRACE(::testing::Message() << k.left << "," << k.top << " - " << k.right << "," << k.bottom);
    clear_top_rows();
    set_registers(k.left, k.top, k.right, k.bottom);
    t.c.ebp = 0x12340000u | colour;
    run(Dos::fill_exact_rectangle_planar);
    EXPECT_EQ(coloured_pixels(), box(k.left, k.top, k.right, k.bottom));
    EXPECT_EQ(t.c.ebx, 0xBBBB0000u | k.top);
    EXPECT_EQ(t.c.ebp, 0x12340000u | colour);
    // A right edge that is no multiple of 4 needs a masked right column, and that step leaves the
    // sequencer's index port in DX.
    if (k.right & 3) {
      EXPECT_EQ(recomp::dx(t.c), 0x3C4);
    }
  }
  // One call for each of the six rectangles, counted over the whole loop because the call log is
  // not cleared in it.
  EXPECT_EQ(slot_calls(slot::begin_direct_drawing).size(), 6u);
}

TEST_F(PlanarShapeTest, TheShiftMovesOnlyTheFirstByteNotTheMasks) {
  // With left 2 and shift 2 the first byte is (2 + 2) / 4 = 1, but the mask still comes from the
  // unshifted 2 and selects planes 2 and 3. That colours pixels 6 and 7, and the whole group 8 to
  // 11 follows.
  put(Dos::drawing_x_shift, 2);
  set_registers(2, 0, 8, 1);
  t.c.ebp = colour;
  run(Dos::fill_exact_rectangle_planar);
  // Planes 2 and 3 of byte 1 for the left column, then one whole byte.
  EXPECT_EQ(coloured_pixels(), box(6, 0, 12, 1));
}

TEST_F(PlanarShapeTest, DegenerateRectanglesDrawNothing) {
  struct Case {
    u32 left, top, right, bottom;
  };
  // Besides zero and reversed sizes, the list has edges that are negative as signed 16-bit numbers
  // (0xFFF0 is -16, 0xFFF8 is -8) and a height of 300, which does not fit in a byte.
  for (const auto routine : {Dos::fill_exact_rectangle_planar, Dos::fill_row_coloured_rectangle_planar})
    for (const Case k : {Case{10, 0, 10, 5}, {10, 0, 5, 5}, {0, 5, 8, 5}, {0, 5, 8, 2}, {4, 0, 0xFFF0, 5},
                         {0, 0, 8, 300}, {0xFFF8, 0, 4, 3}}) {
      set_registers(k.left, k.top, k.right, k.bottom);
      // One EBP value serves both routines. The row-coloured fill reads it as the address of its
      // colour table; for the exact fill its low byte, 0, is the colour, which still differs from
      // the background and would show.
      t.c.ebp = 0x100000;
      set_byte(0x100000, colour);
      run(routine);
      EXPECT_TRUE(coloured().empty()) << k.left << "," << k.top << " - " << k.right << "," << k.bottom;
      expect_page_kept_in();
    }
}

TEST_F(PlanarShapeTest, ANarrowExactFillEndsWithItsLeftGroup) {
  // Both edges lie in the group of pixels 4 to 7. The left column's mask runs from pixel 5 to the
  // end of the group, so 5, 6 and 7 are coloured although the right edge is 6.
  set_registers(5, 0, 6, 1);
  t.c.ebp = colour;
  run(Dos::fill_exact_rectangle_planar);
  EXPECT_EQ(coloured_pixels(), box(5, 0, 8, 1));
}

// Every map-mask write a fill's steps make, in order, whether or not the
// rectangle stores: the left column's mask, the whole groups' 0x0F (written
// before the count of whole groups is tested) and the right column's, so
// that the mask is left at the last of them. Rectangles the steps would
// overrun keep their stores to what is shown here.
TEST_F(PlanarShapeTest, TheFillsWriteTheMapMaskAtEachOfTheirSteps) {
  // 300 entries cover the tallest case, 256 rows, so a row's colour would come from the table
  // whatever row were reached.
  constexpr u32 table = 0x100000;
  for (u32 i = 0; i < 300; ++i) set_byte(table + i, colour);
  struct Case {
    recomp::Routine routine;
    u32 left, top, right, bottom;
    // Expected plane bits in the order written, bit p standing for pixel p of a four-pixel group:
    // 0x0E is pixels 1 to 3, 0x07 is pixels 0 to 2.
    std::vector<u32> masks;
    Pixels pixels;
    // Whether the right column's step is reached, even for zero rows. It decides which values DX,
    // ECX and EBP are expected to end with.
    bool right_column;
  };
  const auto exact = Dos::fill_exact_rectangle_planar, rows = Dos::fill_row_coloured_rectangle_planar;
  // For the exact fill from 5 to 11, 5 & 3 = 1 gives 0x0E, 0x0F follows although no whole group
  // lies between, and 11 & 3 = 3 gives 0x07. The row-coloured fill from 5 to 6 has w = 1, so two
  // pixels from plane 1 give 0x06 and it stops there.
  const Case cases[] = {
      {exact, 4, 10, 12, 12, {0x0F}, box(4, 10, 12, 12), false},  // whole groups only
      {exact, 5, 0, 11, 1, {0x0E, 0x0F, 0x07}, box(5, 0, 11, 1), true},
      {exact, 6, 0, 8, 1, {0x0C, 0x0F}, box(6, 0, 8, 1), false},  // no whole group left
      {exact, 3, 0, 5, 1, {0x08, 0x0F, 0x01}, box(3, 0, 5, 1), true},
      {exact, 8, 0, 9, 1, {0x0F, 0x01}, box(8, 0, 9, 1), true},
      {exact, 1, 2, 23, 9, {0x0E, 0x0F, 0x07}, box(1, 2, 23, 9), true},
      {exact, 4, 0, 4, 1, {0x0F}, {}, false},                       // zero width
      {exact, 5, 0, 6, 1, {0x0E, 0x0F, 0x03}, box(5, 0, 8, 1), true},  // narrower than the left group
      {exact, 10, 0, 5, 1, {0x0C, 0x0F, 0x01}, {}, true},           // right edge left of the left one
      {exact, 4, 5, 12, 5, {0x0F}, {}, false},                      // zero rows
      {exact, 5, 5, 11, 5, {0x0E, 0x0F, 0x07}, {}, true},
      {exact, 4, 0, 8, 256, {0x0F}, {}, false},                     // 256 rows
      {rows, 5, 0, 11, 1, {0x0E, 0x0F, 0x07}, box(5, 0, 11, 1), true},
      {rows, 1, 0, 5, 1, {0x0E, 0x0F, 0x01}, box(1, 0, 5, 1), true},
      {rows, 8, 0, 9, 1, {0x0F, 0x01}, box(8, 0, 9, 1), true},
      {rows, 4, 0, 4, 1, {0x0F}, {}, false},
      {rows, 1, 0, 1, 1, {0x02}, {}, false},                        // w + 1 = 1 pixel's mask, then done
      {rows, 1, 0, 3, 1, {0x0E}, box(1, 0, 4, 1), false},          // a narrow left column ends it
      {rows, 5, 0, 6, 1, {0x06}, box(5, 0, 7, 1), false},
      {rows, 10, 0, 5, 1, {0x00}, {}, false},
      {rows, 4, 5, 12, 5, {0x0F}, {}, false},
      {rows, 5, 5, 11, 5, {0x0E, 0x0F, 0x07}, {}, true},
      {rows, 4, 0, 8, 256, {0x0F}, {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.routine.address == exact.address ? "exact " : "row-coloured ") << "["
                                      << k.left << ", " << k.right << ") x [" << k.top << ", " << k.bottom << ")");
    clear_top_rows();
    // No case expects 0x05, so a mask left over from this set-up cannot pass for one the fill
    // wrote. The port log is cleared afterwards to keep this write out of the comparison.
    vga::out16(t.c, vga::sequencer_index, vga::map_mask(0x05));
    t.forget_ports();
    set_registers(k.left, k.top, k.right, k.bottom);
    t.c.ebp = k.routine.address == exact.address ? 0x12340000u | colour : table;
    run(k.routine);
    std::vector<u32> expected;
    for (const u32 planes : k.masks) expected.push_back(vga::map_mask(planes));
    // Each mask goes out as one 16-bit write of index and value to the index port, which is why
    // the data port must show no access of its own.
    EXPECT_EQ(writes_to(vga::sequencer_index), expected);
    EXPECT_EQ(port_accesses(vga::sequencer_data).size(), 0u);
    EXPECT_EQ(vga_state().sequencer.value[2], k.masks.back());
    EXPECT_EQ(coloured_pixels(), k.pixels);
    expect_page_kept_in();
    EXPECT_EQ(t.c.ebx, 0xBBBB0000u | k.top);
    // The right column uses DX for the port and counts ECX down to 0. Without that step EDX must
    // come back whole, marker included.
    if (k.right_column) {
      EXPECT_EQ(recomp::dx(t.c), 0x3C4);
      EXPECT_EQ(t.c.ecx, 0u);
    } else {
      EXPECT_EQ(t.c.edx, 0xDDDD0000u | k.bottom);
    }
    // The right column moves EBP on by one table entry per row, so three rows would end at table +
    // 3 and zero rows at table itself. Without a right column EBP ends where it began.
    const u32 row_count = static_cast<u16>(k.bottom - k.top);
    if (k.routine.address == exact.address)
      EXPECT_EQ(t.c.ebp, 0x12340000u | colour);
    else
      EXPECT_EQ(t.c.ebp, k.right_column ? table + row_count : table);
  }
}

TEST_F(PlanarShapeTest, EachRowTakesItsColourFromTheTable) {
  constexpr u32 table = 0x100000;
  // Eight different colours, so a row that took its neighbour's entry would be noticed.
  for (u32 i = 0; i < 8; ++i) set_byte(table + i, 0x40 + i);
  struct Case {
    u32 left, top, right, bottom;
    Pixels pixels;
    u32 ebp_after;
  };
  // From 1 to 3 the width is 2, so three pixels, 1 to 3, are coloured. From 6 to 8 the three
  // pixels would be 6 to 8, but the left group ends at 7.
  const Case cases[] = {
      {0, 0, 8, 3, box(0, 0, 8, 3), table},
      {1, 0, 3, 1, box(1, 0, 4, 1), table},        // w + 1 pixels from the left edge
      {2, 4, 11, 7, box(2, 4, 11, 7), table + 3},  // the right column advances EBP
      {6, 8, 8, 10, box(6, 8, 8, 10), table},
  };
  for (const Case& k : cases) {
    clear_top_rows();
    set_registers(k.left, k.top, k.right, k.bottom);
    t.c.ebp = table;
    run(Dos::fill_row_coloured_rectangle_planar);
    const auto got = coloured();
    Pixels pixels;
    for (const auto& [p, v] : got) {
      pixels.insert(p);
      // The table is indexed from the rectangle's top, not the page's: in the case that starts at
      // row 4, row 5 must be 0x41.
      EXPECT_EQ(v, 0x40 + p.second - k.top) << p.first << "," << p.second;
    }
    EXPECT_EQ(pixels, k.pixels) << k.left;
    EXPECT_EQ(t.c.ebp, k.ebp_after) << k.left;
    EXPECT_EQ(t.c.ebx, 0xBBBB0000u | k.top);
  }
}

TEST_F(PlanarShapeTest, LinesColourBothEndsAndEveryStepBetween) {
  struct Case {
    u32 x0, y0, x1, y1;
    Pixels pixels;
  };
  // Both end points are included and the direction does not matter. From (2, 9) to (9, 6) eight
  // columns share four rows, two each; from (7, 0) to (5, 7) the steep line spends two, four and
  // two rows on its three columns.
  const Case cases[] = {
      {0, 0, 3, 0, box(0, 0, 4, 1)},
      {5, 5, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {0, 0, 0, 5, box(0, 0, 1, 6)},
      {2, 9, 9, 6, {{2, 9}, {3, 9}, {4, 8}, {5, 8}, {6, 7}, {7, 7}, {8, 6}, {9, 6}}},
      {7, 0, 5, 7, {{5, 7}, {5, 6}, {6, 5}, {6, 4}, {6, 3}, {6, 2}, {7, 1}, {7, 0}}},
  };
  for (const Case& k : cases) {
    clear_top_rows();
    set_registers(k.x0, k.y0, k.x1, k.y1);
    t.c.ebp = colour;
    run(Dos::draw_line_planar);
    EXPECT_EQ(coloured_pixels(), k.pixels) << k.x0 << "," << k.y0 << " - " << k.x1 << "," << k.y1;
    EXPECT_EQ(recomp::bx(t.c), colour);
  }
  // Lines longer than a point are stored directly, without going through the slot for single
  // points.
  EXPECT_TRUE(slot_calls(slot::plot_point_dl).empty());
}

TEST_F(PlanarShapeTest, ALineOfOnePointGoesToTheSlot) {
  // Equal end points leave no step to draw, so the routine passes x in AX and the colour in DL to
  // the slot and colours nothing on the page itself.
  set_registers(10, 10, 10, 10);
  t.c.ebp = colour;
  run(Dos::draw_line_planar);
  ASSERT_EQ(slot_calls(slot::plot_point_dl).size(), 1u);
  EXPECT_EQ(slot_calls(slot::plot_point_dl)[0].edx & 0xFF, colour);
  EXPECT_EQ(slot_calls(slot::plot_point_dl)[0].eax & 0xFFFF, 10u);
  EXPECT_TRUE(coloured().empty());
}

TEST_F(PlanarShapeTest, TheLineTakesTheShiftOnBothEnds) {
  // Here both x values are shifted before drawing, so 0 to 5 becomes 3 to 8 exactly. The fills
  // differ: their masks ignore the shift.
  put(Dos::drawing_x_shift, 3);
  set_registers(0, 2, 5, 2);
  t.c.ebp = colour;
  run(Dos::draw_line_planar);
  EXPECT_EQ(coloured_pixels(), box(3, 2, 9, 3));
}

TEST_F(PlanarShapeTest, ALineFarOffThePageWritesNothingOutsideIt) {
  // The first line starts on the page and ends at x 32752; its start must still be coloured. The
  // second ends at y 0x9000, negative as a signed 16-bit number, and is checked just for staying
  // inside the page.
  set_registers(0, 100, 0x7FF0, 100);
  t.c.ebp = colour;
  run(Dos::draw_line_planar);
  expect_page_kept_in();
  EXPECT_EQ(pixel(page + 100 * planar_row_bytes, 0), colour);
  set_registers(0, 0, 3, 0x9000);
  run(Dos::draw_line_planar);
  expect_page_kept_in();
}

TEST(PlanarShapesWindows, TheWindowsPlacesAreBareReturns) {
  DriverMachine<Win> d;
  for (const auto r : {Win::fill_exact_rectangle_planar, Win::fill_row_coloured_rectangle_planar,
                       Win::draw_line_planar}) {
    // Recognisable register contents make a change visible, so equal EAX and EDI together with an
    // empty call log show that the routines do nothing in this release.
    d.t.poison_registers();
    const CpuState before = d.t.c;
    d.run(r);
    EXPECT_EQ(d.t.c.eax, before.eax);
    EXPECT_EQ(d.t.c.edi, before.edi);
  }
  EXPECT_TRUE(d.calls().empty());
}

}  // namespace
}  // namespace kolv::testing
