// The icon copies: opaque rows of 4-byte moves (and a 2-byte move where the
// width asks for it), the rows a picture's stride apart. In high resolution
// each row's moves run twice, so the row is twice as wide, and the rows are
// twice as many (20 for the 6 x 8 icon).
#include "span_loops_win/panel_icons.h"

namespace kolv {

namespace {

enum class Picture { sidebar, panel };

struct IconShape {
  Picture picture;
  bool refresh;  // stores 3 into the status bar's refresh counter first
  u32 dword_moves, word_moves;
  u32 rows[2];
  u32 row_step[2];  // EDI's step after a row's moves, by resolution
};

constexpr IconShape sidebar_12x10{Picture::sidebar, false, 3, 0, {10, 20}, {36, 72}};
constexpr IconShape panel_12x10{Picture::panel, true, 3, 0, {10, 20}, {260, 520}};
constexpr IconShape panel_14x12{Picture::panel, true, 3, 1, {12, 24}, {258, 516}};
constexpr IconShape panel_28x10{Picture::panel, true, 7, 0, {10, 20}, {244, 488}};
constexpr IconShape panel_6x8{Picture::panel, false, 1, 1, {8, 20}, {266, 532}};

constexpr u8 refresh_twice = 3;

void row_moves(CpuState& c, const IconShape& s) {
  for (u32 k = 0; k < s.dword_moves; ++k) recomp::move_string(c, 4, 0);
  for (u32 k = 0; k < s.word_moves; ++k) recomp::move_string(c, 2, 0);
}

template <class L>
void copy_icon(CpuState& c, const IconShape& s) {
  if (s.refresh) recomp::wr8(c, L::panel_refresh_counters, refresh_twice);
  const u32 block = get(c, L::level_graphics_base);
  c.esi = block + recomp::rd32(c, block + c.eax * 8 + 4);
  c.edi += get(c, s.picture == Picture::sidebar ? L::side_panel_picture : L::bottom_bar_picture);
  c.ecx = s.rows[get(c, L::high_resolution_flag) != 0];
  for (;;) {
    row_moves(c, s);
    const bool high = get(c, L::high_resolution_flag) != 0;
    if (high) row_moves(c, s);
    const u32 step = s.row_step[high];
    recomp::set_add_flags(c, c.edi, step, 4);
    c.edi += step;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void copy_sidebar_icon_12x10(CpuState& c) {
  recomp::function_entry(c, L::copy_sidebar_icon_12x10);
  copy_icon<L>(c, sidebar_12x10);
}

template <class L>
void copy_panel_icon_12x10(CpuState& c) {
  recomp::function_entry(c, L::copy_panel_icon_12x10);
  copy_icon<L>(c, panel_12x10);
}

template <class L>
void copy_panel_icon_14x12(CpuState& c) {
  recomp::function_entry(c, L::copy_panel_icon_14x12);
  copy_icon<L>(c, panel_14x12);
}

template <class L>
void copy_panel_icon_28x10(CpuState& c) {
  recomp::function_entry(c, L::copy_panel_icon_28x10);
  copy_icon<L>(c, panel_28x10);
}

void copy_panel_icon_6x8(CpuState& c) {
  recomp::function_entry(c, Dos::copy_panel_icon_6x8);
  copy_icon<Dos>(c, panel_6x8);
}

KOLV_FOR_BOTH_RELEASES(copy_sidebar_icon_12x10)
KOLV_FOR_BOTH_RELEASES(copy_panel_icon_12x10)
KOLV_FOR_BOTH_RELEASES(copy_panel_icon_14x12)
KOLV_FOR_BOTH_RELEASES(copy_panel_icon_28x10)

}  // namespace kolv
