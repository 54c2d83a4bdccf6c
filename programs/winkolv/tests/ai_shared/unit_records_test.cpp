// The computer player's unit records: the record of a unit and its live
// marker, the steps to the group and its first unit, the refresh of every
// record, the binding to a region and the frame's unit id list.
#include "ai_units_fixture.h"

namespace kolv {
namespace {

using testing::AiUnits;
namespace kept = testing::kept;

template <class L>
using UnitRecords = AiUnits<L>;
TYPED_TEST_SUITE(UnitRecords, Releases);

// The marker shows how far the lookup got. A link game or a unit in no group ends it before the
// record is touched, a wrong side or a dead unit clears the marker and fails, and a live side-1
// unit sets it to 1 and gets its record in EAX with CF clear.
TYPED_TEST(UnitRecords, GetRecordMarksOnlyLiveSideOneUnitsOfAGroup) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 link_game, group_link, side;
    bool live;
    u8 group;
    bool found;
    u8 marker;  // +21 afterwards (7 = untouched)
  };
  const Case cases[] = {
      {"live side-1 leader", 0, 255, 1, true, 12, true, 1},
      {"live side-1 member", 0, 3, 1, true, 239, true, 1},
      {"link game", 1, 255, 1, true, 12, false, 7},
      {"in no group", 0, 0, 1, true, 12, false, 7},
      {"side 0", 0, 255, 0, true, 12, false, 0},
      {"side 2", 0, 255, 2, true, 12, false, 0},
      {"side 3", 0, 255, 3, true, 12, false, 0},
      {"dead side 1", 0, 255, 1, false, 12, false, 0},
  };
  for (const Case& k : cases) {
    AiUnits<L> h;
    h.put(L::link_game_active, k.link_game);
    h.set_unit(4, k.side, 100, 100, k.group, k.group_link, k.live);
    // Seven is neither of the values the lookup writes, so a 7 left behind proves that the record
    // was not reached.
    h.set_byte(h.ai(k.group) + AiGroupRecord::active, 7);
    h.run_keeping(L::get_ai_unit_record, kept::eax, [&](CpuState& c) { c.ebp = h.unit(4); });
    EXPECT_EQ(h.t.c.cf, k.found ? 0 : 1) << k.what;
    EXPECT_EQ(h.t.c.eax, k.found ? h.ai(k.group) : ai_none) << k.what;
    EXPECT_EQ(h.byte(h.ai(k.group) + AiGroupRecord::active), k.marker) << k.what;
  }
}

// The group table holds 240 records, so 240 is the first index out of range and 255 the largest a
// byte can hold. The lookup has to reject both before it writes the marker.
TYPED_TEST(UnitRecords, GetRecordOfAGroupIndexPastTheTableFailsAndWritesNothing) {
  using L = TypeParam;
  for (const u8 index : {240, 255}) {
    AiUnits<L> h;
    h.set_unit(4, 1, 100, 100, index, 255);
    // The address an unchecked index would lead to; the byte planted there shows a stray marker
    // write.
    const u32 past = h.ai(index) + AiGroupRecord::active;
    h.set_byte(past, 0x5C);
    h.run_keeping(L::get_ai_unit_record, kept::eax, [&](CpuState& c) { c.ebp = h.unit(4); });
    EXPECT_EQ(h.t.c.cf, 1) << int{index};
    EXPECT_EQ(h.t.c.eax, ai_none);
    EXPECT_EQ(h.byte(past), 0x5C);
  }
}

// CF tells only whether the member is of side 1. A dead side-1 unit passes, so a caller that needs
// a live unit has to test that as well.
TYPED_TEST(UnitRecords, RecordToFirstUnitTestsOnlyTheMembersSide) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 first, side;
    bool live;
    u32 eax;  // 0 = the member's record
    u8 cf;
  };
  // Without a member EAX comes back as the size of one object record, which is no unit's address,
  // so CF has to be tested before EAX is used.
  const Case cases[] = {
      {"no member", 255, 1, true, OBJECT_RECORD_SIZE, 1},
      {"side 1", 17, 1, true, 0, 0},
      {"dead side 1", 17, 1, false, 0, 0},
      {"side 2", 17, 2, true, 0, 1},
      {"side 0", 239, 0, true, 0, 1},
  };
  for (const Case& k : cases) {
    // The first, an inner and the last index check the step from address to index at both ends of
    // the table.
    for (const u32 index : {0u, 5u, 239u}) {
      AiUnits<L> h;
      h.set_group(index, k.first);
      if (k.first != 255) h.set_unit(k.first, k.side, 1, 1, static_cast<u8>(index), 255, k.live);
      h.run_keeping(L::ai_record_unit_on_side_one, kept::eax, [&](CpuState& c) { c.eax = h.ai(index); });
      EXPECT_EQ(h.t.c.eax, k.eax != 0 ? k.eax : h.unit(k.first)) << k.what << " " << index;
      EXPECT_EQ(h.t.c.cf, k.cf) << k.what << " " << index;
    }
  }
}

