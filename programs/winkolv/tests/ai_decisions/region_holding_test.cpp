// The share of a territory's worth, the strength holding it, the posting and
// release of holders, the target routes, the bordering territories and the
// job list, over synthetic groups and territories.
#include <map>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/region_holding.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;

// Synthetic groups and territories; the lead unit of a group is looked up
// in `leads` (0 = none, and the lookup sets CF).
template <class L>
class Holding : public ReleaseHarness<L> {
 public:
  // Makes the fixture a concrete class, so a test can create Holding<L> objects of its own, one
  // for each case, and no groups or register values carry over from the case before.
  void TestBody() override {}
  std::map<u32, u32> leads;
  Holding() {
    // EAX is read by the body, so the stub keeps it and the body sets it.
    this->stub(L::ai_record_unit_on_side_one, keeping(kept::all, [this](CpuState& c) {
                 // Turns the record address in EAX back into a group index, the inverse of
                 // group_record(), so that tests can name lead units by group number.
                 const u32 index = (c.eax - L::ai_group_records) / AI_GROUP_RECORD_SIZE;
                 const auto it = leads.find(index);
                 // CF set means the group has no usable lead unit, for an index missing from
                 // `leads` as well as for a stored 0. EAX is overwritten in that case too, so a
                 // caller cannot count on its group address surviving the lookup.
                 c.cf = it == leads.end() || it->second == 0;
                 c.eax = c.cf ? 184 : it->second;
               }));
    // This stub promises no register to its caller. A routine that orders a unit and is then
    // checked with expect_registers_kept() therefore has to save its own registers around the
    // call.
    this->stub(L::order_unit_to_region, keeping(kept::none));
  }
  static constexpr u32 group_record(u32 i) { return L::ai_group_records + i * AI_GROUP_RECORD_SIZE; }
  static constexpr u32 region(u32 i) { return L::region_table + i * REGION_RECORD_SIZE; }
  // An active, driven group of side 1 with its lead unit `lead` (an object id).
  void add_group(u32 i, u8 state, u32 strength, u32 post, u16 lead, u8 mode = 0, u32 in_region = 0) {
    // The flags and the active byte are what the strength sum looks at first; tests that need an
    // inactive or undriven group overwrite them after this call.
    const u32 r = group_record(i);
    this->set_byte(r + AiGroupRecord::active, 1);
    this->set_byte(r + AiGroupRecord::flags, ai_group_driven);
    this->set_byte(r + AiGroupRecord::state, state);
    this->set_dword(r + AiGroupRecord::strength, strength);
    this->set_dword(r + AiGroupRecord::post_region, post);
    this->set_dword(r + AiGroupRecord::region, in_region);
    // A recognisable filler, so that a routine which resets the claim to 0xFFFFFFFF can be told
    // from one which leaves it alone.
    this->set_dword(r + AiGroupRecord::claim, 0x1234);
    // With lead 0 no object is placed and `leads` gets no entry, so the lookup stub answers CF set
    // for this group.
    if (lead != 0) {
      this->place_object(lead, 1, 100, 100);
      this->set_byte(this->record(lead) + ObjectRecord::mode, mode);
      leads[i] = this->record(lead);
    }
  }
  void set_worth(u32 region_address, u32 worth) { this->set_dword(region_address + Region::worth, worth); }
  void shares(i32 committed, i32 free) {
    this->put(L::ai_share_committed, committed);
    this->put(L::ai_share_free, free);
  }
};

// Runs each test of the suite once for each type in Releases. The type L supplies the routine and
// data addresses, so the tests hold no fixed address of their own.
TYPED_TEST_SUITE(Holding, Releases);

TYPED_TEST(Holding, PercentShareScalesWorthByTheUncommittedPart) {
  using L = TypeParam;
  struct Case {
    i32 committed, free;
    u32 worth, share;
  };
  // The committed part is cut to a whole percentage before it is taken from 100. With 1 committed
  // and 2 free that is 100 / 3 = 33, leaving 67 % of 1000 = 670; with 2 and 1 it is 66, leaving
  // 340. When both counts are 0 the full worth comes back, without a division by zero, and a
  // negative worth such as -100 (0xFFFFFF9C) passes through unchanged at 0 %.
  const Case cases[] = {
      {0, 0, 1000, 1000},  {1, 2, 1000, 670},       {2, 1, 1000, 340}, {5, 0, 1000, 0},
      {7, 9, 0, 0},        {0, 0, 0xFFFFFF9Cu, 0xFFFFFF9Cu}, {0, 5, 777, 777},
  };
  for (const Case& k : cases) {
    Holding<L> h;
    h.shares(k.committed, k.free);
    h.set_worth(h.region(3), k.worth);
    h.t.poison_registers();
    h.t.c.eax = h.region(3);
    const CpuState before = h.t.c;
    h.run(L::percent_share);
    EXPECT_EQ(h.t.c.eax, k.share) << k.committed << "/" << k.free << " of " << k.worth;
    // The second argument names the register that may change: EAX carries the result, and the
    // others must still hold their poison values.
    h.expect_registers_kept(before, kept::eax);
  }
}

