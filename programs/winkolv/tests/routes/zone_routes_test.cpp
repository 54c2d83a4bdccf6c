/*
 * Runs two routines of the route code on a small made-up scene: the planner that turns a far
 * destination node into a chain of nodes through zone gates, and the lookup that finds the zone
 * holding a point. The planning fixture lays out the scene and answers the ground search itself;
 * plan() sets the input registers, copies them and runs the planner. The tests then read back node
 * links, globals, recorded calls and the carry flag, which is clear when a chain was built and set
 * when the node was left alone.
 */
#include "routes/zone_routes.h"

#include <utility>
#include <vector>

#include "route_fixture.h"

namespace kolv::testing {
namespace {

using Points = std::vector<std::pair<u16, u16>>;

// Four zones side by side along x, the gate of zone k in its own tile, and
// the next hops that lead from zone 0 to zone 3 through zones 1 and 2.
template <class L>
class ZonePlanning : public RouteHarness<L> {
 public:
  static constexpr u16 object_id = 1;
  static constexpr u32 dest_node = 10;

  ZonePlanning() {
    // The last argument is the gate's tile as row * 128 + column. In the chain a gate appears as a
    // point 15 pixels into its tile: 10 * 128 + 30 gives (30 * 16 + 15, 10 * 16 + 15) = (495,
    // 175).
    this->set_zone(0, 16, 16, 399, 399, 10 * 128 + 5);
    this->set_zone(1, 400, 16, 799, 399, 10 * 128 + 30);
    this->set_zone(2, 800, 16, 1199, 399, 5 * 128 + 60);
    this->set_zone(3, 1200, 16, 1599, 399, 5 * 128 + 90);
    this->set_hop(0, 3, 1);
    this->set_hop(1, 3, 2);
    this->set_hop(2, 3, 3);
    this->set_hop(3, 0, 2);  // the link test reads the target's row
    this->place_object(object_id, 0, 200, 200);
    this->set_node(dest_node, 1400, 300, 0);
    // Route ground: the destination moves to (1392, 304), the object to
    // (208, 200); neither lay on route ground.
    this->stub(L::find_route_ground_near, {.body = [this](CpuState &c) {
                 const StubCall &call = this->t.calls().back();
                 const bool dest = static_cast<u16>(call.eax) == 1400;
                 if (dest && ground_near_dest_fails) {
                   c.cf = 1;
                   return;
                 }
                 recomp::set_ax(c, dest ? 1392 : 208);
                 recomp::set_bx(c, dest ? 304 : 200);
                 // The answer replaces just the low halves of EAX and EBX; the high halves return
                 // as the caller passed them.
                 c.eax = (c.eax & 0xFFFFu) | (call.eax & 0xFFFF0000u);
                 c.ebx = (c.ebx & 0xFFFFu) | (call.ebx & 0xFFFF0000u);
                 recomp::put(c, L::route_ground_flag, dest ? dest_on_ground : 0);
                 c.cf = 0;
               }});
    this->stub(L::shortcut_planned_route);
    this->stub(L::keep_route_if_cheaper);
  }

  void plan() {
    this->t.poison_registers();
    this->t.c.esi = this->node(dest_node);
    this->t.c.ebx = this->node(dest_node) + 4;
    this->t.c.ebp = this->record(object_id);
    // Copied after the inputs are set, so the later comparison covers ESI, EBX and EBP as passed
    // in along with the poisoned registers.
    saved = {this->t.c.eax, this->t.c.ebx, this->t.c.ecx, this->t.c.edx, this->t.c.esi, this->t.c.edi, this->t.c.ebp};
    this->run(L::plan_route_step);
  }
  void expect_registers_kept() {
    const std::vector<u32> now = {this->t.c.eax, this->t.c.ebx, this->t.c.ecx, this->t.c.edx,
                                  this->t.c.esi, this->t.c.edi, this->t.c.ebp};
    EXPECT_EQ(now, saved);
  }
  void expect_unchanged_node() {
    EXPECT_EQ(this->t.c.cf, 1);
    EXPECT_EQ(this->chain(dest_node), (Points{{1400, 300}}));
    EXPECT_EQ(this->node_next(dest_node), 0u);
    expect_registers_kept();
  }

