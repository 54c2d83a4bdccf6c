// The translated routines of the Windows display layer (Windows release
// only). The mouse update's entry belongs to the host pointer bridge.
#include "display_win/cd_drive.h"
#include "display_win/device_release.h"
#include "display_win/directdraw.h"
#include "display_win/frames.h"
#include "display_win/game_timer.h"
#include "display_win/image_blits.h"
#include "display_win/image_surfaces.h"
#include "display_win/keyboard.h"
#include "display_win/mouse.h"
#include "display_win/pixel_drawing.h"
#include "display_win/pointer_overlay.h"
#include "display_win/screen_copy.h"
#include "display_win/tile_surfaces.h"
#include "function_tables.h"

namespace kolv {

using L = Win;

// Pairs guest addresses with the C++ routines that carry out the work there, so that a call to a
// guest address can be led to its translation. Some rows are entries into the middle or tail of
// another routine, such as init_pointer_records_reset and set_pointer_image_copy_loop; they have
// addresses of their own and therefore need their own rows. The routines share one signature,
// void(CpuState&), so the compiler accepts a row whose address and function do not belong
// together: both halves have to name the same routine. A new routine needs its header included
// above and a row here.
static constexpr recomp::FunctionEntry display_win_functions[] = {
    // DirectDraw set-up and clearing.
    {L::set_up_directdraw.address, &set_up_directdraw},
    {L::release_display_surfaces.address, &release_display_surfaces},
    {L::clear_display_surfaces.address, &clear_display_surfaces},
    {L::clear_display_surfaces_exit.address, &clear_display_surfaces_exit},
    {L::create_display_surfaces.address, &create_display_surfaces},
    {L::create_offscreen_surface.address, &create_offscreen_surface},
    {L::clear_display_surfaces_jump.address, &clear_display_surfaces_jump},
    {L::direct_draw_create_thunk.address, &direct_draw_create_thunk},
    // Frames.
    {L::is_alt_f4_down.address, &is_alt_f4_down},
    {L::service_frame.address, &service_frame},
    {L::present_frame.address, &present_frame},
    {L::present_frame_twice.address, &present_frame_twice},
    // The pointer overlay.
    {L::clip_pointer_rect.address, &clip_pointer_rect},
    {L::init_pointer_records.address, &init_pointer_records},
    {L::init_pointer_records_reset.address, &init_pointer_records_reset},
    {L::set_pointer_image.address, &set_pointer_image},
    {L::set_pointer_image_copy_loop.address, &set_pointer_image_copy_loop},
    {L::restore_pointer_background.address, &restore_pointer_background},
    {L::draw_pointer.address, &draw_pointer},
    {L::draw_pointer_at_game_position.address, &draw_pointer_at_game_position},
    {L::draw_pointer_and_swap.address, &draw_pointer_and_swap},
    {L::release_pointer_surfaces.address, &release_pointer_surfaces},
    {L::read_pointer_input.address, &read_pointer_input},
    // Image blits and display modes.
    {L::clip_blit_rect.address, &clip_blit_rect},
    {L::blit_full_screen.address, &blit_full_screen},
    {L::set_clip_window_low.address, &set_clip_window_low},
    {L::set_clip_window_high.address, &set_clip_window_high},
    {L::allocate_frame_buffer.address, &allocate_frame_buffer},
    {L::init_display_layer.address, &init_display_layer},
    {L::draw_image_keyed.address, &draw_image_keyed},
    {L::draw_image_opaque.address, &draw_image_opaque},
    {L::draw_image_opaque_from_eax.address, &draw_image_opaque_from_eax},
    {L::select_low_resolution_display.address, &select_low_resolution_display},
    {L::select_high_resolution_display.address, &select_high_resolution_display},
    {L::release_image_surfaces.address, &release_image_surfaces},
    // The keyboard.
    {L::create_direct_input.address, &create_direct_input},
    {L::release_direct_input.address, &release_direct_input},
    {L::create_keyboard_device.address, &create_keyboard_device},
    {L::release_keyboard_device.address, &release_keyboard_device},
    {L::poll_keyboard.address, &poll_keyboard},
    {L::read_key.address, &read_key},
    {L::is_key_pending.address, &is_key_pending},
    {L::set_keyboard_input.address, &set_keyboard_input},
    // The mouse.
    {L::create_mouse_device.address, &create_mouse_device},
    {L::release_mouse_device.address, &release_mouse_device},
    {L::query_mouse.address, &query_mouse},
    {L::set_mouse_flag.address, &set_mouse_flag},
    {L::clear_mouse_flag.address, &clear_mouse_flag},
    {L::store_mouse_limits.address, &store_mouse_limits},
    {L::store_mouse_position.address, &store_mouse_position},
    {L::emulate_mouse_driver.address, &emulate_mouse_driver},
    {L::open_mouse.address, &open_mouse},
    {L::init_mouse_for_game_screen.address, &init_mouse_for_game_screen},
    {L::mouse_driver_call.address, &mouse_driver_call},
    // The game timer.
    {L::game_timer_callback.address, &game_timer_callback},
    {L::start_game_timer.address, &start_game_timer},
    {L::stop_game_timer.address, &stop_game_timer},
    // Device release, suspension and restore.
    {L::release_directx_objects.address, &release_directx_objects},
    {L::close_directx_devices.address, &close_directx_devices},
    {L::release_directx_devices.address, &release_directx_devices},
    {L::suspend_directx_devices.address, &suspend_directx_devices},
    {L::clear_display_suspension.address, &clear_display_suspension},
    {L::restore_directx_devices.address, &restore_directx_devices},
    // Tile surfaces.
    {L::release_tile_surfaces.address, &release_tile_surfaces},
    {L::release_tile_surfaces_loop.address, &release_tile_surfaces_loop},
    {L::build_tile_surfaces.address, &build_tile_surfaces},
    // Screen copies.
    {L::copy_screen_to_buffer.address, &copy_screen_to_buffer},
    {L::copy_buffer_to_screen.address, &copy_buffer_to_screen},
    {L::restore_saved_screen.address, &restore_saved_screen},
    // Image surfaces and image drawing.
    {L::build_image_surface_high_res.address, &build_image_surface_high_res},
    {L::recolour_image_surface_high_res.address, &recolour_image_surface_high_res},
    {L::build_silhouette_surface_high_res.address, &build_silhouette_surface_high_res},
    {L::draw_tile_high_res.address, &draw_tile_high_res},
    {L::draw_image_high_res.address, &draw_image_high_res},
    {L::draw_image_recoloured_high_res.address, &draw_image_recoloured_high_res},
    {L::build_image_surface_low_res.address, &build_image_surface_low_res},
    {L::recolour_image_surface_low_res.address, &recolour_image_surface_low_res},
    {L::build_silhouette_surface_low_res.address, &build_silhouette_surface_low_res},
    {L::draw_tile_low_res.address, &draw_tile_low_res},
    {L::draw_image_low_res.address, &draw_image_low_res},
    {L::draw_image_recoloured_low_res.address, &draw_image_recoloured_low_res},
    {L::draw_image_opaque_low_res.address, &draw_image_opaque_low_res},
    {L::draw_image_strip_low_res.address, &draw_image_strip_low_res},
    // Direct pixel drawing.
    {L::draw_hline_high_res.address, &draw_hline_high_res},
    {L::draw_vline_high_res.address, &draw_vline_high_res},
    {L::plot_dot_high_res.address, &plot_dot_high_res},
    {L::copy_block_high_res.address, &copy_block_high_res},
    {L::show_picture_low_res.address, &show_picture_low_res},
    {L::draw_hline_low_res.address, &draw_hline_low_res},
    {L::draw_vline_low_res.address, &draw_vline_low_res},
    {L::plot_dot_low_res.address, &plot_dot_low_res},
    {L::copy_block_low_res.address, &copy_block_low_res},
    // The CD drive.
    {L::find_cd_drive.address, &find_cd_drive},
};

// The object through which this layer's table is handed over, under a readable name. The second
// member is left empty and the third is a list holding one table, the array above. That array has
// static storage, so it stays valid for as long as this object may refer to it. A const object at
// namespace scope is visible to other source files only if an earlier declaration made it extern,
// which matters when the includes or the name are changed.
const SubsystemFunctions display_win_table{
    "Windows display layer",
    {},
    {display_win_functions},
};

}  // namespace kolv
