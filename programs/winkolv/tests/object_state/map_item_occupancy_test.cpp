// A group taking up a map item, and the routines around the hold.
#include <set>
#include <vector>

#include "machine.h"
#include "object_actions/group_record.h"
#include "object_geometry/map_item_record.h"

namespace kolv {
namespace {

using testing::addresses;
namespace kept = recomp::testing::kept_registers;

// Runs the guest routines by which a group's leader takes up a map item, with the routines they
// call replaced by stubs, and checks the records, registers and call order that result. The
// fixture's constructor lays out a state in which the take-up succeeds, and a test then changes a
// few fields to reach one refusal or branch. The stubs read link_found, link_index, listed and
// blocked when they are called, so these may be set after construction but before the run. Several
// table tests build a new fixture per case, so that records and logged calls do not carry over.
inline constexpr u32 descriptor = 0x30000000;  // an item of the kind taken up
// The stubbed cell lookup returns this address, so a side's number can be read back from a later
// cell address as (address - centre_cell) / 0x10.
inline constexpr u32 centre_cell = 0x30001000;
// Offset of a byte in the object record; 0 there means no claim, and the take-up is then refused.
inline constexpr u32 ITEM_CLAIM = 91;
// Offset of the object record's byte that receives the index of the item being occupied.
inline constexpr u32 OCCUPIED = 175;
inline constexpr u32 item_index = 7;
inline constexpr u32 group_index = 4;
inline constexpr u16 item_x = 1000;
inline constexpr u16 item_y = 2000;

template <class L>
struct Occupancy : ReleaseHarness<L> {
  // The leader (object 1) of group 4 stands on the item's centre with its
  // claim on item 7, which the group's target point names; no side is
  // blocked and the group is listed among the group details.
  Occupancy() {
    const u32 o = leader();
    // 255 marks the leader: with a link of 3 instead, occupy_claimed_map_item refuses before it
    // calls anything.
    this->set_byte(o + ObjectRecord::group_link, 255);
    this->set_byte(o + ObjectRecord::slot_index, item_index);
    this->set_byte(o + ITEM_CLAIM, 5);
    this->set_byte(o + ObjectRecord::group_index, group_index);
    this->set_byte(o + ObjectRecord::side_flags, present_on_map | 1);
    // The item's position is its corner and the reach is measured from 8 pixels further in on both
    // axes, so this puts the leader at distance 0.
    this->set_word(o + ObjectRecord::x, item_x + 8);
    this->set_word(o + ObjectRecord::y, item_y + 8);
    this->set_word(item() + MapItem::x, item_x);
    this->set_word(item() + MapItem::y, item_y);
    this->set_dword(item() + MapItem::descriptor, descriptor);
    this->set_word(descriptor, L::item_id_to_occupy);
    // The special descriptor carries the same id word, so a test that switches to it changes only
    // the descriptor's address, not the kind of item.
    this->set_word(L::special_item_descriptor, L::item_id_to_occupy);
    // Each side has a 4-byte cell offset and a pair of words, x then y, for its approach point.
    // The values differ per side, so a result names the side it came from: side 2 gives x + 102
    // and y + 202.
    for (u32 d = 0; d < 8; ++d) {
      this->set_dword(L::side_cell_offsets + 4 * d, 0x10 * d);
      this->set_word(L::side_approach_offsets + 4 * d, 100 + d);
      this->set_word(L::side_approach_offsets + 4 * d + 2, 200 + d);
    }
    put(this->t.c, L::current_group_record, this->group(group_index));
    // 255 marks an empty slot. Zeroed slots would each name object 0, the leader itself, so all 21
    // are emptied before the leader is put in the first.
    for (u32 i = 0; i < 21; ++i) this->set_byte(this->group(group_index) + GroupRecord::first_member + i, 255);
    this->set_byte(this->group(group_index) + GroupRecord::first_member, 0);
    this->t.c.ebp = o;

    // Carry set reports that a link was found, with the item's index in the low part of EAX.
    this->stub(L::release_object_link, {.body = [this](CpuState& c) {
                                          c.cf = link_found;
                                          c.eax = link_index;
                                        },
                                        .kept = kept::all & ~kept::eax});
    this->stub(L::map_point_to_cell, {.body = [](CpuState& c) { c.esi = centre_cell; },
                                      .kept = kept::all & ~(kept::eax | kept::ebx | kept::esi)});
    // Carry set means blocked. The side is worked out from the cell address in ESI, so 0x30001020
    // asks about side 2.
    this->stub(L::is_tile_block_blocked, {.body =
                                              [this](CpuState& c) {
                                                c.cf = blocked.contains((c.esi - centre_cell) / 0x10);
                                                // Moves ESI away from the cell asked about. A search
                                                // that added the next side's offset to this value,
                                                // instead of starting again from the centre cell,
                                                // would ask about wrong addresses.
                                                c.esi += 0x4000;
                                              },
                                          .kept = kept::all & ~kept::eax});
    this->stub(L::deselect_object_if_current, keeping(kept::all));
    // Here carry clear means found, the reverse of the link stub above.
    this->stub(L::find_group_detail_record, {.body = [this](CpuState& c) { c.cf = !listed; }, .kept = kept::none});
    this->stub(L::remove_id_from_list, keeping(kept::none));
    // Only EBP is promised to survive this call, so the routine under test has to save whatever
    // else it needs afterwards.
    this->stub(L::halt_object_in_place, keeping(kept::ebp));
    this->stub(L::release_object_map_item_claim, keeping(kept::none));
    this->stub(L::for_each_group_member_object, keeping(kept::all));
    this->stub(L::claim_cell_entry_for_object_path, keeping(kept::all));
    this->stub(L::start_object_path, keeping(kept::ebp));
    this->stub(L::detach_object_into_new_group, keeping(kept::ebp | kept::ecx));
  }
  // record() counts objects from 1 while group slots and put_holder() count from 0, so the leader
  // is record 1 but member 0.
  static constexpr u32 leader() { return ReleaseHarness<L>::record(1); }
  static constexpr u32 item() { return map_item_record<L>(item_index); }
  // Object `index` (0-based) of side 2 in group `group` holding `occupied`.
  void put_holder(u8 index, u8 side_flags, u8 group, u8 occupied) {
    const u32 r = L::object_table + index * OBJECT_RECORD_SIZE;
    this->set_byte(r + ObjectRecord::side_flags, side_flags);
    this->set_byte(r + ObjectRecord::group_index, group);
    this->set_byte(r + OCCUPIED, occupied);
  }
  // Forgets earlier calls first, so after a second occupy() the log holds the second run alone.
  // The result is the routine's carry flag: set when the leader is occupying the item.
  bool occupy() {
    this->t.forget_calls();
    this->run(L::occupy_claimed_map_item);
    return this->t.c.cf;
  }

