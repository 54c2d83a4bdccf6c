/*
 * Runs the recompiled guest routines that give an object a path node or a map item, once for each
 * release, and checks the registers, memory and calls they leave. PathClaims works on a real node
 * table and stubs what releases the old paths; ItemClaims sits one level higher and stubs the node
 * claim itself, so waypoints show up there as recorded calls. In both, the constructor seeds guest
 * memory, a test adjusts it, claim() loads the registers and runs the entry, and the assertions
 * follow. A row that needs untouched memory builds its own TestFixture, because a claim changes
 * the object, the node and the item.
 */
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

// Number of nodes in the table; a search that finds none must stop exactly behind the last one, at
// table_end.
constexpr u32 nodes = 4800;
// Byte offsets into the object: the heads of two paths, and a flag byte whose bits the claims test
// and change.
constexpr u32 group_path = 12, own_path = 20, side_flags = 49;

// Every node in use unless a test frees it; the object has a two-node own
// path and an alternate path in use.
template <class L>
class PathClaims : public HandlerWorld<L> {
 public:
  // A node takes 8 bytes: x as a word at +0, y as a word at +2, and at +4 the address of the next
  // node. A link of 0 ends the path and 0xFFFFFFFF marks the node free, so node(3) lies at +24.
  static constexpr u32 node(u32 i) { return L::path_node_table + 8 * i; }
  static constexpr u32 table_end = L::path_node_table + 8 * nodes;

  PathClaims() {
    // The links 0x1000 + i are neither 0 nor 0xFFFFFFFF, so each node counts as used and a claim
    // fails until free_node is called.
    for (u32 i = 0; i < nodes; ++i) this->set_dword(node(i) + 4, 0x1000 + i);
    this->set_dword(this->object + own_path, node(10));
    this->set_dword(this->object + group_path, node(20));
    // 0x24 is bits 0x20 and 0x04. A successful claim drops 0x20 and leaves 0x04; a refused one
    // leaves both.
    this->set_byte(this->object + side_flags, 0x24);
    // The releases are declared as not keeping EAX and EBX, the registers that carry the point,
    // yet the tests expect the point in the node afterwards. The claim therefore has to preserve
    // it across the call.
    for (recomp::Routine r : {L::release_object_paths, L::release_object_alternate_path})
      this->stub(r, {.body = {}, .kept = kept_registers::all & ~kept_registers::eax & ~kept_registers::ebx});
    // This stub does the real store, since the tests read the object's own path back from memory.
    this->stub(L::set_object_own_path,
               {.body = [](CpuState& c) { recomp::wr32(c, c.ebp + own_path, c.eax); }, .kept = kept_registers::all});
  }
  void free_node(u32 i) { this->set_dword(node(i) + 4, 0xFFFFFFFF); }
  // The upper halves of EAX and EBX hold junk, so a claim that used more than the low words for x
  // and y would write a wrong node.
  void claim(recomp::Routine entry, u16 x, u16 y) {
    this->t.c.eax = 0xAAAA0000u | x, this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.edx = 0xD0D0D0D0, this->t.c.esi = 0x5E5E5E5E, this->t.c.ebp = this->object;
    // Taken after the registers are loaded and before the run, as the reference for
    // expect_registers_kept.
    before = this->t.c;
    this->run(entry);
  }
  CpuState before;
};
TYPED_TEST_SUITE(PathClaims, Releases);

// The search comes before any release: with no free node the carry is set, EDI stands at the
// table's end, ECX has reached 0 and no stub was called, so the object still owns both old paths.
TYPED_TEST(PathClaims, AFullTableRefusesAndLeavesThePathsAlone) {
  using L = TypeParam;
  for (recomp::Routine entry : {L::claim_cell_entry_for_object_path, L::claim_cell_entry_clearing_mode}) {
    TestFixture w;
    w.claim(entry, 100, 200);
    EXPECT_TRUE(w.t.c.cf);
    EXPECT_EQ(w.t.c.edi, w.table_end);
    EXPECT_EQ(w.t.c.ecx, 0u);
    EXPECT_EQ(w.dword(w.object + own_path), w.node(10));
    EXPECT_EQ(w.dword(w.object + group_path), w.node(20));
    EXPECT_EQ(w.byte(w.object + side_flags), 0x24);
    EXPECT_TRUE(w.calls().empty());
    // The mode is written even when the claim is refused: 1 by the first entry, 0 by the clearing
    // one.
    EXPECT_EQ(w.get(L::path_claim_mode), entry.address == L::claim_cell_entry_for_object_path.address ? 1 : 0);
  }
}

