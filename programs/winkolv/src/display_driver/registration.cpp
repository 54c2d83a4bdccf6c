// The translated routines of the display driver, by release.
#include "core_services/empty_routine.h"
#include "display_driver/bitplanes.h"
#include "display_driver/blink_block.h"
#include "display_driver/clipped_drawing.h"
#include "display_driver/display_modes.h"
#include "display_driver/dotted_lines.h"
#include "display_driver/frame_routines.h"
#include "display_driver/map_circles.h"
#include "display_driver/palette.h"
#include "display_driver/pictures.h"
#include "display_driver/planar.h"
#include "display_driver/planar_points.h"
#include "display_driver/planar_shapes.h"
#include "display_driver/pointer.h"
#include "display_driver/terrain.h"
#include "display_driver/video_mode.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The palette module: the fade engine and the fades.
template <class L>
static constexpr recomp::FunctionEntry palette_functions[] = {
    {L::clear_palette_fade.address, &clear_palette_fade<L>},
    {L::set_fade_palette.address, &set_fade_palette<L>},
    {L::start_palette_fade.address, &start_palette_fade<L>},
    {L::step_palette_fade.address, &step_palette_fade<L>},
    {L::fade_to_palette_and_wait.address, &fade_to_palette_and_wait<L>},
    {L::fade_in_palette.address, &fade_in_palette<L>},
    {L::fade_out_to_black.address, &fade_out_to_black<L>},
    {L::run_palette_fade_step.address, &run_palette_fade_step<L>},
    {L::upload_fade_colours.address, &upload_fade_colours<L>},
    {L::upload_palette.address, &upload_palette<L>},
    {L::set_black_palette.address, &set_black_palette<L>},
    {L::set_dac_colour.address, &set_dac_colour<L>},
    {L::set_background_colour.address, &set_background_colour<L>},
};

// The planar pages, the VGA write state and the page copies.
template <class L>
static constexpr recomp::FunctionEntry page_functions[] = {
    {L::clear_planar_page.address, &clear_planar_page<L>},
    {L::wait_for_retrace_end.address, &wait_for_retrace_end<L>},
    {L::copy_page_through_driver.address, &copy_page_through_driver<L>},
    {L::copy_page_latched.address, &copy_page_latched<L>},
};

// The video mode, the display's timing and the camera clamp.
template <class L>
static constexpr recomp::FunctionEntry video_mode_functions[] = {
    {L::enter_text_mode.address, &enter_text_mode<L>},
    {L::save_video_mode.address, &save_video_mode<L>},
    {L::restore_video_mode.address, &restore_video_mode<L>},
    {L::init_low_resolution_display.address, &init_low_resolution_display<L>},
    {L::measure_display_refresh.address, &measure_display_refresh<L>},
    {L::wait_for_vertical_blank.address, &wait_for_vertical_blank<L>},
    {L::wait_for_vertical_blank_2.address, &wait_for_vertical_blank_2<L>},
    {L::set_unchained_vga_mode.address, &set_unchained_vga_mode<L>},
    {L::clamp_camera_position.address, &clamp_camera_position<L>},
};

// The display modes, their switches and the image passes.
template <class L>
static constexpr recomp::FunctionEntry display_mode_functions[] = {
    {L::switch_to_low_resolution.address, &switch_to_low_resolution<L>},
    {L::switch_to_high_resolution.address, &switch_to_high_resolution<L>},
    {L::recentre_camera_for_low_resolution.address, &recentre_camera_for_low_resolution<L>},
    {L::recentre_camera_for_high_resolution.address, &recentre_camera_for_high_resolution<L>},
    {L::apply_high_resolution_hotspot_layout.address, &apply_high_resolution_hotspot_layout<L>},
    {L::undo_high_resolution_hotspot_layout.address, &undo_high_resolution_hotspot_layout<L>},
    {L::init_high_resolution_display.address, &init_high_resolution_display<L>},
    {L::convert_images_for_alternate_drivers.address, &convert_images_for_alternate_drivers<L>},
    {L::convert_images_for_standard_drivers.address, &convert_images_for_standard_drivers<L>},
    {L::clear_image_table.address, &clear_image_table<L>},
};

// Pictures and palettes.
template <class L>
static constexpr recomp::FunctionEntry picture_functions[] = {
    {L::decode_ilbm_picture.address, &decode_ilbm_picture<L>},
    {L::decode_picture_row.address, &decode_picture_row<L>},
    {L::find_chunk_id.address, &find_chunk_id<L>},
    {L::load_level_tile_pictures.address, &load_level_tile_pictures<L>},
    {L::load_tile_picture.address, &load_tile_picture<L>},
    {L::load_palette_file.address, &load_palette_file<L>},
    {L::read_palette_from_data_file.address, &read_palette_from_data_file<L>},
};

