// The ranking of candidate territories: collection, distance falloff, sort
// and the random pick among the best.
#include <set>
#include <utility>
#include <vector>

#include "../core_services/release_harness.h"
#include "ai_decisions/region_errands.h"

namespace kolv {
namespace {

using testing::ReleaseHarness;
using testing::Releases;
using testing::StubCall;
namespace kept = recomp::testing::kept_registers;

// Guest address of a table of 1024 divisor bytes, to which the fixture points the game's falloff
// table pointer. Tests lay out territories with candidate(), or write the score table directly
// with fill_table(), run one stage of the ranking, and read the result back through table() as
// pairs of region address and score. Collection fills that table, the falloff divides its scores,
// sorting orders it and the pick chooses among its leaders. The group scan is a stub that answers
// from `claims`.
inline constexpr u32 falloff_bytes = 0x30000000;

template <class L>
struct Ranking : ReleaseHarness<L> {
  // Claims (state, region) that the group scan reports.
  std::set<std::pair<u8, u32>> claims;

  // Starts with no territory in use and with divisors of 1, so that the falloff changes no score
  // until a test writes other divisors. The scan stub takes the state from the low byte of EAX and
  // the region address from EBX, as recorded on entry, and answers in the carry flag: set means
  // claimed.
  Ranking() {
    for (u32 n = 0; n < REGION_COUNT; ++n) this->set_word(region(n) + Region::left, 0xFFFF);
    this->put(L::distance_falloff_table, falloff_bytes);
    for (u32 d = 0; d < 1024; ++d) this->set_byte(falloff_bytes + d, 1);
    this->stub(L::scan_ai_unit_records, {.body = [this](CpuState& c) {
                                           const StubCall& call = this->t.calls().back();
                                           c.cf = claims.count({static_cast<u8>(call.eax), call.ebx}) != 0;
                                         }});
  }
  static u32 region(u32 n) { return L::region_table + REGION_RECORD_SIZE * n; }
  static u32 entry(u32 n) { return L::region_score_table + REGION_SCORE_SIZE * n; }
  // Puts a territory in use by a left edge of 0; 0xFFFF is the mark of an unused one. The owner is
  // not written, so a test that wants side 1 sets it afterwards.
  void candidate(u32 n, u32 worth, u8 x = 0, u8 y = 0) {
    this->set_word(region(n) + Region::left, 0);
    this->set_dword(region(n) + Region::worth, worth);
    this->set_byte(region(n) + Region::target_tile_x, x);
    this->set_byte(region(n) + Region::target_tile_y, y);
  }
  std::vector<std::pair<u32, u32>> table() {
    std::vector<std::pair<u32, u32>> out;
    // Reads just as many entries as the game's own count states, so a wrong count shows up as a
    // table of the wrong length.
    for (u32 i = 0; i < this->get(L::region_score_count); ++i)
      out.push_back({this->dword(entry(i)), this->dword(entry(i) + 4)});
    return out;
  }
  // Writes the entries in the given order and the count last. Entries beyond the new count keep
  // their old contents, which the pick test has to allow for.
  void fill_table(std::vector<std::pair<u32, u32>> entries) {
    for (u32 i = 0; i < entries.size(); ++i) {
      this->set_dword(entry(i), entries[i].first);
      this->set_dword(entry(i) + 4, entries[i].second);
    }
    this->put(L::region_score_count, static_cast<u32>(entries.size()));
  }
};

TYPED_TEST_SUITE(Ranking, Releases);

TYPED_TEST(Ranking, CollectsUnclaimedRegionsOfOtherSides) {
  using L = TypeParam;
  this->candidate(3, 500);
  this->candidate(5, 900);
  // Territories of side 1 are passed over: region 5 has the highest worth here and still doesn't
  // appear in the table.
  this->set_byte(this->region(5) + Region::owner, 1);
  this->candidate(7, 800);
  this->claims.insert({2, this->region(7)});
  this->candidate(9, 0x80000010u);  // a negative worth counts as 0
  this->candidate(11, 300);
  this->claims.insert({4, this->region(11)});  // holding is no claim
  this->t.c.edx = 0xD0D0;
  this->t.c.ebp = 0xB0B0;
  this->run(L::collect_candidate_regions);
  // Entries come in the order of the region records, not by worth; sorting is a later stage.
  const std::vector<std::pair<u32, u32>> expected = {
      {this->region(3), 500}, {this->region(9), 0}, {this->region(11), 300}};
  EXPECT_EQ(this->table(), expected);
  // The registers left behind show where the loop ended: ESI just past the region table, EDI at
  // the next free entry, EBX and EAX with the last region stored and its score. EDX and EBP must
  // come through unchanged.
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.esi, L::region_table + REGION_COUNT * REGION_RECORD_SIZE);
  EXPECT_EQ(this->t.c.edi, this->entry(3));
  EXPECT_EQ(this->t.c.ebx, this->region(11));
  EXPECT_EQ(this->t.c.eax, 300u);
  EXPECT_EQ(this->t.c.edx, 0xD0D0u);
  EXPECT_EQ(this->t.c.ebp, 0xB0B0u);
  // Each region is asked for the claim states in the game's order, with no
  // record excluded.
  std::vector<u8> states;
  for (const StubCall& call : this->calls_of(L::scan_ai_unit_records)) {
    if (call.ebx == this->region(3)) states.push_back(static_cast<u8>(call.eax));
    EXPECT_EQ(call.esi, 0xFFFFFFFFu);
  }
  // State 4 is missing from the states asked for, which is why region 11 was collected in spite of
  // its entry in `claims`.
  EXPECT_EQ(states, (std::vector<u8>{0, 2, 1, 3}));
  // Region 7's search stops at its claim in state 2.
  u32 asked_for_7 = 0;
  for (const StubCall& call : this->calls_of(L::scan_ai_unit_records)) asked_for_7 += call.ebx == this->region(7);
  EXPECT_EQ(asked_for_7, 2u);
}

TYPED_TEST(Ranking, NoCandidatesLeaveAnEmptyTable) {
  using L = TypeParam;
  // A stale count shows that the routine resets the count itself, even when it finds nothing to
  // store.
  this->put(L::region_score_count, 9);
  this->run(L::rank_candidate_regions);
  EXPECT_EQ(this->get(L::region_score_count), 0u);
  // Now every territory is in use but belongs to side 1, so the table is empty by ownership rather
  // than for lack of records.
  for (u32 n = 0; n < REGION_COUNT; ++n) {
    this->candidate(n, 100);
    this->set_byte(this->region(n) + Region::owner, 1);
  }
  this->run(L::rank_candidate_regions);
  EXPECT_EQ(this->get(L::region_score_count), 0u);
}

TYPED_TEST(Ranking, TheFalloffDividesTheLowWordByTheDistancesDivisor) {
  using L = TypeParam;
  // Reference region 20 at tile (100, 100).
  this->candidate(20, 0, 100, 100);
  // Bit 0 of this flags byte marks the reference region, whose target tile is copied to
  // `view_rectangle` and serves as the origin of the distances.
  this->set_byte(this->region(20) + Region::flags24, 1);
  // A step is 4 tiles, rounded down: -1 becomes step -1 and +1 becomes step 0, so left and right
  // differ. The divisor's index is the sum of both squared steps, at most 1023. Region 3 is 92
  // tiles off on each axis: 23 * 23 * 2 = 1058, cut to 1023.
  this->candidate(1, 0, 99, 100);  // one tile left: one step, square 1
  this->candidate(2, 0, 101, 100);  // one tile right: no step
  this->candidate(3, 0, 8, 8);      // 23 steps on both axes: clamped
  this->candidate(4, 0, 4, 100);    // 24 steps: 576
  this->set_byte(falloff_bytes + 0, 2);
  this->set_byte(falloff_bytes + 1, 3);
  this->set_byte(falloff_bytes + 1023, 5);
  this->set_byte(falloff_bytes + 576, 0);  // a zero divisor leaves the score
  // The 1 in the upper word must survive: only the low word, 100, is divided, giving 0x00010021.
  this->fill_table({{this->region(1), 0x00010064},
                    {this->region(2), 0x00000064},
                    {this->region(3), 0x00000064},
                    {this->region(4), 0x00000064}});
  this->run(L::apply_region_distance_falloff);
  EXPECT_EQ(this->dword(L::view_rectangle + 0), 100u);
  EXPECT_EQ(this->dword(L::view_rectangle + 4), 100u);
  const std::vector<std::pair<u32, u32>> expected = {{this->region(1), 0x00010000 + 100 / 3},
                                                     {this->region(2), 100 / 2},
                                                     {this->region(3), 100 / 5},
                                                     {this->region(4), 100}};
  EXPECT_EQ(this->table(), expected);

  // Once a territory has changed hands the scores stay as they are.
  this->fill_table({{this->region(1), 0x64}});
  // Region 1 still has divisor 3, so a falloff applied here would turn 100 into 33.
  this->put(L::region_capture_seen, 1);
  this->run(L::apply_region_distance_falloff);
  EXPECT_EQ(this->dword(this->entry(0) + 4), 0x64u);
}

TYPED_TEST(Ranking, WithoutAReferenceRegionTheLastReferenceTileServes) {
  using L = TypeParam;
  this->set_dword(L::view_rectangle + 0, 40);
  this->set_dword(L::view_rectangle + 4, 40);
  // Index 10 * 10 + 0 = 100 holds divisor 4, so the score becomes 400 / 4 = 100. No region carries
  // the reference flag, so the tile written above must be both used and left in place.
  this->candidate(1, 0, 0, 40);  // 40 tiles left: 10 steps
  this->set_byte(falloff_bytes + 100, 4);
  this->fill_table({{this->region(1), 400}});
  this->run(L::apply_region_distance_falloff);
  EXPECT_EQ(this->dword(this->entry(0) + 4), 100u);
  EXPECT_EQ(this->dword(L::view_rectangle + 0), 40u);
}

TYPED_TEST(Ranking, RankingSortsBestFirstStablyAndClearsTheLowBits) {
  using L = TypeParam;
  // Keeps the distance falloff out, so the scores sorted are the worths themselves.
  this->put(L::region_capture_seen, 1);
  this->candidate(2, 0x100);
  this->candidate(4, 0x13F);  // equal to region 2 once the low bits are gone
  this->candidate(6, 0x200);
  this->candidate(8, 0x100);
  this->candidate(10, 0x00010000);
  this->run(L::rank_candidate_regions);
  // Region 4 comes before region 2 because the sort still sees 0x13F against 0x100; clearing the
  // low bits first would have left them in table order. Regions 2 and 8 tie and keep their order.
  // Region 10 leads by its upper word, which a comparison of low words alone would miss.
  const std::vector<std::pair<u32, u32>> expected = {{this->region(10), 0x00010000},
                                                     {this->region(6), 0x200},
                                                     {this->region(4), 0x100},
                                                     {this->region(2), 0x100},
                                                     {this->region(8), 0x100}};
  EXPECT_EQ(this->table(), expected);
}

using DosRanking = Ranking<Dos>;

TEST_F(DosRanking, TheRandomPickDrawsAmongTheLeaders) {
  std::vector<u16> draws;
  // Answers with the next value queued in `draws`. A test must queue one value for each draw it
  // expects, since the stub takes the front element without looking whether there is one.
  stub(Dos::random_between, {.body =
                                 [&draws](CpuState& c) {
                                   recomp::set_ax(c, draws.front());
                                   draws.erase(draws.begin());
                                 },
                             .kept = kept::all & ~(kept::eax | kept::ecx | kept::edx)});
  // Three leaders of equal score: the draw between 1 and 3 picks one.
  fill_table({{region(1), 0x400}, {region(2), 0x400}, {region(3), 0x400}, {region(4), 0x300}, {region(5), 0x400}});
  draws = {2};
  run(Dos::pick_random_top_candidate);
  // Draws count from 1, so a draw of 2 takes the second entry.
  EXPECT_EQ(get(Dos::chosen_candidate_region), region(2));
  ASSERT_EQ(calls_of(Dos::random_between).size(), 1u);
  EXPECT_EQ(calls_of(Dos::random_between)[0].ebx & 0xFFFF, 1u);
  EXPECT_EQ(calls_of(Dos::random_between)[0].ecx & 0xFFFF, 3u);

  // A single leader is taken without a draw.
  fill_table({{region(7), 0x500}, {region(8), 0x400}});
  run(Dos::pick_random_top_candidate);
  EXPECT_EQ(get(Dos::chosen_candidate_region), region(7));
  // Still the one call from before; `draws` is empty at this point, so a draw here would have
  // nothing to answer with.
  EXPECT_EQ(calls_of(Dos::random_between).size(), 1u);

  // An empty table takes the caller's BL as the count; the index stops at
  // the table's last entry.
  fill_table({});
  set_dword(entry(63), region(63));
  // With 200 as the count the draw may go up to 200, and 150 lies far beyond entry 63, which is
  // therefore taken.
  t.c.ebx = 200;
  draws = {150};
  run(Dos::pick_random_top_candidate);
  EXPECT_EQ(get(Dos::chosen_candidate_region), region(63));
  EXPECT_EQ(calls_of(Dos::random_between).back().ecx & 0xFFFF, 200u);
  // A count of 0 still draws, and a draw of 0 ends at the last entry too.
  t.c.ebx = 0;
  draws = {0};
  run(Dos::pick_random_top_candidate);
  EXPECT_EQ(get(Dos::chosen_candidate_region), region(63));
  // Filling with an empty list didn't touch entry 0, which still names region 7, so it is
  // rewritten to tell the result apart. A count of 1 then takes it without a draw.
  set_dword(entry(0), region(0));
  t.c.ebx = 1;
  run(Dos::pick_random_top_candidate);
  EXPECT_EQ(get(Dos::chosen_candidate_region), region(0));
}

}  // namespace
}  // namespace kolv
