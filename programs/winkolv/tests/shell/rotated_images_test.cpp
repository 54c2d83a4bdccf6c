/*
 * Checks how a square image is drawn turned and scaled: its corners become polygon edges, the
 * edges fill a table with a left and a right column per screen row, and the rows are then drawn as
 * texture spans on a locked surface. The edge scanner is tested alone first, then the whole
 * drawing with the decoder, the surface and the span routine replaced by stubs. The clip bounds
 * and the edge table are guest globals shared by these stages, so a test sets the bounds before it
 * draws. Two last tests cover unturned drawing and the optional copy of the screen.
 */
#include <cmath>

#include "shell_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 surface = 0x30000000, pixels = 0x31000000, pitch = 1024;

void set_clip(CpuState& c, i32 left, i32 top, i32 right, i32 bottom) {
  wr32(c, L::view_clip_bounds, static_cast<u32>(left));
  wr32(c, L::view_clip_bounds + 4, static_cast<u32>(top));
  wr32(c, L::view_clip_bounds + 8, static_cast<u32>(right));
  wr32(c, L::view_clip_bounds + 12, static_cast<u32>(bottom));
}

// A row takes 8 bytes, the left bound first and the right bound 4 bytes on.
i32 left_at(CpuState& c, u32 row) { return static_cast<i32>(rd32(c, L::edge_span_table + 8 * row)); }
i32 right_at(CpuState& c, u32 row) { return static_cast<i32>(rd32(c, L::edge_span_table + 8 * row + 4)); }

TEST_F(ShellTest, EdgesAreSteppedIntoTheirColumnWithinTheClipRows) {
  set_clip(t.c, 0, 0, 640, 480);
  // The fill makes untouched rows recognisable as 0xEEEEEEEE.
  recomp::fill_guest(t.c, L::edge_span_table, 0xEE, 480 * 8);
  // A level edge has no rows to step through and writes nothing, not even its own row 5.
  call(L::scan_polygon_edge, {1, 10, 5, 10, 5});
  EXPECT_EQ(rd32(t.c, L::edge_span_table + 8 * 5 + 4), 0xEEEEEEEEu);
  call(L::scan_polygon_edge, {0, 10, 0, 20, 10});
  call(L::scan_polygon_edge, {1, 10, 0, 20, 10});
  for (u32 row = 0; row <= 10; ++row) {
    EXPECT_EQ(left_at(t.c, row), static_cast<i32>(10 + row));
    // Column 1 stores one less than the edge, so the right bound is the last pixel inside. Both
    // end rows are written: row 10 gets 20 and 19.
    EXPECT_EQ(right_at(t.c, row), static_cast<i32>(9 + row));
  }
  EXPECT_EQ(rd32(t.c, L::edge_span_table + 8 * 11), 0xEEEEEEEEu);
  recomp::fill_guest(t.c, L::edge_span_table, 0xEE, 480 * 8);
  set_clip(t.c, 0, 5, 640, 480);
  call(L::scan_polygon_edge, {0, 10, 0, 20, 10});
  EXPECT_EQ(rd32(t.c, L::edge_span_table + 8 * 4), 0xEEEEEEEEu);
  // Rows cut off at the top still advance x: the edge starts at 10 in row 0 and must reach 15 at
  // row 5.
  for (u32 row = 5; row <= 10; ++row) EXPECT_EQ(left_at(t.c, row), static_cast<i32>(10 + row));
  // Upwards, or wholly outside the clip rows: nothing.
  recomp::fill_guest(t.c, L::edge_span_table, 0xEE, 480 * 8);
  call(L::scan_polygon_edge, {0, 10, 20, 20, 10});
  call(L::scan_polygon_edge, {0, 10, 480, 20, 500});
  // Ends at row 4, one above the clip top of 5 that is still set.
  call(L::scan_polygon_edge, {0, 10, static_cast<u32>(-20), 20, 4});
  for (u32 row = 0; row < 480; ++row) ASSERT_EQ(rd32(t.c, L::edge_span_table + 8 * row), 0xEEEEEEEEu) << row;
  // Clip rows beyond the table: only the table's rows are written.
  set_clip(t.c, 0, -1000, 640, 100000);
  // These words lie directly before and after the 480 rows and would catch a write outside the
  // table.
  wr32(t.c, L::edge_span_table - 8, 0x11111111);
  wr32(t.c, L::edge_span_table + 480 * 8, 0x22222222);
  call(L::scan_polygon_edge, {0, 0, static_cast<u32>(-100), 0, 600});
  EXPECT_EQ(rd32(t.c, L::edge_span_table - 8), 0x11111111u);
  EXPECT_EQ(rd32(t.c, L::edge_span_table + 480 * 8), 0x22222222u);
  EXPECT_EQ(left_at(t.c, 0), 0);
  EXPECT_EQ(left_at(t.c, 479), 0);
}

