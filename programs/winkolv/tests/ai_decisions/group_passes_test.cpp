// A group's order pass over its claim and the decision to route its lead
// unit onto its region's target.
#include <functional>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/ai_records.h"
#include "ai_decisions/group_passes.h"
#include "map/region_record.h"

namespace kolv {
namespace {

using testing::ReleaseHarness;
using testing::Releases;
using testing::StubCall;
namespace kept = recomp::testing::kept_registers;

// Group 4 (lead unit 10, of side 1) works on region 2, where it stands.
template <class L>
struct GroupPasses : ReleaseHarness<L> {
  static constexpr u32 group = 4;
  static constexpr u32 lead = 10;
  bool heading_home = false;
  u32 claim_strength = 7;
  u32 member_sum = 0;

  static u32 region(u32 n) { return region_record<L>(n); }
  static u32 ai(u32 n) { return ai_group_address<L>(n); }
  static u32 unit(u32 index) { return L::object_table + OBJECT_RECORD_SIZE * index; }
  static u32 group_record(u32 n) { return kolv::group_record<L>(n); }

  GroupPasses() {
    const u32 r = ai(group);
    this->set_byte(r + AiGroupRecord::active, 1);
    this->set_byte(r + AiGroupRecord::flags, 0x18);
    this->set_byte(r + AiGroupRecord::state, 3);
    this->set_dword(r + AiGroupRecord::region, region(2));
    this->set_dword(r + AiGroupRecord::claim, region(2));
    this->set_dword(r + AiGroupRecord::post_region, region(9));
    this->set_dword(r + AiGroupRecord::strength, 7);
    for (u32 g = 0; g < 240; ++g)
      for (u32 s = 19; s < 40; ++s) this->set_byte(group_record(g) + s, 255);
    this->set_byte(group_record(group) + 19, lead);
    this->set_byte(unit(lead) + ObjectRecord::side_flags, present_on_map | 1);
    this->set_byte(region(2) + Region::target_tile_x, 10);
    this->set_byte(region(2) + Region::target_tile_y, 10);
    this->set_word(unit(lead) + ObjectRecord::x, 160 + 100);
    this->set_word(unit(lead) + ObjectRecord::y, 160);

    this->stub(L::ai_record_unit_on_side_one,
               {.body =
                    [this](CpuState& c) {
                      const u32 index = (this->t.calls().back().eax - L::ai_group_table) / AI_GROUP_RECORD_SIZE;
                      c.eax = unit(this->byte(group_record(index) + 19));
                      c.cf = (this->byte(c.eax + ObjectRecord::side_flags) & 3) != 1;
                    },
                .kept = kept::all & ~kept::eax});
    this->stub(L::ai_record_to_unit_record,
               {.body =
                    [this](CpuState& c) {
                      c.eax = group_record((this->t.calls().back().eax - L::ai_group_table) / AI_GROUP_RECORD_SIZE);
                      c.cf = false;
                    },
                .kept = kept::all & ~kept::eax});
    this->stub(L::submit_region_target_order);
    this->stub(L::send_unit_to_region_item, keeping(kept::none));
    this->stub(L::dispatch_region_holders, keeping(kept::none));
    this->stub(L::unit_heading_home, {.body = [this](CpuState& c) { c.cf = heading_home; }});
    this->stub(L::sum_claim_strength, {.body = [this](CpuState& c) { c.eax = claim_strength; },
                                       .kept = kept::all & ~kept::eax});
    this->stub(L::sum_group_member_values, {.body = [this](CpuState& c) { c.eax = member_sum; },
                                            .kept = kept::all & ~kept::eax});
    this->stub(L::route_unit_to_region_target);
  }
  // Runs the order pass; ESI comes back unless the taken claim's holders
  // were dispatched (that call changes it).
  void order_pass(bool esi_kept = true) {
    this->t.c.esi = ai(group);
    this->run(L::computer_player_order_pass);
    if (esi_kept) { EXPECT_EQ(this->t.c.esi, ai(group)); }
  }
  // Runs the routing decision; true when the unit was routed.
  bool try_route(bool expected_carry) {
    this->t.c.esi = ai(group);
    this->t.c.ecx = 0xC1C1;
    this->t.c.edx = 0xD1D1;
    this->t.c.edi = 0xE1E1;
    this->run(L::try_route_unit_to_region_target);
    EXPECT_EQ(this->t.c.cf, expected_carry);
    EXPECT_EQ(this->t.c.esi, ai(group));
    EXPECT_EQ(this->t.c.ecx, 0xC1C1u);
    EXPECT_EQ(this->t.c.edx, 0xD1D1u);
    EXPECT_EQ(this->t.c.edi, 0xE1E1u);
    return !this->calls_of(L::route_unit_to_region_target).empty();
  }
};

template <class L>
struct GroupScene : GroupPasses<L> {
  void TestBody() override {}
};

TYPED_TEST_SUITE(GroupPasses, Releases);

TYPED_TEST(GroupPasses, AGroupStandingInItsFreeClaimGoesInToOccupyIt) {
  using L = TypeParam;
  this->order_pass();
  const auto orders = this->calls_of(L::submit_region_target_order);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders[0].esi, this->region(2));
  EXPECT_EQ(orders[0].ebp, this->unit(this->lead));
  EXPECT_EQ(this->byte(this->ai(this->group) + AiGroupRecord::state), 1);
  EXPECT_EQ(this->dword(this->ai(this->group) + AiGroupRecord::post_region), this->region(2));
  // Now posted at its claim, it finds itself occupying it and is not
  // ordered again.
  this->order_pass();
  EXPECT_EQ(this->calls_of(L::submit_region_target_order).size(), 1u);
  EXPECT_EQ(this->byte(this->ai(this->group) + AiGroupRecord::state), 1);
}

TYPED_TEST(GroupPasses, OfTwoGroupsArrivingInOneClaimTheFirstOccupiesIt) {
  using L = TypeParam;
  const u32 second = this->ai(9);
  this->set_byte(second + AiGroupRecord::active, 1);
  this->set_byte(second + AiGroupRecord::flags, 0x18);
  this->set_byte(second + AiGroupRecord::state, 3);
  this->set_dword(second + AiGroupRecord::region, this->region(2));
  this->set_dword(second + AiGroupRecord::claim, this->region(2));
  this->set_dword(second + AiGroupRecord::post_region, this->region(9));
  this->set_byte(kolv::group_record<L>(9) + GroupRecord::first_member, 11);
  this->set_byte(this->unit(11) + ObjectRecord::side_flags, present_on_map | 1);
  this->order_pass();
  this->t.c.esi = second;
  this->run(L::computer_player_order_pass);
  EXPECT_EQ(this->byte(this->ai(this->group) + AiGroupRecord::state), 1);
  EXPECT_EQ(this->byte(second + AiGroupRecord::state), 3);
  EXPECT_EQ(this->dword(second + AiGroupRecord::post_region), this->region(9));
  ASSERT_EQ(this->calls_of(L::submit_region_target_order).size(), 1u);
  EXPECT_EQ(this->calls_of(L::submit_region_target_order)[0].ebp, this->unit(this->lead));
}

TYPED_TEST(GroupPasses, TheOrderPassLeavesGroupsItMayNotSend) {
  using L = TypeParam;
  using F = GroupScene<L>;
  struct Case {
    const char* what;
    std::function<void(F&)> set;
  };
  const Case cases[] = {
      {"inactive", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::active, 0); }},
      {"holding", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 4); }},
      {"fetching", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 5); }},
      {"idle", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 255); }},
      {"state 7", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 7); }},
      {"no claim", [](F& f) { f.set_dword(f.ai(F::group) + AiGroupRecord::claim, 0); }},
      {"claim -1", [](F& f) { f.set_dword(f.ai(F::group) + AiGroupRecord::claim, 0xFFFFFFFFu); }},
      {"outside the claim", [](F& f) { f.set_dword(f.ai(F::group) + AiGroupRecord::region, F::region(3)); }},
      {"claim occupied",
       [](F& f) {
         f.set_byte(f.ai(30) + AiGroupRecord::active, 1);
         f.set_byte(f.ai(30) + AiGroupRecord::flags, 0x18);
         f.set_byte(f.ai(30) + AiGroupRecord::state, 1);
         f.set_dword(f.ai(30) + AiGroupRecord::post_region, F::region(2));
       }},
      {"countdown running", [](F& f) { f.set_byte(F::group_record(F::group) + 16, 75); }},
      {"lead of side 0", [](F& f) { f.set_byte(F::unit(F::lead) + ObjectRecord::side_flags, present_on_map); }},
  };
  for (const Case& k : cases) {
    F f;
    k.set(f);
    const u8 state = f.byte(f.ai(F::group) + AiGroupRecord::state);
    f.order_pass();
    EXPECT_TRUE(f.calls_of(L::submit_region_target_order).empty()) << k.what;
    EXPECT_EQ(f.byte(f.ai(F::group) + AiGroupRecord::state), state) << k.what;
    EXPECT_EQ(f.dword(f.ai(F::group) + AiGroupRecord::post_region), F::region(9)) << k.what;
  }
  // A missing claim still leaves the group's region in the scratch word.
  F f;
  f.set_dword(f.ai(F::group) + AiGroupRecord::claim, 0);
  f.set_dword(f.ai(F::group) + AiGroupRecord::region, F::region(5));
  f.order_pass();
  EXPECT_EQ(f.dword(L::view_rect), F::region(5));
}

