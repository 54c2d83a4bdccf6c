// The glyph maps: each takes a character code in DL and tells whether its
// font draws that code from a special glyph (CF set, ECX = the glyph number,
// `glyph_map_raise` and `glyph_map_advance` its raise and advance) or not (CF
// clear, ECX unchanged, the raise 0 and the advance the map's starting
// value). Nothing else changes.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void map_font2_glyph(CpuState& c);
template <class L> void map_font1_glyph(CpuState& c);
template <class L> void map_font1_alt_glyph(CpuState& c);
template <class L> void map_frontend_glyph(CpuState& c);
template <class L> void map_frontend_alt_glyph(CpuState& c);
template <class L> void map_large_font_glyph(CpuState& c);
template <class L> void map_medium_font_glyph(CpuState& c);

}  // namespace kolv
