/*
 * Tests the creation of game objects at several levels: one member, the members of a type, a
 * special object, the objects of one slot, a range of slots and the starting objects of the sides.
 * The record routines are stubs, and for the upper levels so are the creation routines beneath, so
 * a test sees what is handed down and what is written back. Much of the input goes through guest
 * variables: a slot is block start plus position, and the position is stored as its complement. A
 * slot type of 255 marks a slot with nothing to create, and CF reports failure.
 */
#include <string>
#include <vector>

#include "object_actions/group_record.h"
#include "orders/creation.h"
#include "orders_fixture.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Guest address of the data block. Member templates start right at it; types and class descriptors
// follow at fixed offsets.
constexpr u32 data_block = 0x00800000;

// Creation with the record routines as stubs: new objects take records 10,
// 11, ... and join groups as their contracts say.
template <class L>
class Members : public OrdersHarness<L> {
 protected:
  Members() {
    auto& c = this->t.c;
    put(c, L::object_data_block, data_block);
    put(c, L::task_routing_word, 1);
    // The point comes in EAX and EBX, and the new record goes back in EBP. Byte 57 starts at 4, so
    // a test that finds 0 there knows that the routine under test wrote it. With no records left
    // the stub sets CF and writes nothing.
    this->stub(L::create_object_record, keeping(kept::none, [this](CpuState& c) {
                 if (records_left == 0) {
                   c.cf = 1;
                   return;
                 }
                 --records_left;
                 c.ebp = this->record(next_record++);
                 wr16(c, c.ebp + ObjectRecord::x, this->t.calls().back().eax);
                 wr16(c, c.ebp + ObjectRecord::y, this->t.calls().back().ebx);
                 wr8(c, c.ebp + ObjectRecord::side_flags, get(c, L::creation_side) | present_on_map);
                 wr8(c, c.ebp + ObjectRecord::group_index, no_group);
                 wr8(c, c.ebp + 57, 4);
                 c.cf = 0;
               }));
    // AL is the object's 0-based index, so record 10 comes in as 9, and BL is the group. ESI and
    // EDI return the group record.
    this->stub(L::add_object_to_group, keeping(kept::all & ~(kept::esi | kept::edi), [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 const u8 group = static_cast<u8>(in.ebx);
                 wr8(c, L::object_table + OBJECT_RECORD_SIZE * static_cast<u8>(in.eax) + ObjectRecord::group_index, group);
                 c.esi = c.edi = this->group(group);
               }));
    // Puts the object in EBP into group 77. No test here uses slot 77, so a 77 in a result shows
    // that the request path was taken.
    this->stub(L::update_object_group, keeping(kept::none, [this](CpuState& c) {
                 const u32 object = this->t.calls().back().ebp;
                 wr8(c, object + ObjectRecord::group_index, 77);
                 put(c, L::member_group_record, this->group(77));
                 c.edi = this->group(77);
               }));
  }
  static constexpr u32 member_template(u32 m) { return data_block + MEMBER_TEMPLATE_SIZE * m; }
  static constexpr u32 type(u32 t) { return data_block + OBJECT_TYPES_OFFSET + OBJECT_TYPE_SIZE * t; }
  static constexpr u32 descriptor(u32 d) { return data_block + CLASS_DESCRIPTORS_OFFSET + CLASS_DESCRIPTOR_SIZE * d; }
  // Writes type t with the given members. Member m uses template m, whose byte 34 names descriptor
  // m, whose byte 1 holds the class code. A short list is filled up with end marks, while one of
  // TYPE_MEMBER_COUNT members has none.
  void make_type(u32 t, const std::vector<u16>& members, u8 code) {
    auto& c = this->t.c;
    for (u32 k = 0; k < TYPE_MEMBER_COUNT; ++k)
      wr16(c, type(t) + TYPE_MEMBERS_OFFSET + 2 * k, k < members.size() ? members[k] : TYPE_MEMBERS_END);
    for (const u16 m : members) {
      wr8(c, member_template(m) + 34, m);
      wr8(c, descriptor(m) + 1, code);
    }
  }
  // Slot mode: the slot at `position` of the block at `block`.
  void slot(u8 block, u8 position, u8 type_index) {
    auto& c = this->t.c;
    put(c, L::creation_block_start, block);
    // Position 5 is stored as 250, its complement in a byte. Block 120 and position 5 together
    // name slot 125.
    put(c, L::creation_position_code, static_cast<u8>(~position));
    wr8(c, L::slot_type_table + static_cast<u8>(block + position), type_index);
    put(c, L::creation_type_record, type(type_index));
    put(c, L::creation_member_index, 0);
  }
  u16 next_record = 10;
  u32 records_left = 1000;
};