TYPED_TEST(UnitRecords, RecordToGroupRecordKeepsTheIndex) {
  using L = TypeParam;
  for (const u32 index : {0u, 1u, 100u, 239u}) {
    AiUnits<L> h;
    h.run_keeping(L::ai_record_to_unit_record, kept::eax, [&](CpuState& c) {
      c.eax = h.ai(index);
      // CF goes in set, so finding it clear afterwards shows that the routine clears it itself.
      c.cf = 1;
    });
    EXPECT_EQ(h.t.c.eax, h.group_at(index));
    EXPECT_EQ(h.t.c.cf, 0);
  }
}

// Three outcomes are told apart: a record that is not live is skipped, one without a live side-1
// leader loses its region, and one with such a leader gets the region under the unit or, if there
// is none, keeps the old one.
TYPED_TEST(UnitRecords, RefreshRebindsLiveRecordsToTheRegionsOfTheirUnits) {
  using L = TypeParam;
  AiUnits<L> h;
  h.set_region(5, 2, 2, 10, 10);
  constexpr u32 old_region = 0x1234;
  for (u32 i = 0; i < 8; ++i) {
    h.set_dword(h.ai(i) + AiGroupRecord::region, old_region);
    // Bit 3 is the one the refresh changes. It starts clear except in record 5, where it starts
    // set so that its clearing for a unit in mode 2 can be seen.
    h.set_byte(h.ai(i) + AiGroupRecord::flags, 0xF7 | (i == 5 ? 0x08 : 0));
  }
  h.set_group(0, 30, false);  // not live: untouched
  h.set_unit(30, 1, 64, 64, 0);
  h.set_group(1, 255);  // no member
  h.set_group(2, 31);
  h.set_unit(31, 0, 64, 64, 2);  // side 0
  h.set_group(3, 32);
  // The side test alone would accept this unit, so the ai_none expected for record 3 shows that
  // the refresh also looks at whether the leader is alive.
  h.set_unit(32, 1, 64, 64, 3, 255, false);  // dead
  h.set_group(4, 33);
  h.set_unit(33, 1, 64, 64, 4);  // in region 5
  h.set_group(5, 34);
  h.set_unit(34, 1, 64, 64, 5);
  h.set_byte(h.unit(34) + ObjectRecord::mode, 2);  // in region 5, mode 2
  h.set_group(6, 35);
  h.set_unit(35, 1, 400, 64, 6);  // outside every region
  h.set_byte(h.ai(0) + AiGroupRecord::flags, 0xFF);
  h.run_keeping(L::refresh_ai_unit_records, 0);
  struct Expect {
    u32 region;
    u8 flags;
  };
  // Records 4 and 5 stand at the same point and get the same region; only the mode differs, giving
  // 0xFF for one and 0xF7 for the other. Record 6 finds no region, yet bit 3 is still set and the
  // old region stays.
  const Expect expected[] = {{old_region, 0xFF}, {ai_none, 0xF7}, {ai_none, 0xF7}, {ai_none, 0xF7},
                             {h.region(5), 0xFF}, {h.region(5), 0xF7}, {old_region, 0xFF}};
  for (u32 i = 0; i < 7; ++i) {
    EXPECT_EQ(h.dword(h.ai(i) + AiGroupRecord::region), expected[i].region) << i;
    EXPECT_EQ(h.byte(h.ai(i) + AiGroupRecord::flags), expected[i].flags) << i;
  }
}

