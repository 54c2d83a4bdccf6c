// The translated routines of the player's control and the in-game frame's
// small services, by release.
#include "function_tables.h"
#include "player_control/frame_counters.h"
#include "player_control/frame_keys.h"
#include "player_control/palette_pulse.h"
#include "player_control/render_drivers.h"
#include "player_control/selection_keys.h"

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

// The selection and view shortcuts, the selection-cycling key steps, the
// event log's slot file and the level stepping.
template <class L>
static constexpr recomp::FunctionEntry selection_key_functions[] = {
    {L::jump_to_side_focus_or_reselect.address, &jump_to_side_focus_or_reselect<L>},
    {L::jump_on_third_button.address, &jump_on_third_button<L>},
    {L::select_group_leader_of_selected.address, &select_group_leader_of_selected<L>},
    {L::clear_flag_unless_on_structure.address, &clear_flag_unless_on_structure<L>},
    {L::run_with_view_pointer.address, &run_with_view_pointer<L>},
    {L::select_next_engaged_group_step.address, &select_next_engaged_group_step<L>},
    {L::select_next_mode_a_step.address, &select_next_mode_a_step<L>},
    {L::select_next_mode_b_step.address, &select_next_mode_b_step<L>},
    {L::select_next_mode_c_step.address, &select_next_mode_c_step<L>},
};

static constexpr recomp::FunctionEntry selection_key_functions_dos[] = {
    {Dos::track_object_at_pointer.address, &track_object_at_pointer},
    {Dos::track_group_leader_of_selected.address, &track_group_leader_of_selected},
    {Dos::save_event_log_file.address, &save_event_log_file},
};

static constexpr recomp::FunctionEntry selection_key_functions_windows[] = {
    {Win::select_leader_plain.address, &select_leader_plain},
    {Win::select_leader_by_mode.address, &select_leader_by_mode},
    {Win::reset_pointer_state.address, &reset_pointer_state},
    {Win::select_next_level.address, &select_next_level},
    {Win::select_previous_level.address, &select_previous_level},
};

const SubsystemFunctions player_control_selection_keys_table{
    "player_control (selection and view shortcuts, selection key steps, event log file, level stepping)",
    {selection_key_functions<Dos>, selection_key_functions_dos},
    {selection_key_functions<Win>, selection_key_functions_windows},
};

}  // namespace kolv