TYPED_TEST_SUITE(Members, Releases);

TYPED_TEST(Members, AMemberJoinsTheSlotsGroupOrTheRequestsGroup) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->slot(120, 5, 3);
  this->run(L::create_member_object);
  const u32 o = this->record(10);
  EXPECT_EQ(c.ebp, o);
  EXPECT_EQ(rd8(c, o + ObjectRecord::kind), 4);
  const auto joins = this->calls_of(L::add_object_to_group);
  ASSERT_EQ(joins.size(), 1u);
  EXPECT_EQ(joins[0].eax & 0xFF, 9u);   // the object's 0-based index
  EXPECT_EQ(joins[0].ebx & 0xFF, 125u);  // the slot's group
  EXPECT_EQ(rd8(c, this->group(125) + 63), 4);
  EXPECT_EQ(get(c, L::member_group_record), this->group(125));

  // A request: member 0 through update_object_group, the later members into
  // its group, whatever slot the request names.
  put(c, L::creation_request_flag, 1);
  this->run(L::create_member_object);
  EXPECT_EQ(this->calls_of(L::update_object_group).size(), 1u);
  put(c, L::creation_member_index, 1);
  this->run(L::create_member_object);
  // Two records are gone by now, so member 1 takes record 12, index 11. It joins group 77 although
  // the slot variables still name 125.
  EXPECT_EQ(this->calls_of(L::add_object_to_group).back().ebx & 0xFF, 77u);
  EXPECT_EQ(this->calls_of(L::add_object_to_group).back().eax & 0xFF, 11u);
  EXPECT_EQ(rd8(c, this->group(77) + 63), 4);
  // No record: CF set, nothing joined.
  this->records_left = 0;
  const auto before = this->calls().size();
  this->run(L::create_member_object);
  EXPECT_EQ(c.cf, 1);
  // The one new call is create_object_record itself, so the routine has to return before it
  // touches a group.
  EXPECT_EQ(this->calls().size(), before + 1);
}

TYPED_TEST(Members, DirectionAndTheSideOneFlag) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 side, link;
    u16 routing;
    u8 direction;
    bool flag;
  };
  // The flag needs side 1, no linked game and a routing word of 1; the last three cases break one
  // of these conditions apiece. The word 0x100 shows that being nonzero isn't enough.
  for (const Case k : {Case{0, 0, 1, 0, false}, Case{1, 0, 1, 4, true}, Case{1, 1, 1, 4, false},
                       Case{1, 0, 0x100, 4, false}, Case{2, 0, 1, 4, false}}) {
    this->slot(0, 0, 3);
    put(c, L::creation_side, k.side);
    put(c, L::link_play_flag, k.link);
    put(c, L::task_routing_word, k.routing);
    this->run(L::create_member_object);
    // The record stub left a 4 here, so for side 0 the routine must have written the 0.
    EXPECT_EQ(rd8(c, c.ebp + 57), k.direction) << int{k.side};
    EXPECT_EQ((rd8(c, c.ebp + 111) & 0x10) != 0, k.flag) << int{k.side} << " " << int{k.link} << " " << k.routing;
  }
}

// Adds stubs for placement and class handling, while create_member_object stays real. The
// placement stub gives the point (100, 200) for whatever it is asked, so a member that stands
// elsewhere was moved by the code under test.
template <class L>
class TypeMembers : public Members<L> {
 protected:
  TypeMembers() {
    this->stub(L::compute_placement_point, keeping(kept::all & ~(kept::eax | kept::ebx), [](CpuState& c) {
                 recomp::set_ax(c, 100);
                 recomp::set_bx(c, 200);
               }));
    // Reports success: the object goes back in EBP as it came, with CF clear.
    this->stub(L::apply_member_class, keeping(kept::none, [this](CpuState& c) {
                 c.ebp = this->t.calls().back().ebp;
                 c.cf = 0;
               }));
    this->stub(L::count_side_object);
  }
  std::pair<u16, u16> position(u16 id) {
    return {rd16(this->t.c, this->record(id) + ObjectRecord::x), rd16(this->t.c, this->record(id) + ObjectRecord::y)};
  }
};

