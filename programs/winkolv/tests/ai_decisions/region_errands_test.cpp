// The computer player's errands: the territory search for structures and
// map items, the item errand of a group's unit, and the structure orders.
#include <deque>
#include <string>
#include <vector>

#include "../core_services/release_harness.h"
#include "ai_decisions/region_errands.h"
#include "panic_message.h"

namespace kolv {
namespace {

using recomp::testing::panic_message;
using testing::ReleaseHarness;
using testing::StubCall;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

// Searches, item errands and structure orders run one routine at a time over hand-built records,
// with stubs in place of their callees. Errands computes record addresses and runs the search,
// ItemErrand sets up a scene in which an errand succeeds and which the tests then change, and
// StructureOrderChoice scripts the random draw and reports which order came out. Results travel in
// registers, the carry flag and a few globals, so the tests check these along with the logged
// calls. Stubs read their arguments from the logged call, so a call has to be recorded before its
// body runs.
inline constexpr u32 STRUCTURE_SIZE = 80;
// The strides turn an index into an address: structure 5 lies 400 bytes into its table and item 9
// lies 360 bytes into its own.
inline constexpr u32 MAP_ITEM_SIZE = 40;

template <class L>
struct Errands : ReleaseHarness<L> {
  // The routines take and return record addresses, not indices, so the expectations go through
  // these helpers as well.
  static u32 region(u32 n) { return L::region_table + REGION_RECORD_SIZE * n; }
  static u32 structure(u32 n) { return L::structure_records + STRUCTURE_SIZE * n; }
  static u32 item(u32 n) { return L::map_item_records + MAP_ITEM_SIZE * n; }
  static u32 ai(u32 n) { return L::ai_group_records + AI_GROUP_RECORD_SIZE * n; }
  static u32 unit(u32 index) { return L::object_table + OBJECT_RECORD_SIZE * index; }

