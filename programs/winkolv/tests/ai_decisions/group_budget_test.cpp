// The computer player's budget of committed groups and the rally territory,
// over both releases.
#include <gtest/gtest.h>

#include <optional>

#include "ai_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

constexpr u32 not_counted = 0xFFFFFFFFu;

template <class L>
class GroupBudget : public AiHarness<L> {
 protected:
  GroupBudget() {
    this->put(L::group_scan_start, L::group_table);
    this->put(L::group_scan_count, 240);
    // The measured strength is the one the test put into the group's record.
    this->stub(L::refresh_unit_record,
               {.body =
                    [this](CpuState& c) {
                      const u32 index = (this->t.calls().back().eax - L::group_table) / GROUP_RECORD_SIZE;
                      c.eax = this->dword(this->ai(index) + AiGroupRecord::strength);
                    },
                .kept = kept_registers::all & ~kept_registers::eax});
    this->stub(L::vary_by_ai_rate, {.body = [](CpuState& c) { c.eax += 0; }});
    this->stub(L::find_region_at_point, {.body =
                                             [this](CpuState& c) {
                                               c.cf = !region_found.has_value();
                                               c.esi = region_found.value_or(0x11111111u);
                                             },
                                         .kept = kept_registers::all & ~kept_registers::esi &
                                                 ~kept_registers::edx & ~kept_registers::edi});
    this->stub(L::send_ai_group_to_rally_region);
    for (u32 i = 0; i < 240; ++i) this->set_byte(this->group(i) + GroupRecord::first_member, no_group);
  }
  // An active group of `strength`, bound unless told otherwise.
  void measured(u32 index, u32 strength, u8 flags = ai_group_bound) {
    this->set_byte(this->ai(index) + AiGroupRecord::active, 1);
    this->set_byte(this->ai(index) + AiGroupRecord::flags, flags);
    this->set_dword(this->ai(index) + AiGroupRecord::strength, strength);
  }
  // Its lead unit: object `n` of side `side`.
  void lead(u32 index, u8 n, u8 side, u8 kind = 10, u8 mode = 0) {
    this->set_byte(this->group(index) + GroupRecord::first_member, n);
    this->set_byte(this->unit(n) + ObjectRecord::side_flags, present_on_map | side);
    this->set_byte(this->unit(n) + ObjectRecord::kind, kind);
    this->set_byte(this->unit(n) + ObjectRecord::mode, mode);
    this->set_word(this->unit(n) + ObjectRecord::x, 300 + n);
    this->set_word(this->unit(n) + ObjectRecord::y, 500 + n);
  }
  u32 entry(u32 index) { return this->dword(L::group_strength_list + 4 * index); }
  bool committed(u32 index) { return (this->byte(this->ai(index) + AiGroupRecord::flags) & ai_group_committed) != 0; }
  void balance() {
    this->t.forget_calls();
    this->t.poison_registers();
    this->run(L::balance_committed_groups);
    EXPECT_EQ(this->t.c.ecx, 0u);
    EXPECT_EQ(this->t.c.eax, this->get(L::ai_last_allowance));
    EXPECT_EQ(this->t.c.edx, this->get(L::ai_committed_strength));
  }
  std::vector<u32> rallied() {
    std::vector<u32> out;
    for (const auto& call : this->calls_of(L::send_ai_group_to_rally_region)) out.push_back(call.esi);
    return out;
  }

  std::optional<u32> region_found;
};
TYPED_TEST_SUITE(GroupBudget, Releases);