  bool ground_near_dest_fails = false;
  u32 dest_on_ground = 0;
  std::vector<u32> saved;
};
TYPED_TEST_SUITE(ZonePlanning, Releases);

TYPED_TEST(ZonePlanning, AFarDestinationBecomesAChainThroughTheGates) {
  using L = TypeParam;
  this->plan();
  EXPECT_EQ(this->t.c.cf, 0);
  this->expect_registers_kept();
  // Node 10 remains the head and takes the object's ground point, so the destination's own point
  // moves to the last node, 14. Between them come the gates of zones 1 and 2; those of zones 0 and
  // 3 are not visited.
  EXPECT_EQ(this->chain(this->dest_node), (Points{{208, 200}, {495, 175}, {975, 95}, {1392, 304}, {1400, 300}}));
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(this->node_next(this->dest_node + k), this->node(this->dest_node + k + 1));
  EXPECT_EQ(this->node_next(this->dest_node + 4), 0u);
  EXPECT_EQ(this->link_count(), 4u);
  // The list holds the nodes that have a successor, 10 to 13, at 4 bytes each, so its write
  // position ends 16 bytes in.
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(this->dword(L::planned_node_list + 4 * k), this->node(this->dest_node + k));
  EXPECT_EQ(this->get(L::planned_node_list_pos), L::planned_node_list + 16);
  EXPECT_EQ(this->get(L::planned_node), this->node(this->dest_node));
  EXPECT_EQ(this->get(L::planned_object), this->record(this->object_id));
  EXPECT_EQ(this->get(L::planned_target_x), 1392);
  EXPECT_EQ(this->get(L::planned_target_y), 304);
  EXPECT_EQ(this->get(L::route_cost_table), L::general_route_costs);
  EXPECT_EQ(this->calls_of(L::shortcut_planned_route).size(), 1u);
  EXPECT_EQ(this->calls_of(L::keep_route_if_cheaper).size(), 1u);
}

TYPED_TEST(ZonePlanning, PointsOnRouteGroundAreNotAppendedAndTheCostCheckCanBeSkipped) {
  using L = TypeParam;
  this->dest_on_ground = 1;
  this->put(L::skip_cost_check, 1);
  this->set_byte(this->record(this->object_id) + ObjectRecord::mode, 1);
  this->plan();
  EXPECT_EQ(this->t.c.cf, 0);
  // The object's point is never on ground in this scene; the destination's
  // ground point is left out.
  EXPECT_EQ(this->chain(this->dest_node), (Points{{208, 200}, {495, 175}, {975, 95}, {1400, 300}}));
  EXPECT_EQ(this->get(L::target_ground_flag), 1u);
  EXPECT_EQ(this->get(L::route_cost_table), L::large_body_route_costs);
  EXPECT_TRUE(this->calls_of(L::keep_route_if_cheaper).empty());
}

TYPED_TEST(ZonePlanning, ADestinationWithin120PixelsIsGoneToStraight) {
  using L = TypeParam;
  this->set_node(this->dest_node, 200 - 119, 200, 0);
  this->plan();
  EXPECT_EQ(this->chain(this->dest_node), (Points{{81, 200}}));
  EXPECT_EQ(this->t.c.cf, 1);
  EXPECT_TRUE(this->calls().empty());
  this->expect_registers_kept();
  // At 120 pixels the planning goes on (and fails here: both points lie in
  // zone 0).
  this->set_node(this->dest_node, 200 - 120, 200, 0);
  this->plan();
  EXPECT_EQ(this->t.c.cf, 1);
  // The ground search answers by x alone: 80 is not 1400, so both searches give (208, 200). Two
  // calls show that the distance test was passed.
  EXPECT_EQ(this->calls_of(L::find_route_ground_near).size(), 2u);
}

TYPED_TEST(ZonePlanning, EveryFailingStepLeavesTheNodeAsItWas) {
  using L = TypeParam;
  struct Case {
    const char *what;
    void (*arrange)(ZonePlanning<L> &);
  };
  // An x0 of 0 makes a zone empty, which is how the second and third cases take a point out of
  // every zone. The fourth breaks the entry in row 3 that the link test reads; the fifth leaves
  // that entry alone and breaks the walk at zone 1.
  const std::vector<Case> cases = {
      {"no route ground near the destination", [](ZonePlanning<L> &f) { f.ground_near_dest_fails = true; }},
      {"destination outside every zone", [](ZonePlanning<L> &f) { f.set_zone(3, 0, 16, 1599, 399); }},
      {"object outside every zone", [](ZonePlanning<L> &f) { f.set_word(f.zone(0), 0); }},
      {"no hop between the zones", [](ZonePlanning<L> &f) { f.set_hop(3, 0, no_hop); }},
      {"a hop of 255 on the way", [](ZonePlanning<L> &f) { f.set_hop(1, 3, no_hop); }},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    FreshMachine<ZonePlanning<L>> f;
    k.arrange(f);
    f.plan();
    f.expect_unchanged_node();
    for (u32 n = 11; n < 16; ++n) EXPECT_EQ(f.node_next(n), free_node) << n;
  }
}

TYPED_TEST(ZonePlanning, AChainThatRunsOutOfNodesGivesBackEveryNodeItTook) {
  using L = TypeParam;
  // Only nodes 11 and 12 are free in the first window.
  for (u32 n = 13; n < NODE_WINDOW_SPLIT; ++n) this->set_dword(this->node(n) + PathNode::next, 0);
  // The whole chain needs four more nodes, 11 to 14, so the plan fails when it asks for the third.
  this->plan();
  this->expect_unchanged_node();
  for (u32 n : {11u, 12u}) {
    EXPECT_EQ(this->dword(this->node(n)), free_node) << n;
    EXPECT_EQ(this->node_next(n), free_node) << n;
  }
  EXPECT_EQ(this->link_count(), 0u);
  EXPECT_EQ(this->get(L::planned_node_list_pos), L::planned_node_list);
}

template <class L>
class ZoneLookup : public RouteHarness<L> {};
TYPED_TEST_SUITE(ZoneLookup, Releases);

// Bounds are inclusive and the lowest index wins: (200, 200) lies in zones 1 and 2 and gives 1,
// while (201, 200) gives 2. Zone 0 would hold every point if its x0 of 0 did not mark it empty.
// The zone in the last slot shows that the search reaches the table's end.
TYPED_TEST(ZoneLookup, TheFirstZoneHoldingThePointIsFoundUnsigned) {
  using L = TypeParam;
  this->set_zone(0, 0, 0, 0xFFFF, 0xFFFF);  // empty: x0 is 0
  this->set_zone(1, 100, 100, 200, 200);
  this->set_zone(2, 150, 150, 300, 300);
  this->set_zone(L::route_zone_count - 1, 0x8000, 0x8000, 0xFFFF, 0xFFFF);
  struct Case {
    u16 x, y;
    int zone;
  };
  for (const Case &k : {Case{100, 100, 1}, Case{200, 200, 1}, Case{201, 200, 2}, Case{300, 300, 2}, Case{301, 300, -1},
                        Case{99, 150, -1}, Case{0xFFFF, 0x8000, int(L::route_zone_count - 1)}}) {
    recomp::set_ax(this->t.c, k.x);
    recomp::set_bx(this->t.c, k.y);
    this->run(L::find_route_zone_at_point);
    EXPECT_EQ(this->t.c.cf, k.zone < 0) << k.x << "," << k.y;
    if (k.zone >= 0) {
      EXPECT_EQ(recomp::dl(this->t.c), k.zone);
      EXPECT_EQ(this->t.c.esi, this->zone(k.zone));
    }
  }
}

}  // namespace
}  // namespace kolv::testing