// The mouse pointer and the frame's show and wait.
template <class L>
static constexpr recomp::FunctionEntry pointer_functions[] = {
    {L::prepare_pointer_image.address, &prepare_pointer_image<L>},
    {L::draw_pointer_keeping_vga_state.address, &draw_pointer_keeping_vga_state<L>},
    {L::draw_pointer_on_shown_page.address, &draw_pointer_on_shown_page<L>},
    {L::flip_svga_pages_and_wait.address, &flip_svga_pages_and_wait<L>},
};

// Dots, rectangles and lines clipped to the clip rectangle; map circles.
template <class L>
static constexpr recomp::FunctionEntry clipped_functions[] = {
    {L::plot_clipped_dot.address, &plot_clipped_dot<L>},
    {L::plot_clipped_dot_keep_registers.address, &plot_clipped_dot_keep_registers<L>},
    {L::fill_clipped_rectangle.address, &fill_clipped_rectangle<L>},
    {L::draw_clipped_line.address, &draw_clipped_line<L>},
    {L::draw_circle.address, &draw_circle<L>},
    {L::draw_dotted_circle.address, &draw_dotted_circle<L>},
    {L::plot_map_circle_octants.address, &plot_map_circle_octants<L>},
};

// Dotted lines and circles clipped to the clip rectangle.
template <class L>
static constexpr recomp::FunctionEntry dotted_functions[] = {
    {L::draw_dotted_polyline.address, &draw_dotted_polyline<L>},
    {L::draw_dotted_line.address, &draw_dotted_line<L>},
    {L::step_line_x_major_rightward.address, &step_line_x_major_rightward<L>},
    {L::step_line_y_major_rightward.address, &step_line_y_major_rightward<L>},
    {L::step_line_x_major_leftward.address, &step_line_x_major_leftward<L>},
    {L::step_line_y_major_leftward.address, &step_line_y_major_leftward<L>},
    {L::draw_clipped_circle.address, &draw_clipped_circle<L>},
    {L::draw_clipped_circle_entry.address, &draw_clipped_circle_entry<L>},
    {L::plot_circle_octants.address, &plot_circle_octants<L>},
    {L::plot_clipped_point.address, &plot_clipped_point<L>},
};

// The small primitives: dots and lines clipped to the view.
template <class L>
static constexpr recomp::FunctionEntry point_functions[] = {
    {L::plot_shaded_dot.address, &plot_shaded_dot<L>},
    {L::draw_clipped_horizontal_line.address, &draw_clipped_horizontal_line<L>},
    {L::draw_clipped_vertical_line.address, &draw_clipped_vertical_line<L>},
};

// The picture screens' blinking block.
template <class L>
static constexpr recomp::FunctionEntry blink_functions[] = {
    {L::save_blink_block_a.address, &save_blink_block_a<L>},
    {L::save_blink_block_b.address, &save_blink_block_b<L>},
    {L::play_requested_random_sound.address, &play_requested_random_sound<L>},
};

