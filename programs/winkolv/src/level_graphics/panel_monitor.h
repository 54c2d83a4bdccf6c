// The side panel's monitor: the shade tables, the two channels of monitor
// state, the mode dispatcher with its band sweeps and graphic sets, the rows
// with their interference, and the composition of the monitor picture.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void build_palette_shade_tables(CpuState& c);
template <class L> void swap_monitor_states(CpuState& c);
template <class L> void switch_to_monitor_channel_1(CpuState& c);
template <class L> void switch_to_monitor_channel_0(CpuState& c);
template <class L> void select_render_mode_and_dispatch(CpuState& c);
template <class L> void select_render_mode_and_dispatch_return(CpuState& c);
template <class L> void start_graphic_set_sound(CpuState& c);
template <class L> void select_graphic_set(CpuState& c);
template <class L> void stop_graphic_set(CpuState& c);
template <class L> void run_monitor_sweep_to_mode_0(CpuState& c);
template <class L> void run_monitor_sweep_to_mode_3(CpuState& c);
template <class L> void select_monitor_levels(CpuState& c);

template <class L> void draw_monitor_row(CpuState& c);
template <class L> void draw_monitor_frame(CpuState& c);
template <class L> void draw_monitor_bands(CpuState& c);

template <class L> void compose_monitor_picture(CpuState& c);
template <class L> void draw_monitor_part(CpuState& c);

// The monitor's geometry: its rows of the panel picture (48 or 96 bytes
// apart), the picture rows handed to a mode routine, and its place in the
// side panel.
inline constexpr u32 monitor_rows_low = 37;
inline constexpr u32 monitor_rows_high = 74;
inline constexpr u32 monitor_source_offset_low = 96;
inline constexpr u32 monitor_source_offset_high = 384;
inline constexpr u32 monitor_panel_offset_low = 1009;
inline constexpr u32 monitor_panel_offset_high = 4034;
// The panel area of the monitor among the refresh counters.
inline constexpr u32 monitor_refresh_area = 7;
inline constexpr u32 monitor_state_size = 65;
inline constexpr u32 graphic_set_record_size = 552;
inline constexpr u32 graphic_set_frame_words = 40;
// Image numbers from this one up name images of the background bank.
inline constexpr u32 background_image_base = 0x320000;
// Row codes of draw_monitor_row: below 256 a solid colour.
inline constexpr u32 monitor_picture_row = 256;
inline constexpr u32 monitor_noise_row = 257;

// The game's timer count (the two releases declare it apart).
template <class L>
u32 game_tick(CpuState& c) {
  if constexpr (L::is_dos)
    return get(c, L::timer_tick_count);
  else
    return get(c, L::session_ticks);
}

// The frame index of the live channel, which the game timer advances.
template <class L>
constexpr auto monitor_frame_index_of() {
  if constexpr (L::is_dos)
    return L::monitor_frame_index;
  else
    return L::graphics_ticks;
}

// Whether the panels are drawn at high resolution.
template <class L>
bool high_resolution(CpuState& c) {
  return get(c, L::high_resolution_flag) != 0;
}

// One step of a monitor generator: seed x 1509 + 41, kept in 16 bits.
inline u16 step_monitor_seed(u16 seed) { return static_cast<u16>(seed * 1509u + 41u); }

// A chance test: the generator steps once; it succeeds when the low byte of
// the new value is below the level.
inline bool monitor_chance(CpuState& c, recomp::Global<u16> seed, u8 level) {
  const u16 next = step_monitor_seed(get(c, seed));
  put(c, seed, next);
  return static_cast<u8>(next) < level;
}

}  // namespace kolv
