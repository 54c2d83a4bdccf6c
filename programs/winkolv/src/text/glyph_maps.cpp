// The glyph maps. In the game's code each map compares the code with its
// codes one after another; here each is a table of 256 entries built from its
// rows at compile time.
#include "text/glyph_maps.h"

#include <array>

#include "text/glyph_rows.h"

namespace kolv {
namespace {

using glyph_rows::GlyphRow;

// Answers a character code with a glyph number, raise and advance by a single table index.
// glyph_map spreads a font's rows over such a table at compile time, glyph_maps pairs the DOS and
// Windows tables, and look_up_glyph picks the one for release L. The map functions only bind a
// font to that lookup. Results go to registers and to two variables shared by all the maps, so
// they must be read before the next lookup.
struct GlyphMap {
  std::array<u16, 256> glyph{};  // 0: the code doesn't match
  std::array<u8, 256> raise{};
  std::array<u8, 256> width{};  // the advance less the starting value
  u8 start = 0;                 // the advance a map reports on no match
};

// Codes without a row keep glyph 0, which the lookup takes as no match. The codes in one map
// should be distinct, as a later row overwrites an earlier one.
template <std::size_t N>
constexpr GlyphMap glyph_map(const GlyphRow (&rows)[N], u8 start) {
  GlyphMap map;
  map.start = start;
  for (const GlyphRow& row : rows) {
    map.glyph[row.code] = row.glyph;
    map.raise[row.code] = row.raise;
    // Stored relative to the start, which the lookup adds back: an advance of 9 with start 3 is
    // kept as 6.
    map.width[row.code] = static_cast<u8>(row.advance - start);
  }
  return map;
}

// Both releases' tables of one map.
struct GlyphMapPair {
  GlyphMap dos, windows;
};

template <std::size_t D, std::size_t W>
constexpr GlyphMapPair glyph_maps(const GlyphRow (&dos)[D], const GlyphRow (&windows)[W], u8 start) {
  return {glyph_map(dos, start), glyph_map(windows, start)};
}

constexpr GlyphMapPair font2_map = glyph_maps(glyph_rows::font2_dos, glyph_rows::font2_windows, 0);
constexpr GlyphMapPair font1_map = glyph_maps(glyph_rows::font1_dos, glyph_rows::font1_windows, 0);
// The last argument is the advance reported for a code without a glyph: 1 here, 3 for the large
// and medium fonts, 0 for the rest.
constexpr GlyphMapPair font1_alternate_map =
    glyph_maps(glyph_rows::font1_alternate_dos, glyph_rows::font1_alternate_windows, 1);
constexpr GlyphMapPair frontend_map = glyph_maps(glyph_rows::frontend_dos, glyph_rows::frontend_windows, 0);
constexpr GlyphMapPair frontend_alternate_map =
    glyph_maps(glyph_rows::frontend_alternate_dos, glyph_rows::frontend_alternate_windows, 0);
constexpr GlyphMapPair large_font_map = glyph_maps(glyph_rows::large_font_dos, glyph_rows::large_font_windows, 3);
constexpr GlyphMapPair medium_font_map = glyph_maps(glyph_rows::medium_font_dos, glyph_rows::medium_font_windows, 3);

template <class L>
void look_up_glyph(CpuState& c, recomp::Routine self, const GlyphMapPair& maps) {
  recomp::function_entry(c, self);
  const GlyphMap& map = L::is_dos ? maps.dos : maps.windows;
  const u8 code = recomp::dl(c);
  // Both variables are written before the lookup, so a miss can't leave the values of an earlier
  // match behind.
  put(c, L::glyph_map_raise, 0);
  put(c, L::glyph_map_advance, map.start);
  if (const u16 glyph = map.glyph[code]; glyph != 0) {
    put(c, L::glyph_map_raise, map.raise[code]);
    put(c, L::glyph_map_advance, map.start + map.width[code]);
    // Replaces the whole of ECX, with the upper half zero, since glyph numbers are 16 bits.
    c.ecx = glyph;
    c.cf = 1;
  } else {
    c.cf = 0;
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void map_font2_glyph(CpuState& c) {
  look_up_glyph<L>(c, L::map_font2_glyph, font2_map);
}

template <class L>
void map_font1_glyph(CpuState& c) {
  look_up_glyph<L>(c, L::map_font1_glyph, font1_map);
}

template <class L>
void map_font1_alt_glyph(CpuState& c) {
  look_up_glyph<L>(c, L::map_font1_alt_glyph, font1_alternate_map);
}

template <class L>
void map_frontend_glyph(CpuState& c) {
  look_up_glyph<L>(c, L::map_frontend_glyph, frontend_map);
}

template <class L>
void map_frontend_alt_glyph(CpuState& c) {
  look_up_glyph<L>(c, L::map_frontend_alt_glyph, frontend_alternate_map);
}

template <class L>
void map_large_font_glyph(CpuState& c) {
  look_up_glyph<L>(c, L::map_large_font_glyph, large_font_map);
}

template <class L>
void map_medium_font_glyph(CpuState& c) {
  look_up_glyph<L>(c, L::map_medium_font_glyph, medium_font_map);
}

// The bodies are templates in this .cpp, so a new map needs a line here as well as its declaration
// in the header.
KOLV_FOR_BOTH_RELEASES(map_font2_glyph)
KOLV_FOR_BOTH_RELEASES(map_font1_glyph)
KOLV_FOR_BOTH_RELEASES(map_font1_alt_glyph)
KOLV_FOR_BOTH_RELEASES(map_frontend_glyph)
KOLV_FOR_BOTH_RELEASES(map_frontend_alt_glyph)
KOLV_FOR_BOTH_RELEASES(map_large_font_glyph)
KOLV_FOR_BOTH_RELEASES(map_medium_font_glyph)

}  // namespace kolv
