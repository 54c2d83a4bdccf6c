/*
 * Checks both directions of a target reference: turning the two words of a queued record into a
 * position, and making the tag and value for a chosen object. Two special tags mean an object or a
 * group, with the value as a byte offset into its table; other tags are plain x coordinates with
 * the value as y. Carry tells the two apart, clear for a reference and set for a point. For the
 * first direction a test links a queued record to an object, runs the routine with that object in
 * EBP and reads the position from CX and DX.
 */
#include "object_actions/group_record.h"
#include "object_orders/target_references.h"
#include "object_orders_fixture.h"

namespace kolv {
namespace {

using testing::OrdersScene;

template <class L>
class TargetReferences : public OrdersScene<L> {
 protected:
  static constexpr u32 queued = 0x200000;  // a queued record in free guest memory
  // The object holds only the guest address of its queued record, so that link has to be written
  // as well as the two words.
  void name_target(u16 id, u16 tag, u16 value, u32 queued_record = queued) {
    this->set_dword(this->record(id) + ObjectRecord::queued_record, queued_record);
    this->set_word(queued_record + QueuedRecord::target_tag, tag);
    this->set_word(queued_record + QueuedRecord::target_value, value);
  }
  void resolve(u16 id) {
    this->t.c.ebp = this->record(id);
    this->run(L::resolve_target_reference_position);
  }
};

TYPED_TEST_SUITE(TargetReferences, Releases);

TYPED_TEST(TargetReferences, AnyOtherTagIsAPoint) {
  auto& c = this->t.c;
  // no_target_object, 0 and 0xFFFF get no special treatment: they come back in CX like an ordinary
  // x of 2047.
  for (const u16 tag : {no_target_object, u16{0}, u16{2047}, u16{0xFFFF}}) {
    this->name_target(1, tag, 612);
    c.eax = 0x11112222;
    this->resolve(1);
    EXPECT_EQ(c.cf, 1) << tag;
    EXPECT_EQ(recomp::cx(c), tag);
    EXPECT_EQ(recomp::dx(c), 612);
    EXPECT_EQ(c.edi, this->queued);
    EXPECT_EQ(c.eax, 0x11112222u);
  }
}

TYPED_TEST(TargetReferences, ObjectAndGroupTagsGiveThePositionOfTheirObject) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->place_object(1, 0, 300, 400);
  // Offset 0 is the first record, id 1, so a value of 0 is a valid target and not a missing one.
  this->name_target(2, object_reference_tag, 0);
  this->resolve(2);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.esi, this->record(1));
  EXPECT_EQ(recomp::cx(c), 300);
  EXPECT_EQ(recomp::dx(c), 400);

  // Group 0 led by the object of index 5 (id 6); group 3 by index 0.
  this->place_object(6, 1, 50, 60);
  this->set_byte(this->group(0) + GroupRecord::first_member, 5);
  this->name_target(2, group_reference_tag, 0);
  this->resolve(2);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.esi, this->record(6));
  EXPECT_EQ(recomp::cx(c), 50);
  EXPECT_EQ(recomp::dx(c), 60);
  // AX holds the byte offset of the leader, its index 5 times the record size.
  EXPECT_EQ(recomp::ax(c), 5 * OBJECT_RECORD_SIZE);

  // Index 0 is a real leader as well, and leads to the start of the object table.
  this->set_byte(this->group(3) + GroupRecord::first_member, 0);
  this->name_target(2, group_reference_tag, 3 * GROUP_RECORD_SIZE);
  this->resolve(2);
  EXPECT_EQ(c.esi, L::object_table);
  EXPECT_EQ(recomp::cx(c), 300);
}

TYPED_TEST(TargetReferences, AGroupWithoutLeaderGivesTheWordsOfItsFirstSlots) {
  auto& c = this->t.c;
  const u32 g = this->group(7);
  // A missing leader is not reported as a failure: carry stays clear, ESI points into the group
  // record and the words at offsets 21 and 23 come back as if they were a position. AL still holds
  // empty_member.
  this->set_byte(g + GroupRecord::first_member, empty_member);
  // Stored low byte first, the two words are the member bytes 2, 3, 4 and 5.
  this->set_word(g + 21, 0x0302);
  this->set_word(g + 23, 0x0504);
  this->name_target(1, group_reference_tag, 7 * GROUP_RECORD_SIZE);
  this->resolve(1);
  EXPECT_EQ(c.cf, 0);
  EXPECT_EQ(c.esi, g + 21);
  EXPECT_EQ(recomp::cx(c), 0x0302);
  EXPECT_EQ(recomp::dx(c), 0x0504);
  EXPECT_EQ(recomp::al(c), empty_member);
}

TEST(TargetReferencesWin, NoQueuedRecordReadsTheScratchRecord) {
  testing::OrdersScene<Win> s;
  // Both 0 and 0xFFFFFFFF count as no record, and the scratch record is read in their place.
  for (const u32 none : {0u, 0xFFFFFFFFu}) {
    s.set_dword(s.record(1) + ObjectRecord::queued_record, none);
    s.set_word(Win::scratch_queued_record + QueuedRecord::target_tag, 77);
    s.set_word(Win::scratch_queued_record + QueuedRecord::target_value, 88);
    s.t.c.ebp = s.record(1);
    s.run(Win::resolve_target_reference_position);
    EXPECT_EQ(s.t.c.edi, Win::scratch_queued_record);
    EXPECT_EQ(recomp::cx(s.t.c), 77);
    EXPECT_EQ(recomp::dx(s.t.c), 88);
  }
}

TEST(TargetReferencesDos, NoQueuedRecordReadsTheLowestGuestBytes) {
  testing::OrdersScene<Dos> s;
  // In this release 0 is followed like any other address: EDI becomes 0 and the fields are read at
  // their bare offsets in guest memory.
  s.set_dword(s.record(1) + ObjectRecord::queued_record, 0);
  s.set_word(QueuedRecord::target_tag, 9);
  s.set_word(QueuedRecord::target_value, 10);
  s.t.c.ebp = s.record(1);
  s.run(Dos::resolve_target_reference_position);
  EXPECT_EQ(s.t.c.edi, 0u);
  EXPECT_EQ(recomp::cx(s.t.c), 9);
  EXPECT_EQ(recomp::dx(s.t.c), 10);
  EXPECT_EQ(s.t.c.cf, 1);
}

TYPED_TEST(TargetReferences, ValueWordOfAGroupedOrSingleTarget) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u8 link, group;
    u16 tag, value;
  };
  // A follower, a leader, no group, and a link without a group.
  const Case cases[] = {{3, 9, group_reference_tag, 9 * GROUP_RECORD_SIZE},
                        {255, 0, group_reference_tag, 0},
                        {0, 4, object_reference_tag, 6 * OBJECT_RECORD_SIZE},
                        {1, 255, group_reference_tag, 255 * GROUP_RECORD_SIZE}};
  for (const Case& k : cases) {
    this->join(7, k.group, k.link);
    // Preset to the group tag, so that the case with link 0 shows the routine storing the object
    // tag.
    this->put(L::order_target_tag, group_reference_tag);
    c.esi = this->record(7);
    c.eax = 0xAAAA0000;
    this->run(L::make_target_reference_value);
    EXPECT_EQ(this->get(L::order_target_tag), k.tag) << int(k.link);
    EXPECT_EQ(recomp::ax(c), k.value) << int(k.link);
    EXPECT_EQ(c.esi, this->record(7));
  }
}

}  // namespace
}  // namespace kolv