TYPED_TEST(Holding, HolderStrengthCountsHoldersOfTheRegionAndEveryModeTwoGroup) {
  using L = TypeParam;
  // The strengths are powers of ten, so the digits of a wrong sum tell which group was counted by
  // mistake.
  Holding<L> h;
  const u32 r = h.region(2), other = h.region(5);
  h.add_group(0, AiGroupState::holding, 10, r, 1);        // counts
  h.add_group(1, AiGroupState::holding, 100, other, 2);   // elsewhere
  h.add_group(2, AiGroupState::holding, 1000, other, 3, 2);  // mode 2: counts anywhere
  h.add_group(3, AiGroupState::holding, 10000, r, 0);     // no side-1 lead unit
  h.add_group(4, 0, 100000, r, 4);                          // not holding
  h.add_group(5, AiGroupState::holding, 1000000, r, 5);
  h.set_byte(h.group_record(5) + AiGroupRecord::active, 0);      // inactive
  h.add_group(6, AiGroupState::holding, 10000000, r, 6);
  h.set_byte(h.group_record(6) + AiGroupRecord::flags, 0x08);    // not committed
  h.add_group(7, 0, 0xFFFFFFFFu, other, 7, 2);               // wraps: -1
  h.t.poison_registers();
  h.t.c.ebx = r;
  const CpuState before = h.t.c;
  h.run(L::sum_region_holder_strength);
  // Groups 0, 2 and 7 add up to 10 + 1000 - 1 = 1009. Group 7 is in no holding state and belongs
  // to another region, so a lead unit in mode 2 is enough by itself to be counted.
  EXPECT_EQ(h.t.c.edx, 10u + 1000u - 1u);
  h.expect_registers_kept(before, kept::edx);

  // Without groups the sum is 0. The address `r` stays valid here because region() computes it
  // from the table base and not from a particular harness object.
  Holding<L> empty;
  empty.t.c.ebx = r;
  empty.run(L::sum_region_holder_strength);
  EXPECT_EQ(empty.t.c.edx, 0u);
}

TYPED_TEST(Holding, OrderToHoldPostsTheGroupAndOrdersItsLeadUnit) {
  using L = TypeParam;
  Holding<L> h;
  h.add_group(9, AiGroupState::idle, 50, 0xFFFFFFFFu, 12);
  h.t.poison_registers();
  h.t.c.esi = h.group_record(9);
  h.t.c.ebx = h.region(4);
  const CpuState before = h.t.c;
  h.run(L::order_group_to_hold_region);
  // No register is excepted, although the order stub preserves none, so the routine must restore
  // all that it uses.
  h.expect_registers_kept(before);
  EXPECT_EQ(h.byte(h.group_record(9) + AiGroupRecord::state), AiGroupState::holding);
  EXPECT_EQ(h.dword(h.group_record(9) + AiGroupRecord::post_region), h.region(4));
  EXPECT_EQ(h.dword(h.group_record(9) + AiGroupRecord::claim), 0xFFFFFFFFu);
  const auto orders = h.calls_of(L::order_unit_to_region);
  ASSERT_EQ(orders.size(), 1u);
  // The order routine takes the lead unit's record in EBP, not the group's, and the region in ESI.
  // The region arrived in EBX and the group in ESI, so the group address has to be used up or
  // saved before ESI is reloaded.
  EXPECT_EQ(orders[0].ebp, h.record(12));
  EXPECT_EQ(orders[0].esi, h.region(4));
  EXPECT_EQ(orders[0].eax, 0u);
}

