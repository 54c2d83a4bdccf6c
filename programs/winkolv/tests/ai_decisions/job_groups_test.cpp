// The computer player's job groups: candidates for a territory, dispatch,
// the gathered-strength check, the region pass of a group, structure orders
// in contested claims and the DOS release's push into the next territory.
#include <map>
#include <string>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/job_groups.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

// A group takes part only with both bits set; several tests set one of them alone to show that
// this is not enough.
inline constexpr u8 takes_part_flags = ai_group_bound | ai_group_committed;

// One call of order_unit_to_region as the stub saw it. The order flag is copied along because the
// routine clears it again before it returns.
struct Order {
  u32 unit, region, eax;
  u8 code_flag;
};

// Fixture for the job group routines of both releases. The group, region and job tables are real
// guest memory, while leads, borders, member values and needs come from the maps at the end of the
// class through stubs. A test fills groups with set_group(), sets the registers, runs one routine
// and compares states, job entries and orders. A key that is absent from a map reads as no
// neighbours, or as the value 0.
template <class L>
class JobGroups : public ReleaseHarness<L> {
 public:
  JobGroups() {
    // Lead units: group i leads with object i + 1 unless told otherwise.
    this->stub(L::ai_record_unit_on_side_one, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
                 // Turns the record's address in EAX back into a group index, so EAX must point at
                 // the start of a record.
                 const u32 index = (this->entry().eax - L::ai_group_table) / AI_GROUP_RECORD_SIZE;
                 const auto found = missing_lead.find(index);
                 c.eax = this->record(static_cast<u16>(index + 1));
                 c.cf = found != missing_lead.end();
               }));
    // Answers for the territory in ESI by writing its neighbours and their count into the guest's
    // list, as the code under test reads them there.
    this->stub(L::match_unit_regions, keeping(kept::all, [this](CpuState& c) {
                 const std::vector<u32>& list = neighbours[this->entry().esi];
                 for (u32 i = 0; i < list.size(); ++i) this->set_dword(L::neighbour_region_list + 4 * i, list[i]);
                 this->put(L::neighbour_region_count, static_cast<u32>(list.size()));
               }));
    this->stub(L::sum_group_member_values, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
                 c.eax = member_values[this->entry().ebp];
               }));
    // Only ESI and EBP survive this call, so a caller that needs another register afterwards has
    // to save it.
    this->stub(L::order_unit_to_region, keeping(kept::esi | kept::ebp, [this](CpuState& c) {
                 const StubCall& e = this->entry();
                 orders.push_back({e.ebp, e.esi, e.eax, this->get(L::internal_order_flag)});
               }));
    this->stub(L::ai_entry_value, keeping(kept::all & ~kept::eax, [this](CpuState& c) { c.eax = need[this->entry().eax]; }));
    // Works on the real table: carry is set if an active group other than the one in ESI has the
    // state in AL and the claim in EBX. Leaving out the asking group is what lets a lone group
    // find itself alone.
    this->stub(L::scan_ai_unit_records, keeping(kept::all, [this](CpuState& c) {
                 const StubCall& e = this->entry();
                 c.cf = false;
                 for (u32 i = 0; i < AI_GROUP_COUNT; ++i) {
                   const u32 r = ai(i);
                   if (r != e.esi && this->byte(r + AiGroupRecord::active) != 0 &&
                       this->byte(r + AiGroupRecord::state) == static_cast<u8>(e.eax) &&
                       this->dword(r + AiGroupRecord::claim) == e.ebx)
                     c.cf = true;
                 }
               }));
    // Adds the strength of the active groups on the claim in EAX. States 255, 4 and 5 do not count
    // as staffing it, even if the claim field matches.
    this->stub(L::sum_claim_strength, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
                 const u32 claim = this->entry().eax;
                 u32 sum = 0;
                 for (u32 i = 0; i < AI_GROUP_COUNT; ++i) {
                   const u32 r = ai(i);
                   const u8 s = this->byte(r + AiGroupRecord::state);
                   if (this->byte(r + AiGroupRecord::active) != 0 && s != 255 && s != 4 && s != 5 &&
                       this->dword(r + AiGroupRecord::claim) == claim)
                     sum += this->dword(r + AiGroupRecord::strength);
                 }
                 c.eax = sum;
               }));
    // Stubs without a body; the tests need only the recorded registers.
    this->stub(L::launch_attack_on_claim);
    this->stub(L::ai_release_unit);
    this->stub(L::submit_order, keeping(kept::none));
  }

  // Inside a stub this is the call being served, with the registers as the caller set them. At
  // least one call must have been recorded.
  const StubCall& entry() const { return this->t.calls().back(); }
  static constexpr u32 ai(u32 i) { return L::ai_group_table + i * AI_GROUP_RECORD_SIZE; }
  static constexpr u32 region(u32 i) { return L::region_table + i * REGION_RECORD_SIZE; }
  // Group i is led by object i + 1, the same rule that the lead stub applies.
  u32 lead(u32 i) const { return this->record(static_cast<u16>(i + 1)); }

  // Writes all the fields that the routines read, so a group can be set again between cases
  // without leftovers.
  void set_group(u32 i, u8 state, u32 standing_in, u32 claim = 0, u32 strength = 0, u8 flags = takes_part_flags,
                 u8 active = 1) {
    const u32 r = ai(i);
    this->set_dword(r + AiGroupRecord::region, standing_in);
    // A recognisable value that is no territory address; a test that still finds it knows that the
    // post was not written.
    this->set_dword(r + AiGroupRecord::post_region, 0x77);
    this->set_dword(r + AiGroupRecord::strength, strength);
    this->set_dword(r + AiGroupRecord::claim, claim);
    this->set_byte(r + AiGroupRecord::flags, flags);
    this->set_byte(r + AiGroupRecord::state, state);
    this->set_byte(r + AiGroupRecord::active, active);
  }
  u8 state_of(u32 i) { return this->byte(ai(i) + AiGroupRecord::state); }
  // Entries are 8 bytes apart, and the first dword of each is the address of the group's record.
  std::vector<u32> job_entries() {
    std::vector<u32> out;
    for (u32 i = 0; i < this->get(L::ai_job_count); ++i) out.push_back(this->dword(L::ai_job_list + 8 * i));
    return out;
  }
  std::vector<u32> ordered_units() const {
    std::vector<u32> out;
    for (const Order& o : orders) out.push_back(o.unit);
    return out;
  }

  // Only the presence of a key matters here; the stored value is not read.
  std::map<u32, bool> missing_lead;
  std::map<u32, std::vector<u32>> neighbours;
  std::map<u32, u32> member_values;
  // Needed strength by the address of the claimed territory.
  std::map<u32, u32> need;
  std::vector<Order> orders;
};