class RotatedImageTest : public ShellTest {
 protected:
  RotatedImageTest() {
    // A sine table of 256 steps per turn, scaled by 256.
    for (u32 i = 0; i < 320; ++i)
      wr32(t.c, L::rotation_table + 4 * i,
           static_cast<u32>(static_cast<i32>(std::lround(256 * std::sin(2 * M_PI * i / 256)))));
    set_clip(t.c, 0, 0, 640, 480);
    put(t.c, L::screen_surface, surface);
    // The surface is a COM object: its first word points to the method table, in which Lock is at
    // 0x64 and Unlock at 0x80.
    wr32(t.c, surface, surface + 0x100);
    wr32(t.c, surface + 0x100 + 0x64, 0x003A0000);
    wr32(t.c, surface + 0x100 + 0x80, 0x003A0010);
    stub_stdcall(recomp::Routine{0x003A0000}, "Lock", 5, [this](CpuState& c) {
      // Argument 1 is the object itself, so the description is the third. Its size must be filled
      // in before the call; the stub returns the pitch at offset 16 and the pixel address at 36.
      const u32 description = recomp::stack_argument(c, 3);
      EXPECT_EQ(rd32(c, description), 108u);
      wr32(c, description + 16, pitch);
      wr32(c, description + 36, pixels);
      c.eax = lock_result;
    });
    stub_stdcall(recomp::Routine{0x003A0010}, "Unlock", 2);
    stub(L::decode_image_to_work_buffer, "decode", [this](CpuState& c) { c.eax = decoded; });
    stub(L::draw_texture_span, "span", [this](CpuState& c) {
      // The texture position and row address are globals, so they have to be read during the call,
      // before the next row replaces them.
      spans.push_back({recomp::stack_argument(c, 1), recomp::stack_argument(c, 2), get(c, L::span_u), get(c, L::span_v),
                       get(c, L::span_row_address)});
    });
    stub(L::empty_hook, "empty_hook");
  }
  void draw(u32 x, u32 y, u32 image, u32 scale, u32 angle) { call(L::draw_rotated_image, {x, y, image, scale, angle}); }
  struct Span {
    u32 left, right, u, v, row_address;
  };
  std::vector<Span> spans;
  // Two 16-bit halves. The drawing goes on here when the upper half equals the lower or is 0, as
  // in 8 and 8 or 0 and 60, and stops for 16 and 8 or when the whole word is 0.
  u32 decoded = (8u << 16) | 8;
  u32 lock_result = 0;
};

TEST_F(RotatedImageTest, AnUnturnedSquareIsFilledRowByRow) {
  draw(100, 100, 7091, 16, 0);
  // Half width 4: corners at x 96 and 106, y 94 and 104; the left edge at
  // 96, the right edge one short of 106.
  ASSERT_EQ(spans.size(), 11u);
  for (u32 i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].left, 96u);
    EXPECT_EQ(spans[i].right, 105u);
    EXPECT_EQ(spans[i].row_address, pixels + (94 + i) * pitch);
  }
  // One pixel right adds (u_step, v_step) = (0, 256); the screen point
  // (x, y) maps to the texture's centre plus 2.
  const Span& middle = spans[6];
  EXPECT_EQ(middle.u, (4u << 8) + 128 + 2);
  EXPECT_EQ(middle.v, (4u << 8) + 128 + 2 - 4 * 256);
  EXPECT_EQ(get(t.c, L::span_u_step), 0u);
  EXPECT_EQ(get(t.c, L::span_v_step), 256u);
  EXPECT_EQ(trace().front(), "decode");
  // The surface has to stay locked until the last span is written.
  EXPECT_EQ(trace().back(), "Unlock");
}

