// The translated routines of the map items, checksums and link routines, by
// release.
#include "function_tables.h"
#include "core_services/empty_routine.h"
#include "link_play/checksums.h"
#include "link_play/lockstep.h"
#include "link_play/link_state.h"
#include "text/entry_traps.h"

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
static constexpr recomp::FunctionEntry dos_link_state_functions[] = {
    {Dos::service_link.address, &service_link},
    {Dos::drain_link_receive_ring.address, &drain_link_receive_ring},
    {Dos::append_to_link_receive_ring.address, &append_to_link_receive_ring},
    {Dos::wait_for_all_link_markers.address, &wait_for_all_link_markers},
};
static constexpr recomp::FunctionEntry windows_link_state_functions[] = {
    {Win::search_player_rings_without_pump.address, &search_player_rings_without_pump},
    {Win::update_link_channels_inner_entry.address, &entry_inside_code<Win::update_link_channels_inner_entry>},
};

const SubsystemFunctions link_play_link_state_table{
    "link_play (link state)",
    {link_state_functions<Dos>, dos_link_state_functions},
    {link_state_functions<Win>, windows_link_state_functions},
};

}  // namespace kolv
