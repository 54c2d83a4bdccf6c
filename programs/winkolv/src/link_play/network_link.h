// The DOS release's link over the network transport: every outgoing message
// is numbered, kept in the sent-message history and sent to each peer slot;
// the receiver takes a peer's packets only in sequence and asks for a resend
// at a gap or after a silence. The receive pump files the data of each
// in-order packet into the sending player's raw receive ring.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The 22-byte header of every packet of the network link.
namespace network_header {
constexpr u32 type = 4;
constexpr u32 length = 6;
constexpr u32 player_count = 8;
constexpr u32 game_number = 10;
constexpr u32 slot = 12;
constexpr u32 first_sequence = 14;
constexpr u32 last_sequence = 18;
constexpr u32 size = 22;
}  // namespace network_header

constexpr u16 network_data_packet = 3;
constexpr u16 network_resend_request = 5;
constexpr u32 network_resend_body_bytes = 6;
constexpr u32 network_peer_slots = 4;
constexpr u8 network_no_peer = 0xFF;
// A resend packs stored messages while they stay below this many bytes.
constexpr u32 network_resend_limit = 100;
// A peer silent for more than this many timer ticks is asked again.
constexpr i16 network_silence_ticks = 10;
constexpr u32 network_pool_bytes = 16384;
constexpr u32 network_history_entries = 512;

// The sent-message history's entries.
namespace sent_entry {
constexpr u32 sequence = 0;
constexpr u32 offset = 4;
constexpr u32 length = 6;
constexpr u32 size = 8;
}  // namespace sent_entry

void send_network_message_dos(CpuState& c);
void store_and_send_network_message(CpuState& c);
void send_network_packet(CpuState& c);
void call_transport_send(CpuState& c);
void resend_network_messages(CpuState& c);
void check_network_packet_order(CpuState& c);
void request_network_resend(CpuState& c);
void check_network_silence(CpuState& c);
void answer_network_resend_request(CpuState& c);

void receive_network_packets(CpuState& c);
template <class L> void copy_to_raw_receive_ring(CpuState& c);
void network_link_step(CpuState& c);
void close_network_link(CpuState& c);

// The connection session of the DOS link set-up screen.
void establish_link(CpuState& c);
void send_link_text(CpuState& c);

}  // namespace kolv