// CF set does not mean that nothing was written. When no region holds the unit, only the region
// field is left as it was; flags, state and post region are reset all the same.
TYPED_TEST(UnitRecords, BindWritesTheRecordWhetherOrNotARegionHoldsTheUnit) {
  using L = TypeParam;
  for (const bool inside : {true, false}) {
    AiUnits<L> h;
    h.set_region(3, 2, 2, 10, 10);
    h.set_unit(9, 1, inside ? 70 : 300, 90, 44);
    const u32 r = h.ai(44);
    h.set_dword(r + AiGroupRecord::region, 0x1234);
    h.set_dword(r + AiGroupRecord::post_region, 0x5678);
    h.set_byte(h.ai(44) + AiGroupRecord::flags, 0xF7);
    h.set_byte(h.ai(44) + AiGroupRecord::state, 3);
    const CpuState before = h.run_keeping(L::bind_ai_record_to_region, kept::eax | kept::ebx | kept::esi | kept::edi,
                                          [&](CpuState& c) { c.ebp = h.unit(9); });
    EXPECT_EQ(h.t.c.cf, inside ? 0 : 1);
    EXPECT_EQ(h.dword(r + AiGroupRecord::region), inside ? h.region(3) : 0x1234u);
    // The flags went in as 0xF7, so this exact value shows that they are overwritten, not merged.
    EXPECT_EQ(h.byte(r + AiGroupRecord::flags), ai_group_bound);
    EXPECT_EQ(h.byte(r + AiGroupRecord::state), AiGroupState::idle);
    EXPECT_EQ(h.dword(r + AiGroupRecord::post_region), 0u);
    EXPECT_EQ(h.t.c.edi, r);
    // A failed search leaves ESI at the end of the region table, so it is a usable region only
    // when CF is clear.
    EXPECT_EQ(h.t.c.esi, inside ? h.region(3) : h.region_end);
    // The unit's x replaces just the low half of EAX, which still held the record's address; y
    // does the same in EBX over the caller's value.
    EXPECT_EQ(h.t.c.eax, (r & 0xFFFF0000u) | (inside ? 70u : 300u));
    EXPECT_EQ(h.t.c.ebx, (before.ebx & 0xFFFF0000u) | 90u);
  }
}

TYPED_TEST(UnitRecords, BindWithoutARecordWritesNothing) {
  using L = TypeParam;
  AiUnits<L> h;
  // The region covers the unit, so only the refusal of the record in a link game can stop the
  // binding.
  h.set_region(3, 0, 0, 100, 100);
  h.put(L::link_game_active, 1);
  h.set_unit(9, 1, 70, 90, 44);
  h.set_byte(h.ai(44) + AiGroupRecord::flags, 0xF7);
  h.run_keeping(L::bind_ai_record_to_region, kept::eax, [&](CpuState& c) { c.ebp = h.unit(9); });
  EXPECT_EQ(h.t.c.cf, 1);
  EXPECT_EQ(h.t.c.eax, ai_none);
  EXPECT_EQ(h.byte(h.ai(44) + AiGroupRecord::flags), 0xF7);
  EXPECT_EQ(h.dword(h.ai(44) + AiGroupRecord::region), 0u);
}

TYPED_TEST(UnitRecords, ResetClearsBitZeroOfEveryRecordAndEmptiesTheList) {
  using L = TypeParam;
  AiUnits<L> h;
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) h.set_byte(h.ai(i) + AiGroupRecord::flags, 0xFF);
  // One record past the table, to catch a loop that runs one step too far.
  h.set_byte(ai_units_group_table_end<L>() + AiGroupRecord::flags, 0xFF);
  h.set_byte(L::unit_id_list, 7);
  h.set_byte(L::unit_id_list + 1, 255);
  h.put(L::unit_id_list_count, 1u);
  h.run_keeping(L::reset_unit_id_list, kept::esi | kept::ecx);
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) ASSERT_EQ(h.byte(h.ai(i) + AiGroupRecord::flags), 0xFE) << i;
  EXPECT_EQ(h.byte(ai_units_group_table_end<L>() + AiGroupRecord::flags), 0xFF);
  EXPECT_EQ(h.byte(L::unit_id_list), 255);
  EXPECT_EQ(h.get(L::unit_id_list_count), 0u);
  EXPECT_EQ(h.t.c.esi, ai_units_group_table_end<L>());
  EXPECT_EQ(h.t.c.ecx, 0u);
}

// A unit that asks to be listed (+111 bit 4), live on side 1, of group
// `group`; DH = its index.
template <class L>
void add_unit(AiUnits<L>& h, u8 index, u8 group) {
  h.set_unit(index, 1, 10, 10, group);
  h.set_byte(h.unit(index) + ai_units_object_flags111, ai_units_asks_listing);
  h.run_keeping(L::add_unit_to_id_list, 0, [&](CpuState& c) {
    c.ebp = h.unit(index);
    recomp::set_dh(c, index);
  });
}

template <class L>
std::vector<u8> listed(AiUnits<L>& h) {
  std::vector<u8> out;
  // The walk ends at the 255 that closes the list, and the limit stops it if that byte is missing.
  // The stored count has to agree with the number of entries walked.
  for (u32 i = 0; i <= ai_units_id_list_room && h.byte(L::unit_id_list + i) != 255; ++i)
    out.push_back(h.byte(L::unit_id_list + i));
  EXPECT_EQ(h.get(L::unit_id_list_count), out.size());
  return out;
}

