// The object node chain step and the computer player's pass that sends
// groups back to their regions, both releases.
#include <gtest/gtest.h>

#include <vector>

#include "function_tables.h"
#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;

using Releases = ::testing::Types<Dos, Win>;

// Base for both suites. L selects the release, so one test body runs against the addresses and
// function table of Dos or Win.
template <class L>
class Fixture : public ::testing::Test {
 protected:
  // The whole function table goes in first; the derived constructors run afterwards and put stubs
  // over the routines a test needs to intercept.
  Fixture() {
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
  }
  std::size_t count(recomp::Routine r) const {
    std::size_t n = 0;
    for (const auto& call : t.calls()) n += call.address == r.address;
    return n;
  }
  GuestHarness t;
};

// Node chain.
constexpr u32 object = 0x6a0000;
// A node is two dwords: its value at +0 and the address of the next node at +4, with 0 ending the
// chain.
constexpr u32 node_a = 0x6b0000, node_b = 0x6b0010;

template <class L>
class NodeChain : public Fixture<L> {
 protected:
  // Builds node_a -> node_b -> 0 and points all three object fields at node_a. The routine takes
  // its object in EBP. The fatal exit is stubbed so that a stop shows up as a recorded call.
  NodeChain() {
    this->t.stub(L::fatal_error_exit_20.address);
    wr32(this->t.c, node_a, 0x1234);
    wr32(this->t.c, node_a + 4, node_b);
    wr32(this->t.c, node_b, 0x77);
    wr32(this->t.c, node_b + 4, 0);
    for (u32 field : {32u, 166u, 178u}) wr32(this->t.c, object + field, node_a);
    this->t.c.ebp = object;
  }
};
TYPED_TEST_SUITE(NodeChain, Releases);

TYPED_TEST(NodeChain, MovesTheThreePointersToTheNextNode) {
  using L = TypeParam;
  // An arbitrary marker, there to show that the routine preserves EBX.
  this->t.c.ebx = 0x5150;
  ASSERT_TRUE(this->t.run(L::advance_object_node_chain.address));
  // EAX returns the value of the node being left (0x1234 from node_a), not that of the node moved
  // to (0x77).
  EXPECT_EQ(this->t.c.eax, 0x1234u);
  EXPECT_EQ(this->t.c.ebx, 0x5150u);
  for (u32 field : {32u, 166u, 178u}) EXPECT_EQ(rd32(this->t.c, object + field), node_b) << field;
  EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer);
  EXPECT_EQ(this->count(L::fatal_error_exit_20), 0u);
}

TYPED_TEST(NodeChain, DisagreeingPointersOrALastNodeStopTheGame) {
  using L = TypeParam;
  struct Case {
    u32 node, check;
    u32 eax;
  };
  // Pointers that disagree stop before the node is read; the last node of a
  // chain is read, its value left in EAX for the report.
  for (const Case& k : {Case{node_a, node_b, node_a}, Case{node_b, node_b, 0x77}}) {
    GuestHarness& t = this->t;
    wr32(t.c, object + 32, k.node);
    wr32(t.c, object + 166, k.check);
    // This third pointer matches neither of the others, yet the second case still gets as far as
    // reading its node, so only the fields at 32 and 166 are compared. The third is just reported
    // in ECX.
    wr32(t.c, object + 178, 0xC0C0);
    // Cleared on each pass so that the address reported by the first case cannot satisfy the check
    // for the second.
    put(t.c, L::fatal_error_address, 0);
    const std::size_t before = t.calls().size();
    t.run(L::advance_object_node_chain.address);
    ASSERT_EQ(t.calls().size(), before + 1);
    const auto& call = t.calls().back();
    EXPECT_EQ(call.address, L::fatal_error_exit_20.address);
    EXPECT_EQ(call.eax, k.eax);
    EXPECT_EQ(call.ecx, 0xC0C0u);
    EXPECT_EQ(get(t.c, L::fatal_error_address), L::advance_object_node_chain.address);
    EXPECT_EQ(rd32(t.c, object + 32), k.node) << "nothing moves";
  }
}

// Groups back to their regions.
constexpr u32 home_region = 0x6c0000, other_region = 0x6c0100;
constexpr u32 record_23 = 0x6d0000;