  // Points left of x = 1000 lie in region 2, the others in none.
  void stub_region_lookup() {
    this->stub(L::find_region_at_point,
               {.body =
                    [this](CpuState& c) {
                      const StubCall& call = this->t.calls().back();
                      // Only the low word of EAX is the x coordinate; the cast drops whatever the
                      // upper half holds.
                      const bool inside = static_cast<u16>(call.eax) < 1000;
                      c.cf = !inside;
                      // Outside any region, carry is set and ESI points just past the last region
                      // record.
                      c.esi = inside ? region(2) : L::region_table + REGION_COUNT * REGION_RECORD_SIZE;
                    },
                .kept = kept::all & ~kept::esi});
  }
  void place_structure(u32 n, u16 x, u16 y) {
    this->set_word(structure(n) + 0, x);
    this->set_word(structure(n) + 2, y);
    // The byte at +4 is the structure's type; 255 there would mark the record as free.
    this->set_byte(structure(n) + 4, 3);
    // The search passes over a structure whose word at +28 is 0, so a placed one needs another
    // value.
    this->set_word(structure(n) + 28, 1);
  }
  void place_item(u32 n, u16 x, u16 y, u32 kind_offset) {
    this->set_word(item(n) + 0, x);
    this->set_word(item(n) + 2, y);
    // An item's kind is known by where its descriptor pointer lands in the image table, so
    // kind_offset is a byte offset and not an index.
    this->set_dword(item(n) + 4, L::image_entry_table + kind_offset);
  }
  // Runs the search for region 2 and gives the registers back.
  CpuState search() {
    this->t.c.esi = region(2);
    // A marker value in EDI shows that the search preserves it, as it must preserve the region in
    // ESI.
    this->t.c.edi = 0x7777;
    this->run(L::find_structure_or_item_in_region);
    EXPECT_EQ(this->t.c.esi, region(2));
    EXPECT_EQ(this->t.c.edi, 0x7777u);
    // The registers are returned as a copy, so a later run can't change what a test still has to
    // check.
    return this->t.c;
  }
};

TYPED_TEST_SUITE(Errands, Releases);

TYPED_TEST(Errands, SearchReportsTheItemOverTheStructure) {
  using L = TypeParam;
  this->stub_region_lookup();
  // Two structures and two items lie inside the region, so the results show both that the lower
  // index wins and that the item takes precedence.
  this->place_structure(5, 100, 100);
  this->place_structure(6, 120, 100);
  this->place_item(9, 200, 300, 625);
  this->place_item(12, 210, 300, 200);
  const CpuState c = this->search();
  EXPECT_TRUE(c.cf);
  // AL is a pair of bits, 1 for a structure and 2 for an item, so 3 means both were found. AH and
  // EBP have room for one find and give the item.
  EXPECT_EQ(recomp::al(c), 3);
  EXPECT_EQ(recomp::ah(c), 9);
  EXPECT_EQ(c.ebp, this->item(9));
  // The globals repeat AL, AH and EBP, and a later search that finds nothing reads the last two
  // back.
  EXPECT_EQ(this->get(L::region_find_flags), 3);
  EXPECT_EQ(this->get(L::region_find_index), 9);
  EXPECT_EQ(this->get(L::region_find_record), this->item(9));
  // The scans stop at the first hit: structure 5 (its index counted from 0)
  // and item 9.
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 2u);
}

TYPED_TEST(Errands, SearchReportsTheFirstStructureInTheRegion) {
  using L = TypeParam;
  this->stub_region_lookup();
  // Structure 3 is valid but its x of 2000 lies outside, so the scan has to go on after a failed
  // region lookup.
  this->place_structure(3, 2000, 100);  // outside the region
  this->place_structure(7, 100, 100);
  this->place_structure(8, 110, 100);
  const CpuState c = this->search();
  EXPECT_TRUE(c.cf);
  EXPECT_EQ(recomp::al(c), 1);
  EXPECT_EQ(recomp::ah(c), 7);
  EXPECT_EQ(c.ebp, this->structure(7));
  EXPECT_EQ(this->get(L::region_find_record), this->structure(7));
}

TYPED_TEST(Errands, SearchSkipsStructuresAndItemsItDoesNotCount) {
  using L = TypeParam;
  this->stub_region_lookup();
  // The three structures each fail a different test of the record, although all of them lie inside
  // the region.
  this->place_structure(1, 100, 100);
  this->set_byte(this->structure(1) + 4, 255);  // a free record
  this->place_structure(2, 100, 100);
  this->set_word(this->structure(2) + 28, 0);
  this->place_structure(3, 100, 100);
  this->set_byte(this->structure(3) + 5, 1);
  // Offsets 150 and 650 lie between accepted kinds, so checking only the lowest and highest offset
  // would let them through.
  this->place_item(1, 100, 100, 150);  // kinds outside the list
  this->place_item(2, 100, 100, 650);
  this->place_item(3, 0, 100, 200);  // x 0: not on the map
  this->place_item(4, 0x8010, 100, 200);  // a free record
  this->place_item(5, 100, 100, 200);
  this->set_dword(this->item(5) + 4, 0);  // no descriptor
  // What an earlier search found stays in AH and EBP.
  this->put(L::region_find_index, 17);
  this->put(L::region_find_record, 0x12345678u);
  const CpuState c = this->search();
  EXPECT_FALSE(c.cf);
  EXPECT_EQ(recomp::al(c), 0);
  EXPECT_EQ(recomp::ah(c), 17);
  EXPECT_EQ(c.ebp, 0x12345678u);
  // No lookup was made, so the tests of the record come before the question of where it lies.
  EXPECT_TRUE(this->calls_of(L::find_region_at_point).empty());
}

TYPED_TEST(Errands, SearchAcceptsEveryListedItemKind) {
  this->stub_region_lookup();
  for (u32 kind : {200u, 625u, 725u, 775u, 525u, 550u, 575u, 600u, 825u, 875u, 925u, 125u}) {
    // Item 20 is overwritten on each turn, so each kind is tried as the only item on the map.
    this->place_item(20, 100, 100, kind);
    const CpuState c = this->search();
    EXPECT_TRUE(c.cf) << kind;
    EXPECT_EQ(recomp::al(c), 2) << kind;
    EXPECT_EQ(recomp::ah(c), 20) << kind;
  }
}

// The item errand: group 4 (lead unit 10, three members) of side 1 stands in
// region 2, which side 1 owns and where units may fetch items; the search
// finds item 7 there. Splitting gives unit 11 in group 9.
template <class L>
struct ItemErrand : Errands<L> {
  static constexpr u32 group = 4;
  static constexpr u32 lead = 10;
  static constexpr u32 detached = 11;
  static constexpr u32 detached_group = 9;
  static constexpr u32 landing_region_index = 5;

  // What the stubbed search returns in AL: 1 for a structure, 2 for an item, 3 for both.
  u8 found = 2;
  bool search_carry = true;
  // Carry from the split: clear means a unit was detached, set means none was and the lead has to
  // go itself.
  bool split_carry = false;
  // The sum reported for the lead's group; it matters only for a marked item.
  u32 member_sum = 0;
  // Records that the state search hands out one by one. An empty queue answers with carry clear,
  // which ends the caller's loop.
  std::deque<u32> state_five_groups;
  struct Order {
    u16 x, y, z;
    u32 subject;
    u8 code;
  };
  // The order globals are copied when submit_order is called, so the test sees the values that the
  // order was given with.
  std::vector<Order> orders;

