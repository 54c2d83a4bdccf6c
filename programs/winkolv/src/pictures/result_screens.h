// The level result screens of games of several players: the victory screen
// when this machine's side is still in play, the defeat screen when it is
// out, each with the time played, the statistics and, with three or four
// players, the ranking of the sides (the defeat screen also names the
// winner). A screen stays until a key or a mouse button is pressed.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The most bytes of the winner line, its ending zero included.
inline constexpr u32 RESULT_LINE_ROOM = 256;
// Glyph images between two sides' colour variants of the variant font.
inline constexpr u16 SIDE_GLYPH_STEP = 44;

template <class L>
void show_level_result_screen(CpuState& c);
template <class L>
void show_defeat_screen(CpuState& c);
template <class L>
void show_victory_screen(CpuState& c);
template <class L>
void prepare_result_screen(CpuState& c);
template <class L>
void draw_side_ranking_table(CpuState& c);
template <class L>
void find_winning_side(CpuState& c);
template <class L>
void draw_winner_line(CpuState& c);

}  // namespace kolv
