// The translated routines of the DOS release's sprite blitters and serial
// port.
#include "core_services/empty_routine.h"
#include "dos_blitters/banked_images.h"
#include "dos_blitters/banked_primitives.h"
#include "dos_blitters/image_order.h"
#include "dos_blitters/serial_port.h"
#include "dos_blitters/tile_view.h"
#include "dos_blitters/turned_images.h"
#include "function_tables.h"
#include "text/entry_traps.h"

namespace kolv {

// The translated routines of the DOS release's sprite blitters.

// The map tile view, the video pages and view layouts, and the images'
// pixel order.
static constexpr recomp::FunctionEntry dos_tile_view_functions[] = {
    {Dos::draw_map_view_svga.address, &draw_map_view_svga},
    {Dos::draw_full_tile_rows_svga.address, &draw_full_tile_rows_svga},
    {Dos::draw_tile_row_full_x0.address, &draw_tile_row_full_x0},
    {Dos::draw_tile_row_top_x0.address, &draw_tile_row_top_x0},
    {Dos::draw_tile_row_bottom_x0.address, &draw_tile_row_bottom_x0},
    {Dos::draw_tile_row_split_x0.address, &draw_tile_row_split_x0},
    {Dos::draw_tile_row_full_x4.address, &draw_tile_row_full_x4},
    {Dos::draw_tile_row_top_x4.address, &draw_tile_row_top_x4},
    {Dos::draw_tile_row_bottom_x4.address, &draw_tile_row_bottom_x4},
    {Dos::draw_tile_row_split_x4.address, &draw_tile_row_split_x4},
    {Dos::draw_tile_row_full_x8.address, &draw_tile_row_full_x8},
    {Dos::draw_tile_row_top_x8.address, &draw_tile_row_top_x8},
    {Dos::draw_tile_row_bottom_x8.address, &draw_tile_row_bottom_x8},
    {Dos::draw_tile_row_split_x8.address, &draw_tile_row_split_x8},
    {Dos::draw_tile_row_full_x12.address, &draw_tile_row_full_x12},
    {Dos::draw_tile_row_top_x12.address, &draw_tile_row_top_x12},
    {Dos::draw_tile_row_bottom_x12.address, &draw_tile_row_bottom_x12},
    {Dos::draw_tile_row_split_x12.address, &draw_tile_row_split_x12},
    {Dos::flip_svga_pages.address, &flip_svga_pages},
    {Dos::clear_svga_page.address, &clear_svga_page},
    {Dos::init_svga_pages.address, &init_svga_pages},
    {Dos::set_bordered_view_svga.address, &set_bordered_view_svga},
    {Dos::set_full_screen_view_svga.address, &set_full_screen_view_svga},
    {Dos::convert_image_to_chunky.address, &convert_image_to_chunky},
    {Dos::convert_image_to_planar.address, &convert_image_to_planar},
    {Dos::convert_image_to_planar_pass_test.address, &convert_image_to_planar_pass_test},
};

// `convert_image_to_planar_pass_test` has a row of its own because it enters the row-to-plane
// conversion at its pass test, with the state already set up: EDX the next plane, EBX the plane
// size, ESI the pixel block, EDI the place in the buffer, and the block's address pushed above the
// saved registers. Entered with EDX = 2, it copies planes 2 and 3, writes the buffer back and pops
// those registers. `convert_image_to_planar` ends in the same helper, so a change to its stack
// layout or register use has to suit both rows.
const SubsystemFunctions dos_tile_view_table{
    "dos_blitters: tile view, video pages, image order",
    {dos_tile_view_functions},
    {},
};

// Turned and scaled images: the work buffer, the edge tracers, the affine
// fills and the drawing of both resolutions.
static constexpr recomp::FunctionEntry dos_turned_image_functions[] = {
    {Dos::prepare_rotated_image_svga.address, &prepare_rotated_image_svga},
    {Dos::prepare_rotated_image_vga.address, &prepare_rotated_image_vga},
    {Dos::draw_affine_row.address, &draw_affine_row},
    {Dos::draw_affine_column.address, &draw_affine_column},
    {Dos::trace_edge_by_rows.address, &trace_edge_by_rows},
    {Dos::trace_edge_by_columns.address, &trace_edge_by_columns},
    {Dos::draw_rotated_image_svga.address, &draw_rotated_image_svga},
    {Dos::draw_rotated_image_vga.address, &draw_rotated_image_vga},
};

// Each row pairs a guest address with a host function, and one entry type holds them all. Swapping
// the `_svga` and `_vga` functions of a pair would therefore still compile, and the address of one
// resolution would lead to the drawing of the other. When a row is added or moved, check that the
// name on its left and the name on its right agree.
const SubsystemFunctions dos_turned_images_table{
    "DOS turned images",
    {dos_turned_image_functions},
    {},
};

// The banked SVGA drawing page: the page copy, points, runs, rectangles,
// lines and the map overview copy.
static constexpr recomp::FunctionEntry dos_banked_primitives_functions[] = {
    {Dos::blit_to_banked_svga.address, &blit_to_banked_svga},
    {Dos::plot_point_svga.address, &plot_point_svga},
    {Dos::read_point_svga.address, &read_point_svga},
    {Dos::plot_block_2x2_svga.address, &plot_block_2x2_svga},
    {Dos::fill_row_svga.address, &fill_row_svga},
    {Dos::fill_column_svga.address, &fill_column_svga},
    {Dos::fill_rectangle_svga.address, &fill_rectangle_svga},
    {Dos::fill_rectangle_svga_rows.address, &fill_rectangle_svga_rows},
    {Dos::svga_driver_return.address, &empty_routine<Dos::svga_driver_return>},
    {Dos::draw_line_svga.address, &draw_line_svga},
    {Dos::draw_map_overview_svga.address, &draw_map_overview_svga},
};

// Ten of the eleven rows name functions declared in `banked_primitives.h`. The other,
// `svga_driver_return`, has no body of its own: it uses the `empty_routine` template, instantiated
// with the same routine record that supplies the row's address. The two mentions in that row must
// stay the same, since the template argument is what tells this instance apart from other empty
// routines.
const SubsystemFunctions dos_banked_primitives_table{
    "DOS banked SVGA primitives",
    {dos_banked_primitives_functions},
    {},
};

// The translated routines of the DOS release's banked SVGA drawing and its
// serial port.

// Row-coded images on the banked screen: the row routines, the image
// drawing and its three jump entries; the row routines' tables of methods
// are data.
static constexpr recomp::FunctionEntry dos_banked_image_functions[] = {
    {Dos::draw_sprite_rows_svga.address, &draw_sprite_rows_svga},
    {Dos::sprite_rows_svga_methods, &code_table_entered<Dos::sprite_rows_svga_methods>},
    {Dos::draw_sprite_rows_svga_8.address, &draw_sprite_rows_svga_8},
    {Dos::sprite_rows_svga_8_methods, &code_table_entered<Dos::sprite_rows_svga_8_methods>},
    {Dos::draw_sprite_rows_svga_16.address, &draw_sprite_rows_svga_16},
    {Dos::sprite_rows_svga_16_methods, &code_table_entered<Dos::sprite_rows_svga_16_methods>},
    {Dos::draw_sprite_rows_svga_32.address, &draw_sprite_rows_svga_32},
    {Dos::sprite_rows_svga_32_methods, &code_table_entered<Dos::sprite_rows_svga_32_methods>},
    {Dos::draw_clipped_rows_svga.address, &draw_clipped_rows_svga},
    {Dos::clipped_rows_svga_methods, &code_table_entered<Dos::clipped_rows_svga_methods>},
    {Dos::draw_split_row_svga.address, &draw_split_row_svga},
    {Dos::split_row_svga_methods, &code_table_entered<Dos::split_row_svga_methods>},
    {Dos::draw_silhouette_rows_svga.address, &draw_silhouette_rows_svga},
    {Dos::draw_silhouette_split_row_svga.address, &draw_silhouette_split_row_svga},
    {Dos::draw_image_svga.address, &draw_image_svga},
    {Dos::draw_image_svga_jump_1.address, &draw_image_svga_jump_1},
    {Dos::draw_image_svga_jump_2.address, &draw_image_svga_jump_2},
    {Dos::draw_image_svga_jump_3.address, &draw_image_svga_jump_3},
};

// Twelve rows are routines and six are the method tables, which is why those six keys are written
// without `.address`: the constant is itself the address of the data. Each gets its own instance
// of `code_table_entered`, with the key repeated as the template argument, so both places must
// change together. The two silhouette routines have no method table listed beside them.
const SubsystemFunctions dos_banked_images_table{
    "DOS banked SVGA images",
    {dos_banked_image_functions},
    {},
};

// The serial link: the UART driver, its interrupt handler and the modem and
// driver-link connection steps.
static constexpr recomp::FunctionEntry dos_serial_link_routines[] = {
    {Dos::send_link_bytes.address, &send_link_bytes},
    {Dos::disable_transmit_interrupt.address, &disable_transmit_interrupt},
    {Dos::enable_transmit_interrupt.address, &enable_transmit_interrupt},
    {Dos::close_serial_port.address, &close_serial_port},
    {Dos::open_serial_port.address, &open_serial_port},
    {Dos::drop_dtr.address, &drop_dtr},
    {Dos::serial_interrupt_handler.address, &serial_interrupt_handler},
    {Dos::open_driver_link.address, &open_driver_link},
    {Dos::connect_modem.address, &connect_modem},
    {Dos::wait_frame_check_cancel.address, &wait_frame_check_cancel},
    {Dos::send_modem_command.address, &send_modem_command},
    {Dos::enter_modem_command_mode.address, &enter_modem_command_mode},
    {Dos::hang_up_modem.address, &hang_up_modem},
    {Dos::modem_failure_exit_a.address, &modem_failure_exit_a},
    {Dos::modem_failure_exit_b.address, &modem_failure_exit_b},
};

// The connection steps call one another through guest addresses, not as C++ functions:
// `connect_modem` reaches `enter_modem_command_mode`, which reaches `send_modem_command`, which
// reaches `send_link_bytes`, so the rows here belong together. Both connect routines report
// through the carry flag, clear when connected and set on failure. The two failure exits also set
// it, each with its own message in ESI. `open_driver_link` marks its library ready only after a
// start that answered 0 in AL, so a failed start is tried again on the next call, while a later
// call after a good one goes straight to the kind query.
const SubsystemFunctions dos_blitters_serial_table{
    "DOS serial link",
    {dos_serial_link_routines},
    {},
};

}  // namespace kolv
