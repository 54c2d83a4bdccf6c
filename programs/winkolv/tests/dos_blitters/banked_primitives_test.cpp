// The high-resolution driver on the banked SVGA pages: the page copy, the
// points, runs, rectangles and lines, and the map overview copy, each
// against a megabyte of video memory behind the bank switch.
#include <set>
#include <utility>
#include <vector>

#include "banked_page_fixture.h"

namespace kolv {
namespace {

using L = Dos;
using Pixels = std::vector<std::pair<u32, u32>>;
namespace kept = recomp::testing::kept_registers;

// ------------------------------------------------------------ the page copy

class BankedPageCopy : public BankedPrimitivesPage {};

TEST_F(BankedPageCopy, CopiesTheShownPageOntoTheDrawingPageThroughTheBuffer) {
  struct Case {
    u8 lines400;
    u32 draw_bank, bytes;
  };
  // Only the value 1 selects 400 lines; 0 and 2 both copy 480. The 256000 bytes of a 400-line page
  // fit in 4 banks and the 307200 bytes of a 480-line page need 5, hence the drawing banks.
  for (const Case k : {Case{1, 4, 256000}, Case{0, 5, 307200}, Case{2, 5, 307200}}) {
    SCOPED_TRACE(+k.lines400);
    // A fresh machine for each case, so that neither video memory nor the recorded bank requests
    // carry over.
    BankedPrimitivesPage p;
    p.window(0, 0, k.lines400);
    p.pages(k.draw_bank, 0);
    // The shown page from bank 0 up to the drawing page's first bank.
    const u32 pages_bytes = k.draw_bank * BankedPrimitivesPage::bank_bytes;
    // The values run from 1 to 200 and so never equal the marker 0xEE (238). Without the o / 251
    // term the pattern would repeat every 200 bytes.
    const auto shown = [](u32 o) { return static_cast<u8>(1 + (o * 7 + o / 251) % 200); };
    for (u32 o = 0; o < pages_bytes; ++o) {
      // Writing straight into video memory works here because no bank is mapped yet. Once one is,
      // the next flush would overwrite that bank with the window's contents.
      p.page_byte(0, o) = shown(o);
      p.page_byte(k.draw_bank, o) = 0xEE;
    }
    p.t.poison_registers();
    p.t.c.eax = L::page_copy_buffer;
    p.run_keeping(L::blit_to_banked_svga, kept::ebx | kept::edx | kept::ebp);
    // The blocks written last are still in the window; without the flush they would be missing
    // from video memory.
    p.flush();
    u32 copied = 0;
    // The count stops at the first marker byte, so a gap in the copy shows as a short count and an
    // overrun as a long one. The 400-line case leaves 262144 - 256000 = 6144 marker bytes.
    for (u32 o = 0; o < pages_bytes; ++o) {
      if (p.page_byte(k.draw_bank, o) == 0xEE) break;
      ASSERT_EQ(p.page_byte(k.draw_bank, o), p.page_byte(0, o)) << o;
      ++copied;
    }
    EXPECT_EQ(copied, k.bytes);
    for (u32 o = 0; o < pages_bytes; ++o)
      ASSERT_EQ(p.page_byte(0, o), shown(o)) << "the shown page is unchanged";
    EXPECT_EQ(p.get(L::draw_page_bank), k.draw_bank);
    EXPECT_EQ(p.get(L::shown_page_bank), 0u);
    // Each kilobyte passes through the same buffer, so after 480 lines it holds page offsets
    // 306176 to 307199.
    for (u32 i = 0; i < 1024; ++i)
      ASSERT_EQ(p.byte(L::page_copy_buffer + i), p.page_byte(0, k.bytes - 1024 + i)) << "the page's last kilobyte";

    // Two switches per kilobyte, the shown page's bank first; the bank moves
    // on after every 64 blocks.
    const std::vector<u32> requests = p.bank_requests();
    ASSERT_EQ(requests.size(), 2 * k.bytes / 1024);
    // Block 64 is the first at offset 65536, so it reads from bank 1 and, with the drawing page at
    // bank 5, writes to bank 6.
    for (u32 block = 0; block < k.bytes / 1024; ++block) {
      ASSERT_EQ(requests[2 * block], block / 64) << block;
      ASSERT_EQ(requests[2 * block + 1], k.draw_bank + block / 64) << block;
    }
  }
}

// ------------------------------------------------------------------ points

class BankedPoints : public BankedPrimitivesPage {};

TEST_F(BankedPoints, ReadBackWhatWasPlottedOnEitherSideOfABankBoundary) {
  struct Case {
    i32 left, top;
    u16 x, y;
    u32 bank;  // of the drawing page's bank 5
  };
  // The bank follows from the page offset: (639, 479) is at 479 * 640 + 639 = 307199, four whole
  // banks into the page, so bank 9.
  const Case cases[] = {
      {0, 0, 10, 10, 5},
      {0, 0, 255, 102, 5},    // the last byte before the boundary in row 102
      {0, 0, 256, 102, 6},    // the row's window address carries: the next bank
      {0, 0, 639, 479, 9},
      {64, 48, 192, 54, 6},   // the window's origin is added: screen (256, 102)
      {64, 48, 0xFFFF, 0, 5}, // a negative x, sign-extended: screen (63, 48)
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << ", " << k.y);
    BankedPrimitivesPage p;
    p.window(k.left, k.top);
    p.t.poison_registers();
    // The upper halves of EAX and EBX hold junk that must not reach the address, and only DL,
    // 0x44, is the colour.
    p.t.c.eax = 0xABCD0000u | k.x, p.t.c.ebx = 0x12340000u | k.y, p.t.c.edx = 0x77665544u;
    p.run_keeping(L::plot_point_svga, kept::ecx | kept::esi | kept::ebp);
    EXPECT_EQ(p.bank_requests(), std::vector<u32>{k.bank});
    // The same sum as the routine must make: 0xFFFF is taken as -1, and -1 + 64 gives column 63.
    const u32 sx = static_cast<u32>(static_cast<i16>(k.x) + k.left), sy = k.y + static_cast<u32>(k.top);
    EXPECT_EQ(p.drawn(), (Pixels{{sx, sy}}));
    EXPECT_EQ(p.screen(sx, sy), 0x44);

    p.t.poison_registers();
    // DL goes in as 0, so the 0x44 expected below can only come from the screen. The pixel is
    // still in the window, since a flush leaves the bank mapped.
    p.t.c.eax = k.x, p.t.c.ebx = k.y, p.t.c.edx = 0x99887700u;
    p.run_keeping(L::read_point_svga, kept::ecx | kept::esi | kept::ebp);
    EXPECT_EQ(p.t.c.edx, 0x99887744u) << "DL only";
  }
}

TEST_F(BankedPoints, TheTwoByTwoBlockPlotsItsCornersInOrder) {
  stub(L::plot_point_svga, keeping(kept::ecx | kept::esi | kept::ebp));
  t.poison_registers();
  t.c.eax = 20, t.c.ebx = 30, t.c.edx = 0x5A;
  run_keeping(L::plot_block_2x2_svga, kept::ecx | kept::esi | kept::ebp);
  std::vector<std::vector<u32>> seen;
  for (const auto& call : calls_of(L::plot_point_svga)) seen.push_back({call.eax, call.ebx, call.edx & 0xFF});
  EXPECT_EQ(seen, (std::vector<std::vector<u32>>{{20, 30, 0x5A}, {21, 30, 0x5A}, {21, 31, 0x5A}, {20, 31, 0x5A}}));
}

// ------------------------------------------------------------------- fills

class BankedFills : public BankedPrimitivesPage {
 public:
  // Both ends are included, and the pixels come in the order in which drawn() lists them, so the
  // two can be compared without sorting.
  static Pixels row(u32 y, u32 from, u32 to) {
    Pixels out;
    for (u32 x = from; x <= to; ++x) out.emplace_back(x, y);
    return out;
  }
  // Ascending rows are also drawn()'s order, because it scans the page by offset.
  static Pixels column(u32 x, u32 from, u32 to) {
    Pixels out;
    for (u32 y = from; y <= to; ++y) out.emplace_back(x, y);
    return out;
  }
  // Coordinates and count go in as 16-bit words, so a count of -5 is 0xFFFB and must be read as
  // signed. The colour is DL, 9, and the fill has to give back every register unchanged.
  void fill(recomp::Routine r, i32 x, i32 y, i32 count) {
    t.poison_registers();
    t.c.eax = 0x11110000u | static_cast<u16>(x), t.c.ebx = static_cast<u16>(y);
    t.c.ecx = static_cast<u16>(count), t.c.edx = 0x33333309u;
    run_keeping(r, kept::all);
  }
};

TEST_F(BankedFills, RowsAreClippedToTheRightAndBottomAndStartAtColumnZero) {
  struct Case {
    const char* what;
    i32 x, y, count;
    Pixels pixels;
  };
  // A clipped start shortens the count: 15 pixels from column -10 reach column 4, so 5 are left.
  // With 10 pixels the last is column -1 and nothing is left.
  const Case cases[] = {
      {"left part cut", -10, 5, 15, row(5, 0, 4)},
      {"wholly left", -10, 5, 10, {}},
      {"right part cut", 630, 5, 20, row(5, 630, 639)},
      {"from the right edge", 640, 5, 3, {}},
      {"last row", 0, 479, 2, row(479, 0, 1)},
      {"bottom row", 0, 480, 2, {}},
      {"negative row", 0, -1, 2, {}},
      {"no count", 3, 3, 0, {}},
      {"negative count", 3, 3, -5, {}},
      {"odd count in words", 1, 101, 7, row(101, 1, 7)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    BankedFills p;
    p.fill(L::fill_row_svga, k.x, k.y, k.count);
    EXPECT_EQ(p.drawn(), k.pixels);
    // A fill that is clipped away entirely must return before it touches the bank.
    EXPECT_EQ(p.bank_requests().empty(), k.pixels.empty()) << "nothing drawn, no bank set";
  }
}

TEST_F(BankedFills, ARowThatCrossesABankGoesOnInTheNextBank) {
  fill(L::fill_row_svga, 250, 102, 10);
  EXPECT_EQ(drawn(), row(102, 250, 259));
  EXPECT_EQ(bank_requests(), (std::vector<u32>{5, 6})) << "6 bytes up to 0xAFFFF, 4 from 0xA0000";

  // A row in one bank is filled without a bank step, with the window's origin.
  BankedFills q;
  q.window(64, 48);
  q.clip(512, 384);
  // The clip works on window coordinates, before the origin is added: columns 500 to 519 are cut
  // at 512, which leaves 12 pixels. The origin then moves them to screen columns 564 to 575 of row
  // 101, the last row wholly in the first bank.
  q.fill(L::fill_row_svga, 500, 53, 20);
  EXPECT_EQ(q.drawn(), row(101, 564, 575));
  EXPECT_EQ(q.bank_requests(), std::vector<u32>{5});
}

TEST_F(BankedFills, ColumnsAreClippedAndCrossBanksAtTheRightByte) {
  struct Case {
    const char* what;
    i32 x, y, count;
    Pixels pixels;
    std::vector<u32> banks;
  };
  // In column 300 row 101 is at offset 64940 and row 102 at 65580, so the bank changes between
  // them. The exact lists also show that rows within one bank ask for it only once.
  const Case cases[] = {
      {"across a bank", 300, 100, 5, column(300, 100, 104), {5, 6}},
      {"top cut", 7, -3, 5, column(7, 0, 1), {5}},
      {"wholly above", 7, -3, 3, {}, {}},
      {"bottom cut", 7, 477, 9, column(7, 477, 479), {9}},
      {"right of the clip", 640, 0, 4, {}, {}},
      {"negative column", -1, 0, 4, {}, {}},
      {"no count", 7, 7, 0, {}, {}},
      {"negative count", 7, 7, -1, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    BankedFills p;
    p.fill(L::fill_column_svga, k.x, k.y, k.count);
    EXPECT_EQ(p.drawn(), k.pixels);
    EXPECT_EQ(p.bank_requests(), k.banks);
  }
}

TEST_F(BankedFills, RectanglesTakeTheirCornersInEitherOrder) {
  struct Case {
    u16 ax, bx, cx, dx;
  };
  // The third case exchanges the rows but not the columns, so each axis has to be put in order by
  // itself. Both corners belong to the rectangle: 4 columns by 3 rows.
  for (const Case k : {Case{10, 20, 13, 22}, Case{13, 22, 10, 20}, Case{10, 22, 13, 20}}) {
    BankedFills p;
    p.t.poison_registers();
    // This entry takes the colour in ESI, whereas the rows entry takes it in EBP.
    p.t.c.eax = k.ax, p.t.c.ebx = k.bx, p.t.c.ecx = k.cx, p.t.c.edx = k.dx, p.t.c.esi = 0x4D;
    p.run_keeping(L::fill_rectangle_svga, kept::esi | kept::edi | kept::ebp);
    Pixels expected;
    for (u32 y = 20; y <= 22; ++y)
      for (u32 x = 10; x <= 13; ++x) expected.emplace_back(x, y);
    EXPECT_EQ(p.drawn(), expected);
    EXPECT_EQ(p.screen(10, 20), 0x4D);
  }
}

TEST_F(BankedFills, TheRowsEntryFillsOneRowAtATimeWithTheColourInEbp) {
  // Rows from the clip's bottom on still go to the row fill, which skips them.
  stub(L::fill_row_svga, keeping(kept::all));
  clip(640, 200);
  t.poison_registers();
  // Left and right are both column 5, so the count passed on is 5 - 5 + 1 = 1. Rows 200 and 201
  // lie below the clip.
  t.c.eax = 5, t.c.ebx = 199, t.c.ecx = 5, t.c.edx = 201, t.c.ebp = 0x61;
  run_keeping(L::fill_rectangle_svga_rows, kept::esi | kept::edi);
  std::vector<std::vector<u32>> rows;
  for (const auto& call : calls_of(L::fill_row_svga))
    rows.push_back({call.eax & 0xFFFF, call.ebx & 0xFFFF, call.ecx & 0xFFFF, call.edx & 0xFF});
  EXPECT_EQ(rows, (std::vector<std::vector<u32>>{{5, 199, 1, 0x61}, {5, 200, 1, 0x61}, {5, 201, 1, 0x61}}));
}

TEST_F(BankedFills, ARectangleOfOnePixelFillsThatPixel) {
  // Column 600 of row 102 is at offset 65880, past the boundary at 65536, so the pixel belongs to
  // the page's second bank.
  t.c.eax = 600, t.c.ebx = 102, t.c.ecx = 600, t.c.edx = 102, t.c.esi = 0x4E;
  run(L::fill_rectangle_svga);
  EXPECT_EQ(drawn(), (Pixels{{600, 102}}));
}

// ------------------------------------------------------------------- lines

class BankedLines : public BankedPrimitivesPage {
 public:
  void line(i32 x0, i32 y0, i32 x1, i32 y1) {
    t.poison_registers();
    t.c.eax = static_cast<u16>(x0), t.c.ebx = static_cast<u16>(y0);
    t.c.ecx = static_cast<u16>(x1), t.c.edx = static_cast<u16>(y1), t.c.ebp = 0x2C;
    run(L::draw_line_svga);
  }
};

TEST_F(BankedLines, StartAtTheFirstEndAndStopOnePixelShortOfTheSecond) {
  struct Case {
    i32 x0, y0, x1, y1;
    Pixels pixels;
  };
  // A line has as many pixels as the larger of its two differences. When the first end lies to the
  // right the ends are exchanged, so the pixel left out is the right-hand end; an upright line
  // keeps its order and leaves out its second end.
  const Case cases[] = {
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}}},
      {3, 0, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},  // drawn from the left end
      {5, 5, 5, 5, {{5, 5}}},                    // one point
      {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
      {0, 0, 1, 4, {{0, 0}, {0, 1}, {0, 2}, {1, 3}}},  // steep
      {0, 4, 4, 2, {{0, 4}, {1, 4}, {2, 3}, {3, 3}}},  // rising
      {4, 2, 0, 4, {{0, 4}, {1, 4}, {2, 3}, {3, 3}}},  // the same, ends exchanged
      {2, 9, 2, 5, {{2, 6}, {2, 7}, {2, 8}, {2, 9}}},  // upright, drawn upwards from the lower end
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1);
    BankedLines p;
    p.line(k.x0, k.y0, k.x1, k.y1);
    // All cases lie within rows 0 to 9, so 12 rows are enough to scan.
    Pixels got = p.drawn(12);
    // drawn() goes by row and the table by drawing order, so both are sorted to compare which
    // pixels are set.
    std::sort(got.begin(), got.end());
    Pixels expected = k.pixels;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(p.screen(k.pixels.front().first, k.pixels.front().second), 0x2C);
  }
}