  ItemErrand() {
    const u32 r = this->ai(group);
    this->set_dword(r + AiGroupRecord::region, this->region(2));
    this->set_byte(r + AiGroupRecord::active, 1);
    // 0x18 sets bits 3 and 4 and leaves bit 2 clear. Bit 3 is required for an errand, and bit 2
    // marks a group that already has one.
    this->set_byte(r + AiGroupRecord::flags, 0x18);
    this->set_byte(r + AiGroupRecord::state, 255);
    this->set_byte(this->region(2) + Region::owner, 1);
    // Bit 4 allows units to fetch items here; one refusal case uses 0x0F, which clears just this
    // bit.
    this->set_byte(this->region(2) + Region::flags24, 0x10);
    // In a group's 72 byte record, byte 18 is the number of members and byte 19 the index of the
    // lead unit.
    this->set_byte(L::group_table + 72 * group + 18, 3);
    this->set_byte(L::group_table + 72 * group + 19, lead);
    this->set_byte(this->unit(lead) + ObjectRecord::group_index, group);
    // The split stub moves nothing, so the unit it returns must already belong to group 9 for the
    // errand to be marked there.
    this->set_byte(this->unit(detached) + ObjectRecord::group_index, detached_group);
    // The detached unit stands away from the item at (500, 600), so a test can tell which of the
    // two positions was looked up.
    this->set_word(this->unit(detached) + ObjectRecord::x, 40);
    this->set_word(this->unit(detached) + ObjectRecord::y, 50);
    this->set_word(this->item(7) + 0, 500);
    this->set_word(this->item(7) + 2, 600);

    this->stub(L::find_ai_group_by_state, {.body =
                                               [this](CpuState& c) {
                                                 c.cf = !state_five_groups.empty();
                                                 if (c.cf) {
                                                   c.eax = state_five_groups.front();
                                                   state_five_groups.pop_front();
                                                 }
                                               },
                                           .kept = kept::all & ~kept::eax});
    this->stub(L::ai_record_unit_on_side_one,
               {.body =
                    [this](CpuState& c) {
                      const u32 index = (this->t.calls().back().eax - L::ai_group_records) / AI_GROUP_RECORD_SIZE;
                      const u8 member = this->byte(L::group_table + 72 * index + 19);
                      c.eax = this->unit(member);
                      // The low two bits of the side byte are the side, and carry is set for any
                      // side but 1.
                      c.cf = (this->byte(c.eax + ObjectRecord::side_flags) & 3) != 1;
                    },
                .kept = kept::all & ~kept::eax});
    this->stub(L::ai_record_to_unit_record,
               {.body =
                    [this](CpuState& c) {
                      const u32 index = (this->t.calls().back().eax - L::ai_group_records) / AI_GROUP_RECORD_SIZE;
                      // The result is the group's record in group_table, which the split takes as
                      // its argument.
                      c.eax = L::group_table + 72 * index;
                      c.cf = false;
                    },
                .kept = kept::all & ~kept::eax});
    this->stub(L::find_structure_or_item_in_region, {.body =
                                                         [this](CpuState& c) {
                                                           recomp::set_al(c, found);
                                                           // EBP is overwritten with the item even when the
                                                           // search reports nothing, so the errand has to save
                                                           // its own unit pointer and restore it.
                                                           c.ebp = this->item(7);
                                                           c.cf = search_carry;
                                                         },
                                                     .kept = kept::esi | kept::edi});
    this->stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = member_sum; },
                                            .kept = kept::all & ~kept::eax});
    this->stub(L::split_unit_from_group, {.body =
                                              [this](CpuState& c) {
                                                // With carry set EAX still holds the detached unit,
                                                // so a caller that ignored the carry would order the
                                                // wrong unit.
                                                c.cf = split_carry;
                                                c.eax = this->unit(detached);
                                              },
                                          .kept = kept::none});
    this->stub(L::submit_order, {.body =
                                     [this](CpuState&) {
                                       orders.push_back({this->get(L::order_args_x), this->get(L::order_args_y),
                                                         this->get(L::order_args_z), this->get(L::order_object),
                                                         this->get(L::order_code)});
                                     },
                                 .kept = kept::none});
    this->stub(L::get_ai_unit_record, {.body =
                                           [this](CpuState& c) {
                                             const u32 u = this->t.calls().back().ebp;
                                             // The unit's group index leads to the computer
                                             // record, so the detached unit gives group 9 and the
                                             // lead group 4.
                                             c.eax = this->ai(this->byte(u + ObjectRecord::group_index));
                                             c.cf = false;
                                           },
                                       .kept = kept::all & ~kept::eax});
    this->stub(L::find_region_at_point, {.body =
                                             [](CpuState& c) {
                                               c.esi = L::region_table + REGION_RECORD_SIZE * landing_region_index;
                                               c.cf = false;
                                             },
                                         .kept = kept::all & ~kept::esi});
  }
  void set_side_one(u32 index) {
    this->set_byte(this->unit(index) + ObjectRecord::side_flags, present_on_map | 1);
  }
  // The unit goes in through EBP and its group's computer record through ESI. Carry set reports
  // that an order was given, and EBP must come back unchanged whether or not one was.
  bool send() {
    this->t.c.ebp = this->unit(lead);
    this->t.c.esi = this->ai(group);
    this->run(L::send_unit_to_region_item);
    EXPECT_EQ(this->t.c.ebp, this->unit(lead));
    return this->t.c.cf;
  }
};

