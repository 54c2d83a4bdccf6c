// Reaching a waypoint and moving the path on, with the extra waypoints below
// structures.
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;
using testing::Movement;

// Checks what happens when an object reaches a waypoint: the node is freed, the path moves on, and
// an extra point may be put in front of the next waypoint if that lies on a structure. The fixture
// places the object at (400, 300), makes group 9 current and gives it an own and an alternate
// path. advance_path_waypoint answers in AL, 0 when the path has ended and 1 otherwise, and in
// carry. The later tests leave the two structure routines real and stub only the searches and the
// push below them.
template <class L>
class Waypoints : public Movement<L> {
 public:
  Waypoints() {
    // The stub does the real routine's visible work, storing EAX as the own path of the object in
    // EBP; without it the path would not move on.
    this->stub(L::store_object_own_path,
               keeping(recomp::testing::kept_registers::all,
                       [](CpuState& c) { recomp::wr32(c, c.ebp + ObjectRecord::own_path, c.eax); }));
    this->place(400, 300);
    put(this->t.c, L::current_group_record, group());
  }
  using ReleaseHarness<L>::group;
  static constexpr u32 group() { return ReleaseHarness<L>::group(9); }
  // Bit 0x20 of the side flags decides which path is followed; 0x04 is set in both cases.
  void set_paths(u32 own, u32 alternate, bool follows_alternate) {
    this->set_dword(this->object() + ObjectRecord::own_path, own);
    this->set_dword(this->object() + MoveField::alternate_path, alternate);
    this->set_field(ObjectRecord::side_flags, follows_alternate ? 0x24 : 0x04);
  }
  u32 own() { return this->dword(this->object() + ObjectRecord::own_path); }
  u32 alternate() { return this->dword(this->object() + MoveField::alternate_path); }
};
TYPED_TEST_SUITE(Waypoints, Releases);

// Both coordinates must match exactly; one pixel off leaves node, path and flags alone. Reaching
// the waypoint frees the node, clears bit 0x02 of flags152 (0x83 to 0x81) and makes the second
// node the first, or empties the path.
TYPED_TEST(Waypoints, OwnPath) {
  using L = TypeParam;
  struct Case {
    u16 first_x, first_y;
    bool two_nodes;
    u8 al;
    bool cf;
    bool reached;
  };
  const Case cases[] = {
      {400, 300, false, 0, true, true},   // the last waypoint
      {401, 300, false, 1, false, false},  // one pixel off
      {400, 299, true, 1, false, false},
      {400, 300, true, 1, false, true},  // moves on
  };
  for (const Case& k : cases) {
    Waypoints<L> h;
    h.stub(L::push_point_below_structure_when_above, keeping(all));
    h.stub(L::push_point_below_any_structure_when_above, keeping(all));
    const u32 first = k.two_nodes ? h.make_path({{20, {k.first_x, k.first_y}}, {21, {9, 9}}})
                                  : h.make_path({{20, {k.first_x, k.first_y}}});
    h.set_paths(first, 0, false);
    h.set_field(ObjectRecord::flags152, 0x83);
    h.run(L::advance_path_waypoint);
    EXPECT_EQ(h.t.c.eax & 0xFF, u32{k.al});
    EXPECT_EQ(h.t.c.cf, k.cf);
    // A freed node is recognised by the free_node marker in its next field, so the link to the
    // second node must be read before the first is freed.
    EXPECT_EQ(h.dword(first + PathNode::next), k.reached ? free_node : (k.two_nodes ? h.node(21) : 0));
    EXPECT_EQ(h.field(ObjectRecord::flags152), k.reached ? 0x81 : 0x83);
    const u32 own_after = !k.reached ? first : (k.two_nodes ? h.node(21) : 0);
    EXPECT_EQ(h.own(), own_after);
    if (k.reached && k.two_nodes) {
      // The order matters: the new first node is stored before the two structure tests, which work
      // on the path as it then stands. After the last waypoint there is no next point to test, and
      // none of these is called.
      EXPECT_EQ(h.calls(), (std::vector<u32>{L::store_object_own_path.address,
                                             L::push_point_below_structure_when_above.address,
                                             L::push_point_below_any_structure_when_above.address}));
      EXPECT_EQ(h.calls_of(L::push_point_below_any_structure_when_above).at(0).eax, h.node(21));
    } else {
      EXPECT_TRUE(h.calls().empty());
    }
  }
}

// With no own path the routine reports the end at once, with carry and zero set. Bit 0x08 of the
// group's flags is cleared only for group_link 255 (0x0F to 0x07); an object with link 2 leaves
// them alone.
TYPED_TEST(Waypoints, EmptyOwnPathEndsAndClearsTheGroupsPathBit) {
  using L = TypeParam;
  for (const u8 link : {u8{255}, u8{2}}) {
    Waypoints<L> h;
    h.set_paths(0, 0, false);
    h.set_field(ObjectRecord::group_link, link);
    h.set_byte(h.group() + GroupRecord::flags, 0x0F);
    h.run(L::advance_path_waypoint);
    EXPECT_EQ(h.t.c.eax & 0xFF, 0u);
    EXPECT_TRUE(h.t.c.cf);
    EXPECT_TRUE(h.t.c.zf);
    EXPECT_EQ(h.byte(h.group() + GroupRecord::flags), link == 255 ? 0x07 : 0x0F);
  }
}

