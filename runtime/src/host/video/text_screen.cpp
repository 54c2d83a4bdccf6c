/*
 * Turns a screen of 80 x 50 character cells into an RGB565 picture or into lines of text. The
 * cells come from one of two places: the guest address that show_text_screen records, which
 * build_text_screen_picture reads afresh for each picture, or the VGA text page, which
 * dos_text_screen_cells reads for report_dos_text_screen. Glyphs are shrunk from the overlay
 * font's atlas once, on first use, and shared by later pictures.
 */
#include "host/video/text_screen.h"

#include <algorithm>
#include <cstdio>

#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"
#include "base/run_log.h"
#include "host/machine_state.h"
#include "host/overlay/overlay_font.h"
#include "host/video/frame_building.h"

namespace recomp {
namespace {

// The colour text page, and the BIOS data words and byte that place it.
constexpr u32 text_page_address = 0xB8000;
constexpr u32 bios_text_page_start = 0x44E;
constexpr u32 bios_text_last_row = 0x484;

struct Rgb {
  u8 red, green, blue;
};

constexpr std::array<Rgb, 16> text_mode_rgb{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The overlay font's atlas rows 4.5-40.5 (the capitals' tops to below the
// descenders) shrunk to the cell's 8 rows, at the same scale across; each
// pixel the mean coverage of its square of atlas pixels, brightened by half
// so thin strokes stay visible.
constexpr u32 atlas_top_halves = 9;  // in half atlas pixels
constexpr u32 halves_per_pixel = 9;

// Positions are in half atlas pixels, so the step of 4.5 atlas pixels per cell pixel stays a whole
// number. An atlas pixel that is only half inside the square counts in full: y = 0 spans halves 9
// to 18 and reads atlas rows 4 to 8, y = 1 spans 18 to 27 and reads rows 9 to 13.
u8 mean_coverage(const std::vector<u8>& atlas, i64 left_halves, u32 x, u32 y, u32 glyph_x, u32 glyph_width) {
  const i64 x0 = left_halves + i64{x} * halves_per_pixel, x1 = x0 + halves_per_pixel;
  const i64 y0 = atlas_top_halves + i64{y} * halves_per_pixel, y1 = y0 + halves_per_pixel;
  u32 sum = 0, count = 0;
  for (i64 ay = y0 / 2; ay < (y1 + 1) / 2; ++ay) {
    for (i64 ax = x0 / 2; ax < (x1 + 1) / 2; ++ax) {
      ++count;
      // Already counted, so a place outside the glyph weighs as zero coverage. The width check
      // also keeps the neighbouring glyph in the atlas from leaking in.
      if (ax < 0 || ax >= i64{glyph_width} || ay >= i64{overlay_atlas_height}) continue;
      sum += atlas[static_cast<std::size_t>(ay) * overlay_atlas_width + glyph_x + static_cast<u32>(ax)];
    }
  }
  // A mean of 100 becomes 150; from 170 up the result is held at 255, which would otherwise
  // overflow the byte.
  return static_cast<u8>(std::min<u32>(255, sum * 3 / 2 / std::max<u32>(count, 1)));
}

std::array<u8, 64> make_glyph(u8 code) {
  std::array<u8, 64> glyph{};
  if (code < 32 || code == 127) return glyph;
  const OverlayGlyph& source = overlay_glyph(code);
  const std::vector<u8>& atlas = overlay_atlas();
  // The glyph's box centred in the cell.
  const i64 centred = static_cast<i64>(source.width) - i64{text_cell_pixels} * halves_per_pixel / 2;
  // The left edge works out as width - 36 in half atlas pixels. A glyph 20 wide gives -16, so the
  // 36-pixel cell starts 8 pixels before it and ends 8 after it.
  for (u32 y = 0; y < text_cell_pixels; ++y)
    for (u32 x = 0; x < text_cell_pixels; ++x)
      glyph[y * text_cell_pixels + x] = mean_coverage(atlas, centred, x, y, source.atlas_x, source.width);
  return glyph;
}

// Mixes the 8-bit channels before packing, so coverage 0 gives exactly the background and 255
// exactly the foreground. From 0 to 0xAA at coverage 128 the channel is 170 * 128 / 255 = 85.
u16 blend(const Rgb& background, const Rgb& foreground, u32 coverage) {
  const auto mix = [coverage](u8 b, u8 f) { return static_cast<u8>((b * (255 - coverage) + f * coverage) / 255); };
  return pack_rgb565(mix(background.red, foreground.red), mix(background.green, foreground.green),
                     mix(background.blue, foreground.blue));
}

}  // namespace

const std::array<u16, 16> text_mode_colours = [] {
  std::array<u16, 16> colours{};
  for (u32 i = 0; i < 16; ++i) colours[i] = pack_rgb565(text_mode_rgb[i].red, text_mode_rgb[i].green, text_mode_rgb[i].blue);
  return colours;
}();

const std::array<u8, 64>& text_glyph(u8 code) {
  // Built on the first call; the static lives on, so the returned reference stays valid.
  static const std::array<std::array<u8, 64>, 256> glyphs = [] {
    std::array<std::array<u8, 64>, 256> all{};
    for (u32 i = 0; i < 256; ++i) all[i] = make_glyph(static_cast<u8>(i));
    return all;
  }();
  return glyphs[code];
}

void render_text_cells(std::span<const u16, text_screen_cells> cells, std::span<u16> picture) {
  std::fill(picture.begin(), picture.end(), u16{0});
  // Too small a picture stays black instead of being written past its end.
  if (picture.size() < std::size_t{text_picture_width} * text_picture_height) return;
  for (u32 row = 0; row < text_screen_rows; ++row) {
    for (u32 column = 0; column < text_screen_columns; ++column) {
      const u16 cell = cells[row * text_screen_columns + column];
      const std::array<u8, 64>& glyph = text_glyph(static_cast<u8>(cell));
      // Cell 0x1F41 is character 0x41 in colour 15 on colour 1. All four high bits choose the
      // background, so none of them means blinking.
      const Rgb& foreground = text_mode_rgb[(cell >> 8) & 0x0F];
      const Rgb& background = text_mode_rgb[cell >> 12];
      for (u32 y = 0; y < text_cell_pixels; ++y) {
        // Row 1, column 2, y = 0 starts at (40 + 8) * 640 + 16 = 30736.
        u16* out = picture.data() + std::size_t{text_picture_top + row * text_cell_pixels + y} * text_picture_width +
                   column * text_cell_pixels;
        for (u32 x = 0; x < text_cell_pixels; ++x) out[x] = blend(background, foreground, glyph[y * text_cell_pixels + x]);
      }
    }
  }
}

void show_text_screen(MachineState& m, u32 cells) { m.directdraw.text_screen = cells; }

std::vector<u16> build_text_screen_picture(CpuState& c) {
  const std::optional<u32> base = c.machine->directdraw.text_screen;
  if (!base) return {};
  std::array<u16, text_screen_cells> cells;
  for (u32 i = 0; i < text_screen_cells; ++i) cells[i] = rd16(c, *base + 2 * i);
  std::vector<u16> picture(std::size_t{text_picture_width} * text_picture_height);
  render_text_cells(cells, picture);
  return picture;
}

std::optional<std::array<u16, text_screen_cells>> dos_text_screen_cells(CpuState& c) {
  // The BIOS byte holds the number of the last row, so 50 rows are stored as 49.
  if (c.machine->vga.mode != 3 || rd8(c, bios_text_last_row) + 1u != text_screen_rows) return std::nullopt;
  const u32 page = text_page_address + rd16(c, bios_text_page_start);
  std::array<u16, text_screen_cells> cells;
  for (u32 i = 0; i < text_screen_cells; ++i) cells[i] = rd16(c, page + 2 * i);
  return cells;
}

std::vector<std::string> text_screen_lines(std::span<const u16, text_screen_cells> cells) {
  std::vector<std::string> lines;
  for (u32 row = 0; row < text_screen_rows; ++row) {
    std::string line;
    for (u32 column = 0; column < text_screen_columns; ++column) {
      const u8 code = static_cast<u8>(cells[row * text_screen_columns + column]);
      line += code >= 32 && code <= 126 ? static_cast<char>(code) : ' ';
    }
    // On a line of spaces the search gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    if (line.empty() && (lines.empty() || lines.back().empty())) continue;
    lines.push_back(std::move(line));
  }
  // The loop never keeps two blank lines in a row, so removing one is enough.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void report_dos_text_screen(CpuState& c) {
  const auto cells = dos_text_screen_cells(c);
  if (!cells) return;
  const std::vector<std::string> lines = text_screen_lines(*cells);
  if (lines.empty()) return;
  write_run_log_line("the text screen at the end:");
  for (const std::string& line : lines) {
    std::fprintf(stderr, "%s\n", line.c_str());
    write_run_log_line(line.empty() ? line : "  " + line);
  }
  std::fflush(stderr);
}

}  // namespace recomp
