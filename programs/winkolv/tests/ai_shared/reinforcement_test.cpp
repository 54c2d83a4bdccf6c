// Help for threatened territories: the spare group sent from a bordering
// territory or from any territory, and the withdrawal of the groups bound
// to the threatened one.
#include <map>
#include <set>

#include "unit_jobs_fixture.h"

namespace kolv {
namespace {

using testing::Releases;
using testing::StubCall;
namespace kept = recomp::testing::kept_registers;

template <class L>
struct Reinforce : testing::UnitJobHarness<L> {
  Reinforce() {
    this->no_territories();
    for (u32 i = 0; i < 8; ++i) this->territory(i, 1);
    // A point lies in territory x / 1000; from x = 8000 on in none.
    this->stub(L::find_region_at_point,
               {.body =
                    [this](CpuState& c) {
                      const u16 x = static_cast<u16>(this->t.calls().back().eax);
                      c.cf = x >= 8000;
                      c.esi = c.cf ? ai_region<L>(REGION_COUNT) : this->region(x / 1000);
                    },
                .kept = kept::all & ~kept::esi});
    this->stub(L::match_unit_regions, {.body = [this](CpuState& c) {
                                         for (u32 k = 0; k < bordering.size(); ++k)
                                           recomp::wr32(c, L::bordering_region_list + 4 * k, bordering[k]);
                                         recomp::put(c, L::bordering_region_count, bordering.size());
                                       }});
    // The regions in `spare` can spare the group given there.
    this->stub(L::pick_spare_group, {.body = [this](CpuState& c) {
                                       const u32 region = this->t.calls().back().edi;
                                       const auto found = spare.find(region);
                                       recomp::wr8(c, region + Region::spare_group,
                                                   found == spare.end() ? 255 : found->second);
                                       c.cf = found == spare.end();
                                     }});
    this->stub(L::find_nearest_side_region,
               {.body = [this](CpuState& c) { c.esi = nearest; }, .kept = kept::all & ~kept::esi});
    this->stub(L::order_unit_to_region, {.body = {}, .kept = kept::all & ~(kept::eax | kept::ebx)});
  }
  void strengths(u32 index, u16 side0, u16 side1, i8 importance = 0) {
    this->set_word(this->region(index) + Region::side_strength, side0);
    this->set_word(this->region(index) + Region::side_strength + 2, side1);
    this->set_byte(this->region(index) + Region::threat, static_cast<u8>(importance));
  }
  // Group `index`, led by unit `index` of side 1 at (x, y), bound to
  // territory `bound`, without a home.
  void bound_group(u32 index, u32 bound, u16 x = 100, u16 y = 100) {
    this->unit_group(index, static_cast<u8>(index), 1, 5, x, y);
    this->set_dword(this->ai(index) + AiGroupRecord::region, this->region(bound));
    this->set_dword(this->group(index) + GroupRecord::ai_record, ai_none);
  }
  u32 home(u32 index) { return this->dword(this->group(index) + GroupRecord::ai_record); }
  // The orders into territories: (unit, territory, z).
  std::vector<std::tuple<u32, u32, u16>> region_orders() {
    std::vector<std::tuple<u32, u32, u16>> out;
    for (const StubCall& call : this->calls_of(L::order_unit_to_region))
      out.emplace_back(call.ebp, call.esi, static_cast<u16>(call.eax));
    return out;
  }
  void stub_later_steps() {
    this->stub_carry(L::reinforce_from_any_region, true);
    this->stub(L::withdraw_region_groups);
    this->stub(L::send_spare_group, {.body = [this](CpuState& c) { c.cf = send_fails; }});
  }