  // The test base class leaves TestBody pure virtual, so without this override tests could not
  // create an Occupancy as a plain local.
  void TestBody() override {}

  bool link_found = true;
  // The upper half is filled with junk, so a routine that compared all of EAX with the item index
  // would refuse.
  u32 link_index = 0xAAAA0000u | item_index;
  bool listed = true;
  std::set<u32> blocked;
};

template <class L>
class MapItemOccupancy : public Occupancy<L> {};

TYPED_TEST_SUITE(MapItemOccupancy, Releases);

// Each case spoils one condition of the working state and expects a clear carry and untouched
// leader fields. The call log also shows the order of checks: the leader test comes before
// release_object_link, the others after it.
TYPED_TEST(MapItemOccupancy, RefusalsChangeNoRecord) {
  using L = TypeParam;
  const u32 o = this->leader();
  struct Case {
    const char* what;
    // A guest address, which is the same in every fixture, so it can be computed here and written
    // into the machine built for the case.
    u32 at;
    u32 value;
    int width;
    bool link_called;
  };
  const Case cases[] = {
      {"not the group's leader", o + ObjectRecord::group_link, 3, 1, false},
      {"no claim", o + ITEM_CLAIM, 0, 1, true},
      {"another item at the target", o + ObjectRecord::slot_index, 8, 1, true},
      {"another kind of item", descriptor, L::item_id_to_occupy + 1, 2, true},
      {"49 pixels away", o + ObjectRecord::x, item_x + 8 - 49, 2, true},
      {"34 and 34 pixels away", o + ObjectRecord::y, item_y + 8 + 34, 2, true},
      {"an item nobody enters", this->item() + 34, 255, 1, true},
  };
  for (const Case& k : cases) {
    Occupancy<L> h;
    if (k.width == 1) h.set_byte(k.at, k.value);
    if (k.width == 2) h.set_word(k.at, k.value);
    // The diagonal case needs both axes moved: 34 * 34 + 34 * 34 = 2312, just over 48 * 48 = 2304,
    // although neither axis alone is out of reach.
    if (k.at == o + ObjectRecord::y) h.set_word(o + ObjectRecord::x, item_x + 8 + 34);
    EXPECT_FALSE(h.occupy()) << k.what;
    EXPECT_EQ(h.calls(), k.link_called ? addresses({L::release_object_link}) : std::vector<u32>{}) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::flags135), 0) << k.what;
    EXPECT_EQ(h.byte(o + OCCUPIED), 0) << k.what;
    EXPECT_EQ(h.byte(o + ObjectRecord::state), 0) << k.what;
  }
  // The leader's item is kept for the members even when the target point
  // names no item.
  Occupancy<L> h;
  h.link_found = false;
  EXPECT_FALSE(h.occupy());
  EXPECT_EQ(get(h.t.c, L::leader_map_item), item_index);
  // The second byte of EDX carries the leader's item index into the call.
  EXPECT_EQ(h.calls_of(L::release_object_link)[0].edx >> 8 & 0xFF, item_index);
}

