// Starting the walk along an object's path and giving paths back to the pool.
#include <vector>

#include "movement_fixture.h"

namespace kolv {
namespace {

using recomp::testing::kept_registers::all;
using testing::Movement;

// Nothing is added to Movement here. The separate name gives these tests a suite of their own, and
// each test body runs once for each type in Releases, with L supplying the routines and addresses.
// Tests that loop over cases build a new `Paths<L> h` per case, so registers, memory and recorded
// calls from one case can't satisfy the checks of the next.
template <class L>
class Paths : public Movement<L> {};
TYPED_TEST_SUITE(Paths, Releases);

TYPED_TEST(Paths, StartRefusedOrEmptyLeavesThePathsAlone) {
  using L = TypeParam;
  // In all three rows the start ends with carry set and calls neither stub. They differ in how far
  // the flags get: bit 0 of flags111 (0x41) stops the start before anything is written. Otherwise
  // bit 0x40 of flags111 is dropped and bit 0x80 of flags98 is made to match bit 0x20 of
  // side_flags, even though the chosen path then proves empty.
  struct Case {
    u8 flags111, side_flags;
    bool own, alternate;
    u8 flags98_before, flags98_after;
    u8 flags111_after;
  };
  const Case cases[] = {
      // Refused: nothing changes, not even the flag bits.
      {0x41, 0x20, true, true, 0x80, 0x80, 0x41},
      // Bit 5 set with no alternate path: the own path isn't looked at.
      {0x40, 0x20, true, false, 0x00, 0x80, 0x00},
      // No own path.
      {0x40, 0x00, false, true, 0x80, 0x00, 0x00},
  };
  for (const Case& k : cases) {
    Paths<L> h;
    h.stub(L::start_move_to_point);
    h.stub(L::release_object_map_item_claim, keeping(all));
    h.set_field(MoveField::flags111, k.flags111);
    h.set_field(ObjectRecord::side_flags, k.side_flags);
    h.set_field(ObjectRecord::flags98, k.flags98_before);
    const u32 own = k.own ? h.make_path({{5, {100, 100}}}) : 0;
    const u32 alternate = k.alternate ? h.make_path({{4805, {200, 200}}}) : 0;
    h.set_dword(h.object() + ObjectRecord::own_path, own);
    h.set_dword(h.object() + MoveField::alternate_path, alternate);
    // A nonzero code that has to survive. An empty path leaves it at 7, while a start that finds a
    // waypoint clears it, as the next two tests show.
    h.set_field(MoveField::move_code, 7);
    h.run(L::start_object_path);
    EXPECT_TRUE(h.t.c.cf);
    EXPECT_TRUE(h.calls().empty());
    EXPECT_EQ(h.field(ObjectRecord::flags98) & 0x80, k.flags98_after);
    EXPECT_EQ(h.field(MoveField::flags111), k.flags111_after);
    EXPECT_EQ(h.field(MoveField::move_code), 7);
    EXPECT_EQ(h.dword(h.object() + ObjectRecord::own_path), own);
    EXPECT_EQ(h.dword(h.object() + MoveField::alternate_path), alternate);
  }
}

TYPED_TEST(Paths, StartWalksToTheFirstWaypointOfThePathInUse) {
  using L = TypeParam;
  // The three flags give eight runs: which path is used, whether bit 0x08 of side_flags is set,
  // and what the stubbed move answers in carry. The start hands that carry on as its own result.
  for (const bool alternate : {false, true}) {
    for (const bool holds_claim : {false, true}) {
      for (const bool carry : {false, true}) {
        Paths<L> h;
        h.stub(L::start_move_to_point, {.body = [carry](CpuState& c) { c.cf = carry; }});
        h.stub(L::release_object_map_item_claim, keeping(all));
        // The position differs from the first waypoint of both paths, because standing on the
        // waypoint is refused, as the test after this one shows.
        h.place(300, 400);
        const u32 own = h.make_path({{9, {120, 130}}, {10, {1, 2}}});
        const u32 other = h.make_path({{4900, {500, 600}}});
        h.set_dword(h.object() + ObjectRecord::own_path, own);
        h.set_dword(h.object() + MoveField::alternate_path, other);
        // Bit 0x20 selects the alternate path. Bit 0x08 makes the start skip the release call and
        // leave move_mode alone; with it clear, the release comes first and move_mode goes to 0.
        h.set_field(ObjectRecord::side_flags, (alternate ? 0x20 : 0) | (holds_claim ? 0x08 : 0) | 4);
        h.set_field(MoveField::flags111, 0x40);
        // Bit 0x80 starts as the opposite of what is expected at the end, so a start that never
        // writes it fails in both directions.
        h.set_field(ObjectRecord::flags98, alternate ? 0 : 0x80);
        h.set_field(MoveField::move_mode, 4);
        h.set_field(MoveField::move_code, 9);
        // The release call takes the object in EDI, so this marker shows that the caller's EDI is
        // put back afterwards.
        h.t.c.edi = 0x1234;
        // The marked upper halves show that the waypoint is loaded into the low 16 bits alone: x
        // 500 gives 0xAAAA01F4 in EAX, not 0x000001F4.
        h.t.c.eax = 0xAAAA0000;
        h.t.c.ebx = 0xBBBB0000;
        h.run(L::start_object_path);
        const u32 first = alternate ? other : own;
        std::vector<u32> expected;
        if (!holds_claim) expected.push_back(L::release_object_map_item_claim.address);
        expected.push_back(L::start_move_to_point.address);
        EXPECT_EQ(h.calls(), expected);
        const recomp::testing::StubCall move = h.calls_of(L::start_move_to_point).at(0);
        EXPECT_EQ(move.eax, alternate ? 0xAAAA0000u + 500 : 0xAAAA0000u + 120);
        EXPECT_EQ(move.ebx, alternate ? 0xBBBB0000u + 600 : 0xBBBB0000u + 130);
        // ESI holds the address of the first node's `next` field, not the node that field points
        // to.
        EXPECT_EQ(move.esi, first + PathNode::next);
        if (!holds_claim) {
          EXPECT_EQ(h.calls_of(L::release_object_map_item_claim).at(0).edi, h.object());
          EXPECT_EQ(h.field(MoveField::move_mode), 0);
        } else {
          EXPECT_EQ(h.field(MoveField::move_mode), 4);
        }
        EXPECT_EQ(h.t.c.edi, 0x1234u);
        EXPECT_EQ(h.t.c.cf, carry);
        EXPECT_EQ(h.field(MoveField::move_code), 0);
        EXPECT_EQ(h.field(MoveField::flags111), 0);
        EXPECT_EQ(h.field(ObjectRecord::flags98), alternate ? 0x80 : 0);
      }
    }
  }
}

// No stub is set here for start_move_to_point, unlike in the two tests above. Carry reports the
// refusal just as for an empty path, but the move code has already gone from 9 to 0, so a caller
// can't take carry to mean that nothing changed.
TYPED_TEST(Paths, StartOnTheWaypointItselfIsRefusedButClearsTheMoveCode) {
  using L = TypeParam;
  this->stub(L::release_object_map_item_claim, keeping(all));
  this->place(300, 400);
  this->set_dword(this->object() + ObjectRecord::own_path, this->make_path({{3, {300, 400}}}));
  this->set_field(MoveField::move_code, 9);
  this->run(L::start_object_path);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->field(MoveField::move_code), 0);
  EXPECT_EQ(this->field(ObjectRecord::state), 0);
}

TYPED_TEST(Paths, ReleaseLinkFreesTheChainUpToAnEndOrAPointerOutsideThePool) {
  using L = TypeParam;
  // A cell that holds the pointer to the first node. release_path_link takes the address of this
  // cell in EBP, not the node itself, so that it can zero the cell once the chain is freed.
  constexpr u32 head = 0x20000000;
  struct Case {
    u32 end;  // what the second node's `next` holds
    u32 ebx;  // the value that ended the walk
  };
  // Besides 0, the walk has to stop at a value below the pool, at the mark of a node that is
  // already free, and at both edges: pool_end() itself counts as outside, and so does the address
  // one byte below path_nodes.
  const Case cases[] = {
      {0, 0},
      {0x1000, 0x1000},
      {free_node, free_node},
      {Paths<L>::pool_end(), Paths<L>::pool_end()},
      {L::path_nodes - 1, L::path_nodes - 1},
  };
  for (const Case& k : cases) {
    Paths<L> h;
    const u32 a = h.node(100);
    // A high node index puts a valid node close to the upper bound, so a range check that is too
    // tight would leave it unfreed.
    const u32 b = h.node(PATH_NODE_COUNT - 1);
    h.set_dword(a + PathNode::next, b);
    h.set_word(b, 0x5555);
    h.set_dword(b + PathNode::next, k.end);
    // A walk that followed 0x1000 as if it were a node would overwrite this marker with free_node.
    h.set_dword(0x1000 + PathNode::next, 0x4242);
    h.set_dword(head, a);
    h.t.c.ebp = head;
    h.run(L::release_path_link);
    EXPECT_EQ(h.dword(a + PathNode::next), free_node);
    EXPECT_EQ(h.dword(b + PathNode::next), free_node);
    EXPECT_EQ(h.word(b), 0x5555);  // a freed node keeps its point
    EXPECT_EQ(h.dword(0x1000 + PathNode::next), 0x4242u);
    EXPECT_EQ(h.dword(head), 0u);
    EXPECT_EQ(h.t.c.ebx, k.ebx);
    EXPECT_EQ(h.t.c.eax, k.end);
  }
}

TYPED_TEST(Paths, ReleaseLinkOfAnEmptyHeadChangesOnlyEbx) {
  using L = TypeParam;
  constexpr u32 head = 0x20000000;
  this->t.c.ebp = head;
  // With an empty head no node is visited, so EAX keeps its value. In the test above it ended up
  // holding the last link read.
  this->t.c.eax = 0x13572468;
  this->t.c.ebx = 0x99;
  this->run(L::release_path_link);
  EXPECT_EQ(this->t.c.ebx, 0u);
  EXPECT_EQ(this->t.c.eax, 0x13572468u);
  EXPECT_EQ(this->dword(head), 0u);
}

TYPED_TEST(Paths, ReleaseObjectPathsKeepsTheOwnPathOfAGroupStandInOffTheMap) {
  using L = TypeParam;
  constexpr u32 queued = 0x21000000;
  // The own path stays only when bit 4 of side_flags is clear and group_link is 255. Either a set
  // bit 4 or a link such as 3 is enough to have it released. The alternate path goes in all three
  // rows, along with bit 0x20.
  struct Case {
    u8 side_flags, group_link;
    bool own_released;
  };
  const Case cases[] = {
      {0x24, 255, true},  // live
      {0x20, 3, true},    // a member
      {0x20, 255, false},
  };
  for (const Case& k : cases) {
    Paths<L> h;
    const u32 own = h.make_path({{1, {1, 1}}, {2, {2, 2}}});
    const u32 alternate = h.make_path({{4801, {3, 3}}});
    h.set_dword(h.object() + ObjectRecord::own_path, own);
    h.set_dword(h.object() + MoveField::alternate_path, alternate);
    h.set_dword(h.object() + ObjectRecord::queued_record, queued);
    // Bit 0 is cleared together with the release of the own path, giving 0x02. Bit 1 is set to
    // show that the rest of the byte is kept.
    h.set_byte(queued + queued_flags, 0x03);
    h.set_field(ObjectRecord::side_flags, k.side_flags);
    h.set_field(ObjectRecord::group_link, k.group_link);
    h.t.c.ecx = 0x1111;
    h.run(L::release_object_paths);
    EXPECT_EQ(h.dword(h.object() + MoveField::alternate_path), 0u);
    EXPECT_EQ(h.dword(alternate + PathNode::next), free_node);
    EXPECT_EQ(h.field(ObjectRecord::side_flags) & 0x20, 0);
    EXPECT_EQ(h.dword(h.object() + ObjectRecord::own_path), k.own_released ? 0 : own);
    EXPECT_EQ(h.dword(own + PathNode::next), k.own_released ? free_node : h.node(2));
    EXPECT_EQ(h.byte(queued + queued_flags), k.own_released ? 0x02 : 0x03);
    // release_path_link takes its argument in EBP, so the object pointer has to be back there when
    // both paths are done.
    EXPECT_EQ(h.t.c.ebp, h.object());
    EXPECT_EQ(h.t.c.ecx, 0x1111u);
  }
}

TYPED_TEST(Paths, ReleaseObjectPathsWritesNoMissingQueuedRecord) {
  using L = TypeParam;
  for (const u32 pointer : {0u, 0xFFFFFFFFu}) {
    Paths<L> h;
    h.set_field(ObjectRecord::side_flags, 0x24);
    h.set_dword(h.object() + ObjectRecord::queued_record, pointer);
    // Bit 0 is what a release would clear, so it is set at the place a careless write would hit.
    // For 0xFFFFFFFF the 32-bit sum wraps round to just below queued_flags.
    h.set_byte(pointer + queued_flags, 0x01);
    if constexpr (!L::is_dos) h.set_byte(L::default_queued_record + queued_flags, 0x01);
    h.run(L::release_object_paths);
    EXPECT_EQ(h.byte(pointer + queued_flags), 0x01);
    if constexpr (!L::is_dos) {
      // The Windows release takes its default record for a pointer of 0.
      EXPECT_EQ(h.byte(L::default_queued_record + queued_flags), pointer == 0 ? 0 : 0x01);
    }
  }
}

TYPED_TEST(Paths, ReleaseAlternatePathLeavesTheOwnPath) {
  using L = TypeParam;
  const u32 own = this->make_path({{1, {1, 1}}});
  const u32 alternate = this->make_path({{4801, {3, 3}}, {4802, {4, 4}}});
  this->set_dword(this->object() + ObjectRecord::own_path, own);
  this->set_dword(this->object() + MoveField::alternate_path, alternate);
  // 0x25 must become 0x05: bit 0x20 goes with the alternate path, and bits 0 and 2 stay.
  this->set_field(ObjectRecord::side_flags, 0x25);
  this->run(L::release_object_alternate_path);
  EXPECT_EQ(this->dword(this->object() + MoveField::alternate_path), 0u);
  EXPECT_EQ(this->dword(this->node(4802) + PathNode::next), free_node);
  EXPECT_EQ(this->dword(this->object() + ObjectRecord::own_path), own);
  // The own path has one node, so its untouched link is the 0 that ends a path. A freed node would
  // hold free_node.
  EXPECT_EQ(this->dword(own + PathNode::next), 0u);
  EXPECT_EQ(this->field(ObjectRecord::side_flags), 0x05);
  EXPECT_EQ(this->t.c.ebp, this->object());
}

}  // namespace
}  // namespace kolv
