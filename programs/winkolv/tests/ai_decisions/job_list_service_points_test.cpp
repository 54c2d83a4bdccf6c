// The service points that the computer player's job list, its candidate
// collection, the dispatch of job groups, the staffing of ranked regions and
// the ranking of candidate regions pass in their loops. Callees are stubs,
// so every count is the routine's own.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_decisions/region_errands.h"
#include "ai_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using namespace kolv::testing;
namespace kept = recomp::testing::kept_registers;

// Each routine runs under a service point counter, and its count is compared with the number of
// loop turns worked out from the test's input. The helpers lay out job entries and score entries
// in the game's tables; a test then stubs the callees, loads the registers and calls count(). The
// comparison accepts a range, since a loop may pass a point on every turn or only at each jump
// back. Each case builds a fresh fixture, so no list, stub or call log carries over.
template <class L>
class JobListServicePoints : public AiHarness<L> {
 public:
  // The empty body makes the class concrete, so the tests can create fixtures as local variables,
  // one per case.
  void TestBody() override {}
  std::size_t count(recomp::Routine r) { return count_service_points_of(*this, r); }
  // A job list of `n` entries: groups 0 .. n-1 with the given strength each.
  void job_list(u32 n, u32 strength = 10) {
    for (u32 i = 0; i < n; ++i) {
      this->set_group(i, AiGroupState::idle, ai_none);
      this->set_dword(this->ai(i) + AiGroupRecord::strength, strength);
      // An entry is two dwords: the group record's address, then the distance that serves as sort
      // key.
      this->set_dword(L::ai_job_list + 8 * i, this->ai(i));
      this->set_dword(L::ai_job_list + 8 * i + 4, 1000 - i);  // farthest first: every pair swaps
    }
    this->put(L::ai_job_count, n);
  }
  // Lead units on side 1, all standing on the map's corner.
  void stub_leads() {
    // Carry clear with a unit in EAX answers that the group's lead is on side 1. The mask declares
    // that EAX is the one register the callee changes.
    this->stub(L::ai_record_unit_on_side_one, keeping(kept::all & ~kept::eax, [this](CpuState& c) {
                 c.eax = this->unit(1);
                 c.cf = false;
               }));
  }
  // A score entry holds the region record's address at +0 and the score at +4.
  static u32 score_entry(u32 n) { return L::region_score_table + REGION_SCORE_SIZE * n; }
  void score_table(const std::vector<u32>& scores) {
    for (u32 i = 0; i < scores.size(); ++i) {
      this->set_dword(score_entry(i), this->region(i));
      this->set_dword(score_entry(i) + 4, scores[i]);
    }
    this->put(L::region_score_count, static_cast<u32>(scores.size()));
  }
};

template <class L>
class JobListPoints : public JobListServicePoints<L> {};
// The suite runs each typed test once per release. The suite's own instance stays unused, as the
// tests build JobListServicePoints themselves; the plain TESTs cover a routine or rule on one
// release.
TYPED_TEST_SUITE(JobListPoints, Releases);

TYPED_TEST(JobListPoints, DistancesTurnOncePerEntry) {
  using L = TypeParam;
  for (const u32 n : {1u, 2u, 5u, 240u}) {
    SCOPED_TRACE(::testing::Message() << n << " entries");
    JobListServicePoints<L> f;
    f.stub_leads();
    f.job_list(n);
    f.t.c.esi = f.region(3);
    // For 5 entries a count of 4 or 5 passes; for a single entry 0 or 1 does.
    EXPECT_TRUE(passes_each_turn(f.count(L::compute_ai_job_distances), n));
  }
}

TYPED_TEST(JobListPoints, TheSortTurnsInEveryComparisonAndEveryPass) {
  using L = TypeParam;
  // n passes of n - 1 comparisons: n inner loops and the pass loop.
  for (const u32 n : {2u, 3u, 6u, 24u}) {
    SCOPED_TRACE(::testing::Message() << n << " entries");
    JobListServicePoints<L> f;
    // The stub leaves the distances written by job_list in place, so the sort meets its worst
    // order.
    f.stub(L::compute_ai_job_distances, keeping(kept::none));
    f.job_list(n);
    f.t.c.esi = f.region(3);
    // For 3 entries there are 3 * 2 comparisons and 3 passes, 9 turns in all, spread over 4 loops
    // (three inner runs and the pass loop). Counts from 5 to 9 are accepted.
    EXPECT_TRUE(passes_each_turn(f.count(L::scan_ai_jobs), n * (n - 1) + n, n + 1));
    EXPECT_EQ(f.dword(L::ai_job_list), f.ai(n - 1));  // nearest first
  }
  // A list of one is neither keyed nor sorted.
  for (const u32 n : {0u, 1u}) {
    JobListServicePoints<L> f;
    f.stub(L::compute_ai_job_distances, keeping(kept::none));
    f.job_list(n);
    EXPECT_EQ(f.count(L::scan_ai_jobs), 0u);
    // No call at all shows that the distance routine is skipped too, not just the sort.
    EXPECT_TRUE(f.calls().empty());
  }
}

