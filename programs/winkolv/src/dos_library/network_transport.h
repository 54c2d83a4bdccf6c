// The DOS release's network transport, as the link path and the network join
// reach it: a machine alone on its network. It has its own address and a
// node list that holds itself; no packet ever arrives, and what it sends
// reaches nobody.
//
// Every routine takes its dword arguments on the stack (the first at
// ESP+4), leaves them for the caller to remove, answers in EAX and keeps
// every other general register.
#pragma once

#include <array>

#include "layout/layout.h"

namespace kolv::dos_library {

// This machine's 16-byte network address: node 1 of network 0.
inline constexpr std::array<u8, 16> lone_network_address{0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0};

// What net_add_node answers.
namespace node_added {
inline constexpr u32 added = 0;
// The address is already in the node list (it is this machine's own).
inline constexpr u32 known = 1;
// No machine of that address can be reached, so it is not added.
inline constexpr u32 unreachable = 2;
}  // namespace node_added

// No arguments: closes the transport. EAX = 0.
void transport_close(CpuState& c);
// Header, header length, data, data length, node: sends one packet. EAX = 0.
void transport_send(CpuState& c);
// No arguments: EAX = this machine's index in the node list.
void net_local_node(CpuState& c);
// No arguments: EAX = the number of machines in the node list.
void net_node_count(CpuState& c);
// The address of a 16-byte address: EAX = one of node_added.
void net_add_node(CpuState& c);
// No arguments: puts the node list in its order. EAX = 0.
void net_sort_nodes(CpuState& c);
// No arguments: hands the last packet's buffer back. EAX = 0.
void transport_service(CpuState& c);
// The destination: copies the own 16-byte address there. EAX = 0.
void net_get_local_address(CpuState& c);
// Source, destination, length: copies the bytes, then transport_service;
// EAX as that leaves it.
void net_copy_packet_body(CpuState& c);
// Header buffer, header length, address of a u32 cell: AL = 0, nothing
// waiting (the buffer and the cell are left as they are). EAX = 0.
void transport_receive(CpuState& c);

}  // namespace kolv::dos_library
