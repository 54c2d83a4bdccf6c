// The translated routines of the map items, checksums and link routines, by
// release.
#include "function_tables.h"
#include "core_services/empty_routine.h"
#include "link_play/checksums.h"
#include "link_play/lockstep.h"
#include "link_play/serial_reliable.h"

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

const SubsystemFunctions link_play_serial_reliable_table{
    "link_play (reliable serial link)",
    {serial_reliable_functions},
    {},
};

}  // namespace kolv