TYPED_TEST_SUITE(JobGroups, Releases);

// --- Job candidates ---------------------------------------------------------

TYPED_TEST(JobGroups, CandidatesWithoutTerritoryFlagsAreTheActiveIdleGroups) {
  using L = TypeParam;
  const u32 target = this->region(5);
  this->set_group(0, 255, this->region(1));
  // With the next two lines, each of the three groups fails exactly one condition, so a dropped
  // check adds one entry to the list.
  this->set_group(1, 255, this->region(1), 0, 0, ai_group_bound);  // bit 4 missing
  this->set_group(2, 255, this->region(1), 0, 0, ai_group_committed);  // bit 3 missing
  this->set_group(3, 255, this->region(1), 0, 0, takes_part_flags, 0);  // inactive
  // States 0 to 6 go to groups 4 to 10; none of them is idle, which is state 255.
  for (u32 s = 0; s <= 6; ++s) this->set_group(4 + s, static_cast<u8>(s), this->region(1));
  this->set_group(20, 255, this->region(2));
  this->missing_lead[20] = true;  // listed on its record alone
  // The last of the 240 records, there to show that the scan reaches the end of the table.
  this->set_group(239, 255, this->region(3));
  this->t.c.esi = target;
  this->t.c.ebx = 0xB0B;
  this->t.c.ebp = 0xBEEF;
  this->run(L::check_ai_job_units);
  EXPECT_EQ(this->job_entries(), (std::vector<u32>{this->ai(0), this->ai(20), this->ai(239)}));
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.edx, target);
  // 5280 is 240 records of 22 bytes, so ESI is left one past the table.
  EXPECT_EQ(this->t.c.esi, L::ai_group_table + 5280);
  // Three entries of 8 bytes make 24, so EDI points at the next free one.
  EXPECT_EQ(this->t.c.edi, L::ai_job_list + 24);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.ebx, 0xB0Bu);
  EXPECT_EQ(this->t.c.ebp, 0xBEEFu);
  // With no flags on the territory the record alone decides, which is why group 20 is listed
  // without a lead.
  EXPECT_TRUE(this->calls_of(L::ai_record_unit_on_side_one).empty());
}

TYPED_TEST(JobGroups, CandidatesEmptyAndFull) {
  using L = TypeParam;
  this->t.c.esi = this->region(0);
  this->run(L::check_ai_job_units);
  // An empty list is reported by carry, with the count at 0.
  EXPECT_TRUE(this->t.c.cf);
  EXPECT_EQ(this->get(L::ai_job_count), 0u);
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) this->set_group(i, 255, this->region(1));
  // ESI was left at the end of the table by the first run and must be set again.
  this->t.c.esi = this->region(0);
  this->run(L::check_ai_job_units);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->get(L::ai_job_count), 240u);
  // With all groups idle the list holds 240 entries, so its storage must reach at least 8 * 240 =
  // 1920 bytes.
  EXPECT_EQ(this->dword(L::ai_job_list + 8 * 239), this->ai(239));
}

TYPED_TEST(JobGroups, CandidatesOfATerritoryThatRefusesModeOne) {
  using L = TypeParam;
  const u32 target = this->region(5);
  // This flag makes the routine ask for the lead unit. A lead in mode 1 and a missing lead are
  // both refused, which leaves the group in mode 2.
  this->set_byte(target + Region::flags24, region_no_mode_one);
  this->set_group(0, 255, this->region(1));
  this->set_byte(this->lead(0) + ObjectRecord::mode, 1);
  this->set_group(1, 255, this->region(1));
  this->set_byte(this->lead(1) + ObjectRecord::mode, 2);
  this->set_group(2, 255, this->region(1));
  // Unlike in the test without flags, the missing lead costs this group its place.
  this->missing_lead[2] = true;
  this->t.c.esi = target;
  this->run(L::check_ai_job_units);
  EXPECT_EQ(this->job_entries(), (std::vector<u32>{this->ai(1)}));
}

TYPED_TEST(JobGroups, CandidatesOfATerritoryThatWantsValuedUnits) {
  using L = TypeParam;
  const u32 target = this->region(5);
  this->set_byte(target + Region::flags24, region_valued_units);
  struct Case {
    u8 kind, byte139, mode;
    u32 value;
    bool listed;
  };
  // Kind 32 depends on byte 139, where 3 is accepted and 2 is not. Kind 34 is refused whatever its
  // byte and value are. For kind 10 the modes 15, 16 and 0 need a member value other than 0, while
  // mode 2 is listed without one.
  const Case cases[] = {
      {32, 3, 2, 0, true},  {32, 2, 2, 0, false}, {34, 3, 2, 5, false},
      {10, 0, 15, 0, false}, {10, 0, 15, 1, true}, {10, 0, 16, 0, false},
      {10, 0, 0, 2, true},  {10, 0, 2, 0, true},
  };
  std::vector<u32> expected;
  for (u32 i = 0; i < std::size(cases); ++i) {
    this->set_group(i, 255, this->region(1));
    this->set_byte(this->lead(i) + ObjectRecord::kind, cases[i].kind);
    this->set_byte(this->lead(i) + ObjectRecord::announced_mode, cases[i].byte139);
    this->set_byte(this->lead(i) + ObjectRecord::mode, cases[i].mode);
    this->member_values[this->lead(i)] = cases[i].value;
    // The expected list follows the group index, because the scan appends in table order.
    if (cases[i].listed) expected.push_back(this->ai(i));
  }
  this->t.c.esi = target;
  this->run(L::check_ai_job_units);
  EXPECT_EQ(this->job_entries(), expected);
  // Only modes 15, 16 and 0 ask for the members' value.
  std::vector<u32> summed;
  for (const StubCall& call : this->calls_of(L::sum_group_member_values)) summed.push_back(call.ebp);
  EXPECT_EQ(summed, (std::vector<u32>{this->lead(3), this->lead(4), this->lead(5), this->lead(6)}));
}