TYPED_TEST(GroupPasses, ATakenClaimEndsTheJob) {
  using L = TypeParam;
  using F = GroupScene<L>;
  for (u8 state : {u8{0}, u8{1}, u8{2}, u8{3}, u8{6}}) {
    F f;
    f.set_byte(F::region(2) + Region::owner, 1);
    f.set_dword(f.ai(F::group) + AiGroupRecord::region, F::region(3));
    f.set_byte(f.ai(F::group) + AiGroupRecord::state, state);
    f.order_pass(false);
    EXPECT_EQ(f.byte(f.ai(F::group) + AiGroupRecord::state), 255) << int(state);
    EXPECT_EQ(f.dword(f.ai(F::group) + AiGroupRecord::claim), F::region(2));
    EXPECT_EQ(f.dword(f.ai(F::group) + AiGroupRecord::post_region), F::region(9));
    const std::vector<u32> expected = {L::ai_record_unit_on_side_one.address, L::send_unit_to_region_item.address,
                                       L::dispatch_region_holders.address};
    EXPECT_EQ(f.calls(), expected);
    EXPECT_EQ(f.calls_of(L::send_unit_to_region_item).at(0).ebp, F::unit(F::lead));
    EXPECT_EQ(f.calls_of(L::send_unit_to_region_item).at(0).esi, f.ai(F::group));
    EXPECT_EQ(f.calls_of(L::dispatch_region_holders).at(0).eax, F::region(2));
  }
  for (u8 state : {u8{4}, u8{5}}) {
    F f;
    f.set_byte(F::region(2) + Region::owner, 1);
    f.set_byte(f.ai(F::group) + AiGroupRecord::state, state);
    f.order_pass();
    EXPECT_EQ(f.byte(f.ai(F::group) + AiGroupRecord::state), state);
    EXPECT_TRUE(f.calls().empty());
  }
}

