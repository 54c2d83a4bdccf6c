// The bordering territories and the DOS release's ring of territories two
// steps away, with its visited set, over synthetic territory rectangles.
#include <vector>

#include "../core_services/core_services_fixture.h"
#include "ai_shared/ai_setup.h"
#include "map/region_record.h"

namespace kolv {
namespace {

namespace kept = recomp::testing::kept_registers;
using recomp::testing::StubCall;

template <class L>
class BorderingEdges : public ReleaseHarness<L> {
 public:
  void TestBody() override {}
  BorderingEdges() {
    for (u32 i = 0; i < AI_REGION_COUNT_FOR_TESTS; ++i) this->set_word(region(i) + Region::left, 0xFFFF);
  }
  static constexpr u32 AI_REGION_COUNT_FOR_TESTS = 64;
  static constexpr u32 region(u32 i) { return region_record<L>(i); }
  void rect(u32 i, u16 left, u16 top, u16 right, u16 bottom) {
    this->set_word(region(i) + Region::left, left);
    this->set_word(region(i) + Region::top, top);
    this->set_word(region(i) + Region::right, right);
    this->set_word(region(i) + Region::bottom, bottom);
  }
  std::vector<u32> indexes(u32 list, u32 count) {
    std::vector<u32> out;
    for (u32 k = 0; k < count; ++k) out.push_back((this->dword(list + 4 * k) - L::region_table) / 30);
    return out;
  }
  std::vector<u32> bordering() { return indexes(L::bordering_region_list, this->get(L::bordering_region_count)); }
};

TYPED_TEST_SUITE(BorderingEdges, Releases);

// Neighbours by the first equality of edges that holds: corners meet in a
// single value of the range tests; equal right edges need top against bottom.
TYPED_TEST(BorderingEdges, BorderingTerritoriesByTheirEdges) {
  using L = TypeParam;
  struct Case {
    u16 left, top, right, bottom;
    bool borders;
    const char* what;
  };
  const Case cases[] = {
      {0, 0, 10, 10, true, "the top-left corner"},
      {0, 20, 10, 30, true, "the bottom-left corner"},
      {5, 0, 20, 10, true, "the same right edge, just above"},
      {5, 0, 20, 9, false, "the same right edge, a row above"},
      {12, 5, 20, 25, false, "the same right edge, overlapping rows"},
      {20, 21, 30, 30, false, "right of it, below its rows"},
      {0, 0x8000, 10, 30, true, "left of it, from a top row negative as a signed word"},
  };
  for (const Case& k : cases) {
    BorderingEdges<L> t;
    t.rect(0, 10, 10, 20, 20);
    t.rect(5, k.left, k.top, k.right, k.bottom);
    t.t.c.esi = t.region(0);
    t.run(L::match_unit_regions);
    EXPECT_EQ(t.bordering(), k.borders ? std::vector<u32>{5} : std::vector<u32>{}) << k.what;
  }
}

// O with its neighbours A (right) and B (below), which touch at a corner; C
// lies right of A and D below B, and neither touches O.
class Ring : public BorderingEdges<Dos> {
 public:
  void TestBody() override {}
  Ring() {
    rect(0, 10, 10, 20, 20);  // O
    rect(1, 20, 10, 30, 20);  // A
    rect(2, 10, 20, 20, 30);  // B
    rect(3, 30, 10, 40, 20);  // C
    rect(4, 10, 30, 20, 40);  // D
  }
  std::vector<u32> ring() { return indexes(Dos::ring_region_list, get(Dos::ring_region_count)); }
};

TEST(RegionRing, ListsTheTerritoriesAroundTheNeighboursLastNeighbourFirst) {
  Ring r;
  r.put(Dos::ring_region_count, u8{77});
  r.t.c.esi = r.region(0);
  r.run(Dos::collect_region_ring);
  // B is expanded first (A and D are new, O was visited), then A (B is new:
  // the neighbours themselves were never marked, C is new).
  EXPECT_EQ(r.ring(), (std::vector<u32>{1, 4, 2, 3}));
  // The last inner search was A's.
  EXPECT_EQ(r.bordering(), (std::vector<u32>{0, 2, 3}));
  EXPECT_EQ(r.dword(Dos::visited_region_set), r.region(0));
  EXPECT_EQ(r.dword(Dos::visited_region_set + 4 * 5), visited_slot_free);
}

TEST(RegionRing, ATerritoryWithoutNeighboursHasNoRing) {
  Ring r;
  r.rect(9, 100, 100, 110, 110);
  r.put(Dos::ring_region_count, u8{5});
  r.t.c.esi = r.region(9);
  r.run(Dos::collect_region_ring);
  EXPECT_EQ(r.get(Dos::ring_region_count), 0);
  EXPECT_EQ(r.dword(Dos::visited_region_set), r.region(9));
  EXPECT_EQ(r.dword(Dos::visited_region_set + 4), visited_slot_free);
}

TEST(RegionRing, VisitedSetAddsToTheFirstFreeSlotAndFindsWhatItHolds) {
  Ring r;
  r.t.poison_registers();
  CpuState before = r.t.c;
  r.run(Dos::clear_visited_regions);
  r.expect_registers_kept(before);
  for (u32 n = 0; n < visited_region_slots; ++n) EXPECT_EQ(r.dword(Dos::visited_region_set + 4 * n), visited_slot_free);

  for (const u32 region : {r.region(3), r.region(1)}) {
    r.t.c.eax = region;
    r.t.c.esi = 0x5E5E5E5Eu;
    r.run(Dos::mark_region_visited);
    EXPECT_FALSE(r.t.c.cf);
    EXPECT_EQ(r.t.c.esi, 0x5E5E5E5Eu);
  }
  EXPECT_EQ(r.dword(Dos::visited_region_set), r.region(3));
  EXPECT_EQ(r.dword(Dos::visited_region_set + 4), r.region(1));
  r.t.c.eax = r.region(1);
  r.run(Dos::mark_region_visited);
  EXPECT_TRUE(r.t.c.cf);
  EXPECT_EQ(r.dword(Dos::visited_region_set + 8), visited_slot_free);
  for (const auto& [region, held] : {std::pair{r.region(3), true}, {r.region(1), true}, {r.region(2), false}}) {
    r.t.c.eax = region;
    r.run(Dos::is_region_visited);
    EXPECT_EQ(r.t.c.cf, held);
  }
}

// With every slot taken the scan stops at the set's end: a region not in it
// is not found and not added, and nothing past the set is written.
TEST(RegionRing, AFullVisitedSetIsNotWrittenPast) {
  Ring r;
  for (u32 n = 0; n < visited_region_slots; ++n) r.set_dword(Dos::visited_region_set + 4 * n, 0x1000 + n);
  r.set_dword(Dos::ring_region_list, visited_slot_free);
  r.t.c.eax = r.region(7);
  r.run(Dos::is_region_visited);
  EXPECT_FALSE(r.t.c.cf);
  r.t.c.eax = r.region(7);
  r.run(Dos::mark_region_visited);
  EXPECT_TRUE(r.t.c.cf);
  EXPECT_EQ(r.dword(Dos::ring_region_list), visited_slot_free);
  r.t.c.eax = 0x1000 + 63;
  r.run(Dos::is_region_visited);
  EXPECT_TRUE(r.t.c.cf);
}

}  // namespace
}  // namespace kolv
