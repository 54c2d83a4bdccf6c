// The choice of a side-1 structure's class list: the alternate list for its
// first choice, while forced, for a young structure, a poor region or one
// that already holds enough; the main list otherwise.
#include <vector>

#include "production_fixture.h"

namespace kolv {
namespace {

using testing::ProductionHarness;
using testing::Releases;
namespace kept = recomp::testing::kept_registers;

// Runs the three production-choice routines with the services they consult stubbed, and tells the
// chosen list by the marker value that comes back in eax. The fixture's fields are the stubs'
// answers, and its constructor sets up a structure for which the main list wins. Each test then
// moves one input away from that state and calls choose(), which runs a routine and checks the
// arguments of its pick.
constexpr u32 picked_main = 0x41;
constexpr u32 picked_alternate = 0x42;

// The stubs read these fields when they are called, so a test may change them between runs without
// stubbing again.
template <class L>
class ProductionChoice : public ProductionHarness<L> {
 public:
  static constexpr u32 s = ProductionHarness<L>::structure;
  static constexpr u32 r = ProductionHarness<L>::region;
  u32 share = 800;        // percent_share's answer
  u8 producing = 0;       // Windows: side-1 structures producing
  u8 holdings = 0;        // units and producing structures in the region
  bool at_limit = false;  // the region's holdings limit

