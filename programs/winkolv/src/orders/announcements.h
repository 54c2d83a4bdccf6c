// Event announcements, the player's sound cues, the proximity searches, the
// battle music, the music routines and the graphic-set table load.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The announcement lists, by number: where each begins from list 10's start,
// in bytes, and the mask of its entries.
struct AnnouncementList {
  u32 offset;
  u16 mask;
};
inline constexpr AnnouncementList ANNOUNCEMENT_LISTS[12] = {
    {20, 63},  {32, 255}, {62, 7},   {68, 15},  {76, 127}, {90, 63},
    {102, 127}, {132, 127}, {116, 31}, {126, 7}, {0, 1023}, {50, 63},
};
inline constexpr u32 ANNOUNCEMENT_KIND = 4;

template <class L> void pick_unused_announcement(CpuState& c);
template <class L, u32 list> void announce_from_list(CpuState& c);
template <class L, u32 list> void announce_forced_list(CpuState& c);
template <class L> void announce_selection(CpuState& c);
template <class L> void announce_side_event(CpuState& c);
template <class L> void announce_group_countdown_event(CpuState& c);
template <class L, u16 number> void announce_value(CpuState& c);

template <class L> void start_player_sound_cue(CpuState& c);
template <class L, u32 cue> void start_player_sound_cue_n(CpuState& c);

template <class L> void distance_squared(CpuState& c);
template <class L> void find_side_object_near(CpuState& c);
template <class L> void find_other_side_object_near(CpuState& c);
template <class L> void find_side_object_near_other_zones(CpuState& c);
template <class L> void select_battle_music(CpuState& c);
void stop_music_slot_0(CpuState& c);           // DOS only
void start_fixed_music_and_wait(CpuState& c);  // DOS only
template <class L> void load_graphic_set_table(CpuState& c);

}  // namespace kolv