TYPED_TEST(GroupPasses, ANearGroupIsRoutedOntoItsRegionsTarget) {
  using L = TypeParam;
  EXPECT_TRUE(this->try_route(true));
  const StubCall route = this->calls_of(L::route_unit_to_region_target).at(0);
  EXPECT_EQ(route.esi, this->region(2));
  EXPECT_EQ(route.ebp, this->unit(this->lead));
  EXPECT_EQ(this->t.c.ebx, this->region(2));
  EXPECT_EQ(this->t.c.ebp, this->unit(this->lead));
  EXPECT_EQ(this->t.c.eax, this->unit(this->lead));
  EXPECT_EQ(this->calls_of(L::sum_claim_strength).at(0).eax, this->region(2));
  const std::vector<u32> expected = {L::sum_claim_strength.address, L::ai_record_to_unit_record.address,
                                     L::ai_record_unit_on_side_one.address, L::ai_record_unit_on_side_one.address,
                                     L::route_unit_to_region_target.address};
  EXPECT_EQ(this->calls(), expected);
}

TYPED_TEST(GroupPasses, TheDistanceTestMeasuresFromTheTilesCorner) {
  using L = TypeParam;
  using F = GroupScene<L>;
  struct Case {
    u8 tile_x, tile_y;
    u16 x, y;
    bool far;
  };
  const Case cases[] = {
      {10, 10, 0, 160, true},       // 160 pixels straight left
      {10, 10, 1, 160, false},      // 159
      {10, 10, 320, 160, true},     // 160 to the right
      {10, 10, 160, 319, false},    // 159 below
      {10, 10, 273, 273, false},    // 113 both ways: 25538
      {10, 10, 274, 273, true},     // 114 and 113: 25765
      {0, 0, 0xFFF0, 0, false},     // the difference is taken in 16 bits: 16 pixels
      {100, 100, 0, 0, true},       // 1600 and 1600
  };
  for (const Case& k : cases) {
    F f;
    f.set_byte(F::region(5) + Region::target_tile_x, k.tile_x);
    f.set_byte(F::region(5) + Region::target_tile_y, k.tile_y);
    f.set_word(F::unit(F::lead) + ObjectRecord::x, k.x);
    f.set_word(F::unit(F::lead) + ObjectRecord::y, k.y);
    f.t.c.esi = f.ai(F::group);
    f.t.c.ebx = F::region(5);
    f.t.c.eax = 0xA1A1;
    f.t.c.ebp = 0xB1B1;
    f.t.c.edi = 0xE1E1;
    const CpuState before = f.t.c;
    f.run(L::unit_far_from_region_target);
    EXPECT_EQ(f.t.c.cf, k.far) << k.x << "," << k.y;
    f.expect_registers_kept(before);
  }
}