TYPED_TEST(JobListPoints, TheNeedCountTurnsUpToTheEntryThatReachesIt) {
  using L = TypeParam;
  // The turns are the entries added up until the sum reaches the need. With strength 10 a need of
  // 30 is met at the third of four entries, while 41 uses up all four at a sum of 40 and isn't
  // found. A need of 0 is already met at the first entry.
  struct Case {
    u32 entries, need;
    std::size_t turns;
    bool found;
  };
  // Strength 10 each.
  const Case cases[] = {
      {1, 0, 1, true}, {1, 10, 1, true}, {4, 30, 3, true}, {4, 40, 4, true},
      {4, 41, 4, false}, {100, 1000, 100, true}, {240, 5000, 240, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.entries << " entries, need " << k.need);
    JobListServicePoints<L> f;
    f.job_list(k.entries);
    f.put(L::ai_job_need, k.need);
    EXPECT_TRUE(passes_each_turn(f.count(L::find_ai_job_entry), k.turns));
    // Carry clear reports that the need was reached; carry set means the list ran out first.
    EXPECT_EQ(f.t.c.cf == 0, k.found);
  }
}

TYPED_TEST(JobListPoints, LooplessPrimitivesPassNone) {
  using L = TypeParam;
  JobListServicePoints<L> f;
  f.job_list(3);
  // Group 9 isn't among the three listed, so the entry is appended and the count goes from 3 to 4.
  f.t.c.eax = f.ai(9);
  EXPECT_EQ(f.count(L::add_ai_job_entry), 0u);
  EXPECT_EQ(f.get(L::ai_job_count), 4u);
  f.set_word(f.region(2) + Region::side_strength, 30);
  f.t.c.eax = f.region(2);
  EXPECT_EQ(f.count(L::ai_entry_value), 0u);
}

TYPED_TEST(JobListPoints, CandidatesTurnOverTheWholeTable) {
  using L = TypeParam;
  for (const u32 idle : {0u, 1u, 3u, 240u}) {
    SCOPED_TRACE(::testing::Message() << idle << " idle groups");
    JobListServicePoints<L> f;
    f.stub_leads();
    f.stub(L::sum_group_member_values, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 1; }));
    // The idle groups are placed from index 239 downwards, so a scan that ended early would miss
    // them and the job count would fall short.
    for (u32 i = 0; i < idle; ++i) f.set_group(239 - i, AiGroupState::idle, ai_none);
    f.territory(3, 0, 0x60);  // both unit tests on
    f.t.c.esi = f.region(3);
    // The turns depend on the size of the group table and not on how many groups are idle.
    EXPECT_TRUE(passes_each_turn(f.count(L::check_ai_job_units), AI_GROUP_COUNT));
    EXPECT_EQ(f.get(L::ai_job_count), idle);
  }
}

TEST(JobListPointsWin, TheBorderTestWalksEachIdleGroupsNeighbours) {
  // Groups 0 .. 3 stand in territories whose neighbour lists hold the
  // target at `at` of `listed` entries (at == listed: not listed).
  struct Group {
    u32 listed, at;
  };
  // The neighbour walks add 1, 3, 5 and 12 turns: a walk stops at the target, or runs through the
  // whole list when the target isn't in it. That makes 21 turns on top of the group table's own.
  const std::vector<Group> groups = {{1, 0}, {4, 2}, {5, 5}, {12, 11}};
  JobListServicePoints<Win> f;
  f.stub_leads();
  const u32 target = f.region(3);
  f.stub(Win::match_unit_regions, keeping(kept::all, [&](CpuState&) {
           // Group i stands in region 10 + i, so the distance of ESI from region 10 gives the
           // group whose neighbours are asked for.
           const u32 g = (f.t.calls().back().esi - f.region(10));
           const Group& k = groups[g / REGION_RECORD_SIZE];
           for (u32 i = 0; i < k.listed; ++i)
             f.set_dword(Win::neighbour_region_list + 4 * i, i == k.at ? target : f.region(30 + i));
           f.put(Win::neighbour_region_count, k.listed);
         }));
  std::size_t turns = AI_GROUP_COUNT;
  for (u32 i = 0; i < groups.size(); ++i) {
    f.set_group(i, AiGroupState::idle, ai_none);
    f.set_dword(f.ai(i) + AiGroupRecord::region, f.region(10 + i));
    turns += groups[i].at == groups[i].listed ? groups[i].listed : groups[i].at + 1;
  }
  f.territory(3, 0);
  // This flag turns the border test on.
  f.put(Win::neighbour_filter_flag, 1);
  f.t.c.esi = target;
  // The loops are the walk over the group table and one neighbour walk for each of the four idle
  // groups.
  EXPECT_TRUE(passes_each_turn(f.count(Win::check_ai_job_units), turns, 1 + groups.size()));
  // Group 2 is left out because its list of five doesn't hold the target.
  EXPECT_EQ(f.get(Win::ai_job_count), 3u);
}

