// The planar driver's small primitives over the machine's VGA (DOS) and the
// display layer's calls (Windows): how a clipped line splits into single
// pixels and 4-pixel writes, the clip cases, the colours of each dot, the
// terrain dot's lookup and the outline's slot calls.
#include <map>

#include "driver_fixture.h"

namespace kolv::testing {
namespace {

// The two values must differ, since a pixel drawn in the background value would be invisible to
// the comparison. The dot colours expected further down avoid 0x11 as well.
constexpr u8 background = 0x11, colour = 0x2C;
using Pixels = std::map<std::pair<u32, u32>, u8>;  // (x, y) -> colour

// The view of 272 by 184 is smaller than the 320 by 200 area that is scanned, so pixels drawn past
// the clip edge are still found. The register helpers work as a pair around each run.
class PlanarPointTest : public ::testing::Test, public PlanarPageMachine {
 protected:
  PlanarPointTest() : PlanarPageMachine(background) {
    put(Dos::view_width, 272);
    put(Dos::view_height, 184);
  }
  // The coloured pixels of the page's rows 0-199 that differ from the
  // background.
  Pixels coloured() {
    Pixels out;
    // The scan goes on beyond the view on the right and below, and records only differences, so an
    // untouched page gives an empty map.
    for (u32 y = 0; y < 200; ++y)
      for (u32 x = 0; x < 320; ++x)
        if (const u8 v = pixel(page + y * planar_row_bytes, x); v != background) out[{x, y}] = v;
    return out;
  }
  // The upper halves get fixed patterns to show whether a routine reads or damages them.
  // Coordinates are cut to 16 bits, so -3 arrives as 0xFFFD and must be taken as signed.
  void set_registers(u32 ax, u32 bx, u32 cx, u32 dx) {
    t.c.eax = 0xAAAA0000u | (ax & 0xFFFF), t.c.ebx = 0xBBBB0000u | (bx & 0xFFFF);
    t.c.ecx = 0xCCCC0000u | (cx & 0xFFFF), t.c.edx = 0xDDDD0000u | (dx & 0xFF);
    t.c.esi = 0x51515151, t.c.edi = 0xD1D1D1D1, t.c.ebp = 0xB0B0B0B0;
  }
  // Takes the same arguments as the setup and demands every register back in full, including the
  // pattern halves.
  void expect_registers_kept(u32 ax, u32 bx, u32 cx, u32 dx) {
    EXPECT_EQ(t.c.eax, 0xAAAA0000u | (ax & 0xFFFF));
    EXPECT_EQ(t.c.ebx, 0xBBBB0000u | (bx & 0xFFFF));
    EXPECT_EQ(t.c.ecx, 0xCCCC0000u | (cx & 0xFFFF));
    EXPECT_EQ(t.c.edx, 0xDDDD0000u | (dx & 0xFF));
    EXPECT_EQ(t.c.esi, 0x51515151u);
    EXPECT_EQ(t.c.edi, 0xD1D1D1D1u);
    EXPECT_EQ(t.c.ebp, 0xB0B0B0B0u);
  }
};

// Builds the expected picture for comparison with the scan. A count of zero gives an empty map,
// which is how the clip cases state that nothing was drawn.
Pixels run_of(u32 x0, u32 y0, u32 count, bool vertical) {
  Pixels out;
  for (u32 i = 0; i < count; ++i) out[vertical ? std::pair{x0, y0 + i} : std::pair{x0 + i, y0}] = colour;
  return out;
}

TEST_F(PlanarPointTest, AHorizontalLineWritesSinglePixelsUpToWholeGroups) {
  struct Case {
    u32 x, length;
    std::vector<u32> masks;  // the map masks written, in order
  };
  // The high byte of each word is the plane mask, 1 << (x & 3) for a single pixel and 0x0F for a
  // group. From x = 1 with length 9, pixels 1 to 3 go singly, 4 to 7 in one write, then 8 and 9
  // singly. With length 6 only three pixels remain after the alignment, too few for a group.
  const Case cases[] = {
      {1, 6, {0x0202, 0x0402, 0x0802, 0x0102, 0x0202, 0x0402}},
      {1, 9, {0x0202, 0x0402, 0x0802, 0x0F02, 0x0102, 0x0202}},
      {0, 6, {0x0F02, 0x0102, 0x0202}},
      {4, 8, {0x0F02, 0x0F02}},
      {3, 2, {0x0802, 0x0102}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << " +" << k.length);
    // Ten rows are enough to reset here, as each line is drawn at row 5.
    for (u32 i = 0; i < planar_row_bytes * 10; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(page + i, p, background);
    t.forget_ports();
    set_registers(k.x, 5, k.length, colour);
    run(Dos::draw_clipped_horizontal_line);
    EXPECT_EQ(coloured(), run_of(k.x, 5, k.length, false));
    EXPECT_EQ(writes_to(vga::sequencer_index), k.masks);
    expect_registers_kept(k.x, 5, k.length, colour);
  }
}

TEST_F(PlanarPointTest, LinesAreClippedToTheView) {
  struct Case {
    bool vertical;
    i32 x, y, length;
    u32 from_x, from_y, count;  // count 0: nothing, and no port written
  };
  // A start before the edge shortens the run: x = -3 with length 10 ends before 7, leaving pixels
  // 0 to 6. At the far edge 266 + 10 passes 272, leaving 6. A run that ends exactly at 0, starts
  // at the view's limit or has a length of zero or less draws nothing.
  const Case cases[] = {
      {false, -3, 10, 10, 0, 10, 7},    {false, 266, 10, 10, 266, 10, 6}, {false, -10, 10, 10, 0, 0, 0},
      {false, 272, 10, 5, 0, 0, 0},     {false, 5, -1, 5, 0, 0, 0},       {false, 5, 184, 5, 0, 0, 0},
      {false, 5, 10, 0, 0, 0, 0},       {false, 5, 10, -1, 0, 0, 0},      {false, -4, 10, 400, 0, 10, 272},
      {true, 7, -2, 6, 7, 0, 4},        {true, 7, 180, 10, 7, 180, 4},    {true, 271, 0, 3, 271, 0, 3},
      {true, 272, 0, 3, 0, 0, 0},       {true, -1, 0, 3, 0, 0, 0},        {true, 7, -5, 5, 0, 0, 0},
      {true, 7, 10, 0, 0, 0, 0},        {true, 7, 10, -7, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << (k.vertical ? "vertical " : "horizontal ") << k.x << "," << k.y << " +"
                                      << k.length);
    // The whole page is reset here because the vertical cases reach down to row 183.
    for (u32 i = 0; i < planar_page_bytes; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(page + i, p, background);
    t.forget_ports();
    t.forget_calls();
    set_registers(static_cast<u32>(k.x), static_cast<u32>(k.y), static_cast<u32>(k.length), colour);
    run(k.vertical ? Dos::draw_clipped_vertical_line : Dos::draw_clipped_horizontal_line);
    EXPECT_EQ(coloured(), run_of(k.from_x, k.from_y, k.count, k.vertical));
    if (k.count == 0) {
      // A line clipped away completely has to return before it asks for direct drawing or touches
      // the VGA.
      EXPECT_TRUE(t.ports().empty());
      EXPECT_TRUE(slot_calls(slot::begin_direct_drawing).empty());
    } else {
      // A visible line asks for direct drawing once, however many pixels it writes.
      EXPECT_EQ(slot_calls(slot::begin_direct_drawing).size(), 1u);
    }
    expect_registers_kept(static_cast<u32>(k.x), static_cast<u32>(k.y), static_cast<u32>(k.length), colour);
  }
  expect_page_kept_in();
}

TEST_F(PlanarPointTest, AVerticalLineSelectsItsPlaneForReadingAndWriting) {
  set_registers(10, 3, 2, colour);
  run(Dos::draw_clipped_vertical_line);
  // Pixel 10 lies in plane 10 & 3 = 2. Graphics register 4 selects the read plane by number, 2,
  // while the map mask takes a bit, 1 << 2 = 4. The line stays in one plane, so one write to each
  // is enough for its whole length.
  EXPECT_EQ(writes_to(vga::graphics_index), (std::vector<u32>{0x0204}));
  EXPECT_EQ(writes_to(vga::sequencer_index), (std::vector<u32>{0x0402}));
}

TEST_F(PlanarPointTest, EachDotHasItsFourColours) {
  constexpr u32 tables = 0x00600000, records = 0x00601000;
  put(Dos::world_type_word, 2);
  // The table holds one 4-byte pointer per world type, so type 2 is found at offset 8. The entry
  // for type 0 is pointed elsewhere, so a lookup that ignores the world type misses these records.
  set_dword(Dos::terrain_colour_tables + 8, records);
  // A record is four bytes, so terrain 7 starts at offset 28. Its first byte colours (x, y), the
  // second both side pixels and the third (x + 1, y + 1); the fourth is not drawn.
  for (u32 i = 0; i < 4; ++i) set_byte(records + 4 * 7 + i, 0x40 + i);  // terrain 7: 0x40, 0x41, 0x42
  set_dword(Dos::terrain_colour_tables, tables);
  struct Case {
    recomp::Routine routine;
    u32 x, y, dl;
    u8 colours[4];  // (x, y), (x, y+1), (x+1, y), (x+1, y+1)
  };
  // The side pixels take the given colour and the other two vary around it. A shaded dot of 50 has
  // 51 at both, while 213 has 212 and 214. The relief dot adds and subtracts 3. Results wrap
  // within a byte: 255 + 1 gives 0 and 1 - 3 gives 254. At x = 3, 11 and 15 the right pair falls
  // in the next byte.
  const Case cases[] = {
      {Dos::plot_shaded_dot, 8, 4, 50, {51, 50, 50, 51}},
      {Dos::plot_shaded_dot, 11, 4, 213, {212, 213, 213, 214}},  // the right pair in the next byte
      {Dos::plot_shaded_dot, 9, 4, 255, {0, 255, 255, 0}},
      {Dos::plot_relief_dot, 6, 7, 100, {103, 100, 100, 97}},
      {Dos::plot_relief_dot, 3, 7, 1, {4, 1, 1, 254}},
      {Dos::plot_terrain_dot, 15, 2, 7, {0x40, 0x41, 0x41, 0x42}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << k.routine.address << std::dec << " " << k.x << "," << k.y);
    for (u32 i = 0; i < planar_row_bytes * 10; ++i)
      for (u32 p = 0; p < 4; ++p) set_plane_byte(page + i, p, background);
    set_registers(k.x, k.y, 0, k.dl);
    run(k.routine);
    EXPECT_EQ(coloured(), (Pixels{{{k.x, k.y}, k.colours[0]},
                                  {{k.x, k.y + 1}, k.colours[1]},
                                  {{k.x + 1, k.y}, k.colours[2]},
                                  {{k.x + 1, k.y + 1}, k.colours[3]}}));
  }
  // The terrain case runs last, so its three colours are still in the work bytes after the loop. A
  // case added behind it could change them.
  EXPECT_EQ(byte(Dos::dot_colours), 0x40);
  EXPECT_EQ(byte(Dos::dot_colours + 1), 0x41);
  EXPECT_EQ(byte(Dos::dot_colours + 2), 0x42);
}

TEST_F(PlanarPointTest, ATerrainWithoutDotDrawsNothing) {
  constexpr u32 records = 0x00601000;
  put(Dos::world_type_word, 0);
  set_dword(Dos::terrain_colour_tables, records);
  // A first colour of 255 marks a terrain without a dot. Both variants must see it before any port
  // access or pixel call and give the registers back.
  set_byte(records + 4 * 3, 255);
  for (const recomp::Routine r : {Dos::plot_terrain_dot, Dos::plot_terrain_dot_banked}) {
    set_registers(20, 20, 0x1234, 3);
    t.forget_ports();
    run(r);
    EXPECT_TRUE(coloured().empty());
    EXPECT_TRUE(t.ports().empty());
    EXPECT_TRUE(calls_of(Dos::plot_banked_pixel).empty());
    expect_registers_kept(20, 20, 0x1234, 3);
  }
}

TEST_F(PlanarPointTest, TheBankedTerrainDotGoesPixelByPixel) {
  constexpr u32 records = 0x00601000;
  put(Dos::world_type_word, 4);
  // World type 4 selects the pointer at offset 4 * 4 = 16.
  set_dword(Dos::terrain_colour_tables + 16, records);
  // Stored low byte first, the record reads 0x61, 0x62, 0x63, 0x99, and the last byte must not
  // turn up in any call.
  set_dword(records + 4 * 0x21, 0x99636261u);
  // The stub is declared to keep no registers, so the routine has to hold the position and colours
  // itself across four calls.
  stub(Dos::plot_banked_pixel, {.body = {}, .kept = kept_registers::none});
  set_registers(600, 470, 0x4321, 0x21);
  run(Dos::plot_terrain_dot_banked);
  const auto calls = calls_of(Dos::plot_banked_pixel);
  ASSERT_EQ(calls.size(), 4u);
  // The order is part of the check: down the left column first, then down the right one. The
  // position lies outside the planar page's 320 by 200 pixels.
  const u32 expected[4][3] = {{600, 470, 0x61}, {600, 471, 0x62}, {601, 470, 0x62}, {601, 471, 0x63}};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].eax & 0xFFFF, expected[i][0]) << i;
    EXPECT_EQ(calls[i].ebx & 0xFFFF, expected[i][1]) << i;
    EXPECT_EQ(calls[i].edx & 0xFF, expected[i][2]) << i;
  }
  EXPECT_EQ(t.c.eax, 0xAAAA0000u | 600);
  EXPECT_EQ(t.c.ebx, 0xBBBB0000u | 470);
  EXPECT_EQ(t.c.ecx, 0xCCCC4321u);
  EXPECT_EQ(t.c.edi, 0xD1D1D1D1u);
}

TEST_F(PlanarPointTest, ThePixelAddsThePageShift) {
  // The shift is added before the plane is chosen: 10 + 3 = 13 lies in plane 1, mask 0x02. Without
  // it pixel 10 would select mask 0x04.
  put(Dos::drawing_x_shift, 3);
  set_registers(10, 20, 0, colour);
  run(Dos::plot_view_pixel);
  EXPECT_EQ(coloured(), (Pixels{{{13, 20}, colour}}));
  EXPECT_EQ(writes_to(vga::sequencer_index), (std::vector<u32>{0x0202}));
}

TEST_F(PlanarPointTest, TheOutlineDrawsItsEdgesThroughTheLineSlots) {
  // The corners come in as left 10, top 20, right 50 and bottom 40; the colour is passed in the
  // low byte of EBP.
  set_registers(10, 20, 50, 40);
  t.c.edx = 0xDDDD0000u | 40;
  t.c.ebp = 0x12340000u | 0x77;
  run(Dos::draw_rectangle_outline);
  const auto top_bottom = slot_calls(slot::draw_horizontal_line);
  const auto sides = slot_calls(slot::draw_vertical_line);
  ASSERT_EQ(top_bottom.size(), 2u);
  ASSERT_EQ(sides.size(), 2u);
  // Lengths are plain differences, 50 - 10 = 40 and 40 - 20 = 20. The horizontal edges therefore
  // cover x 10 to 49 and the sides y 20 to 39.
  const u32 expected[4][3] = {{10, 20, 40}, {10, 40, 40}, {10, 20, 20}, {50, 20, 20}};  // x, y, length
  // Calls are grouped by slot, so the order within each pair is checked but not whether the
  // horizontal edges precede the sides.
  const StubCall calls[4] = {top_bottom[0], top_bottom[1], sides[0], sides[1]};
  for (u32 i = 0; i < 4; ++i) {
    EXPECT_EQ(calls[i].eax & 0xFFFF, expected[i][0]) << i;
    EXPECT_EQ(calls[i].ebx & 0xFFFF, expected[i][1]) << i;
    EXPECT_EQ(calls[i].ecx, 0xCCCC0000u | expected[i][2]) << i;
    // The colour is merged into the low part of EDX alone. The 0x1234 in the upper half of EBP
    // must not come along.
    EXPECT_EQ(calls[i].edx, 0xDDDD0077u) << i;
  }
  EXPECT_EQ(t.c.ebx, 0xBBBB0000u | 20);
}

// The Windows copies hand the clipped work to the display layer.
class WindowsPointTest : public ::testing::Test, public DriverMachine<Win> {
 protected:
  // These view limits differ from the DOS ones, and the three drawing calls are stubbed with no
  // registers kept, so the routines must protect their caller's registers themselves.
  WindowsPointTest() {
    put(Win::view_width, 320);
    put(Win::view_height, 160);
    for (const recomp::Routine r : {Win::draw_horizontal_run_win, Win::draw_vertical_run_win, Win::draw_shaded_dot_win})
      stub(r, {.body = {}, .kept = kept_registers::none});
  }
};

TEST_F(WindowsPointTest, LinesPassTheClippedRunToTheDisplayLayer) {
  struct Case {
    recomp::Routine routine, layer;
    i32 x, y, length;
    std::vector<u32> arguments;  // x, y, length, colour; empty: no call
  };
  // The arithmetic is that of the DOS clip: -5 with length 20 leaves 15 pixels from 0, and 310 +
  // 20 passes 320, leaving 10. Row 160 and column 320 are the first ones outside and lead to no
  // call.
  const Case cases[] = {
      {Win::draw_clipped_horizontal_line, Win::draw_horizontal_run_win, -5, 7, 20, {0, 7, 15, 0x42}},
      {Win::draw_clipped_horizontal_line, Win::draw_horizontal_run_win, 310, 7, 20, {310, 7, 10, 0x42}},
      {Win::draw_clipped_horizontal_line, Win::draw_horizontal_run_win, 10, 160, 20, {}},
      {Win::draw_clipped_vertical_line, Win::draw_vertical_run_win, 5, -3, 10, {5, 0, 7, 0x42}},
      {Win::draw_clipped_vertical_line, Win::draw_vertical_run_win, 5, 150, 20, {5, 150, 10, 0x42}},
      {Win::draw_clipped_vertical_line, Win::draw_vertical_run_win, 320, 10, 20, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y << " +" << k.length);
    t.forget_calls();
    t.c.eax = 0xAAAA0000u | (static_cast<u32>(k.x) & 0xFFFF), t.c.ebx = 0xBBBB0000u | (static_cast<u32>(k.y) & 0xFFFF);
    t.c.ecx = 0xCCCC0000u | static_cast<u32>(k.length), t.c.edx = 0xDDDD0042u, t.c.ebp = 0xB0B0B0B0u;
    const u32 eax = t.c.eax, ebx = t.c.ebx, ecx = t.c.ecx;
    run(k.routine);
    const auto calls = calls_of(k.layer);
    if (k.arguments.empty()) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      // Position and length are compared at full width, so the patterns in the upper register
      // halves must be stripped before the call. For the colour only the low byte counts.
      EXPECT_EQ(std::vector<u32>(calls[0].arguments, calls[0].arguments + 3),
                std::vector<u32>(k.arguments.begin(), k.arguments.begin() + 3));
      EXPECT_EQ(calls[0].arguments[3] & 0xFF, k.arguments[3]);
    }
    EXPECT_EQ(t.c.eax, eax);
    EXPECT_EQ(t.c.ebx, ebx);
    EXPECT_EQ(t.c.ecx, ecx);
    EXPECT_EQ(t.c.edx, 0xDDDD0042u);
    EXPECT_EQ(t.c.ebp, 0xB0B0B0B0u);
  }
}