// Budget 100 (worth 1000 with 90 % committed): the idle groups of the
// territory are sent in table order until one outruns what is left.
TYPED_TEST(Holding, DispatchSendsIdleGroupsOfTheRegionWithinTheBudget) {
  using L = TypeParam;
  struct Case {
    std::vector<u32> strengths;
    std::vector<u32> sent;
  };
  // In the second row 30 and 40 leave 30 of the 100; the 50 outruns that but is still sent, and
  // the round ends before the 60. In the third row the 100 uses the budget up exactly, which does
  // not end the round: the 1 is sent as well, and the 0 stays behind.
  const Case cases[] = {{{300, 50, 10}, {0, 1}}, {{30, 40, 50, 60}, {0, 1, 2}}, {{100, 1, 0}, {0, 1}}};
  for (const Case& k : cases) {
    Holding<L> h;
    h.shares(9, 1);
    const u32 r = h.region(6);
    h.set_worth(r, 1000);
    // The groups sit at indices 10, 12, 14 and so on, so the search has to pass over unused
    // records between them and not stop at the first gap.
    for (u32 i = 0; i < k.strengths.size(); ++i)
      h.add_group(10 + 2 * i, AiGroupState::idle, k.strengths[i], 0xFFFFFFFFu, static_cast<u16>(20 + i), 0, r);
    h.add_group(30, AiGroupState::idle, 5, 0xFFFFFFFFu, 40, 0, h.region(7));  // elsewhere
    h.add_group(31, 0, 5, 0xFFFFFFFFu, 41, 0, r);                               // not idle
    h.t.c.eax = r;
    h.run(L::dispatch_region_holders);
    std::vector<u32> sent;
    for (u32 i = 0; i < k.strengths.size(); ++i)
      if (h.byte(h.group_record(10 + 2 * i) + AiGroupRecord::state) == AiGroupState::holding) sent.push_back(i);
    EXPECT_EQ(sent, k.sent) << k.strengths.size();
    EXPECT_EQ(h.byte(h.group_record(30) + AiGroupRecord::state), AiGroupState::idle);
    EXPECT_EQ(h.byte(h.group_record(31) + AiGroupRecord::state), 0);
    // One order for each group sent also rules out orders to the two bystanders, groups 30 and 31.
    EXPECT_EQ(h.calls_of(L::order_unit_to_region).size(), k.sent.size());
  }
}

TYPED_TEST(Holding, DispatchSendsNobodyBelowWorthFiveHundredOrWhenTheRegionIsHeld) {
  using L = TypeParam;
  enum Setup { worth_499, worth_500, nothing_free, already_held, mode_two_elsewhere, negative_worth };
  for (const Setup s : {worth_499, worth_500, nothing_free, already_held, mode_two_elsewhere, negative_worth}) {
    Holding<L> h;
    const u32 r = h.region(1);
    h.shares(s == nothing_free ? 10 : 0, 0);
    // The limit of 500 is inclusive and compared unsigned: 499 sends nobody, 500 does, and
    // 0xFFFFFF00, which is -256 as a signed number, passes as a very large worth.
    h.set_worth(r, s == worth_499 ? 499 : s == negative_worth ? 0xFFFFFF00u : 500);
    h.add_group(0, AiGroupState::idle, 5, 0xFFFFFFFFu, 1, 0, r);
    // A single holder of strength 5 keeps the idle group at home although the share is the full
    // 500, so the question is whether the region is held at all, not whether it is held strongly
    // enough.
    if (s == already_held) h.add_group(1, AiGroupState::holding, 5, r, 2);
    // This group is idle and in another region, but its lead unit is in mode 2. The strength sum
    // counts such groups for whatever region is asked about, so the region passes for held.
    if (s == mode_two_elsewhere) h.add_group(1, AiGroupState::idle, 5, 0xFFFFFFFFu, 2, 2, h.region(9));
    h.t.c.eax = r;
    h.run(L::dispatch_region_holders);
    const bool sent = h.byte(h.group_record(0) + AiGroupRecord::state) == AiGroupState::holding;
    EXPECT_EQ(sent, s == worth_500 || s == negative_worth) << s;
  }
}

TYPED_TEST(Holding, ReviewReleasesHoldersOfLostOrCheapRegions) {
  using L = TypeParam;
  struct Case {
    u8 owner;
    u32 worth;
    bool kept;
  };
  // A holder stays when the region's owner is 1 and its worth is at least 500, the same limit that
  // dispatch uses. Another owner releases it even at a worth of 5000.
  const Case cases[] = {{1, 500, true}, {1, 499, false}, {0, 5000, false}, {2, 5000, false}, {3, 5000, false}};
  for (const Case& k : cases) {
    Holding<L> h;
    const u32 r = h.region(8);
    h.set_byte(r + Region::owner, k.owner);
    h.set_worth(r, k.worth);
    // The group is posted to region 8 while its own region field names region 2. Release clears
    // the post to 0xFFFFFFFF and must leave the region field as it was.
    h.add_group(3, AiGroupState::holding, 5, r, 1, 0, h.region(2));
    h.run(L::review_held_regions);
    EXPECT_EQ(h.byte(h.group_record(3) + AiGroupRecord::state), k.kept ? AiGroupState::holding : AiGroupState::idle);
    EXPECT_EQ(h.dword(h.group_record(3) + AiGroupRecord::post_region), k.kept ? r : 0xFFFFFFFFu);
    EXPECT_EQ(h.dword(h.group_record(3) + AiGroupRecord::region), h.region(2));
  }
}

