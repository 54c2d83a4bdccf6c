// The overlay font: an anti-aliased proportional face kept as a coverage
// atlas 42 rows high, three times the size it is drawn at, and a table of one
// glyph record per character code 32-126 and 160-255. The menu bar and the
// dialog view draw their texts with it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct HostVideo;

// One glyph; all sizes in atlas pixels.
struct OverlayGlyph {
  u32 code;
  u32 atlas_x;
  u32 width;
  i32 x_offset;
  u32 advance;
};

inline constexpr std::size_t overlay_glyph_count = 191;
inline constexpr u32 overlay_atlas_height = 42;

extern const u32 overlay_atlas_width;
extern const OverlayGlyph overlay_glyphs[overlay_glyph_count];
// The atlas's coverage bytes run-length coded, row by row: 0 n and 255 n
// stand for n bytes of 0 or 255, any other byte for itself.
extern const u8 overlay_atlas_runs[];
extern const std::size_t overlay_atlas_runs_size;

// The glyph of a character; a character without one has the glyph of "?".
const OverlayGlyph& overlay_glyph(u32 code);

// The atlas's coverage bytes, row by row, decoded on first use.
const std::vector<u8>& overlay_atlas();

// The Unicode code points of UTF-8 text; a malformed sequence gives U+FFFD
// for its first byte and decoding goes on after it.
std::vector<u32> decode_utf8(std::string_view text);

// The width of a text in the 640 x 480 picture: the sum of its advances / 3.
float overlay_text_width(std::string_view text);

// Draws the text with its pen starting at (x, y) in the renderer's current
// draw colour. The font's texture is made on first use and kept in the
// record; when it can't be made nothing is drawn, and the next call tries
// again.
void draw_overlay_text(HostVideo& video, std::string_view text, float x, float y);

}  // namespace recomp