  std::vector<u32> bordering;
  std::map<u32, u8> spare;
  u32 nearest = ai_none;
  bool send_fails = false;
};

TYPED_TEST_SUITE(Reinforce, Releases);

TYPED_TEST(Reinforce, SpareGroupRecordsItsFirstHomeAndNeedsAFirstMember) {
  using L = TypeParam;
  this->bound_group(12, 3);
  this->set_byte(this->region(3) + Region::spare_group, 12);
  this->t.poison_registers();
  this->t.c.edx = this->region(3);
  this->t.c.esi = this->region(5);
  const CpuState before = this->t.c;
  this->run(L::send_spare_group);
  EXPECT_FALSE(this->t.c.cf);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->home(12), this->region(3));
  EXPECT_EQ(this->region_orders(), (std::vector<std::tuple<u32, u32, u16>>{{this->unit(12), this->region(5), 1}}));

  // Passed on from territory 4: the first home stays.
  this->set_byte(this->region(4) + Region::spare_group, 12);
  this->t.c.edx = this->region(4);
  this->run(L::send_spare_group);
  EXPECT_EQ(this->home(12), this->region(3));

  // An empty first slot: the home is recorded, no order, CF set.
  this->bound_group(20, 4);
  this->set_byte(this->group(20) + GroupRecord::first_member, empty_member);
  this->set_byte(this->group(20) + 20, 21);
  this->set_byte(this->region(4) + Region::spare_group, 20);
  this->run(L::send_spare_group);
  EXPECT_TRUE(this->t.c.cf);
  this->expect_registers_kept(before, kept::edx);
  EXPECT_EQ(this->home(20), this->region(4));
  EXPECT_EQ(this->region_orders().size(), 2u);
}

TYPED_TEST(Reinforce, WithdrawalSendsGroupsHomeOrToTheNearestTerritoryOfTheirSide) {
  using L = TypeParam;
  this->nearest = this->region(6);
  this->bound_group(1, 2, 2500, 40);  // no home
  this->bound_group(2, 2);            // home elsewhere
  this->set_dword(this->group(2) + GroupRecord::ai_record, this->region(4));
  this->bound_group(3, 2);  // home elsewhere, its unit not on the map
  this->set_dword(this->group(3) + GroupRecord::ai_record, this->region(4));
  this->set_byte(this->unit(3) + ObjectRecord::side_flags, 1);
  this->bound_group(4, 2, 9000, 50);  // home is the threatened territory, stands in none
  this->set_dword(this->group(4) + GroupRecord::ai_record, this->region(2));
  this->bound_group(5, 2);  // no home, not on the map
  this->set_byte(this->unit(5) + ObjectRecord::side_flags, 1);
  // Never ordered: kept out, not bound, not live, bound elsewhere, no first member.
  for (u32 i = 6; i < 11; ++i) this->bound_group(i, 2);
  this->set_byte(this->ai(6) + AiGroupRecord::flags, ai_group_bound | ai_group_committed);
  this->set_byte(this->ai(7) + AiGroupRecord::flags, 0);
  this->set_byte(this->ai(8) + AiGroupRecord::active, 0);
  this->set_dword(this->ai(9) + AiGroupRecord::region, this->region(3));
  this->set_byte(this->group(10) + GroupRecord::first_member, empty_member);
  this->set_byte(this->group(10) + 20, 10);
  this->t.c.esi = this->region(2);
  this->run(L::withdraw_region_groups);
  EXPECT_EQ(this->t.c.esi, this->region(2));
  const std::vector<std::tuple<u32, u32, u16>> expected{
      {this->unit(1), this->region(6), 1}, {this->unit(2), this->region(4), 1}, {this->unit(4), this->region(6), 1}};
  EXPECT_EQ(this->region_orders(), expected);
  EXPECT_EQ(this->home(1), this->region(6));
  EXPECT_EQ(this->home(3), this->region(4));
  EXPECT_EQ(this->home(4), this->region(6));
  EXPECT_EQ(this->home(5), ai_none);
  // The search leaves out the territory the unit stands in (the table's end
  // when it stands in none), for the unit's side, from its position.
  const std::vector<StubCall> searches = this->calls_of(L::find_nearest_side_region);
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0].esi, this->region(2));
  EXPECT_EQ(static_cast<u16>(searches[0].eax), 2500);
  EXPECT_EQ(static_cast<u16>(searches[0].ebx), 40);
  EXPECT_EQ(searches[0].edx & 0xFF, 1u);
  EXPECT_EQ(searches[1].esi, ai_region<L>(REGION_COUNT));
}