// Bit 0x10 of flags135 is tested before the leader check: a group_link of 3 would otherwise lead
// to a refusal, yet the answer is carry set without a single call.
TYPED_TEST(MapItemOccupancy, AnOccupyingObjectAnswersAtOnce) {
  this->set_byte(this->leader() + ObjectRecord::flags135, 0x10);
  this->set_byte(this->leader() + ObjectRecord::group_link, 3);
  EXPECT_TRUE(this->occupy());
  EXPECT_TRUE(this->calls().empty());
}

// The squared distance is compared with 2304. (30, 37) gives 900 + 1369 = 2269 and is within
// reach; (-34, 34) gives 2312 and is not.
TYPED_TEST(MapItemOccupancy, TheReachIs48PixelsInclusive) {
  using L = TypeParam;
  struct Case {
    int dx, dy;
    bool within;
  };
  const Case cases[] = {{48, 0, true}, {-48, 0, true}, {0, 48, true}, {49, 0, false},
                        {30, 37, true}, {-34, 34, false}, {0, -49, false}};
  for (const Case& k : cases) {
    Occupancy<L> h;
    h.set_word(h.leader() + ObjectRecord::x, item_x + 8 - k.dx);
    h.set_word(h.leader() + ObjectRecord::y, item_y + 8 - k.dy);
    EXPECT_EQ(h.occupy(), k.within) << k.dx << "," << k.dy;
    // The centre is stored even when the leader turns out to be too far away, so these two hold
    // for the refused cases as well.
    EXPECT_EQ(get(h.t.c, L::map_item_centre_x), item_x + 8);
    EXPECT_EQ(get(h.t.c, L::map_item_centre_y), item_y + 8);
  }
}