// One scene per case, outside the test's own fixture.
template <class L>
struct ItemErrandScene : ItemErrand<L> {
  // Makes the scene a concrete class, so that a test can build a new one for each case.
  void TestBody() override {}
};

TYPED_TEST_SUITE(ItemErrand, Releases);

TYPED_TEST(ItemErrand, SendsTheLastMemberToTheItem) {
  using L = TypeParam;
  using F = ItemErrandScene<L>;
  ASSERT_TRUE(this->send());
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0].x, 500);
  EXPECT_EQ(this->orders[0].y, 600);
  EXPECT_EQ(this->orders[0].z, 0);
  EXPECT_EQ(this->orders[0].code, 1);
  EXPECT_EQ(this->orders[0].subject, this->unit(F::detached));
  // The detached unit's group takes the errand; the lead's group doesn't.
  const u32 marked = this->ai(F::detached_group);
  // State 5 is the fetching state, the same one that the errand looks for in other groups.
  EXPECT_EQ(this->byte(marked + AiGroupRecord::state), 5);
  // 0x1C is 0x18 with the errand bit 0x04. The scene set flags for the lead's group only, and
  // those stay at 0x18.
  EXPECT_EQ(this->byte(marked + AiGroupRecord::flags), 0x1C);
  // The post region is where the detached unit stood when it was sent, region 5 here, and not the
  // item's region 2.
  EXPECT_EQ(this->dword(marked + AiGroupRecord::post_region), this->region(F::landing_region_index));
  EXPECT_EQ(this->calls_of(L::find_region_at_point).at(0).eax & 0xFFFF, 40u);
  EXPECT_EQ(this->calls_of(L::find_region_at_point).at(0).ebx & 0xFFFF, 50u);
  EXPECT_EQ(this->byte(this->ai(F::group) + AiGroupRecord::state), 255);
  EXPECT_EQ(this->byte(this->ai(F::group) + AiGroupRecord::flags), 0x18);
  // The registers the callers see after an order.
  EXPECT_EQ(this->t.c.edi, this->item(7));
  EXPECT_EQ(this->t.c.esi, this->region(2));
  EXPECT_EQ(this->t.c.edx, this->ai(F::group));
  EXPECT_EQ(recomp::cl(this->t.c), 1);
  EXPECT_EQ(this->t.c.eax & 0xFFFF, 500u);
  EXPECT_EQ(this->t.c.ebx & 0xFFFF, 600u);
  // split is given the lead's group and a count of one.
  const StubCall split = this->calls_of(L::split_unit_from_group).at(0);
  EXPECT_EQ(split.eax, L::group_table + 72 * F::group);
  // The count is compared in CL only, so the upper part of ECX is left open.
  EXPECT_EQ(split.ecx & 0xFF, 1u);
}

TYPED_TEST(ItemErrand, ASingleMemberOfAnIdleOrHoldingGroupGoesItself) {
  using L = TypeParam;
  using F = ItemErrandScene<L>;
  for (u8 state : {u8{255}, u8{4}}) {
    this->orders.clear();
    // State, flags and member count are set on each turn because the errand before it left the
    // group in state 5.
    this->set_byte(this->ai(F::group) + AiGroupRecord::state, state);
    this->set_byte(this->ai(F::group) + AiGroupRecord::flags, 0x18);
    this->set_byte(L::group_table + 72 * F::group + 18, 1);
    // The split refuses, so the order must name the lead and the lead's own group must be marked
    // as fetching.
    this->split_carry = true;
    ASSERT_TRUE(this->send()) << int(state);
    ASSERT_EQ(this->orders.size(), 1u);
    EXPECT_EQ(this->orders[0].subject, this->unit(F::lead));
    EXPECT_EQ(this->byte(this->ai(F::group) + AiGroupRecord::state), 5);
  }
}

