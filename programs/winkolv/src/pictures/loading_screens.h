// The level loading screen with its picture for the level's world (in a
// linked game for this machine's side), and the general picture screen that
// shows a named picture.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Names tried before the game gives up on a loading picture.
inline constexpr u32 LOADING_PICTURE_TRIES = 5;

template <class L>
void show_level_loading_screen(CpuState& c);
template <class L>
void pick_side_loading_picture(CpuState& c);
template <class L>
void show_picture_screen(CpuState& c);

}  // namespace kolv
