// The sound menu's music switch and volume hand-over, its cue sound, and the
// hot-spot handlers of its On/Off pairs, volume arrows and volume sliders.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void apply_music_choice(CpuState& c);
template <class L>
void apply_volume_steps(CpuState& c);
template <class L>
void play_menu_cue_sound(CpuState& c);

template <class L>
void music_on_handler(CpuState& c);
template <class L>
void music_off_handler(CpuState& c);
template <class L>
void effects_on_handler(CpuState& c);
template <class L>
void effects_off_handler(CpuState& c);
template <class L>
void music_volume_down_handler(CpuState& c);
template <class L>
void music_volume_up_handler(CpuState& c);
template <class L>
void effects_volume_down_handler(CpuState& c);
template <class L>
void effects_volume_up_handler(CpuState& c);
template <class L>
void music_volume_slider_handler(CpuState& c);
template <class L>
void effects_volume_slider_handler(CpuState& c);

// Windows release only: the random sound events' On/Off pair.
void random_sounds_on_handler(CpuState& c);
void random_sounds_off_handler(CpuState& c);

}  // namespace kolv
