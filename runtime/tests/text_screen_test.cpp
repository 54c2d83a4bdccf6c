// The text screen's picture: cells at their places, the sixteen colours, the
// glyphs, and the guest memory it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "guest_harness.h"
#include "host/machine_state.h"
#include "host/video/frame_building.h"
#include "host/video/text_screen.h"

namespace recomp {
namespace {

using Cells = std::array<u16, text_screen_cells>;

std::vector<u16> render(const Cells& cells) {
  std::vector<u16> picture(std::size_t{text_picture_width} * text_picture_height, 0xFFFF);
  render_text_cells(cells, picture);
  return picture;
}

u16 pixel(const std::vector<u16>& picture, u32 x, u32 y) { return picture[std::size_t{y} * text_picture_width + x]; }

// The pixels of one cell, row by row.
std::vector<u16> cell_pixels(const std::vector<u16>& picture, u32 row, u32 column) {
  std::vector<u16> out;
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) out.push_back(pixel(picture, column * 8 + x, text_picture_top + row * 8 + y));
  return out;
}

// The index of a fully covered pixel of the glyph.
std::size_t full_ink(u8 code) {
  const std::array<u8, 64>& glyph = text_glyph(code);
  return static_cast<std::size_t>(std::find(glyph.begin(), glyph.end(), 255) - glyph.begin());
}

TEST(TextScreen, TheSixteenColoursOfTheTextModes) {
  const std::pair<u32, u16> expected[] = {
      {0, pack_rgb565(0, 0, 0)},          {1, pack_rgb565(0, 0, 0xAA)},       {6, pack_rgb565(0xAA, 0x55, 0)},
      {7, pack_rgb565(0xAA, 0xAA, 0xAA)}, {8, pack_rgb565(0x55, 0x55, 0x55)}, {12, pack_rgb565(0xFF, 0x55, 0x55)},
      {14, pack_rgb565(0xFF, 0xFF, 0x55)}, {15, pack_rgb565(0xFF, 0xFF, 0xFF)},
  };
  for (const auto& [index, colour] : expected) EXPECT_EQ(text_mode_colours[index], colour) << index;
}

// Every attribute: a space is all background (the high four bits, all
// sixteen of them: no blinking), and a fully covered pixel of "M" is the
// foreground.
TEST(TextScreen, AttributesGiveForegroundAndBackground) {
  const std::size_t ink = full_ink('M');
  ASSERT_LT(ink, 64u);
  for (u32 attribute = 0; attribute < 256; ++attribute) {
    Cells cells{};
    cells[0] = static_cast<u16>(attribute << 8 | ' ');
    cells[1] = static_cast<u16>(attribute << 8 | 'M');
    const std::vector<u16> picture = render(cells);
    const std::vector<u16> space = cell_pixels(picture, 0, 0);
    EXPECT_TRUE(std::all_of(space.begin(), space.end(), [&](u16 p) { return p == text_mode_colours[attribute >> 4]; }))
        << attribute;
    EXPECT_EQ(cell_pixels(picture, 0, 1)[ink], text_mode_colours[attribute & 15]) << attribute;
  }
}

// Cells run row after row, 8 x 8 pixels each, the 400 rows of text between
// two black bands of 40 rows.
TEST(TextScreen, CellsLieAtTheirPlaces) {
  Cells cells{};
  struct Case {
    u32 row, column;
    u8 background;
  };
  const Case cases[] = {{0, 0, 1}, {0, 79, 2}, {49, 0, 3}, {49, 79, 4}, {21, 14, 5}};
  for (const Case& k : cases) cells[k.row * 80 + k.column] = static_cast<u16>(k.background << 12 | ' ');
  const std::vector<u16> picture = render(cells);
  for (const Case& k : cases) {
    const std::vector<u16> pixels = cell_pixels(picture, k.row, k.column);
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [&](u16 p) { return p == text_mode_colours[k.background]; }))
        << k.row << "," << k.column;
  }
  // The neighbours of a coloured cell stay black.
  EXPECT_EQ(pixel(picture, 8, text_picture_top), 0u);
  EXPECT_EQ(pixel(picture, 0, text_picture_top + 8), 0u);
  EXPECT_EQ(text_picture_top, 40u);
  for (const u32 y : {0u, 39u, 440u, 479u})
    for (const u32 x : {0u, 639u}) EXPECT_EQ(pixel(picture, x, y), 0u) << y;
}

