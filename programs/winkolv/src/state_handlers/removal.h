// Objects leaving play: the marks they leave, the map item of their remains
// and the combat visual of their removal, both releases.
#pragma once

#include "layout/layout.h"

namespace kolv {

// An object's queued-record pointer of 0 or -1 names no record.
constexpr bool no_queued_record(u32 record) { return record == 0 || record == 0xFFFFFFFFu; }

// EDI = the object (kept); EBP is handed to the waypoint update.
template <class L>
void remove_object_from_play(CpuState& c);
// CF = 0 and EDI = the first free mark; CF = 1 when all are in use.
template <class L>
void find_free_removal_mark(CpuState& c);
template <class L>
void clear_removal_marks(CpuState& c);
template <class L>
void draw_and_age_removal_marks(CpuState& c);
// The DOS copy's second entry inside the mark loop.
void age_removal_mark_with_room_test(CpuState& c);
// DOS: EDI += 368; the object there is counted off its side in state 18.
void uncount_state_18_object(CpuState& c);

// AX, BX = the point, CL = the descriptor, EDI = the object: CF = 0 and
// ESI = the new map item, or CF = 1.
template <class L>
void create_map_item_at_point(CpuState& c);
// AX, BX = the point, rounded to the tile grid: CF = 1 when blocked.
template <class L>
void check_tile_square_for_map_item(CpuState& c);
// EDI = the object leaving play.
template <class L>
void combat_visual_and_skip_final_step(CpuState& c);

// EDI = the object leaving play: its remains as a map item, ESI = the item.
template <class L>
void apply_object_queued_record(CpuState& c);

// EDI = EBP = the object: takes it out of play.
template <class L>
void step_object_orders(CpuState& c);
// EBP = the object: the same, keeping every register.
template <class L>
void step_object_orders_saving_registers(CpuState& c);
// AX, BX = a map point: CF = 1 inside a fixed area that counts.
template <class L>
void point_in_fixed_area(CpuState& c);
// EDI = the object whose group members leave play with it.
template <class L>
void remove_group_members_from_play(CpuState& c);
// EDI = the object: its claim on a map item is dropped.
template <class L>
void release_object_map_item_claim(CpuState& c);
// DOS: EBP = the object, taken out of play without remains.
void remove_object_now(CpuState& c);

}  // namespace kolv