TYPED_TEST(GroupPasses, TheRoutingTestsRefuseOrLeaveInTheirOrder) {
  using L = TypeParam;
  using F = GroupScene<L>;
  struct Case {
    const char* what;
    std::function<void(F&)> set;
    bool carry, routed;
  };
  const auto region_flags = [](u8 flags) {
    return [flags](F& f) { f.set_byte(F::region(2) + Region::flags24, flags); };
  };
  const auto unit_kind = [](u8 kind, u8 byte139, u32 sum) {
    return [=](F& f) {
      f.set_byte(F::region(2) + Region::flags24, 0x40);
      f.set_byte(F::unit(F::lead) + ObjectRecord::kind, kind);
      f.set_byte(F::unit(F::lead) + 139, byte139);
      f.member_sum = sum;
    };
  };
  const Case cases[] = {
      {"inactive", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::active, 0); }, true, false},
      {"occupying", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 1); }, true, false},
      {"idle", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 255); }, true, false},
      {"fetching", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 5); }, true, false},
      {"holding", [](F& f) { f.set_byte(f.ai(F::group) + AiGroupRecord::state, 4); }, true, false},
      {"shared claim", [](F& f) { f.claim_strength = 9; }, true, false},
      {"gathering, no strength test", [](F& f) {
         f.set_byte(f.ai(F::group) + AiGroupRecord::state, 2);
         f.claim_strength = 9;
       }, true, true},
      {"region of side 1", [](F& f) { f.set_byte(F::region(2) + Region::owner, 1); }, false, false},
      {"another group occupies the region",
       [](F& f) {
         f.set_byte(f.ai(30) + AiGroupRecord::active, 1);
         f.set_dword(f.ai(30) + AiGroupRecord::region, F::region(2));
         f.set_byte(f.ai(30) + AiGroupRecord::state, 1);
       },
       false, false},
      {"another group gathering there",
       [](F& f) {
         f.set_byte(f.ai(30) + AiGroupRecord::active, 1);
         f.set_dword(f.ai(30) + AiGroupRecord::region, F::region(2));
         f.set_byte(f.ai(30) + AiGroupRecord::state, 2);
       },
       true, true},
      {"a member on a route",
       [](F& f) {
         f.set_byte(F::group_record(F::group) + 25, 12);
         f.set_byte(F::unit(12) + ObjectRecord::flags135, 0x04);
       },
       false, false},
      {"closed to mode 1",
       [](F& f) {
         f.set_byte(F::region(2) + Region::flags24, 0x20);
         f.set_byte(F::unit(F::lead) + ObjectRecord::mode, 1);
       },
       false, false},
      {"closed to mode 1, unit in mode 3",
       [](F& f) {
         f.set_byte(F::region(2) + Region::flags24, 0x20);
         f.set_byte(F::unit(F::lead) + ObjectRecord::mode, 3);
       },
       true, true},
      {"kind 32", unit_kind(32, 0, 0), false, false},
      {"kind 32 with byte 3", unit_kind(32, 3, 0), true, true},
      {"kind 34", unit_kind(34, 3, 5), false, false},
      {"kind 4 without values", unit_kind(4, 0, 0), false, false},
      {"kind 4 with values", unit_kind(4, 0, 5), true, true},
      {"kind 6", unit_kind(6, 0, 0), true, true},
      {"160 pixels left", [](F& f) { f.set_word(F::unit(F::lead) + ObjectRecord::x, 0); }, false, false},
      {"159 pixels left", [](F& f) { f.set_word(F::unit(F::lead) + ObjectRecord::x, 1); }, true, true},
      {"160 pixels right",
       [](F& f) {
         f.set_word(F::unit(F::lead) + ObjectRecord::x, 160);
         f.set_word(F::unit(F::lead) + ObjectRecord::y, 320);
       },
       false, false},
      {"home region", region_flags(0x02), true, true},
      {"home region, heading home", [](F& f) {
         f.set_byte(F::region(2) + Region::flags24, 0x02);
         f.heading_home = true;
       }, false, false},
      {"home region of side 1, idle, far",
       [](F& f) {
         f.set_byte(F::region(2) + Region::flags24, 0x02);
         f.set_byte(F::region(2) + Region::owner, 1);
         f.set_byte(f.ai(F::group) + AiGroupRecord::state, 255);
         f.set_word(F::unit(F::lead) + ObjectRecord::x, 3000);
       },
       true, true},
  };
  for (const Case& k : cases) {
    F f;
    k.set(f);
    EXPECT_EQ(f.try_route(k.carry), k.routed) << k.what;
  }
}

TYPED_TEST(GroupPasses, TheMoverTestLooksAtEveryMemberSlot) {
  using L = TypeParam;
  this->t.c.esi = this->ai(this->group);
  this->t.c.eax = 0xAAAA;
  this->run(L::group_has_ai_mover);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, 0xAAAAu);
  this->set_byte(this->group_record(this->group) + 39, 50);  // the last slot
  this->set_byte(this->unit(50) + ObjectRecord::flags135, 0x04);
  this->run(L::group_has_ai_mover);
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, 0xAAAAu);
  for (u32 s = 19; s < 40; ++s) this->set_byte(this->group_record(this->group) + s, 255);
  this->run(L::group_has_ai_mover);
  EXPECT_FALSE(this->t.c.cf);
}

}  // namespace
}  // namespace kolv
