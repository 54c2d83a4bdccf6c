// The digit glyph routine. Each region checks the resolution at its entry
// and runs its high-resolution part, or its low-resolution part with the
// registers as they came. ECX chooses the stride: the sidebar's row width
// (96, or 48 in low resolution) gives that; any other value gives the
// status bar's (544, or 272).
#include "span_loops_win/digit_glyphs.h"

#include "render/graphics_blocks.h"

namespace kolv {

using recomp::wr8;

namespace {

struct GlyphGeometry {
  u32 width, rows, narrow_stride, wide_stride;
};
constexpr GlyphGeometry low_glyph{6, 8, 48, 272};
constexpr GlyphGeometry high_glyph{12, 16, 96, 544};

template <class L>
void draw_glyph(CpuState& c, const GlyphGeometry& g) {
  c.eax += first_digit_glyph;
  const u32 block = get(c, L::level_graphics_base);
  c.esi = recomp::rd32(c, block + 8 * c.eax + 4) + block + c.edx;
  const u32 stride = c.ecx == g.narrow_stride ? g.narrow_stride : g.wide_stride;
  const u8 fill = recomp::bl(c);
  for (u32 row = 0; row < g.rows; ++row) {
    for (u32 column = 0; column + 1 < g.width; ++column) {
      recomp::load_string(c, 1, 0);
      if (recomp::al(c) == 0) recomp::set_al(c, fill);
      wr8(c, c.edi++, recomp::al(c));
    }
    recomp::load_string(c, 1, 0);
    if (recomp::al(c) != 0) wr8(c, c.edi, recomp::al(c));
    ++c.edi;
    const u32 rest = stride - g.width;
    recomp::set_add_flags(c, c.edi, rest, 4);
    c.edi += rest;
  }
  recomp::guest_return(c);
}

template <class L, int region>
constexpr recomp::Routine region_entry = region == 1 ? L::draw_digit_glyph_region_1 : L::draw_digit_glyph_region_2;
template <class L, int region>
constexpr recomp::Routine low_part = region == 1 ? L::digit_glyph_low_part_1 : L::digit_glyph_low_part_2;

}  // namespace

template <class L, int region>
void draw_digit_glyph(CpuState& c) {
  recomp::function_entry(c, region_entry<L, region>);
  if (get(c, L::high_resolution_flag) == 0) return draw_digit_glyph_low_part<L, region>(c);
  draw_glyph<L>(c, high_glyph);
}

template <class L, int region>
void draw_digit_glyph_low_part(CpuState& c) {
  recomp::function_entry(c, low_part<L, region>);
  draw_glyph<L>(c, low_glyph);
}

template void draw_digit_glyph<Dos, 1>(CpuState&);
template void draw_digit_glyph<Dos, 2>(CpuState&);
template void draw_digit_glyph<Win, 1>(CpuState&);
template void draw_digit_glyph<Win, 2>(CpuState&);
template void draw_digit_glyph_low_part<Dos, 1>(CpuState&);
template void draw_digit_glyph_low_part<Dos, 2>(CpuState&);
template void draw_digit_glyph_low_part<Win, 1>(CpuState&);
template void draw_digit_glyph_low_part<Win, 2>(CpuState&);

}  // namespace kolv
