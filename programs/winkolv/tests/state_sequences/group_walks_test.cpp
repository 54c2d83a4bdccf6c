/*
 * Tests routines that walk the 21 member slots of a group, and two that deal with the item at a
 * group's point. The slots hold object indexes, with 255 for an empty one, and the walks turn each
 * index into an object record to read or change its flags. Walks that take the group itself get it
 * in ESI; the others start from an object in EBP and reach the group through its group_index. The
 * item tests replace the routines called underneath with stubs, so carry, registers and call
 * counts show which branch was taken.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "sequence_fixture.h"

namespace kolv {
namespace {

using testing::Sequences;

// Bit 5 of flags135. The value 0xDF used below has all the other bits set and must still count as
// not parked.
constexpr u8 parked = 0x20;

template <class L>
class GroupWalks : public Sequences<L> {
 public:
  // Empties all 21 slots first, so a test sees only the members it adds. Object 0 is tied to the
  // group because the object walks find the group through the object in EBP.
  GroupWalks() {
    for (u32 s = 0; s < 21; ++s) this->set_byte(group + 19 + s, 255);
    this->set_byte(this->object(0) + F::group_index, group_index);
  }
  static constexpr u8 group_index = 9;
  static constexpr u32 group = L::group_table + 72 * group_index;
  // Fills both sides of a membership: the slot byte in the group and the flags in the object it
  // names. Index 255 would read as an empty slot.
  void member(u32 slot, u8 index, u8 flags135) {
    this->set_byte(group + 19 + slot, index);
    this->set_byte(this->object(index) + F::flags135, flags135);
  }
  void run_on_group(recomp::Routine r) {
    this->t.c.esi = group;
    // The upper 24 bits are a marker: the parked tests expect them back unchanged, with only CL
    // used as the slot counter.
    this->t.c.ecx = 0xABCDEF77;
    this->run(r);
  }
};
TYPED_TEST_SUITE(GroupWalks, Releases);

// Carry set means the tested condition holds, so an empty group passes both tests. A walk stops at
// the first member that breaks its condition.
TYPED_TEST(GroupWalks, ParkedTests) {
  using L = TypeParam;
  const u32 g = this->group;
  struct Case {
    std::vector<std::pair<u32, u8>> members;  // slot, flags135
    bool none_parked_cf, all_parked_cf;
    // The stop slot fixes two registers: ESI points at that slot and CL holds the slots left,
    // itself included. A stop at 3 gives group + 22 and CL 18; a full walk gives group + 40 and CL
    // 0.
    u32 none_stop, all_stop;  // slot the walk stops at (21: none)
  };
  const Case cases[] = {
      {{}, true, true, 21, 21},
      {{{0, parked}, {1, 0}}, false, false, 0, 1},
      {{{0, 0}, {2, parked}}, false, false, 2, 0},
      {{{3, parked}, {20, parked | 0x08}}, false, true, 3, 21},
      {{{5, 0xDF}, {17, 0}}, true, false, 21, 5},
  };
  for (const Case& k : cases) {
    // Members of the previous case would otherwise stay in slots that this case does not fill.
    for (u32 s = 0; s < 21; ++s) this->set_byte(g + 19 + s, 255);
    u8 index = 40;
    for (auto [slot, flags] : k.members) this->member(slot, index++, flags);
    for (auto [r, cf, stop] : {std::tuple{L::test_no_member_parked, k.none_parked_cf, k.none_stop},
                               std::tuple{L::test_all_members_parked, k.all_parked_cf, k.all_stop}}) {
      // Empty slots must leave EAX alone, so this value survives only when the walk meets no
      // member.
      this->t.c.eax = 0x12345678;
      this->run_on_group(r);
      EXPECT_EQ(this->t.c.cf, cf) << std::hex << r.address << " " << k.members.size();
      EXPECT_EQ(this->t.c.esi, g + 19 + stop);
      EXPECT_EQ(this->t.c.ecx, 0xABCDEF00u | (21 - stop));
      if (k.members.empty()) {
        EXPECT_EQ(this->t.c.eax, 0x12345678u);
      }
    }
  }
  // The last member looked at sets EAX.
  this->member(0, 7, 0);
  // The slots still hold the last case's members, index 40 in slot 5 and 41 in slot 17. None is
  // parked, so the walk passes all three and ends with the offset of object 41 in EAX, 184 * 41 =
  // 7544.
  this->run_on_group(L::test_no_member_parked);
  EXPECT_EQ(this->t.c.eax, 184u * 41);  // the last slot looked at
}

// Only bits 3 and 4 of flags135 are cleared: 0xFF becomes 0xE7, so the parked bit stays, and 0x18
// becomes 0. Object 52 is in no slot and proves that the walk touches members alone.
TYPED_TEST(GroupWalks, ClearParkState) {
  using L = TypeParam;
  this->member(0, 50, 0xFF);
  this->member(2, 51, 0x18);
  const u32 a = this->object(50), b = this->object(51), outside = this->object(52);
  for (u32 o : {a, b, outside}) {
    this->set_byte(o + F::item_link, 3);
    this->set_word(o + F::slot_index, 0x1234);
  }
  this->run_on_group(L::clear_member_park_state);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->byte(a + F::flags135), 0xE7);
  EXPECT_EQ(this->byte(b + F::flags135), 0);
  for (u32 o : {a, b}) {
    EXPECT_EQ(this->byte(o + F::item_link), 255);
    EXPECT_EQ(this->word(o + F::slot_index), 0u);
  }
  EXPECT_EQ(this->word(outside + F::slot_index), 0x1234u);
  EXPECT_EQ(this->t.c.esi, this->group + 40);
}

// The object walks: the parked members' order steps, and the drop of every
// member's approach, in slot order; registers kept.
TYPED_TEST(GroupWalks, ObjectWalks) {
  using L = TypeParam;
  // The stubs declare only EBP as kept, so the walks have to preserve the other registers around
  // each call themselves.
  this->stub(L::step_object_orders_saving_registers, {.body = {}, .kept = kept_registers::ebp});
  this->stub(L::drop_member_item_approach, {.body = {}, .kept = kept_registers::ebp});
  this->member(0, 60, parked);
  this->member(2, 61, 0);
  this->member(20, 62, parked | 0x10);
  const u32 o = this->object(0);
  for (recomp::Routine r : {L::step_parked_member_orders, L::for_each_group_member_object}) {
    this->t.forget_calls();
    this->t.c.eax = 1, this->t.c.ebx = 2, this->t.c.ecx = 3, this->t.c.edx = 4, this->t.c.esi = 5, this->t.c.edi = 6;
    this->t.c.ebp = o;
    const CpuState before = this->t.c;
    this->run_on(r, o);
    this->expect_registers_kept(before);
    std::vector<u32> seen;
    // EBP at each call names the member handed over, so this list shows both the choice of members
    // and their order.
    for (const auto& call : this->t.calls()) seen.push_back(call.ebp);
    if (r.address == L::step_parked_member_orders.address) {
      EXPECT_EQ(seen, (std::vector<u32>{this->object(60), this->object(62)}));
      EXPECT_FALSE(this->t.c.cf);
    } else {
      EXPECT_EQ(seen, (std::vector<u32>{this->object(60), this->object(61), this->object(62)}));
    }
  }
  // An object without a group walks nothing.
  this->set_byte(o + F::group_index, 255);
  this->t.forget_calls();
  this->run_on(L::for_each_group_member_object, o);
  this->run_on(L::step_parked_member_orders, o);
  EXPECT_TRUE(this->t.calls().empty());
}

// Sets up a group whose point is (500, 600) and an object allowed to look there. The two stubs
// answer from in_box, marker_found and marker, which a case sets before the call.
template <class L>
class GroupPointTarget : public Sequences<L> {
 public:
  GroupPointTarget() {
    this->put(L::current_group_record, g);
    this->set_byte(g + 58, 1);
    this->set_word(g + 44, 500);
    this->set_word(g + 46, 600);
    this->set_byte(o + F::group_link, 255);
    this->stub(L::test_point_in_map_item_box, {.body =
                                                   [this](CpuState& c) {
                                                     alt_flag_seen = recomp::get(c, L::item_box_alt_size_flag);
                                                     c.esi = L::map_item_records + 40 * recomp::dh(c);
                                                     // The flag that lets an item win is looked up by
                                                     // descriptor, not by item number, so the routine has
                                                     // to get index 12 back from this pointer.
                                                     c.edi = L::map_item_descriptor_table + 25 * descriptor;
                                                     // The point goes back with its upper halves cleared;
                                                     // the marker search is later expected to receive
                                                     // exactly 500 and 600 in the full registers.
                                                     c.eax = recomp::ax(c);
                                                     c.ebx = recomp::bx(c);
                                                     // Destroys the item number in DH. The routine must
                                                     // have saved it, since it returns 17 for a flagged
                                                     // item and must give EDX back unchanged.
                                                     recomp::set_dx(c, 0x9999);
                                                     c.cf = in_box;
                                                   },
                                               .kept = kept_registers::ebp | kept_registers::edx});
    this->stub(L::find_region_marker_near_point, {.body =
                                                      [this](CpuState& c) {
                                                        c.eax = 0xFFFFFF00u | marker;
                                                        c.cf = marker_found;
                                                      },
                                                  .kept = kept_registers::all & ~kept_registers::eax});
  }
  static constexpr u32 g = L::group_table + 72 * 30;
  const u32 o = this->object(5);
  bool in_box = false, marker_found = false;
  u8 marker = 0, alt_flag_seen = 0;
  u32 descriptor = 12;
};
TYPED_TEST_SUITE(GroupPointTarget, Releases);

TYPED_TEST(GroupPointTarget, ItemThenMarker) {
  using L = TypeParam;
  struct Case {
    const char* name;
    u32 ebp_object;  // 0: the object, 1: the end of the table
    u8 link, test_byte;
    bool in_box, flagged, marker_found;
    u8 marker;
    bool cf;
    u32 eax;
    size_t item_tests, marker_searches;
  };
  // The first five rows are refused before either search and leave EAX at 0x77. A flagged item
  // returns its number; otherwise a found marker returns its negative in 32 bits, so 3 gives
  // 0xFFFFFFFD and 0 gives 0. With nothing found, EAX stays as the marker search left it and carry
  // is clear.
  const Case cases[] = {
      {"no object", 1, 255, 1, true, true, true, 3, false, 0x77, 0, 0},
      {"not for its group", 0, 127, 1, true, true, true, 3, false, 0x77, 0, 0},
      {"group link 0", 0, 0, 1, true, true, true, 3, false, 0x77, 0, 0},
      {"test byte 2", 0, 255, 2, true, true, true, 3, false, 0x77, 0, 0},
      {"test byte 0", 0, 255, 0, true, true, true, 3, false, 0x77, 0, 0},
      {"flagged item wins", 0, 255, 1, true, true, true, 3, true, 17, 1, 0},
      {"unflagged item, marker 3", 0, 255, 1, true, false, true, 3, true, 0xFFFFFFFD, 1, 1},
      {"unflagged item, marker 5", 0, 255, 1, true, false, true, 5, true, 0xFFFFFFFB, 1, 1},
      {"outside the box, marker 0", 0, 255, 1, false, true, true, 0, true, 0, 1, 1},
      {"nothing", 0, 255, 1, false, true, false, 0, false, 0xFFFFFF00, 1, 1},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->set_byte(this->o + F::group_link, k.link);
    this->set_byte(this->g + 58, k.test_byte);
    this->in_box = k.in_box;
    this->marker_found = k.marker_found;
    this->marker = k.marker;
    this->set_byte(L::group_point_item_flags + 12, k.flagged ? 1 : 0);
    this->t.c.eax = 0x77;
    this->t.c.ebx = 0xB0B0B0B0, this->t.c.ecx = 0xC, this->t.c.edx = 17u << 8, this->t.c.esi = 0x5;
    this->t.c.edi = 0xD;
    // The address just past the 240 records of 184 bytes stands for having no object.
    this->t.c.ebp = k.ebp_object ? L::object_table + 240 * 184 : this->o;
    const CpuState before = this->t.c;
    this->run_on(L::find_target_at_group_point, this->t.c.ebp);
    EXPECT_EQ(this->t.c.cf, k.cf) << k.name;
    EXPECT_EQ(this->t.c.eax, k.eax) << k.name;
    this->expect_registers_kept(before, kept_registers::eax);
    // The flag is 1 only around the box test, as alt_flag_seen shows, and must be back at 0 on
    // every path.
    EXPECT_EQ(this->get(L::item_box_alt_size_flag), 0) << k.name;
    EXPECT_EQ(this->count_of(L::test_point_in_map_item_box), k.item_tests) << k.name;
    EXPECT_EQ(this->count_of(L::find_region_marker_near_point), k.marker_searches) << k.name;
    if (k.item_tests) {
      const auto call = this->calls_of(L::test_point_in_map_item_box)[0];
      EXPECT_EQ(call.eax & 0xFFFF, 500u);
      EXPECT_EQ(call.ebx & 0xFFFF, 600u);
      EXPECT_EQ(this->alt_flag_seen, 1);
      EXPECT_EQ((call.edx >> 8) & 0xFF, 17u) << "the item tested is the one in DH";
    }
    if (k.marker_searches) {
      const auto call = this->calls_of(L::find_region_marker_near_point)[0];
      EXPECT_EQ(call.eax, 500u);
      EXPECT_EQ(call.ebx, 600u);
    }
  }
}

// The drop of a member's approach: paths released and marks cleared for a
// marked member; the item reset only for a member standing for its group,
// with a claim, whose item is the one at the group point and of the id.
TYPED_TEST(GroupPointTarget, DropMemberItemApproach) {
  using L = TypeParam;
  // The descriptor id that permits the reset differs between the releases.
  constexpr u16 id = L::is_dos ? 5173 : 5192;
  struct Case {
    const char* name;
    u8 flags135, link, claim;
    bool target_cf;
    u8 target_al;
    u16 descriptor_id;
    size_t target_calls, resets, releases;
  };
  // Each row after the first fails at most one condition. The link must be at least 128 before the
  // target is even searched, and the reset also needs a nonzero claim, carry set, AL equal to the
  // member's item 8 and the matching id. Paths are released in all rows but the unmarked one,
  // whose 0xE7 has bits 3 and 4 clear.
  const Case cases[] = {
      {"unmarked", 0xE7, 255, 1, true, 8, id, 0, 0, 0},
      {"member below 128", 0x18, 127, 1, true, 8, id, 0, 0, 1},
      {"member 128", 0x10, 128, 1, true, 8, id, 1, 1, 1},
      {"no claim", 0x10, 255, 0, true, 8, id, 1, 0, 1},
      {"another item", 0x10, 255, 1, true, 9, id, 1, 0, 1},
      {"nothing there", 0x10, 255, 1, false, 8, id, 1, 0, 1},
      {"another id", 0x10, 255, 1, true, 8, id + 1, 1, 0, 1},
      {"resets", 0xFF, 255, 1, true, 8, id, 1, 1, 1},
  };
  this->stub(L::find_target_at_group_point, {.body = {}, .kept = kept_registers::all & ~kept_registers::eax});
  this->stub(L::set_map_item_byte34_if_kind31);
  this->stub(L::release_object_paths);
  const u32 m = this->object(44);
  const u32 item = L::map_item_records + 40 * 8;
  const u32 descriptor = L::map_item_descriptor_table + 25 * 3;
  // The id is reached through the item: record 8 points at descriptor 3, whose first word each
  // case overwrites.
  this->set_dword(item + 4, descriptor);
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->stub(L::find_target_at_group_point,
               {.body = [k](CpuState& c) {
                  recomp::set_al(c, k.target_al);
                  c.cf = k.target_cf;
                },
                .kept = kept_registers::all & ~kept_registers::eax});
    this->set_byte(m + F::flags135, k.flags135);
    this->set_byte(m + F::group_link, k.link);
    this->set_byte(m + 91, k.claim);
    this->set_byte(m + F::slot_index, 8);
    this->set_word(descriptor, k.descriptor_id);
    this->run_on(L::drop_member_item_approach, m);
    EXPECT_EQ(this->count_of(L::find_target_at_group_point), k.target_calls) << k.name;
    EXPECT_EQ(this->count_of(L::set_map_item_byte34_if_kind31), k.resets) << k.name;
    EXPECT_EQ(this->count_of(L::release_object_paths), k.releases) << k.name;
    EXPECT_EQ(this->byte(m + F::flags135), k.releases ? k.flags135 & 0xE7 : k.flags135) << k.name;
    if (k.target_calls) {
      EXPECT_EQ((this->calls_of(L::find_target_at_group_point)[0].edx >> 8) & 0xFF, 8u);
    }
    if (k.resets) {
      EXPECT_EQ(this->calls_of(L::set_map_item_byte34_if_kind31)[0].esi, item);
    }
  }
}

}  // namespace
}  // namespace kolv