// The lowest free index wins, whatever the order of freeing: with 77 and 30 free, 30 is taken. The
// rows 4799 and 0 pin both ends of the table.
TYPED_TEST(PathClaims, TheFirstFreeNodeIsTaken) {
  using L = TypeParam;
  struct Case {
    std::vector<u32> free;
    u32 taken;
  };
  const Case cases[] = {{{4799}, 4799}, {{0}, 0}, {{77, 30}, 30}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.taken);
    TestFixture w;
    for (u32 i : k.free) w.free_node(i);
    w.claim(L::claim_cell_entry_for_object_path, 100, 200);
    EXPECT_FALSE(w.t.c.cf);
    EXPECT_EQ(w.t.c.edi, w.node(k.taken));
    EXPECT_EQ(w.dword(w.object + own_path), w.node(k.taken));
  }
}

// This entry replaces the path: the old paths are released once, and the claimed node's link of 0
// makes it the whole route.
TYPED_TEST(PathClaims, ANewPathIsTheOneWaypoint) {
  using L = TypeParam;
  TestFixture& w = *this;
  w.free_node(40);
  w.claim(L::claim_cell_entry_for_object_path, 0x1234, 0x0567);
  EXPECT_FALSE(w.t.c.cf);
  EXPECT_EQ(w.word(w.node(40)), 0x1234);
  EXPECT_EQ(w.word(w.node(40) + 2), 0x0567);
  EXPECT_EQ(w.dword(w.node(40) + 4), 0u);
  EXPECT_EQ(w.dword(w.object + own_path), w.node(40));
  EXPECT_EQ(w.byte(w.object + side_flags), 0x04);
  ASSERT_EQ(w.count(L::release_object_paths), 1u);
  EXPECT_EQ(w.calls_of(L::release_object_paths)[0].ebp, w.object);
  EXPECT_EQ(w.count(L::release_object_alternate_path), 0u);
  EXPECT_EQ(w.get(L::path_claim_mode), 1);
  // Only ECX and EDI may differ; EAX must come back although the release stub does not keep it.
  w.expect_registers_kept(w.before, kept_registers::ecx | kept_registers::edi);
}

// This entry puts the node in front instead: its link takes the former head, which EAX also
// returns. Only the alternate path is released, because the own path lives on behind the new node.
TYPED_TEST(PathClaims, AnInsertedWaypointLeadsToTheFormerPath) {
  using L = TypeParam;
  // A former head of 0 means no path, and copying it into the link ends the new one-node path
  // correctly.
  for (u32 former : {0u, TestFixture::node(10)}) {
    SCOPED_TRACE(former);
    TestFixture w;
    w.free_node(3);
    w.set_dword(w.object + own_path, former);
    w.claim(L::claim_cell_entry_clearing_mode, 300, 400);
    EXPECT_FALSE(w.t.c.cf);
    EXPECT_EQ(w.t.c.eax, former);
    EXPECT_EQ(w.t.c.edi, w.node(3));
    EXPECT_EQ(w.word(w.node(3)), 300);
    EXPECT_EQ(w.word(w.node(3) + 2), 400);
    EXPECT_EQ(w.dword(w.node(3) + 4), former);
    EXPECT_EQ(w.dword(w.object + own_path), w.node(3));
    EXPECT_EQ(w.byte(w.object + side_flags), 0x04);
    EXPECT_EQ(w.count(L::release_object_alternate_path), 1u);
    EXPECT_EQ(w.count(L::release_object_paths), 0u);
    EXPECT_EQ(w.get(L::path_claim_mode), 0);
    w.expect_registers_kept(w.before, kept_registers::eax | kept_registers::ecx | kept_registers::edi);
  }
}

// A map item (index 3) at (100, 200) whose descriptor names an image, and
// an object free to claim it.
template <class L>
class ItemClaims : public HandlerWorld<L> {
 public:
  // Item records are 40 bytes: x at +0, y at +2, the descriptor's address at +4 and the claimed
  // bit in +13. Descriptors are 25 bytes and begin with the image number.
  static constexpr u32 item = L::map_item_records + 40 * 3;
  static constexpr u32 descriptor = L::map_item_descriptor_table + 25 * 7;
  static constexpr u32 goal_direction = 52, claim_kind = 91, move_mode = 137;