TYPED_TEST_SUITE(TypeMembers, Releases);

TYPED_TEST(TypeMembers, SlotMembersStandOnAGridAndTheSlotIsUsed) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->make_type(4, {1, 2, 3, 4, 5, 6, 7, 8}, 0);
  wr8(c, this->type(4) + 1, 0x31);
  wr8(c, this->type(4) + 72, 0x72);
  this->slot(120, 5, 4);
  put(c, L::placement_list_cursor, 0x1000);
  this->run(L::create_type_members);
  EXPECT_EQ(c.cf, 0);
  const std::pair<u16, u16> expected[] = {{100, 200}, {104, 200}, {108, 200}, {112, 200},
                                          {100, 204}, {104, 204}, {108, 204}, {112, 204}};
  // Four members to a row, 4 apart both ways: member 6 stands at x = 100 + 4 * 2 = 108 and y = 200
  // + 4 = 204.
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(this->position(10 + k), expected[k]) << k;
  EXPECT_EQ(get(c, L::placement_list_cursor), 0x1004u);  // once, for member 0
  EXPECT_EQ(this->calls_of(L::apply_member_class).size(), 8u);
  // With 255 in the table, a later pass over the slots skips this one.
  EXPECT_EQ(rd8(c, L::slot_type_table + 125), 255);
  // The position code went in as 250 and comes out as 1, so the position can't be read from it
  // afterwards. ESI gives the slot instead.
  EXPECT_EQ(get(c, L::creation_position_code), 1);
  EXPECT_EQ(c.esi, 125u);
  EXPECT_EQ(get(c, L::creation_member_index), 8);
  // Member 0's group takes the type's bytes.
  EXPECT_EQ(rd8(c, this->group(125) + 8), 0x31);
  // Byte 1 of the type goes to bytes 8 and 60 of the group record, and byte 72 goes to byte 65.
  EXPECT_EQ(rd8(c, this->group(125) + 60), 0x31);
  EXPECT_EQ(rd8(c, this->group(125) + 65), 0x72);
}

TYPED_TEST(TypeMembers, RequestMembersShareThePointAndMarkNoSlot) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->make_type(4, {1, 2, 3}, 0);
  wr8(c, this->type(4) + 1, 0x31);
  this->slot(0, 4, 4);
  put(c, L::creation_request_flag, 1);
  this->run(L::create_type_members);
  // The grid steps belong to slot mode; in a request the three members stand on the same point.
  for (u16 id = 10; id < 13; ++id) EXPECT_EQ(this->position(id), std::make_pair(u16(100), u16(200)));
  // This 4 is the type number that slot() wrote, still there because a request leaves the table
  // alone.
  EXPECT_EQ(rd8(c, L::slot_type_table + 4), 4);
  // Byte 8 becomes 255 in a request, where slot mode copies the type's byte 1. Byte 60 gets that
  // byte in both modes.
  EXPECT_EQ(rd8(c, this->group(77) + 8), 255);
  EXPECT_EQ(rd8(c, this->group(77) + 60), 0x31);
}