// Each row ties a DOS address to the function that runs in its place. The functions here are plain
// rather than templates over the release, except where a template argument picks the variant:
// draw_tile_run is instantiated once for each count from 2 to 10, and empty_routine takes the
// routine it stands for. Every function pointer has the same type, so the compiler accepts a row
// that pairs draw_tile_run_4 with draw_tile_run<5>; the address and the body have to be matched by
// eye. The pointer backgrounds have a planar and an SVGA row because the pointer code calls them
// through a driver slot, not by name.
static constexpr recomp::FunctionEntry dos_only_functions[] = {
    {Dos::fill_rectangle_planar.address, &fill_rectangle_planar},
    {Dos::fill_exact_rectangle_planar.address, &fill_exact_rectangle_planar},
    {Dos::fill_row_coloured_rectangle_planar.address, &fill_row_coloured_rectangle_planar},
    {Dos::draw_line_planar.address, &draw_line_planar},
    {Dos::update_pointer_background_planar.address, &update_pointer_background_planar},
    {Dos::draw_pointer_svga.address, &draw_pointer_svga},
    {Dos::update_pointer_background_svga.address, &update_pointer_background_svga},
    {Dos::draw_terrain_view_planar.address, &draw_terrain_view_planar},
    {Dos::draw_top_clipped_row.address, &draw_top_clipped_row},
    {Dos::draw_bottom_clipped_rows.address, &draw_bottom_clipped_rows},
    {Dos::draw_full_row_tile.address, &draw_full_row_tile},
    {Dos::draw_full_row_first_tile.address, &draw_full_row_first_tile},
    {Dos::draw_full_row_last_tile.address, &draw_full_row_last_tile},
    {Dos::draw_clipped_row_tile.address, &draw_clipped_row_tile},
    {Dos::draw_clipped_row_first_tile.address, &draw_clipped_row_first_tile},
    {Dos::draw_clipped_row_last_tile.address, &draw_clipped_row_last_tile},
    {Dos::draw_tile_run_2.address, &draw_tile_run<2>},
    {Dos::draw_tile_run_3.address, &draw_tile_run<3>},
    {Dos::draw_tile_run_4.address, &draw_tile_run<4>},
    {Dos::draw_tile_run_5.address, &draw_tile_run<5>},
    {Dos::draw_tile_run_6.address, &draw_tile_run<6>},
    {Dos::draw_tile_run_7.address, &draw_tile_run<7>},
    {Dos::draw_tile_run_8.address, &draw_tile_run<8>},
    {Dos::draw_tile_run_9.address, &draw_tile_run<9>},
    {Dos::draw_tile_run_10.address, &draw_tile_run<10>},
    {Dos::load_tile_image_file.address, &load_tile_image_file},
    {Dos::init_svga_mode.address, &init_svga_mode},
    {Dos::convert_image_group_for_alternate_drivers.address, &convert_image_group_for_alternate_drivers},
    {Dos::convert_image_group_for_standard_drivers.address, &convert_image_group_for_standard_drivers},
    {Dos::restart_planar_display.address, &restart_planar_display},
    {Dos::clear_wide_planar_page.address, &clear_wide_planar_page},
    {Dos::install_default_image.address, &install_default_image},
    {Dos::flip_planar_pages.address, &flip_planar_pages},
    {Dos::set_latch_write_mode.address, &set_latch_write_mode},
    {Dos::save_vga_write_state.address, &save_vga_write_state},
    {Dos::restore_vga_write_state.address, &restore_vga_write_state},
    {Dos::reset_graphics_controller.address, &reset_graphics_controller},
    {Dos::copy_page_to_80_byte_rows.address, &copy_page_to_80_byte_rows},
    {Dos::save_view_column.address, &save_view_column},
    {Dos::restore_view_column.address, &restore_view_column},
    {Dos::empty_before_save_view_column.address, &empty_routine<Dos::empty_before_save_view_column>},
    {Dos::empty_before_restore_view_column.address, &empty_routine<Dos::empty_before_restore_view_column>},
    {Dos::quick_fade_to_palette.address, &quick_fade_to_palette},
    {Dos::stub_after_upload_palette.address, &stub_after_upload_palette},
    {Dos::draw_rectangle_outline.address, &draw_rectangle_outline},
    {Dos::plot_view_pixel.address, &plot_view_pixel},
    {Dos::plot_relief_dot.address, &plot_relief_dot},
    {Dos::plot_terrain_dot.address, &plot_terrain_dot},
    {Dos::plot_terrain_dot_banked.address, &plot_terrain_dot_banked},
    {Dos::save_block_to_buffer_a.address, &save_block_to_buffer_a},
    {Dos::save_block_to_buffer_b.address, &save_block_to_buffer_b},
    {Dos::restore_block_from_buffer_a.address, &restore_block_from_buffer_a},
    {Dos::restore_block_from_buffer_b.address, &restore_block_from_buffer_b},
    {Dos::blink_block_on_tick.address, &blink_block_on_tick},
    {Dos::convert_bitplanes_to_planar_page.address, &convert_bitplanes_to_planar_page},
    {Dos::set_transfer_handlers_to_copy.address, &set_transfer_handlers_to_copy},
};