TYPED_TEST(JobListPoints, DispatchTurnsOncePerGroupSent) {
  using L = TypeParam;
  for (const u32 n : {1u, 2u, 3u, 17u}) {
    SCOPED_TRACE(::testing::Message() << n << " groups sent");
    JobListServicePoints<L> f;
    f.stub_leads();
    f.stub(L::order_unit_to_region, keeping(kept::none));
    f.stub(L::call_neighbour_units_to_region, keeping(kept::none));
    // A claimed strength that stays at 0 can't reach the need of 100000, so only the number asked
    // for in EAX ends the loop.
    f.stub(L::sum_claim_strength, keeping(kept::all & ~kept::eax, [](CpuState& c) { c.eax = 0; }));
    // Two entries more than are asked for keep the end of the list from stopping the dispatch.
    f.job_list(n + 2);
    f.put(L::ai_job_need, 100000);
    f.t.c.esi = f.region(4);
    f.t.c.eax = n;
    EXPECT_TRUE(passes_each_turn(f.count(L::dispatch_ai_jobs), n));
    // The last group sent and the first one left over mark both sides of the limit.
    EXPECT_EQ(f.byte(f.ai(n - 1) + AiGroupRecord::state), AiGroupState::claim_assigned);
    EXPECT_EQ(f.byte(f.ai(n) + AiGroupRecord::state), AiGroupState::idle);
  }
}

TEST(JobListPointsWin, DispatchStopsTurningOnceTheClaimedStrengthReachesTheNeed) {
  struct Case {
    u32 asked, claimed_before, sent;
  };
  // Groups of strength 60 against a need of 100.
  for (const Case k : {Case{5, 0, 2}, Case{5, 50, 1}, Case{1, 0, 1}, Case{4, 100, 0}}) {
    SCOPED_TRACE(::testing::Message() << k.asked << " asked, " << k.claimed_before << " claimed before");
    JobListServicePoints<Win> f;
    f.stub_leads();
    f.stub(Win::order_unit_to_region, keeping(kept::none));
    f.stub(Win::call_neighbour_units_to_region, keeping(kept::none));
    u32 strength_calls = 0;
    // Each call reports one more group of 60 than the call before. With nothing claimed the
    // answers are 0, 60 and 120, so two groups go before the need of 100 is reached; starting from
    // 50 they are 50 and 110, so one goes. A start of 100 already meets the need and sends none.
    f.stub(Win::sum_claim_strength, keeping(kept::all & ~kept::eax, [&](CpuState& c) {
             c.eax = k.claimed_before + 60 * strength_calls++;
           }));
    f.job_list(6, 60);
    f.put(Win::ai_job_need, 100);
    f.t.c.esi = f.region(4);
    f.t.c.eax = k.asked;
    const std::size_t counted = f.count(Win::dispatch_ai_jobs);
    if (k.sent == 0) {
      EXPECT_EQ(counted, 0u);
    } else {
      EXPECT_TRUE(passes_each_turn(counted, k.sent));
    }
    // Groups leave in list order, so exactly the first k.sent records change state.
    for (u32 i = 0; i < 6; ++i)
      EXPECT_EQ(f.byte(f.ai(i) + AiGroupRecord::state), i < k.sent ? AiGroupState::claim_assigned : AiGroupState::idle);
  }
}