TEST_F(BankedLines, StepBanksForwardAndBackAcrossARowThatCrossesOne) {
  // Column 300 of row 102 lies in the drawing page's second bank.
  line(300, 100, 300, 105);
  EXPECT_EQ(drawn(), BankedFills::column(300, 100, 104));
  EXPECT_EQ(bank_requests(), (std::vector<u32>{5, 6}));

  BankedLines up;
  // Rows 105 to 102 of this column are in bank 6 and rows 101 and 100 in bank 5, so the climb asks
  // for 6 and then 5.
  up.line(300, 105, 301, 99);  // steep, rising: from row 105 up to row 100
  Pixels got = up.drawn();
  EXPECT_EQ(got.size(), 6u);
  EXPECT_EQ(got.front(), (std::pair<u32, u32>{301, 100})) << "the last pixel, before the bank's start";
  EXPECT_EQ(up.bank_requests(), (std::vector<u32>{6, 5}));

  // Along row 102: the byte after 0xAFFFF goes to 0xA0000 of the next bank.
  BankedLines along;
  along.line(250, 102, 262, 102);
  EXPECT_EQ(along.drawn(), BankedFills::row(102, 250, 261));
  EXPECT_EQ(along.bank_requests(), (std::vector<u32>{5, 6}));
}

// ------------------------------------------------------------ map overview