TYPED_TEST(ItemErrand, GivesNoOrderWhenATestFails) {
  using L = TypeParam;
  using F = ItemErrandScene<L>;
  struct Case {
    const char* what;
    std::function<void(F&)> set;
  };
  // The unchanged scene gives an order, as SendsTheLastMemberToTheItem shows, so each refusal
  // comes from the change made here.
  const Case cases[] = {
      {"unit in mode 2", [](F& f) { f.set_byte(f.unit(F::lead) + ObjectRecord::mode, 2); }},
      {"record not active", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::active, 0); }},
      {"already fetching", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 5); }},
      {"single member claiming",
       [](F& f) {
         // A single member may leave only an idle or holding group, states 255 and 4. State 0 is
         // refused, and the member count has to be 1 for that rule to apply.
         f.set_byte(f.ai(F::group) + AiGroupRecord::state, 0);
         f.set_byte(L::group_table + 72 * F::group + 18, 1);
       }},
      {"errand flag", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::flags, 0x1C); }},
      {"flag bit 3 clear", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::flags, 0x10); }},
      {"region without items", [](F& f) { f.set_byte(f.region(2) + Region::flags24, 0x0F); }},
      {"region of side 0", [](F& f) { f.set_byte(f.region(2) + Region::owner, 0); }},
      {"nothing found", [](F& f) { f.search_carry = false; }},
      {"structure only", [](F& f) { f.found = 1; }},
      {"structure and item, unit in mode 1",
       [](F& f) {
         // A unit in mode 1 is refused with a structure present and, in the next case, without
         // one.
         f.found = 3;
         f.set_byte(f.unit(F::lead) + ObjectRecord::mode, 1);
       }},
      {"item, unit in mode 1", [](F& f) { f.set_byte(f.unit(F::lead) + ObjectRecord::mode, 1); }},
      {"marked item, empty group sum", [](F& f) { f.set_byte(f.item(7) + 26, 1); }},
  };
  for (const Case& k : cases) {
    // Every case starts from a new scene, since the changes would otherwise add up.
    F f;
    k.set(f);
    EXPECT_FALSE(f.send()) << k.what;
    EXPECT_TRUE(f.orders.empty()) << k.what;
    // The refusal has to come before the split, or a unit would be left detached without an order.
    EXPECT_TRUE(f.calls_of(L::split_unit_from_group).empty()) << k.what;
  }
  F f;
  f.found = 3;  // a structure beside the item doesn't stop a unit in mode 0
  EXPECT_TRUE(f.send());
}

TYPED_TEST(ItemErrand, MarkedItemsGoToUnitsInModeThreeOrOfAGroupWithASum) {
  using L = TypeParam;
  using F = ItemErrandScene<L>;
  {
    F f;
    f.set_byte(f.item(7) + 26, 1);
    // Mode 3 is enough for a marked item, so the group's sum isn't even asked for.
    f.set_byte(f.unit(F::lead) + ObjectRecord::mode, 3);
    EXPECT_TRUE(f.send());
    EXPECT_TRUE(f.calls_of(L::sum_group_member_values).empty());
  }
  {
    F f;
    f.set_byte(f.item(7) + 26, 1);
    // The lead stays in its default mode here, so the non-zero sum is what lets the marked item
    // through.
    f.member_sum = 4;
    EXPECT_TRUE(f.send());
    EXPECT_EQ(f.calls_of(L::sum_group_member_values).at(0).ebp, f.unit(F::lead));
  }
}

TYPED_TEST(ItemErrand, ReleasesOtherFetchersOfTheRegionWhoseLeadsAreIdleOrMoving) {
  using L = TypeParam;
  // Groups 20 and 21 fetch in region 2 with leads 30 (mode 1) and 31 (mode 2).
  for (u32 g : {20u, 21u}) {
    const u32 lead = g + 10;
    this->set_byte(L::group_table + 72 * g + 19, lead);
    this->set_side_one(lead);
    // Modes 1 and 2 are the two in which a lead still lets its group be released.
    this->set_byte(this->unit(lead) + ObjectRecord::mode, g == 20 ? 1 : 2);
    this->set_byte(this->ai(g) + AiGroupRecord::state, 5);
    this->set_dword(this->ai(g) + AiGroupRecord::post_region, this->region(2));
    // The claim points to another region than the post, so the test sees that both fields are
    // cleared and not just the one that matched.
    this->set_dword(this->ai(g) + AiGroupRecord::claim, this->region(3));
    this->state_five_groups.push_back(this->ai(g));
  }
  ASSERT_TRUE(this->send());
  for (u32 g : {20u, 21u}) {
    // A released group is idle again, and 0xFFFFFFFF in the two region fields stands for no
    // region.
    EXPECT_EQ(this->byte(this->ai(g) + AiGroupRecord::state), 255);
    EXPECT_EQ(this->dword(this->ai(g) + AiGroupRecord::post_region), 0xFFFFFFFFu);
    EXPECT_EQ(this->dword(this->ai(g) + AiGroupRecord::claim), 0xFFFFFFFFu);
  }
  const auto asks = this->calls_of(L::find_ai_group_by_state);
  // Two questions are answered with a group and the third finds none, which ends the loop. The
  // errand goes ahead only after that.
  ASSERT_EQ(asks.size(), 3u);
  for (const StubCall& a : asks) {
    EXPECT_EQ(a.eax & 0xFF, 5u);
    // EBX limits the question to the item's region, so groups fetching elsewhere aren't touched.
    EXPECT_EQ(a.ebx, this->region(2));
  }
  EXPECT_EQ(this->orders.size(), 1u);
}