TYPED_TEST(TypeMembers, Classes10And14ParkTheirLaterMembers) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Types 0-5 of class 5 (type 4 of the class under test), type 6 the first
  // of class 0; the types after it read template 0, descriptor 0.
  wr8(c, this->descriptor(0) + 1, 5);
  for (u32 t = 0; t < 6; ++t) this->make_type(t, {21}, 5);
  for (const u8 code : {10, 14}) {
    this->make_type(4, {1, 2, 3}, code);
    this->make_type(6, {9}, 0);
    this->slot(0, 0, 4);
    // Starting again at record 10 makes both rounds use records 10 to 12.
    this->next_record = 10;
    this->run(L::create_type_members);
    EXPECT_EQ(this->position(10), std::make_pair(u16(100), u16(200)));
    // The later members do get records, but they are put at (10000, 10000), away from the
    // placement point, with state 62 and bit 0x20 of flags135 set.
    for (const u16 id : {11, 12}) {
      EXPECT_EQ(this->position(id), std::make_pair(u16(10000), u16(10000)));
      EXPECT_EQ(rd8(c, this->record(id) + ObjectRecord::state), 62);
      EXPECT_EQ(rd8(c, this->record(id) + ObjectRecord::kind), 4);
      EXPECT_EQ(rd8(c, this->record(id) + ObjectRecord::mode), 0);
      EXPECT_EQ(rd8(c, this->record(id) + ObjectRecord::flags135) & 0x20, 0x20);
    }
    // Bytes 4 to 7 of the slot's group record point to a type record. It is the first type of
    // class 0, here type 6, and not type 4, whose members were created.
    EXPECT_EQ(rd32(c, this->group(0) + 4), this->type(6));
  }
  // With no type of class 0 among the first 32, type record 0.
  wr8(c, this->descriptor(9) + 1, 5);
  // Type 6 has one member, which uses descriptor 9. That has just become class 5, so the search
  // for class 0 finds nothing.
  this->make_type(4, {1, 2}, 10);
  this->slot(0, 0, 4);
  this->run(L::create_type_members);
  EXPECT_EQ(rd32(c, this->group(0) + 4), this->type(0));
}

TYPED_TEST(TypeMembers, TheNameCheckAndTheMemberListsEnds) {
  using L = TypeParam;
  auto& c = this->t.c;
  // 21 members without an end mark: exactly 21.
  std::vector<u16> all(21);
  for (u32 k = 0; k < 21; ++k) all[k] = k + 1;
  this->make_type(4, all, 0);
  const char name[] = "Flamer unit";
  // sizeof counts the ending zero, so 12 bytes go into the name at byte 2 of the type.
  for (u32 k = 0; k < sizeof name; ++k) wr8(c, this->type(4) + 2 + k, name[k]);
  this->slot(0, 0, 4);
  this->run(L::create_type_members);
  EXPECT_EQ(get(c, L::creation_member_index), 21);
  std::string now;
  for (u32 k = 0; k < 12; ++k) now += static_cast<char>(rd8(c, this->type(4) + 2 + k));
  // The length 12 is given because the text has a zero inside. The six bytes of "Flamer" become
  // "Pyros" and a zero, and the rest stays in place, so a reader that stops at the zero sees just
  // "Pyros".
  EXPECT_EQ(now, std::string("Pyros\0 unit\0", 12));
  // The rewritten name doesn't match again.
  this->slot(0, 0, 4);
  // The slot had to be set up again, since the first run marked it used.
  this->run(L::create_type_members);
  // Read as a little-endian word, these are the bytes P, y, r, o, unchanged by the second run.
  EXPECT_EQ(rd32(c, this->type(4) + 2), 0x6F727950u);

  // A type whose first member word ends the list creates nothing but uses
  // the slot.
  this->make_type(5, {}, 0);
  this->slot(0, 7, 5);
  // The runs above logged calls, and the check below needs the log of this run alone.
  this->t.forget_calls();
  this->run(L::create_type_members);
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(rd8(c, L::slot_type_table + 7), 255);
  // A member that fails ends the type; the slot keeps its type.
  this->make_type(6, {1, 2, 3}, 0);
  this->slot(0, 8, 6);
  // Two members get records and the third fails. The slot is marked used at the end of a complete
  // type, which this one doesn't reach.
  this->records_left = 2;
  this->run(L::create_type_members);
  EXPECT_EQ(c.cf, 1);
  EXPECT_EQ(rd8(c, L::slot_type_table + 8), 6);
}

// Fixture for special objects in slot 122. Its type 4 has one member, with template and descriptor
// 33. Byte 34 of that descriptor is the marker 0x5A, which the tests look for in the object and in
// the queued record.
template <class L>
class SpecialObject : public Members<L> {
 protected:
  SpecialObject() {
    this->stub(L::compute_placement_point, keeping(kept::all & ~(kept::eax | kept::ebx)));
    // The rule routine is what gives the object its queued record, so a test chooses that record
    // by setting `queued`.
    this->stub(L::run_type_group_rule, keeping(kept::none, [this](CpuState& c) {
                 wr32(c, this->t.calls().back().ebp + ObjectRecord::queued_record, queued);
               }));
    this->make_type(4, {33}, 0);
    wr8(this->t.c, this->descriptor(33) + 34, 0x5A);
    this->slot(120, 2, 4);
  }
  u32 queued = 0x00930000;
};

