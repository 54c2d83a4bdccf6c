// The game's layer over the network service: the table of the service
// providers, the one network object of the game and the wrappers of its
// methods; with them the exchange of game and control messages over the
// open session.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The service providers and their address types.
void on_address_type(CpuState& c);
void enum_provider_address_types(CpuState& c);
void enum_service_providers(CpuState& c);
void record_service_provider(CpuState& c);
void direct_play_enumerate_thunk(CpuState& c);
void direct_play_lobby_create_thunk(CpuState& c);
void direct_play_create_thunk(CpuState& c);

// The network object and its method wrappers.
void create_direct_play(CpuState& c);
void close_network_session(CpuState& c);
void create_network_player(CpuState& c);
void create_network_session(CpuState& c);
void destroy_network_player(CpuState& c);
void enum_session_players(CpuState& c);
void enum_network_sessions(CpuState& c);
void join_network_session(CpuState& c);
void release_network_session(CpuState& c);

// The message exchange.
void send_network_control_message(CpuState& c);
void receive_network_control_message(CpuState& c);
void send_network_message(CpuState& c);
void log_debug_text(CpuState& c);
void receive_network_message(CpuState& c);

// The result of a wrapper without a network object.
inline constexpr u32 network_no_object_result = 0x80004005;

// A ServiceProviderRecord of the provider table (packed, 277 bytes a slot).
namespace service_provider_record {
inline constexpr u32 name = 0;
inline constexpr u32 name_size = 256;
inline constexpr u32 guid = 256;
inline constexpr u32 address_type = 272;
inline constexpr u32 address_type_identifier = 273;
inline constexpr u32 size = 277;
}  // namespace service_provider_record
inline constexpr u32 service_provider_slots = 5;
// The slots whose address types the enumeration asks for.
inline constexpr u32 service_provider_typed_slots = 4;
inline constexpr u8 address_type_other = 0x80;

// The methods of the network object (by offset in its method table).
namespace network_object_method {
inline constexpr u32 query_interface = 0x0;
inline constexpr u32 release = 0x8;
inline constexpr u32 close = 0x10;
inline constexpr u32 create_player = 0x18;
inline constexpr u32 destroy_player = 0x24;
inline constexpr u32 enum_players = 0x30;
inline constexpr u32 enum_sessions = 0x34;
inline constexpr u32 open = 0x60;
inline constexpr u32 receive = 0x64;
inline constexpr u32 send = 0x68;
}  // namespace network_object_method
namespace network_lobby_method {
inline constexpr u32 release = 0x8;
inline constexpr u32 enum_address_types = 0x18;
}  // namespace network_lobby_method

// The session description the wrappers hand to Open and EnumSessions.
namespace network_session_description {
inline constexpr u32 size_field = 0;
inline constexpr u32 flags = 4;
inline constexpr u32 instance = 8;
inline constexpr u32 application = 24;
inline constexpr u32 max_players = 40;
inline constexpr u32 session_name = 48;
inline constexpr u32 size = 80;
}  // namespace network_session_description
inline constexpr u32 network_session_create_flags = 0x44;  // keep-alive, migrating host
inline constexpr u32 network_open_join = 1, network_open_create = 2;

// The game message as it travels: a 10-byte header, then the payload.
namespace network_message {
inline constexpr u32 type = 0;
inline constexpr u32 length = 2;
inline constexpr u32 sender = 4;
inline constexpr u32 sequence = 6;
inline constexpr u32 payload = 10;
}  // namespace network_message
inline constexpr u32 network_payload_limit = 1024;
inline constexpr u32 network_message_receive_size = 1034;
inline constexpr u32 network_control_receive_size = 1032;
// The per-sender entries of the sequence table (the next global follows).
inline constexpr u32 network_sequence_entries = 4;
inline constexpr u32 network_send_guaranteed = 1, network_receive_to_player = 2;

}  // namespace kolv