// Another group's hold is found after the link is released but before any side is searched. The
// leader then gives up its claim, the group is halted, and the leader ends in state 1 without the
// occupying bit.
TYPED_TEST(MapItemOccupancy, AnItemHeldByAnotherGroupHaltsTheGroupWhereItStands) {
  using L = TypeParam;
  this->put_holder(30, present_on_map | 2, 9, item_index);
  this->t.c.ebx = 0xB;
  EXPECT_FALSE(this->occupy());
  EXPECT_EQ(this->calls(), addresses({L::release_object_link, L::release_object_map_item_claim,
                                      L::halt_object_in_place, L::for_each_group_member_object}));
  EXPECT_EQ(this->calls_of(L::release_object_map_item_claim)[0].edi, this->leader());
  EXPECT_EQ(this->calls_of(L::halt_object_in_place)[0].eax & 0xFFFF, this->group(group_index) & 0xFFFF);
  EXPECT_EQ(this->calls_of(L::halt_object_in_place)[0].eax >> 16, this->group(group_index) >> 16);
  // The stubs called before this one do not promise to keep EBX, so the caller's value arrives
  // here only because the routine saved and restored it.
  EXPECT_EQ(this->calls_of(L::for_each_group_member_object)[0].ebx, 0xBu);
  EXPECT_EQ(this->byte(this->leader() + ObjectRecord::state), 1);
  EXPECT_EQ(this->byte(this->leader() + ObjectRecord::flags135), 0);
}

// The search takes the low three bits of the direction (0x0A starts at side 2) and goes upwards
// modulo 8: facing 6 with 6 and 7 blocked ends at side 0. The code stored is 5 * side, or the bare
// side for the special descriptor, so side 7 stores 35 but a special item's side 3 stores 3.
TYPED_TEST(MapItemOccupancy, TheSideSearchStartsAtTheFacingAndWraps) {
  using L = TypeParam;
  struct Case {
    u8 direction;
    std::set<u32> blocked;
    bool special;
    u8 value18;
    // side_state depends on more than the side: side 1 gives 1 when the item's byte 18 is 0, but 0
    // when that byte is 4 or the descriptor is the special one.
    u8 side, code, side_state;
  };
  const Case cases[] = {
      {6, {6, 7}, false, 0, 0, 0, 1},     {0x0A, {}, false, 0, 2, 10, 0},
      {7, {}, false, 0, 7, 35, 1},        {1, {}, false, 4, 1, 5, 0},
      {3, {}, true, 0, 3, 3, 0},          {0, {0}, true, 0, 1, 1, 0},
      {5, {5, 6, 7, 0}, false, 0, 1, 5, 1},
  };
  for (const Case& k : cases) {
    Occupancy<L> h;
    h.blocked = k.blocked;
    h.set_byte(h.leader() + ObjectRecord::direction, k.direction);
    h.set_byte(h.item() + 18, k.value18);
    if (k.special) h.set_dword(h.item() + MapItem::descriptor, L::special_item_descriptor);
    EXPECT_TRUE(h.occupy()) << int(k.direction);
    EXPECT_EQ(h.byte(h.item() + 33), k.code + 0) << int(k.direction);
    EXPECT_EQ(h.byte(h.item() + 34), k.side_state) << int(k.direction);
    const auto tries = h.calls_of(L::is_tile_block_blocked);
    // Holds because each blocked set lists exactly the sides passed over before the free one; an
    // extra blocked side elsewhere would break the count.
    ASSERT_EQ(tries.size(), k.blocked.size() + 1);
    EXPECT_EQ(tries.back().esi, centre_cell + 0x10u * k.side);
    EXPECT_EQ(tries.back().ebx & 0xFF, k.side);
    // The approach point of the chosen side.
    EXPECT_EQ(h.word(h.group(group_index) + 50), item_x + 100 + k.side);
    EXPECT_EQ(h.word(h.group(group_index) + 56), item_y + 200 + k.side);
  }
}

