// The text screen's picture: cells at their places, the sixteen colours, the
// glyphs, and the guest memory it reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "child_process.h"
#include "dos_test_support.h"
#include "base/program_paths.h"
#include "base/run_log.h"
#include "guest_harness.h"
#include "host/machine_state.h"
#include "host/vga/vga.h"
#include "host/video/frame_building.h"
#include "host/video/text_screen.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;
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

// The DOS release's text screen: the page at 0xB8000 once the game has set
// mode 3 and loaded the 8 x 8 font, as it does to show its error report.
struct DosTextScreen : ::testing::Test {
  testing::DosHarness t;
  static constexpr u32 page = 0xB8000;

  void write_text(u32 row, u32 column, std::string_view text, u8 attribute = 0x1F) {
    for (const char ch : text) wr16(t.c, page + 2 * (row * 80 + column++), static_cast<u16>(attribute << 8 | u8(ch)));
  }
  // The game's way into its text screen: mode 3, the 8 x 8 font, the
  // alternate print-screen routine.
  void enter_text_screen() {
    EXPECT_EQ(t.interrupt(0x10, 0x0003), "");
    t.c.ebx = 0;
    EXPECT_EQ(t.interrupt(0x10, 0x1112), "");
    t.c.ebx = 0x20;
    EXPECT_EQ(t.interrupt(0x10, 0x1200), "");
  }
};

TEST_F(DosTextScreen, TheFiftyRowScreenIsThePictureInTextMode) {
  EXPECT_EQ(t.interrupt(0x10, 0x0013), "");
  wr8(t.c, 0xA0000, 15);
  ASSERT_TRUE(vga_frame_to_rgb(t.c));
  write_text(3, 0, "left from before");

  // Mode 3 blanks the page; with 25 rows nothing is drawn.
  EXPECT_EQ(t.interrupt(0x10, 0x0003), "");
  EXPECT_EQ(rd16(t.c, page + 2 * 240), 0x0720);
  EXPECT_EQ(rd8(t.c, 0x484), 24);
  EXPECT_FALSE(vga_frame_to_rgb(t.c));
  EXPECT_FALSE(dos_text_screen_cells(t.c));

  enter_text_screen();
  EXPECT_EQ(rd8(t.c, 0x484), 49);
  EXPECT_EQ(rd16(t.c, 0x44A), 80);
  write_text(0, 0, "A");
  write_text(49, 79, "Z", 0x4E);
  Cells cells;
  cells.fill(0x0720);
  cells[0] = 0x1F41;
  cells[text_screen_cells - 1] = 0x4E5A;
  const std::optional<std::vector<u16>> shown = vga_frame_to_rgb(t.c);
  ASSERT_TRUE(shown);
  EXPECT_EQ(*shown, render(cells));
  const std::optional<Frame2d> frame = build_2d_frame(t.c);  // what the window shows
  ASSERT_TRUE(frame);
  EXPECT_EQ(std::vector<u16>(frame->pixels, frame->pixels + 640 * 480), render(cells));

  // The BIOS's page start moves the page.
  wr16(t.c, 0x44E, 0x1000);
  wr16(t.c, page + 0x1000, 0x2F42);
  EXPECT_EQ(dos_text_screen_cells(t.c).value()[0], 0x2F42);

  EXPECT_EQ(t.interrupt(0x10, 0x0013), "");
  EXPECT_FALSE(dos_text_screen_cells(t.c));
}

TEST_F(DosTextScreen, TheTextIsReadAsLines) {
  Cells cells;
  cells.fill(0x0720);
  const auto put = [&](u32 row, u32 column, std::string_view text) {
    for (const char ch : text) cells[row * 80 + column++] = static_cast<u16>(0x4F00 | u8(ch));
  };
  put(2, 3, "Page fault");
  put(5, 0, "at 0x0104A2C3");
  put(6, 70, "   end   ");
  put(9, 0, "\x01\xDB\xB3x");  // codes outside 32-126 are spaces
  EXPECT_THAT(text_screen_lines(cells),
              ::testing::ElementsAre("   Page fault", "", "at 0x0104A2C3", std::string(73, ' ') + "end", "", "   x"));
  cells.fill(0x0720);
  EXPECT_THAT(text_screen_lines(cells), ::testing::IsEmpty());
}

TEST_F(DosTextScreen, EndingOnItTellsItsText) {
  testing::TempFolder temp;
  // The run log is the child's own: the test process opens none.
  const fs::path log_file = temp.path / (log_name_stem() + ".log");
  const auto log_lines = [&] {
    const std::string text = testing::read_file(log_file);
    return text.substr(std::min(text.size(), text.find('\n') + 1));  // without the header
  };
  const testing::ChildResult on_text = testing::run_in_child(temp.path, [&] {
    open_run_log("Kolv", "test", temp.path, nullptr);
    enter_text_screen();
    write_text(10, 2, "Division by zero");
    write_text(12, 2, "Press a key");
    t.interrupt(0x21, 0x4C01);
    return 99;
  });
  EXPECT_EQ(on_text.exit_code, 1);
  EXPECT_EQ(on_text.err, "  Division by zero\n\n  Press a key\n");
  EXPECT_EQ(on_text.out, "the game exited with code 1\n");
  EXPECT_EQ(log_lines(), "the text screen at the end:\n    Division by zero\n\n    Press a key\n");
  fs::remove(log_file);

  // In a graphics mode, in the 25 rows of the program's start, or on a blank
  // screen, nothing is told.
  const std::function<void()> others[] = {
      [&] { t.interrupt(0x10, 0x0013); },
      [&] { write_text(10, 2, "Division by zero"); },
      [&] { enter_text_screen(); },
  };
  for (const auto& set_up : others) {
    const testing::ChildResult other = testing::run_in_child(temp.path, [&] {
      open_run_log("Kolv", "test", temp.path, nullptr);
      set_up();
      t.interrupt(0x21, 0x4C00);
      return 99;
    });
    EXPECT_EQ(other.exit_code, 0);
    EXPECT_EQ(other.err, "");
    EXPECT_EQ(log_lines(), "");
  }
}

}  // namespace
}  // namespace recomp