TYPED_TEST_SUITE(SpecialObject, Releases);

TYPED_TEST(SpecialObject, KindAndStateByClassAndTheSlotsGroup) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 code, kind, state;
  };
  // The class in the slot's class table decides kind and state, and class 9 gets the same pair as
  // 6. The slot is set up anew for each case because a creation marks it used.
  for (const Case k : {Case{2, 5, 0}, Case{4, 21, 50}, Case{5, 22, 51}, Case{6, 23, 52}, Case{9, 23, 52}}) {
    this->slot(120, 2, 4);
    wr8(c, L::slot_class_table + 122, k.code);
    // A nonzero start value, so that the clearing checked below can be seen.
    put(c, L::object_pass_flag, 9);
    this->run(L::create_special_object);
    const u32 o = c.ebp;
    EXPECT_EQ(c.cf, 0);
    EXPECT_EQ(get(c, L::last_created_object), o);
    EXPECT_EQ(rd8(c, o + ObjectRecord::kind), k.kind) << int{k.code};
    EXPECT_EQ(rd8(c, o + ObjectRecord::state), k.state);
    EXPECT_EQ(rd8(c, o + ObjectRecord::mode), k.code);
    EXPECT_EQ(rd8(c, o + 157), k.code);
    EXPECT_EQ(rd8(c, L::slot_type_table + 122), 255);
    EXPECT_EQ(rd8(c, o + ObjectRecord::group_index), 122);
    EXPECT_EQ(rd8(c, this->group(122) + 63), 4);
    EXPECT_EQ(get(c, L::current_class_descriptor), this->descriptor(33));
    EXPECT_EQ(get(c, L::object_pass_flag), 0u);
    EXPECT_EQ(get(c, L::pointer_target_byte), 255);
    // Byte 34 of the descriptor goes to byte 32 of the queued record.
    EXPECT_EQ(rd8(c, this->queued + 32), 0x5A);  // the queued record filled
    EXPECT_EQ(this->calls_of(L::run_type_group_rule).back().esi, this->member_template(33));
  }
}

TYPED_TEST(SpecialObject, RequestsMissingQueuedRecordsAndNoFreeRecord) {
  using L = TypeParam;
  auto& c = this->t.c;
  // A request with block start 0: the slot is the position, used as well.
  this->slot(0, 9, 4);
  put(c, L::creation_request_flag, 1);
  // This value means that the object has no queued record. Used as an address, it would be the
  // last byte of the guest's 32-bit space, so the last 64 bytes are filled with 0xAA and must
  // still hold it after the run.
  this->queued = 0xFFFFFFFF;
  recomp::fill_guest(c, 0xFFFFFFC0u, 0xAA, 64);
  // The Windows release fills a default record instead. It is zeroed first, so a 0x5A found there
  // comes from this run.
  if constexpr (!L::is_dos) recomp::fill_guest(c, L::default_queued_record, 0, QUEUED_RECORD_SIZE);
  this->run(L::create_special_object);
  EXPECT_EQ(this->calls_of(L::update_object_group).size(), 1u);
  // A special object uses up its slot in a request too, while a request for type members leaves
  // the slot table alone.
  EXPECT_EQ(rd8(c, L::slot_type_table + 9), 255);
  EXPECT_EQ(rd8(c, c.ebp + 117), 0x5A);  // the object's bytes, in any case
  for (u32 k = 0; k < 64; ++k) EXPECT_EQ(rd8(c, 0xFFFFFFC0u + k), 0xAA);
  if constexpr (!L::is_dos) {
    EXPECT_EQ(rd8(c, L::default_queued_record + 32), 0x5A);
  }

  // No free record: CF set, the slot used all the same, the last object
  // unchanged.
  const u32 last = get(c, L::last_created_object);
  this->records_left = 0;
  this->slot(0, 10, 4);
  this->run(L::create_special_object);
  EXPECT_EQ(c.cf, 1);
  // This differs from create_type_members, where a failure leaves the type in the slot.
  EXPECT_EQ(rd8(c, L::slot_type_table + 10), 255);
  EXPECT_EQ(get(c, L::last_created_object), last);
}

