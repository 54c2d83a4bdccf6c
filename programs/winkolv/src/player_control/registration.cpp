// The translated routines of the player's control and the in-game frame's
// small services, by release.
#include "function_tables.h"
#include "player_control/cycle_lists.h"
#include "player_control/frame_counters.h"
#include "player_control/frame_keys.h"
#include "player_control/palette_pulse.h"
#include "player_control/render_drivers.h"

namespace kolv {

// The palette pulse.
template <class L>
static constexpr recomp::FunctionEntry palette_pulse_functions[] = {
    {L::build_pulse_palette_frames.address, &build_pulse_palette_frames<L>},
    {L::step_pulse_counter.address, &step_pulse_counter<L>},
    {L::step_pulse_if_enabled.address, &step_pulse_if_enabled<L>},
    {L::upload_pulse_palette_frame.address, &upload_pulse_palette_frame<L>},
};

// The frame counters, the list rebuild trigger and the cycle counter.
template <class L>
static constexpr recomp::FunctionEntry frame_counter_functions[] = {
    {L::advance_frame_counters.address, &advance_frame_counters<L>},
    {L::start_periodic_trigger.address, &start_periodic_trigger<L>},
    {L::check_periodic_trigger.address, &check_periodic_trigger<L>},
    {L::advance_cycle_counter.address, &advance_cycle_counter<L>},
};

static constexpr recomp::FunctionEntry frame_counter_functions_dos[] = {
    {Dos::draw_from_digit_deck.address, &draw_from_digit_deck},
};

// The choice of the active drawing-function table and the setting routines.
template <class L>
static constexpr recomp::FunctionEntry render_driver_functions[] = {
    {L::install_render_driver_table.address, &install_render_driver_table<L>},
    {L::use_standard_render_drivers.address, &use_standard_render_drivers<L>},
    {L::use_alternate_render_drivers.address, &use_alternate_render_drivers<L>},
    {L::limit_from_setting_byte.address, &limit_from_setting_byte<L>},
};

static constexpr recomp::FunctionEntry render_driver_functions_windows[] = {
    {Win::set_chat_font_from_language.address, &set_chat_font_from_language},
};

// The hidden key sequences, the path node sweep and the pointer's presses.
template <class L>
static constexpr recomp::FunctionEntry frame_key_functions[] = {
    {L::match_key_sequence_a.address, &match_key_sequence_a<L>},
    {L::match_key_sequence_b.address, &match_key_sequence_b<L>},
    {L::draw_hidden_message.address, &draw_hidden_message<L>},
    {L::set_object_own_path.address, &set_object_own_path<L>},
    {L::release_unreferenced_path_nodes.address, &release_unreferenced_path_nodes<L>},
    {L::deselect_after_still_right_press.address, &deselect_after_still_right_press<L>},
    {L::find_region_marker_under_pointer.address, &find_region_marker_under_pointer<L>},
};

const SubsystemFunctions player_control_frame_table{
    "player_control (palette pulse, frame counters, list rebuild trigger, drawing tables, key sequences, path nodes, presses)",
    {palette_pulse_functions<Dos>, frame_counter_functions<Dos>, frame_counter_functions_dos,
     render_driver_functions<Dos>, frame_key_functions<Dos>},
    {palette_pulse_functions<Win>, frame_counter_functions<Win>, render_driver_functions<Win>,
     render_driver_functions_windows, frame_key_functions<Win>},
};

// The nearest-first cycle lists: builders, group markers and stepping.
template <class L>
static constexpr recomp::FunctionEntry cycle_list_functions[] = {
    {L::build_mode_list_a.address, &build_mode_list_a<L>},
    {L::build_mode_list_b.address, &build_mode_list_b<L>},
    {L::build_mode_list_c.address, &build_mode_list_c<L>},
    {L::build_engaged_group_list.address, &build_engaged_group_list<L>},
    {L::build_own_structure_list.address, &build_own_structure_list<L>},
    {L::build_marked_structure_list.address, &build_marked_structure_list<L>},
    {L::build_marked_terrain_list.address, &build_marked_terrain_list<L>},
    {L::reset_group_markers.address, &reset_group_markers<L>},
    {L::is_group_marker_free.address, &is_group_marker_free<L>},
    {L::is_object_group_listed.address, &is_object_group_listed<L>},
    {L::find_first_engaged_own_unit.address, &find_first_engaged_own_unit<L>},
    {L::select_next_mode_a_object.address, &select_next_mode_a_object<L>},
    {L::select_next_mode_b_object.address, &select_next_mode_b_object<L>},
    {L::select_next_mode_c_object.address, &select_next_mode_c_object<L>},
    {L::select_next_engaged_group.address, &select_next_engaged_group<L>},
    {L::select_next_marked_terrain_object.address, &select_next_marked_terrain_object<L>},
    {L::select_next_marked_structure_object.address, &select_next_marked_structure_object<L>},
    {L::jump_to_next_own_structure.address, &jump_to_next_own_structure<L>},
};

static constexpr recomp::FunctionEntry cycle_list_functions_windows[] = {
    {Win::set_mode_flag_bytes.address, &set_mode_flag_bytes},
};

const SubsystemFunctions player_control_cycle_lists_table{
    "player_control (nearest-first cycle lists)",
    {cycle_list_functions<Dos>},
    {cycle_list_functions<Win>, cycle_list_functions_windows},
};

}  // namespace kolv
