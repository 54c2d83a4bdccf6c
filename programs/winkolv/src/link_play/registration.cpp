// The translated routines of the map items, checksums and link routines, by
// release.
#include "core_services/empty_routine.h"
#include "function_tables.h"
#include "link_play/checksums.h"
#include "link_play/game_module.h"
#include "link_play/link_messages.h"
#include "link_play/link_state.h"
#include "link_play/link_windows.h"
#include "link_play/lockstep.h"
#include "link_play/network_link.h"
#include "link_play/serial_reliable.h"
#include "text/entry_traps.h"

namespace kolv {

// The 16-bit CRC of a memory block.
template <class L>
static constexpr recomp::FunctionEntry checksum_functions[] = {
    {L::crc16_block.address, &crc16_block<L>},
};

// The first list of a table is for the DOS release, the second for Windows. The same template is
// built once for each layout, so one source routine is entered at two different addresses. A const
// object at namespace scope is private to its source file unless an extern declaration comes
// first, so an included header has to declare each of these tables.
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
// Routines registered for the DOS release alone. Their functions are not templates, so they are
// named without a release argument, and their addresses come straight from the DOS layout.
static constexpr recomp::FunctionEntry dos_lockstep_functions[] = {
    {Dos::reset_link_ring.address, &reset_link_ring},
    {Dos::negotiate_link_sides.address, &negotiate_link_sides},
};
// The Windows counterpart of the list above holds different routines, not other versions of the
// same two. A routine that both releases have belongs in the template list instead; left here as
// well, it would enter its address twice for Windows.
static constexpr recomp::FunctionEntry windows_lockstep_functions[] = {
    {Win::reset_link_pending_area.address, &reset_link_pending_area},
    {Win::receive_link_block_bytes.address, &receive_link_block_bytes},
};

// Each release joins the shared list, built with its own layout, to its own short list. Fifteen
// shared entries and two of its own give seventeen for either release, though the last two differ.
const SubsystemFunctions link_play_lockstep_table{
    "link_play (lock-step)",
    {lockstep_functions<Dos>, dos_lockstep_functions},
    {lockstep_functions<Win>, windows_lockstep_functions},
};

// The Windows link transport, the start and display switch of a network
// game, and the player notices and the value order.
static constexpr recomp::FunctionEntry windows_link_functions[] = {
    {Win::link_send_message.address, &link_send_message},
    {Win::link_poll_messages.address, &link_poll_messages},
    {Win::run_network_session_step.address, &run_network_session_step},
    {Win::leave_link_play.address, &leave_link_play},
    {Win::restart_link_session.address, &restart_link_session},
    {Win::resync_display_mode.address, &resync_display_mode},
    {Win::notify_if_local_target.address, &notify_if_local_target},
    {Win::append_short_name.address, &append_short_name},
    {Win::run_notice_popup_queue.address, &run_notice_popup_queue},
    {Win::notify_changed_entry.address, &notify_changed_entry},
    {Win::notify_if_in_player_mask.address, &notify_if_in_player_mask},
    {Win::submit_value_order.address, &submit_value_order},
    {Win::submit_value_order_inside.address, &entry_inside_code<Win::submit_value_order_inside>},
};

// The DOS list is empty because every entry here takes its address from the Windows layout. The
// address submit_value_order_inside is bound to entry_inside_code, not to submit_value_order, so
// arriving there does not run that routine from its beginning.
const SubsystemFunctions link_play_windows_table{
    "link_play (Windows transport and notices)",
    {},
    {windows_link_functions},
};

// The network link: numbered packets with their resends, the receive pump
// into the raw rings and the close; the connection session of the link
// set-up screen.
template <class L>
static constexpr recomp::FunctionEntry network_link_functions[] = {
    {L::copy_to_raw_receive_ring.address, &copy_to_raw_receive_ring<L>},
};
// Two of these addresses, before_network_send and empty_link_step, have no work to do but are
// still listed, so that a call to them finds a function. The empty routine takes the address as
// its template argument, which gives each of them a function of its own.
static constexpr recomp::FunctionEntry dos_network_link_functions[] = {
    {Dos::send_network_message_dos.address, &send_network_message_dos},
    {Dos::store_and_send_network_message.address, &store_and_send_network_message},
    {Dos::send_network_packet.address, &send_network_packet},
    {Dos::call_transport_send.address, &call_transport_send},
    {Dos::before_network_send.address, &empty_routine<Dos::before_network_send>},
    {Dos::resend_network_messages.address, &resend_network_messages},
    {Dos::check_network_packet_order.address, &check_network_packet_order},
    {Dos::request_network_resend.address, &request_network_resend},
    {Dos::check_network_silence.address, &check_network_silence},
    {Dos::answer_network_resend_request.address, &answer_network_resend_request},
    {Dos::receive_network_packets.address, &receive_network_packets},
    {Dos::network_link_step.address, &network_link_step},
    {Dos::close_network_link.address, &close_network_link},
    {Dos::establish_link.address, &establish_link},
    {Dos::send_link_text.address, &send_link_text},
    {Dos::empty_link_step.address, &empty_routine<Dos::empty_link_step>},
};

// Copying into the raw receive ring is the only routine of this group that both releases share.
// Windows gets that one entry, DOS gets it and sixteen more; the Windows transport has its own
// table above.
const SubsystemFunctions link_play_network_link_table{
    "link_play (network link)",
    {network_link_functions<Dos>, dos_network_link_functions},
    {network_link_functions<Win>},
};

// The link messages: sending and the send queue, the tick sync bytes and the
// serial transmit ring, receiving command messages, carrying out the
// commands due at a tick, the display-frame waits and the notice box, the
// set-up's status texts and the point marker.
template <class L>
static constexpr recomp::FunctionEntry message_functions[] = {
    {L::request_link_send.address, &request_link_send<L>},
    {L::send_pending_link_message.address, &send_pending_link_message<L>},
    {L::send_link_packet.address, &send_link_packet<L>},
    {L::send_link_tick_sync.address, &send_link_tick_sync<L>},
    {L::send_link_tick_sync_only.address, &send_link_tick_sync_only<L>},
    {L::append_pending_command_message.address, &append_pending_command_message<L>},
    {L::receive_link_commands.address, &receive_link_commands<L>},
    {L::process_link_command_ring.address, &process_link_command_ring<L>},
    {L::execute_due_link_command.address, &execute_due_link_command<L>},
    {L::set_order_point_and_describe_object.address, &set_order_point_and_describe_object<L>},
    {L::take_structure_queue_entry.address, &take_structure_queue_entry<L>},
    {L::reset_link_player_tables.address, &reset_link_player_tables<L>},
    {L::wait_display_frames.address, &wait_display_frames<L>},
    {L::compose_player_status_text.address, &compose_player_status_text<L>},
    {L::start_point_marker.address, &start_point_marker<L>},
};
// The marker's drawing routine is listed here while its start is in the shared list, because
// draw_point_marker is written against the DOS layout alone. Moving it to the shared list would
// first need a template version that works with the Windows layout.
static constexpr recomp::FunctionEntry dos_message_functions[] = {
    {Dos::queue_uart_transmit.address, &queue_uart_transmit},
    {Dos::wait_link_transmit_idle.address, &wait_link_transmit_idle},
    {Dos::send_link_packet_step.address, &send_link_packet_step},
    {Dos::link_no_operation.address, &empty_routine<Dos::link_no_operation>},
    {Dos::discard_link_command_ring.address, &discard_link_command_ring},
    {Dos::show_link_notice_box.address, &show_link_notice_box},
    {Dos::compose_station_status_text.address, &compose_station_status_text},
    {Dos::centring_offset_for_text.address, &centring_offset_for_text},
    {Dos::draw_point_marker.address, &draw_point_marker},
};
// The single Windows entry is bound to an empty routine, so a call to this address has no effect
// on the command ring. It is still listed so that the address has a function.
static constexpr recomp::FunctionEntry windows_message_functions[] = {
    {Win::process_link_command_ring_status_tail.address, &empty_routine<Win::process_link_command_ring_status_tail>},
};

// A shared entry needs its address in both layouts and its function built for both;
// start_point_marker gets the latter from KOLV_FOR_BOTH_RELEASES at the end of its source file.
// With fifteen shared entries, DOS comes to twenty-four and Windows to sixteen.
const SubsystemFunctions link_play_messages_table{
    "link_play (link messages)",
    {message_functions<Dos>, dos_message_functions},
    {message_functions<Win>, windows_message_functions},
};

// The game module's routines beside link play: the tile class table; the
// Windows drawing-driver routines, texture spans, title sequence and
// start-up.
template <class L>
static constexpr recomp::FunctionEntry game_module_functions[] = {
    {L::build_tile_class_table.address, &build_tile_class_table<L>},
    {L::draw_image_with_mode_flag.address, &draw_image_with_mode_flag<L>},
};
// The five empty driver routines stay separate entries because each has its own address, and each
// is built from the empty-routine template with that address. The three jump entries of
// draw_image_win likewise have functions of their own instead of pointing back to draw_image_win.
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

// The DOS release takes just the two shared routines from this table; the drawing, title and
// start-up entries are added for Windows only.
const SubsystemFunctions link_play_game_module_table{
    "link_play (game module)",
    {game_module_functions<Dos>},
    {game_module_functions<Win>, windows_game_module_functions},
};

// The reliable serial link of the DOS release: the history of sent pieces,
// the frames, and the layer's state, sending and receiving.
static constexpr recomp::FunctionEntry serial_reliable_functions[] = {
    {Dos::find_sent_message.address, &find_sent_message},
    {Dos::advance_sent_slot.address, &advance_sent_slot},
    {Dos::frame_crc16.address, &frame_crc16},
    {Dos::restore_frame_header_bits.address, &restore_frame_header_bits},
    {Dos::send_link_frame.address, &send_link_frame},
    {Dos::reset_reliable_link.address, &reset_reliable_link},
    {Dos::send_reliable_message.address, &send_reliable_message},
    {Dos::resend_messages_from.address, &resend_messages_from},
    {Dos::check_link_silence.address, &check_link_silence},
    {Dos::request_resend.address, &request_resend},
    {Dos::receive_link_byte.address, &receive_link_byte},
    {Dos::extract_link_frame.address, &extract_link_frame},
    {Dos::handle_link_frame.address, &handle_link_frame},
};

// The Windows list is empty, as the whole layer is DOS only. These routines call one another
// through the layout's routine names, not as C++ functions: receive_link_byte calls
// extract_link_frame, which calls handle_link_frame. The last passes accepted data to
// append_to_link_receive_ring, registered in the link-state table below, so this layer depends on
// that table too.
const SubsystemFunctions link_play_serial_reliable_table{
    "link_play (reliable serial link)",
    {serial_reliable_functions},
    {},
};

// The link-play state: the sync bytes and the seed trace, the link pump and
// the splitter of the receive rings, the marker search and the ring resets.
template <class L>
static constexpr recomp::FunctionEntry link_state_functions[] = {
    {L::make_link_sync_byte.address, &make_link_sync_byte<L>},
    {L::record_link_seed.address, &record_link_seed<L>},
    {L::clear_link_seed_trace.address, &clear_link_seed_trace<L>},
    {L::split_link_receive_streams.address, &split_link_receive_streams<L>},
    {L::update_link_channels.address, &update_link_channels<L>},
    {L::search_ring_for_marker.address, &search_ring_for_marker<L>},
    {L::search_buffer_for_marker.address, &search_buffer_for_marker<L>},
    {L::search_player_rings_for_marker.address, &search_player_rings_for_marker<L>},
    {L::pump_and_search_player_rings.address, &pump_and_search_player_rings<L>},
    {L::reset_link_receive_rings.address, &reset_link_receive_rings<L>},
    {L::reset_all_player_rings.address, &reset_all_player_rings<L>},
    {L::reset_player_rings.address, &reset_player_rings<L>},
    {L::clear_message_byte_rings.address, &clear_message_byte_rings<L>},
};
// Here append_to_link_receive_ring is the way in for the reliable serial link: handle_link_frame
// calls it with the message bytes of each accepted frame, their address in EAX and their count in
// EDX.
static constexpr recomp::FunctionEntry dos_link_state_functions[] = {
    {Dos::service_link.address, &service_link},
    {Dos::drain_link_receive_ring.address, &drain_link_receive_ring},
    {Dos::append_to_link_receive_ring.address, &append_to_link_receive_ring},
    {Dos::wait_for_all_link_markers.address, &wait_for_all_link_markers},
};
// The inner entry of update_link_channels is a second address beside the shared entry for that
// routine. It is bound to entry_inside_code, built with this address, and so is kept apart from
// the routine's normal start.
static constexpr recomp::FunctionEntry windows_link_state_functions[] = {
    {Win::search_player_rings_without_pump.address, &search_player_rings_without_pump},
    {Win::update_link_channels_inner_entry.address, &entry_inside_code<Win::update_link_channels_inner_entry>},
};

// Thirteen routines are shared; DOS adds four and Windows two, which makes seventeen and fifteen.
// When a routine is added, the layouts that have its address decide the list: both layouts mean
// the template list, one layout means that release's own list.
const SubsystemFunctions link_play_link_state_table{
    "link_play (link state)",
    {link_state_functions<Dos>, dos_link_state_functions},
    {link_state_functions<Win>, windows_link_state_functions},
};

}  // namespace kolv
