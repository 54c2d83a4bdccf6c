// The route search from one zone: the first zone to enter towards each
// destination, answered from one search while the source stays the same.
#include "zone_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class ZoneSearch : public ZoneTableHarness<L> {
 public:
  ZoneSearch() {
    for (u32 z = 0; z < 8; ++z) this->set_zone(z, 16, 16, 400, 400, 0);
  }
};
TYPED_TEST_SUITE(ZoneSearch, Releases);

TYPED_TEST(ZoneSearch, TheCheapestFirstZoneWinsAndLaterDestinationsAreLookedUp) {
  using L = TypeParam;
  // 0 -> 1 (10), 0 -> 2 (1); 1 -> 3 (1); 2 -> 3 (1), 2 -> 1 (1); 3 -> 4 (5).
  this->set_neighbours(0, {{1, 10}, {2, 1}});
  this->set_neighbours(1, {{3, 1}});
  this->set_neighbours(2, {{3, 1}, {1, 1}});
  this->set_neighbours(3, {{4, 5}});
  this->set_neighbours(4, {});
  EXPECT_EQ(this->ask(0, 3), 2);
  EXPECT_EQ(this->get(L::zone_search_complete), 1u);
  EXPECT_EQ(this->get(L::zone_best_cost), 2u);
  EXPECT_EQ(this->get(L::zone_search_source_record), this->record(0));
  EXPECT_EQ(this->get(L::zone_search_destination_record), this->record(3));
  EXPECT_EQ(this->distance(0), 0u);
  EXPECT_EQ(this->distance(1), 2u);  // lowered through zone 2
  EXPECT_EQ(this->distance(4), 7u);
  EXPECT_EQ(this->first_hop(1), 2);
  EXPECT_EQ(this->first_hop(5), no_zone);
  EXPECT_EQ(this->distance(5), 0xFFFFFFFFu);
  // The same source answers from the search's first hops without searching.
  this->set_dword(L::zone_distance + 4 * 5, 0x1234);
  EXPECT_EQ(this->ask(0, 4), 2);
  EXPECT_EQ(this->ask(0, 1), 2);
  EXPECT_EQ(this->ask(0, 5), no_zone);  // unreachable, after a full search
  EXPECT_EQ(this->distance(5), 0x1234u);
  EXPECT_EQ(this->t.c.edx, 5u);
  EXPECT_EQ(this->get(L::zone_search_destination), 5u);
}

TYPED_TEST(ZoneSearch, ADirectNeighbourIsTakenWhenTheListReachesIt) {
  using L = TypeParam;
  // 0 -> 2 (1), 0 -> 1 (10); 2 -> 1 (1): cheaper through 2, but 1 is the
  // destination itself.
  this->set_neighbours(0, {{2, 1}, {1, 10}});
  this->set_neighbours(1, {});
  this->set_neighbours(2, {{1, 1}});
  EXPECT_EQ(this->ask(0, 1), 1);
  EXPECT_EQ(this->get(L::zone_search_complete), 0u);
  EXPECT_EQ(this->get(L::zone_best_hop) & 0xFF, 1u);
  EXPECT_EQ(this->distance(1), 10u);  // the direct step overwrites the cheaper cost
  EXPECT_EQ(this->first_hop(1), 1);
  // Not complete: the next destination searches again (the marker
  // distance is rewritten).
  this->set_dword(L::zone_distance + 4 * 3, 0x77);
  EXPECT_EQ(this->ask(0, 2), 2);
  EXPECT_EQ(this->distance(3), 0xFFFFFFFFu);
}

TYPED_TEST(ZoneSearch, EqualCostsKeepTheEarlierNeighbour) {
  this->set_neighbours(0, {{1, 2}, {2, 2}});
  this->set_neighbours(1, {{3, 1}});
  this->set_neighbours(2, {{3, 1}});
  this->set_neighbours(3, {});
  EXPECT_EQ(this->ask(0, 3), 1);
}

TYPED_TEST(ZoneSearch, AnUnreachableDestinationGetsTheFirstNeighbourFromAFreshSearch) {
  using L = TypeParam;
  this->set_neighbours(0, {{1, 4}, {2, 4}});
  this->set_neighbours(1, {});
  this->set_neighbours(2, {});
  this->set_neighbours(6, {});
  EXPECT_EQ(this->ask(0, 6), 1);
  EXPECT_EQ(this->distance(6), 0x00FFFFFFu);
  EXPECT_EQ(this->get(L::zone_best_cost), 0x00FFFFFFu);
  // Asked again after the complete search: no route.
  EXPECT_EQ(this->ask(0, 6), no_zone);
}