using JobGroupsWin = JobGroups<Win>;

TEST_F(JobGroupsWin, CandidatesWithTheBorderFilter) {
  const u32 target = region(5);
  set_group(0, 255, region(1));  // borders the target
  set_group(1, 255, target);     // in the target itself
  set_group(2, 255, region(2));  // no neighbours
  // The target comes second, so the filter has to search the list beyond its first entry.
  neighbours[region(1)] = {region(7), target};
  // The target has territory 1 as its neighbour, yet group 1, standing in the target, is not
  // listed: the filter wants groups in a bordering territory.
  neighbours[target] = {region(1)};
  put(Win::neighbour_filter_flag, 1);
  t.c.esi = target;
  t.c.edx = 0x1234;
  run(Win::check_ai_job_units);
  EXPECT_EQ(job_entries(), (std::vector<u32>{ai(0)}));
  EXPECT_EQ(t.c.edx, target);
  put(Win::neighbour_filter_flag, 0);
  // Sets ESI again before the second run, in which the filter is off and the three groups are
  // listed wherever they stand.
  t.c.esi = target;
  run(Win::check_ai_job_units);
  EXPECT_EQ(job_entries(), (std::vector<u32>{ai(0), ai(1), ai(2)}));
}

// --- Dispatch ---------------------------------------------------------------

TYPED_TEST(JobGroups, DispatchSendsTheFirstEntriesInListOrder) {
  using L = TypeParam;
  const u32 target = this->region(5);
  for (u32 i = 0; i < 4; ++i) {
    this->set_group(10 + i, 255, this->region(1), 0, 10);
    this->set_dword(L::ai_job_list + 8 * i, this->ai(10 + i));
  }
  // The four groups have 40 strength together, so a need of 1000 is out of reach and the count in
  // EAX alone ends the dispatch.
  this->put(L::ai_job_need, 1000);
  this->t.c.esi = target;
  this->t.c.eax = 3;
  this->t.c.edx = 0xD00D;
  this->run(L::dispatch_ai_jobs);
  for (u32 i = 0; i < 3; ++i) {
    // A group that is sent gets state 0 and has the target written as both its post and its claim.
    EXPECT_EQ(this->state_of(10 + i), 0);
    EXPECT_EQ(this->dword(this->ai(10 + i) + AiGroupRecord::post_region), target);
    EXPECT_EQ(this->dword(this->ai(10 + i) + AiGroupRecord::claim), target);
  }
  // The fourth entry lies beyond the count of 3 and keeps its idle state and empty claim.
  EXPECT_EQ(this->state_of(13), 255);
  EXPECT_EQ(this->dword(this->ai(13) + AiGroupRecord::claim), 0u);
  EXPECT_EQ(this->ordered_units(), (std::vector<u32>{this->lead(10), this->lead(11), this->lead(12)}));
  for (const Order& o : this->orders) {
    EXPECT_EQ(o.region, target);
    EXPECT_EQ(o.eax, 0u);
  }
  EXPECT_EQ(this->get(L::ai_job_region), target);
  EXPECT_EQ(this->t.c.edx, 0xD00Du);
}

TYPED_TEST(JobGroups, DispatchStopsAtTheNeedOnlyInTheWindowsCopy) {
  using L = TypeParam;
  const u32 target = this->region(5);
  for (u32 i = 0; i < 3; ++i) {
    // At 60 each, two groups make 120 and reach the need of 100; the third is left idle.
    this->set_group(i, 255, this->region(1), 0, 60);
    this->set_dword(L::ai_job_list + 8 * i, this->ai(i));
  }
  this->put(L::ai_job_need, 100);
  this->t.c.esi = target;
  this->t.c.eax = L::is_dos ? 2 : 3;  // the DOS copy is given the count that reaches the need
  this->run(L::dispatch_ai_jobs);
  EXPECT_EQ(this->ordered_units(), (std::vector<u32>{this->lead(0), this->lead(1)}));
  EXPECT_EQ(this->state_of(2), 255);
}

using JobGroupsWin = JobGroups<Win>;

TEST_F(JobGroupsWin, DispatchSendsNoneWhenTheClaimIsStaffedButCallsNeighbours) {
  const u32 target = region(5);
  set_byte(target + Region::flags24, region_home);
  // 150 strength in state 0 on the target already covers the need of 100, so the listed group 1
  // stays where it is.
  set_group(0, 0, region(1), target, 150);  // already claims it
  set_group(1, 255, region(2), 0, 60);
  set_dword(Win::ai_job_list, ai(1));
  // State 4 and a claim on another territory do not protect this group: it stands next to a home
  // territory, so it is called in and gets state 3.
  set_group(2, 4, region(3), region(9), 10);  // holding a bordering territory
  neighbours[target] = {region(3)};
  put(Win::ai_job_need, 100);
  t.c.esi = target;
  t.c.eax = 1;
  run(Win::dispatch_ai_jobs);
  EXPECT_EQ(state_of(1), 255);
  EXPECT_EQ(state_of(2), 3);
  EXPECT_EQ(ordered_units(), (std::vector<u32>{lead(2)}));
}

