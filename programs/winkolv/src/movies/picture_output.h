// The movie on the screen: the DOS release's palette upload to the VGA
// colour registers, and the Windows release's picture output onto the
// primary surface by `movie_display_mode`, with the input polled before
// each frame.
#pragma once

#include "layout/layout.h"

namespace kolv {

void set_movie_palette_dos(CpuState& c);    // EAX = palette; keeps every register
void show_movie_picture_win(CpuState& c);   // stack (picture)
void poll_movie_input_win(CpuState& c);     // may end the game
void poll_and_show_movie_win(CpuState& c);  // the frame buffer

}  // namespace kolv
