/*
 * Takes objects out of play through the order step, its register-saving form and the shorter DOS
 * routine, and checks the helpers these use. The neighbouring routines are stubs that record their
 * calls and registers, while the claim release, the area test and the structure update run for
 * real. An object must have bit 2 of +49 set for the step to do anything. The removal flag is
 * raised only for the group bookkeeping, so its stub samples it during the call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "handler_world.h"

namespace kolv::testing {
namespace {

template <class L>
class LeavingPlay : public HandlerWorld<L> {
 public:
  static constexpr u32 record = L::queued_record_table + 44 * 9;
  // A free guest address that stands in for the structure a kind-36 object points to through +40.
  static constexpr u32 structure = 0x00E00000;
  static constexpr u32 item(u32 i) { return L::map_item_records + 40 * i; }

  LeavingPlay() {
    // Each keeps what its callers rely on: the removals leave EDI and EBP
    // on the object.
    for (recomp::Routine r : {L::apply_object_queued_record, L::remove_object_from_play})
      this->stub(r, {.body = {}, .kept = kept_registers::edi | kept_registers::ebp});
    for (recomp::Routine r : {L::update_object_waypoint_counter, L::release_object_paths})
      this->stub(r, {.body = {}, .kept = kept_registers::none});
    this->stub(L::remove_group_members_from_play, {.body = {}, .kept = kept_registers::all & ~kept_registers::edx &
                                                                       ~kept_registers::esi});
    // The flag is back to 0 when the step returns, so its value has to be taken from inside the
    // call.
    this->stub(L::sync_object_group_and_ai_records, {.body = [this](CpuState& c) {
                                                       removal_flag_in_sync = get(c, L::object_removal_in_progress);
                                                     },
                                                     .kept = kept_registers::none});
    // By default the object is in play on side 3, of kind 12, with a queued record. The 8324 in
    // +40 is the value that means no structure is linked.
    this->set_byte(this->object + 49, 4 | 3);
    this->set_byte(this->object + 48, 12);
    this->set_dword(this->object + 8, record);
    this->set_dword(this->object + 40, 8324);
  }
  // The step is entered with the object in both EDI and EBP, and EBP must still hold it
  // afterwards.
  void leave() {
    this->t.c.edi = this->object;
    this->t.c.ebp = this->object;
    this->run(L::step_object_orders);
    EXPECT_EQ(this->t.c.ebp, this->object);
  }
  // The fixed areas: corners (x, y) of the four.
  void areas(std::initializer_list<std::pair<u16, u16>> corners) {
    u32 i = 0;
    for (auto [x, y] : corners) {
      // A corner is two words, x and then y. A list shorter than four leaves the remaining corners
      // as they were.
      this->set_word(L::fixed_area_corners + 4 * i, x);
      this->set_word(L::fixed_area_corners + 4 * i + 2, y);
      ++i;
    }
  }
  // Passes x in AX and y in BX and returns CF. The upper halves are filled so that a comparison of
  // the full registers would go wrong, and the checks show that the routine changes no general
  // register it was given.
  bool in_area(u16 x, u16 y) {
    this->t.c.eax = 0xAAAA0000u | x;
    this->t.c.ebx = 0xBBBB0000u | y;
    this->t.c.ecx = 0xCCCC;
    this->t.c.edx = 0xDDDD;
    this->t.c.esi = 0x5555;
    this->t.c.edi = 0x7777;
    this->run(L::point_in_fixed_area);
    EXPECT_EQ(this->t.c.eax, 0xAAAA0000u | x);
    EXPECT_EQ(this->t.c.ebx, 0xBBBB0000u | y);
    EXPECT_EQ(this->t.c.ecx, 0xCCCCu);
    EXPECT_EQ(this->t.c.edx, 0xDDDDu);
    EXPECT_EQ(this->t.c.esi, 0x5555u);
    EXPECT_EQ(this->t.c.edi, 0x7777u);
    return this->t.c.cf;
  }
  u32 removal_flag_in_sync = 0;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(LeavingPlay, Releases);

TYPED_TEST(LeavingPlay, TheStepsOfTheRemovalInOrder) {
  using L = TypeParam;
  this->leave();
  EXPECT_EQ(this->calls(),
            (std::vector<u32>{L::apply_object_queued_record.address, L::remove_object_from_play.address,
                              L::update_object_waypoint_counter.address, L::sync_object_group_and_ai_records.address,
                              L::release_object_paths.address}));
  for (const auto& call : this->t.calls()) {
    // The path release takes the object in EBP, the other routines in EDI. It comes right after
    // the bookkeeping, which keeps no register, so the step must have restored EBP by then.
    if (call.address == L::release_object_paths.address) {
      EXPECT_EQ(call.ebp, this->object);
    } else {
      EXPECT_EQ(call.edi, this->object) << std::hex << call.address;
    }
  }
  EXPECT_EQ(this->calls_of(L::update_object_waypoint_counter)[0].ebp, this->object);
  EXPECT_EQ(this->removal_flag_in_sync, 1u);
  EXPECT_EQ(this->get(L::object_removal_in_progress), 0);
}

TYPED_TEST(LeavingPlay, TheRegisterSavingFormKeepsEveryRegister) {
  using L = TypeParam;
  this->t.c.eax = 0xA1;
  this->t.c.ebx = 0xB1;
  this->t.c.ecx = 0xC1;
  this->t.c.edx = 0xD1;
  this->t.c.esi = 0xE1;
  // EDI holds no object here: this form takes it from EBP, passes it on in EDI and puts the old
  // EDI back.
  this->t.c.edi = 0xF1;
  this->t.c.ebp = this->object;
  this->run(L::step_object_orders_saving_registers);
  EXPECT_EQ(this->calls_of(L::apply_object_queued_record).at(0).edi, this->object);
  EXPECT_EQ(this->calls().size(), 5u);
  EXPECT_EQ(this->t.c.eax, 0xA1u);
  EXPECT_EQ(this->t.c.ebx, 0xB1u);
  EXPECT_EQ(this->t.c.ecx, 0xC1u);
  EXPECT_EQ(this->t.c.edx, 0xD1u);
  EXPECT_EQ(this->t.c.esi, 0xE1u);
  EXPECT_EQ(this->t.c.edi, 0xF1u);
  EXPECT_EQ(this->t.c.ebp, this->object);
}

TYPED_TEST(LeavingPlay, AnObjectOutOfPlayIsLeftAlone) {
  // Bit 2 is clear but the claim bit 3 is set, which shows that the in-play test comes before the
  // claim is released.
  this->set_byte(this->object + 49, 3 | 8);
  this->leave();
  EXPECT_TRUE(this->calls().empty());
  EXPECT_EQ(this->byte(this->object + 49), 3 | 8);
}

TYPED_TEST(LeavingPlay, TheClaimOnAMapItemIsDropped) {
  using L = TypeParam;
  this->set_byte(this->object + 49, 4 | 8);
  this->set_byte(this->object + 54, 17);
  this->set_byte(this->object + 91, 3);
  this->set_byte(this->item(17) + 13, 0x31);
  this->set_byte(this->item(17) + 18, 1);
  this->set_byte(this->object + 135, 0x10);
  this->leave();
  // Bit 3, the claim, is gone. Bit 2 stays only because the routine that removes the object is a
  // stub here.
  EXPECT_EQ(this->byte(this->object + 49), 4);
  EXPECT_EQ(this->byte(this->object + 91), 0);
  // Only bit 0 of the item's +13 belongs to the claim: 0x31 becomes 0x30.
  EXPECT_EQ(this->byte(this->item(17) + 13), 0x30);
  EXPECT_EQ(this->byte(this->item(17) + 34), 255);
  // Without a claim nothing changes.
  this->set_byte(this->object + 91, 3);
  this->t.c.edi = this->object;
  this->run(L::release_object_map_item_claim);
  EXPECT_EQ(this->byte(this->object + 91), 3);
}

TYPED_TEST(LeavingPlay, GroupMembersGoWithKinds32And59) {
  using L = TypeParam;
  // Kind 31 is the neighbour that must not trigger the walk over the members.
  for (auto [kind, walked] : {std::pair<u8, bool>{32, true}, {59, true}, {31, false}}) {
    TestFixture t;
    t.set_byte(t.object + 48, kind);
    t.leave();
    EXPECT_EQ(t.calls_of(L::remove_group_members_from_play).size(), walked ? 1u : 0u);
  }
}

TYPED_TEST(LeavingPlay, TheStructureLinkOfKind36) {
  struct Case {
    u32 pointer;
    u8 flags135, flags111;
    u8 s6, s15, s17, s25, s55;
  };
  // Bit 6 of +135 selects the half of the structure to release. Clear, it takes bit 3 off +6 and
  // zeroes +55; set, it takes bit 3 off +15 and zeroes +17 and +25. Bit 4 of +111 takes bit 2 off
  // the same flag byte as well, so 0xFF becomes 0xF3 instead of 0xF7. The first row has no
  // structure and must change nothing.
  const Case cases[] = {
      {8324, 0x40, 0x10, 0xFF, 0xFF, 0x11, 0x11, 0x11},
      {TestFixture::structure, 0x00, 0x00, 0xF7, 0xFF, 0x11, 0x11, 0},
      {TestFixture::structure, 0x00, 0x10, 0xF3, 0xFF, 0x11, 0x11, 0},
      {TestFixture::structure, 0x40, 0x00, 0xFF, 0xF7, 0, 0, 0x11},
      {TestFixture::structure, 0x40, 0x10, 0xFF, 0xF3, 0, 0, 0x11},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.pointer << " " << int(k.flags135) << " " << int(k.flags111));
    TestFixture t;
    t.set_byte(t.object + 48, 36);
    t.set_dword(t.object + 40, k.pointer);
    t.set_byte(t.object + 135, k.flags135);
    t.set_byte(t.object + 111, k.flags111);
    // The flag bytes start with all bits set to show exactly which are cleared; the others start
    // nonzero to show which are zeroed.
    for (u32 o : {6u, 15u}) t.set_byte(t.structure + o, 0xFF);
    for (u32 o : {17u, 25u, 55u}) t.set_byte(t.structure + o, 0x11);
    t.leave();
    EXPECT_EQ(t.byte(t.structure + 6), k.s6);
    EXPECT_EQ(t.byte(t.structure + 15), k.s15);
    EXPECT_EQ(t.byte(t.structure + 17), k.s17);
    EXPECT_EQ(t.byte(t.structure + 25), k.s25);
    EXPECT_EQ(t.byte(t.structure + 55), k.s55);
  }
}

TYPED_TEST(LeavingPlay, TheFixedAreas) {
  using L = TypeParam;
  this->areas({{1000, 1000}, {2000, 1000}, {3000, 1000}, {4000, 1000}});
  struct Case {
    u16 x, y;
    u8 link;
    i16 players;
    bool inside;
  };
  // An area reaches from x to x + 160 and from y - 16 to y + 184, ends included: for the corner
  // (1000, 1000), 1160 and 1184 are inside, 1161 and 1185 outside. The first two areas count
  // without link play. The third needs link play with at least 3 players, the fourth at least 4.
  const Case cases[] = {
      {1000, 984, 0, 0, true},  {1160, 1184, 0, 0, true}, {1161, 1000, 0, 0, false}, {1000, 1185, 0, 0, false},
      {999, 1000, 0, 0, false}, {2080, 1100, 0, 0, true}, {3080, 1100, 1, 2, false}, {3080, 1100, 1, 3, true},
      {3080, 1100, 0, 4, false}, {4080, 1100, 1, 3, false}, {4080, 1100, 1, 4, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.x << "," << k.y << " link " << int(k.link) << " " << k.players);
    this->put(L::link_play_active, k.link);
    this->put(L::player_count, static_cast<u16>(k.players));
    EXPECT_EQ(this->in_area(k.x, k.y), k.inside);
  }
  // A corner y below 16 wraps the lower bound: the area holds no point.
  this->areas({{1000, 8}, {2000, 8}});
  this->put(L::link_play_active, 0);
  // 8 - 16 wraps to 0xFFF8 as an unsigned word, so y = 100 is below the lower bound although it
  // lies under the upper one of 192.
  EXPECT_FALSE(this->in_area(1000, 100));
  EXPECT_FALSE(this->in_area(1000, 0));
}

TYPED_TEST(LeavingPlay, Mode2ObjectsInAFixedAreaLeaveWithoutAVisual) {
  using L = TypeParam;
  this->areas({{1000, 1000}, {2000, 1000}});
  this->set_byte(this->object + 121, 2);
  this->set_word(this->object + 44, 1050);
  this->set_word(this->object + 46, 1050);
  this->leave();
  // 0xFFFF in the record's +8 is the mark that suppresses the visual.
  EXPECT_EQ(this->word(this->record + 8), 0xFFFF);
  // Outside the areas, or in another mode, the record stays.
  for (auto [mode, x] : {std::pair<u8, u16>{2, 1500}, {1, 1050}}) {
    TestFixture t;
    t.areas({{1000, 1000}, {2000, 1000}});
    t.set_byte(t.object + 121, mode);
    t.set_word(t.object + 44, x);
    t.set_word(t.object + 46, 1050);
    t.leave();
    EXPECT_EQ(t.word(t.record + 8), 0);
  }
  // Without a record the Windows copy marks the empty record instead.
  TestFixture t;
  t.areas({{1000, 1000}, {2000, 1000}});
  t.set_byte(t.object + 121, 2);
  t.set_word(t.object + 44, 1050);
  t.set_word(t.object + 46, 1050);
  t.set_dword(t.object + 8, 0xFFFFFFFF);
  t.leave();
  if constexpr (!L::is_dos) {
    EXPECT_EQ(t.word(L::empty_queued_record + 8), 0xFFFF);
  }
}

template <class L>
class GroupMembers : public HandlerWorld<L> {
 public:
  // The stub promises only EDI and EBP, so the walk has to save its own counter and pointers
  // around each removal.
  GroupMembers() { this->stub(L::remove_object_from_play, {.body = {}, .kept = kept_registers::edi | kept_registers::ebp}); }
};
TYPED_TEST_SUITE(GroupMembers, Releases);

TYPED_TEST(GroupMembers, LiveMembersLeaveWithTheirGroup) {
  using L = TypeParam;
  const u32 group = L::group_records + 72 * 12;
  // 255 marks an empty member slot. The slots are bytes 20 to 39 of the group record; byte 19 is
  // filled below with a live object to catch a walk that starts one too early, and byte 39 to
  // catch one that ends too soon.
  for (u32 i = 19; i < 40; ++i) this->set_byte(group + i, 255);
  this->set_byte(group + 19, 30);  // not a member byte
  this->set_byte(group + 20, 31);
  this->set_byte(group + 25, 32);  // out of play
  this->set_byte(group + 39, 33);
  for (u32 m : {30u, 31u, 33u}) this->set_byte(this->object_at(m) + 49, 4);
  this->set_byte(this->object + 93, 12);
  this->t.c.eax = 0xAAAA;
  this->t.c.ebx = 0xBBBB;
  this->t.c.ecx = 0xCCCC;
  this->t.c.edi = this->object;
  // EBP is not the object here; it has to reach the removals unchanged.
  this->t.c.ebp = 0x1234;
  this->run(L::remove_group_members_from_play);
  const auto calls = this->calls_of(L::remove_object_from_play);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].edi, this->object_at(31));
  EXPECT_EQ(calls[1].edi, this->object_at(33));
  EXPECT_EQ(calls[1].ebp, 0x1234u);
  EXPECT_EQ(this->t.c.eax, 0xAAAAu);
  EXPECT_EQ(this->t.c.ebx, 0xBBBBu);
  EXPECT_EQ(this->t.c.ecx, 0xCCCCu);
  EXPECT_EQ(this->t.c.edi, this->object);
}

TYPED_TEST(GroupMembers, NoGroupNoWalk) {
  using L = TypeParam;
  // Group index 255 means no group. A live member is planted where record 255 would be, so a walk
  // that used the index anyway would make a call.
  const u32 group = L::group_records + 72 * 255;
  this->set_byte(group + 20, 31);
  this->set_byte(this->object_at(31) + 49, 4);
  this->set_byte(this->object + 93, 255);
  this->t.c.edi = this->object;
  this->run(L::remove_group_members_from_play);
  EXPECT_TRUE(this->calls().empty());
}

TEST(RemoveObjectNow, TheShortPathOfTheDosRelease) {
  HandlerWorld<Dos> t;
  for (recomp::Routine r : {Dos::release_object_map_item_claim, Dos::remove_object_from_play,
                            Dos::release_object_paths})
    t.stub(r);
  t.stub(Dos::sync_object_group_and_ai_records);
  t.t.c.ebp = t.object;
  t.run(Dos::remove_object_now);
  // This path applies no queued record and updates no waypoint counter, and it releases the paths
  // before the bookkeeping, the reverse of the order step.
  EXPECT_EQ(t.calls(), (std::vector<u32>{Dos::release_object_map_item_claim.address,
                                         Dos::remove_object_from_play.address, Dos::release_object_paths.address,
                                         Dos::sync_object_group_and_ai_records.address}));
  // The routine is entered with the object in EBP alone and copies it to EDI for its calls, where
  // it remains on return.
  for (const auto& call : t.t.calls()) EXPECT_EQ(call.edi, t.object);
  EXPECT_EQ(t.t.c.ebp, t.object);
  EXPECT_EQ(t.t.c.edi, t.object);
}

}  // namespace
}  // namespace kolv::testing