  ItemClaims() {
    this->set_word(item, 100);
    this->set_word(item + 2, 200);
    this->set_dword(item + 4, descriptor);
    this->set_byte(this->object + side_flags, 0x05);
    // The 7 is a marker no claim in these tests writes, so finding it later proves the kind was
    // not touched.
    this->set_byte(this->object + claim_kind, 7);
    this->set_byte(this->object + 92, 255);
    this->set_byte(this->object + 48, 12);
    // The stub leaves 2 in the move mode, so the 3 expected after a claim must be written after
    // this call.
    this->stub(L::set_object_substate_2, {.body = [](CpuState& c) { recomp::wr8(c, c.ebp + move_mode, 2); },
                                          .kept = kept_registers::ebp});
    // The stubs that capture this read the fixture's fields when called, so a test can set them
    // after construction.
    this->stub(L::claim_cell_entry_clearing_mode, {.body = [this](CpuState& c) { c.cf = path_table_full; },
                                                   .kept = kept_registers::ebp});
    // Both movement stubs return with the carry set, while a successful claim must return it
    // clear; passing their carry on would look like a refusal.
    this->stub(L::start_object_path, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept_registers::ebp});
    this->stub(L::start_move_to_point, {.body = [](CpuState& c) { c.cf = true; }, .kept = kept_registers::ebp});
    this->stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = group_sum; },
                                            .kept = kept_registers::ebp});
    this->stub(L::find_group_point_target, {.body =
                                                [this](CpuState& c) {
                                                  c.cf = point_finds;
                                                  c.eax = point_item;
                                                },
                                            .kept = kept_registers::ebp});
  }
  void image(u16 dos, u16 windows) { this->set_word(descriptor, L::is_dos ? dos : windows); }
  // EDX holds 0x0300, the item's index 3 in DH, and ESI the item's address; the same 3 is expected
  // at object +54.
  void claim(recomp::Routine entry = L::classify_object_map_item) {
    this->t.c.edx = 0x0300;
    this->t.c.esi = item;
    this->run_on_object(entry);
  }
  // The claim written and the object set off for (x, y) along its path.
  void expect_claim(u16 x, u16 y, u8 kind) {
    EXPECT_FALSE(this->t.c.cf);
    EXPECT_EQ(this->byte(item + 13) & 1, 1);
    EXPECT_EQ(this->byte(this->object + side_flags) & 8, 8);
    EXPECT_EQ(this->byte(this->object + 54), 3);
    EXPECT_EQ(this->byte(this->object + claim_kind), kind);
    EXPECT_EQ(this->byte(this->object + move_mode), 3);
    EXPECT_EQ(this->byte(this->object + goal_direction), 0);
    const auto waypoints = this->calls_of(L::claim_cell_entry_clearing_mode);
    ASSERT_EQ(waypoints.size(), 1u);
    EXPECT_EQ(waypoints[0].eax & 0xFFFF, x);
    EXPECT_EQ(waypoints[0].ebx & 0xFFFF, y);
    EXPECT_EQ(waypoints[0].ebp, this->object);
    EXPECT_EQ(this->count(L::start_object_path), 1u);
  }
  // A refusal sets the carry and the direction 255 and leaves the claim fields as seeded. It suits
  // only tests whose item starts unclaimed, as it expects 0 at item +13.
  void expect_refused() {
    EXPECT_TRUE(this->t.c.cf);
    EXPECT_EQ(this->byte(this->object + goal_direction), 255);
    EXPECT_EQ(this->byte(item + 13), 0);
    EXPECT_EQ(this->byte(this->object + side_flags) & 8, 0);
    EXPECT_EQ(this->byte(this->object + claim_kind), 7);
    EXPECT_EQ(this->count(L::claim_cell_entry_clearing_mode), 0u);
    EXPECT_EQ(this->count(L::start_move_to_point), 0u);
  }
  bool path_table_full = false;
  u32 group_sum = 0;
  // The search reports success through the carry, the reverse of the claims, where a set carry
  // means refusal.
  bool point_finds = true;
  u32 point_item = 3;
};
TYPED_TEST_SUITE(ItemClaims, Releases);