TEST(TextScreen, Glyphs) {
  const auto blank = [](u8 code) {
    const std::array<u8, 64>& g = text_glyph(code);
    return std::all_of(g.begin(), g.end(), [](u8 v) { return v == 0; });
  };
  for (const u8 code : {0, 7, 10, 13, 31, 32, 127}) EXPECT_TRUE(blank(code)) << int{code};
  const u8 inked[] = {'A', 'B', '0', '8', 'g', '$', '|', 0xE9};
  for (const u8 code : inked) EXPECT_FALSE(blank(code)) << int{code};
  EXPECT_NE(text_glyph('A'), text_glyph('B'));
  EXPECT_NE(text_glyph('0'), text_glyph('8'));
  EXPECT_EQ(text_glyph(0x80), text_glyph('?'));  // the overlay font has no glyph for it
  // A full stop sits low in the cell, an apostrophe high.
  const auto ink_in_rows = [](u8 code, u32 first, u32 last) {
    u32 sum = 0;
    for (u32 y = first; y <= last; ++y)
      for (u32 x = 0; x < 8; ++x) sum += text_glyph(code)[y * 8 + x];
    return sum;
  };
  EXPECT_EQ(ink_in_rows('.', 0, 3), 0u);
  EXPECT_GT(ink_in_rows('.', 4, 7), 0u);
  EXPECT_GT(ink_in_rows('\'', 0, 3), 0u);
  EXPECT_EQ(ink_in_rows('\'', 5, 7), 0u);
}

TEST(TextScreen, NothingIsShownUntilSet) {
  testing::GuestHarness t;
  EXPECT_TRUE(build_text_screen_picture(t.c).empty());
  EXPECT_FALSE(build_2d_frame(t.c));
}

// The shown screen reads exactly 4000 cells from its address: the word after
// them is never shown, and cells past the top of the guest space come from
// its bottom.
TEST(TextScreen, TheGuestCellsShown) {
  testing::GuestHarness t;
  const u32 base = 0x200000;
  wr16(t.c, base + 2 * 81, 0x2F41);             // row 1, column 1: "A", white on green
  wr16(t.c, base + 2 * text_screen_cells, 0x7020);  // just past the page
  show_text_screen(t.machine, base);
  const std::vector<u16> picture = build_text_screen_picture(t.c);
  Cells cells{};
  cells[81] = 0x2F41;
  EXPECT_EQ(picture, render(cells));

  const u32 top = 0xFFFFFFFEu;
  wr16(t.c, top, 0x1020);
  wr16(t.c, 0, 0x4020);
  show_text_screen(t.machine, top);
  const std::vector<u16> wrapped = build_text_screen_picture(t.c);
  EXPECT_EQ(cell_pixels(wrapped, 0, 0)[0], text_mode_colours[1]);
  EXPECT_EQ(cell_pixels(wrapped, 0, 1)[0], text_mode_colours[4]);
}

// The text screen goes in place of the still picture and the primary, for
// the window and for the captured picture alike.
TEST(TextScreen, ShownInPlaceOfTheGamesPicture) {
  testing::GuestHarness t;
  t.machine.directdraw.video_frame.emplace(std::size_t{640} * 480, u16{0xFFFF});
  const u32 base = 0x200000;
  wr16(t.c, base, 0x4020);  // a red cell in the corner
  show_text_screen(t.machine, base);
  const std::optional<Frame2d> frame = build_2d_frame(t.c);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 640u);
  EXPECT_EQ(frame->height, 480u);
  EXPECT_EQ(frame->pitch, 1280u);
  const u32 corner = text_picture_top * 640;
  EXPECT_EQ(frame->pixels[corner], text_mode_colours[4]);
  EXPECT_EQ(frame->pixels[corner + 8], 0u);
  EXPECT_FALSE(movie_border_rows(t.c));

  const std::optional<RgbFrame> rgb = capture_screen_rgb(t.c);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->width, 640u);
  EXPECT_EQ(rgb->pixels[3 * corner], 172);  // red 0xAA, through 5 bits and back
  EXPECT_EQ(rgb->pixels[3 * corner + 1], 0);
}

}  // namespace
}  // namespace recomp
