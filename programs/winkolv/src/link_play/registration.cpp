// The translated routines of the map items, checksums and link routines, by
// release.
#include "function_tables.h"
#include "core_services/empty_routine.h"
#include "link_play/checksums.h"
#include "link_play/game_module.h"
#include "link_play/lockstep.h"

namespace kolv {

// The 16-bit CRC of a memory block.
template <class L>
static constexpr recomp::FunctionEntry checksum_functions[] = {
    {L::crc16_block.address, &crc16_block<L>},
};

const SubsystemFunctions link_play_checksums_table{
    "link_play (checksums)",
    {checksum_functions<Dos>},
    {checksum_functions<Win>},
};

// The lock-step: turn markers and the turn wait, the packet flush and the
// handshake, the out-of-sync alarm, the player count and the ring resets,
// the side negotiation and the receipt of a data block.
template <class L>
static constexpr recomp::FunctionEntry lockstep_functions[] = {
    {L::wait_for_link_turn.address, &wait_for_link_turn<L>},
    {L::count_turn_markers.address, &count_turn_markers<L>},
    {L::clear_turn_markers.address, &clear_turn_markers<L>},
    {L::find_turn_marker.address, &find_turn_marker<L>},
    {L::clear_player_turn_markers.address, &clear_player_turn_markers<L>},
    {L::link_play_bare_return.address, &empty_routine<L::link_play_bare_return>},
    {L::flush_link_packet.address, &flush_link_packet<L>},
    {L::send_link_handshake.address, &send_link_handshake<L>},
    {L::discard_link_text.address, &discard_link_text<L>},
    {L::raise_out_of_sync_alarm.address, &raise_out_of_sync_alarm<L>},
    {L::clear_core_work_block.address, &clear_core_work_block<L>},
    {L::open_core_screen_1.address, &open_core_screen_1<L>},
    {L::open_core_screen_reset.address, &open_core_screen_reset<L>},
    {L::open_core_screen_0.address, &open_core_screen_0<L>},
    {L::set_link_player_count.address, &set_link_player_count<L>},
};
static constexpr recomp::FunctionEntry dos_lockstep_functions[] = {
    {Dos::reset_link_ring.address, &reset_link_ring},
    {Dos::negotiate_link_sides.address, &negotiate_link_sides},
};
static constexpr recomp::FunctionEntry windows_lockstep_functions[] = {
    {Win::reset_link_pending_area.address, &reset_link_pending_area},
    {Win::receive_link_block_bytes.address, &receive_link_block_bytes},
};

const SubsystemFunctions link_play_lockstep_table{
    "link_play (lock-step)",
    {lockstep_functions<Dos>, dos_lockstep_functions},
    {lockstep_functions<Win>, windows_lockstep_functions},
};

// The game module's routines beside link play: the tile class table; the
// Windows drawing-driver routines, texture spans, title sequence and
// start-up.
template <class L>
static constexpr recomp::FunctionEntry game_module_functions[] = {
    {L::build_tile_class_table.address, &build_tile_class_table<L>},
    {L::draw_image_with_mode_flag.address, &draw_image_with_mode_flag<L>},
};
static constexpr recomp::FunctionEntry windows_game_module_functions[] = {
    {Win::draw_map_tiles.address, &draw_map_tiles},
    {Win::draw_map_cell.address, &draw_map_cell},
    {Win::empty_driver_routine.address, &empty_routine<Win::empty_driver_routine>},
    {Win::empty_driver_routine_2.address, &empty_routine<Win::empty_driver_routine_2>},
    {Win::empty_driver_routine_3.address, &empty_routine<Win::empty_driver_routine_3>},
    {Win::empty_driver_routine_4.address, &empty_routine<Win::empty_driver_routine_4>},
    {Win::empty_driver_routine_5.address, &empty_routine<Win::empty_driver_routine_5>},
    {Win::set_full_screen_view.address, &set_full_screen_view},
    {Win::regroup_image_planes.address, &regroup_image_planes},
    {Win::draw_image_win.address, &draw_image_win},
    {Win::draw_image_win_jump_1.address, &draw_image_win_jump_1},
    {Win::draw_image_win_jump_2.address, &draw_image_win_jump_2},
    {Win::draw_image_win_jump_3.address, &draw_image_win_jump_3},
    {Win::fill_rectangle_win.address, &fill_rectangle_win},
    {Win::plot_clipped_point_win.address, &plot_clipped_point_win},
    {Win::plot_point_win.address, &plot_point_win},
    {Win::draw_clipped_hline.address, &draw_clipped_hline},
    {Win::draw_clipped_vline.address, &draw_clipped_vline},
    {Win::load_image_into_texture.address, &load_image_into_texture},
    {Win::draw_texture_span.address, &draw_texture_span},
    {Win::run_title_sequence.address, &run_title_sequence},
    {Win::play_intro_part.address, &play_intro_part},
    {Win::init_game.address, &init_game},
};

const SubsystemFunctions link_play_game_module_table{
    "link_play (game module)",
    {game_module_functions<Dos>},
    {game_module_functions<Win>, windows_game_module_functions},
};

}  // namespace kolv