// The item lies at (100, 200), so (108, 196) is an offset of (8, -4) and (112, 212) one of (12,
// 12). The releases' numbers differ by no fixed amount, 5214 to 5233 but 352 to 353, so each row
// lists both.
TYPED_TEST(ItemClaims, TheImageNumberChoosesTheApproachPointAndKind) {
  struct Case {
    u16 dos, windows;
    u16 x, y;
    u8 kind;
  };
  const Case cases[] = {
      {5214, 5233, 108, 196, 3}, {5172, 5191, 108, 196, 3}, {1657, 1668, 112, 212, 1}, {1641, 1652, 112, 212, 1},
      {5765, 5784, 112, 212, 1}, {5169, 5188, 108, 196, 3}, {5168, 5187, 108, 196, 3}, {5834, 5853, 108, 196, 3},
      {5215, 5234, 108, 196, 3}, {352, 353, 108, 196, 1},   {5165, 5184, 108, 196, 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dos);
    TestFixture w;
    w.image(k.dos, k.windows);
    w.claim();
    w.expect_claim(k.x, k.y, k.kind);
  }
}

TYPED_TEST(ItemClaims, OtherImagesAndTheOtherReleasesNumbersAreRefused) {
  using L = TypeParam;
  // Each release's number of the other: DOS 481 and Windows 480 are in no row.
  for (u16 image : {L::is_dos ? u16{481} : u16{480}, u16{0}, u16{5166}, L::is_dos ? u16{5233} : u16{5214}}) {
    SCOPED_TRACE(image);
    TestFixture w;
    w.set_word(w.descriptor, image);
    w.claim();
    w.expect_refused();
  }
}

// Each row adds one obstacle to an object that could otherwise claim. For the flag byte, seeded
// with 0x05, these are the bits 0x40, 0x08 and 0x20; 0x08 is the one a claim sets itself.
TYPED_TEST(ItemClaims, TheEntryTestsRefuseBeforeTheImageIsRead) {
  struct Case {
    u32 offset;
    u8 value;
  };
  const Case cases[] = {{165, 1}, {49, 0x45}, {49, 0x0D}, {98, 0x08}, {49, 0x25}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.offset * 1000 + k.value);
    TestFixture w;
    // This image leads to the group way, which calls sum_group_member_values, so an empty call
    // list shows that the refusal came earlier.
    w.image(350, 351);
    w.set_byte(w.object + k.offset, k.value);
    w.claim();
    EXPECT_TRUE(w.t.c.cf);
    EXPECT_EQ(w.byte(w.object + w.goal_direction), 255);
    EXPECT_EQ(w.byte(w.item + 13), 0);
    EXPECT_TRUE(w.calls().empty());
  }
  TestFixture w;
  w.image(350, 351);
  // An item already claimed is refused too. Its +13 stays nonzero, so expect_refused does not fit
  // here.
  w.set_byte(w.item + 13, 1);
  w.claim();
  EXPECT_TRUE(w.t.c.cf);
  EXPECT_EQ(w.byte(w.object + w.goal_direction), 255);
  EXPECT_EQ(w.byte(w.object + side_flags) & 8, 0);
  EXPECT_TRUE(w.calls().empty());
}

// The image 349 (Windows 350) is accepted only while object +48 is 255; 254 is refused. Its
// waypoint (96, 199) is the item's point plus (-4, -1).
TYPED_TEST(ItemClaims, KindTwoFiftyFiveTakesTheLastImage) {
  for (u8 kind : {255, 254}) {
    TestFixture w;
    w.image(349, 350);
    w.set_byte(w.object + 48, kind);
    w.claim();
    if (kind == 255) {
      w.expect_claim(96, 199, 2);
    } else {
      w.expect_refused();
    }
  }
}

// A claim needs a member sum of 0 and a mode of 0, 15 or 16 among those tried; mode 3 refuses. The
// waypoint is the item's own point.
TYPED_TEST(ItemClaims, TheGroupWayNeedsNoMemberValuesAndAnIdleMode) {
  using L = TypeParam;
  struct Case {
    u16 dos, windows;
    u32 sum;
    u8 mode;
    bool claims;
  };
  const Case cases[] = {{350, 351, 0, 0, true},  {351, 352, 0, 15, true}, {350, 351, 0, 16, true},
                        {350, 351, 0, 3, false}, {351, 352, 1, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.dos * 1000 + k.mode * 10 + k.sum);
    TestFixture w;
    w.image(k.dos, k.windows);
    w.group_sum = k.sum;
    w.set_byte(w.object + 121, k.mode);
    w.claim();
    if (k.claims) {
      // The claim kind is left as it was.
      w.expect_claim(100, 200, 7);
    } else {
      w.expect_refused();
    }
    // The sum is asked for once even where the mode refuses.
    EXPECT_EQ(w.count(L::sum_group_member_values), 1u);
  }
}