// Groups standing in a territory that borders a home target are sent to it and get state 3, even
// if they were bound elsewhere. A group that is already in state 3 with this claim is not ordered
// twice.
TYPED_TEST(JobGroups, NeighbourGroupsAreSentIntoAHomeTerritory) {
  using L = TypeParam;
  const u32 target = this->region(5);
  this->set_byte(target + Region::flags24, region_home);
  this->neighbours[target] = {this->region(1), this->region(2)};
  this->set_group(0, 3, this->region(1), this->region(8));  // sent elsewhere: re-sent here
  this->set_group(1, 3, this->region(2), target);           // already sent here
  this->set_group(2, 2, this->region(2), this->region(8));  // gathering elsewhere
  // The target is not in its own list of neighbours, so a group inside it is not called.
  this->set_group(3, 255, target);                          // in the target itself
  this->set_group(4, 255, this->region(1), 0, 0, ai_group_bound);  // does not take part
  this->t.c.esi = target;
  this->t.c.ebx = 0xB0B;
  this->t.c.edx = 0xD0D;
  this->run(L::call_neighbour_units_to_region);
  EXPECT_EQ(this->ordered_units(), (std::vector<u32>{this->lead(0), this->lead(2)}));
  for (u32 i : {0u, 2u}) {
    EXPECT_EQ(this->state_of(i), 3);
    EXPECT_EQ(this->dword(this->ai(i) + AiGroupRecord::claim), target);
    EXPECT_EQ(this->dword(this->ai(i) + AiGroupRecord::post_region), target);
  }
  EXPECT_EQ(this->state_of(3), 255);
  EXPECT_EQ(this->state_of(4), 255);
  EXPECT_EQ(this->t.c.ebx, 0xB0Bu);
  EXPECT_EQ(this->t.c.edx, 0xD0Du);

  // Without the home flag nothing is looked at.
  this->orders.clear();
  this->set_byte(target + Region::flags24, 0);
  // The first run changed this group's state and claim; set back, it would be called again if the
  // home flag were not checked.
  this->set_group(0, 3, this->region(1), this->region(8));
  // Calls are not forgotten between the runs, so the count before the second run is what to
  // compare with.
  const std::size_t matches = this->calls_of(L::match_unit_regions).size();
  this->t.c.esi = target;
  this->run(L::call_neighbour_units_to_region);
  EXPECT_TRUE(this->orders.empty());
  EXPECT_EQ(this->calls_of(L::match_unit_regions).size(), matches);
}

// --- Gathered strength ------------------------------------------------------

TYPED_TEST(JobGroups, GatheredStrengthAgainstTheNeed) {
  using L = TypeParam;
  const u32 claim = this->region(4);
  this->need[claim] = 100;
  struct Case {
    u32 gathered;
    bool enough;
  };
  for (const Case k : {Case{0, false}, Case{99, false}, Case{100, true}, Case{101, true}}) {
    // Empties the whole table, since groups of the previous case would add to the sum.
    for (u32 i = 0; i < AI_GROUP_COUNT; ++i) this->set_group(i, 255, 0, 0, 0, 0, 0);
    this->set_group(0, 0, this->region(1), claim, 0);  // the asking group, not gathering
    // The strength is split over two groups far apart, so the sum must cover the table. For 99 the
    // parts are 49 and 50, for 101 they are 50 and 51.
    this->set_group(7, 2, this->region(1), claim, k.gathered / 2);
    this->set_group(200, 2, this->region(2), claim, k.gathered - k.gathered / 2);
    // Gathering groups that do not count.
    this->set_group(8, 2, this->region(1), claim, 500, ai_group_bound);
    this->set_group(9, 2, this->region(1), claim, 500, ai_group_committed);
    this->set_group(10, 2, this->region(1), claim, 500, takes_part_flags, 0);
    this->set_group(11, 2, this->region(1), this->region(9), 500);
    this->set_group(12, 3, this->region(1), claim, 500);
    this->t.c.esi = this->ai(0);
    this->t.c.eax = 0xA, this->t.c.ebx = 0xB, this->t.c.ecx = 0xC, this->t.c.edx = 0xD;
    this->t.c.edi = 0xE, this->t.c.ebp = 0xF;
    const CpuState before = this->t.c;
    this->run(L::gathered_strength_sufficient);
    // Carry means enough, and equality counts: 99 fails and 100 passes.
    EXPECT_EQ(this->t.c.cf, k.enough) << k.gathered;
    this->expect_registers_kept(before);
    EXPECT_EQ(this->entry().eax, claim);
  }
}

TYPED_TEST(JobGroups, TheAskingGroupCountsWhenItGathersItself) {
  using L = TypeParam;
  const u32 claim = this->region(4);
  this->need[claim] = 1;
  // The sum does not leave out the group in ESI: in state 2 it meets a need of 1 with its own
  // strength of 1.
  this->set_group(3, 2, this->region(1), claim, 1);
  this->t.c.esi = this->ai(3);
  this->run(L::gathered_strength_sufficient);
  EXPECT_TRUE(this->t.c.cf);
}

// --- Region pass ------------------------------------------------------------

template <class L>
class RegionPass : public JobGroups<L> {
 public:
  // A need of 1000 keeps the attack on gathered strength out of the way unless a test lowers it.
  // The member claim is declared further down, but its initializer has run before this body
  // starts.
  RegionPass() { this->need[claim] = 1000; }
  // Runs one pass for group i and checks what holds after any pass: ESI comes back, and the
  // internal order flag is 0 again although it was 1 during the orders.
  void pass(u32 i) {
    this->t.c.esi = this->ai(i);
    this->run(L::computer_player_region_pass);
    EXPECT_EQ(this->t.c.esi, this->ai(i));
    EXPECT_EQ(this->get(L::internal_order_flag), 0);
  }
  const u32 claim = JobGroups<L>::region(6);
  const u32 own = JobGroups<L>::region(1);
};

TYPED_TEST_SUITE(RegionPass, Releases);

TYPED_TEST(RegionPass, AFreshClaimWithoutNeighboursWaits) {
  using L = TypeParam;
  // State 0 is a claim just made. With no neighbour list the group can't tell that its claim
  // borders, so it neither moves nor is released.
  this->set_group(0, 0, this->own, this->claim, 10);
  this->pass(0);
  EXPECT_EQ(this->state_of(0), 0);
  EXPECT_TRUE(this->orders.empty());
  EXPECT_TRUE(this->calls_of(L::ai_release_unit).empty());
}

TYPED_TEST(RegionPass, TheOnlyGroupOnABorderingClaimGoesStraightIn) {
  using L = TypeParam;
  this->neighbours[this->own] = {this->region(9), this->claim};
  // No other group is in state 0 on this claim, so there is nobody to wait for, and the group goes
  // from state 0 to 3.
  this->set_group(0, 0, this->own, this->claim, 10);
  this->pass(0);
  EXPECT_EQ(this->state_of(0), 3);
  // The post still has its marker: going straight in leaves that field alone and releases the unit
  // towards the claim instead.
  EXPECT_EQ(this->dword(this->ai(0) + AiGroupRecord::post_region), 0x77u);
  const auto released = this->calls_of(L::ai_release_unit);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].ebp, this->lead(0));
  EXPECT_EQ(released[0].esi, this->claim);
  // A claim that does not border leaves the group as it is.
  this->set_group(1, 0, this->region(2), this->claim, 10);
  this->neighbours[this->region(2)] = {this->region(9)};
  this->pass(1);
  EXPECT_EQ(this->state_of(1), 0);
}

