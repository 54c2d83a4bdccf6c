// The translated routines of the core game services, by release.
#include "core_services/current_object.h"
#include "core_services/data_file_services.h"
#include "core_services/drag_box.h"
#include "core_services/drag_scroll.h"
#include "core_services/empty_routine.h"
#include "core_services/frame_services.h"
#include "core_services/game_memory.h"
#include "core_services/game_timer.h"
#include "core_services/group_set.h"
#include "core_services/groups.h"
#include "core_services/hotspots.h"
#include "core_services/image_cache.h"
#include "core_services/image_eviction.h"
#include "core_services/keyboard.h"
#include "core_services/level_map.h"
#include "core_services/line_steppers.h"
#include "core_services/map_click.h"
#include "core_services/map_input.h"
#include "core_services/minimap.h"
#include "core_services/mouse.h"
#include "core_services/number_format.h"
#include "core_services/objects.h"
#include "core_services/platform.h"
#include "core_services/pointer_image.h"
#include "core_services/pointer_orders.h"
#include "core_services/pointer_position.h"
#include "core_services/random.h"
#include "core_services/selection.h"
#include "core_services/service_routines.h"
#include "core_services/terrain_probes.h"
#include "core_services/territory.h"
#include "core_services/view_jumps.h"
#include "core_services/view_scroll.h"
#include "core_services/work_memory.h"
#include "function_tables.h"