TYPED_TEST(JobListPoints, NeighbourCallTurnsOverEveryGroupForEachNeighbour) {
  using L = TypeParam;
  for (const u32 listed : {0u, 1u, 2u, 5u}) {
    SCOPED_TRACE(::testing::Message() << listed << " bordering territories");
    JobListServicePoints<L> f;
    f.stub_leads();
    f.stub(L::order_unit_to_region, keeping(kept::none));
    f.stub(L::match_unit_regions, keeping(kept::all, [&f, listed](CpuState&) {
             for (u32 i = 0; i < listed; ++i) f.set_dword(L::neighbour_region_list + 4 * i, f.region(20 + i));
             f.put(L::neighbour_region_count, listed);
           }));
    f.territory(4, 0, region_home);
    f.set_group(7, AiGroupState::holding, ai_none);
    // Group 7 stands in region 20, the first neighbour listed, so it is called in as soon as one
    // neighbour exists.
    f.set_dword(f.ai(7) + AiGroupRecord::region, f.region(20));
    f.t.c.esi = f.region(4);
    const std::size_t counted = f.count(L::call_neighbour_units_to_region);
    if (listed == 0) {
      EXPECT_EQ(counted, 0u);
    } else {
      // Each neighbour costs one outer turn and a full walk over the group table. Two neighbours
      // therefore give 2 + 2 * AI_GROUP_COUNT turns over three loops.
      EXPECT_TRUE(passes_each_turn(counted, listed + listed * AI_GROUP_COUNT, 1 + listed));
      EXPECT_EQ(f.byte(f.ai(7) + AiGroupRecord::state), AiGroupState::sent_in);
    }
  }
  // Without the home flag nothing is walked.
  JobListServicePoints<L> plain;
  plain.territory(4, 0);
  plain.t.c.esi = plain.region(4);
  EXPECT_EQ(plain.count(L::call_neighbour_units_to_region), 0u);
}

TYPED_TEST(JobListPoints, StaffingTurnsOncePerRankedRegion) {
  using L = TypeParam;
  for (const u32 n : {0u, 1u, 3u, 64u}) {
    SCOPED_TRACE(::testing::Message() << n << " ranked regions");
    JobListServicePoints<L> f;
    f.stub(L::computer_player_order_helper, keeping(kept::none));
    f.score_table(std::vector<u32>(n, 0x100));
    const std::size_t counted = f.count(L::staff_scored_regions);
    if (n == 0) {
      EXPECT_EQ(counted, 0u);
    } else {
      EXPECT_TRUE(passes_each_turn(counted, n));
    }
    // The helper's calls confirm that each ranked region was handled, which the accepted range of
    // counts alone would leave open by one.
    EXPECT_EQ(f.calls_of(L::computer_player_order_helper).size(), n);
  }
}

// --- Ranking of candidate regions ------------------------------------------

TYPED_TEST(JobListPoints, CollectionTurnsOverEveryRegion) {
  using L = TypeParam;
  JobListServicePoints<L> f;
  f.stub(L::region_has_group_task, {.body = [](CpuState& c) { c.cf = false; }, .kept = kept::all & ~kept::ebx});
  f.no_territories();
  for (const u32 i : {0u, 9u, 63u}) f.territory(i, 0);
  // A region of side 1 isn't a candidate, so it uses a turn without adding to the three entries.
  f.territory(10, 1);
  EXPECT_TRUE(passes_each_turn(f.count(L::collect_candidate_regions), REGION_COUNT));
  EXPECT_EQ(f.get(L::region_score_count), 3u);
}

TYPED_TEST(JobListPoints, FalloffTurnsToTheReferenceAndOverEveryEntry) {
  using L = TypeParam;
  constexpr u32 falloff_bytes = 0x30000000;
  constexpr u32 none = REGION_COUNT;
  struct Case {
    u32 reference;  // index of the first reference region, `none` for none
    u32 entries;
  };
  for (const Case k : {Case{0, 1}, Case{2, 3}, Case{40, 6}, Case{63, 64}, Case{none, 5}}) {
    SCOPED_TRACE(::testing::Message() << "reference " << k.reference << ", " << k.entries << " entries");
    JobListServicePoints<L> f;
    f.put(L::distance_falloff_table, falloff_bytes);
    // The table is filled evenly, so a lookup at a distance below 1024 reads a 1, whatever the
    // regions' positions.
    for (u32 d = 0; d < 1024; ++d) f.set_byte(falloff_bytes + d, 1);
    f.no_territories();
    // A region in use without the flag must not end the search. It moves to index 1 when the
    // reference itself is region 0.
    f.territory(k.reference == 0 ? 1 : 0, 0);  // in use, but no reference
    if (k.reference != none) f.territory(k.reference, 0, region_flag_bit0);
    f.score_table(std::vector<u32>(k.entries, 0x100));
    const std::size_t search = k.reference == none ? REGION_COUNT : k.reference + 1;
    // With the reference at index 2 and 3 entries, the search takes 3 turns and the scoring 3,
    // which is 6 over two loops; 4 to 6 are accepted. Without a reference the search runs through
    // all regions.
    EXPECT_TRUE(passes_each_turn(f.count(L::apply_region_distance_falloff), search + k.entries, 2));
  }
  // After a capture by another side nothing is walked.
  JobListServicePoints<L> seen;
  seen.put(L::region_capture_seen, 1);
  seen.score_table({0x100, 0x200});
  EXPECT_EQ(seen.count(L::apply_region_distance_falloff), 0u);
}