TYPED_TEST(SpecialObject, WindowsFixedListsMoveOnPerSpecialObject) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::placement_list_cursor, 0x2000);
  if constexpr (!L::is_dos) put(c, L::fixed_placement_flag, 1);
  this->run(L::create_special_object);
  // One list entry is 4 bytes, so the cursor goes from 0x2000 to 0x2004 when the fixed lists are
  // on. The DOS run has no such flag and leaves the cursor alone.
  EXPECT_EQ(get(c, L::placement_list_cursor), L::is_dos ? 0x2000u : 0x2004u);
}

// The objects of one slot, and the type a slot or request selects.
template <class L>
class SlotObjects : public Members<L> {
 protected:
  // Both creation routines are stubs, so the call log tells which one was chosen. The special one
  // fails when its result is the address just past record 240, the end of the object table.
  SlotObjects() {
    this->stub(L::create_type_members, keeping(kept::none, [](CpuState& c) { c.cf = 0; }));
    this->stub(L::create_special_object, keeping(kept::none, [this](CpuState& c) {
                 c.ebp = special_result;
                 c.cf = special_result == this->record(240) + OBJECT_RECORD_SIZE;
               }));
  }
  u32 special_result = 0;
};

TYPED_TEST_SUITE(SlotObjects, Releases);

TYPED_TEST(SlotObjects, SlotModeSelectsByClassAndPosition) {
  using L = TypeParam;
  auto& c = this->t.c;
  wr8(c, L::slot_type_table + 125, 3);
  for (const u8 code : {0, 2, 4, 5, 6, 7}) {
    this->t.forget_calls();
    wr8(c, L::slot_class_table + 125, code);
    put(c, L::creation_block_start, 120);
    this->special_result = this->record(7);
    wr8(c, this->record(7) + 165, 9);
    c.esi = 125;
    c.ecx = 115;  // the side pass's count when slot 125 comes up
    this->run(L::create_slot_objects);
    // Classes 2, 4, 5 and 6 lead to a special object, while 0 and 7 lead to type members.
    const bool special = code == 2 || code == 4 || code == 5 || code == 6;
    EXPECT_EQ(this->calls(), this->addresses({special ? L::create_special_object : L::create_type_members}));
    EXPECT_EQ(get(c, L::creation_slot_index), 125u);
    // With 115 slots left in a block of 120 the position is 5, and its complement is 250.
    EXPECT_EQ(get(c, L::creation_position_code), 250);
    EXPECT_EQ(get(c, L::creation_member_index), 0);
    EXPECT_EQ(get(c, L::creation_type_record), data_block + OBJECT_TYPES_OFFSET + 3 * OBJECT_TYPE_SIZE);
    // Byte 165 is cleared in the object that a special creation returns. Type members leave record
    // 7 alone, so it keeps its 9.
    EXPECT_EQ(rd8(c, this->record(7) + 165), special ? 0 : 9);
  }
  // A failed special creation writes nothing past the table.
  wr8(c, L::slot_class_table + 125, 2);
  this->special_result = this->record(240) + OBJECT_RECORD_SIZE;
  wr8(c, this->special_result + 165, 9);
  c.esi = 125;
  c.ecx = 115;
  this->run(L::create_slot_objects);
  EXPECT_EQ(c.cf, 1);
  // After a failure EBP points behind the last record, so clearing byte 165 without looking at CF
  // would write outside the table.
  EXPECT_EQ(rd8(c, this->special_result + 165), 9);
  // In a linked game of three or four the blocks are 60 slots.
  put(c, L::link_play_flag, 1);
  put(c, L::player_count, 3);
  wr8(c, L::slot_class_table + 125, 0);
  c.ecx = 55;
  this->run(L::create_slot_objects);
  // 60 - 55 is position 5 again, hence the same 250. Taken against a block of 120, a count of 55
  // would mean position 65.
  EXPECT_EQ(get(c, L::creation_position_code), 250);
}