TYPED_TEST(ItemErrand, AFetcherBusyElsewhereOrOfAnotherSideBlocksTheErrand) {
  using L = TypeParam;
  using F = ItemErrandScene<L>;
  for (bool other_side : {false, true}) {
    F f;
    f.set_byte(L::group_table + 72 * 20 + 19, 30);
    f.set_byte(f.unit(30) + ObjectRecord::side_flags, present_on_map | (other_side ? 2 : 1));
    // Each case breaks one condition only: the other side's lead is in mode 1, which would allow a
    // release, while side 1's own lead is in mode 3.
    f.set_byte(f.unit(30) + ObjectRecord::mode, other_side ? 1 : 3);
    f.set_byte(f.ai(20) + AiGroupRecord::state, 5);
    f.state_five_groups.push_back(f.ai(20));
    EXPECT_FALSE(f.send());
    EXPECT_TRUE(f.orders.empty());
    // The fetcher that blocks the errand keeps its state.
    EXPECT_EQ(f.byte(f.ai(20) + AiGroupRecord::state), 5);
  }
}

TYPED_TEST(ItemErrand, AnErrandWithoutAComputerRecordStillReportsTheOrder) {
  using L = TypeParam;
  // This replaces the constructor's stub and answers with carry set and no record.
  this->stub(L::get_ai_unit_record, {.body =
                                         [](CpuState& c) {
                                           c.eax = 0xFFFFFFFFu;
                                           c.cf = true;
                                         },
                                     .kept = kept::all & ~kept::eax});
  EXPECT_TRUE(this->send());
  EXPECT_EQ(this->orders.size(), 1u);
  // The landing region is looked up only to mark a record, so without one that step is skipped
  // while the order still stands.
  EXPECT_TRUE(this->calls_of(L::find_region_at_point).empty());
}

// The structure orders: unit 10 at structure 4 (type 3, approach offset
// (5, 7), at (100, 200)).
template <class L>
struct StructureOrderChoice : Errands<L> {
  // One word per submitted order. run_entry only asks whether there is any, which tells an
  // approach from a refusal.
  std::vector<u16> third_words;
  StructureOrderChoice() {
    this->place_structure(4, 100, 200);
    // A type's record is 74 bytes long and holds the approach offset in bytes 50 and 51, x first.
    this->set_byte(L::structure_type_table + 74 * 3 + 50, 5);
    this->set_byte(L::structure_type_table + 74 * 3 + 51, 7);
    this->stub(L::send_unit_to_structure, {.body = [](CpuState& c) { c.cf = false; }});
    this->stub(L::submit_order,
               {.body = [this](CpuState&) { third_words.push_back(this->get(L::order_args_z)); },
                .kept = kept::none});
  }
  // Sent in means that send_unit_to_structure was called, approached that an order was submitted
  // directly, and refused that neither happened and carry is set.
  enum Outcome { sent_in, approached, refused };
  Outcome run_entry(recomp::Routine entry, u8 mode, u8 rate, u16 draw) {
    this->set_byte(this->unit(10) + ObjectRecord::mode, mode);
    this->put(L::ai_rate, rate);
    this->script_random({draw});
    third_words.clear();
    // The call log isn't cleared between cases, so a new call shows only as a growing count.
    const size_t sends_before = this->calls_of(L::send_unit_to_structure).size();
    this->t.c.ebp = this->unit(10);
    this->t.c.edi = this->structure(4);
    // A marker in ESI shows that the register survives each of the outcomes.
    this->t.c.esi = 0x5151;
    this->run(entry);
    EXPECT_EQ(this->t.c.esi, 0x5151u);
    if (this->calls_of(L::send_unit_to_structure).size() > sends_before) {
      EXPECT_EQ(this->calls_of(L::send_unit_to_structure).back().ebp, this->unit(10));
      return sent_in;
    }
    if (!third_words.empty()) {
      EXPECT_FALSE(this->t.c.cf);
      return approached;
    }
    EXPECT_TRUE(this->t.c.cf);
    return refused;
  }
};

TYPED_TEST_SUITE(StructureOrderChoice, Releases);