// ---- bordering territories ----

template <class L>
class Bordering : public Holding<L> {
 public:
  void TestBody() override {}
  Bordering() {
    // A left edge of 0xFFFF marks a region as not in use. With all of them marked first, the ones
    // given a rect() are the sole candidates for the list.
    for (u32 i = 0; i < REGION_COUNT; ++i) this->set_word(this->region(i) + Region::left, 0xFFFF);
  }
  void rect(u32 i, u16 left, u16 top, u16 right, u16 bottom) {
    const u32 r = this->region(i);
    this->set_word(r + Region::left, left);
    this->set_word(r + Region::top, top);
    this->set_word(r + Region::right, right);
    this->set_word(r + Region::bottom, bottom);
  }
  std::vector<u32> listed() {
    std::vector<u32> out;
    const u32 n = this->get(L::neighbour_region_count);
    // The list holds record addresses. Dividing the byte offset by the record size of 30 gives the
    // table index: an entry at the table base plus 60 is region 2.
    for (u32 k = 0; k < n; ++k) out.push_back((this->dword(L::neighbour_region_list + 4 * k) - L::region_table) / 30);
    return out;
  }
};

TYPED_TEST_SUITE(Bordering, Releases);

TYPED_TEST(Bordering, ListsTerritoriesThatShareAnEdgeOrACorner) {
  using L = TypeParam;
  Bordering<L> b;
  b.rect(0, 10, 10, 20, 20);  // A
  b.rect(1, 20, 10, 30, 20);  // right of A, same rows
  b.rect(2, 10, 20, 20, 30);  // below A, same left
  b.rect(3, 10, 25, 20, 35);  // same left, a gap of rows
  b.rect(4, 10, 12, 20, 18);  // same left, nested rows
  b.rect(5, 20, 20, 25, 25);  // touches A's bottom-right corner
  b.rect(6, 0, 0, 10, 9);     // left of A, rows end above it: left = right, rows 0..9 < 10
  b.rect(7, 30, 30, 40, 40);  // far away
  b.rect(8, 5, 0, 15, 10);    // above A, overlapping columns
  b.set_word(b.region(9) + Region::left, 0xFFFF);
  b.t.poison_registers();
  b.t.c.esi = b.region(0);
  const CpuState before = b.t.c;
  b.run(L::match_unit_regions);
  b.expect_registers_kept(before);
  // Two regions border when an edge of one lies on the facing edge of the other and their ranges
  // along that edge at least meet. Region 5 passes by one point: its left and top are both A's
  // right and bottom, 20. Region 4 lies inside A's rows with the same left and right, so no facing
  // edges coincide. A itself is left out, and the list follows table order.
  EXPECT_EQ(b.listed(), (std::vector<u32>{1, 2, 5, 8}));
}

TYPED_TEST(Bordering, NoTerritoryOrOneNotInUseListsNothing) {
  using L = TypeParam;
  for (const bool absent : {true, false}) {
    Bordering<L> b;
    b.rect(1, 0, 0, 5, 5);
    b.rect(2, 5, 0, 9, 5);
    // Region 1 keeps its right edge of 5, which still matches the left edge of region 2. An empty
    // list therefore comes from the 0xFFFF mark and not from the geometry.
    b.set_word(b.region(1) + Region::left, 0xFFFF);
    // Stale values in the count and the first slot show that the count is reset even when there is
    // nothing to search, while the list memory is not written.
    b.put(L::neighbour_region_count, u32{7});
    b.set_dword(L::neighbour_region_list, 0xABCDEF01u);
    b.t.c.esi = absent ? 0xFFFFFFFFu : b.region(1);
    b.run(L::match_unit_regions);
    EXPECT_EQ(b.get(L::neighbour_region_count), 0u);
    EXPECT_EQ(b.dword(L::neighbour_region_list), 0xABCDEF01u);
  }
}

// Sixty-three territories in a row below A all touch it: the list takes all
// of them (in the DOS release running on past its twentieth slot).
TYPED_TEST(Bordering, EveryOtherTerritoryCanBeANeighbour) {
  using L = TypeParam;
  Bordering<L> b;
  b.rect(0, 0, 0, 200, 10);
  // Region i spans columns 1 + 3i to 2 + 3i, so the last one, 63, covers 190 to 191 and still lies
  // under A's width of 200. All tops are 10, which is A's bottom edge.
  for (u32 i = 1; i < REGION_COUNT; ++i) b.rect(i, static_cast<u16>(1 + 3 * i), 10, static_cast<u16>(2 + 3 * i), 20);
  b.t.c.esi = b.region(0);
  b.run(L::match_unit_regions);
  ASSERT_EQ(b.get(L::neighbour_region_count), 63u);
  EXPECT_EQ(b.listed().back(), 63u);
}

