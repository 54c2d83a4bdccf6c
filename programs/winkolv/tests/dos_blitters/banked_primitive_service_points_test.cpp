// The service points of the banked page's copy, fills, lines and map
// overview copy: each pass of a block, pixel or row loop passes one.
#include <cstddef>
#include <string>

#include "banked_page_fixture.h"

namespace kolv {
namespace {

using L = Dos;
namespace kept = recomp::testing::kept_registers;

// Each test loads the registers, has count_run count the service points of one routine, and
// compares them with the passes its loops should make.
class BankedPrimitiveServicePoints : public BankedPrimitivesPage {
 public:
  // The registers must be set before the call. Earlier calls are forgotten so that calls_of
  // reports this run alone, which the rectangle test needs for each height.
  std::size_t count_run(recomp::Routine r) {
    t.forget_calls();
    t.count_service_points();
    run(r);
    const std::size_t n = t.service_points();
    t.stop_counting_service_points();
    return n;
  }
  // A loop of `passes` passes turns back one time fewer.
  static void expect_passes(std::size_t n, std::size_t passes) {
    // The one is added on the left because passes - 1 would wrap for 0 passes. With 0 the two
    // checks together demand exactly 0 service points.
    EXPECT_GE(n + 1, passes);
    EXPECT_LE(n, passes);
  }
};

TEST_F(BankedPrimitiveServicePoints, ThePageCopyPassesOnePerKilobyteBlock) {
  // 640 x 480 is 307200 bytes, or 300 blocks; 640 x 400 is 256000 bytes, or 250 blocks.
  for (const auto& [lines400, blocks] : {std::pair<u8, std::size_t>{0, 300}, {1, 250}}) {
    SCOPED_TRACE(+lines400);
    window(0, 0, lines400);
    t.c.eax = L::page_copy_buffer;
    expect_passes(count_run(L::blit_to_banked_svga), blocks);
  }
}

TEST_F(BankedPrimitiveServicePoints, FillsPassOnePerPixelOrRow) {
  struct Case {
    const char* what;
    recomp::Routine routine;
    i32 x, y, count;
    std::size_t passes;
  };
  // Row 102 starts at page offset 0xFF00, so its first bank ends with column 255. A single pixel
  // at column 250 stays before that boundary, yet the row table still marks the row as split.
  const Case cases[] = {
      {"a column of 1", L::fill_column_svga, 300, 10, 1, 1},
      {"a column of 5 across a bank", L::fill_column_svga, 300, 100, 5, 5},
      {"a column of 200", L::fill_column_svga, 7, 50, 200, 200},
      {"a column cut at the bottom: 3 drawn", L::fill_column_svga, 7, 477, 9, 3},
      {"a column wholly above", L::fill_column_svga, 7, -3, 3, 0},
      {"a row across a bank, 1 pixel", L::fill_row_svga, 250, 102, 1, 1},
      {"a row across a bank, 10 pixels", L::fill_row_svga, 250, 102, 10, 10},
      {"the whole row across a bank", L::fill_row_svga, 0, 102, 640, 640},
      {"a row across a bank, cut at the right", L::fill_row_svga, 630, 102, 40, 10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A negative coordinate arrives as a 16-bit word with a clear upper half: -3 is 0x0000FFFD.
    t.c.eax = static_cast<u16>(k.x), t.c.ebx = static_cast<u16>(k.y);
    t.c.ecx = static_cast<u16>(k.count), t.c.edx = 0x09;
    expect_passes(count_run(k.routine), k.passes);
  }
}

TEST_F(BankedPrimitiveServicePoints, TheRectanglePassesOnePerRow) {
  stub(L::fill_row_svga, {.body = {}, .kept = kept::all});
  for (const u16 height : {1, 2, 7, 100}) {
    SCOPED_TRACE(height);
    // EDX is the last row, itself included: height 7 gives rows 10 to 16.
    t.c.eax = 5, t.c.ebx = 10, t.c.ecx = 40, t.c.edx = 10u + height - 1, t.c.ebp = 0x61;
    expect_passes(count_run(L::fill_rectangle_svga_rows), height);
    EXPECT_EQ(calls_of(L::fill_row_svga).size(), height);
  }
}

TEST_F(BankedPrimitiveServicePoints, LinesPassOnePerPixel) {
  struct Case {
    i32 x0, y0, x1, y1;
    std::size_t pixels;
  };
  // The pixel count is the larger of the two differences: (10, 10) to (110, 40) gives 100, not 30.
  const Case cases[] = {
      {0, 0, 1, 0, 1},      {0, 0, 3, 0, 3},       {10, 10, 110, 40, 100}, {10, 10, 20, 90, 80},
      {300, 105, 301, 99, 6}, {250, 102, 262, 102, 12}, {600, 5, 0, 400, 600},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.x0) + "," + std::to_string(k.y0) + " to " + std::to_string(k.x1) + "," +
                 std::to_string(k.y1));
    t.c.eax = static_cast<u16>(k.x0), t.c.ebx = static_cast<u16>(k.y0);
    t.c.ecx = static_cast<u16>(k.x1), t.c.edx = static_cast<u16>(k.y1), t.c.ebp = 0x2C;
    expect_passes(count_run(L::draw_line_svga), k.pixels);
  }
  // A single point is plotted without a loop.
  t.c.eax = 5, t.c.ebx = 5, t.c.ecx = 5, t.c.edx = 5, t.c.ebp = 0x2C;
  EXPECT_EQ(count_run(L::draw_line_svga), 0u);
}

TEST_F(BankedPrimitiveServicePoints, TheOverviewCopyPassesOnePerRowAndPerDwordOfARowAtABankEnd) {
  constexpr u32 dwords = 128 / 8, rows = 128 / 2;
  put(L::map_tile_columns, u16{128});
  put(L::map_tile_rows, u16{128});
  put(L::map_overview_image, 0x3400000u);
  struct Case {
    i32 left, top;
    u16 x, y;
  };
  for (const Case k : {Case{0, 0, 0, 0}, Case{0, 0, 240, 100}, Case{0, 0, 0, 100}, Case{64, 48, 448, 336}}) {
    SCOPED_TRACE(std::to_string(k.x) + ", " + std::to_string(k.y));
    window(k.left, k.top);
    // From (240, 100) only row 2, at 0xFFF0, adds a dword loop, so the range 63 to 64 becomes 78
    // to 80.
    std::size_t low = rows - 1, high = rows;
    for (u32 r = 0; r < rows; ++r) {
      const u32 start = (static_cast<u32>(k.y + k.top) + r) * 640 + static_cast<u32>(k.x + k.left);
      // The condition asks for room for a whole 640-byte row step, not just the 64 picture bytes.
      // From (0, 100) row 2 starts at 0xFF00 and counts, though its picture bytes end at 0xFF3F.
      if ((start & 0xFFFF) + 640 > 0xFFFF) low += dwords - 1, high += dwords;
    }
    t.c.eax = k.x, t.c.ebx = k.y;
    const std::size_t n = count_run(L::draw_map_overview_svga);
    EXPECT_GE(n, low);
    EXPECT_LE(n, high);
  }
}

}  // namespace
}  // namespace kolv