class BankedMapOverview : public BankedPrimitivesPage {
 public:
  static constexpr u32 picture = 0x3400000;
  // The values run from 1 to 250, so no picture pixel can pass for the empty screen. Each row is
  // shifted by 3 against the one above, so a copy that slips by a row shows.
  static u8 pixel(u32 i, u32 j) { return static_cast<u8>(1 + (i + 3 * j) % 250); }
  // Writes 64 rows of 64 bytes whatever the map's size; a smaller map's picture is read from the
  // same bytes with shorter rows.
  void map(u16 width, u16 height) {
    put(L::map_tile_columns, width);
    put(L::map_tile_rows, height);
    put(L::map_overview_image, picture);
    for (u32 j = 0; j < 64; ++j)
      for (u32 i = 0; i < 64; ++i) set_byte(picture + 64 * j + i, pixel(i, j));
  }
  // Expects the 64 x 64 picture at screen (sx, sy) and nothing else.
  void expect_picture_at(u32 sx, u32 sy) {
    // The last rows copied may still be only in the window.
    flush();
    u32 others = 0;
    for (u32 y = 0; y < 480; ++y)
      for (u32 x = 0; x < 640; ++x) {
        const u8 v = page_byte(get(L::draw_page_bank), y * svga_row_bytes + x);
        if (x >= sx && x < sx + 64 && y >= sy && y < sy + 64)
          ASSERT_EQ(v, pixel(x - sx, y - sy)) << x << ", " << y;
        else if (v != 0)
          ++others;
      }
    EXPECT_EQ(others, 0u);
  }
};