TYPED_TEST(Waypoints, AReachedNodeEndingInMinusOneEndsThePath) {
  using L = TypeParam;
  const u32 first = this->make_path({{20, {400, 300}}});
  // The next field holds the free marker instead of 0. It must be taken as the end of the path,
  // not followed as a pointer.
  this->set_dword(first + PathNode::next, free_node);
  this->set_paths(first, 0, false);
  this->run(L::advance_path_waypoint);
  EXPECT_EQ(this->t.c.eax & 0xFF, 0u);
  EXPECT_EQ(this->own(), 0u);
}

// Moving on along the alternate path returns AL 1 with carry set. When that path ends or is empty,
// the follow bit 0x20 is cleared, the group takes its formation_after_path, and the own path is
// tested in the same call.
TYPED_TEST(Waypoints, AlternatePath) {
  using L = TypeParam;
  struct Case {
    bool has_alternate, two_nodes;
    u16 own_x;  // the own path's first waypoint
    u8 al;
    bool cf, still_alternate;
  };
  const Case cases[] = {
      {true, true, 0, 1, true, true},      // moves on to its second node
      {true, false, 10, 1, false, false},  // ends; not on the own path's waypoint
      {false, false, 10, 1, false, false}, // empty: the own path is tested
      {true, false, 400, 0, true, false},  // ends, and the own path's last waypoint is reached too
  };
  for (const Case& k : cases) {
    Waypoints<L> h;
    // The own path has one waypoint at the object's y, so own_x alone decides whether it is
    // reached: 400 matches and ends that path too, giving AL 0 with carry.
    const u32 own = h.make_path({{30, {k.own_x, 300}}});
    const u32 alternate = !k.has_alternate ? 0
                          : k.two_nodes   ? h.make_path({{4810, {400, 300}}, {4811, {5, 5}}})
                                          : h.make_path({{4810, {400, 300}}});
    h.set_paths(own, alternate, true);
    h.set_field(ObjectRecord::group_link, 255);
    h.set_byte(h.group() + GroupMove::formation, 255);
    h.set_byte(h.group() + GroupMove::formation_after_path, 6);
    h.run(L::advance_path_waypoint);
    EXPECT_EQ(h.t.c.eax & 0xFF, u32{k.al});
    EXPECT_EQ(h.t.c.cf, k.cf);
    if (k.has_alternate) {
      EXPECT_EQ(h.dword(alternate + PathNode::next), free_node);
    }
    EXPECT_EQ(h.alternate(), k.still_alternate ? h.node(4811) : 0);
    EXPECT_EQ((h.field(ObjectRecord::side_flags) & 0x20) != 0, k.still_alternate);
    // The formation changes from 255 to 6 only once the alternate path is over; while it lasts the
    // group keeps what it had.
    EXPECT_EQ(h.byte(h.group() + GroupMove::formation), k.still_alternate ? 255 : 6);
    EXPECT_EQ(h.own(), k.own_x == 400 ? 0 : own);
  }
}

// A structure search that hits with the structure's point at (sx, sy).
template <class L>
void structure_hit(Waypoints<L>& h, recomp::Routine search, u32 record, u16 sx, u16 sy) {
  // AX and BX return the structure's point, and only EBP and ECX are declared kept, so the
  // routines must save whatever else their caller relies on.
  h.stub(search, {.body = [record, sx, sy](CpuState& c) {
                    put(c, L::structure_hit_record, record);
                    recomp::set_ax(c, sx);
                    recomp::set_bx(c, sy);
                    c.cf = true;
                  },
                  .kept = recomp::testing::kept_registers::ebp | recomp::testing::kept_registers::ecx});
}