// ---- the job list ----

TYPED_TEST(Holding, JobListStoresAtTheCountsLowByteWithinItsTwoHundredFortyEntriesAndCountsEveryAdd) {
  using L = TypeParam;
  Holding<L> h;
  h.put(L::ai_job_count, u32{0});
  for (u32 i = 0; i < MAX_AI_JOBS; ++i) {
    // The add stores the address without looking at the group, so the records need no setup here.
    h.t.c.eax = h.group_record(i);
    h.run(L::add_ai_job_entry);
    EXPECT_FALSE(h.t.c.cf);
    EXPECT_EQ(h.t.c.eax, h.group_record(i));
  }
  EXPECT_EQ(h.get(L::ai_job_count), 240u);
  // An entry takes eight bytes: the group record's address, then at offset 4 the distance key that
  // the scan fills in.
  EXPECT_EQ(h.dword(L::ai_job_list + 8 * 239), h.group_record(239));
  // Past the list's end nothing is stored, but the add is counted and
  // answers CF clear like any other; a count of 256 stores at entry 0. (In
  // the DOS copy the count itself follows five entries' room behind the
  // list.)
  const u32 past = L::ai_job_list + 8 * MAX_AI_JOBS;
  // Marks the address fields of the five entries behind the list, so that a store beyond entry 239
  // would show.
  for (u32 k = 0; k < 5; ++k) h.set_dword(past + 8 * k, 0x5EED);
  struct Case {
    u32 count;
    u32 entry0;
  };
  // The store index is the low byte of the count. 240 and 255 lie outside the 240 entries, so
  // entry 0 keeps the group from the filling loop; 256 has low byte 0 and overwrites entry 0 with
  // group 5. The cases share one harness, so their order matters.
  for (const Case k : {Case{240, h.group_record(0)}, Case{255, h.group_record(0)}, Case{256, h.group_record(5)}}) {
    h.put(L::ai_job_count, k.count);
    h.t.poison_registers();
    h.t.c.eax = h.group_record(5);
    const CpuState before = h.t.c;
    h.run(L::add_ai_job_entry);
    EXPECT_FALSE(h.t.c.cf) << k.count;
    h.expect_registers_kept(before);
    // The full count goes up by one even when nothing was stored, so 255 becomes 256 and does not
    // wrap to 0.
    EXPECT_EQ(h.get(L::ai_job_count), k.count + 1) << k.count;
    EXPECT_EQ(h.dword(L::ai_job_list), k.entry0) << k.count;
    for (u32 e = 0; e < 5; ++e) EXPECT_EQ(h.dword(past + 8 * e), 0x5EEDu) << k.count << " " << e;
  }
}

TYPED_TEST(Holding, AnEmptyJobListHasNoKeysAndNoEntryFound) {
  using L = TypeParam;
  Holding<L> h;
  h.put(L::ai_job_count, u32{0});
  h.set_dword(L::ai_job_list + 4, 0x77);
  h.t.c.esi = h.region(0);
  h.run(L::compute_ai_job_distances);
  h.run(L::scan_ai_jobs);
  EXPECT_EQ(h.dword(L::ai_job_list + 4), 0x77u);
  EXPECT_TRUE(h.calls_of(L::ai_record_unit_on_side_one).empty());
  // With entries in the list a need of 0 is met by the first of them. An empty list must answer CF
  // set even then.
  h.put(L::ai_job_need, u32{0});
  h.run(L::find_ai_job_entry);
  EXPECT_TRUE(h.t.c.cf);
}