TYPED_TEST(SlotObjects, RequestsSelectByTypeAndTheSpecialFlag) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::creation_request_flag, 1);
  put(c, L::creation_block_start, 0);
  wr8(c, L::slot_class_table + 7, 2);  // a special class, but no special flag
  // The type number is AL alone: the 0xAB above it must not reach the record address. It serves as
  // the position too, and the complement of 7 is 248.
  c.eax = 0xAB07;
  c.esi = 0;
  this->run(L::create_slot_objects);
  EXPECT_EQ(this->calls(), this->addresses({L::create_type_members}));
  EXPECT_EQ(get(c, L::creation_position_code), 248);
  EXPECT_EQ(get(c, L::creation_type_record), data_block + OBJECT_TYPES_OFFSET + 7 * OBJECT_TYPE_SIZE);
  // With the special flag the class isn't looked at.
  this->t.forget_calls();
  put(c, L::creation_special_flag, 1);
  wr8(c, L::slot_class_table + 7, 0);
  c.eax = 7;
  this->special_result = this->record(3);
  this->run(L::create_slot_objects);
  EXPECT_EQ(this->calls(), this->addresses({L::create_special_object}));
}

// The starting objects: what each side pass hands to the slot range.
struct SidePass {
  // first and count are ESI and ECX at the call. The other fields are guest variables that have to
  // be set for the side before its slots are run.
  u32 first, count;
  u8 side, block_start;
  u16 base_x, base_y;
  u32 cursor, object, dword;
  bool operator==(const SidePass&) const = default;
};

template <class L>
class StartingObjects : public Members<L> {
 protected:
  // The stub logs a pass and creates nothing, so the slot tables show just what
  // create_starting_objects itself wrote.
  StartingObjects() {
    auto& c = this->t.c;
    this->stub(L::create_slot_range_objects, keeping(kept::none, [this](CpuState& c) {
                 const auto& in = this->t.calls().back();
                 passes.push_back({in.esi, in.ecx, get(c, L::creation_side), get(c, L::creation_block_start),
                                   get(c, L::side_base_point_x), get(c, L::side_base_point_y),
                                   get(c, L::placement_list_cursor), get(c, L::start_pass_object),
                                   get(c, L::start_pass_dword)});
               }));
    put(c, L::current_level_number, 3);
    for (u32 side = 0; side < 4; ++side) {
      // Level 3 selects the pointer at byte 12 of a side's table, at 4 bytes per level.
      wr32(c, L::side_placement_list_tables + L::side_placement_list_stride * side + 12, list(side));
      // Home points are kept side 1, side 0, side 2, side 3.
      const u32 entry = side == 0 ? 1 : side == 1 ? 0 : side;
      // The sides get different points, such as (300, 3000) for side 2, so that a mix-up of
      // entries shows.
      wr16(c, L::side_home_points + 4 * entry, 100 * (side + 1));
      wr16(c, L::side_home_points + 4 * entry + 2, 1000 * (side + 1));
    }
    for (u32 k = 0; k < 60; ++k) {
      wr8(c, L::slot_type_table + k, k);
      wr8(c, L::slot_class_table + k, 100 + k);
    }
    // Nonzero at the start, while pass() expects 0, so the routine has to clear it.
    put(c, L::start_pass_dword, 9);
  }
  static constexpr u32 list(u32 side) { return 0x00940000 + 0x100 * side; }
  // The expected pass for a side. The cursor starts one 4-byte entry before the side's list, so
  // that a single step brings it to the first entry.
  SidePass pass(u8 side, u32 first, u32 count, u16 id) {
    const u16 x = 100 * (side + 1), y = 1000 * (side + 1);
    return {first, count, side, static_cast<u8>(first), x, y, list(side) - 4, this->record(id), 0};
  }
  std::vector<SidePass> passes;
};

TYPED_TEST_SUITE(StartingObjects, Releases);