// Three conditions must hold: object +92 is 255, the search succeeds, and it finds this very item.
// With another link the search is not called at all. The waypoint is offset by (12, 0).
TYPED_TEST(ItemClaims, TheLinkedWayNeedsTheGroupPointToFindTheItem) {
  using L = TypeParam;
  struct Case {
    u8 link;
    bool finds;
    u32 found;
    bool claims;
  };
  const Case cases[] = {{255, true, 3, true}, {255, true, 4, false}, {255, false, 3, false}, {1, true, 3, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.link * 100 + k.finds * 10 + k.found);
    TestFixture w;
    w.image(5173, 5192);
    w.set_byte(w.object + 92, k.link);
    w.point_finds = k.finds;
    // 0xAB03 still matches item 3, so only the low byte of EAX may be compared.
    w.point_item = 0xAB00 | k.found;
    w.claim();
    if (k.claims) {
      w.expect_claim(112, 200, 3);
      EXPECT_EQ(w.get(L::linked_item_claimed_flag), 1);
    } else {
      w.expect_refused();
      EXPECT_EQ(w.get(L::linked_item_claimed_flag), 0);
    }
    EXPECT_EQ(w.count(L::find_group_point_target), k.link == 255 ? 1u : 0u);
  }
}

// No path node is used here: the object is sent to the item's exact point, with kind 5. A nonzero
// byte at item +31 refuses the claim.
TYPED_TEST(ItemClaims, TheDirectWayMovesStraightToTheItem) {
  using L = TypeParam;
  for (u8 blocked : {0, 1}) {
    TestFixture w;
    w.image(480, 481);
    w.set_byte(w.item + 31, blocked);
    w.claim();
    if (blocked != 0) {
      w.expect_refused();
      continue;
    }
    // The move's carry (already there) is not passed on.
    EXPECT_FALSE(w.t.c.cf);
    const auto moves = w.calls_of(L::start_move_to_point);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].eax & 0xFFFF, 100u);
    EXPECT_EQ(moves[0].ebx & 0xFFFF, 200u);
    EXPECT_EQ(w.byte(w.object + w.claim_kind), 5);
    EXPECT_EQ(w.byte(w.object + 54), 3);
    EXPECT_EQ(w.byte(w.object + w.move_mode), 3);
    EXPECT_EQ(w.byte(w.item + 13), 1);
    EXPECT_EQ(w.count(L::claim_cell_entry_clearing_mode), 0u);
  }
}

// The claim fields are written before the waypoint is requested. When that fails, the carry and
// the direction 255 report it, the item and object stay marked, and start_object_path is not
// reached.
TYPED_TEST(ItemClaims, AFullPathTableLeavesTheClaimStanding) {
  using L = TypeParam;
  TestFixture& w = *this;
  w.image(5214, 5233);
  w.path_table_full = true;
  w.claim();
  EXPECT_TRUE(w.t.c.cf);
  EXPECT_EQ(w.byte(w.object + w.goal_direction), 255);
  EXPECT_EQ(w.byte(w.item + 13), 1);
  EXPECT_EQ(w.byte(w.object + side_flags) & 8, 8);
  EXPECT_EQ(w.byte(w.object + 54), 3);
  EXPECT_EQ(w.byte(w.object + w.claim_kind), 3);
  EXPECT_EQ(w.byte(w.object + w.move_mode), 3);
  EXPECT_EQ(w.count(L::start_object_path), 0u);
}

// These entries start behind the choice by image, so none is set. The DOS one uses (8, -4) where
// the flagged linked way uses (12, 0); the Windows one claims in mode 15 without asking for the
// member sum.
TYPED_TEST(ItemClaims, TheReleasesOwnSecondEntries) {
  using L = TypeParam;
  TestFixture& w = *this;
  if constexpr (L::is_dos) {
    // The linked block without the flag: offset (8, -4).
    w.claim(Dos::classify_linked_item_claim);
    w.expect_claim(108, 196, 3);
    EXPECT_EQ(w.get(L::linked_item_claimed_flag), 0);
  } else {
    // The group way's mode test on.
    w.set_byte(w.object + 121, 15);
    w.claim(Win::classify_group_item_claim);
    w.expect_claim(100, 200, 7);
    EXPECT_EQ(w.count(L::sum_group_member_values), 0u);
  }
}

}  // namespace
}  // namespace kolv::testing