TYPED_TEST(Holding, ScanSortsByDistanceNearestFirstAndGroupsWithoutUnitsLast) {
  using L = TypeParam;
  Holding<L> h;
  const u32 r = h.region(5);
  // A target tile becomes pixels by a factor of 16: 10 * 16 = 160 and 20 * 16 = 320.
  h.set_byte(r + Region::target_tile_x, 10);  // (160, 320)
  h.set_byte(r + Region::target_tile_y, 20);
  struct Member {
    u32 group;
    u16 lead, x, y;
  };
  // Keys: 250000, none, 0, 100, 100, 25.
  const Member members[] = {{0, 1, 460, 720}, {1, 0, 0, 0}, {2, 3, 160, 320}, {3, 4, 170, 320}, {4, 5, 150, 320}, {5, 6, 163, 316}};
  h.put(L::ai_job_count, u32{0});
  for (const Member& m : members) {
    h.add_group(m.group, 0, 1, 0, m.lead);
    if (m.lead != 0) {
      // Replaces the position 100, 100 that add_group() gave the lead unit.
      h.set_word(h.record(m.lead) + ObjectRecord::x, m.x);
      h.set_word(h.record(m.lead) + ObjectRecord::y, m.y);
    }
    h.t.c.eax = h.group_record(m.group);
    h.run(L::add_ai_job_entry);
  }
  h.t.c.esi = r;
  h.run(L::scan_ai_jobs);
  const u32 order[] = {2, 5, 3, 4, 0, 1};
  // The keys are squared distances. Group 0 is 300 and 400 away, giving 90000 + 160000 = 250000;
  // group 5 is 3 and 4 away, giving 25. Groups 3 and 4 tie at 100 and keep the order in which they
  // were added. A group without a lead unit gets 0xFFFFFFFF, which sorts last because keys compare
  // unsigned.
  const u32 keys[] = {0, 25, 100, 100, 250000, 0xFFFFFFFFu};
  for (u32 k = 0; k < 6; ++k) {
    EXPECT_EQ(h.dword(L::ai_job_list + 8 * k), h.group_record(order[k])) << k;
    EXPECT_EQ(h.dword(L::ai_job_list + 8 * k + 4), keys[k]) << k;
  }
  // The scan leaves ESI on the last of the six entries, not behind it, and ECX run down to 0.
  EXPECT_EQ(h.t.c.esi, L::ai_job_list + 8 * 5);
  EXPECT_EQ(h.t.c.ecx, 0u);

  // A single entry is neither keyed nor sorted.
  Holding<L> one;
  // The group has a lead unit, so a key could be computed; the filler 0x1234 survives because a
  // list of one is left alone.
  one.add_group(0, 0, 1, 0, 1);
  one.put(L::ai_job_count, u32{1});
  one.set_dword(L::ai_job_list, one.group_record(0));
  one.set_dword(L::ai_job_list + 4, 0x1234);
  one.t.c.esi = r;
  one.run(L::scan_ai_jobs);
  EXPECT_EQ(one.dword(L::ai_job_list + 4), 0x1234u);
}

TYPED_TEST(Holding, FindCountsEntriesUntilTheirStrengthReachesTheNeed) {
  using L = TypeParam;
  struct Case {
    std::vector<u32> strengths;
    u32 need;
    bool found;
    u8 count;
  };
  // Strengths add up in list order: 10 misses a need of 30, and 10 + 20 meets it at the second
  // entry. The comparison is unsigned, so 0xFFFFFFF0 alone covers 0x15. The sum wraps at 32 bits:
  // against 0xFFFFFFF8 the first entry falls short, and adding 0x20 gives 0x10, so nothing is
  // found.
  const Case cases[] = {
      {{10, 20, 30}, 30, true, 2},  {{10, 20, 30}, 61, false, 0}, {{10, 20, 30}, 0, true, 1},
      {{5}, 5, true, 1},            {{0xFFFFFFF0u, 0x20}, 0x15, true, 1}, {{0xFFFFFFF0u, 0x20}, 0xFFFFFFF8u, false, 0},
  };
  for (const Case& k : cases) {
    Holding<L> h;
    h.put(L::ai_job_count, u32{0});
    for (u32 i = 0; i < k.strengths.size(); ++i) {
      h.add_group(i, 0, k.strengths[i], 0, 0);
      h.t.c.eax = h.group_record(i);
      h.run(L::add_ai_job_entry);
    }
    h.put(L::ai_job_need, k.need);
    h.t.c.esi = 0x5151;
    h.run(L::find_ai_job_entry);
    EXPECT_EQ(h.t.c.cf != 0, !k.found) << k.need;
    if (k.found) {
      EXPECT_EQ(h.t.c.eax & 0xFF, k.count);
      // ECX still counts the entry that met the need: with three entries and the second one
      // deciding, 3 - 2 + 1 = 2. The answer itself is compared in the low byte of EAX only.
      EXPECT_EQ(h.t.c.ecx, k.strengths.size() - k.count + 1u);
    } else {
      // On failure EAX holds the group address of the last entry examined and not a count, so
      // callers have to test CF first.
      EXPECT_EQ(h.t.c.eax, h.group_record(static_cast<u32>(k.strengths.size() - 1)));
    }
    EXPECT_EQ(h.t.c.esi, 0x5151u);
  }
}

