/*
 * Checks, on each release layout L, the routines that build a planned route as a chain of nodes
 * and look up hops between zones. A test writes nodes, zones and hops into machine memory, loads
 * the registers, runs one routine, then reads back the carry flag, the registers and the chain.
 * Carry set means failure throughout. The gate test builds on appending, because append_node_hops
 * extends the same kind of chain from the node in ESI.
 */
#include "level_loading/route_network.h"

#include <utility>
#include <vector>

#include "route_fixture.h"

namespace kolv::testing {
namespace {

using Points = std::vector<std::pair<u16, u16>>;

template <class L>
class RouteNetwork : public RouteHarness<L> {
 public:
  // The position is the address of the next entry to write, so setting it to the list's start
  // empties the list.
  RouteNetwork() { this->put(L::planned_node_list_pos, L::planned_node_list); }
  // Appends (x, y) after node `tail` with the registers poisoned.
  void append(u32 tail_address, u16 x, u16 y) {
    this->t.poison_registers();
    this->t.c.esi = tail_address;
    // The upper halves hold patterns to show that only the low 16 bits are taken as coordinates
    // and that both registers come back whole.
    this->t.c.eax = 0xAB000000u | x;
    this->t.c.ebx = 0xCD000000u | y;
    this->run(L::append_route_node);
    EXPECT_EQ(this->t.c.eax, 0xAB000000u | x);
    EXPECT_EQ(this->t.c.ebx, 0xCD000000u | y);
  }
};
TYPED_TEST_SUITE(RouteNetwork, Releases);

TYPED_TEST(RouteNetwork, AppendsFillTheFreeTailThenLinkAndListTheNodes) {
  using L = TypeParam;
  this->set_node(3, 1, 1, 0);  // not free: the search goes on past it
  this->append(this->node(2), 10, 20);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.esi, this->node(2));  // filled in place: no link, no entry
  EXPECT_EQ(this->t.c.edi, this->node(2));
  EXPECT_EQ(this->link_count(), 0u);
  // Node 2 is now taken and node 3 was never free, so the point goes into node 4. The list
  // receives the tail that gained a link, node 2, not the new node.
  this->append(this->node(2), 30, 40);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.esi, this->node(4));
  EXPECT_EQ(this->chain(2), (Points{{10, 20}, {30, 40}}));
  EXPECT_EQ(this->link_count(), 1u);
  EXPECT_EQ(this->dword(L::planned_node_list), this->node(2));
  EXPECT_EQ(this->get(L::planned_node_list_pos), L::planned_node_list + 4);
}

TYPED_TEST(RouteNetwork, TheLastEntryOfTheListLinksItsNodeButFails) {
  using L = TypeParam;
  this->set_node(0, 5, 5, 0);
  // One 4-byte entry is left. The append still writes it and links the new node, so carry here
  // does not mean that the chain is unchanged; ESI stays on the old tail.
  this->put(L::planned_node_list_pos, planned_node_list_end<L>() - 4);
  this->append(this->node(0), 7, 8);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.esi, this->node(0));
  EXPECT_EQ(this->chain(0), (Points{{5, 5}, {7, 8}}));
  EXPECT_EQ(this->dword(planned_node_list_end<L>() - 4), this->node(0));
}