TYPED_TEST(RegionPass, TwoGroupsOnOneClaimGatherThenGoIn) {
  using L = TypeParam;
  const u32 other = this->region(2);
  this->neighbours[this->own] = {this->claim};
  this->neighbours[other] = {this->claim};
  this->set_group(0, 0, this->own, this->claim, 10);
  this->set_group(1, 0, other, this->claim, 10);
  // The order of the three passes matters. Group 0 sees group 1 still in state 0, so it gathers:
  // it gets state 2, with its own territory as post and as destination.
  this->pass(0);
  EXPECT_EQ(this->state_of(0), 2);
  EXPECT_EQ(this->dword(this->ai(0) + AiGroupRecord::post_region), this->own);
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0].unit, this->lead(0));
  EXPECT_EQ(this->orders[0].region, this->own);
  EXPECT_EQ(this->orders[0].code_flag, 1);
  // Group 0 is now in state 2 and no longer counts as a fresh claim, so group 1 finds itself alone
  // and goes in.
  this->pass(1);
  EXPECT_EQ(this->state_of(1), 3);
  ASSERT_EQ(this->calls_of(L::ai_release_unit).size(), 1u);
  EXPECT_EQ(this->calls_of(L::ai_release_unit)[0].ebp, this->lead(1));
  // Next long pass: nothing left in state 0, so the gathered group goes in.
  this->pass(0);
  EXPECT_EQ(this->state_of(0), 3);
  ASSERT_EQ(this->orders.size(), 2u);
  EXPECT_EQ(this->orders[1].unit, this->lead(0));
  EXPECT_EQ(this->orders[1].region, this->claim);
  EXPECT_EQ(this->orders[1].code_flag, 1);
}

TYPED_TEST(RegionPass, EnoughGatheredStrengthLaunchesTheAttack) {
  using L = TypeParam;
  this->need[this->claim] = 50;
  this->set_group(0, 0, this->own, this->claim, 10);
  // The other group has gathered exactly the need of 50, which is enough to launch.
  this->set_group(1, 2, this->own, this->claim, 50);
  this->pass(0);
  const auto launched = this->calls_of(L::launch_attack_on_claim);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0].eax, this->claim);
  // The asking group keeps its state, and the scan for other claims is not reached, so the
  // strength check comes first. The claim has no border here, which does not hinder the launch.
  EXPECT_EQ(this->state_of(0), 0);
  EXPECT_TRUE(this->calls_of(L::scan_ai_unit_records).empty());
}

TYPED_TEST(RegionPass, AGatheringGroupWaitsForFreshClaimsOnly) {
  this->set_group(0, 2, this->own, this->claim, 10);  // claim no longer borders
  this->set_group(1, 0, this->region(3), this->claim, 10);
  this->pass(0);
  EXPECT_EQ(this->state_of(0), 2);
  EXPECT_TRUE(this->orders.empty());
  // Of the two states tried for the other group, 0 keeps the gathering group waiting and 1 does
  // not.
  this->set_group(1, 1, this->region(3), this->claim, 10);  // occupying: no longer waited for
  this->pass(0);
  EXPECT_EQ(this->state_of(0), 3);
  ASSERT_EQ(this->orders.size(), 1u);
  EXPECT_EQ(this->orders[0].region, this->claim);
}

TYPED_TEST(RegionPass, OtherStatesAreLeftAlone) {
  this->neighbours[this->own] = {this->claim};
  // State 0 and the gathering state 2 are left out because the pass acts on them. For the states
  // here it returns without a single call, even though the claim borders.
  for (const u8 s : {1, 3, 4, 5, 255}) {
    this->set_group(0, s, this->own, this->claim, 10);
    this->pass(0);
    EXPECT_EQ(this->state_of(0), s);
  }
  EXPECT_TRUE(this->t.calls().empty());
}

// --- Structure orders in contested claims -----------------------------------

template <class L>
class StructureOrders : public JobGroups<L> {
 public:
  StructureOrders() {
    this->stub(L::collect_objects_in_rect, keeping(kept::all, [this](CpuState&) {
                 // The list is handed over as bytes ended by 255. The stub ignores the rectangle
                 // it is asked for, so a test of the distance depends on the routine checking each
                 // object itself.
                 for (u32 i = 0; i < listed.size(); ++i) this->set_byte(L::foreign_object_list + i, listed[i]);
                 this->set_byte(L::foreign_object_list + listed.size(), 255);
               }));
    // The claim at target tile (20, 10), pixel (320, 160), owned by side 0.
    this->set_byte(claim + Region::target_tile_x, 20);
    this->set_byte(claim + Region::target_tile_y, 10);
    this->set_word(claim + Region::side_strength, 40);
    // Region and claim are the same territory, which the routine requires.
    this->set_group(0, 1, claim, claim, 10);
    this->set_byte(this->lead(0) + ObjectRecord::mode, 15);
    enemy_at(320, 160);
    // Both structures belong to the claim; the one in the lower slot, 3, is the one chosen.
    structure_at(3, 1000, 500, 2);
    structure_at(5, 1200, 600, 2);
    // Bytes 50 and 51 of a type record are added to the structure's x and y. For slot 3 that gives
    // 1000 + 24 = 1024 and 500 + 40 = 540.
    this->set_byte(L::structure_type_table + 2 * 74 + 50, 24);
    this->set_byte(L::structure_type_table + 2 * 74 + 51, 40);
  }
  // The list holds indices from 0 while objects are numbered from 1, so the first enemy is index
  // 100 in the list and record(101) in the tests.
  void enemy_at(u16 x, u16 y, u8 side = 0) {
    const u8 index = static_cast<u8>(100 + listed.size());
    this->place_object(index + 1, side, x, y);
    listed.push_back(index);
  }
  // Passing 0 for the last argument puts the structure into the claim.
  void structure_at(u32 slot, u16 x, u16 y, u8 type, u32 in = 0) {
    const u32 s = L::structure_records + slot * 80;
    this->set_word(s + 0, x);
    this->set_word(s + 2, y);
    this->set_byte(s + 4, type);
    this->set_dword(s + 30, in == 0 ? claim : in);
  }
  void clear_structures() {
    // The top bit in the first word marks a slot as not in use.
    for (u32 slot = 0; slot < 35; ++slot) this->set_word(L::structure_records + slot * 80, 0x8000);
  }
  u32 structure_orders() { return static_cast<u32>(this->calls_of(L::submit_order).size()); }
  void pass() { this->run(L::send_units_to_region_structures); }