namespace kolv {

// Pairs the guest addresses of the game's routines with the C++ functions that carry them out, and
// gathers the pairs into one constant table with a DOS list and a Windows list. Rows for shared
// routines sit in arrays templated on the layout class L, so one row gives each release its own
// address and its own instantiation, and both layouts must name the routine. Single-release
// routines sit in plain arrays. The compiler can't check that a row's two halves belong together:
// random_between's address beside random_range would still build, but callers would get their old
// AX scaled to the bounds without a new draw.
template <class L>
static constexpr recomp::FunctionEntry core_services_functions[] = {
    {L::random_next.address, &random_next<L>},
    {L::random_second_stream.address, &random_second_stream<L>},
    {L::random_between.address, &random_between<L>},
    {L::random_range.address, &random_range<L>},
    {L::random_range_second_stream.address, &random_range_second_stream<L>},
    {L::current_object_record.address, &current_object_record<L>},
    {L::deselect_current_object.address, &deselect_current_object<L>},
    {L::validate_current_and_tracked_objects.address, &validate_current_and_tracked_objects<L>},
    {L::toggle_tracked_object.address, &toggle_tracked_object<L>},
    {L::clear_tracked_object.address, &clear_tracked_object<L>},
    {L::continue_view_scroll.address, &continue_view_scroll<L>},
    {L::step_view_toward_point.address, &step_view_toward_point<L>},
    {L::set_camera_clamped.address, &set_camera_clamped<L>},
    {L::key_scroll_up.address, &key_scroll_up<L>},
    {L::key_scroll_down.address, &key_scroll_down<L>},
    {L::key_scroll_left.address, &key_scroll_left<L>},
    {L::key_scroll_right.address, &key_scroll_right<L>},
    {L::update_view_scroll.address, &update_view_scroll<L>},
    {L::pointer_view_position.address, &pointer_view_position<L>},
    {L::pointer_world_position.address, &pointer_world_position<L>},
    {L::cancel_object_order.address, &cancel_object_order<L>},
    {L::check_info_panel_click.address, &check_info_panel_click<L>},
    {L::is_object_busy.address, &is_object_busy<L>},
    {L::pointer_tile_class.address, &pointer_tile_class<L>},
    {L::submit_object_point_order.address, &submit_object_point_order<L>},
    {L::start_scroll_to_point.address, &start_scroll_to_point<L>},
    {L::update_drag_box_end.address, &update_drag_box_end<L>},
    {L::track_drag_box.address, &track_drag_box<L>},
    {L::collect_groups_in_drag_box.address, &collect_groups_in_drag_box<L>},
    {L::draw_drag_box.address, &draw_drag_box<L>},
    {L::mark_groups_in_drag_box.address, &mark_groups_in_drag_box<L>},
    {L::select_all_groups_in_view.address, &select_all_groups_in_view<L>},
    {L::finish_drag_box_selection.address, &finish_drag_box_selection<L>},
    {L::build_group_set_from_list.address, &build_group_set_from_list<L>},
    {L::expand_group_set_to_list.address, &expand_group_set_to_list<L>},
    {L::apply_group_set_selection.address, &apply_group_set_selection<L>},
    {L::handle_map_input.address, &handle_map_input<L>},
    {L::update_side_territory_shares.address, &update_side_territory_shares<L>},
};

// These rows name Dos directly and the functions take no layout parameter, so the array belongs
// only in the first list of core_services_table. A helper needs its own row even when its caller
// is translated too: draw_pointer_extra_image reaches image_entry_record by a guest call on the
// routine, not by a C++ call. For a pointer_extra_image of -3 it passes ~(-3) = 2 in AX, and the
// helper returns EBP = the table start + 2 x 25 = 50 bytes. clear_carry_stub has a body of its own
// because its flags are its result: carry clear, zero set.
static constexpr recomp::FunctionEntry core_services_dos_only[] = {
    {Dos::write_object_trace_entry.address, &write_object_trace_entry},
    {Dos::reset_selection_markers.address, &reset_selection_markers},
    {Dos::request_minimap_refresh.address, &request_minimap_refresh},
    {Dos::center_view_on_minimap_point_dos.address, &center_view_on_minimap_point_dos},
    {Dos::jump_view_to_minimap_point_dos.address, &jump_view_to_minimap_point_dos},
    {Dos::order_current_object_on_double_click.address, &order_current_object_on_double_click},
    {Dos::clear_carry_stub.address, &clear_carry_stub},
    {Dos::draw_pointer_extra_image.address, &draw_pointer_extra_image},
    {Dos::image_entry_record.address, &image_entry_record},
};

// The Windows counterpart of the array above, for the second list only. The two kept_pointer rows
// serve stored words, where pointer_view_position and pointer_world_position in the shared array
// work the position out from the mouse or view pointer, the latter adding the camera. Both kinds
// are registered for Windows, and they aren't interchangeable: the shared pointer_tile_class calls
// kept_pointer_map_position under Win and pointer_world_position under Dos, then copies AX and BX
// to the working point. A shared routine can thus depend on a row in a single-release array, so
// check such branches before moving or removing one.
static constexpr recomp::FunctionEntry core_services_windows_only[] = {
    {Win::store_view_bookmark.address, &store_view_bookmark},
    {Win::recall_view_bookmark.address, &recall_view_bookmark},
    {Win::minimap_point_to_map.address, &minimap_point_to_map},
    {Win::center_view_on_minimap_point.address, &center_view_on_minimap_point},
    {Win::kept_pointer_view_position.address, &kept_pointer_view_position},
    {Win::kept_pointer_map_position.address, &kept_pointer_map_position},
    {Win::message_bar_click_windows.address, &message_bar_click_windows},
    {Win::centre_pointer_in_view.address, &centre_pointer_in_view},
    {Win::start_drag_box_after_move.address, &start_drag_box_after_move},
    {Win::start_drag_box_after_move_negated.address, &start_drag_box_after_move_negated},
    {Win::handle_map_input_minimap.address, &handle_map_input_minimap},
    {Win::run_map_input_with_options.address, &run_map_input_with_options},
    {Win::handle_map_click_windows.address, &handle_map_click_windows},
    {Win::clear_pointer_press_flags.address, &clear_pointer_press_flags},
    {Win::set_map_mode_block.address, &set_map_mode_block},
    {Win::update_map_pointer_mode.address, &update_map_pointer_mode},
};

// Selection, groups and the small services of the same module.
template <class L>
static constexpr recomp::FunctionEntry selection_functions[] = {
    {L::select_object.address, &select_object<L>},
    {L::group_leader_id.address, &group_leader_id<L>},
    {L::classify_selected_object.address, &classify_selected_object<L>},
    {L::deselect_and_report.address, &deselect_and_report<L>},
    {L::set_group_sprite.address, &set_group_sprite<L>},
    {L::set_group_standard_sprite.address, &set_group_standard_sprite<L>},
    {L::start_group_state_42.address, &start_group_state_42<L>},
};

// Small frame services.
template <class L>
static constexpr recomp::FunctionEntry frame_service_functions[] = {
    {L::frame_hook_1.address, &empty_routine<L::frame_hook_1>},
    {L::clear_point_list.address, &clear_point_list<L>},
    {L::set_side_dependent_byte.address, &set_side_dependent_byte<L>},
    {L::empty_service_hook.address, &empty_routine<L::empty_service_hook>},
    {L::step_frame_countdown.address, &step_frame_countdown<L>},
    {L::frame_hook_2.address, &empty_routine<L::frame_hook_2>},
    {L::frame_hook_3.address, &empty_routine<L::frame_hook_3>},
    {L::get_free_memory_kb.address, &get_free_memory_kb<L>},
};

// Work memory.
template <class L>
static constexpr recomp::FunctionEntry work_memory_functions[] = {
    {L::release_memory_block.address, &release_memory_block<L>},
    {L::check_memory_budget.address, &check_memory_budget<L>},
    {L::plan_work_memory.address, &plan_work_memory<L>},
    {L::lay_out_work_buffers.address, &lay_out_work_buffers<L>},
    {L::lay_out_view_buffers.address, &lay_out_view_buffers<L>},
};

// The pointer position, mouse events and double clicks.
template <class L>
static constexpr recomp::FunctionEntry mouse_functions[] = {
    {L::set_mouse_position.address, &set_mouse_position<L>},
    {L::read_mouse_state.address, &read_mouse_state<L>},
    {L::clamp_pointer_for_drag.address, &clamp_pointer_for_drag<L>},
    {L::clamp_pointer_for_panel.address, &clamp_pointer_for_panel<L>},
    {L::detect_double_click.address, &detect_double_click<L>},
};

// Hot-spot lists.
template <class L>
static constexpr recomp::FunctionEntry hotspot_functions[] = {
    {L::set_game_screen_hotspots.address, &set_game_screen_hotspots<L>},
    {L::set_hotspot_list.address, &set_hotspot_list<L>},
    {L::empty_hotspot_hook.address, &empty_routine<L::empty_hotspot_hook>},
    {L::poll_hotspots.address, &poll_hotspots<L>},
    {L::clear_hovered_hotspot.address, &clear_hovered_hotspot<L>},
};

// The image cache.
template <class L>
static constexpr recomp::FunctionEntry image_cache_functions[] = {
    {L::apply_level_list.address, &apply_level_list<L>},
    {L::apply_default_list.address, &apply_default_list<L>},
    {L::reset_image_groups.address, &reset_image_groups<L>},
    {L::apply_list_entry.address, &apply_list_entry<L>},
    {L::apply_byte_list.address, &apply_byte_list<L>},
    {L::unmark_image_group.address, &unmark_image_group<L>},
    {L::unmark_image_group_list.address, &unmark_image_group_list<L>},
    {L::read_image_group_list.address, &read_image_group_list<L>},
    {L::evict_image_groups.address, &evict_image_groups<L>},
    {L::evict_image_run.address, &evict_image_run<L>},
    {L::move_image_down.address, &move_image_down<L>},
    {L::recompute_image_heap_top.address, &recompute_image_heap_top<L>},
    {L::update_image_heap_peak.address, &update_image_heap_peak<L>},
    {L::draw_image_heap_meter.address, &draw_image_heap_meter<L>},
};

// The level map file.
template <class L>
static constexpr recomp::FunctionEntry level_map_functions[] = {
    {L::load_level_map.address, &load_level_map<L>},
    {L::load_level_extra.address, &load_level_extra<L>},
    {L::empty_map_step.address, &empty_routine<L::empty_map_step>},
    {L::load_map_extra_tables.address, &load_map_extra_tables<L>},
    {L::load_map_block_6656.address, &load_map_block_6656<L>},
    {L::copy_map_layers.address, &copy_map_layers<L>},
    {L::empty_map_routine.address, &empty_routine<L::empty_map_routine>},
};

// Terrain probes and the special tiles.
template <class L>
static constexpr recomp::FunctionEntry terrain_probe_functions[] = {
    {L::probe_around_object.address, &probe_around_object<L>},
    {L::probe_around_current_object.address, &probe_around_current_object<L>},
    {L::probe_by_kind.address, &probe_by_kind<L>},
    {L::probe_footprint.address, &probe_footprint<L>},
    {L::probe_point.address, &probe_point<L>},
    {L::check_tile_at_position.address, &check_tile_at_position<L>},
};

// Number texts.
template <class L>
static constexpr recomp::FunctionEntry number_format_functions[] = {
    {L::format_decimal_32.address, &format_decimal_32<L>},
    {L::format_decimal_16.address, &format_decimal_16<L>},
    {L::write_hex_digits.address, &write_hex_digits<L>},
    {L::format_signed_decimal.address, &format_signed_decimal<L>},
};

// Line steppers and small routines.
template <class L>
static constexpr recomp::FunctionEntry service_routine_functions[] = {
    {L::line_step_y_major.address, &line_step_y_major<L>},
    {L::line_step_x_major.address, &line_step_x_major<L>},
    {L::load_fixed_table_file.address, &load_fixed_table_file<L>},
    {L::forward_to_shared_routine.address, &forward_to_shared_routine<L>},
};

// DOS-only rows from the same modules as the shared arrays above, kept apart because a templated
// row has to compile for both layouts, while these functions exist in one form without a layout
// parameter. A name found here may still occur in the Windows layout: get_free_dos_memory_kb has a
// real body in this array, while the Windows array below ties the same name, at the address the
// Win layout gives it, to empty_routine. Such a routine can't move to a shared array as a plain
// row, since that would give both releases the same kind of body.
static constexpr recomp::FunctionEntry services_dos_only[] = {
    {Dos::handle_mouse_event.address, &handle_mouse_event},
    {Dos::release_left_press_if_busy.address, &release_left_press_if_busy},
    {Dos::add_points_from_list.address, &add_points_from_list},
    {Dos::add_point.address, &add_point},
    {Dos::reset_small_globals.address, &reset_small_globals},
    {Dos::clear_order_point_table.address, &clear_order_point_table},
    {Dos::add_point_pair.address, &add_point_pair},
    {Dos::clear_order_dword.address, &clear_order_dword},
    {Dos::keep_view_width_test.address, &keep_view_width_test},
    {Dos::get_free_dos_memory_kb.address, &get_free_dos_memory_kb},
    {Dos::apply_second_list.address, &apply_second_list},
    {Dos::skip_map_block_560.address, &skip_map_block_560},
    {Dos::update_drag_scroll.address, &update_drag_scroll},
    {Dos::follow_object_point.address, &follow_object_point},
    {Dos::format_number_grid.address, &format_number_grid},
    {Dos::format_hex_32.address, &format_hex_32},
    {Dos::draw_marker_circles.address, &draw_marker_circles},
    {Dos::submit_request_block.address, &submit_request_block},
    {Dos::get_link_index.address, &get_link_index},
    {Dos::mark_link_entry.address, &mark_link_entry},
    {Dos::preload_all_image_groups.address, &preload_all_image_groups},
};

// Windows-only rows. Where a routine is bound to empty_routine, its name appears twice, once for
// the address and once as the template argument, so each empty routine gets an instantiation tied
// to its own layout entry. Change both together: with two different names the row still compiles,
// but the address then leads to an instantiation made for another routine. An empty routine keeps
// its row because translated code can call it like any other; start_game_platform, for one, calls
// platform_hook_1 and lock_memory_region by guest call, and both are bound this way in the
// platform array that follows.
static constexpr recomp::FunctionEntry services_windows_only[] = {
    {Win::get_free_dos_memory_kb.address, &empty_routine<Win::get_free_dos_memory_kb>},
    {Win::update_mouse_buttons.address, &update_mouse_buttons},
    {Win::empty_hotspot_hook_2.address, &empty_routine<Win::empty_hotspot_hook_2>},
    {Win::apply_hotspot_handlers.address, &apply_hotspot_handlers},
    {Win::find_free_hotspot_slot.address, &find_free_hotspot_slot},
    {Win::find_last_hotspot_slot.address, &find_last_hotspot_slot},
    {Win::push_hotspot_list.address, &push_hotspot_list},
    {Win::pop_hotspot_list.address, &pop_hotspot_list},
    {Win::save_hotspot_table.address, &save_hotspot_table},
    {Win::restore_hotspot_table.address, &restore_hotspot_table},
    {Win::rearm_left_button.address, &rearm_left_button},
    {Win::rearm_right_button.address, &rearm_right_button},
    {Win::pointer_in_view_rect.address, &pointer_in_view_rect},
    {Win::handle_pointer_scrolling.address, &handle_pointer_scrolling},
    {Win::end_drag_scroll.address, &end_drag_scroll},
    {Win::start_drag_scroll.address, &start_drag_scroll},
    {Win::drag_scroll_step.address, &drag_scroll_step},
    {Win::empty_frame_step.address, &empty_routine<Win::empty_frame_step>},
};

// The Windows release's game timer, memory blocks, platform, data files and
// keys.
static constexpr recomp::FunctionEntry windows_platform_functions[] = {
    {Win::quit_game_session.address, &quit_game_session},
    {Win::abort_game_session.address, &abort_game_session},
    {Win::play_movie_if_present.address, &play_movie_if_present},
    {Win::allocate_temp_block.address, &allocate_temp_block},
    {Win::set_up_game_memory.address, &set_up_game_memory},
    {Win::allocate_display_block.address, &allocate_display_block},
    {Win::release_display_block.address, &release_display_block},
    {Win::allocate_main_block.address, &allocate_main_block},
    {Win::release_game_memory.address, &release_game_memory},
    {Win::start_game_platform.address, &start_game_platform},
    {Win::lock_memory_region.address, &empty_routine<Win::lock_memory_region>},
    {Win::unlock_memory_region_win.address, &empty_routine<Win::unlock_memory_region_win>},
    {Win::stop_game_platform.address, &stop_game_platform},
    {Win::platform_hook_1.address, &empty_routine<Win::platform_hook_1>},
    {Win::platform_hook_2.address, &empty_routine<Win::platform_hook_2>},
    {Win::enable_keyboard_handler.address, &enable_keyboard_handler},
    {Win::disable_keyboard_handler.address, &disable_keyboard_handler},
    {Win::write_to_data_file.address, &write_to_data_file},
    {Win::game_timer_tick.address, &game_timer_tick},
    {Win::wait_release_and_read_key.address, &wait_release_and_read_key},
    {Win::read_waiting_key.address, &read_waiting_key},
    {Win::flush_keyboard.address, &flush_keyboard},
    {Win::display_stub_pair.address, &display_stub_pair},
    {Win::clear_mouse_present_flag.address, &clear_mouse_present_flag},
    {Win::load_start_word_table.address, &load_start_word_table},
    {Win::data_file_error_exit.address, &data_file_error_exit},
    {Win::out_of_memory_exit.address, &out_of_memory_exit},
    {Win::read_from_data_file.address, &read_from_data_file},
    {Win::load_data_file.address, &load_data_file},
    {Win::close_current_data_file.address, &close_current_data_file},
};

// The first inner list is for DOS and the second for Windows; the order alone tells them apart, so
// an array put in the wrong one would offer addresses of the other release. Eleven templated
// arrays appear in both lists, as <Dos> and then as <Win>. With two DOS-only arrays the first list
// has 13 entries, and with three Windows-only arrays the second has 14. A new templated array has
// to be added twice: leaving out one line still compiles, but that release then gets none of its
// rows. The arrays are static, so they last as long as the program and this table can refer to
// them throughout.
const SubsystemFunctions core_services_table{
    "core services",
    {
        core_services_functions<Dos>,
        core_services_dos_only,
        selection_functions<Dos>,
        frame_service_functions<Dos>,
        work_memory_functions<Dos>,
        mouse_functions<Dos>,
        hotspot_functions<Dos>,
        image_cache_functions<Dos>,
        level_map_functions<Dos>,
        terrain_probe_functions<Dos>,
        number_format_functions<Dos>,
        service_routine_functions<Dos>,
        services_dos_only,
    },
    {
        core_services_functions<Win>,
        core_services_windows_only,
        selection_functions<Win>,
        frame_service_functions<Win>,
        work_memory_functions<Win>,
        mouse_functions<Win>,
        hotspot_functions<Win>,
        image_cache_functions<Win>,
        level_map_functions<Win>,
        terrain_probe_functions<Win>,
        number_format_functions<Win>,
        service_routine_functions<Win>,
        services_windows_only,
        windows_platform_functions,
    },
};

}  // namespace kolv