TYPED_TEST(RouteNetwork, TheSearchEndsAt4800NodesUnlessTheTemporaryNodesAreOpen) {
  using L = TypeParam;
  const u32 last = NODE_WINDOW_SPLIT - 1;
  this->set_node(last, 1, 1, 0);
  // All temporary nodes are free, so the failure below shows that they were not searched, not that
  // they were full.
  for (u32 k = 0; k < L::temp_path_node_count; ++k) this->set_dword(L::temp_path_nodes + 8 * k + 4, free_node);
  this->append(this->node(last), 2, 2);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.edi, this->node(NODE_WINDOW_SPLIT));
  EXPECT_EQ(this->node_next(last), 0u);
  // A tail among the temporary nodes: in the ordinary mode only the tail
  // itself is looked at; in the temporary mode the search goes on there.
  const u32 tail = L::temp_path_nodes;
  this->set_dword(tail + 4, 0);
  this->append(tail, 3, 3);
  EXPECT_EQ(this->t.c.cf, 1);
  this->put(L::temp_node_mode, 1);
  this->append(tail, 3, 3);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->t.c.esi, tail + 8);
  for (u32 k = 0; k < L::temp_path_node_count; ++k) this->set_dword(L::temp_path_nodes + 8 * k + 4, 0);
  this->append(tail, 3, 3);
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_EQ(this->t.c.edi, L::temp_path_nodes + 8 * L::temp_path_node_count);
}

TYPED_TEST(RouteNetwork, TheGatesOfTheZonesBetweenAreAppended) {
  using L = TypeParam;
  this->set_zone(0, 16, 16, 31, 31);
  this->set_zone(1, 16, 16, 31, 31,
                 0x0283);  // row 5, column 3: the point (63, 95)
  // Cell 0x0001 is row 0, column 1, and its point lies 15 past the cell's corner on both axes: 1 *
  // 16 + 15 = 31 and 0 * 16 + 15 = 15.
  this->set_zone(2, 16, 16, 31, 31, 0x0001);
  this->set_zone(3, 16, 16, 31, 31);
  // Each hop names only the next zone, so the way from 0 to 3 is followed as 1, 2, 3; the goal's
  // own gate is not appended.
  this->set_hop(0, 3, 1);
  this->set_hop(1, 3, 2);
  this->set_hop(2, 3, 3);
  this->set_node(0, 9, 9, 0);
  struct Case {
    u8 from, to;
    bool fails;
    Points chain;
  };
  const std::vector<Case> cases = {
      {0, 3, false, {{9, 9}, {63, 95}, {31, 15}}},
      {2, 3, false, {{9, 9}}},  // the first hop is the goal
      {3, 3, false, {{9, 9}}},
      {0, 2, true, {{9, 9}}},  // no hop from zone 0 to zone 2
  };
  for (const Case &k : cases) {
    this->set_node(0, 9, 9, 0);
    for (u32 n = 1; n < 5; ++n) this->free_node_at(n);
    this->t.c.esi = this->node(0);
    recomp::set_dl(this->t.c, k.from);
    recomp::set_dh(this->t.c, k.to);
    this->run(L::append_node_hops);
    EXPECT_EQ(this->t.c.cf, k.fails) << int(k.from) << "->" << int(k.to);
    EXPECT_EQ(this->chain(0), k.chain) << int(k.from) << "->" << int(k.to);
    if (!k.fails) {
      EXPECT_EQ(this->t.c.ebx, k.to);
    }
  }
}

TYPED_TEST(RouteNetwork, TheLinkTestReadsTheTargetsRowForTheStart) {
  using L = TypeParam;
  this->set_zone(4, 1, 1, 2, 2);
  this->set_zone(7, 1, 1, 2, 2);
  // This is the only hop set, yet the query from 4 to 7 succeeds and the one from 7 to 4 fails:
  // the row is chosen by DH, the target, and the column by DL, the start.
  this->set_hop(7, 4, 5);  // from zone 7 towards zone 4
  for (const auto &[from, to, fails] : {std::tuple{4, 7, false}, std::tuple{7, 4, true}}) {
    this->t.c.eax = 0x12345678;
    this->t.c.edx = 0xABCD0000u | (to << 8) | from;
    const u32 edx = this->t.c.edx;
    this->run(L::zone_route_exists);
    EXPECT_EQ(this->t.c.cf, fails);
    EXPECT_EQ(this->t.c.eax, 0x12345678u);
    EXPECT_EQ(this->t.c.edx, edx);
  }
}

}  // namespace
}  // namespace kolv::testing