TEST_F(WindowsPointTest, TheShadedDotGoesToTheDisplayLayerAndTheOthersReturn) {
  t.c.eax = 0xAAAA0012u, t.c.ebx = 0xBBBB0034u, t.c.edx = 0xDDDD01D5u, t.c.ecx = 0xCCCCCCCCu;
  run(Win::plot_shaded_dot);
  const auto calls = calls_of(Win::draw_shaded_dot_win);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(std::vector<u32>(calls[0].arguments, calls[0].arguments + 3), (std::vector<u32>{0x12, 0x34, 0xD5}));
  // Unlike the lines, this routine does not bring back the upper halves: position and colour stay
  // in the registers widened from 16 and 8 bits, so 0xDDDD01D5 ends as 0xD5.
  EXPECT_EQ(t.c.eax, 0x12u);
  EXPECT_EQ(t.c.ebx, 0x34u);
  EXPECT_EQ(t.c.edx, 0xD5u);
  EXPECT_EQ(t.c.ecx, 0xCCCCCCCCu);
  // These three make no call at all, and EAX still holds the 0x12 left by the shaded dot.
  for (const recomp::Routine r : {Win::plot_relief_dot, Win::plot_terrain_dot, Win::plot_terrain_dot_banked}) {
    t.forget_calls();
    run(r);
    EXPECT_TRUE(t.calls().empty());
    EXPECT_EQ(t.c.eax, 0x12u);
  }
}

}  // namespace
}  // namespace kolv::testing