TYPED_TEST(StartingObjects, TwoBlocksAloneOrForTwoPlayers) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u8 link : {0, 1}) {
    this->passes.clear();
    put(c, L::link_play_flag, link);
    put(c, L::player_count, link ? 2 : 4);  // alone, the player count doesn't matter
    this->run(L::create_starting_objects);
    // Each side has a block of 120 slots, and the passes name records 1 and 2 as their objects.
    EXPECT_EQ(this->passes, (std::vector<SidePass>{this->pass(0, 0, 120, 1), this->pass(1, 120, 120, 2)}));
    EXPECT_EQ(get(c, L::link_phase), 2);
    EXPECT_EQ(get(c, L::start_pass_byte_a), 1);
    EXPECT_EQ(get(c, L::start_pass_byte_b), 1);
    EXPECT_EQ(rd8(c, L::slot_type_table + 60), 0);  // nothing copied
  }
}

TYPED_TEST(StartingObjects, ThreeAndFourLinkedPlayersCopySideZerosSlots) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::link_play_flag, 1);
  for (const u16 players : {3, 4}) {
    this->passes.clear();
    put(c, L::player_count, players);
    this->run(L::create_starting_objects);
    // The blocks shrink to 60 slots. Sides 0 and 1 have records 1 and 2, sides 2 and 3 have 121
    // and 122.
    std::vector<SidePass> expected{this->pass(0, 0, 60, 1), this->pass(1, 60, 60, 2), this->pass(2, 120, 60, 121)};
    if (players == 4) expected.push_back(this->pass(3, 180, 60, 122));
    EXPECT_EQ(this->passes, expected);
    for (u32 k = 0; k < 60; ++k) {
      EXPECT_EQ(rd8(c, L::slot_type_table + 60 + k), k);
      // The block at 180 is filled for three players as well, although no pass runs over it then.
      EXPECT_EQ(rd8(c, L::slot_type_table + 180 + k), k);
      EXPECT_EQ(rd8(c, L::slot_class_table + 180 + k), 100 + k);
    }
  }
  if constexpr (!L::is_dos) {
    // The fixed set-up: fixed lists, base (0, 0), no copies.
    put(c, L::fixed_placement_flag, 1);
    wr8(c, L::slot_type_table + 60, 200);
    this->passes.clear();
    this->run(L::create_starting_objects);
    ASSERT_EQ(this->passes.size(), 4u);
    // The fixed lists are 48 bytes apart and the cursor again starts 4 bytes early, so side 2 gets
    // offset 2 * 48 - 4 = 92.
    EXPECT_EQ(this->passes[2].cursor, L::fixed_placement_lists + 2 * 48 - 4);
    EXPECT_EQ(this->passes[2].base_x, 0);
    // A copy would have put slot 0's type, which is 0, over this 200.
    EXPECT_EQ(rd8(c, L::slot_type_table + 60), 200);
  }
}

TYPED_TEST(Members, TheSlotRangeSkipsEmptySlots) {
  using L = TypeParam;
  auto& c = this->t.c;
  std::vector<std::pair<u32, u32>> slots;
  // The stub keeps no registers, so the loop over the slots has to save its slot number and count
  // around the call.
  this->stub(L::create_slot_objects, keeping(kept::none, [&](CpuState& c) {
               const auto& in = this->t.calls().back();
               slots.emplace_back(in.esi, in.ecx);
               EXPECT_EQ(get(c, L::creation_request_flag), 0);
               EXPECT_EQ(get(c, L::creation_special_flag), 0);
             }));
  recomp::fill_guest(c, L::slot_type_table + 120, 255, 120);
  wr8(c, L::slot_type_table + 121, 4);
  wr8(c, L::slot_type_table + 239, 5);
  put(c, L::lettered_placement_count, 5);
  // A flag left over from a request must be cleared before the first slot is created; the stub
  // checks that at its calls.
  put(c, L::creation_request_flag, 1);
  c.esi = 120;
  c.ecx = 120;
  this->run(L::create_slot_range_objects);
  // ECX counts the slots left, the current one included: 120 - 1 = 119 at slot 121, and 1 at slot
  // 239, the last of the block.
  EXPECT_EQ(slots, (std::vector<std::pair<u32, u32>>{{121, 119}, {239, 1}}));
  EXPECT_EQ(get(c, L::lettered_placement_count), 0u);
  EXPECT_EQ(c.esi, 240u);
  EXPECT_EQ(c.ecx, 0u);
}

}  // namespace
}  // namespace kolv