// Follows one successful take-up from start to end. Neither extra holder stands in the way: one
// belongs to the leader's own group and the other is not on the map.
TYPED_TEST(MapItemOccupancy, TakingTheItemMarksTheLeaderAndSendsTheGroup) {
  using L = TypeParam;
  const u32 o = this->leader();
  // Facing side 2, which is free, gives a single blocked test and the approach offsets 102 and 202
  // used below.
  this->set_byte(o + ObjectRecord::direction, 2);
  this->put_holder(30, present_on_map | 2, group_index, item_index);  // the same group
  this->put_holder(31, 2, 9, item_index);                            // not on the map
  this->t.c.ebx = 0xB0B0B0B0;
  EXPECT_TRUE(this->occupy());
  EXPECT_EQ(this->calls(),
            addresses({L::release_object_link, L::map_point_to_cell, L::is_tile_block_blocked,
                       L::deselect_object_if_current, L::find_group_detail_record, L::remove_id_from_list,
                       L::halt_object_in_place, L::claim_cell_entry_for_object_path, L::start_object_path}));
  EXPECT_EQ(this->byte(o + OCCUPIED), item_index);
  EXPECT_EQ(this->byte(o + ObjectRecord::flags135), 0x18);  // occupying, and sent as the group's member 0
  EXPECT_EQ(this->calls_of(L::map_point_to_cell)[0].eax & 0xFFFF, item_x + 8u);
  EXPECT_EQ(this->calls_of(L::map_point_to_cell)[0].ebx & 0xFFFF, item_y + 8u);
  EXPECT_EQ(this->calls_of(L::find_group_detail_record)[0].eax & 0xFF, group_index);
  const auto halt = this->calls_of(L::halt_object_in_place)[0];
  EXPECT_EQ(halt.eax, this->group(group_index));
  // The halt is given the item's corner, not its centre: the low half of EBX has no 8 added.
  EXPECT_EQ(halt.ebx & 0xFFFF, item_y);
  const auto claim = this->calls_of(L::claim_cell_entry_for_object_path)[0];
  EXPECT_EQ(claim.ebp, o);
  // The path claim gets the approach point plus 8 on each axis, here 1000 + 102 + 8 = 1110, while
  // the group record stores the point without the 8.
  EXPECT_EQ(claim.eax, item_x + 102u + 8);
  EXPECT_EQ(claim.ebx, item_y + 202u + 8);
  EXPECT_EQ(claim.edx & 0xFF, item_index);
  EXPECT_EQ(this->t.c.ebp, o);
  // Listed no more: nothing is removed.
  Occupancy<L> h;
  h.listed = false;
  EXPECT_TRUE(h.occupy());
  EXPECT_TRUE(h.calls_of(L::remove_id_from_list).empty());
}

// The leader is marked before a side is known to be free, so a failed search returns carry clear
// but leaves the mark in place. The item's stored side code stays as it was.
TYPED_TEST(MapItemOccupancy, WithEverySideBlockedTheLeaderStillCountsAsOccupying) {
  using L = TypeParam;
  this->blocked = {0, 1, 2, 3, 4, 5, 6, 7};
  this->set_byte(this->item() + 33, 0x77);
  this->t.c.ebx = 0xB;
  this->set_word(this->leader() + ObjectRecord::x, item_x + 8 - 3);
  this->set_word(this->leader() + ObjectRecord::y, item_y + 8 + 4);
  EXPECT_FALSE(this->occupy());
  EXPECT_EQ(this->calls_of(L::is_tile_block_blocked).size(), 8u);
  EXPECT_EQ(this->t.c.ebx, 0xBu);
  // The leader stands 3 and 4 pixels off the centre, so ECX is 9 + 16 = 25, and EDX keeps the
  // square of the y distance, 16.
  EXPECT_EQ(this->t.c.ecx, 25u);  // the squared distance
  EXPECT_EQ(this->t.c.edx, 16u);
  EXPECT_EQ(this->t.c.esi, this->item());
  EXPECT_EQ(this->t.c.edi, descriptor);
  EXPECT_EQ(this->t.c.ebp, this->leader());
  EXPECT_EQ(this->byte(this->item() + 33), 0x77);
  EXPECT_EQ(this->byte(this->leader() + OCCUPIED), item_index);
  // All sides are still blocked, so this can only succeed through the early answer for an object
  // already marked as occupying.
  EXPECT_TRUE(this->occupy());
}