TYPED_TEST(Holding, EntryValueAddsSideZeroStrengthTwiceInDosAndOnceInWindows) {
  using L = TypeParam;
  struct Case {
    u16 strength;
    u32 worth, dos, win;
    bool carry;
  };
  // For worth -10 and strength 30 the DOS value is -10 + 60 = 50 and the Windows value -10 + 30 =
  // 20. With worth -20 and strength 5 the results stay negative, -10 and -15. Strength 0 yields 1
  // whatever the worth.
  const Case cases[] = {
      {0, 12345, 1, 1, true},
      {30, 0xFFFFFFF6u, 50, 20, true},
      {5, 0xFFFFFFECu, 0xFFFFFFF6u, 0xFFFFFFF1u, false},
      {100, 400, 600, 500, false},
  };
  for (const Case& k : cases) {
    Holding<L> h;
    const u32 r = h.region(4);
    h.set_word(r + Region::side_strength, k.strength);
    h.set_worth(r, k.worth);
    h.t.poison_registers();
    h.t.c.eax = r;
    const CpuState before = h.t.c;
    h.run(L::ai_entry_value);
    EXPECT_EQ(h.t.c.eax, L::is_dos ? k.dos : k.win) << k.strength;
    // CF set tells the caller that the 1 stands for a region without side strength and is not a
    // computed value.
    if (k.strength == 0) {
      EXPECT_TRUE(h.t.c.cf);
    }
    h.expect_registers_kept(before, kept::eax);
  }
}

// ---- target routes ----

template <class L>
class Routes : public Holding<L> {
 public:
  void TestBody() override {}
  static constexpr u16 unit = 7;
  Routes() {
    // CF clear lets the units through by default; the blocking test replaces this stub with one
    // that sets CF.
    for (const recomp::Routine r : {L::check_two_conditions})
      this->stub(r, keeping(kept::all, [](CpuState& c) { c.cf = 0; }));
    this->stub(L::set_object_path_point, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.cf = 0; }));
    this->stub(L::push_object_path_point, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.cf = 0; }));
    // Keeps just ECX, EDX and EBP, while go() expects all registers back, so the route routines
    // must save the others themselves.
    this->stub(L::start_object_path, keeping(kept::ecx | kept::edx | kept::ebp));
    this->stub(L::group_record_of_unit, keeping(kept::all & ~kept::ebx, [](CpuState& c) { c.ebx = L::group_table + 72 * 3; }));
    this->stub(L::release_table16_refs, keeping(kept::all & ~(kept::esi | kept::ecx)));
    this->stub(L::get_ai_unit_record, keeping(kept::all & ~kept::eax, [](CpuState& c) {
                 c.cf = 0;
                 c.eax = L::ai_group_records + 3 * AI_GROUP_RECORD_SIZE;
               }));
    this->stub(L::last_group_member, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.cf = 1; }));
    this->place_object(unit, 1, 300, 300);
    // The home point is derived from this pair: 560 + 80 = 640 and 1248 + 72 = 1320.
    this->set_word(L::special_tile_points + 4, 560);
    this->set_word(L::special_tile_points + 6, 1248);
    const u32 r = this->region(2);
    this->set_byte(r + Region::target_tile_x, 10);
    this->set_byte(r + Region::target_tile_y, 20);
  }
  void home(bool on) { this->set_byte(this->region(2) + Region::flags24, on ? region_home : 0); }
  std::vector<std::pair<u16, u16>> points() {
    std::vector<std::pair<u16, u16>> out;
    // Gathers set and push calls together in the order they were made, with x in EAX and y in EBX,
    // so a test sees the path as one sequence.
    for (const auto& call : this->t.calls())
      if (call.address == L::set_object_path_point.address || call.address == L::push_object_path_point.address)
        out.push_back({static_cast<u16>(call.eax), static_cast<u16>(call.ebx)});
    return out;
  }
  void go(recomp::Routine r) {
    this->t.poison_registers();
    this->t.c.esi = this->region(2);
    this->t.c.ebp = this->record(unit);
    // Taken after ESI and EBP are loaded, so both inputs count among the registers that must
    // survive. CF is not covered by the comparison; routines that answer in it are checked
    // afterwards.
    const CpuState before = this->t.c;
    this->run(r);
    this->expect_registers_kept(before);
  }
};

TYPED_TEST_SUITE(Routes, Releases);

TYPED_TEST(Routes, ReleaseSendsTheUnitToTheTargetPointOrSideOnesHomePoint) {
  using L = TypeParam;
  for (const bool home : {false, true}) {
    Routes<L> h;
    h.home(home);
    h.go(L::ai_release_unit);
    // An ordinary region's point lies 4 pixels into its target tile: 10 * 16 + 4 = 164 and 20 * 16
    // + 4 = 324.
    const std::pair<u16, u16> expected = home ? std::pair<u16, u16>{640, 1320} : std::pair<u16, u16>{164, 324};
    EXPECT_EQ(h.points(), (std::vector<std::pair<u16, u16>>{expected})) << home;
    EXPECT_EQ(h.calls_of(L::release_table16_refs).at(0).ebx, L::group_table + 72 * 3);
    EXPECT_EQ(h.calls_of(L::start_object_path).size(), 1u);
    EXPECT_EQ(h.byte(h.record(Routes<L>::unit) + ObjectRecord::flags135), 0);
  }
}