template <class L>
class GroupsToRegions : public Fixture<L> {
 protected:
  // The lookup stub takes x in the low word of EAX and answers with a region in ESI and carry
  // clear. It reads `standing` at call time, so a test can change the answer between runs. It also
  // overwrites ESI, which the pass uses as its group cursor and so has to restore.
  GroupsToRegions() {
    this->t.stub(L::find_region_at_point.address, {.body = [this](CpuState& c) {
                   positions.push_back(c.eax & 0xFFFF);
                   c.esi = standing;
                   c.cf = 0;
                 }});
    this->t.stub(L::order_unit_to_region.address);
    this->t.stub(L::fatal_error_exit_15.address);
  }
  // Group g bound to the home region with `member` as its first member, on
  // side 1, at x = 100 + g, in state 4 and mode 0.
  u32 group(u32 g, u8 member) {
    // Group records are 72 bytes apart, computer records 22 and objects 184, so member 12 lies
    // 2208 bytes into the object table.
    const u32 group = L::group_records + 72 * g, ai = L::ai_group_records + 22 * g;
    wr32(this->t.c, group + 12, home_region);
    wr8(this->t.c, group + 18, 1);
    wr8(this->t.c, group + 19, member);
    wr8(this->t.c, ai + 21, 1);
    // Bit 3 alone makes the group eligible; the skip test uses 0x18 to show that bit 4 on top of
    // it excludes the group.
    wr8(this->t.c, ai + 16, 0x08);
    const u32 m = L::object_table + 184 * member;
    wr8(this->t.c, m + 48, 1);
    wr8(this->t.c, m + 49, 1);
    wr8(this->t.c, m + 53, 4);
    wr8(this->t.c, m + 121, 0);
    // The x value differs for each group, so the recorded positions tell which groups reached the
    // region lookup.
    wr16(this->t.c, m + 44, static_cast<u16>(100 + g));
    return m;
  }
  // Turns the EBP of each order call back into an object index, checking on the way that the order
  // names the home region in ESI and has EAX zero. Recorded calls pile up over a test, so tests
  // with several runs compare sizes before and after.
  std::vector<u32> ordered() const {
    std::vector<u32> out;
    for (const auto& call : this->t.calls())
      if (call.address == L::order_unit_to_region.address) {
        EXPECT_EQ(call.esi, home_region);
        EXPECT_EQ(call.eax, 0u);
        out.push_back((call.ebp - L::object_table) / 184);
      }
    return out;
  }
  bool run() { return this->t.run(L::return_groups_to_regions.address); }
  u32 standing = other_region;
  // The x of each lookup made; empty means the group was rejected before its position was looked
  // up.
  std::vector<u32> positions;
};
TYPED_TEST_SUITE(GroupsToRegions, Releases);

TYPED_TEST(GroupsToRegions, OrdersAMemberStandingWhereNoOtherSideIsBack) {
  using L = TypeParam;
  this->group(0, 7);
  // 239 is the last group: the pass covers 0 to 239, and its cursors finish at record 240, one
  // past the end.
  this->group(239, 9);
  // A region holds one 16-bit presence word per side from +10, so side 1 is at +12.
  wr16(this->t.c, other_region + 10 + 2 * 1, 5);  // its own side does not count
  ASSERT_TRUE(this->run());
  EXPECT_EQ(this->ordered(), (std::vector<u32>{7, 9}));
  EXPECT_EQ(this->positions, (std::vector<u32>{100, 339}));
  EXPECT_EQ(this->t.c.esi, L::group_records + 72 * 240);
  EXPECT_EQ(this->t.c.edi, L::ai_group_records + 22 * 240);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer);
}

TYPED_TEST(GroupsToRegions, SkipsGroupsAndMembersThatMayNotBeSent) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 offset;  // from the group (G), its computer record (A) or the member (M)
    char table;
    u8 value;
  };
  // Each case spoils one byte of a group that would otherwise be ordered, so that byte alone
  // explains the skip.
  const Case cases[] = {
      {"group not taken", 21, 'A', 0}, {"group excluded", 16, 'A', 0x18}, {"no first member", 19, 'G', 255},
      {"no members", 18, 'G', 0},      {"kind 38", 48, 'M', 38},          {"kind 36", 48, 'M', 36},
      {"state 21", 53, 'M', 21},       {"state 2", 53, 'M', 2},
  };
  for (const Case& k : cases) {
    // Setting the group up again also restores the byte the previous case spoiled.
    const u32 m = this->group(3, 12);
    const u32 base = k.table == 'G' ? L::group_records + 72 * 3 : k.table == 'A' ? L::ai_group_records + 22 * 3 : m;
    wr8(this->t.c, base + k.offset, k.value);
    this->positions.clear();
    const std::size_t before = this->ordered().size();
    ASSERT_TRUE(this->run());
    EXPECT_EQ(this->ordered().size(), before) << k.what;
    EXPECT_TRUE(this->positions.empty()) << k.what;
  }
  // A group without a region.
  this->group(3, 12);
  // All ones in the region field means the group has no region.
  wr32(this->t.c, L::group_records + 72 * 3 + 12, 0xFFFFFFFF);
  this->positions.clear();
  ASSERT_TRUE(this->run());
  EXPECT_TRUE(this->positions.empty());
  EXPECT_TRUE(this->ordered().empty());
}