// Several drawing names from the DOS table return here, such as fill_rectangle_planar and
// plot_relief_dot, but with their Windows addresses and an empty body, so a call to them still
// finds a routine. In those rows the routine is named twice, as address and as template argument,
// and both must agree. Two rows are second ways into shared code:
// draw_pointer_keeping_vga_state_after_test runs the same body as the ordinary pointer routine but
// skips the suspension test, and flip_svga_pages_and_wait_2 runs flip_and_wait under its own
// routine identity, which its return points are built from. A change to either shared body reaches
// both entries.
static constexpr recomp::FunctionEntry windows_only_functions[] = {
    {Win::fill_rectangle_planar.address, &empty_routine<Win::fill_rectangle_planar>},
    {Win::empty_after_clipped_line.address, &empty_routine<Win::empty_after_clipped_line>},
    {Win::fill_exact_rectangle_planar.address, &empty_routine<Win::fill_exact_rectangle_planar>},
    {Win::fill_row_coloured_rectangle_planar.address, &empty_routine<Win::fill_row_coloured_rectangle_planar>},
    {Win::draw_line_planar.address, &empty_routine<Win::draw_line_planar>},
    {Win::draw_pointer_keeping_vga_state_after_test.address, &draw_pointer_keeping_vga_state_after_test},
    {Win::flip_svga_pages_and_wait_2.address, &flip_svga_pages_and_wait_2},
    {Win::draw_terrain_view_win.address, &draw_terrain_view_win},
    {Win::draw_terrain_cell_win.address, &draw_terrain_cell_win},
    {Win::empty_before_terrain_view_win.address, &empty_routine<Win::empty_before_terrain_view_win>},
    {Win::prepare_display_and_load_tile_pictures.address, &prepare_display_and_load_tile_pictures},
    {Win::reload_level_tile_pictures.address, &reload_level_tile_pictures},
    {Win::allocate_large_file_buffer.address, &allocate_large_file_buffer},
    {Win::get_level_map_file_sizes.address, &get_level_map_file_sizes},
    {Win::recentre_camera_for_high_resolution_x_end.address, &recentre_camera_for_high_resolution_x_end},
    {Win::set_screen_height_480.address, &set_screen_height_480},
    {Win::wait_vertical_blank_win.address, &wait_vertical_blank_win},
    {Win::copy_page_latched_after_save.address, &copy_page_latched_after_save},
    {Win::copy_page_latched_at_restore.address, &copy_page_latched_at_restore},
    {Win::plot_relief_dot.address, &empty_routine<Win::plot_relief_dot>},
    {Win::plot_terrain_dot.address, &empty_routine<Win::plot_terrain_dot>},
    {Win::plot_terrain_dot_banked.address, &empty_routine<Win::plot_terrain_dot_banked>},
    {Win::save_block_to_buffer_a.address, &empty_routine<Win::save_block_to_buffer_a>},
    {Win::save_block_to_buffer_b.address, &empty_routine<Win::save_block_to_buffer_b>},
    {Win::set_blink_image.address, &set_blink_image},
    {Win::empty_routine_416d8d.address, &empty_routine<Win::empty_routine_416d8d>},
    {Win::empty_page_routine_4172db.address, &empty_routine<Win::empty_page_routine_4172db>},
    {Win::empty_page_routine_4172dc.address, &empty_routine<Win::empty_page_routine_4172dc>},
    {Win::empty_page_routine_4172dd.address, &empty_routine<Win::empty_page_routine_4172dd>},
    {Win::empty_page_routine_4172de.address, &empty_routine<Win::empty_page_routine_4172de>},
    {Win::empty_page_routine_4172df.address, &empty_routine<Win::empty_page_routine_4172df>},
    {Win::empty_page_routine_41734e.address, &empty_routine<Win::empty_page_routine_41734e>},
    {Win::empty_page_routine_417372.address, &empty_routine<Win::empty_page_routine_417372>},
    {Win::empty_page_routine_417373.address, &empty_routine<Win::empty_page_routine_417373>},
    {Win::inside_play_requested_random_sound.address, &entry_inside_code<Win::inside_play_requested_random_sound>},
    {Win::inside_set_transfer_handlers_to_copy.address, &entry_inside_code<Win::inside_set_transfer_handlers_to_copy>},
};

// The first list is for DOS and the second for Windows: the same ten shared groups in the same
// order, then the table for that release alone. Naming a group with a release is what instantiates
// it, so pointer_functions<Dos> pairs Dos::prepare_pointer_image.address with
// prepare_pointer_image<Dos>, and pointer_functions<Win> does the same with the Windows address
// and body. A row added to a shared group therefore needs an address in both layouts and a body
// instantiated for both, as pointer.cpp does at its end; a routine found in one release belongs in
// that release's own table. A new group must be named in both lists, or its routines are left out.
const SubsystemFunctions display_driver_table = {
    "display driver",
    {palette_functions<Dos>, page_functions<Dos>, video_mode_functions<Dos>, display_mode_functions<Dos>, picture_functions<Dos>, pointer_functions<Dos>, clipped_functions<Dos>, dotted_functions<Dos>, point_functions<Dos>, blink_functions<Dos>, dos_only_functions},
    {palette_functions<Win>, page_functions<Win>, video_mode_functions<Win>, display_mode_functions<Win>, picture_functions<Win>, pointer_functions<Win>, clipped_functions<Win>, dotted_functions<Win>, point_functions<Win>, blink_functions<Win>, windows_only_functions},
};

}  // namespace kolv