// Group 255 counts as another group. The holder sits in the table's last record, 239 counted from
// 0, so the scan has to reach the end.
TYPED_TEST(MapItemOccupancy, HeldByAnotherGroupOnlyCountsOtherGroupsOnTheMap) {
  using L = TypeParam;
  struct Case {
    u8 side_flags, group, occupied;
    bool held;
  };
  const Case cases[] = {
      {present_on_map, 9, item_index, true},   {present_on_map, 255, item_index, true},
      {present_on_map, group_index, item_index, false}, {3, 9, item_index, false},
      {present_on_map, 9, item_index + 1, false},
  };
  for (const Case& k : cases) {
    Occupancy<L> h;
    h.put_holder(239, k.side_flags, k.group, k.occupied);
    h.t.c.eax = 0xA;
    h.t.c.edx = 0xD;
    const CpuState before = h.t.c;
    h.run(L::is_map_item_held_by_other_group);
    EXPECT_EQ(h.t.c.cf != 0, k.held) << int(k.group);
    h.expect_registers_kept(before);
  }
}

// Slots are walked in order and 255 is skipped rather than ending the walk. Object 6 has claim bit
// 0x08 with item 3 and is detached; object 5 claims item 7 and object 8 claims nothing, so both
// are sent along with the leader.
TYPED_TEST(MapItemOccupancy, MembersClaimingAnotherItemAreDetached) {
  using L = TypeParam;
  const u32 g = this->group(group_index);
  const u8 members[] = {0, 255, 5, 6, 255};
  for (u32 i = 0; i < 5; ++i) this->set_byte(g + GroupRecord::first_member + i, members[i]);
  this->set_byte(g + GroupRecord::first_member + 20, 8);  // the last slot
  const u32 detached = L::object_table + 6 * OBJECT_RECORD_SIZE;
  this->set_byte(detached + ObjectRecord::side_flags, 0x08);
  this->set_byte(detached + ObjectRecord::slot_index, 3);
  this->set_byte(detached + ObjectRecord::group_index, 2);
  // A member claiming this same item is sent with the rest.
  this->set_byte(L::object_table + 5 * OBJECT_RECORD_SIZE + ObjectRecord::side_flags, 0x08);
  this->set_byte(L::object_table + 5 * OBJECT_RECORD_SIZE + ObjectRecord::slot_index, item_index);
  put(this->t.c, L::leader_map_item, item_index);
  // The 32-bit sum is 1000 + 65520 = 66520. The group's word keeps only its low half, 984, but the
  // path claim receives the full sum plus 8, 66528.
  this->set_word(L::side_approach_offsets + 4 * 5, 0xFFF0);  // -16, zero-extended
  // The upper halves are junk that must be dropped, or it would show in the full 32-bit values
  // passed to the path claim.
  this->t.c.eax = 0x1234'0000u | 1000;
  this->t.c.ebx = 0x5678'0000u | 500;
  this->t.c.ecx = 5;
  this->t.c.edx = item_index;
  this->t.c.ebp = 0xEEEE;
  this->run(L::send_group_to_map_item_side);
  EXPECT_EQ(this->word(g + 50), static_cast<u16>(1000 + 0xFFF0));
  EXPECT_EQ(this->word(g + 56), 500 + 205);
  std::vector<u32> sent;
  for (const auto& call : this->calls_of(L::claim_cell_entry_for_object_path)) {
    sent.push_back(call.ebp);
    EXPECT_EQ(call.eax, 1000u + 0xFFF0 + 8);
    EXPECT_EQ(call.ebx, 500u + 205 + 8);
  }
  EXPECT_EQ(sent, (std::vector<u32>{L::object_table, L::object_table + 5 * OBJECT_RECORD_SIZE,
                                    L::object_table + 8 * OBJECT_RECORD_SIZE}));
  ASSERT_EQ(this->calls_of(L::detach_object_into_new_group).size(), 1u);
  EXPECT_EQ(this->calls_of(L::detach_object_into_new_group)[0].ebp, detached);
  // The group passed is the one named by the member's own group index, 2, not the group being
  // sent.
  EXPECT_EQ(this->calls_of(L::detach_object_into_new_group)[0].eax, this->group(2));
  EXPECT_EQ(this->byte(detached + ObjectRecord::flags135), 0);
  EXPECT_EQ(this->byte(detached + ObjectRecord::slot_index), 3);
  EXPECT_EQ(this->byte(L::object_table + 8 * OBJECT_RECORD_SIZE + ObjectRecord::flags135), 0x18);
  EXPECT_EQ(this->byte(L::object_table + 8 * OBJECT_RECORD_SIZE + ObjectRecord::slot_index), item_index);
  EXPECT_EQ(this->t.c.ebp, 0xEEEEu);
}