TYPED_TEST(GroupsToRegions, TheQueuedRecordHoldsBackAMemberInModeOne) {
  struct Case {
    u8 state, flags103, flags98, record_bit;
    bool sent;
  };
  const Case cases[] = {
      {4, 0, 0, 1, false},                            // held back by its queued record
      {4, 0, 0x08, 1, true},                          // unless flags98 bit 3 is set
      {4, 0, 0, 0, true},                             // or the record's bit is clear
      {8, 0, 0, 1, true},                             // states 8 and 248 skip the test
      {248, 0, 0, 1, true},  {21, 0x80, 0, 1, true},  // flags103 bit 7: any state, no test
  };
  for (const Case& k : cases) {
    GuestHarness& t = this->t;
    const u32 m = this->group(5, 20);
    wr8(t.c, m + 53, k.state);
    wr8(t.c, m + 103, k.flags103);
    wr8(t.c, m + 98, k.flags98);
    // Mode 1 is what makes the pass consult the queued record, through the pointer at +8.
    wr8(t.c, m + 121, 1);
    wr32(t.c, m + 8, record_23);
    wr8(t.c, record_23 + 23, k.record_bit);
    const std::size_t before = this->ordered().size();
    ASSERT_TRUE(this->run());
    EXPECT_EQ(this->ordered().size() - before, k.sent ? 1u : 0u) << int{k.state} << " " << int{k.flags98};
  }
}

// The DOS release reads through the pointer as it is.
using WindowsGroupsToRegions = GroupsToRegions<Win>;
// Null and all ones both count as missing. Flipping byte 23 of the scratch record flips the
// outcome, which proves that the record is really read: 1 holds the member back, 0 lets it go.
TEST_F(WindowsGroupsToRegions, AMissingQueuedRecordIsReadFromTheScratchRecord) {
  const u32 m = group(5, 20);
  wr8(t.c, m + 121, 1);
  for (u32 pointer : {0u, 0xFFFFFFFFu}) {
    wr32(t.c, m + 8, pointer);
    for (u8 bit : {1, 0}) {
      wr8(t.c, Win::empty_queued_record + 23, bit);
      const std::size_t before = ordered().size();
      ASSERT_TRUE(run());
      EXPECT_EQ(ordered().size() - before, bit ? 0u : 1u) << pointer;
    }
  }
}

TYPED_TEST(GroupsToRegions, RegionAndPresenceTests) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u32 standing;
    // The words of the sides other than the member's own are added in 16 bits. In the wrapping
    // case 0x8000 + 0x4000 + 0x4000 = 0x10000, which leaves 0, so the region counts as empty and
    // the member is sent; the 7 belongs to side 1 and is left out.
    std::vector<u16> presence;  // sides 0..3 of the region it stands in
    u8 group_link, own_group_flags;
    bool sent;
  };
  const Case cases[] = {
      {"in its region, alone", home_region, {0, 0, 0, 0}, 0, 0, false},
      {"in its region, with others", home_region, {3, 0, 0, 0}, 0, 0, false},
      {"another side present", other_region, {0, 0, 0, 1}, 0, 0, false},
      {"a sum that wraps to zero", other_region, {0x8000, 7, 0x4000, 0x4000}, 0, 0, true},
      {"its own group bound", other_region, {0, 0, 0, 0}, 1, 0x08, true},
      {"its own group not bound", other_region, {0, 0, 0, 0}, 1, 0x00, false},
      {"its own group bound with bit 1", other_region, {0, 0, 0, 0}, 1, 0x0A, false},
  };
  for (const Case& k : cases) {
    GuestHarness& t = this->t;
    const u32 m = this->group(30, 40);
    wr8(t.c, m + 92, k.group_link);
    // When the link byte at +92 is set, +93 gives the index of the member's own group, whose flags
    // then decide: 0x08 sends it, while 0x00 or an added bit 1 (0x0A) does not. With the link
    // clear those flags are ignored, as the wrapping case shows.
    wr8(t.c, m + 93, 77);
    wr8(t.c, L::ai_group_records + 22 * 77 + 16, k.own_group_flags);
    for (u32 s = 0; s < 4; ++s) wr16(t.c, k.standing + 10 + 2 * s, k.presence[s]);
    this->standing = k.standing;
    const std::size_t before = this->ordered().size();
    ASSERT_TRUE(this->run());
    EXPECT_EQ(this->ordered().size() - before, k.sent ? 1u : 0u) << k.what;
  }
}

TYPED_TEST(GroupsToRegions, AMemberInModeTwoStopsTheGame) {
  using L = TypeParam;
  const u32 m = this->group(0, 1);
  wr8(this->t.c, m + 121, 2);
  // A second group that would be ordered if the pass went on after the fatal exit.
  this->group(1, 2);
  this->t.run(L::return_groups_to_regions.address);
  EXPECT_EQ(this->count(L::fatal_error_exit_15), 1u);
  EXPECT_TRUE(this->ordered().empty()) << "nothing after it is looked at";
  // The one lookup belongs to the first member, so its mode is tested only after its position has
  // been looked up.
  EXPECT_EQ(this->positions.size(), 1u);
}

}  // namespace
}  // namespace kolv