TYPED_TEST(UnitRecords, AddListsEachAskingUnitOnceInOrder) {
  using L = TypeParam;
  AiUnits<L> h;
  h.run(L::reset_unit_id_list);
  add_unit(h, 20, 1);
  add_unit(h, 7, 2);
  add_unit(h, 20, 1);
  add_unit(h, 239, 3);
  add_unit(h, 7, 2);
  // Five calls leave three entries: the second 20 and the second 7 are found in the list and
  // dropped, and the first positions are kept.
  EXPECT_EQ(listed(h), (std::vector<u8>{20, 7, 239}));
  EXPECT_EQ(h.byte(h.ai(1) + AiGroupRecord::active), 1);
}

TYPED_TEST(UnitRecords, AddPassesOverUnitsThatMayNotBeListed) {
  using L = TypeParam;
  struct Case {
    const char* what;
    u8 flags111, side, link_game, record_flags, marker;
  };
  // The markers give the order of the tests: 7 means refused before the record was looked up, 0
  // refused by the lookup, and 1 found but then refused for its own flag. 0xEF sets every bit
  // except the asking one.
  const Case cases[] = {
      {"does not ask", 0xEF, 1, 0, 0, 7},
      {"link game", 0x10, 1, 0x01, 0, 7},
      {"side 0", 0x10, 0, 0, 0, 0},
      {"record kept out of the list", 0x10, 1, 0, ai_units_flag_unlisted, 1},
  };
  for (const Case& k : cases) {
    AiUnits<L> h;
    // The reset comes first because it clears bit 0 in the flags of the records and could alter
    // what the case sets below.
    h.run(L::reset_unit_id_list);
    h.put(L::link_game_active, k.link_game);
    h.set_unit(30, k.side, 10, 10, 9);
    h.set_byte(h.unit(30) + ai_units_object_flags111, k.flags111);
    h.set_byte(h.ai(9) + AiGroupRecord::flags, k.record_flags);
    h.set_byte(h.ai(9) + AiGroupRecord::active, 7);
    h.run_keeping(L::add_unit_to_id_list, 0, [&](CpuState& c) {
      c.ebp = h.unit(30);
      recomp::set_dh(c, 30);
    });
    EXPECT_TRUE(listed(h).empty()) << k.what;
    EXPECT_EQ(h.byte(h.ai(9) + AiGroupRecord::active), k.marker) << k.what;
  }
}

TYPED_TEST(UnitRecords, AddAppendsAtTheCountWhenTheListLooksEmpty) {
  using L = TypeParam;
  AiUnits<L> h;
  // A first byte of 255 with a count left standing: the entry goes at the count.
  h.set_byte(L::unit_id_list, 255);
  // The same id as the one added: the search for duplicates stops at the first 255 and does not
  // see it.
  h.set_byte(L::unit_id_list + 1, 40);
  h.put(L::unit_id_list_count, 2u);
  add_unit(h, 40, 1);
  EXPECT_EQ(h.byte(L::unit_id_list + 2), 40);
  EXPECT_EQ(h.byte(L::unit_id_list + 3), 255);
  EXPECT_EQ(h.get(L::unit_id_list_count), 3u);
}

TYPED_TEST(UnitRecords, AddRefusesTheHundredthEntryAndKeepsTheNextBuffer) {
  using L = TypeParam;
  AiUnits<L> h;
  // Ids 100 to 197, so that neither 3 nor 4 is taken for a duplicate.
  for (u32 i = 0; i < 98; ++i) h.set_byte(L::unit_id_list + i, 100 + i);
  h.set_byte(L::unit_id_list + 98, 255);
  h.put(L::unit_id_list_count, 98u);
  // Ninety-nine ids fill bytes 0 to 98 and the closing 255 takes byte 99. One more id would push
  // that 255 onto this byte, which belongs to the next buffer.
  h.set_byte(L::unit_id_list + 100, 0xA5);
  add_unit(h, 3, 1);  // the 99th: the last room
  EXPECT_EQ(h.get(L::unit_id_list_count), 99u);
  EXPECT_EQ(h.byte(L::unit_id_list + 98), 3);
  EXPECT_EQ(h.byte(L::unit_id_list + 99), 255);
  add_unit(h, 4, 2);  // the 100th: refused
  EXPECT_EQ(h.get(L::unit_id_list_count), 99u);
  EXPECT_EQ(h.byte(L::unit_id_list + 99), 255);
  EXPECT_EQ(h.byte(L::unit_id_list + 100), 0xA5);
  // The record is looked up before the room is checked, so even a refused unit has its marker set.
  EXPECT_EQ(h.byte(h.ai(2) + AiGroupRecord::active), 1);
}

}  // namespace
}  // namespace kolv