// A member is ready when its claim byte is 0 and either flags135 has bit 0x04, or side_flags has
// bit 0x40 while flags135 lacks 0x08. So 0x0C counts, but 0x08 with 0x40 does not; three of the
// seven members are ready.
TYPED_TEST(MapItemOccupancy, ReadyMembersAreCountedAfterTheLeader) {
  using L = TypeParam;
  struct Member {
    u8 flags135, side_flags, claim;
    bool ready;
  };
  const Member members[] = {
      {0x04, 0, 0, true},  {0x04, 0, 5, false},   {0x00, 0x40, 0, true}, {0x08, 0x40, 0, false},
      {0x0C, 0, 0, true},  {0x00, 0x00, 0, false}, {0x08, 0x00, 0, false},
  };
  const u32 g = this->group(group_index);
  this->set_byte(g + GroupRecord::first_member, 0);  // a ready leader is not counted
  this->set_byte(this->leader() + ObjectRecord::flags135, 0x04);
  this->t.c.ebx = g;
  this->t.c.edx = 0xDDDDDDDD;
  this->run(L::count_ready_group_members);
  // The count is built in the lowest byte of EDX, which is cleared first; the upper 24 bits stay
  // the caller's.
  EXPECT_EQ(this->t.c.edx, 0xDDDDDD00u);
  EXPECT_EQ(this->t.c.ebx, g + 40);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.eax, 0u);

  int expected = 0;
  for (u32 i = 0; i < 7; ++i) {
    const u32 r = L::object_table + (10 + i) * OBJECT_RECORD_SIZE;
    // Every second slot is used, so the count also has to get past the empty slots in between.
    this->set_byte(g + GroupRecord::first_member + 1 + 2 * i, 10 + i);
    this->set_byte(r + ObjectRecord::flags135, members[i].flags135);
    this->set_byte(r + ObjectRecord::side_flags, members[i].side_flags);
    this->set_byte(r + ITEM_CLAIM, members[i].claim);
    expected += members[i].ready;
  }
  this->t.c.ebx = g;
  this->run(L::count_ready_group_members);
  EXPECT_EQ(this->t.c.edx & 0xFF, static_cast<u32>(expected));
  // EAX is left as the table offset of the last member visited, object 10 + 6 = 16.
  EXPECT_EQ(this->t.c.eax, 16u * OBJECT_RECORD_SIZE);
}