TYPED_TEST(GroupBudget, MeasuringLeavesOutWhatDoesNotCount) {
  using L = TypeParam;
  this->territory(5, 0, 0);
  this->territory(6, 0, 1);
  this->measured(0, 10);                 // no lead unit: counted
  this->measured(1, 11); this->lead(1, 4, 1, 38);
  this->measured(2, 12); this->lead(2, 5, 1, 36);
  this->measured(3, 13); this->lead(3, 6, 2, 38);  // not side 1: counted
  this->measured(4, 14); this->lead(4, 7, 1, 10, 2);
  this->measured(5, 15); this->lead(5, 8, 1, 10, 3);
  this->set_byte(this->ai(6) + AiGroupRecord::flags, 0x5A);  // inactive
  this->set_dword(this->ai(6) + AiGroupRecord::strength, 16);

  struct Case {
    std::optional<u32> region;
    u32 entry4;
  };
  for (const Case k : {Case{this->region(5), not_counted}, Case{this->region(6), 14}, Case{std::nullopt, 14}}) {
    this->region_found = k.region;
    this->balance();
    EXPECT_EQ(this->entry(0), 10u);
    EXPECT_EQ(this->entry(1), not_counted);
    EXPECT_EQ(this->entry(2), not_counted);
    EXPECT_EQ(this->entry(3), 13u);
    EXPECT_EQ(this->entry(4), k.entry4);
    EXPECT_EQ(this->entry(5), 15u);
    EXPECT_EQ(this->entry(6), not_counted);
    EXPECT_EQ(this->byte(this->ai(6) + AiGroupRecord::flags), 0x5A);
    EXPECT_EQ(this->get(L::ai_strength_total), 10u + 13 + 15 + (k.entry4 == 14 ? 14 : 0));
    const auto lookups = this->calls_of(L::find_region_at_point);
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].eax & 0xFFFF, 307u);
    EXPECT_EQ(lookups[0].ebx & 0xFFFF, 507u);
    EXPECT_EQ(this->calls_of(L::refresh_unit_record).size(), 6u);
    EXPECT_EQ(this->calls_of(L::refresh_unit_record)[0].eax, L::group_table);
  }
}

TYPED_TEST(GroupBudget, AllowanceFromTotalReserveAndRegionBalance) {
  using L = TypeParam;
  struct Case {
    u32 total;
    u8 reserve_percent;
    u32 half_difference, adjust, minimum;
    u32 committed, free;
  };
  for (const Case k : {
           Case{1000, 20, 0, 0, 0, 800, 200},
           Case{1000, 20, 100, 50, 0, 850, 150},
           Case{1000, 20, 500, 0, 0, 1000, 0},           // never above the total
           Case{1000, 20, 0, 900, 0, 0, 1000},           // never below 0
           Case{1000, 20, 0, 0, 300, 700, 300},          // the reserve minimum stays free
           Case{1000, 20, 0, 0, 1500, 0, 1500},          // a minimum above the total
           Case{1000, 101, 0, 0, 0, 1000, 0},            // the 8-bit factor wraps to 255
           Case{999, 0, 0, 0, 0, 999, 0},
       }) {
    SCOPED_TRACE(::testing::Message() << k.total << " reserve " << int{k.reserve_percent} << " half "
                                      << k.half_difference << " adjust " << k.adjust << " minimum " << k.minimum);
    this->measured(0, k.total, 0);  // not bound: never committed
    this->put(L::ai_reserve_percent, k.reserve_percent);
    this->put(L::region_half_difference, k.half_difference);
    this->put(L::ai_balance_adjust, k.adjust);
    this->put(L::ai_reserve_minimum, k.minimum);
    this->balance();
    EXPECT_EQ(this->get(L::ai_strength_total), k.total);
    EXPECT_EQ(this->get(L::ai_share_committed), k.committed);
    EXPECT_EQ(this->get(L::ai_last_allowance), k.committed);
    EXPECT_EQ(this->get(L::ai_share_free), k.free);
    EXPECT_EQ(this->get(L::ai_committed_strength), 0u);
    EXPECT_EQ(this->get(L::ai_strength_uncommitted), k.total);
  }
}