TYPED_TEST(JobListPoints, CandidateSortTurnsInEveryComparisonAndEveryPass) {
  using L = TypeParam;
  for (const u32 n : {2u, 3u, 6u, 64u}) {
    SCOPED_TRACE(::testing::Message() << n << " candidates");
    JobListServicePoints<L> f;
    std::vector<u32> scores;
    for (u32 i = 0; i < n; ++i) scores.push_back(0x40 * (i + 1));  // worst first: every pair swaps
    f.score_table(scores);
    EXPECT_TRUE(passes_each_turn(f.count(L::sort_candidate_regions), n * (n - 1) + n, n + 1));
    // The best score was placed last and has to travel the whole list to reach entry 0; for 6
    // candidates it is 0x180.
    EXPECT_EQ(f.dword(f.score_entry(0) + 4), 0x40 * n);
  }
  for (const u32 n : {0u, 1u}) {
    JobListServicePoints<L> f;
    f.score_table(std::vector<u32>(n, 0x100));
    EXPECT_EQ(f.count(L::sort_candidate_regions), 0u);
  }
}

TYPED_TEST(JobListPoints, LowBitsClearTurnsOncePerEntry) {
  using L = TypeParam;
  for (const u32 n : {1u, 2u, 7u, 64u}) {
    SCOPED_TRACE(::testing::Message() << n << " candidates");
    JobListServicePoints<L> f;
    f.score_table(std::vector<u32>(n, 0x17F));
    EXPECT_TRUE(passes_each_turn(f.count(L::clear_candidate_score_low_bits), n));
    // 0x17F loses its low six bits, 0x3F, and becomes 0x140. Checking the last entry shows that
    // the loop got to the end.
    EXPECT_EQ(f.dword(f.score_entry(n - 1) + 4), 0x140u);
  }
}

TYPED_TEST(JobListPoints, RankingItselfOnlyCallsItsSteps) {
  using L = TypeParam;
  JobListServicePoints<L> f;
  for (const recomp::Routine r : {L::collect_candidate_regions, L::apply_region_distance_falloff,
                                  L::sort_candidate_regions, L::clear_candidate_score_low_bits})
    f.stub(r, keeping(kept::none));
  EXPECT_EQ(f.count(L::rank_candidate_regions), 0u);
  // Four calls for four stubbed steps; the order in which they run isn't checked here.
  EXPECT_EQ(f.calls().size(), 4u);
}

TEST(JobListPointsDos, TheRandomPickCountsTheLeadersWithAServicePointEach) {
  // The comparison stops at the first score below the leader's. In 0x400, 0x400, 0x400, 0x300,
  // 0x400 three scores are looked at after the first, and the last 0x400 plays no part.
  struct Case {
    std::vector<u32> scores;
    std::size_t compared;  // scores looked at after the first
  };
  const Case cases[] = {
      {{0x400, 0x300}, 1},
      {{0x400, 0x400, 0x400, 0x300, 0x400}, 3},
      {{0x400, 0x400, 0x400, 0x400}, 3},
      {std::vector<u32>(20, 0x80), 19},
      {std::vector<u32>(64, 0x80), 63},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.scores.size() << " candidates");
    JobListServicePoints<Dos> f;
    // A draw of 1 selects the first of the equal leaders, which is why region 0 is expected below.
    f.stub(Dos::random_between, {.body = [](CpuState& c) { recomp::set_ax(c, 1); },
                                 .kept = kept::all & ~(kept::eax | kept::ecx | kept::edx)});
    f.score_table(k.scores);
    EXPECT_TRUE(passes_each_turn(f.count(Dos::pick_random_top_candidate), k.compared));
    EXPECT_EQ(f.get(Dos::chosen_candidate_region), f.region(0));
  }
}

}  // namespace
}  // namespace kolv