// Entering is refused when the item's x is free_map_item or another group holds it; the leader
// then goes to state 1 instead of 61. The last selected object is cleared either way.
TYPED_TEST(MapItemOccupancy, EnteringTheItemFacesTheStoredSide) {
  using L = TypeParam;
  const u32 o = this->leader();
  struct Case {
    u16 current;
    u16 item_x;
    bool other_group;
    bool refused;
  };
  const Case cases[] = {{0, item_x, false, false}, {5, item_x, false, false}, {5, free_map_item, false, true},
                        {0, item_x, true, true}};
  for (const Case& k : cases) {
    Occupancy<L> h;
    // Returns an address that is not the leader's, so the routine must not deselect, and must
    // restore EBP after the call has overwritten it.
    h.stub(L::current_object_record, {.body = [](CpuState& c) { c.ebp = c.eax = 0x12345; }, .kept = kept::all});
    h.stub(L::deselect_current_object, keeping(kept::none));
    put(h.t.c, L::current_object_id, k.current);
    put(h.t.c, L::last_selected_object_id, 9);
    h.set_word(h.item() + MapItem::x, k.item_x);
    // The stored code is 5 * side, so 35 / 5 gives direction 7; the quotient stays in AL and the
    // remainder in AH.
    h.set_byte(h.item() + 33, 35);
    if (k.other_group) h.put_holder(30, present_on_map, 9, item_index);
    h.t.c.ebx = 0xB;
    h.t.c.edi = 0xD;
    h.t.c.edx = 0xDDDD0000;
    h.run(L::enter_map_item_state);
    EXPECT_EQ(h.t.c.cf != 0, k.refused);
    EXPECT_EQ(get(h.t.c, L::last_selected_object_id), 0);
    EXPECT_EQ(h.byte(o + ObjectRecord::state), k.refused ? 1 : 61);
    EXPECT_EQ(h.calls_of(L::current_object_record).size(), k.current != 0 ? 1u : 0u);
    EXPECT_TRUE(h.calls_of(L::deselect_current_object).empty());
    EXPECT_EQ(h.t.c.ebx, 0xBu);
    EXPECT_EQ(h.t.c.edi, 0xDu);
    EXPECT_EQ(h.t.c.ebp, o);
    if (!k.refused) {
      EXPECT_EQ(h.byte(o + ObjectRecord::direction), 7);
      EXPECT_EQ(h.t.c.eax & 0xFFFF, 7u);  // remainder 0 in AH
      EXPECT_EQ(h.t.c.edx, 0xDDDD0000u | item_index);
      EXPECT_EQ(h.t.c.esi, h.item());
      EXPECT_EQ(h.byte(o + OCCUPIED), item_index);
      EXPECT_EQ(h.byte(o + 60), 2);
    }
  }
  // The current object itself is deselected.
  Occupancy<L> h;
  h.stub(L::current_object_record, {.body = [o](CpuState& c) { c.ebp = c.eax = o; }, .kept = kept::all});
  h.stub(L::deselect_current_object, keeping(kept::none));
  put(h.t.c, L::current_object_id, 1);
  h.set_byte(o + ObjectRecord::frame_counter, 9);
  h.run(L::enter_map_item_state);
  EXPECT_EQ(h.calls_of(L::deselect_current_object).size(), 1u);
  EXPECT_EQ(h.byte(o + ObjectRecord::frame_counter), 0);
  EXPECT_EQ(h.byte(o + ObjectRecord::state), 61);
}

// Only bit 0 of the item's flags and bit 0x08 of the leader's side_flags are cleared. Starting
// both bytes at 0xFF shows that the other bits survive.
TYPED_TEST(MapItemOccupancy, ReleasingAHoldKeepsTheClaim) {
  using L = TypeParam;
  const u32 o = this->leader();
  this->set_byte(this->item() + MapItem::flags, 0xFF);
  this->set_byte(o + ObjectRecord::side_flags, 0xFF);
  this->t.c.esi = this->item();
  const CpuState before = this->t.c;
  this->run(L::release_map_item_hold);
  EXPECT_EQ(this->byte(this->item() + MapItem::flags), 0xFE);
  EXPECT_EQ(this->byte(o + ObjectRecord::side_flags), 0xF7);
  EXPECT_EQ(this->byte(this->item() + 31), 85);
  EXPECT_EQ(this->byte(o + ITEM_CLAIM), 5);
  this->expect_registers_kept(before);
}

// The retarget needs bit 0x80 of byte 111 and a sequence of 5 or 251, which is -5 as a signed
// byte.
TEST(MapItemOccupancyDos, TheRetargetRunsOnlyInSequenceFive) {
  struct Case {
    u8 flags111, sequence;
    bool called;
  };
  const Case cases[] = {{0x80, 5, true}, {0x80, 251, true}, {0x80, 4, false}, {0x7F, 5, false}, {0x80, 0, false}};
  for (const Case& k : cases) {
    testing::Machine<Dos> h;
    h.stub_carry(Dos::validate_target_and_retarget, true);
    const u32 o = h.record(3);
    h.set_byte(o + 111, k.flags111);
    h.set_byte(o + ObjectRecord::action_sequence, k.sequence);
    h.t.c.ebp = o;
    // Carry starts set, so the cases without a call pass only if the routine clears it itself.
    h.t.c.cf = 1;
    h.run(Dos::check_retarget_in_sequence_five);
    EXPECT_EQ(h.t.c.cf != 0, k.called) << int(k.sequence);
    EXPECT_EQ(h.calls().size(), k.called ? 1u : 0u) << int(k.sequence);
  }
}

}  // namespace
}  // namespace kolv