TYPED_TEST(StructureOrderChoice, TheDrawWeighsTheTwoOrdersByTheRate) {
  using L = TypeParam;
  using F = StructureOrderChoice<L>;
  struct Case {
    recomp::Routine entry;
    u8 mode, rate;
    u16 draw;
    typename F::Outcome expected;
  };
  // The first order is taken when the draw's low seven bits are at most the rate: at rate 40 a
  // draw of 40 takes it and 41 doesn't. 0x0080 counts as 0 and so passes even at rate 0. Entry 1
  // has the two orders of entry 0 swapped.
  const Case cases[] = {
      // Rate 127 always takes the first order, whatever bit 7 of the draw.
      {L::choose_structure_order_0, 0, 127, 0xFFFF, F::sent_in},
      {L::choose_structure_order_1, 0, 127, 0x007F, F::approached},
      // Rate 0: only a draw whose low seven bits are 0.
      {L::choose_structure_order_0, 0, 0, 0x0080, F::sent_in},
      {L::choose_structure_order_0, 0, 0, 0x0001, F::approached},
      {L::choose_structure_order_1, 0, 0, 0x0001, F::sent_in},
      // A rate of 128 or more never takes the first.
      {L::choose_structure_order_0, 0, 200, 0x0000, F::approached},
      {L::choose_structure_order_0, 0, 40, 40, F::sent_in},
      {L::choose_structure_order_0, 0, 40, 41, F::approached},
      // Entry 2: a unit in mode 1 is refused where others approach.
      {L::choose_structure_order_2, 1, 40, 41, F::refused},
      {L::choose_structure_order_2, 3, 40, 41, F::approached},
      {L::choose_structure_order_2, 1, 40, 40, F::sent_in},
      // Entries 3 and 4: mode 1 sends in or refuses; others approach or send.
      {L::choose_structure_order_3, 1, 40, 40, F::sent_in},
      {L::choose_structure_order_3, 1, 40, 41, F::refused},
      {L::choose_structure_order_3, 0, 40, 40, F::approached},
      {L::choose_structure_order_3, 0, 40, 41, F::sent_in},
      {L::choose_structure_order_4, 1, 40, 41, F::refused},
      {L::choose_structure_order_4, 0, 40, 40, F::approached},
      {L::choose_structure_order_4, 0, 40, 41, F::sent_in},
  };
  for (const Case& k : cases) {
    // The entry's address, mode, rate and draw are printed in hex on failure, as the cases carry
    // no names.
    EXPECT_EQ(this->run_entry(k.entry, k.mode, k.rate, k.draw), k.expected)
        << std::hex << k.entry.address << " mode " << int(k.mode) << " rate " << int(k.rate) << " draw " << k.draw;
  }
  // The pair of continuations stays in the view rectangle's first words.
  EXPECT_EQ(this->dword(L::view_rectangle + 0), L::order_unit_to_structure_approach.address);
  // The pair is the one from the last case: entry 4 in mode 0 has the approach first and the
  // sending second, and the draw of 41 against rate 40 took the second.
  EXPECT_EQ(this->dword(L::view_rectangle + 4), L::send_unit_to_structure.address);
}

TYPED_TEST(StructureOrderChoice, TheApproachOrderGoesToTheTypesOffsetFromTheStructure) {
  using L = TypeParam;
  this->stub(L::submit_order, {.body =
                                   [this](CpuState&) {
                                     // The structure at (100, 200) plus its type's offset (5, 7)
                                     // gives (105, 207). The check sits inside the stub so that it
                                     // sees the arguments at the moment of the order.
                                     EXPECT_EQ(this->get(L::order_args_x), 105);
                                     EXPECT_EQ(this->get(L::order_args_y), 207);
                                     EXPECT_EQ(this->get(L::order_args_z), 1);
                                     EXPECT_EQ(this->get(L::order_code), 1);
                                     EXPECT_EQ(this->get(L::order_object), this->unit(10));
                                   },
                               .kept = kept::none});
  this->t.c.ebp = this->unit(10);
  this->t.c.edi = this->structure(4);
  // The upper half of EBX is filled to show that only the low word receives the y coordinate, 207.
  this->t.c.ebx = 0xABCD0000u;
  this->t.c.ecx = 0x1111;
  this->run(L::order_unit_to_structure_approach);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, 105u);
  EXPECT_EQ(this->t.c.ebx, 0xABCD0000u + 207);
  // EDX is left pointing at the record of type 3, while ECX and EDI must come back as they went
  // in.
  EXPECT_EQ(this->t.c.edx, L::structure_type_table + 74 * 3);
  EXPECT_EQ(this->t.c.ecx, 0x1111u);
  EXPECT_EQ(this->t.c.edi, this->structure(4));
  // Without this count the checks inside the stub would pass unnoticed if no order were submitted.
  EXPECT_EQ(this->calls_of(L::submit_order).size(), 1u);
}