TYPED_TEST(GroupBudget, CommitsInTableOrderWhileTheGroupsFit) {
  using L = TypeParam;
  this->put(L::ai_reserve_percent, 0);
  this->measured(0, 60);
  this->measured(1, 50, ai_group_bound | ai_group_committed);  // does not fit after 60: sent to rally
  this->measured(2, 30);                                        // still fits
  this->measured(3, 10, 0);                                     // not bound
  this->measured(4, 0);                                         // strength 0 fits
  this->measured(5, 100, ai_group_committed);                   // pads the total; not bound
  // total 250, allowance 100 with the adjustment of 150
  this->put(L::ai_balance_adjust, 150);
  this->balance();
  EXPECT_EQ(this->get(L::ai_last_allowance), 100u);
  EXPECT_TRUE(this->committed(0));
  EXPECT_FALSE(this->committed(1));
  EXPECT_TRUE(this->committed(2));
  EXPECT_FALSE(this->committed(3));
  EXPECT_TRUE(this->committed(4));
  EXPECT_FALSE(this->committed(5));
  EXPECT_EQ(this->get(L::ai_committed_strength), 90u);
  EXPECT_EQ(this->get(L::ai_strength_uncommitted), 160u);
  EXPECT_EQ(this->rallied(), (std::vector<u32>{this->ai(1), this->ai(5)}));
}

TYPED_TEST(GroupBudget, UncountedEntryGoesToRallyOnlyWhileNothingIsCommitted) {
  using L = TypeParam;
  this->measured(0, 5, ai_group_bound | ai_group_committed);
  this->lead(0, 9, 1, 38);  // not counted
  this->measured(1, 5);
  this->measured(2, 5, ai_group_bound | ai_group_committed);
  this->lead(2, 10, 1, 36);  // not counted
  this->put(L::ai_reserve_percent, 0);
  this->balance();
  EXPECT_EQ(this->rallied(), std::vector<u32>{this->ai(0)});  // EDX 0: 0xFFFFFFFF exceeds any allowance
  EXPECT_FALSE(this->committed(0));
  EXPECT_TRUE(this->committed(1));
  EXPECT_FALSE(this->committed(2));  // EDX 5: EDX - 1 fits, only passed over
  EXPECT_EQ(this->get(L::ai_committed_strength), 5u);
}

TYPED_TEST(GroupBudget, MeasuringCountIsBoundedByTheList) {
  using L = TypeParam;
  // The three bytes past the list, up to the scratch byte of the commitment loop.
  const u32 past_list = L::group_strength_list + 4 * 240;
  static_assert(L::group_strength_list + 4 * 240 + 3 == L::ai_group_was_committed.address);
  for (u32 count : {250u, 0u, 0x1FFu, 0xF1u}) {
    SCOPED_TRACE(count);
    this->set_dword(past_list, 0xC0DEC0DEu);
    for (u32 i = 0; i < 240; ++i) this->measured(i, 1);
    this->put(L::group_scan_count, count);
    this->balance();
    EXPECT_EQ(this->dword(past_list) & 0xFFFFFF, 0xDEC0DEu);
    EXPECT_EQ(this->calls_of(L::refresh_unit_record).size(), 240u);
    EXPECT_EQ(this->calls_of(L::refresh_unit_record).back().eax, this->group(239));
    EXPECT_EQ(this->get(L::ai_strength_total), 240u);
  }
}

TYPED_TEST(GroupBudget, EntriesPastASmallCountKeepTheirValues) {
  using L = TypeParam;
  this->put(L::group_scan_count, 0x1234502u);  // low byte 2
  this->measured(0, 7);
  this->measured(1, 8);
  this->measured(2, 100);
  for (u32 i = 2; i < 240; ++i) this->set_dword(L::group_strength_list + 4 * i, not_counted);
  this->set_dword(L::group_strength_list + 4 * 2, 40);  // from an earlier pass
  this->put(L::ai_reserve_percent, 0);
  this->balance();
  EXPECT_EQ(this->calls_of(L::refresh_unit_record).size(), 2u);
  EXPECT_EQ(this->get(L::ai_strength_total), 55u);
  EXPECT_TRUE(this->committed(2));
  EXPECT_EQ(this->get(L::ai_committed_strength), 55u);
}

