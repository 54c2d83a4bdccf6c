// The placing of the computer's units at level start over synthetic unit
// records and placement records, with the unit lookup and the order into a
// territory as stubs.
#include <set>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/ai_records.h"
#include "ai_shared/ai_setup.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

template <class L>
class UnitPlacement : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  std::set<u32> live;  // indexes of the records whose unit is a live side-1 unit

  static constexpr u32 ai(u32 i) { return ai_group_address<L>(i); }
  static constexpr u32 unit(u32 i) { return L::object_table + 184 * i; }
  static constexpr u32 placement(u32 n) { return L::ai_placement_records + ai_placement_record_size * n; }

  UnitPlacement() {
    this->stub(L::ai_record_unit_on_side_one, {.body = [this](CpuState& c) {
                                                 const u32 i = (this->t.calls().back().eax - L::ai_group_table) / 22;
                                                 c.eax = unit(i);
                                                 c.cf = live.count(i) == 0;
                                               },
                                               .kept = kept::all & ~kept::eax});
    this->stub(L::order_unit_to_region, keeping(kept::all & ~(kept::eax | kept::ebx)));
    this->put(L::region_help_flag, u16{1});
    for (u32 i = 0; i < 240; ++i) {
      this->set_dword(ai(i) + AiGroupRecord::post_region, 0x1111);
      this->set_dword(ai(i) + AiGroupRecord::claim, 0x2222);
      this->set_byte(ai(i) + AiGroupRecord::flags, 0x05);
      this->set_byte(ai(i) + AiGroupRecord::state, 0x33);
      this->set_byte(ai(i) + AiGroupRecord::countdown, 0x44);
      this->set_byte(ai(i) + AiGroupRecord::active, 0x66);
    }
  }
  void record(u32 n, bool in_use, u8 region_number) {
    this->set_byte(placement(n) + 1, in_use ? 0xF1 : 0xF0);
    this->set_byte(placement(n) + 7, region_number);
  }
  // Expects record i placed in territory `region` (an index, or -1 for a
  // live unit left unbound).
  void expect_live(u32 i, int region) {
    const u32 a = ai(i);
    EXPECT_EQ(this->byte(a + AiGroupRecord::active), 1) << i;
    EXPECT_EQ(this->byte(a + AiGroupRecord::countdown), 0) << i;
    if (region < 0) {
      EXPECT_EQ(this->byte(a + AiGroupRecord::state), 255) << i;
      EXPECT_EQ(this->byte(a + AiGroupRecord::flags), 0x05) << i;
      EXPECT_EQ(this->dword(a + AiGroupRecord::post_region), 0x1111u) << i;
      EXPECT_EQ(this->dword(a + AiGroupRecord::claim), 0x2222u) << i;
    } else {
      EXPECT_EQ(this->byte(a + AiGroupRecord::state), 0) << i;
      EXPECT_EQ(this->byte(a + AiGroupRecord::flags), 0x05 | 0x18) << i;
      EXPECT_EQ(this->dword(a + AiGroupRecord::post_region), ai_region<L>(region)) << i;
      EXPECT_EQ(this->dword(a + AiGroupRecord::claim), ai_region<L>(region)) << i;
    }
  }
};

TYPED_TEST_SUITE(UnitPlacement, Releases);

// The k-th live unit takes the k-th record in use; a record without a
// region, or with a number past the 64 territories, binds nothing.
TYPED_TEST(UnitPlacement, LiveUnitsTakeTheRecordsInUseInTableOrder) {
  using L = TypeParam;
  this->live = {2, 5, 9, 11, 20};
  this->record(0, true, 3);
  this->record(1, false, 7);
  this->record(2, true, 0);
  this->record(3, true, 65);
  this->record(4, true, 64);
  this->t.poison_registers();
  this->run(L::place_computer_units);
  this->expect_live(2, 2);
  this->expect_live(5, -1);
  this->expect_live(9, -1);
  this->expect_live(11, 63);
  this->expect_live(20, -1);
  for (const u32 i : {0u, 3u, 12u, 239u}) {
    EXPECT_EQ(this->byte(this->ai(i) + AiGroupRecord::active), 0) << i;
    EXPECT_EQ(this->byte(this->ai(i) + AiGroupRecord::flags), 0x05) << i;
    EXPECT_EQ(this->byte(this->ai(i) + AiGroupRecord::state), 0x33) << i;
    EXPECT_EQ(this->byte(this->ai(i) + AiGroupRecord::countdown), 0x44) << i;
  }
  const auto orders = this->calls_of(L::order_unit_to_region);
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].ebp, this->unit(2));
  EXPECT_EQ(orders[0].esi, ai_region<L>(2));
  EXPECT_EQ(orders[0].eax & 0xFFFF, 0u);
  EXPECT_EQ(orders[1].ebp, this->unit(11));
  EXPECT_EQ(orders[1].esi, ai_region<L>(63));
  // A bound unit is looked up again right before its order.
  const auto lookups = this->calls_of(L::ai_record_unit_on_side_one);
  ASSERT_EQ(lookups.size(), 242u);
  EXPECT_EQ(lookups[3].eax, this->ai(2));
  const std::vector<u32> order = this->calls();
  EXPECT_EQ(order[3], L::ai_record_unit_on_side_one.address);
  EXPECT_EQ(order[4], L::order_unit_to_region.address);
  EXPECT_EQ(recomp::cl(this->t.c), 0);
  EXPECT_EQ(this->t.c.esi, this->ai(240));
}

TYPED_TEST(UnitPlacement, TheLastRecordIsReachedAndTheHelpFlagGatesTheBinding) {
  using L = TypeParam;
  for (const bool help : {true, false}) {
    UnitPlacement<L> p;
    p.put(L::region_help_flag, static_cast<u16>(help ? 0x100 : 0));
    p.live = {7, 8};
    p.record(25, true, 1);
    p.run(L::place_computer_units);
    p.expect_live(7, help ? 0 : -1);
    p.expect_live(8, -1);
    EXPECT_EQ(p.calls_of(L::order_unit_to_region).size(), help ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kolv
