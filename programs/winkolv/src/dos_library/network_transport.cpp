// The DOS release's network transport for a machine alone on its network.
// No other machine answers here, so the driver's node list is this machine
// and no more: a send goes out to nobody, a receive finds nothing waiting,
// and an address that a packet might name is never reachable. The link
// path and the network join run on it unchanged: the join waits on its
// screen for machines that never come, until the player cancels or its
// passes run out.
#include "dos_library/network_transport.h"

#include <algorithm>

#include "cpu/instructions.h"

namespace kolv::dos_library {
namespace {

using L = Dos;
using recomp::rd8;
using recomp::stack_argument;
using recomp::wr8;

// The node list: this machine alone, at index 0.
constexpr u32 own_node_index = 0;
constexpr u32 known_nodes = 1;

bool is_own_address(CpuState& c, u32 address) {
  for (u32 i = 0; i < lone_network_address.size(); ++i)
    if (rd8(c, address + i) != lone_network_address[i]) return false;
  return true;
}

// Answers EAX and returns; the caller removes the arguments.
void answer(CpuState& c, u32 result) {
  c.eax = result;
  recomp::guest_return(c);
}

}  // namespace

void transport_close(CpuState& c) {
  recomp::function_entry(c, L::transport_close);
  answer(c, 0);
}

void transport_send(CpuState& c) {
  recomp::function_entry(c, L::transport_send);
  answer(c, 0);
}

void net_local_node(CpuState& c) {
  recomp::function_entry(c, L::net_local_node);
  answer(c, own_node_index);
}

void net_node_count(CpuState& c) {
  recomp::function_entry(c, L::net_node_count);
  answer(c, known_nodes);
}

void net_add_node(CpuState& c) {
  recomp::function_entry(c, L::net_add_node);
  answer(c, is_own_address(c, stack_argument(c, 1)) ? node_added::known : node_added::unreachable);
}

void net_sort_nodes(CpuState& c) {
  recomp::function_entry(c, L::net_sort_nodes);
  answer(c, 0);
}

void transport_service(CpuState& c) {
  recomp::function_entry(c, L::transport_service);
  answer(c, 0);
}

void net_get_local_address(CpuState& c) {
  recomp::function_entry(c, L::net_get_local_address);
  const u32 destination = stack_argument(c, 1);
  for (u32 i = 0; i < lone_network_address.size(); ++i) wr8(c, destination + i, lone_network_address[i]);
  answer(c, 0);
}

void net_copy_packet_body(CpuState& c) {
  constexpr recomp::Routine self = L::net_copy_packet_body;
  recomp::function_entry(c, self);
  const u32 source = stack_argument(c, 1);
  const u32 destination = stack_argument(c, 2);
  const u32 length = stack_argument(c, 3);
  // Forwards, one byte at a time, as far as the guest space reaches.
  const u64 n = std::min<u64>({length, recomp::guest_room(source), recomp::guest_room(destination)});
  for (u64 i = 0; i < n; ++i, recomp::service_check(c))
    wr8(c, static_cast<u32>(destination + i), rd8(c, static_cast<u32>(source + i)));
  GUEST_CALL(c, L::transport_service, recomp::return_point(self, 1));
  recomp::guest_return(c);
}

void transport_receive(CpuState& c) {
  recomp::function_entry(c, L::transport_receive);
  answer(c, 0);
}

}  // namespace kolv::dos_library
