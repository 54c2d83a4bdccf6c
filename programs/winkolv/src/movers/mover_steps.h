// The steps of a mover's turn.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The templated steps work on the mover whose record address is in ESI; results come back in
// registers and carry, not as C++ values.
template <class L>
void add_mover_to_draw_list(CpuState& c);
template <class L>
void stop_mover_at_object(CpuState& c);
// Carry set means keep waiting, carry clear means the step is due.
template <class L>
void count_down_step_timer(CpuState& c);
template <class L>
void set_mover_direction_images(CpuState& c);
template <class L>
void run_mover_event_at_age(CpuState& c);
// Carry set means an object was found near the mover.
template <class L>
void sense_objects_near_mover(CpuState& c);
template <class L>
void is_point_on_mover_spot(CpuState& c);
// This and the next function exist for the `Dos` layout only, so they take no layout parameter and
// appear in the `Dos` function list alone.
void is_point_near_mover_spot(CpuState& c);
void choose_next_mover_spot(CpuState& c);

template <class L>
void advance_mover_animation(CpuState& c);
template <class L>
void count_down_one_shot_mover(CpuState& c);
template <class L>
void step_mover_along_direction(CpuState& c);
template <class L>
void replace_mover_with_map_sprite(CpuState& c);
template <class L>
void count_mover_cycle(CpuState& c);
template <class L>
void test_mover_on_spot(CpuState& c);
template <class L>
void mover_target_vector(CpuState& c);
template <class L>
void set_next_direction_from_vector(CpuState& c);
template <class L>
void choose_mover_pause(CpuState& c);

}  // namespace kolv