TYPED_TEST(ZoneSearch, QuestionsThatDoNotSearchGiveThePreviousAnswer) {
  using L = TypeParam;
  // A source without neighbours: 255, and the search is complete.
  this->set_neighbours(0, {});
  this->put(L::zone_best_hop, 0x11223344u);
  EXPECT_EQ(this->ask(0, 1), no_zone);
  EXPECT_EQ(this->get(L::zone_search_complete), 1u);
  EXPECT_EQ(this->get(L::zone_best_hop), 0xFFFFFFFFu);
  // The same zone twice, an absent source or destination: the previous
  // answer's byte, and no search.
  this->put(L::zone_best_hop, 0x11223344u);
  this->put(L::zone_search_complete, 0);
  this->set_word(this->record(7) + ZoneRecord::x1, 0);
  this->put(L::zone_search_source, 9);
  this->set_byte(L::zone_first_hop + 2, 0x33);
  EXPECT_EQ(this->ask(3, 3), 0x44);
  EXPECT_EQ(this->get(L::zone_search_source), 9u);
  EXPECT_EQ(this->ask(7, 1), 0x44);
  EXPECT_EQ(this->ask(1, 7), 0x44);
  EXPECT_EQ(this->get(L::zone_search_source), 1u);
  EXPECT_EQ(this->get(L::zone_search_destination), 7u);
  EXPECT_EQ(this->get(L::zone_search_complete), 0u);
  EXPECT_EQ(this->first_hop(2), 0x33);  // no reset
}

TYPED_TEST(ZoneSearch, TheResetsFillTheirTablesAndKeepEveryRegister) {
  using L = TypeParam;
  // The distances end where the first hops begin.
  this->set_byte(L::zone_first_hop, 0x5A);
  this->set_byte(L::zone_first_hop + L::zone_count, 0x5A);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::reset_zone_distances);
  EXPECT_EQ(this->first_hop(0), 0x5A);
  this->run(L::reset_zone_first_hops);
  this->expect_registers_kept(before);
  for (u32 z = 0; z < L::zone_count; ++z) {
    EXPECT_EQ(this->distance(z), 0xFFFFFFFFu) << z;
    EXPECT_EQ(this->first_hop(z), no_zone) << z;
  }
  EXPECT_EQ(this->byte(L::zone_first_hop + L::zone_count), 0x5A);
}

// The relaxation keeps its pending zones on the guest stack, three dwords
// each, and leaves the stack where it found it.
TYPED_TEST(ZoneSearch, RelaxationRunsOnTheGuestStack) {
  using L = TypeParam;
  // Through neighbour 1: 1 -> 2 (1), 1 -> 3 (5); 2 -> 3 (1); 3 -> 4 (1).
  // From zone 1 at cost 7, newest first: 3 is taken at 12, 4 at 13; then
  // 2 (at 8) lowers 3 to 9 and 4 to 10.
  this->set_neighbours(1, {{2, 1}, {3, 5}});
  this->set_neighbours(2, {{3, 1}});
  this->set_neighbours(3, {{4, 1}});
  this->set_neighbours(4, {{1, 1}});
  recomp::fill_guest(this->t.c, L::zone_distance, 0xFF, 4 * L::zone_count);
  recomp::fill_guest(this->t.c, L::zone_first_hop, 0xFF, L::zone_count);
  this->set_dword(L::zone_distance + 4 * 1, 7);
  this->put(L::zone_neighbour_record, this->record(1));
  this->put(L::zone_neighbour_cost, 7);
  this->t.poison_registers();
  this->t.c.edx = 1;
  const u32 entry_esp = recomp::testing::initial_stack_pointer - 4;
  this->run(L::relax_zone_routes);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->get(L::zone_relax_saved_stack), entry_esp);
  EXPECT_EQ(this->get(L::zone_search_first_hop), 1u);
  // The last entry pushed, right below the saved stack: record, cost, and
  // the zone number on top.
  EXPECT_EQ(this->dword(entry_esp - 4), this->record(4));
  EXPECT_EQ(this->dword(entry_esp - 8), 10u);
  EXPECT_EQ(this->dword(entry_esp - 12), 4u);
  EXPECT_EQ(this->distance(1), 7u);  // 4 -> 1 costs more than it has
  EXPECT_EQ(this->distance(2), 8u);
  EXPECT_EQ(this->distance(3), 9u);
  EXPECT_EQ(this->distance(4), 10u);
  for (u32 z : {2u, 3u, 4u}) EXPECT_EQ(this->first_hop(z), 1) << z;
  EXPECT_EQ(this->first_hop(1), no_zone);
}

}  // namespace
}  // namespace kolv::testing