TYPED_TEST(Reinforce, WithdrawalWithoutAnotherTerritoryLeavesTheGroup) {
  using L = TypeParam;
  this->bound_group(1, 2);
  this->set_dword(this->group(1) + GroupRecord::ai_record, this->region(2));
  this->bound_group(2, 2);
  this->t.c.esi = this->region(2);
  this->run(L::withdraw_region_groups);
  EXPECT_TRUE(this->region_orders().empty());
  EXPECT_EQ(this->home(1), this->region(2));
  EXPECT_EQ(this->home(2), ai_none);
}

TYPED_TEST(Reinforce, IntrudedTerritoriesWhereSideZeroIsAsStrongAreReinforced) {
  using L = TypeParam;
  this->stub(L::reinforce_region, {.body = {}, .kept = kept::esi});
  this->strengths(1, 10, 10);
  this->strengths(2, 9, 10);
  this->strengths(3, 50, 10);
  this->place_object(1, 0, 1500, 0);  // object index 0 in territory 1: threatened
  this->place_object(2, 1, 1500, 0);  // index 1: its own side's territory
  this->place_object(3, 0, 2500, 0);  // side 1 ahead in territory 2
  this->place_object(4, 0, 9500, 0);  // in no territory
  this->place_object(5, 0, 3500, 0);  // territory 3: threatened
  this->place_object(6, 0, 3600, 0);  // not in the list's count
  const u8 ids[] = {0, 1, 2, 3, 4, 5, 255};
  for (u32 k = 0; k < std::size(ids); ++k) this->set_byte(L::unit_id_list + k, ids[k]);
  this->put(L::unit_id_list_count, 5);
  this->run(L::reinforce_intruded_regions);
  const std::vector<StubCall> helped = this->calls_of(L::reinforce_region);
  ASSERT_EQ(helped.size(), 2u);
  EXPECT_EQ(helped[0].esi, this->region(1));
  EXPECT_EQ(helped[1].esi, this->region(3));
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 5u);

  this->put(L::unit_id_list_count, 0);
  this->run(L::reinforce_intruded_regions);
  EXPECT_EQ(this->calls_of(L::find_region_at_point).size(), 5u);
}

TYPED_TEST(Reinforce, BorderingTerritoryFurthestAheadThatCanSpareSendsTheGroup) {
  using L = TypeParam;
  this->stub_later_steps();
  this->strengths(0, 20, 10);  // margin -10
  this->strengths(1, 0, 30);   // margin 30, can spare
  this->strengths(2, 0, 0);    // no side-1 strength: never a source
  this->strengths(3, 10, 40);  // margin 30, can spare: the later of equals
  this->strengths(4, 0, 60);   // margin 60, cannot spare
  this->strengths(5, 30, 15);  // margin -15: below the threatened one's
  this->bordering = {this->region(1), this->region(2), this->region(3), this->region(4), this->region(5)};
  this->spare = {{this->region(1), 7}, {this->region(2), 8}, {this->region(3), 9}, {this->region(5), 10}};
  this->t.c.esi = this->region(0);
  this->run(L::reinforce_region);
  EXPECT_EQ(this->t.c.esi, this->region(0));
  std::vector<u32> asked;
  for (const StubCall& call : this->calls_of(L::pick_spare_group)) asked.push_back(call.edi);
  EXPECT_EQ(asked, (std::vector<u32>{this->region(1), this->region(3), this->region(4)}));
  const std::vector<StubCall> sent = this->calls_of(L::send_spare_group);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].edx, this->region(3));
  EXPECT_EQ(sent[0].esi, this->region(0));
  EXPECT_TRUE(this->calls_of(L::reinforce_from_any_region).empty());
  EXPECT_TRUE(this->calls_of(L::withdraw_region_groups).empty());
}

