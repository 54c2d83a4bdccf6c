// The watch structure's handler and its rising and falling sprite.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_watch_structure(CpuState& c);
template <class L> void draw_watch_sprite_cycle(CpuState& c);
// The Windows entry one byte into the sprite's store.
void watch_sprite_inside_store(CpuState& c);

}  // namespace kolv