  ProductionChoice() {
    this->stub(L::percent_share, {.body = [this](CpuState& c) { c.eax = share; },
                                  .kept = kept::all & ~kept::eax});
    // The discarded branch is not instantiated for the DOS release, so its type need not have this
    // name.
    if constexpr (!L::is_dos)
      this->stub(L::count_side_producing_structures, {.body = [this](CpuState& c) { c.eax = producing; },
                                                      .kept = kept::eax | kept::edx | kept::esi});
    // The upper 24 bits are filler: only the low byte is the count, and a routine comparing all of
    // eax would fail.
    this->stub(L::count_side_holdings_in_region, {.body = [this](CpuState& c) { c.eax = 0x77777700u | holdings; },
                                                  .kept = kept::ebx | kept::esi});
    this->stub(L::check_region_holdings_limit, {.body = [this](CpuState& c) { c.cf = at_limit; }});
    // The three alternate picks return the same marker, so choose() looks at the call log to see
    // that the right one ran.
    for (const recomp::Routine p : {L::pick_type_alt_list_1, L::pick_type_alt_list_2, L::pick_type_alt_list_3})
      this->stub(p, {.body = [](CpuState& c) { c.eax = picked_alternate; }, .kept = kept::ebp});
    this->stub(L::pick_type_main_list, {.body = [](CpuState& c) { c.eax = picked_main; }, .kept = kept::ebp});
    // A structure past its first choice in a rich region.
    this->set_byte(s + StructureRecord::flags6, 0x81 | production_first_choice_made);
    // Well above 1000, the highest value at which routines 2 and 3 still treat the structure as
    // young.
    this->set_development(5000);
  }
  static recomp::Routine routine(int k) {
    return k == 1 ? L::ai_choose_production_1 : k == 2 ? L::ai_choose_production_2 : L::ai_choose_production_3;
  }
  static recomp::Routine alternate_pick(int k) {
    return k == 1 ? L::pick_type_alt_list_1 : k == 2 ? L::pick_type_alt_list_2 : L::pick_type_alt_list_3;
  }
  // Runs routine k, from 1 to 3, on the structure and returns true when the alternate list was
  // picked. The call log is cleared first, so afterwards it holds this run alone and callers can
  // inspect it.
  bool choose(int k) {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.ebp = s;
    this->run(routine(k));
    EXPECT_EQ(this->t.c.ebp, s);
    const bool alternate = this->t.c.eax == picked_alternate;
    const auto picks = this->calls_of(alternate ? alternate_pick(k) : L::pick_type_main_list);
    EXPECT_EQ(picks.size(), 1u);
    // The value each pick must get in ebx, by list and then by routine. Only routine 3 differs
    // between its lists: 74 for the main one, 75 for the alternate.
    const u32 offsets[2][3] = {{73, 74, 74}, {73, 74, 75}};
    if (!picks.empty()) {
      EXPECT_EQ(picks[0].ebx, offsets[alternate][k - 1]) << "routine " << k;
      EXPECT_EQ(picks[0].ebp, s);
    }
    return alternate;
  }
};
TYPED_TEST_SUITE(ProductionChoice, Releases);

TYPED_TEST(ProductionChoice, FirstChoiceTakesTheAlternateListAndMarksIt) {
  for (int k = 1; k <= 3; ++k) {
    // The previous round left the mark set, so it is cleared before each routine's first choice.
    this->set_byte(this->s + StructureRecord::flags6, 0x81);
    EXPECT_TRUE(this->choose(k)) << k;
    EXPECT_EQ(this->byte(this->s + StructureRecord::flags6), 0x83) << k;
    EXPECT_EQ(this->calls(), std::vector<u32>{this->alternate_pick(k).address}) << "no test service runs";
    EXPECT_FALSE(this->choose(k)) << "the next choice runs the tests " << k;
    EXPECT_EQ(this->byte(this->s + StructureRecord::flags6), 0x83);
  }
}

// The structure has already made its first choice, so only the forcing value can explain the
// alternate list. It must survive each run to go on forcing.
TYPED_TEST(ProductionChoice, ForcedAlternateLeavesTheFlag) {
  using L = TypeParam;
  this->put(L::force_alternate_list_flag, 7);
  for (int k = 1; k <= 3; ++k) EXPECT_TRUE(this->choose(k)) << k;
  EXPECT_EQ(this->get(L::force_alternate_list_flag), 7);
}

TYPED_TEST(ProductionChoice, YoungStructuresOfTheSecondAndThirdKind) {
  struct Case {
    u32 development;
    bool alternate[3];
  };
  // The bound is inclusive: 1000 is still young and 1001 is not. Routine 1 ignores the value.
  const Case cases[] = {{1000, {false, true, true}}, {1001, {false, false, false}}, {0, {false, true, true}}};
  for (const Case& k : cases) {
    this->set_development(k.development);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(this->choose(r), k.alternate[r - 1]) << k.development << " " << r;
  }
}

TYPED_TEST(ProductionChoice, PoorRegionsAndRegionsHoldingEnough) {
  using L = TypeParam;
  struct Case {
    u32 share;
    u8 holdings;
    bool at_limit;
    bool alternate[3];
  };
  // A share below 500 is poor. From 2 holdings on, routines 1 and 2 turn to the alternate list,
  // routine 3 only from 4. The count 0x80 reads as -128 and so stays below both bounds.
  const Case cases[] = {
      {499, 0, false, {true, true, true}},     {500, 0, false, {false, false, false}},
      {500, 1, false, {false, false, false}},  {500, 2, false, {true, true, false}},
      {500, 3, false, {true, true, false}},    {500, 4, false, {true, true, true}},
      {500, 0x80, false, {false, false, false}},  // a signed count
      {500, 0, true, {true, true, true}},
  };
  for (const Case& k : cases) {
    this->share = k.share, this->holdings = k.holdings, this->at_limit = k.at_limit;
    // Here r is the routine number, while this->r is the region's address.
    for (int r = 1; r <= 3; ++r) {
      EXPECT_EQ(this->choose(r), k.alternate[r - 1]) << k.share << " " << int{k.holdings} << " " << r;
      const auto share = this->calls_of(L::percent_share);
      ASSERT_EQ(share.size(), 1u);
      EXPECT_EQ(share[0].eax, this->r) << "the structure's region";
      const auto holdings = this->calls_of(L::count_side_holdings_in_region);
      // An earlier test may settle the choice, so the later services are checked only if they were
      // called.
      if (!holdings.empty()) {
        EXPECT_EQ(holdings[0].eax & 0xFF, 1u);
        EXPECT_EQ(holdings[0].esi, this->r);
      }
      const auto limit = this->calls_of(L::check_region_holdings_limit);
      if (!limit.empty()) {
        EXPECT_EQ(limit[0].ebp, this->s);
      }
    }
  }
}

TYPED_TEST(ProductionChoice, TestsRunInTheirOrder) {
  using L = TypeParam;
  for (int k = 1; k <= 3; ++k) {
    this->choose(k);
    std::vector<u32> expected{L::percent_share.address};
    if constexpr (!L::is_dos) {
      // Routine 2 asks for the producing structures before the share, routines 1 and 3 after it.
      expected.insert(k == 2 ? expected.begin() : expected.end(), L::count_side_producing_structures.address);
    }
    expected.push_back(L::count_side_holdings_in_region.address);
    expected.push_back(L::check_region_holdings_limit.address);
    expected.push_back(L::pick_type_main_list.address);
    EXPECT_EQ(this->calls(), expected) << k;
  }
}

TEST(ProductionChoiceWindows, AnySideOneStructureProducingTakesTheAlternate) {
  ProductionChoice<Win> h;
  h.producing = 1;
  for (int k = 1; k <= 3; ++k) {
    EXPECT_TRUE(h.choose(k)) << k;
    const auto producing = h.calls_of(Win::count_side_producing_structures);
    ASSERT_EQ(producing.size(), 1u);
    EXPECT_EQ(producing[0].ebx & 0xFF, 1u) << "side 1";
    // One producing structure settles the choice before the holdings are counted.
    EXPECT_TRUE(h.calls_of(Win::count_side_holdings_in_region).empty());
  }
}

}  // namespace
}  // namespace kolv