TEST_F(BankedMapOverview, CopiesThePictureRowByRowAcrossBanks) {
  struct Case {
    i32 left, top;
    u16 x, y;
    u32 sx, sy;
    std::vector<u32> banks;
  };
  const Case cases[] = {
      // Row 2 starts at 0xFFF0: 4 dwords at the bank's end, 12 in the next.
      {0, 0, 240, 100, 240, 100, {5, 6}},
      // Row 2 starts at 0xFF00 and stays; the skip to row 3 carries.
      {0, 0, 0, 100, 0, 100, {5, 6}},
      {64, 48, 0, 0, 64, 48, {5, 6}},
      {64, 48, 448, 336, 512, 384, {8, 9}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.sx << ", " << k.sy);
    BankedMapOverview p;
    p.window(k.left, k.top);
    p.map(128, 128);
    p.t.poison_registers();
    // The upper halves are set to check that only AX and BX are used as the position.
    p.t.c.eax = 0xFFFF0000u | k.x, p.t.c.ebx = 0xFFFF0000u | k.y;
    p.run_keeping(L::draw_map_overview_svga, kept::ebp);
    p.expect_picture_at(k.sx, k.sy);
    EXPECT_EQ(p.bank_requests(), k.banks);
  }
}

TEST_F(BankedMapOverview, AMapLargerThanTheBuilderAllowsCopiesItsSixtyFourSquare) {
  // Half of 1024 tiles would be 512 pixels a side; the copy must stop at 64.
  map(1024, 1024);
  t.c.eax = 8, t.c.ebx = 8;
  run(L::draw_map_overview_svga);
  expect_picture_at(8, 8);

  BankedMapOverview small;
  // 64 x 32 tiles give a picture of 32 x 16 pixels, so column 32 and row 16 stay empty. Its second
  // row starts at byte 32, not 64, which is why the bytes are compared directly and not through
  // pixel().
  small.map(64, 32);
  small.t.c.eax = 0, small.t.c.ebx = 0;
  small.run(L::draw_map_overview_svga);
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(small.screen(i, 0), small.byte(picture + i)) << i;
  EXPECT_EQ(small.screen(32, 0), 0);
  EXPECT_EQ(small.screen(0, 1), small.byte(picture + 32)) << "picture rows follow each other";
  EXPECT_EQ(small.screen(0, 16), 0);
}

}  // namespace
}  // namespace kolv
