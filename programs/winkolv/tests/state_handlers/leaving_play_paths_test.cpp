// The removal's map-item reset needs both +135 bit 4 and the item's +18;
// the claim release keeps every register; the short DOS path marks the
// removal around the group bookkeeping.
#include <gtest/gtest.h>

#include "handler_world.h"

namespace kolv::testing {
namespace {

// An object in play that refers to map item 199, the last of the 200 records, with the routines
// around the removal stubbed out. Bit 3 of +49 is left clear, so the object holds no claim unless
// a test sets it.
template <class L>
class HandlersPathsLeavingPlay : public HandlerWorld<L> {
 public:
  static constexpr u32 item(u32 i) { return L::map_item_records + 40 * i; }
  HandlersPathsLeavingPlay() {
    for (recomp::Routine r : {L::apply_object_queued_record, L::remove_object_from_play})
      this->stub(r, {.body = {}, .kept = kept_registers::edi | kept_registers::ebp});
    // These keep no register, so the removal has to restore the object's address itself before its
    // next call.
    for (recomp::Routine r : {L::update_object_waypoint_counter, L::release_object_paths,
                              L::sync_object_group_and_ai_records})
      this->stub(r, {.body = {}, .kept = kept_registers::none});
    this->set_byte(this->object + 49, 4);
    this->set_byte(this->object + 48, 12);
    this->set_dword(this->object + 40, 8324);
    this->set_byte(this->object + 54, 199);
  }
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(HandlersPathsLeavingPlay, Releases);

TYPED_TEST(HandlersPathsLeavingPlay, TheItemsPlaceIsResetOnlyWithBothFlags) {
  using L = TypeParam;
  struct Case {
    u8 flags135, item18, item34_after;
  };
  // 0xEF is every bit of +135 except bit 4, so the item's +34 keeps its 7. A +18 of 0x80 shows
  // that any nonzero value counts, not just bit 0.
  for (const Case& k : {Case{0x10, 1, 255}, Case{0x10, 0, 7}, Case{0xEF, 1, 7}, Case{0x10, 0x80, 255}}) {
    SCOPED_TRACE(::testing::Message() << int(k.flags135) << " " << int(k.item18));
    TestFixture t;
    t.set_byte(t.object + 135, k.flags135);
    t.set_byte(t.item(199) + 18, k.item18);
    t.set_byte(t.item(199) + 34, 7);
    t.t.c.edi = t.object;
    t.t.c.ebp = t.object;
    t.run(L::step_object_orders);
    EXPECT_EQ(t.byte(t.item(199) + 34), k.item34_after);
    EXPECT_EQ(t.byte(t.item(198) + 34), 0) << "the record before stays";
  }
}

// A mode-2 object in a fixed area without a queued record: the DOS copy
// writes nowhere, the Windows copy marks the empty record.
TYPED_TEST(HandlersPathsLeavingPlay, AFixedAreaWithoutAQueuedRecord) {
  using L = TypeParam;
  // Both values stand for no record. Used as a pointer, 0 would put the write at address 8, and
  // 0xFFFFFFFF wraps round to address 7.
  for (u32 none : {0u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(none);
    TestFixture t;
    t.set_word(L::fixed_area_corners, 1000);
    t.set_word(L::fixed_area_corners + 2, 1000);
    t.set_byte(t.object + 121, 2);
    t.set_word(t.object + 44, 1050);
    t.set_word(t.object + 46, 1050);
    t.set_dword(t.object + 8, none);
    // A marker at the address a careless write would reach; it must still be there after the run.
    t.set_dword(none + 8, 0x12345678);
    // Cleared first, so that the 0xFFFF expected below can only come from this run.
    if constexpr (!L::is_dos) t.set_word(L::empty_queued_record + 8, 0);
    t.t.c.edi = t.object;
    t.t.c.ebp = t.object;
    t.run(L::step_object_orders);
    EXPECT_EQ(t.dword(none + 8), 0x12345678u);
    if constexpr (!L::is_dos) {
      EXPECT_EQ(t.word(L::empty_queued_record + 8), 0xFFFF);
    }
    EXPECT_EQ(t.count(L::apply_object_queued_record), 1u);
  }
}

TYPED_TEST(HandlersPathsLeavingPlay, TheClaimReleaseKeepsEveryRegister) {
  using L = TypeParam;
  // 0x0C is in play with a claim, 0x04 is in play without one. Only the first may clear +91 and
  // take bit 0 off the item's +13, turning 0xFF into 0xFE.
  for (u8 flags : {0x0C, 0x04}) {
    SCOPED_TRACE(int(flags));
    TestFixture t;
    t.set_byte(t.object + 49, flags);
    t.set_byte(t.object + 91, 5);
    t.set_byte(t.item(199) + 13, 0xFF);
    CpuState& c = t.t.c;
    c.eax = 0xA0A0A0A0;
    c.ebx = 0xB0B0B0B0;
    c.ecx = 0xC0C0C0C0;
    c.edx = 0xD0D0D0D0;
    c.esi = 0x50505050;
    c.edi = t.object;
    // The routine finds the object through EDI, so EBP holds a value that is no object and must
    // come back unchanged like the rest.
    c.ebp = 0x7E7E7E7E;
    const CpuState before = c;
    t.run(L::release_object_map_item_claim);
    t.expect_registers_kept(before);
    const bool claimed = flags & 8;
    EXPECT_EQ(t.byte(t.object + 49), 0x04);
    EXPECT_EQ(t.byte(t.object + 91), claimed ? 0 : 5);
    EXPECT_EQ(t.byte(t.item(199) + 13), claimed ? 0xFE : 0xFF);
  }
}

TEST(HandlersPathsRemoveObjectNow, TheRemovalFlagIsSetOnlyAroundTheGroupBookkeeping) {
  HandlerWorld<Dos> t;
  // The starting values are the opposite of what is expected, so a stub that is never called fails
  // the test too.
  u32 during_sync = 0, during_paths = 0xFF;
  for (recomp::Routine r : {Dos::release_object_map_item_claim, Dos::remove_object_from_play}) t.stub(r);
  t.stub(Dos::release_object_paths,
         {.body = [&during_paths](CpuState& c) { during_paths = get(c, Dos::object_removal_in_progress); }});
  t.stub(Dos::sync_object_group_and_ai_records,
         {.body = [&during_sync](CpuState& c) { during_sync = get(c, Dos::object_removal_in_progress); }});
  t.t.c.ebp = t.object;
  t.run(Dos::remove_object_now);
  // The short path releases the paths before the group bookkeeping, so the flag is not yet set at
  // that point.
  EXPECT_EQ(during_paths, 0u);
  EXPECT_EQ(during_sync, 1u);
  EXPECT_EQ(t.get(Dos::object_removal_in_progress), 0);
}

}  // namespace
}  // namespace kolv::testing