TYPED_TEST(Reinforce, FallbacksRunInTurn) {
  using L = TypeParam;
  this->stub_later_steps();
  this->strengths(0, 20, 10);
  this->strengths(1, 0, 30);
  // No bordering territory: no help and no withdrawal.
  this->t.c.esi = this->region(0);
  this->run(L::reinforce_region);
  EXPECT_EQ(this->calls().size(), 1u);

  // No bordering territory can spare: any territory, then the withdrawal.
  this->bordering = {this->region(1)};
  this->run(L::reinforce_region);
  EXPECT_TRUE(this->calls_of(L::send_spare_group).empty());
  ASSERT_EQ(this->calls_of(L::reinforce_from_any_region).size(), 1u);
  ASSERT_EQ(this->calls_of(L::withdraw_region_groups).size(), 1u);
  EXPECT_EQ(this->calls_of(L::withdraw_region_groups)[0].esi, this->region(0));

  // The chosen group cannot go: the search of any territory still runs.
  this->spare = {{this->region(1), 7}};
  this->send_fails = true;
  this->run(L::reinforce_region);
  EXPECT_EQ(this->calls_of(L::send_spare_group).size(), 1u);
  EXPECT_EQ(this->calls_of(L::reinforce_from_any_region).size(), 2u);
  EXPECT_EQ(this->calls_of(L::withdraw_region_groups).size(), 2u);

  // The search of any territory sends a group: no withdrawal.
  this->stub_carry(L::reinforce_from_any_region, false);
  this->run(L::reinforce_region);
  EXPECT_EQ(this->calls_of(L::withdraw_region_groups).size(), 2u);
}

TYPED_TEST(Reinforce, AnyTerritoryOfNoGreaterImportanceThatIsAheadCanHelp) {
  using L = TypeParam;
  this->stub(L::send_spare_group, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept::none});
  this->strengths(0, 20, 10, 5);  // the threatened one: margin -10
  this->strengths(1, 0, 30, 6);   // more important
  this->strengths(2, 20, 10, 1);  // side 0 ahead
  this->strengths(3, 0, 30, 5);   // margin 30
  this->strengths(4, 0, 30, -3);  // margin 30, a later group: it wins
  this->strengths(5, 0, 90, 2);   // cannot spare
  this->bound_group(0, 0);        // the threatened territory itself
  this->bound_group(1, 1);
  this->bound_group(2, 2);
  this->bound_group(3, 3);
  this->bound_group(4, 5);
  this->bound_group(5, 4);
  this->bound_group(6, 3);
  this->set_byte(this->ai(6) + AiGroupRecord::flags, ai_group_bound | ai_group_committed);
  this->bound_group(7, 3);
  this->set_dword(this->ai(7) + AiGroupRecord::region, ai_none);
  this->spare = {{this->region(1), 1}, {this->region(2), 2}, {this->region(3), 3}, {this->region(4), 5}};
  this->t.poison_registers();
  this->t.c.esi = this->region(0);
  const CpuState before = this->t.c;
  this->run(L::reinforce_from_any_region);
  EXPECT_FALSE(this->t.c.cf);
  this->expect_registers_kept(before);
  std::vector<u32> asked;
  for (const StubCall& call : this->calls_of(L::pick_spare_group)) asked.push_back(call.edi);
  EXPECT_EQ(asked, (std::vector<u32>{this->region(3), this->region(5), this->region(4)}));
  const std::vector<StubCall> sent = this->calls_of(L::send_spare_group);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].edx, this->region(4));
  EXPECT_EQ(sent[0].esi, this->region(0));

  // Nothing can spare: CF set and nothing sent.
  this->spare.clear();
  this->run(L::reinforce_from_any_region);
  EXPECT_TRUE(this->t.c.cf);
  this->expect_registers_kept(before);
  EXPECT_EQ(this->calls_of(L::send_spare_group).size(), 1u);
}

}  // namespace
}  // namespace kolv