TEST_F(RotatedImageTest, TheAngleChoosesTheCornersAndOnlyItsLowByteCounts) {
  std::vector<std::vector<u32>> edges;
  stub(L::scan_polygon_edge, "edge", [&](CpuState& c) {
    std::vector<u32> arguments;
    for (u32 i = 1; i <= 5; ++i) arguments.push_back(recomp::stack_argument(c, i));
    edges.push_back(arguments);
  });
  // A turn has 256 units, and the quarter is the low byte divided by 64: 300 becomes 44, quarter
  // 0, and 200 gives 3.
  for (const auto& [angle, quarter] :
       std::initializer_list<std::pair<u32, u32>>{{44, 0}, {74, 1}, {300, 0}, {200, 3}, {130, 2}}) {
    edges.clear();
    draw(200, 200, 7091, 16, angle);
    // The routine masks its argument in place on the stack. The word is still there after the
    // return, as long as no other guest call has overwritten it.
    EXPECT_EQ(rd32(t.c, t.c.esp - 4), angle & 0xFF) << "the caller's fifth argument reads the low byte";
    // The corners in the routine's frame: 180 bytes of locals and four
    // registers below the return address.
    const u32 frame = t.c.esp - 20 - 4 - 196;
    u32 x[4], y[4];
    for (u32 i = 0; i < 4; ++i) x[i] = rd32(t.c, frame + 52 + 4 * i), y[i] = rd32(t.c, frame + 68 + 4 * i);
    // The corners keep their order round the square, so the quarter gives the leftmost one and the
    // others follow in turn.
    const u32 left = quarter, top = (quarter + 1) & 3, right = (quarter + 2) & 3, bottom = (quarter + 3) & 3;
    ASSERT_EQ(edges.size(), 4u) << angle;
    // The edges run from top to bottom, since scan_polygon_edge ignores those that go upwards. The
    // two on the left fill column 0, the two on the right column 1.
    EXPECT_EQ(edges[0], (std::vector<u32>{0, x[top], y[top], x[left], y[left]})) << angle;
    EXPECT_EQ(edges[1], (std::vector<u32>{0, x[left], y[left], x[bottom], y[bottom]})) << angle;
    EXPECT_EQ(edges[2], (std::vector<u32>{1, x[top], y[top], x[right], y[right]})) << angle;
    EXPECT_EQ(edges[3], (std::vector<u32>{1, x[right], y[right], x[bottom], y[bottom]})) << angle;
  }
}

TEST_F(RotatedImageTest, WhatIsNotDrawn) {
  draw(100, 100, 7091, 0, 0);
  draw(100, 100, 7091, static_cast<u32>(-1), 0);
  EXPECT_TRUE(t.calls().empty()) << "no decoding for a scale of 0 or less";
  decoded = (16u << 16) | 8;
  draw(100, 100, 7091, 16, 0);
  decoded = 0;
  draw(100, 100, 7092, 16, 0);
  // A refused image is reported through empty_hook, with its number as the fourth argument, before
  // any Lock.
  EXPECT_EQ(trace(), (std::vector<std::string>{"decode", "empty_hook", "decode", "empty_hook"}));
  EXPECT_EQ(calls_to("empty_hook")[1].arguments[3], 7092u);
  decoded = 8;
  draw(1000, 100, 7091, 16, 0);
  draw(100, static_cast<u32>(-50), 7091, 16, 0);
  EXPECT_TRUE(calls_to("Lock").empty()) << "shapes outside the view lock nothing";
  // A failing result is negative as a signed number. The surface was never locked then, so Unlock
  // must not be called.
  lock_result = 0x80004005;
  draw(100, 100, 7091, 16, 0);
  EXPECT_EQ(calls_to("Lock").size(), 1u);
  EXPECT_TRUE(calls_to("Unlock").empty());
  EXPECT_TRUE(spans.empty());
}