  const u32 claim = JobGroups<L>::region(6);
  std::vector<u8> listed;
};

TYPED_TEST_SUITE(StructureOrders, Releases);

// A fresh machine per case of a table.
template <class L>
struct StructureMachine : StructureOrders<L> {
  // Lets a case loop construct the fixture as a plain object. SetUp is not called on such an
  // object, so the scene has to be built in constructors.
  void TestBody() override {}
};

TYPED_TEST(StructureOrders, AGroupInAContestedClaimGoesToItsFirstStructure) {
  using L = TypeParam;
  this->pass();
  EXPECT_EQ(this->state_of(0), 6);
  ASSERT_EQ(this->structure_orders(), 1u);
  EXPECT_EQ(this->get(L::order_subject), this->lead(0));
  EXPECT_EQ(this->get(L::order_code), 5);
  EXPECT_EQ(this->word(L::order_words + 0), 3456);
  EXPECT_EQ(this->word(L::order_words + 2), 1024);
  EXPECT_EQ(this->word(L::order_words + 4), 540);
  const auto collected = this->calls_of(L::collect_objects_in_rect);
  ASSERT_EQ(collected.size(), 1u);
  // The rectangle reaches 64 pixels from the target point each way: 320 - 64 = 256, 160 - 64 = 96,
  // 320 + 64 = 384 and 160 + 64 = 224.
  EXPECT_EQ(collected[0].eax, 256u);
  EXPECT_EQ(collected[0].ebx, 96u);
  EXPECT_EQ(collected[0].ecx, 384u);
  EXPECT_EQ(collected[0].edx, 224u);
  EXPECT_EQ(this->dword(L::view_rect + 8), 384u);
  // In state 6 the group is not looked at again.
  this->pass();
  EXPECT_EQ(this->structure_orders(), 1u);
}

TYPED_TEST(StructureOrders, ClaimsAndUnitsThatGiveNoOrder) {
  using L = TypeParam;
  struct Case {
    const char* what;
    void (*set)(StructureOrders<L>&);
  };
  // Each case spoils one requirement of the base scene. The lambdas capture nothing, which is what
  // lets them convert to the plain function pointer in Case.
  const Case cases[] = {
      {"standing outside its claim",
       [](StructureOrders<L>& f) { f.set_dword(f.ai(0) + AiGroupRecord::region, f.region(7)); }},
      {"state 0", [](StructureOrders<L>& f) { f.set_byte(f.ai(0) + AiGroupRecord::state, 0); }},
      {"flags24 bit 0", [](StructureOrders<L>& f) { f.set_byte(f.claim + Region::flags24, 1); }},
      {"flags24 bit 1", [](StructureOrders<L>& f) { f.set_byte(f.claim + Region::flags24, 2); }},
      {"owner 1", [](StructureOrders<L>& f) { f.set_byte(f.claim + Region::owner, 1); }},
      {"no side-0 strength", [](StructureOrders<L>& f) { f.set_word(f.claim + Region::side_strength, 0); }},
      {"mode 0 without member value",
       [](StructureOrders<L>& f) {
         // Mode 0 depends on the member value, which is 0 for a lead that is not in the map.
         f.set_byte(f.lead(0) + ObjectRecord::mode, 0);
         f.set_byte(f.lead(0) + ObjectRecord::kind, 30);
       }},
      {"mode 2 of another kind",
       [](StructureOrders<L>& f) {
         f.set_byte(f.lead(0) + ObjectRecord::mode, 2);
         f.set_byte(f.lead(0) + ObjectRecord::kind, 31);
       }},
      {"only side-1 objects", [](StructureOrders<L>& f) { f.set_byte(f.record(101) + ObjectRecord::side_flags, 0x05); }},
      {"enemy 65 left", [](StructureOrders<L>& f) { f.set_word(f.record(101) + ObjectRecord::x, 320 - 65); }},
      {"enemy 65 below", [](StructureOrders<L>& f) { f.set_word(f.record(101) + ObjectRecord::y, 160 + 65); }},
      {"no structure", [](StructureOrders<L>& f) { f.clear_structures(); }},
      {"structures without a type",
       [](StructureOrders<L>& f) {
         // Both bytes have the top bit set, and either of them makes the routine pass over the
         // structure.
         f.set_byte(L::structure_records + 3 * 80 + 4, 255);
         f.set_byte(L::structure_records + 5 * 80 + 4, 0x80);
       }},
      {"structures elsewhere",
       [](StructureOrders<L>& f) {
         // The old structures have to go first, as either of them would still bring an order.
         f.clear_structures();
         f.structure_at(0, 100, 100, 2, f.region(7));
       }},
  };
  for (const Case& k : cases) {
    // A new object for each case, because the changes are not undone and a group once in state 6
    // would get no further order.
    StructureMachine<L> f;
    k.set(f);
    f.pass();
    EXPECT_EQ(f.structure_orders(), 0u) << k.what;
    EXPECT_NE(f.state_of(0), 6) << k.what;
  }
}

TYPED_TEST(StructureOrders, UnitsAndObjectsThatQualify) {
  using L = TypeParam;
  struct Case {
    const char* what;
    void (*set)(StructureOrders<L>&);
  };
  // The counterparts of the cases above. Mode 2 passes with kind 24 where 31 failed, mode 16
  // passes once the member value is not 0, and a distance of exactly 64 is still inside where 65
  // was outside.
  const Case cases[] = {
      {"state 3", [](StructureOrders<L>& f) { f.set_byte(f.ai(0) + AiGroupRecord::state, 3); }},
      {"mode 3 of any kind",
       [](StructureOrders<L>& f) {
         f.set_byte(f.lead(0) + ObjectRecord::mode, 3);
         f.set_byte(f.lead(0) + ObjectRecord::kind, 99);
       }},
      {"mode 16 with member value",
       [](StructureOrders<L>& f) {
         f.set_byte(f.lead(0) + ObjectRecord::mode, 16);
         f.member_values[f.lead(0)] = 1;
       }},
      {"mode 2 of kind 24",
       [](StructureOrders<L>& f) {
         f.set_byte(f.lead(0) + ObjectRecord::mode, 2);
         f.set_byte(f.lead(0) + ObjectRecord::kind, 24);
       }},
      {"enemy 64 left and above",
       [](StructureOrders<L>& f) {
         f.set_word(f.record(101) + ObjectRecord::x, 320 - 64);
         f.set_word(f.record(101) + ObjectRecord::y, 160 - 64);
       }},
      {"enemy 64 right and below",
       [](StructureOrders<L>& f) {
         f.set_word(f.record(101) + ObjectRecord::x, 320 + 64);
         f.set_word(f.record(101) + ObjectRecord::y, 160 + 64);
       }},
      {"enemy of side 2", [](StructureOrders<L>& f) { f.set_byte(f.record(101) + ObjectRecord::side_flags, 0x06); }},
  };
  for (const Case& k : cases) {
    StructureMachine<L> f;
    k.set(f);
    f.pass();
    EXPECT_EQ(f.structure_orders(), 1u) << k.what;
    EXPECT_EQ(f.state_of(0), 6) << k.what;
  }
}

