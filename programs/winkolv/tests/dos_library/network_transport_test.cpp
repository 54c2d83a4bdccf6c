// The DOS release's network transport of a machine alone on its network, as
// its callers use it: the link path's send, receive, service and close, and
// the join's own address, node list and body copy. Each is called the way
// the game's code calls it: dword arguments pushed, removed by the caller
// after the return, the answer in EAX and every other register kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "dos_library/network_transport.h"

namespace kolv {
namespace {

using namespace kolv::testing;
using D = Dos;

constexpr u32 header_buffer = 0x2000000;
constexpr u32 data_buffer = 0x2000100;
constexpr u32 data_cell = 0x2000200;
constexpr u32 address_buffer = 0x2000300;
constexpr u8 filler = 0xCC;

class LoneNetworkTransport : public ReleaseHarness<Dos> {
 public:
  // Calls `r` with `arguments` pushed (the first at ESP+4) and expects it
  // back with the arguments still on the stack and every register but EAX
  // as it was; returns EAX.
  u32 call(recomp::Routine r, const std::vector<u32>& arguments) {
    t.c.esp = recomp::testing::initial_stack_pointer;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) recomp::push32(t.c, *it);
    const u32 pushed = t.c.esp;
    t.poison_registers();
    const CpuState before = t.c;
    EXPECT_TRUE(t.run(r.address)) << std::hex << r.address;
    EXPECT_EQ(t.c.esp, pushed) << "the caller removes the arguments of " << std::hex << r.address;
    expect_registers_kept(before, kept_registers::eax);
    return t.c.eax;
  }
  void fill(u32 at, u32 n, u8 value) {
    for (u32 i = 0; i < n; ++i) set_byte(at + i, value);
  }
  std::vector<u8> bytes(u32 at, u32 n) {
    std::vector<u8> out;
    for (u32 i = 0; i < n; ++i) out.push_back(byte(at + i));
    return out;
  }
  std::vector<u8> own_address() {
    return {dos_library::lone_network_address.begin(), dos_library::lone_network_address.end()};
  }
};

TEST_F(LoneNetworkTransport, AnswersEachCallAsTheOnlyMachineOnTheNetwork) {
  struct Case {
    recomp::Routine routine;
    std::vector<u32> arguments;
    u32 answer;
  };
  const Case cases[] = {
      // The link path's send and the join's (mode 17): the packet goes out.
      {D::transport_send, {header_buffer, 22, data_buffer, 22, 1}, 0},
      {D::net_send_packet, {header_buffer, 22, data_buffer, 22, 17}, 0},
      {D::transport_service, {}, 0},
      {D::transport_close, {}, 0},
      {D::net_sort_nodes, {}, 0},
      // The node list is this machine alone.
      {D::net_local_node, {}, 0},
      {D::net_node_count, {}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.routine.address);
    EXPECT_EQ(call(k.routine, k.arguments), k.answer);
  }
}

TEST_F(LoneNetworkTransport, NoPacketEverArrivesNotEvenThisMachinesOwn) {
  fill(header_buffer, 22, filler);
  set_dword(data_cell, 0x5A5A5A5A);
  fill(data_buffer, 22, 0x11);
  EXPECT_EQ(call(D::transport_send, {header_buffer, 22, data_buffer, 22, 0}), 0u);
  EXPECT_EQ(call(D::net_send_packet, {header_buffer, 22, data_buffer, 22, 17}), 0u);
  // The link pump's and the join's receives: AL = 0 each time, and the
  // header buffer and the cell stay as they were.
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(call(D::transport_receive, {header_buffer, 22, data_cell}) & 0xFF, 0u);
    EXPECT_EQ(call(D::net_receive_packet, {header_buffer, 22, data_cell}) & 0xFF, 0u);
    call(D::transport_service, {});
  }
  EXPECT_EQ(bytes(header_buffer, 22), std::vector<u8>(22, filler));
  EXPECT_EQ(dword(data_cell), 0x5A5A5A5Au);
}

TEST_F(LoneNetworkTransport, OwnAddressFillsSixteenBytesAndIsTheNodeListsOnlyEntry) {
  fill(address_buffer - 4, 24, filler);
  EXPECT_EQ(call(D::net_get_local_address, {address_buffer}), 0u);
  EXPECT_EQ(bytes(address_buffer, 16), own_address());
  EXPECT_EQ(bytes(address_buffer - 4, 4), std::vector<u8>(4, filler));
  EXPECT_EQ(bytes(address_buffer + 16, 4), std::vector<u8>(4, filler));
  // The address tells this machine from a cleared record, so the join's
  // test for its own hello can't take an empty body for it.
  EXPECT_NE(own_address(), std::vector<u8>(16, 0));

  // The own address is already in the list; another can't be reached, so it
  // is not added: the join never counts a machine that isn't there.
  EXPECT_EQ(call(D::net_add_node, {address_buffer}), dos_library::node_added::known);
  fill(address_buffer, 16, 0);
  EXPECT_EQ(call(D::net_add_node, {address_buffer}), dos_library::node_added::unreachable);
  for (u32 i = 0; i < 16; ++i) set_byte(address_buffer + i, 0xB0 + i);
  EXPECT_EQ(call(D::net_add_node, {address_buffer}), dos_library::node_added::unreachable);
  call(D::net_sort_nodes, {});
  EXPECT_EQ(call(D::net_node_count, {}), 1u);
  EXPECT_EQ(call(D::net_local_node, {}), 0u);
}

TEST_F(LoneNetworkTransport, BodyCopyTakesTheGivenBytesThenHandsTheBufferBack) {
  for (u32 i = 0; i < 24; ++i) set_byte(data_buffer + i, 0x40 + i);
  fill(address_buffer, 24, filler);
  std::vector<u8> copied_at_service;
  stub(D::transport_service, {.body =
                                  [&](CpuState& c) {
                                    copied_at_service = bytes(address_buffer, 23);
                                    c.eax = 0x77;
                                  },
                              .kept = kept_registers::all & ~kept_registers::eax});
  EXPECT_EQ(call(D::net_copy_packet_body, {data_buffer, address_buffer, 22}), 0x77u) << "the service's answer";
  std::vector<u8> expected;
  for (u32 i = 0; i < 22; ++i) expected.push_back(static_cast<u8>(0x40 + i));
  expected.push_back(filler);
  EXPECT_EQ(copied_at_service, expected) << "the copy is done before the service";
  EXPECT_EQ(bytes(address_buffer, 23), expected);
  ASSERT_EQ(calls_of(D::transport_service).size(), 1u);
  EXPECT_EQ(calls_of(D::transport_service)[0].return_address, recomp::return_point(D::net_copy_packet_body, 1));
}

TEST_F(LoneNetworkTransport, BodyCopyWithTheRealServiceAnswersZero) {
  for (u32 i = 0; i < 22; ++i) set_byte(data_buffer + i, i);
  EXPECT_EQ(call(D::net_copy_packet_body, {data_buffer, address_buffer, 22}), 0u);
  EXPECT_EQ(bytes(address_buffer, 22), bytes(data_buffer, 22));
}

}  // namespace
}  // namespace kolv