TEST_F(RotatedImageTest, SpansAreCutToTheViewAndEmptyRowsSkipped) {
  set_clip(t.c, 0, 0, 320, 200);
  decoded = 60;
  draw(300, 5, 7091, 16, 0);
  ASSERT_FALSE(spans.empty());
  EXPECT_EQ(spans.front().row_address, pixels) << "the top corner at y -27: filling starts at row 0";
  for (const Span& s : spans) {
    // The half width is 30, so the left edge is 300 - 30 = 270, while the right edge passes the
    // view and is cut to 320 - 1.
    EXPECT_EQ(s.left, 270u);
    EXPECT_EQ(s.right, 319u);
  }
  // Rows whose left edge is at or right of the right edge are left alone.
  spans.clear();
  // With the scanner stubbed, the table rows written below are the ones the drawing reads.
  stub(L::scan_polygon_edge, "edge");
  set_clip(t.c, 0, 0, 640, 480);
  decoded = 8;
  for (u32 row = 94; row <= 104; ++row) {
    wr32(t.c, L::edge_span_table + 8 * row, 50);
    wr32(t.c, L::edge_span_table + 8 * row + 4, row == 96 ? 50 : row == 97 ? 40 : 60);
  }
  draw(100, 100, 7091, 16, 0);
  // Of the 11 rows from 94 to 104, row 96 has equal bounds and row 97 crossed ones, which leaves
  // 9.
  EXPECT_EQ(spans.size(), 9u);
}

TEST_F(ShellTest, ThePlainDrawingPassesModeZero) {
  stub(L::blit_clipped_to_surface, "blit", [](CpuState& c) { c.eax = 3; });
  // The fourth and fifth arguments, 99 and 5, are dropped, and the blit gets 0 as its fourth.
  EXPECT_EQ(call(L::draw_image_unrotated, {10, 20, 7091, 99, 5}), 3u);
  const StubCall blit = t.calls()[0];
  EXPECT_EQ(blit.arguments[0], 10u);
  EXPECT_EQ(blit.arguments[1], 20u);
  EXPECT_EQ(blit.arguments[2], 7091u);
  EXPECT_EQ(blit.arguments[3], 0u);
}

TEST_F(ShellTest, PicturesKeepAScreenCopyWhenAsked) {
  stub(L::blit_full_screen, "blit_full_screen");
  stub(L::global_alloc_and_lock, "global_alloc_and_lock", [](CpuState& c) { c.eax = 0x21000000; });
  stub(L::copy_screen_to_buffer, "copy_screen_to_buffer", [](CpuState& c) { c.eax = 5; });
  put(t.c, L::saved_screen_buffer, 0);
  EXPECT_EQ(call(L::present_picture_win, {0x54a7d0}), 0u);
  EXPECT_EQ(trace(), (std::vector<std::string>{"blit_full_screen"}));
  EXPECT_EQ(t.calls()[0].arguments[0], 0x54a7d0u);
  EXPECT_EQ(t.calls()[0].arguments[1], 0x54a7d0u);
  EXPECT_EQ(get(t.c, L::saved_screen_buffer), 0u);
  put(t.c, L::keep_screen_copy, 1);
  EXPECT_EQ(call(L::present_picture_win, {0}), 5u);
  // The second call finds the buffer already set and reuses it, so only one allocation of 640 *
  // 480 = 307200 bytes is made.
  EXPECT_EQ(call(L::present_picture_win, {0}), 5u);
  EXPECT_EQ(calls_to("global_alloc_and_lock").size(), 1u);
  EXPECT_EQ(calls_to("global_alloc_and_lock")[0].arguments[0], 307200u);
  EXPECT_EQ(calls_to("copy_screen_to_buffer")[1].arguments[0], 0x21000000u);
}

}  // namespace
}  // namespace kolv::testing