TYPED_TEST(StructureOrders, TheStructureOrderOnItsOwn) {
  using L = TypeParam;
  const u32 s = L::structure_records + 3 * 80;
  this->t.c.edi = s;
  this->t.c.ebp = this->lead(4);
  // The upper half is filled to show that only the low 16 bits of EBX receive the y.
  this->t.c.ebx = 0xABCD0000;
  this->t.c.ecx = 0xC, this->t.c.esi = 0x5;
  // Set beforehand so that the check after the run proves that the routine clears it.
  this->t.c.cf = true;
  this->run(L::send_unit_to_structure);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.eax, 1024u);
  EXPECT_EQ(this->t.c.ebx, 0xABCD0000u + 540);
  // Type 2 with records of 74 bytes lies 148 bytes into the table.
  EXPECT_EQ(this->t.c.edx, L::structure_type_table + 148);
  EXPECT_EQ(this->t.c.ecx, 0xCu);
  EXPECT_EQ(this->t.c.esi, 0x5u);
  EXPECT_EQ(this->t.c.edi, s);
  EXPECT_EQ(this->t.c.ebp, this->lead(4));
  EXPECT_EQ(this->get(L::order_subject), this->lead(4));
  EXPECT_EQ(this->word(L::order_words + 2), 1024);
  EXPECT_EQ(this->word(L::order_words + 4), 540);
}

using StructureOrdersWin = StructureOrders<Win>;

TEST_F(StructureOrdersWin, TheSecondEntryMultipliesByTheCallersSize) {
  // AL = 37: type 2 then names the record 74 bytes in, the one of type 1.
  set_byte(Win::structure_type_table + 74 + 50, 4);
  set_byte(Win::structure_type_table + 74 + 51, 6);
  t.c.edi = Win::structure_records + 3 * 80;
  t.c.eax = 37;
  t.c.ebp = lead(0);
  run(Win::send_unit_to_structure_any_size);
  EXPECT_EQ(t.c.edx, Win::structure_type_table + 74);
  // The bytes of the record 74 bytes in were used: 1000 + 4 = 1004 and 500 + 6 = 506.
  EXPECT_EQ(word(Win::order_words + 2), 1004);
  EXPECT_EQ(word(Win::order_words + 4), 506);
}

TEST_F(StructureOrdersWin, EntriesInsideInstructionsStop) {
  // These addresses are not the start of an instruction. Running one must end in a panic with this
  // message rather than execute something near it.
  for (const recomp::Routine r : {Win::gathered_strength_sufficient_inside_44, Win::gathered_strength_sufficient_inside_48,
                                  Win::computer_player_region_pass_inside_55})
    EXPECT_NE(panic_message([&] { t.run(r.address); }).find("isn't translated"), std::string::npos)
        << std::hex << r.address;
}

// --- The DOS release's advance into the next territory ---------------------

class AdvanceUnit : public JobGroups<Dos> {
 public:
  AdvanceUnit() {
    stub(Dos::region_of_ready_group, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
           c.cf = heading == 0;
           c.eax = heading;
         }));
    stub(Dos::find_region_at_point, keeping(kept::all & ~kept::esi, [this](CpuState& c) {
           c.cf = under == 0;
           c.esi = under;
         }));
    set_group(0, 4, bound, 0, 10);
    put(Dos::home_point_x, 560);
    put(Dos::home_point_y, 1248);
    // Marks all territories as not in use, so that only those a test adds through region_at() can
    // be picked.
    for (u32 i = 0; i < REGION_COUNT; ++i) set_word(region(i) + Region::left, 0xFFFF);
    unit = lead(0);
    place_object(1, 1, 400, 400);
  }
  // Puts a territory into use with its target tile, worth, owner and flags. The capture timer is
  // not touched, so a value from an earlier run stays.
  void region_at(u32 i, u8 tx, u8 ty, i32 worth, u8 owner = 0, u8 flags = 0) {
    set_word(region(i) + Region::left, 0);
    set_byte(region(i) + Region::target_tile_x, tx);
    set_byte(region(i) + Region::target_tile_y, ty);
    set_dword(region(i) + Region::worth, static_cast<u32>(worth));
    set_byte(region(i) + Region::owner, owner);
    set_byte(region(i) + Region::flags24, flags);
  }
  void advance() {
    t.c.esi = ai(0);
    t.c.ebp = unit;
    run(Dos::advance_unit_to_next_region);
    EXPECT_EQ(t.c.ebp, unit);
  }
  // The point of the one order given, or none.
  bool ordered_to(u16 x, u16 y) {
    const auto submitted = calls_of(Dos::submit_order);
    return submitted.size() == 1 && get(Dos::order_subject) == unit && get(Dos::order_code) == 1 &&
           word(Dos::order_words + 0) == x && word(Dos::order_words + 2) == y && word(Dos::order_words + 4) == 1;
  }

  const u32 bound = region(1);
  u32 unit = 0;
  u32 heading = 0;
  u32 under = 0;
};

