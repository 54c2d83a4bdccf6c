// The sides: their state routines and elimination, the home sites, views,
// gates and drawing, crowded objects, group counts and the relations of
// pairs of sides.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 ELIMINATION_QUEUE_ENTRIES = 4;
inline constexpr u32 ELIMINATION_QUEUE_ENTRY_SIZE = 20;
inline constexpr u32 STEP_RECORD_SIZE = 68;
inline constexpr u32 HOME_ZONE_SIZE = 160;

// The entry of `side_home_points` that holds a side's home: they are kept
// side 1, side 0, side 2, side 3.
constexpr u32 home_point_entry(u32 side) { return side == 0 ? 1 : side == 1 ? 0 : side; }

template <class L> void set_side_pair_relation(CpuState& c);
template <class L> void clear_side_pair_relation(CpuState& c);
template <u32 side> void set_side_relation_bytes(CpuState& c);  // Windows only

template <class L> void remove_home_structure(CpuState& c);
template <class L> void convert_home_terrain(CpuState& c);
template <class L> void close_side_sequence_steps(CpuState& c);
template <class L, u32 offset> void mark_step_record_byte(CpuState& c);

template <class L, u32 side> void update_side_state(CpuState& c);
template <class L> void check_elimination_blocked(CpuState& c);
template <class L> void find_free_elimination_slot(CpuState& c);
template <class L> void clear_elimination_queue(CpuState& c);

template <class L> void start_scroll_to_position(CpuState& c);
template <class L> void map_centre_view_position(CpuState& c);

template <class L> void run_side_elimination_sequence(CpuState& c);
template <class L> void spawn_offset_effect(CpuState& c);
template <class L> void cancel_side_elimination(CpuState& c);
template <class L> void command_side_objects(CpuState& c);

template <class L> void draw_gate_picture(CpuState& c);
template <class L> void open_gate(CpuState& c);
template <class L> void update_gate(CpuState& c);
template <class L> void step_gate_frame(CpuState& c);
void update_gate_trigger(CpuState& c);  // DOS only
void check_gate_area(CpuState& c);      // DOS only

template <class L> void add_home_point_sprites(CpuState& c);
template <class L> void draw_home_frames(CpuState& c);
template <class L> void draw_home_frame(CpuState& c);
template <class L> void draw_picture_in_view(CpuState& c);
template <class L> void match_home_zone_corner(CpuState& c);

template <class L> void spread_crowded_objects(CpuState& c);
template <class L> void move_object_to_free_spot(CpuState& c);
template <class L> void find_marker_near_point(CpuState& c);
template <class L> void count_units_per_side(CpuState& c);

}  // namespace kolv