// The rally territory.
template <class L>
class RallySend : public AiHarness<L> {
 protected:
  static constexpr u32 claim = 0x00C1A100u;
  static constexpr u32 rally = 0x00DA11E0u;
  RallySend() {
    this->put(L::ai_rally_region, rally);
    this->stub(L::reset_groups_on_claim);
    this->stub(L::order_unit_to_region, {.body = {}, .kept = kept_registers::none});
    this->territory(3, 0, 0);
    this->territory(4, 0, 2);  // a home territory
    set_unit(true);
  }
  void set_unit(bool on_side_one) {
    this->stub(L::ai_record_unit_on_side_one, {.body =
                                                   [on_side_one, this](CpuState& c) {
                                                     c.eax = this->unit(12);
                                                     c.cf = !on_side_one;
                                                   },
                                               .kept = kept_registers::all & ~kept_registers::eax});
  }
  void record(u8 state, u32 region_index, u32 claim_value = claim, u8 active = 1) {
    const u32 r = this->ai(9);
    this->set_byte(r + AiGroupRecord::active, active);
    this->set_byte(r + AiGroupRecord::state, state);
    this->set_byte(r + AiGroupRecord::flags, ai_group_bound);
    this->set_dword(r + AiGroupRecord::region, this->region(region_index));
    this->set_dword(r + AiGroupRecord::claim, claim_value);
  }
  void send() {
    this->t.forget_calls();
    this->t.poison_registers();
    this->t.c.esi = this->ai(9);
    this->t.c.cf = 1;
    const CpuState before = this->t.c;
    this->run(L::send_ai_group_to_rally_region);
    this->expect_registers_kept(before);
    EXPECT_FALSE(this->t.c.cf);
  }
  bool claim_given_up() {
    const auto calls = this->calls_of(L::reset_groups_on_claim);
    if (calls.empty()) return false;
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].eax, claim);
    return true;
  }
  bool ordered() {
    const auto calls = this->calls_of(L::order_unit_to_region);
    if (calls.empty()) return false;
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ebp, this->unit(12));
    EXPECT_EQ(calls[0].esi, rally);
    EXPECT_EQ(calls[0].eax, 0u);
    return true;
  }
};
TYPED_TEST_SUITE(RallySend, Releases);

TYPED_TEST(RallySend, ByState) {
  using L = TypeParam;
  struct Case {
    u8 state;
    u32 region;
    bool gives_up, orders, keeps_committed;
  };
  for (const Case k : {Case{0, 3, true, true, false}, Case{1, 3, true, true, false}, Case{2, 3, true, true, false},
                       Case{3, 3, true, true, false}, Case{3, 4, true, true, false}, Case{1, 4, false, false, true},
                       Case{255, 3, false, true, false}, Case{4, 4, false, true, false},
                       Case{5, 3, false, true, false}}) {
    SCOPED_TRACE(::testing::Message() << "state " << int{k.state} << " region " << k.region);
    this->record(k.state, k.region);
    this->send();
    EXPECT_EQ(this->claim_given_up(), k.gives_up);
    EXPECT_EQ(this->ordered(), k.orders);
    EXPECT_EQ(this->byte(this->ai(9) + AiGroupRecord::flags), k.keeps_committed ? 0x18 : 0x08);
    EXPECT_EQ(this->dword(this->ai(9) + AiGroupRecord::claim), this->claim);
  }
  (void)sizeof(L);
}

TYPED_TEST(RallySend, NoClaimAndNoUnit) {
  using L = TypeParam;
  for (u32 none : {0u, 0xFFFFFFFFu}) {
    this->record(0, 3, none);
    this->send();
    EXPECT_TRUE(this->calls_of(L::reset_groups_on_claim).empty());
    EXPECT_TRUE(this->ordered());
  }
  this->set_unit(false);
  this->record(2, 3);
  this->send();
  EXPECT_TRUE(this->claim_given_up());  // given up before the unit is looked at
  EXPECT_FALSE(this->ordered());
  EXPECT_EQ(this->calls(), (std::vector<u32>{L::reset_groups_on_claim.address,
                                             L::ai_record_unit_on_side_one.address}));
}

TYPED_TEST(RallySend, RecordNotInUseIsLeftAlone) {
  this->record(0, 3, this->claim, 0);
  this->send();
  EXPECT_TRUE(this->calls().empty());
}

}  // namespace
}  // namespace kolv