TEST_F(AdvanceUnit, TheBestBorderingTerritoryAndItsTimer) {
  region_at(2, 10, 20, 300);
  // Its worth of 500 is the highest, but territories owned by side 1 are passed over, which leaves
  // 300 against 200.
  region_at(3, 30, 30, 500, 1);  // owned by side 1
  region_at(4, 40, 40, 200);
  neighbours[bound] = {region(2), region(3), region(4)};
  advance();
  EXPECT_FALSE(t.c.cf);
  // The destination is the middle of the target tile: 10 * 16 + 8 = 168 and 20 * 16 + 8 = 328.
  EXPECT_TRUE(ordered_to(168, 328));
  EXPECT_EQ(t.c.esi, region(2));
  EXPECT_EQ(word(region(2) + Region::capture_timer), 1020);
}

TEST_F(AdvanceUnit, AHomeTerritoryIsTakenAtOnce) {
  region_at(2, 10, 20, 9000);
  // Worth 0 and owner 1 would both count against it, yet the home flag outranks the 9000 of
  // territory 2.
  region_at(3, 30, 30, 0, 1, region_home);
  region_at(4, 40, 40, 0, 0, region_home);
  neighbours[bound] = {region(2), region(3), region(4)};
  advance();
  // The point comes from the home point and not from the target tile: 560 + 80 = 640 and 1248 + 72
  // = 1320.
  EXPECT_TRUE(ordered_to(640, 1320));
  EXPECT_EQ(word(region(3) + Region::capture_timer), 1020);
  // The first home territory in the list ends the search, so the timer of the second is not
  // started.
  EXPECT_EQ(word(region(4) + Region::capture_timer), 0);
}

TEST_F(AdvanceUnit, EqualWorthTakesTheLaterAndTheLowestWorthCounts) {
  // The search starts from -1000000 and accepts a worth equal to its best so far. Territory 2 is
  // therefore taken first and then replaced by territory 3.
  region_at(2, 10, 20, -1000000);
  region_at(3, 12, 20, -1000000);
  neighbours[bound] = {region(2), region(3)};
  advance();
  EXPECT_TRUE(ordered_to(12 * 16 + 8, 328));
  // A worth below the start is never chosen: the nearest open one is.
  t.forget_calls();
  region_at(2, 10, 20, -1000001);
  region_at(3, 12, 20, -1000001);
  region_at(5, 26, 26, 0);  // nearest to (400, 400) that side 1 does not own
  region_at(6, 60, 60, 0);
  neighbours[bound] = {region(2)};
  under = region(2);  // the territory under the unit is never chosen
  // Tile 25 has its middle at 408, nearer to the unit than the 424 of tile 26. Territory 5 can win
  // only because the one under the unit is left out.
  set_byte(region(2) + Region::target_tile_x, 25);
  set_byte(region(2) + Region::target_tile_y, 25);
  advance();
  EXPECT_TRUE(ordered_to(26 * 16 + 8, 26 * 16 + 8));
  // After the fallback, these two globals hold the territory under the unit and the one chosen.
  EXPECT_EQ(get(Dos::ai_job_region), region(2));
  EXPECT_EQ(dword(Dos::view_rect + 12), region(5));
}

TEST_F(AdvanceUnit, NoOrderWithoutACandidate) {
  // No bordering territory: no fallback either.
  advance();
  EXPECT_TRUE(t.c.cf);
  // The position is not looked up, so the search over all territories is entered only when there
  // was at least one neighbour to refuse.
  EXPECT_TRUE(calls_of(Dos::find_region_at_point).empty());
  EXPECT_TRUE(calls_of(Dos::submit_order).empty());
  // Every bordering and every other territory owned by side 1.
  region_at(2, 10, 20, 5, 1);
  region_at(3, 12, 20, 5, 1);
  neighbours[bound] = {region(2)};
  under = region(3);
  advance();
  EXPECT_TRUE(t.c.cf);
  EXPECT_TRUE(calls_of(Dos::submit_order).empty());
  // The unit stands in no territory.
  under = 0;
  advance();
  EXPECT_TRUE(t.c.cf);
}

TEST_F(AdvanceUnit, GroupsThatAreNotAdvanced) {
  region_at(2, 10, 20, 300);
  neighbours[bound] = {region(2)};
  // The first value has both required bits plus the errand bit, the second lacks the bound bit;
  // either one ends the routine with carry.
  for (const u8 flags : {u8{takes_part_flags | ai_group_errand}, u8{ai_group_committed}}) {
    set_byte(ai(0) + AiGroupRecord::flags, flags);
    advance();
    EXPECT_TRUE(t.c.cf);
  }
  set_byte(ai(0) + AiGroupRecord::flags, takes_part_flags);
  set_byte(ai(0) + AiGroupRecord::active, 0);
  advance();
  EXPECT_TRUE(t.c.cf);
  // The flags and the active byte are tested before anything is called, so even the unit's present
  // destination was not asked for.
  EXPECT_TRUE(t.calls().empty());
}

TEST_F(AdvanceUnit, AUnitOnItsWay) {
  region_at(2, 10, 20, 300);
  region_at(3, 30, 30, 0, 1);
  region_at(4, 40, 40, 0, 2);
  neighbours[bound] = {region(2)};
  // The unit is already going to the territory that would be chosen, so there is no second order
  // and its capture timer is not started.
  heading = region(2);  // already on the way
  advance();
  EXPECT_TRUE(t.c.cf);
  EXPECT_TRUE(calls_of(Dos::submit_order).empty());
  EXPECT_EQ(word(region(2) + Region::capture_timer), 0);
  heading = region(4);  // to a territory of another side: keeps its course
  advance();
  EXPECT_TRUE(t.c.cf);
  EXPECT_TRUE(calls_of(Dos::submit_order).empty());
  // A destination that side 1 owns is given up, and the normal choice among the neighbours
  // follows.
  heading = region(3);  // to one of side 1: re-ordered
  advance();
  EXPECT_FALSE(t.c.cf);
  EXPECT_TRUE(ordered_to(168, 328));
}

TEST_F(AdvanceUnit, RegionWorthKeepsTheFlags) {
  region_at(2, 0, 0, -5);
  t.c.edi = region(2);
  // Both flags are set first, so a routine that changed either of them would be noticed.
  t.c.cf = true;
  t.c.zf = true;
  run(Dos::get_region_worth);
  // The worth is signed and comes back as a full 32-bit value.
  EXPECT_EQ(t.c.ebx, static_cast<u32>(-5));
  EXPECT_TRUE(t.c.cf);
  EXPECT_TRUE(t.c.zf);
}

}  // namespace
}  // namespace kolv