TYPED_TEST(Routes, ABlockedUnitGetsNoPath) {
  using L = TypeParam;
  for (const recomp::Routine r : {L::ai_release_unit, L::route_unit_to_region_target}) {
    Routes<L> h;
    // Bit 0x04 alone blocks the unit, since the stubbed condition check answers CF clear. Both
    // routines must then stop before they touch the path.
    h.set_byte(h.record(Routes<L>::unit) + ObjectRecord::flags152, 0x04);
    h.go(r);
    EXPECT_TRUE(h.points().empty());
    EXPECT_TRUE(h.calls_of(L::start_object_path).empty());
  }
}

TYPED_TEST(Routes, RouteToAHomeRegionComesFromAbove) {
  using L = TypeParam;
  Routes<L> h;
  h.home(true);
  h.set_byte(h.record(Routes<L>::unit) + ObjectRecord::group_link, 2);
  h.go(L::route_unit_to_region_target);
  // The home point is recorded first and the approach point 120 pixels higher second: 1320 - 120 =
  // 1200, in the same column. A release to the home region, by contrast, records the home point
  // alone.
  EXPECT_EQ(h.points(), (std::vector<std::pair<u16, u16>>{{640, 1320}, {640, 1200}}));
  EXPECT_TRUE(h.calls_of(L::last_group_member).empty());
  EXPECT_EQ(h.byte(h.record(Routes<L>::unit) + ObjectRecord::flags135), 0x04);
}

TYPED_TEST(Routes, RouteOfAGroupsOwnUnitMarksTheGroupOccupying) {
  using L = TypeParam;
  Routes<L> h;
  // With a link of 255 the routine goes on to the unit's group record, which the stub gives as
  // group 3; with the link of 2 used for the home route, last_group_member is not called.
  h.set_byte(h.record(Routes<L>::unit) + ObjectRecord::group_link, 255);
  const u32 record = L::ai_group_records + 3 * AI_GROUP_RECORD_SIZE;
  h.set_dword(record + AiGroupRecord::region, h.region(2));
  h.go(L::route_unit_to_region_target);
  EXPECT_EQ(h.points(), (std::vector<std::pair<u16, u16>>{{164, 324}}));
  EXPECT_EQ(h.byte(record + AiGroupRecord::state), AiGroupState::occupying);
  EXPECT_EQ(h.dword(record + AiGroupRecord::post_region), h.region(2));
  EXPECT_EQ(h.byte(h.record(Routes<L>::unit) + ObjectRecord::flags135), 0);
}

TYPED_TEST(Routes, TargetOrderGoesThroughTheOrderGlobals) {
  using L = TypeParam;
  Routes<L> h;
  // The globals are checked inside the stub because the internal flag is set just for the duration
  // of the call and is back at 0 when the routine returns.
  h.stub(L::submit_order, keeping(kept::none, [&h](CpuState&) {
           EXPECT_EQ(h.get(L::internal_order_flag), 1);
           EXPECT_EQ(h.get(L::order_object), h.record(Routes<L>::unit));
           EXPECT_EQ(h.get(L::order_code), 1);
           EXPECT_EQ(h.get(L::order_args_x), 164);
           EXPECT_EQ(h.get(L::order_args_y), 324);
           EXPECT_EQ(h.get(L::order_args_z), 1);
         }));
  h.go(L::submit_region_target_order);
  EXPECT_EQ(h.calls_of(L::submit_order).size(), 1u);
  EXPECT_EQ(h.get(L::internal_order_flag), 0);
}

TYPED_TEST(Routes, BlockedByAMixedCurrentGroupOrTheUnitsRefusalBit) {
  using L = TypeParam;
  struct Case {
    bool mixed, refused, blocked;
  };
  for (const Case k : {Case{false, false, false}, Case{false, true, true}, Case{true, false, true}, Case{true, true, true}}) {
    Routes<L> h;
    h.stub_carry(L::check_two_conditions, k.mixed);
    // 0xFB sets all bits except 0x04, so the unrefused cases also show that no other bit of this
    // byte blocks a unit.
    h.set_byte(h.record(Routes<L>::unit) + ObjectRecord::flags152, k.refused ? 0x04 : 0xFB);
    h.go(L::unit_order_blocked);
    EXPECT_EQ(h.t.c.cf != 0, k.blocked) << k.mixed << k.refused;
  }
}

}  // namespace
}  // namespace kolv
