// The translated routines of the pictures, screen routines and save slots,
// by release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "pictures/choice_buttons.h"
#include "pictures/clipped_texts.h"
#include "pictures/disc_prompt.h"
#include "pictures/front_end_support.h"
#include "pictures/interlude_pictures.h"
#include "pictures/level_end_screens.h"
#include "pictures/level_records.h"
#include "pictures/level_records_table.h"
#include "pictures/level_score.h"
#include "pictures/level_start.h"
#include "pictures/link_level_files.h"
#include "pictures/loading_screens.h"
#include "pictures/result_pictures.h"
#include "pictures/result_screens.h"
#include "pictures/screen_texts.h"
#include "pictures/settings_entry.h"
#include "pictures/slot_reload.h"
#include "pictures/slot_chooser.h"
#include "pictures/slot_store.h"
#include "pictures/type_data.h"
#include "pictures/unit_markers.h"
#include "pictures/world_type_exchange.h"
#include "pictures/zone_routes.h"
#include "text/entry_traps.h"

namespace kolv {

// The zone route table: its rebuild, search and adjacency.
template <class L>
static constexpr recomp::FunctionEntry zone_route_functions[] = {
    {L::zone_table_build_all.address, &zone_table_build_all<L>},
    {L::zone_table_rebuild_step.address, &zone_table_rebuild_step<L>},
    {L::reset_zone_distances.address, &reset_zone_distances<L>},
    {L::reset_zone_first_hops.address, &reset_zone_first_hops<L>},
    {L::lookup_zone_first_hop.address, &lookup_zone_first_hop<L>},
    {L::find_zone_next_hop.address, &find_zone_next_hop<L>},
    {L::relax_zone_routes.address, &relax_zone_routes<L>},
    {L::build_zone_neighbour_lists.address, &build_zone_neighbour_lists<L>},
    {L::collect_adjacent_zones.address, &collect_adjacent_zones<L>},
    {L::clear_zone_next_hops.address, &clear_zone_next_hops<L>},
};

// The choice buttons of the level failed screen.
template <class L>
static constexpr recomp::FunctionEntry choice_button_functions[] = {
    {L::choice_a_press.address, &choice_a_press<L>},
    {L::choice_b_press.address, &choice_b_press<L>},
    {L::choice_a_choose.address, &choice_a_choose<L>},
    {L::choice_b_choose.address, &choice_b_choose<L>},
};

static constexpr recomp::FunctionEntry pictures_dos_only[] = {
    {Dos::reset_link_message_history.address, &reset_link_message_history},
    // The link set-up's exchange of the chosen world type.
    {Dos::exchange_link_world_type.address, &exchange_link_world_type},
};

static constexpr recomp::FunctionEntry pictures_windows_only[] = {
    // The front end's support routines: the CD drive look-up and the hot-spot
    // lists for both screen sizes.
    {Win::ensure_cd_drive_known.address, &ensure_cd_drive_known},
    {Win::build_shifted_hotspot_tables.address, &build_shifted_hotspot_tables},
    {Win::collect_adjacent_zones_inside.address, &entry_inside_code<Win::collect_adjacent_zones_inside>},
};

// Screen texts: the screen fonts, clock texts, numbers, label lists and
// number tables, and the texts of fonts A and B.
template <class L>
static constexpr recomp::FunctionEntry screen_text_functions[] = {
    {L::draw_screen_text_large.address, &draw_screen_text_large<L>},
    {L::draw_screen_text_small.address, &draw_screen_text_small<L>},
    {L::draw_screen_text_variant.address, &draw_screen_text_variant<L>},
    {L::measure_screen_text_large.address, &measure_screen_text_large<L>},
    {L::measure_screen_text_small.address, &measure_screen_text_small<L>},
    {L::split_seconds_hms.address, &split_seconds_hms<L>},
    {L::draw_time_hms.address, &draw_time_hms<L>},
    {L::write_decimal_digits.address, &write_decimal_digits<L>},
    {L::draw_text_list_a.address, &draw_text_list_a<L>},
    {L::draw_text_list_b.address, &draw_text_list_b<L>},
    {L::draw_text_list_c.address, &draw_text_list_c<L>},
    {L::draw_number_table_a.address, &draw_number_table_a<L>},
    {L::draw_number_table_b.address, &draw_number_table_b<L>},
    {L::draw_number_table_c.address, &draw_number_table_c<L>},
    {L::draw_clipped_text.address, &draw_clipped_text<L>},
    {L::draw_clipped_text_font_a.address, &draw_clipped_text_font_a<L>},
    {L::draw_clipped_text_font_b.address, &draw_clipped_text_font_b<L>},
    {L::measure_text_font_b.address, &measure_text_font_b<L>},
    {L::find_fitting_text_tail.address, &find_fitting_text_tail<L>},
};
static constexpr recomp::FunctionEntry screen_text_functions_dos[] = {
    {Dos::draw_text_at_pen.address, &draw_text_at_pen},
    {Dos::draw_text_font_a.address, &draw_text_font_a},
};
static constexpr recomp::FunctionEntry screen_text_functions_win[] = {
    {Win::small_text_extended_draw.address, &small_text_extended_draw},
    {Win::small_text_inner_474e45.address, &entry_inside_code<Win::small_text_inner_474e45>},
    {Win::variant_text_inner_474f01.address, &entry_inside_code<Win::variant_text_inner_474f01>},
};

// The level records, the level score and rating, and the records table.
template <class L>
static constexpr recomp::FunctionEntry level_records_both[] = {
    {L::load_level_records.address, &load_level_records<L>},
    {L::write_level_records_file.address, &write_level_records_file<L>},
    {L::clear_level_records.address, &clear_level_records<L>},
    {L::store_level_result.address, &store_level_result<L>},
    {L::percent_below_level_par.address, &percent_below_level_par<L>},
    {L::percent_below_value.address, &percent_below_value<L>},
    {L::combined_result_percent.address, &combined_result_percent<L>},
    {L::update_and_draw_rating.address, &update_and_draw_rating<L>},
    {L::compute_level_score.address, &compute_level_score<L>},
    {L::draw_level_records_table.address, &draw_level_records_table<L>},
};
static constexpr recomp::FunctionEntry level_records_dos[] = {
    {Dos::read_level_records_file.address, &read_level_records_file},
};

// Level start: the object-type data, the type list, the player type, the
// fade-out, the language block and the unit marker list.
template <class L>
static constexpr recomp::FunctionEntry level_start_functions[] = {
    {L::load_object_type_data.address, &load_object_type_data<L>},
    {L::load_level_type_list.address, &load_level_type_list<L>},
    {L::evaluate_type_list.address, &evaluate_type_list<L>},
    {L::find_best_type_part.address, &find_best_type_part<L>},
    {L::store_type_summary.address, &store_type_summary<L>},
    {L::count_type_part_slots.address, &count_type_part_slots<L>},
    {L::set_local_player_type.address, &set_local_player_type<L>},
    {L::save_palette_and_fade_out.address, &save_palette_and_fade_out<L>},
    {L::select_language_block.address, &select_language_block<L>},
    {L::reset_marker_records.address, &reset_marker_records<L>},
    {L::refresh_marker_positions.address, &refresh_marker_positions<L>},
    {L::clear_carry_and_return.address, &clear_carry_and_return<L::clear_carry_and_return>},
};
static constexpr recomp::FunctionEntry level_start_dos_only[] = {
    {Dos::empty_routine_1046448.address, &empty_routine<Dos::empty_routine_1046448>},
    {Dos::clear_level_byte_table.address, &clear_level_byte_table},
    {Dos::clear_carry_and_return_second.address, &clear_carry_and_return<Dos::clear_carry_and_return_second>},
};

// The options are saved through one entry of the Windows release.
static constexpr recomp::FunctionEntry settings_entry_windows[] = {
    {Win::window_layer_call.address, &save_settings_call},
};

// The interlude pictures between levels and the DOS disc prompt's picture.
template <class L>
static constexpr recomp::FunctionEntry interlude_picture_functions[] = {
    {L::show_interlude_pictures.address, &show_interlude_pictures<L>},
};
static constexpr recomp::FunctionEntry interlude_picture_functions_dos[] = {
    {Dos::show_disc_prompt_picture.address, &show_disc_prompt_picture},
};

// The victory and defeat pictures of the level result screens.
template <class L>
static constexpr recomp::FunctionEntry result_picture_functions[] = {
    {L::load_victory_picture.address, &load_victory_picture<L>},
    {L::load_defeat_picture.address, &load_defeat_picture<L>},
};

// The level data of a linked game sent over the link: the sending and the
// receiving side, the blocks in pieces and the progress panel.
static constexpr recomp::FunctionEntry link_level_file_functions[] = {
    {Win::send_link_level_files.address, &send_link_level_files},
    {Win::receive_link_level_files.address, &receive_link_level_files},
    {Win::send_link_block.address, &send_link_block},
    {Win::transfer_link_block.address, &transfer_link_block},
    {Win::send_block_in_pieces.address, &send_block_in_pieces},
    {Win::send_block_in_packed_pieces.address, &send_block_in_packed_pieces},
    {Win::send_packed_link_message.address, &send_packed_link_message},
    {Win::show_link_transfer_progress.address, &show_link_transfer_progress},
    {Win::draw_link_progress_panel.address, &draw_link_progress_panel},
    {Win::empty_link_routine.address, &empty_routine<Win::empty_link_routine>},
};

// The level result screens: victory, defeat, the side ranking and the
// winner line.
template <class L>
static constexpr recomp::FunctionEntry result_screen_functions[] = {
    {L::show_level_result_screen.address, &show_level_result_screen<L>},
    {L::show_defeat_screen.address, &show_defeat_screen<L>},
    {L::show_victory_screen.address, &show_victory_screen<L>},
    {L::prepare_result_screen.address, &prepare_result_screen<L>},
    {L::draw_side_ranking_table.address, &draw_side_ranking_table<L>},
    {L::find_winning_side.address, &find_winning_side<L>},
    {L::draw_winner_line.address, &draw_winner_line<L>},
};

// The DOS disc prompt, and the reload of a temporary slot with the restart
// of its level (the Windows event-log reset only returns).
static constexpr recomp::FunctionEntry disc_prompt_functions_dos[] = {
    {Dos::prompt_for_game_disc.address, &prompt_for_game_disc},
    {Dos::show_disc_prompt_panel.address, &show_disc_prompt_panel},
    {Dos::redraw_disc_prompt_panel.address, &redraw_disc_prompt_panel},
    {Dos::restore_pointer_shape.address, &restore_pointer_shape},
    {Dos::save_and_set_prompt_pointer.address, &save_and_set_prompt_pointer},
};
template <class L>
static constexpr recomp::FunctionEntry slot_reload_functions[] = {
    {L::reload_temporary_slot.address, &reload_temporary_slot<L>},
};

// The slot chooser, the slot store screen with its file move, and the
// front end's two request handlers.
template <class L>
static constexpr recomp::FunctionEntry slot_screen_functions[] = {
    {L::select_first_used_slot.address, &select_first_used_slot<L>},
    {L::set_menu_request_if_clear.address, &set_menu_request_if_clear<L>},
    {L::arm_menu_key_flag.address, &arm_menu_key_flag<L>},
};
static constexpr recomp::FunctionEntry slot_screen_functions_dos[] = {
    {Dos::copy_level_list_tables.address, &copy_level_list_tables},
    {Dos::run_slot_chooser.address, &run_slot_chooser},
    {Dos::draw_slot_chooser_list.address, &draw_slot_chooser_list},
    {Dos::draw_chooser_text.address, &draw_chooser_text},
    {Dos::draw_chooser_char.address, &draw_chooser_char},
    {Dos::draw_slot_chooser_frame.address, &draw_slot_chooser_frame},
    {Dos::run_slot_store_screen.address, &run_slot_store_screen},
    {Dos::move_game_file_into_slot.address, &move_game_file_into_slot},
};

// The level loading screen, the picture screen, and the level complete and
// level failed screens.
template <class L>
static constexpr recomp::FunctionEntry level_screen_functions[] = {
    {L::show_level_loading_screen.address, &show_level_loading_screen<L>},
    {L::pick_side_loading_picture.address, &pick_side_loading_picture<L>},
    {L::show_picture_screen.address, &show_picture_screen<L>},
    {L::show_level_complete_screen.address, &show_level_complete_screen<L>},
    {L::show_level_failed_screen.address, &show_level_failed_screen<L>},
};

const SubsystemFunctions pictures_table{
    "pictures",
    {zone_route_functions<Dos>, pictures_dos_only, screen_text_functions<Dos>, screen_text_functions_dos,
     level_records_both<Dos>, level_records_dos, level_start_functions<Dos>, level_start_dos_only,
     choice_button_functions<Dos>, interlude_picture_functions<Dos>, interlude_picture_functions_dos,
     result_picture_functions<Dos>, result_screen_functions<Dos>, disc_prompt_functions_dos,
     slot_reload_functions<Dos>, slot_screen_functions<Dos>, slot_screen_functions_dos,
     level_screen_functions<Dos>},
    {zone_route_functions<Win>, pictures_windows_only, screen_text_functions<Win>, screen_text_functions_win,
     level_records_both<Win>, level_start_functions<Win>, choice_button_functions<Win>, settings_entry_windows,
     interlude_picture_functions<Win>, result_picture_functions<Win>, link_level_file_functions,
     result_screen_functions<Win>, slot_reload_functions<Win>,
     slot_screen_functions<Win>, level_screen_functions<Win>},
};

}  // namespace kolv
