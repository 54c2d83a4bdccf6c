// The pick of a structure's next product: the strengths recounted, the list
// built from the routine's class list, and the entry chosen by side 1's
// share of the strength (counted twice in the Windows release).
#include <vector>

#include "production_fixture.h"

namespace kolv {
namespace {

using testing::ProductionHarness;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

// Isolates the pick from the routines it calls. With the stubs in place, the entry at index i has
// the value 100 + i, so the result in EAX tells directly which index was chosen.
template <class L>
class StrengthPick : public ProductionHarness<L> {
 public:
  // Read when the stub runs, not when it is installed, so a test may change it between picks.
  u32 list_entries = 0;
  // The list builder as a stub that lists 100, 101, ... and the strength
  // routines as stubs that clobber every register.
  void stub_list_and_strengths() {
    // Keeping no register forces the pick to save EBX and EBP itself, since the list builder needs
    // both after the recount.
    this->stub(L::scan_side_units_by_kind, {.body = {}, .kept = kept::none});
    this->stub(L::sum_region_values_percent, {.body = {}, .kept = kept::none});
    this->stub(L::build_producible_type_list, {.body =
                                                   [this](CpuState& c) {
                                                     for (u32 i = 0; i < list_entries; ++i)
                                                       this->set_byte(L::producible_type_list + i, 100 + i);
                                                     c.edi = L::producible_type_list;
                                                     // The junk above the low byte checks that the pick
                                                     // takes the count as a byte and extends it with
                                                     // zeros.
                                                     c.ecx = 0xABCD0000u | list_entries;
                                                   },
                                               .kept = kept::ebx | kept::esi | kept::ebp});
  }
  void strengths(u32 s0, u32 s1) {
    this->put(L::region_strength_total_0, s0);
    this->put(L::region_strength_total_1, s1);
  }
  // Runs one pick routine with EBX as the threshold offset and EBP as the structure, checks that
  // EBP survives, and returns the chosen type from EAX.
  u32 pick(recomp::Routine r, u32 offset = ObjectTypeRecord::threshold_other) {
    auto& c = this->t.c;
    this->t.poison_registers();
    c.ebx = offset;
    c.ebp = ProductionHarness<L>::structure;
    this->run(r);
    EXPECT_EQ(c.ebp, ProductionHarness<L>::structure);
    return c.eax;
  }
};
TYPED_TEST_SUITE(StrengthPick, Releases);

TYPED_TEST(StrengthPick, IndexFollowsSideOnesShare) {
  using L = TypeParam;
  this->stub_list_and_strengths();
  struct Case {
    u32 n, s0, s1;
    u32 dos_index, win_index;
  };
  // With w = s1 on DOS and 2 x s1 on Windows, q = n x w / (s0 + w), and the index is q + q / 4, at
  // most n - 1. For 8, 10, 10, DOS gets 80 / 20 = 4 and 4 + 1 = 5; Windows gets 160 / 30 = 5 and 5
  // + 1 = 6. For 8, 0, 10, q is 8, and 8 + 2 = 10 is held to 7.
  const Case cases[] = {
      {8, 10, 10, 5, 6},  // q = 4 (DOS) and 5 (Windows, 8 x 2/3), plus a quarter
      {8, 10, 0, 0, 0},   // no strength of side 1: the first entry
      {8, 0, 10, 7, 7},   // none of side 0: the last
      {4, 5, 15, 3, 3},
      {5, 1, 4, 4, 4},    // q = 4, 4 + 1 = 5 clamped to the last entry
      {1, 7, 3, 0, 0},    // one entry whatever the strengths
      {6, 0, 0, 0, 0},    // no strength at all: the division gives 0
  };
  for (const Case& k : cases) {
    this->list_entries = k.n;
    this->strengths(k.s0, k.s1);
    const u32 index = L::is_dos ? k.dos_index : k.win_index;
    EXPECT_EQ(this->pick(L::pick_type_main_list), 100 + index) << k.n << " " << k.s0 << " " << k.s1;
    const CpuState& c = this->t.c;
    EXPECT_EQ(c.ecx, k.n) << "the count, zero-extended";
    EXPECT_EQ(c.edi, L::producible_type_list);
    EXPECT_EQ(c.ebx, k.s0 + (L::is_dos ? 1 : 2) * k.s1) << "the divisor";
    const u32 weighted = (L::is_dos ? 1 : 2) * k.s1;
    // A divisor of 0 stands for no strength on either side; q is then 0, and the first entry is
    // taken.
    const u32 q = c.ebx == 0 ? 0 : k.n * weighted / c.ebx;
    EXPECT_EQ(c.edx, q >> 2) << "the quarter";
  }
}

TYPED_TEST(StrengthPick, EmptyListGivesNoProduct) {
  using L = TypeParam;
  this->stub_list_and_strengths();
  this->list_entries = 0;
  // With no entries, the last index is -1 and would read this byte. Getting 17 back would mean the
  // empty list was not caught before the lookup.
  this->set_byte(L::producible_type_list - 1, 17);  // the byte before the list
  this->strengths(3, 3);
  EXPECT_EQ(this->pick(L::pick_type_alt_list_1), no_producible_type);
  this->strengths(0, 0);
  EXPECT_EQ(this->pick(L::pick_type_alt_list_2), no_producible_type);
}

TYPED_TEST(StrengthPick, EachRoutineRecountsAndBuildsWithItsOwnClassList) {
  using L = TypeParam;
  this->stub_list_and_strengths();
  // The stub clobbers EAX and EBX, so the pick cannot carry a value across the sort in either of
  // them.
  this->stub(L::sort_type_list_by_cost, {.body = {}, .kept = kept::ecx | kept::edx | kept::esi | kept::edi | kept::ebp});
  this->list_entries = 3;
  this->strengths(1, 1);
  struct Case {
    recomp::Routine routine;
    u32 class_list;
    bool sorted;
    u32 esi_after;
  };
  const Case cases[] = {
      {L::pick_type_main_list, L::main_class_list, false, L::pick_type_esi_after},
      {L::pick_type_alt_list_1, L::alt_class_list_1, false, L::pick_type_esi_after},
      {L::pick_type_alt_list_2, L::alt_class_list_2, false, L::pick_type_esi_after},
      {L::pick_type_alt_list_3, L::alt_class_list_3, true, L::pick_type_alt_3_esi_after},
  };
  for (const Case& k : cases) {
    this->t.forget_calls();
    this->pick(k.routine, ObjectTypeRecord::threshold_type2);
    // The order matters: the recount comes first, then the list is built, and just the third
    // alternative list is sorted in full before the choice.
    std::vector<u32> expected{L::scan_side_units_by_kind.address, L::sum_region_values_percent.address,
                              L::build_producible_type_list.address};
    if (k.sorted) expected.push_back(L::sort_type_list_by_cost.address);
    EXPECT_EQ(this->calls(), expected) << std::hex << k.routine.address;
    const auto build = this->calls_of(L::build_producible_type_list)[0];
    EXPECT_EQ(build.esi, k.class_list);
    EXPECT_EQ(build.ebx, ObjectTypeRecord::threshold_type2) << "EBX survives the recount";
    EXPECT_EQ(build.ebp, ProductionHarness<L>::structure);
    if (k.sorted) {
      // Masked because the list stub leaves junk above the low byte of ECX.
      EXPECT_EQ(this->calls_of(L::sort_type_list_by_cost)[0].ecx & 0xFF, 3u);
    }
    EXPECT_EQ(this->t.c.esi, L::is_dos ? k.class_list : k.esi_after);
  }
}

TYPED_TEST(StrengthPick, CostSortedListPicksByRatingAlone) {
  using L = TypeParam;
  this->stub(L::scan_side_units_by_kind, {.body = {}, .kept = kept::none});
  this->stub(L::sum_region_values_percent, {.body = {}, .kept = kept::none});
  constexpr u32 kind3 = ObjectTypeRecord::threshold_type2;
  this->set_class_list({4}, L::alt_class_list_3);
  this->set_class_list({4}, L::main_class_list);
  this->set_development(3000);
  // By level, 1 (90) and 2 (95) come first; 3 (10) and then 5 (50) each step back over 2, which
  // gives 1, 3, 5, 2. The full sort ignores levels.
  this->define_type(1, kind3, 1, 4, 90);
  this->define_type(2, kind3, 2, 4, 95);
  this->define_type(3, kind3, 3, 4, 10);
  this->define_type(5, kind3, 3, 4, 50);
  // Built: 1, 3, 5, 2 (each insertion one step back); sorted: 3, 5, 1, 2.
  this->strengths(0, 0);  // the first entry
  EXPECT_EQ(this->pick(L::pick_type_alt_list_3, kind3), 3u) << "the cheapest";
  EXPECT_EQ(this->pick(L::pick_type_main_list, kind3), 1u) << "by level, one bubble step per insertion";
  this->strengths(5, 0);
  EXPECT_EQ(this->pick(L::pick_type_alt_list_3, kind3), 3u);
  this->strengths(0, 5);  // the last entry
  EXPECT_EQ(this->pick(L::pick_type_alt_list_3, kind3), 2u) << "the dearest";
  this->strengths(1, 1);  // DOS: q = 2, index 2; Windows: q = 2, index 2
  // Index 2 of the sorted 3, 5, 1, 2 is type 1, while index 2 of the unsorted 1, 3, 5, 2 is type
  // 5. Equal strengths thus tell the two orders apart.
  EXPECT_EQ(this->pick(L::pick_type_alt_list_3, kind3), 1u);
  EXPECT_EQ(this->pick(L::pick_type_main_list, kind3), 5u);
}

TEST(StrengthPickWindows, ShareRoutineStandsAlone) {
  ProductionHarness<Win> h;
  auto& c = h.t.c;
  h.put(Win::region_strength_total_0, 10);
  h.put(Win::region_strength_total_1, 10);
  for (u32 i = 0; i < 8; ++i) h.set_byte(Win::producible_type_list + i, 40 + i);
  h.t.poison_registers();
  c.ecx = 8;
  c.edi = Win::producible_type_list;
  const CpuState before = c;
  h.run(Win::pick_type_by_strength_share);
  // The Windows share gives q = 8 x 20 / 30 = 5 and a quarter of 1, so index 6 is picked, which
  // holds 40 + 6.
  EXPECT_EQ(c.eax, 46u);
  EXPECT_EQ(c.ebx, 30u);
  EXPECT_EQ(c.edx, 1u);
  // EAX, EBX and EDX carry the result, the divisor and the quarter; the count in ECX and the list
  // in EDI must be left as they were.
  h.expect_registers_kept(before, kept::eax | kept::ebx | kept::edx);
}

}  // namespace
}  // namespace kolv
