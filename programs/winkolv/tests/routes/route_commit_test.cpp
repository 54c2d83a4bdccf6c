/*
 * Checks how a finished set of walks is turned into a path for the object, or what happens when
 * there is none. The tests write candidate records by hand, run choose_and_commit_route with its
 * helpers stubbed, and read the node chain, the object's flags and the group's bytes. The cheapest
 * finished walk is taken and offered for refinement: a shorter refined route becomes the object's
 * own path, otherwise the walk becomes the alternate path. Without a walk the object is handed
 * back, nudged by one waypoint or given up. The last two tests run the goal cell and footprint
 * helpers themselves.
 */
#include "routes/route_commit.h"

#include <utility>
#include <vector>

#include "object_actions/group_record.h"
#include "route_fixture.h"
#include "routes/route_planner.h"

namespace kolv::testing {
namespace {

constexpr u32 terrain_table = 0x31000000;
constexpr u32 own_path = 0x35000000;

template <class L>
class RouteCommit : public RouteHarness<L> {
 public:
  static constexpr u32 object = RouteHarness<L>::record(3);
  // Sets up an object that is visible and wants a route, with empty candidates. A reach of 1 marks
  // the first attempt as already used, so a commit without a walk goes on to the fallbacks instead
  // of starting a retry. The offsets are the eight neighbours of a cell on a map 128 cells wide,
  // for example 129 for one row down and one column right.
  RouteCommit() {
    this->put(L::route_object, object);
    this->set_dword(object + ObjectRecord::terrain_table, terrain_table);
    this->set_byte(object + ObjectRecord::side_flags, route_wanted | present_on_map);
    this->set_byte(object + ObjectRecord::group_index, 4);
    this->set_byte(object + ObjectRecord::group_link, 255);
    this->run(L::clear_route_candidates);
    this->put(L::route_mark_reach, 1);
    for (u32 k = 0; k < 8; ++k) {
      static constexpr i32 offsets[8] = {-129, -128, -127, -1, 1, 127, 128, 129};
      this->set_dword(L::route_neighbour_offsets + 4 * k, static_cast<u32>(offsets[k]));
    }
  }
  // Writes a candidate as a finished walk. The count is stored negated, which is what marks it as
  // finished: two cells give 0xFE, read as -2. The cells follow as words from offset 2.
  void finished(u32 walk, u8 cost, std::vector<u16> cells) {
    const u32 record = route_candidate_record<L>(walk);
    this->set_byte(record + RouteCandidate::cost, cost);
    this->set_byte(record + RouteCandidate::count, 0u - cells.size());
    for (u32 k = 0; k < cells.size(); ++k) this->set_word(record + 2 + 2 * k, cells[k]);
  }
  // The stubs of a commit: the goal cell and the shortening do nothing, the
  // refinement finds a shorter route or not.
  void commit_stubs(bool refined) {
    this->stub(L::append_open_goal_cell);
    this->stub(L::shorten_walk_record);
    this->stub(L::refine_route_candidate, {.body = [refined](CpuState& c) { c.cf = refined; },
                                           .kept = kept_registers::none});
    this->stub(L::release_object_paths, {.body = {}, .kept = kept_registers::none});
    // Stores the node passed in eax as the object's own path, so that the commit code finds one
    // set after the call.
    this->stub(L::find_object_by_cell_entry, {.body = [this](CpuState& c) {
                                                recomp::wr32(c, object + ObjectRecord::own_path,
                                                             this->t.calls().back().eax);
                                              }});
  }
  // The fallbacks after the last attempt: hand-back and footprint checks.
  void fallback_stubs(bool handed_back, bool footprint_blocked) {
    this->stub_carry(L::hand_back_unrouted_object, handed_back);
    this->stub_carry(L::check_goal_footprint_blocked, footprint_blocked);
    this->stub(L::abandon_route_plan);
  }
  u8 flags() { return this->byte(object + ObjectRecord::side_flags); }
  static constexpr u32 node(u32 k) { return path_node<L>(k); }
};
TYPED_TEST_SUITE(RouteCommit, Releases);

TYPED_TEST(RouteCommit, TheCheapestFinishedWalkBecomesTheAlternatePath) {
  using L = TypeParam;
  const u32 o = this->object;
  this->finished(1, 10, {643, 900});
  this->finished(3, 10, {645, 1000, 2000});
  this->finished(2, 9, {1});
  // A positive count makes this walk unfinished, so its lower cost of 9 must not win over the two
  // walks of cost 10.
  this->set_byte(route_candidate_record<L>(2) + 1, 1);  // not finished
  this->set_byte(o + ObjectRecord::flags152, 0xFF);
  // A node with a next of 0 is the end of a chain and not a free node, so the search has to go
  // past it.
  this->set_node(NODE_WINDOW_SPLIT, 0, 0, 0);
  this->commit_stubs(false);
  std::vector<u32> cost_tables;
  this->stub(L::refine_route_candidate, {.body = [&](CpuState& c) {
                                           cost_tables.push_back(recomp::get(c, L::route_cost_table));
                                           c.cf = 0;
                                         }});
  this->run(L::choose_and_commit_route);
  // Equal costs: the later record.
  EXPECT_EQ(this->calls_of(L::append_open_goal_cell)[0].ebx, route_candidate_record<L>(3));
  EXPECT_EQ(this->calls_of(L::shorten_walk_record)[0].ebx, route_candidate_record<L>(3));
  EXPECT_EQ(cost_tables, std::vector<u32>{L::general_route_costs});
  // Node 4800 was taken: the chain starts at 4801.
  const u32 head = this->node(NODE_WINDOW_SPLIT + 1);
  EXPECT_EQ(this->dword(o + ObjectRecord::group_path), head);
  // A cell becomes a point inside its tile, at 8 across and 6 down: cell 645 is row 5, column 5,
  // which gives 8 + 16 * 5 = 88 and 6 + 16 * 5 = 86.
  EXPECT_EQ(this->chain(NODE_WINDOW_SPLIT + 1),
            (std::vector<std::pair<u16, u16>>{{88, 86}, {8 + 16 * (1000 % 128), 6 + 16 * (1000 / 128)},
                                              {8 + 16 * (2000 % 128), 6 + 16 * (2000 / 128)}}));
  EXPECT_EQ(this->flags(), present_on_map | following_group_path);
  // The alternate path clears the bits 0x82 (0xFF to 0x7D); the own path in the next test sets the
  // same two.
  EXPECT_EQ(this->byte(o + ObjectRecord::flags152), 0x7D);
  EXPECT_EQ(this->byte(o + RouteObject::route_committed), 100);
  EXPECT_EQ(this->byte(this->group(4) + 8), 255);
}

TYPED_TEST(RouteCommit, AShorterRefinedRouteBecomesTheOwnPath) {
  using L = TypeParam;
  const u32 o = this->object;
  this->set_byte(o + ObjectRecord::mode, 1);
  // The object starts out following a group path, so the test can see that flag dropped when it
  // gets a path of its own.
  this->set_byte(o + ObjectRecord::side_flags, route_wanted | following_group_path | present_on_map);
  // With an own path the group's byte 8 is taken from its byte 60, where the alternate path leaves
  // 255 there.
  this->set_byte(this->group(4) + 60, 0x3C);
  this->finished(0, 20, {643});
  this->commit_stubs(true);
  std::vector<u32> cost_tables;
  this->stub(L::refine_route_candidate, {.body = [&](CpuState& c) {
                                           cost_tables.push_back(recomp::get(c, L::route_cost_table));
                                           c.cf = 1;
                                         }});
  // Points are packed with x in the low word and y in the high word, and 0xFFFFFFFF ends the list.
  // The first entry, 100/100, does not go into the chain, which therefore begins at 100/200.
  const u32 list = L::grid_route_points;
  this->set_dword(list, 0x00640064);
  this->set_dword(list + 4, (200u << 16) | 100);
  this->set_dword(list + 8, (400u << 16) | 300);
  this->set_dword(list + 12, 0xFFFFFFFF);
  // Takes node 0, so the chain must start at node 1. Own paths draw on the window from node 0,
  // alternate paths on the one from NODE_WINDOW_SPLIT.
  this->set_node(0, 1, 1, 0);
  this->run(L::choose_and_commit_route);
  EXPECT_EQ(cost_tables, std::vector<u32>{L::large_body_route_costs});
  EXPECT_EQ(this->calls_of(L::release_object_paths).size(), 1u);
  ASSERT_EQ(this->calls_of(L::find_object_by_cell_entry).size(), 1u);
  EXPECT_EQ(this->calls_of(L::find_object_by_cell_entry)[0].eax, this->node(1));
  EXPECT_EQ(this->calls_of(L::find_object_by_cell_entry)[0].ebp, o);
  EXPECT_EQ(this->chain(1), (std::vector<std::pair<u16, u16>>{{100, 200}, {300, 400}}));
  EXPECT_EQ(this->flags(), present_on_map);
  EXPECT_EQ(this->byte(o + ObjectRecord::flags152), 0x82);
  EXPECT_EQ(this->byte(o + RouteObject::route_committed), 100);
  EXPECT_EQ(this->byte(this->group(4) + 8), 0x3C);
}

TYPED_TEST(RouteCommit, ARefinedRouteWithNoFreeNodeIsNotHandedOn) {
  using L = TypeParam;
  this->finished(0, 20, {643});
  this->commit_stubs(true);
  this->set_dword(L::grid_route_points + 4, 0x00100010);
  this->set_dword(L::grid_route_points + 8, 0xFFFFFFFF);
  // Fills the whole first window, so no chain can be built. The request is still dropped, but
  // nothing is handed on and route_committed stays 0.
  for (u32 k = 0; k < NODE_WINDOW_SIZE; ++k) this->set_node(k, 0, 0, 0);
  this->run(L::choose_and_commit_route);
  EXPECT_TRUE(this->calls_of(L::find_object_by_cell_entry).empty());
  EXPECT_EQ(this->flags() & route_wanted, 0);
  EXPECT_EQ(this->byte(this->object + RouteObject::route_committed), 0);
}

TYPED_TEST(RouteCommit, WithoutARouteTheObjectIsNudgedOrGivenUp) {
  using L = TypeParam;
  struct Case {
    const char* name;
    bool a, b;
    u16 x, y;
    bool handed_back, footprint_blocked;
    bool abandoned;
    std::pair<u16, u16> waypoint;
  };
  // The nudge needs exactly one wall cell and a position that is not on a tile edge. Below: y 40
  // is 8 into its tile, and the waypoint is 100 + 8 = 108 across and 56 down, the middle of the
  // next tile. Right: x 37 lies in the tile from 32 to 47 and moves to its middle, 40, with y at
  // 50 + 8 = 58. At 48, a multiple of 16, the object is given up.
  const Case cases[] = {
      {"below, mid-tile", true, false, 100, 40, false, false, false, {108, 56}},
      {"below, on a tile edge", true, false, 100, 48, false, false, true, {}},
      {"right, mid-tile", false, true, 37, 50, false, false, false, {40, 58}},
      {"right, on a tile edge", false, true, 48, 50, false, false, true, {}},
      {"both blocked", true, true, 37, 40, false, false, true, {}},
      {"footprint blocked", true, false, 100, 40, false, true, true, {}},
      {"handed back", true, false, 100, 40, true, false, false, {}},
  };
  for (const Case& k : cases) {
    // A new machine for each case keeps flags, nodes and recorded calls of one case out of the
    // next.
    FreshMachine<RouteCommit<L>> f;
    const u32 o = f.object;
    f.finished(2, 255, {643});  // a finished walk of cost 255 counts as none
    f.fallback_stubs(k.handed_back, k.footprint_blocked);
    // Zero stands for no wall on that side.
    f.put(L::route_wall_cell_a, k.a ? terrain_layer<L>() + 100 : 0);
    f.put(L::route_wall_cell_b, k.b ? terrain_layer<L>() + 200 : 0);
    f.set_word(o + ObjectRecord::x, k.x);
    f.set_word(o + ObjectRecord::y, k.y);
    f.run(L::choose_and_commit_route);
    EXPECT_EQ(f.flags() & route_wanted, 0) << k.name;
    EXPECT_EQ(f.calls_of(L::abandon_route_plan).size(), k.abandoned ? 1u : 0u) << k.name;
    // An object that is handed back is neither nudged nor given up, so it gets no waypoint and no
    // call to abandon_route_plan.
    const bool nudged = !k.abandoned && !k.handed_back;
    EXPECT_EQ((f.flags() & following_group_path) != 0, nudged) << k.name;
    if (!nudged) continue;
    const u32 node = f.dword(o + ObjectRecord::group_path);
    EXPECT_EQ(node, f.node(NODE_WINDOW_SPLIT)) << k.name;
    EXPECT_EQ(f.chain(NODE_WINDOW_SPLIT), (std::vector<std::pair<u16, u16>>{k.waypoint})) << k.name;
    EXPECT_EQ(f.byte(f.group(4) + 8), 255) << k.name;
    // A nudge is not a committed route: the byte stays 0, where a real route sets it to 100.
    EXPECT_EQ(f.byte(o + RouteObject::route_committed), 0) << k.name;
  }
}

TYPED_TEST(RouteCommit, AnObjectNoLongerVisibleOnlyLosesItsRequest) {
  using L = TypeParam;
  // Without present_on_map the finished walk below is ignored. No stubs are needed, since the
  // routine returns before it calls any helper.
  this->set_byte(this->object + ObjectRecord::side_flags, route_wanted);
  this->finished(0, 5, {643});
  this->run(L::choose_and_commit_route);
  EXPECT_EQ(this->flags(), 0);
  EXPECT_TRUE(this->calls().empty());
}

TYPED_TEST(RouteCommit, TheGoalCellIsAppendedWhenAllItsNeighboursAreOpen) {
  using L = TypeParam;
  const u32 record = route_candidate_record<L>(1);
  // The goal is given in pixels; the odd 5 and 9 drop out in the division by 16, leaving column
  // 30, row 40 and so cell 40 * 128 + 30 = 5150.
  this->stub(L::find_object_goal_point, {.body = [](CpuState& c) {
                                           recomp::set_cx(c, 30 * 16 + 5);
                                           recomp::set_dx(c, 40 * 16 + 9);
                                           c.cf = 0;
                                         },
                                         .kept = kept_registers::none});
  this->set_byte(terrain_table + 3, 0x80);
  // The open case must come first, because the closed code set for the blocked case stays on the
  // map.
  for (const bool blocked : {false, true}) {
    this->finished(1, 17, {5, 6});
    // Closes the diagonal neighbour one column right and one row down; a single closed neighbour
    // is enough to keep the goal cell out.
    if (blocked) this->set_code(31, 41, 3);
    this->t.c.ebx = record;
    // Distinct values show that the routine restores these registers, although the stubbed goal
    // lookup keeps none.
    this->t.c.ecx = 0x11, this->t.c.esi = 0x22, this->t.c.edi = 0x33, this->t.c.eax = 0x44;
    this->run(L::append_open_goal_cell);
    EXPECT_EQ(this->t.c.ecx, 0x11u);
    EXPECT_EQ(this->t.c.esi, 0x22u);
    EXPECT_EQ(this->t.c.edi, 0x33u);
    EXPECT_EQ(this->t.c.eax, 0x44u);
    EXPECT_EQ(this->t.c.ebx, record);
    // An appended cell takes the negated count from -2 to -3 and lands in the third word, at 2 + 2
    // * 2 = 6. The cost is left as it was.
    EXPECT_EQ(static_cast<i8>(this->byte(record + 1)), blocked ? -2 : -3) << blocked;
    EXPECT_EQ(this->byte(record), 17) << blocked;
    if (!blocked) {
      EXPECT_EQ(this->word(record + 6), 40 * 128 + 30);
    }
  }
}

TYPED_TEST(RouteCommit, TheFootprintAtTheGoalIsCheckedOnlyForAGoalFromTheOwnPath) {
  using L = TypeParam;
  const u32 o = this->object;
  this->set_dword(o + ObjectRecord::own_path, own_path);
  this->set_byte(terrain_table + 9, 255);
  // The goal at 200/200 lies in tile 12/12, so this closed tile is the diagonal neighbour: a small
  // body does not touch it, a large one does.
  this->set_code(13, 13, 9);
  this->stub(L::map_cell_at_point, {.body = [this](CpuState& c) {
                                      const StubCall& in = this->t.calls().back();
                                      // Turns x in eax and y in ebx into a map cell; (y & 0xFFF0)
                                      // * 8 equals the row times 128. For 200/200 that is 192 * 8
                                      // + 12 = 1548.
                                      c.esi = L::tile_map + (in.ebx & 0xFFF0) * 8 + ((in.eax >> 4) & 0xFFF);
                                    },
                                    .kept = kept_registers::all});
  struct Case {
    u8 mode;
    u32 edi;
    bool no_goal;
    u8 cf;
  };
  // edi tells where the goal came from. The large body is blocked when edi is its own path, but
  // with 0xFFFFFFFF the footprint is not checked and carry stays clear. A missing goal counts as
  // blocked even for a small body.
  for (const Case& k : {Case{0, own_path, false, 0}, Case{1, own_path, false, 1}, Case{1, 0xFFFFFFFF, false, 0},
                        Case{0, own_path, true, 1}}) {
    this->set_byte(o + ObjectRecord::mode, k.mode);
    this->stub(L::find_object_goal_point, {.body = [k](CpuState& c) {
                                             recomp::set_cx(c, 200);
                                             recomp::set_dx(c, 200);
                                             c.edi = k.edi;
                                             c.cf = k.no_goal;
                                           },
                                           .kept = kept_registers::none});
    this->run(L::check_goal_footprint_blocked);
    EXPECT_EQ(this->t.c.cf, k.cf) << int(k.mode) << " " << k.edi << " " << k.no_goal;
  }
  EXPECT_EQ(this->get(L::goal_terrain_table), terrain_table);
}

}  // namespace
}  // namespace kolv::testing
