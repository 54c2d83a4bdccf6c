#include "level_loading/route_choice.h"

#include <deque>
#include <utility>
#include <vector>

#include "../routes/route_fixture.h"

namespace kolv::testing {
namespace {

using Points = std::vector<std::pair<u16, u16>>;

template <class L>
class RouteChoice : public RouteHarness<L> {
 public:
  static constexpr u32 object_id = 1;
  // A chain of `nodes` nodes from node 0 as a planning leaves it: every node
  // but the last listed as having got a successor.
  void build_chain(u32 nodes) {
    // The last node's link is 0, which ends the chain. With 6 nodes the link list gets entries 0
    // to 4, the count becomes 5, and the next free entry is number 5.
    for (u32 k = 0; k < nodes; ++k)
      this->set_node(k, point(k).first, point(k).second, k + 1 < nodes ? this->node(k + 1) : 0);
    for (u32 k = 0; k + 1 < nodes; ++k) this->set_dword(L::route_link_list + 4 * k, this->node(k));
    set_planned_node_count<L>(this->t.c, nodes - 1);
    this->put(L::route_link_next, L::route_link_list + 4 * (nodes - 1));
  }
  // All these points lie on one straight line, (16, 48), (48, 64), (80, 80) and so on, so a
  // removal of collinear nodes would empty the middle of any chain built from them.
  static std::pair<u16, u16> point(u32 k) { return {static_cast<u16>(16 + 32 * k), static_cast<u16>(48 + 16 * k)}; }
  Points chain_points(const std::vector<u32> &nodes) {
    Points out;
    for (u32 k : nodes) out.push_back(point(k));
    return out;
  }
  bool is_free(u32 k) {
    // A node counts as free only when both its position and its link hold the free mark.
    return this->dword(this->node(k)) == free_node && this->dword(this->node(k) + PathNode::next) == free_node;
  }
  // A point list of the pricing: x in the low word, y in the high word, up
  // to the dword -1.
  Points point_list(u32 at) {
    Points out;
    // The limit of 100 points ends the loop when a list has no terminator.
    for (; this->dword(at) != 0xFFFFFFFFu && out.size() < 100; at += 4) out.emplace_back(this->word(at), this->word(at + 2));
    return out;
  }
  // The line test answers each call with the next carry, and notes the line.
  void script_line(std::vector<bool> carries) {
    line_answers.assign(carries.begin(), carries.end());
    this->stub(L::check_network_line, {.body = [this](CpuState &c) {
      // The line is read from memory during the call, since the next line test overwrites these
      // variables.
      lines.push_back({{this->get(L::sight_line_start_x), this->get(L::sight_line_start_y)},
                       {this->get(L::sight_line_end_x), this->get(L::sight_line_end_y)}});
      EXPECT_EQ(this->get(L::sight_line_start_z), 0);
      EXPECT_EQ(this->get(L::sight_line_end_z), 0);
      // Carry set means the line is blocked. Calls beyond the script also answer blocked, so an
      // unexpected extra test can't create a shortcut.
      c.cf = line_answers.empty() ? 1 : line_answers.front();
      if (!line_answers.empty()) line_answers.pop_front();
    }, .kept = kept_registers::none});
  }
  // The route cost answers each call with the next cost, keeping the other
  // registers, and notes the list it priced.
  void script_costs(std::vector<u32> costs, u8 crossings = 0) {
    cost_answers.assign(costs.begin(), costs.end());
    this->stub(L::measure_route_cost, {.body = [this, crossings](CpuState &c) {
      // The list is copied here because each pricing writes its points to the same place again.
      priced.push_back(point_list(this->t.calls().back().esi));
      crossing_count_seen.push_back(this->get(L::route_crossing_count));
      this->put(L::route_crossing_count, crossings);
      // Once the scripted costs are used up, each further pricing costs 0.
      c.eax = cost_answers.empty() ? 0 : cost_answers.front();
      if (!cost_answers.empty()) cost_answers.pop_front();
    }, .kept = kept_registers::all & ~kept_registers::eax});
  }
  std::deque<bool> line_answers;
  std::deque<u32> cost_answers;
  std::vector<std::pair<std::pair<u16, u16>, std::pair<u16, u16>>> lines;
  std::vector<Points> priced;
  std::vector<u8> crossing_count_seen;
};
TYPED_TEST_SUITE(RouteChoice, Releases);

// Both releases' shortcuts, the Windows release's collinear removal left
// out (a stand-in gives the count back).
template <class L>
class RouteShortening : public RouteChoice<L> {
 public:
  RouteShortening() {
    if constexpr (!L::is_dos)
      this->stub(L::remove_collinear_route_nodes,
                 {.body = [this](CpuState &c) { c.eax = this->t.calls().back().arguments[1]; },
                  .kept = kept_registers::none});
  }
};
TYPED_TEST_SUITE(RouteShortening, Releases);

TYPED_TEST(RouteShortening, FiveLinksTryNoShortcut) {
  using L = TypeParam;
  this->build_chain(6);
  // Both lines would be clear, so the missing calls show that the length alone rules the shortcuts
  // out.
  this->script_line({false, false});
  this->run(L::shortcut_route_ends);
  EXPECT_TRUE(this->lines.empty());
  EXPECT_EQ(this->chain(0), this->chain_points({0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(this->link_count(), 5u);
}

TYPED_TEST(RouteShortening, SixLinksTryBothEndsByTheLinesOverTheNetwork) {
  using L = TypeParam;
  struct Case {
    bool start_blocked, end_blocked;
    std::vector<u32> chain;
    u32 links;
  };
  // A clear line at the start drops node 1 and a clear one at the end drops node 3. Each dropped
  // node takes one link away, so 6 links become 5 or 4.
  const Case cases[] = {
      {false, false, {0, 2, 4, 5, 6}, 4},
      {true, false, {0, 1, 2, 4, 5, 6}, 5},
      {false, true, {0, 2, 3, 4, 5, 6}, 5},
      {true, true, {0, 1, 2, 3, 4, 5, 6}, 6},
  };
  for (const Case &k : cases) {
    FreshMachine<RouteShortening<L>> m;
    m.build_chain(7);
    m.script_line({k.start_blocked, k.end_blocked});
    m.run(L::shortcut_route_ends);
    // The start's triple is entries 0-2, the end's the entries 2-4 before
    // the next free one: both look-ups use the list as it was written.
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_EQ(m.lines[0], std::pair(m.point(0), m.point(2)));
    EXPECT_EQ(m.lines[1], std::pair(m.point(2), m.point(4)));
    EXPECT_EQ(m.chain(0), m.chain_points(k.chain)) << k.start_blocked << k.end_blocked;
    EXPECT_EQ(m.link_count(), k.links);
    // A node that was cut out must go back to the free nodes, and a node behind a blocked line
    // must not.
    EXPECT_EQ(m.is_free(1), !k.start_blocked);
    EXPECT_EQ(m.is_free(3), !k.end_blocked);
    // Node 1 is still listed after it was dropped. The second look-up relies on that, because a
    // list closed up by one entry would give it other nodes.
    EXPECT_EQ(m.dword(L::route_link_list + 4), m.node(1));  // the list stays
  }
}

TEST(RouteShorteningWindows, CollinearNodesGoFirstAndTheirCountIsKept) {
  FreshMachine<RouteChoice<Win>> m;
  // (16, 48), (16, 96), (16, 160): the middle one lies on the line.
  m.set_node(0, 16, 48, m.node(1));
  m.set_node(1, 16, 96, m.node(2));
  m.set_node(2, 16, 160, m.node(3));
  m.set_node(3, 80, 200, 0);
  // Three links are listed for four nodes. That is too few for an end shortcut, so any change
  // comes from the collinear removal.
  for (u32 k = 0; k < 3; ++k) m.set_dword(Win::route_link_list + 4 * k, m.node(k));
  set_planned_node_count<Win>(m.t.c, 3);
  m.put(Win::route_link_next, Win::route_link_list + 12);
  m.run(Win::shortcut_route_ends);
  EXPECT_EQ(m.chain(0), (Points{{16, 48}, {16, 160}, {80, 200}}));
  EXPECT_TRUE(m.is_free(1));
  // The removal lowers the count from 3 to 2, and the new count has to be stored.
  EXPECT_EQ(m.link_count(), 2u);
}

// The chain with the object's position in front is priced first, then the line from the object to
// the last node. On equal costs the line wins.
TYPED_TEST(RouteChoice, TheChainStaysOnlyWhenTheStraightLineCostsMore) {
  using L = TypeParam;
  struct Case {
    const char *what;
    u32 chain_cost, line_cost;
    u8 level, crossings, pointer_planning;
    bool chain_stays, marked;
  };
  // In level 5 a chain with two crossings stays although the line is cheaper, as long as its cost
  // is below 0x0FFFFFFF. One crossing, or another level, gives it no such preference. Planning for
  // the pointer keeps the chain but leaves the object unmarked.
  const Case cases[] = {
      {"line dearer", 100, 101, 1, 0, 0, true, true},
      {"same cost", 100, 100, 1, 0, 0, false, false},
      {"line cheaper", 100, 40, 1, 0, 0, false, false},
      {"two crossings in level 5", 0x0FFFFFFE, 10, 5, 2, 0, true, true},
      {"two crossings in level 5, chain at the bar", 0x0FFFFFFF, 10, 5, 2, 0, false, false},
      {"one crossing in level 5", 1000, 10, 5, 1, 0, false, false},
      {"two crossings elsewhere", 1000, 10, 4, 2, 0, false, false},
      {"planning for the pointer", 100, 101, 1, 0, 1, true, false},
  };
  for (const Case &k : cases) {
    FreshMachine<RouteChoice<L>> m;
    m.build_chain(3);
    m.place_object(m.object_id, 0, 100, 120);
    // Bit 0x01 is set beforehand to show that marking adds 0x80 and keeps the other bits, giving
    // 0x81.
    m.set_byte(m.record(m.object_id) + ObjectRecord::flags152, 0x01);
    m.put(L::plan_start_node, m.node(0));
    m.put(L::plan_object, m.record(m.object_id));
    m.put(L::current_level, k.level);
    m.put(L::pointer_route_planning, k.pointer_planning);
    // The start value 9 and the count left by the first pricing must both be gone when the line is
    // priced.
    m.put(L::route_crossing_count, 9);
    m.script_costs({k.chain_cost, k.line_cost}, k.crossings);
    m.t.poison_registers();
    m.run(L::choose_direct_or_network_route);
    ASSERT_EQ(m.priced.size(), 2u) << k.what;
    EXPECT_EQ(m.priced[0], (Points{{100, 120}, m.point(0), m.point(1), m.point(2)})) << k.what;
    EXPECT_EQ(m.priced[1], (Points{{100, 120}, m.point(2)})) << k.what;
    EXPECT_EQ(m.crossing_count_seen[1], 0) << k.what;
    EXPECT_EQ(m.byte(m.record(m.object_id) + ObjectRecord::flags152), k.marked ? 0x81 : 0x01) << k.what;
    if (k.chain_stays) {
      EXPECT_EQ(m.chain(0), m.chain_points({0, 1, 2})) << k.what;
    } else {
      // The start node alone, holding the destination.
      EXPECT_EQ(m.chain(0), (Points{m.point(2)})) << k.what;
      // Node 0 ends the new route, and the nodes behind it are freed, including the one whose
      // position it took over.
      EXPECT_EQ(m.node_next(0), 0u) << k.what;
      EXPECT_EQ(m.node_next(1), free_node) << k.what;
      EXPECT_EQ(m.node_next(2), free_node) << k.what;
    }
  }
}

// The bytes behind the point list: the ray tables of the network search.
template <class L>
std::vector<u8> bytes_behind_list(RouteChoice<L> &m) {
  std::vector<u8> out;
  // These bytes are compared before and after a run, so a list written past its end shows up as a
  // change.
  for (u32 a = planned_node_list_end<L>(); a < L::grid_path_records + 16; ++a) out.push_back(m.byte(a));
  return out;
}

// The lists priced for the chain, joined: each list after the first starts
// at the point the one before ended with.
Points joined_lists(const std::vector<Points> &lists) {
  Points out;
  // Leaving out the first point of each later list removes the repeated joint: A B C and C D
  // become A B C D.
  for (const Points &list : lists) out.insert(out.end(), list.begin() + (out.empty() ? 0 : 1), list.end());
  return out;
}

TYPED_TEST(RouteChoice, AChainLongerThanThePointListIsPricedAListAtATime) {
  using L = TypeParam;
  // The list's room: the object's position, the nodes, the terminator.
  constexpr u32 fits = L::planned_node_list_entries - 2;
  struct Case {
    const char *what;
    u32 nodes;
    std::vector<u32> costs;  // the chain's lists, then the straight line
    bool chain_stays;
  };
  // The costs of all the chain's lists are added before they are compared. With 50 + 50 = 100 the
  // chain stays against 101 but falls against 60, although 60 is more than the first list alone.
  // Three lists make 150, which loses to 149.
  const Case cases[] = {
      {"as many nodes as fit", fits, {50, 51}, true},
      {"as many nodes as fit, the line as dear", fits, {50, 50}, false},
      {"one node more", fits + 1, {50, 50, 101}, true},
      {"one node more, the line dearer than the first list", fits + 1, {50, 50, 60}, false},
      {"the planner's longest chain", fits + 3, {50, 50, 101}, true},
      {"three lists", 2 * fits + 1, {50, 50, 50, 149}, false},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    FreshMachine<RouteChoice<L>> m;
    for (u32 n = 0; n < k.nodes; ++n)
      m.set_node(n, m.point(n).first, m.point(n).second, n + 1 < k.nodes ? m.node(n + 1) : 0);
    m.place_object(m.object_id, 0, 100, 120);
    m.put(L::plan_start_node, m.node(0));
    m.put(L::plan_object, m.record(m.object_id));
    m.put(L::current_level, 1);
    m.script_costs(k.costs);
    const std::vector<u8> behind = bytes_behind_list(m);
    m.run(L::choose_direct_or_network_route);
    EXPECT_EQ(bytes_behind_list(m), behind);
    ASSERT_EQ(m.priced.size(), k.costs.size());
    const std::vector<Points> chain_lists(m.priced.begin(), m.priced.end() - 1);
    // A list holds at most fits + 1 points, because the last entry is needed for the terminator.
    for (const Points &list : chain_lists) EXPECT_LE(list.size(), fits + 1);
    Points whole{{100, 120}};
    for (u32 n = 0; n < k.nodes; ++n) whole.push_back(m.point(n));
    // Joined together, the lists must give the object's position and every node once and in order,
    // with nothing lost where one list ends.
    EXPECT_EQ(joined_lists(chain_lists), whole);
    EXPECT_EQ(m.priced.back(), (Points{{100, 120}, m.point(k.nodes - 1)}));
    if (k.chain_stays) {
      EXPECT_EQ(m.node_next(0), m.node(1));
      EXPECT_EQ(m.node_next(k.nodes - 1), 0u);
    } else {
      // Node 0 takes the position of the last node, even when that node was in a later list than
      // node 0.
      EXPECT_EQ(m.chain(0), (Points{m.point(k.nodes - 1)}));
      EXPECT_EQ(m.node_next(k.nodes - 1), free_node);
    }
  }
}

TYPED_TEST(RouteChoice, AChainRoundInACircleEndsAfterAsManyNodesAsThereAre) {
  using L = TypeParam;
  this->set_node(0, 10, 10, this->node(1));
  // Node 1 leads back to node 0, so the walk can't end at a link of 0 and needs a limit on the
  // number of nodes.
  this->set_node(1, 20, 20, this->node(0));
  this->place_object(this->object_id, 0, 100, 120);
  this->put(L::plan_start_node, this->node(0));
  this->put(L::plan_object, this->record(this->object_id));
  // With no scripted costs the chain and the line both cost 0, and a tie drops the chain.
  this->script_costs({});
  const std::vector<u8> behind = bytes_behind_list(*this);
  this->run(L::choose_direct_or_network_route);
  EXPECT_EQ(bytes_behind_list(*this), behind);
  const std::vector<Points> chain_lists(this->priced.begin(), this->priced.end() - 1);
  for (const Points &list : chain_lists) EXPECT_LE(list.size(), L::planned_node_list_entries - 1);
  // The pool's nodes and the temporary ones, after the object's position.
  EXPECT_EQ(joined_lists(chain_lists).size(), NODE_WINDOW_SPLIT + 80 + 1);
  // Dropped at no cost, for the last point listed.
  EXPECT_EQ(this->chain(0), (Points{{20, 20}}));
  // The link of node 0 must be cut as well, or the circle would still be there.
  EXPECT_EQ(this->node_next(0), 0u);
}

// A grid path of cells in a record, weighed against a network route that
// the planner's stand-in lays into the temporary nodes.
template <class L>
class GridPathWeighing : public RouteChoice<L> {
 public:
  // The record starts 100 bytes into the table, so it is not the first one.
  static constexpr u32 grid_record = L::grid_path_records + 100;
  GridPathWeighing() {
    this->place_object(this->object_id, 0, 100, 200);
    this->put(L::routing_object, this->record(this->object_id));
  }
  // A path of the cells (column, row).
  void set_path(const std::vector<std::pair<u32, u32>> &cells) {
    // The number of cells is stored as a negative byte: 3 cells give -3, or 0xFD.
    this->set_byte(grid_record + 1, static_cast<u8>(-static_cast<int>(cells.size())));
    // A cell is one word, row * 128 + column, so column 3 in row 4 is 515.
    for (u32 k = 0; k < cells.size(); ++k) this->set_word(grid_record + 2 + 2 * k, cells[k].second * 128 + cells[k].first);
  }
  // A temporary node takes 8 bytes: an x word, a y word and the link to the next node.
  static constexpr u32 temp_node(u32 k) { return L::temp_path_nodes + 8 * k; }
  // The planner links the temporary nodes `route` after the first one, or
  // fails.
  void script_plan(bool fails, std::vector<u32> route = {}, u32 back_to = 0) {
    // With back_to set, the last node of the route links back to that node and forms a loop; 0
    // leaves the route open. The registers, the mode flags and the state of the nodes are noted
    // before the route is laid, so the tests see what the planner was given.
    this->stub(L::plan_route_step, {.body = [this, fails, route, back_to](CpuState &c) {
      const auto &call = this->t.calls().back();
      plan_esi = call.esi, plan_ebx = call.ebx, plan_ecx = call.ecx, plan_ebp = call.ebp;
      modes_during_plan = {this->get(L::temp_node_mode), this->get(L::skip_direct_route_check)};
      first_node_at_plan = {this->word(temp_node(0)), this->word(temp_node(0) + 2)};
      first_next_at_plan = this->dword(temp_node(0) + 4);
      all_others_free = true;
      // The first node is left out, since it holds the end of the grid path when the planner
      // starts.
      for (u32 k = 1; k < L::temp_path_node_count; ++k)
        all_others_free = all_others_free && this->dword(temp_node(k)) == free_node &&
                          this->dword(temp_node(k) + 4) == free_node;
      u32 at = temp_node(0);
      for (u32 k : route) {
        this->set_dword(at + 4, temp_node(k));
        // Node k gets the position (300 + k, 400 + k), so each point in a priced list can be
        // traced to its node.
        this->set_word(temp_node(k), 300 + k);
        this->set_word(temp_node(k) + 2, 400 + k);
        this->set_dword(temp_node(k) + 4, 0);
        at = temp_node(k);
      }
      if (back_to != 0) this->set_dword(at + 4, temp_node(back_to));
      c.cf = fails;
    }, .kept = kept_registers::all});
  }
  u32 plan_esi = 0, plan_ebx = 0, plan_ecx = 0, plan_ebp = 0;
  std::pair<u8, u8> modes_during_plan;
  std::pair<u16, u16> first_node_at_plan;
  u32 first_next_at_plan = 0;
  bool all_others_free = false;
};
TYPED_TEST_SUITE(GridPathWeighing, Releases);

TYPED_TEST(GridPathWeighing, AnObjectOnANetworkRouteKeepsItsGridPath) {
  using L = TypeParam;
  // Bit 0x02 ends the weighing at once: the carry stays clear, which means that the grid path is
  // kept, and nothing is priced.
  this->set_byte(this->record(this->object_id) + ObjectRecord::flags152, 0x02);
  this->set_path({{3, 4}});
  this->script_costs({1000});
  this->t.c.ebx = this->grid_record;
  this->run(L::weigh_network_route_against_grid_path);
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_TRUE(this->priced.empty());
}

TYPED_TEST(GridPathWeighing, AShortGridPathIsTakenWithoutAPlan) {
  using L = TypeParam;
  // A cost of up to 30 is accepted without a plan, and 31 asks the planner. 0xFFFFFFF0 also passes
  // as short, so the comparison is signed and reads it as -16.
  for (const auto &[cost, planned] : {std::pair{30u, false}, std::pair{0xFFFFFFF0u, false}, std::pair{31u, true}}) {
    FreshMachine<GridPathWeighing<L>> m;
    m.set_path({{3, 4}});
    m.script_costs({cost, cost + 1});
    m.script_plan(false, {1});
    m.t.c.ebx = m.grid_record;
    m.run(L::weigh_network_route_against_grid_path);
    EXPECT_EQ(m.t.c.cf, 0) << cost;
    EXPECT_EQ(m.calls_of(L::plan_route_step).size(), planned ? 1u : 0u) << cost;
    // One cell: the object's point and the cell's point.
    EXPECT_EQ(m.priced[0], (Points{{100, 200}, {3 * 16 + 8, 4 * 16 + 6}})) << cost;
    EXPECT_EQ(m.get(L::grid_route_end_x), 3 * 16 + 8);
    EXPECT_EQ(m.get(L::grid_route_end_y), 4 * 16 + 6);
  }
}

TYPED_TEST(GridPathWeighing, TheNetworkRouteWinsOnlyWhenCheaper) {
  using L = TypeParam;
  for (const auto &[grid_cost, network_cost] : {std::pair{500u, 499u}, std::pair{500u, 500u}, std::pair{500u, 900u}}) {
    FreshMachine<GridPathWeighing<L>> m;
    m.set_path({{3, 4}, {4, 4}, {5, 5}});
    m.script_costs({grid_cost, network_cost});
    m.script_plan(false, {1, 2});
    m.t.poison_registers();
    m.t.c.ebx = m.grid_record;
    m.run(L::weigh_network_route_against_grid_path);
    // The network route must be strictly cheaper. 499 against 500 wins, while 500 against 500
    // keeps the grid path.
    const bool network = network_cost < grid_cost;
    EXPECT_EQ(m.t.c.cf, network) << network_cost;
    // Both costs are returned whichever route wins, the network's in EAX and the grid path's in
    // EBX.
    EXPECT_EQ(m.t.c.eax, network_cost);
    EXPECT_EQ(m.t.c.ebx, grid_cost);
    EXPECT_EQ(m.priced[0], (Points{{100, 200}, {56, 70}, {72, 70}, {88, 86}}));
    // The planner works from the first temporary node, holding the grid
    // path's end, with every other temporary node free.
    EXPECT_EQ(m.plan_esi, m.temp_node(0));
    // EBX points to the link field of the first temporary node, 4 bytes into it.
    EXPECT_EQ(m.plan_ebx, m.temp_node(0) + 4);
    EXPECT_EQ(m.plan_ecx, 19u);
    EXPECT_EQ(m.plan_ebp, m.record(m.object_id));
    // Both modes are on only while the planner works. They are 0 again after the run.
    EXPECT_EQ(m.modes_during_plan, (std::pair<u8, u8>{1, 1}));
    EXPECT_EQ(m.first_node_at_plan, (std::pair<u16, u16>{88, 86}));
    EXPECT_EQ(m.first_next_at_plan, 0u);
    EXPECT_TRUE(m.all_others_free);
    // The network list starts with the object's position, followed by the first temporary node,
    // which holds the grid path's end, and then the nodes the planner linked.
    EXPECT_EQ(m.point_list(L::grid_route_points), (Points{{100, 200}, {88, 86}, {301, 401}, {302, 402}}));
    EXPECT_EQ(m.get(L::temp_node_mode), 0);
    EXPECT_EQ(m.get(L::skip_direct_route_check), 0);
  }
}

TYPED_TEST(GridPathWeighing, AFailedPlanLeavesTheGridPath) {
  using L = TypeParam;
  this->set_path({{3, 4}, {4, 4}});
  // Two cells at a cost of 500 are well above the limit of 30, so the planner is asked and its
  // failure decides the outcome.
  this->script_costs({500});
  this->script_plan(true);
  this->t.c.ebx = this->grid_record;
  this->run(L::weigh_network_route_against_grid_path);  // and the saved cost is dropped
  EXPECT_EQ(this->t.c.cf, 0);
  EXPECT_EQ(this->priced.size(), 1u);
  // The modes have to be switched off on this path too, or later plans would still run with them.
  EXPECT_EQ(this->get(L::temp_node_mode), 0);
  EXPECT_EQ(this->get(L::skip_direct_route_check), 0);
}

TYPED_TEST(GridPathWeighing, ThePricingStopsAtTheTemporaryNodesCount) {
  using L = TypeParam;
  this->set_path({{3, 4}});
  this->script_costs({500, 10});
  this->script_plan(false, {1, 2}, 1);  // node 2 leads back to node 1
  this->t.c.ebx = this->grid_record;
  this->run(L::weigh_network_route_against_grid_path);
  // The loop never reaches a link of 0, so the number of temporary nodes ends the walk. The extra
  // point is the object's own position.
  EXPECT_EQ(this->priced[1].size(), 1 + L::temp_path_node_count);
}

TYPED_TEST(GridPathWeighing, ARecordsCellsStopAtItsRoom) {
  using L = TypeParam;
  this->set_byte(this->grid_record + 1, 0x80);  // 128 cells claimed
  this->script_costs({10});
  this->t.c.ebx = this->grid_record;
  this->run(L::weigh_network_route_against_grid_path);
  // Two bytes at the head and 49 cell words fill 100 bytes, so cells claimed beyond that are not
  // read. The extra point is the object's position.
  EXPECT_EQ(this->priced[0].size(), 1u + 49u);
}

TYPED_TEST(RouteChoice, ABlockedObjectRespondsByItsStateOrQueuedRecord) {
  using L = TypeParam;
  struct Case {
    const char *what;
    u8 state, mode, queued_flags;
    bool asks, response;
    bool cf;
  };
  // State 15 asks for a response whatever the mode. Otherwise mode 1 asks when the queued record
  // has bit 0x02 set. When a response is asked for, its carry is returned; when not, the carry is
  // set.
  const Case cases[] = {
      {"state 15", 15, 2, 0, true, false, false},
      {"state 15, an order given", 15, 0, 0, true, true, true},
      {"mode 1, queued bit 1", 3, 1, 0x02, true, false, false},
      {"mode 1, queued without bit 1", 3, 1, 0x01, false, false, true},
      {"mode 2, state 1", 1, 2, 0x02, false, false, true},
  };
  constexpr u32 queued = 0x2E000000;
  for (const Case &k : cases) {
    FreshMachine<RouteChoice<L>> m;
    const u32 object = m.record(m.object_id);
    m.set_byte(object + ObjectRecord::state, k.state);
    m.set_byte(object + ObjectRecord::mode, k.mode);
    m.set_dword(object + ObjectRecord::queued_record, queued);
    m.set_byte(queued + 23, k.queued_flags);
    // The two cells are copied into the response's variables only when a response is asked for.
    // Otherwise the old values 7 and 8 must stay.
    m.put(L::flood_cells, 0x1111);
    m.put(L::route_wall_cell_b, 0x2222);
    m.put(L::response_cells, 7);
    m.put(L::sequence_probe_second, 8);
    u8 flag_during = 0;
    m.stub(L::select_object_response_by_class, {.body = [&](CpuState &c) {
      flag_during = m.get(L::blocked_response_flag);
      c.cf = k.response;
    }, .kept = kept_registers::none});
    m.t.poison_registers();
    m.t.c.ebp = object;
    const CpuState before = m.t.c;
    m.run(L::respond_to_blocked_route);
    m.expect_registers_kept(before);
    EXPECT_EQ(m.t.c.cf, k.cf) << k.what;
    EXPECT_EQ(m.calls_of(L::select_object_response_by_class).size(), k.asks ? 1u : 0u) << k.what;
    EXPECT_EQ(m.get(L::response_cells), k.asks ? 0x1111u : 7u) << k.what;
    EXPECT_EQ(m.get(L::sequence_probe_second), k.asks ? 0x2222u : 8u) << k.what;
    EXPECT_EQ(flag_during, k.asks ? 1 : 0) << k.what;
    EXPECT_EQ(m.get(L::blocked_response_flag), 0) << k.what;
  }
}

TEST(BlockedRouteResponseWindows, AMissingQueuedRecordReadsTheDefaultRecord) {
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    FreshMachine<RouteChoice<Win>> m;
    const u32 object = m.record(m.object_id);
    m.set_byte(object + ObjectRecord::mode, 1);
    m.set_dword(object + ObjectRecord::queued_record, pointer);
    // Only the default record has bit 0x02 set here, so the single call proves that both 0 and all
    // ones lead to it.
    m.set_byte(Win::default_queued_record + 23, 0x02);
    m.stub_carry(Win::select_object_response_by_class, false);
    m.t.c.ebp = object;
    m.run(Win::respond_to_blocked_route);
    EXPECT_EQ(m.calls_of(Win::select_object_response_by_class).size(), 1u);
    EXPECT_EQ(m.t.c.cf, 0);
  }
}

}  // namespace
}  // namespace kolv::testing
