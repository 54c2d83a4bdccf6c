// Level music, level sounds and the game's sound start-up.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void start_up_game_sound(CpuState& c);
template <class L> void load_level_sound_set(CpuState& c);
void load_fixed_sound_list(CpuState& c);  // DOS only
template <class L> void select_level_music(CpuState& c);
template <class L> void start_selected_music(CpuState& c);
template <class L> void apply_volume_settings(CpuState& c);
template <class L> void restart_level_sound_and_music(CpuState& c);
template <class L> void wait_120_frames(CpuState& c);
template <class L> void set_effect_channel_pan(CpuState& c);

}  // namespace kolv
