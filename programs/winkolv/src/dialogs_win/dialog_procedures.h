// The Windows release's dialog procedures for its notices, option boxes,
// the two-page list and the network level choice, and the DirectPlay
// callback that collects the players' names.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Control ids and messages the dialog procedures answer.
namespace dialog_ids {
inline constexpr u32 notice_button = 1021;
inline constexpr u32 level_list = 1054;
inline constexpr u32 level_name = 1112;
inline constexpr u32 level_cancel = 1023;
inline constexpr u32 level_start = 1072;
inline constexpr u32 list_close = 1021;
inline constexpr u32 list_switch_page = 1022;
}  // namespace dialog_ids

// The message sent when the hosting player cancels the level choice.
inline constexpr u32 level_choice_cancel_code = 201;
// The player-name table of the network set-up: four buffers of this size.
inline constexpr u32 player_name_slots = 4;
inline constexpr u32 player_name_buffer_size = 56;

void notice_dialog_proc(CpuState& c);
void level_choice_dialog_proc(CpuState& c);
void list_dialog_proc(CpuState& c);
void sound_options_dialog_proc(CpuState& c);
void game_options_dialog_proc(CpuState& c);
void delivery_mode_dialog_proc(CpuState& c);
void add_player_name(CpuState& c);

}  // namespace kolv