using DosStructureOrders = StructureOrderChoice<Dos>;

TEST_F(DosStructureOrders, TheHandlerOfTheStructuresTypeIsCalledThroughTheTable) {
  const u32 ai_record = ai(6);
  set_byte(ai_record + AiGroupRecord::flags, 0x18);
  struct Case {
    u32 handler;
    bool ordered;
  };
  // The refusing handler has to run first: the flags aren't reset between the cases, and the
  // approach leaves the errand bit set.
  for (const Case k : {Case{Dos::refuse_structure_order.address, false},
                       Case{Dos::order_unit_to_structure_approach.address, true}}) {
    // The handler table has one dword per structure type, and structure 4 is of type 3.
    set_dword(Dos::structure_order_handlers + 4 * 3, k.handler);
    t.c.ebp = unit(10);
    t.c.edi = structure(4);
    t.c.edx = ai_record;
    run(Dos::run_structure_order_handler);
    EXPECT_EQ(t.c.cf, k.ordered);
    EXPECT_EQ(t.c.edx, ai_record);
    // Only a handler that gives an order, with carry clear, adds bit 0x04 to the group's flags.
    EXPECT_EQ(byte(ai_record + AiGroupRecord::flags), k.ordered ? 0x1C : 0x18);
  }
  // A table entry that names no routine stops the game cleanly.
  set_dword(Dos::structure_order_handlers + 4 * 3, 0x1000123);
  t.c.edi = structure(4);
  // Only part of the panic text is compared, so the rest of the message may change freely.
  EXPECT_NE(panic_message([&] { t.run(Dos::run_structure_order_handler.address); }).find("no recompiled code"),
            std::string::npos);
}

using DosErrands = Errands<Dos>;

TEST_F(DosErrands, GroupsInOwnRegionsFetchItemsOrAdvance) {
  // Groups 2 and 5 are ready and committed, group 7 lacks the ready bit;
  // group 2's errand gives an order, group 5's doesn't, so group 5 advances.
  for (u32 g : {2u, 5u, 7u}) {
    set_byte(ai(g) + AiGroupRecord::active, 1);
    // 0x12 holds bits 1 and 4 and 0x18 holds bits 3 and 4, so group 7 is without bit 1 and must be
    // passed over.
    set_byte(ai(g) + AiGroupRecord::flags, g == 7 ? 0x18 : 0x12);
    set_byte(Dos::group_table + 72 * g + 19, g + 30);
  }
  // Group 9 has the same flags as the accepted groups, but 255 in the lead's place means there is
  // no unit to send.
  set_byte(Dos::group_table + 72 * 9 + 19, 255);
  set_byte(ai(9) + AiGroupRecord::active, 1);
  set_byte(ai(9) + AiGroupRecord::flags, 0x12);
  set_byte(region(2) + Region::owner, 1);
  stub(Dos::region_of_ready_group, {.body =
                                        [](CpuState& c) {
                                          // Whichever group is asked about, the answer is region
                                          // 2, which side 1 owns.
                                          c.eax = Errands<Dos>::region(2);
                                          c.cf = false;
                                        },
                                    .kept = kept::all & ~kept::eax});
  stub(Dos::send_unit_to_region_item, {.body =
                                           [this](CpuState& c) {
                                             // Carry set stands for an order given. Only unit 32,
                                             // the lead of group 2, gets one, so group 5 has to
                                             // fall through to the advance.
                                             c.cf = t.calls().back().ebp == unit(32);
                                           },
                                       .kept = kept::none});
  stub(Dos::advance_unit_to_next_region, {.body = {}, .kept = kept::none});
  run(Dos::assign_groups_in_own_regions);
  const auto sends = calls_of(Dos::send_unit_to_region_item);
  // Two calls, for groups 2 and 5, show that groups 7 and 9 were left out before any errand was
  // tried.
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0].ebp, unit(32));
  EXPECT_EQ(sends[0].esi, ai(2));
  EXPECT_EQ(sends[0].edx, Dos::group_table + 72 * 2);
  EXPECT_EQ(sends[1].ebp, unit(35));
  const auto advances = calls_of(Dos::advance_unit_to_next_region);
  ASSERT_EQ(advances.size(), 1u);
  // The errand's stub promises to keep no register, so the unit, computer record and group record
  // must be restored before the advance is called.
  EXPECT_EQ(advances[0].ebp, unit(35));
  EXPECT_EQ(advances[0].esi, ai(5));
  EXPECT_EQ(advances[0].edx, Dos::group_table + 72 * 5);
}

}  // namespace
}  // namespace kolv