// A point 64 below the structure is added only if it is more than 64 below the object. With the
// object at y 300, a structure at 301 gives 365 - 300 = 65 and passes, while one at 300 gives
// exactly 64 and does not. For 100 the difference is -136, so the comparison has to be signed.
TYPED_TEST(Waypoints, PointsBelowStructuresGoInFrontOfTheNextWaypoint) {
  using L = TypeParam;
  constexpr u32 structure = 0x22000000;
  struct Case {
    u8 kind, type_index;
    u16 structure_y;
    std::vector<bool> pushes;  // by the first and the second test
  };
  const Case cases[] = {
      {36, 3, 320, {false, true}},   // 384 - 300 > 64
      {36, 0, 320, {true, true}},    // the point twice
      {12, 0, 320, {true, false}},   // only kind 36 tests any structure
      {36, 0, 300, {false, false}},  // 364 - 300 is not above 64
      {36, 0, 301, {true, true}},
      {36, 0, 100, {false, false}},  // the object is below the point
  };
  for (const Case& k : cases) {
    Waypoints<L> h;
    structure_hit(h, L::find_structure_at_point, structure, 700, k.structure_y);
    structure_hit(h, L::find_any_structure_at_point, structure, 700, k.structure_y);
    // The push is only recorded and the path stays as it was, so the second test searches from the
    // same node as the first.
    h.stub(L::push_object_path_point, keeping(all));
    h.set_byte(structure + 4, k.type_index);
    put(h.t.c, L::structure_hit_record, 0x5151);
    h.set_field(ObjectRecord::kind, k.kind);
    h.set_paths(h.make_path({{40, {400, 300}}, {41, {690, 250}}}), 0, false);
    h.t.c.edx = 0x3333;
    h.run(L::advance_path_waypoint);
    EXPECT_EQ(h.t.c.eax & 0xFF, 1u);
    EXPECT_FALSE(h.t.c.cf);
    const auto pushes = h.calls_of(L::push_object_path_point);
    size_t expected = 0;
    // Both tests push the same point, so the expected total is all that tells one push from two.
    for (const bool p : k.pushes) expected += p ? 1 : 0;
    ASSERT_EQ(pushes.size(), expected);
    for (const auto& p : pushes) {
      EXPECT_EQ(p.eax & 0xFFFF, 700u);
      EXPECT_EQ(p.ebx & 0xFFFF, k.structure_y + 64u);
    }
    const auto searches = h.calls_of(L::find_structure_at_point);
    ASSERT_EQ(searches.size(), 1u);
    // Node 40 lies under the object and is used up first, so the point searched is that of node
    // 41: 690 + 8 and 250 + 8.
    EXPECT_EQ(searches[0].eax & 0xFFFF, 698u);  // the node's stored point
    EXPECT_EQ(searches[0].ebx & 0xFFFF, 258u);
    const auto any_searches = h.calls_of(L::find_any_structure_at_point);
    ASSERT_EQ(any_searches.size(), k.kind == 36 ? 1u : 0u);
    if (k.kind == 36) {
      EXPECT_EQ(any_searches[0].eax & 0xFFFF, 698u);  // the new first node's point
      EXPECT_EQ(any_searches[0].ebx & 0xFFFF, 258u);
    }
    EXPECT_EQ(h.t.c.edx, 0x3333u);
  }
}

// The search for any structure takes both words of the node that EAX names;
// only the low halves of EAX and EBX change for it, and every register comes
// back.
TYPED_TEST(Waypoints, TheSearchForAnyStructureTakesThePointOfTheNodeInEax) {
  using L = TypeParam;
  struct Case {
    u32 node;
    u16 x, y;  // the point stored in the node
  };
  // The first and last node of the pool and words with the top bit set, which a sign extension or
  // a carry into the upper half would spoil.
  const Case cases[] = {{40, 310, 420}, {0, 0xFFF0, 2}, {PATH_NODE_COUNT - 1, 1, 0x8000}};
  for (const Case& k : cases) {
    Waypoints<L> h;
    structure_hit(h, L::find_any_structure_at_point, 0x22000000, 700, 700);
    h.stub(L::push_object_path_point, keeping(all));
    h.set_field(ObjectRecord::kind, 36);
    const u32 node = h.node(k.node);
    // Written straight into the node, so unlike points given to make_path these have no 8 added.
    h.set_word(node + PathNode::x, k.x);
    h.set_word(node + PathNode::y, k.y);
    h.t.poison_registers();
    h.t.c.ebp = h.object();
    h.t.c.eax = node;
    const CpuState before = h.t.c;
    h.run(L::push_point_below_any_structure_when_above);
    const auto searches = h.calls_of(L::find_any_structure_at_point);
    ASSERT_EQ(searches.size(), 1u);
    // Only AX is loaded with the x word; the upper half is still that of the node's address.
    EXPECT_EQ(searches[0].eax, (node & 0xFFFF0000u) | k.x);
    EXPECT_EQ(searches[0].ebx, (before.ebx & 0xFFFF0000u) | k.y);
    EXPECT_EQ(searches[0].ebp, h.object());
    ASSERT_EQ(h.calls_of(L::push_object_path_point).size(), 1u);  // 764 - 300 > 64
    h.expect_registers_kept(before);
  }
}

// The search overwrites the global hit record, and this routine puts the old value back.
// push_point_below_structure, by contrast, leaves the record as the search set it.
TYPED_TEST(Waypoints, TheTypedSearchKeepsTheHitRecordAndEveryRegister) {
  using L = TypeParam;
  structure_hit(*this, L::find_structure_at_point, 0x22000000, 700, 700);
  this->stub(L::push_object_path_point);
  put(this->t.c, L::structure_hit_record, 0x5151);
  // The routine is called directly, without the advance, so it tests this node although the object
  // already stands on it.
  this->set_paths(this->make_path({{40, {400, 300}}}), 0, false);
  this->t.poison_registers();
  this->t.c.ebp = this->object();
  const CpuState before = this->t.c;
  this->run(L::push_point_below_structure_when_above);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->get(L::structure_hit_record), 0x5151u);
  // The push shows that the structure was accepted: its type byte is not set here and reads as 0,
  // the one type the typed test takes, and 764 - 300 is above 64.
  EXPECT_EQ(this->calls_of(L::push_object_path_point).size(), 1u);
}

}  // namespace
}  // namespace kolv
