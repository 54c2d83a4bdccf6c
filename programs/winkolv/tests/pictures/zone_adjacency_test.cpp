// The zones beside a zone, by each release's rule, and the neighbour lists
// and edge costs built from them.
#include <array>

#include "zone_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class ZoneAdjacency : public ZoneTableHarness<L> {
 public:
  // The zones collect_adjacent_zones lists for record `zone`, by number.
  std::vector<u32> collected(u32 zone) {
    this->t.poison_registers();
    this->t.c.esi = this->record(zone);
    const CpuState before = this->t.c;
    this->run(L::collect_adjacent_zones);
    this->expect_registers_kept(before);
    std::vector<u32> out;
    const u32 count = this->get(L::zone_candidate_count);
    for (u32 k = 0; k < count && k < zone_neighbour_slots; ++k)
      out.push_back((this->dword(L::zone_candidate_list + 4 * k) - this->live_block) / this->size);
    return out;
  }
};
TYPED_TEST_SUITE(ZoneAdjacency, Releases);

struct RectanglePair {
  const char* what;
  std::array<u16, 4> a, b;
  bool dos, windows;
};

constexpr RectanglePair pairs[] = {
    {"corner to corner", {16, 16, 100, 100}, {100, 100, 200, 200}, true, false},
    {"equal tops, common vertical border", {16, 16, 100, 100}, {100, 16, 200, 200}, true, true},
    {"equal tops, no common x edge", {16, 16, 100, 100}, {200, 16, 300, 100}, false, false},
    {"one column, overlapping by one tile", {16, 16, 100, 100}, {16, 84, 100, 200}, false, true},
    {"one column, top plus a tile meets the other's bottom", {16, 116, 100, 200}, {16, 16, 100, 132}, false, true},
    {"one column, stacked", {16, 16, 100, 100}, {16, 100, 100, 200}, true, true},
    {"one column, apart (equal right edges too)", {16, 16, 100, 100}, {16, 200, 100, 300}, false, false},
    {"border shared, neither left nor top edge equal", {16, 16, 100, 100}, {100, 50, 200, 150}, true, false},
    {"bottom meets top, offset in x", {16, 16, 100, 100}, {50, 100, 150, 200}, true, false},
    {"equal bottoms side by side", {16, 50, 100, 100}, {100, 16, 200, 100}, true, false},
    {"apart", {16, 16, 100, 100}, {300, 300, 400, 400}, false, false},
};

TYPED_TEST(ZoneAdjacency, EachReleaseLinksZonesByItsOwnRule) {
  using L = TypeParam;
  for (const RectanglePair& p : pairs) {
    this->set_zone(0, p.a[0], p.a[1], p.a[2], p.a[3], 0);
    this->set_zone(1, p.b[0], p.b[1], p.b[2], p.b[3], 0);
    const bool expected = L::is_dos ? p.dos : p.windows;
    EXPECT_EQ(this->collected(0), expected ? std::vector<u32>{1} : std::vector<u32>{}) << p.what;
  }
}

TYPED_TEST(ZoneAdjacency, AbsentZonesAndTheZoneItselfAreNeverListed) {
  // Zone 0 in the middle of three zones in one row; zone 2 is absent
  // (its left edge 0), whatever else it holds.
  this->set_zone(0, 400, 16, 800, 400, 0);
  this->set_zone(1, 16, 16, 400, 400, 0);
  this->set_zone(2, 0, 16, 400, 400, 0);
  this->set_zone(3, 800, 16, 1200, 400, 0);
  EXPECT_EQ(this->collected(0), (std::vector<u32>{1, 3}));
  // An absent zone lists nothing, and the count says so.
  this->put(TypeParam::zone_candidate_count, 77);
  EXPECT_EQ(this->collected(2), std::vector<u32>{});
  EXPECT_EQ(this->get(TypeParam::zone_candidate_count), 0u);
}

TYPED_TEST(ZoneAdjacency, NeighbourListsCarryZoneNumbersAndDistanceBytes) {
  using L = TypeParam;
  // Distance byte q + 1 for a squared distance q; 0xEE for 1023.
  for (u32 q = 0; q < 1023; ++q) this->set_byte(this->distances + q, (q + 1) & 0xFF);
  this->set_byte(this->distances + 1023, 0xEE);
  // A row of zones with waypoints: zone 0 at column 10, zone 1 at column
  // 11 (one column on), zone 5 at column 80 (69 columns from zone 1, so
  // its square is past the table), zone 6 in a row below zone 5.
  this->set_zone(0, 16, 16, 400, 400, 3 * 128 + 10);
  this->set_zone(1, 400, 16, 800, 400, 3 * 128 + 11);
  this->set_zone(5, 800, 16, 1200, 400, 3 * 128 + 80);
  this->set_zone(6, 800, 400, 1200, 800, 9 * 128 + 80);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::build_zone_neighbour_lists);
  EXPECT_EQ(this->t.c.edi, before.edi);
  // Zone 0 sees zone 1 at dx = floor(-1 / 2) = -1: square 1, byte 2;
  // zone 1 sees zone 0 at dx = 0: byte 1.
  EXPECT_EQ(this->neighbours(0), std::vector<u32>{1});
  EXPECT_EQ(this->costs(0), std::vector<u32>{2});
  // Zones 5 and 6: dy = -3 and 3, square 9: byte 10. The DOS rule also
  // links zones 1 and 6, whose corners touch; far apart, their cost is the
  // table's last byte.
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->neighbours(1), (std::vector<u32>{0, 5, 6}));
    EXPECT_EQ(this->costs(1), (std::vector<u32>{1, 0xEE, 0xEE}));
    EXPECT_EQ(this->neighbours(6), (std::vector<u32>{1, 5}));
    EXPECT_EQ(this->costs(6), (std::vector<u32>{0xEE, 10}));
  } else {
    EXPECT_EQ(this->neighbours(1), (std::vector<u32>{0, 5}));
    EXPECT_EQ(this->costs(1), (std::vector<u32>{1, 0xEE}));
    EXPECT_EQ(this->neighbours(6), std::vector<u32>{5});
    EXPECT_EQ(this->costs(6), std::vector<u32>{10});
  }
  EXPECT_EQ(this->neighbours(5), (std::vector<u32>{1, 6}));
  EXPECT_EQ(this->costs(5)[1], 10u);
  // Absent zones get the bare end marker, wherever their old list was.
  for (u32 zone : {2u, 3u, 4u, L::zone_count - 1})
    EXPECT_EQ(this->byte(this->record(zone) + ZoneRecord::neighbours), no_zone) << zone;
}

TYPED_TEST(ZoneAdjacency, ZoneNumbersFollowTheRecordStride) {
  using L = TypeParam;
  // Two zones far into the table, stacked in one column.
  const u32 a = L::zone_count - 2, b = L::zone_count - 1;
  this->set_zone(a, 16, 16, 400, 400, 0);
  this->set_zone(b, 16, 400, 400, 800, 0);
  this->run(L::build_zone_neighbour_lists);
  EXPECT_EQ(this->neighbours(a), std::vector<u32>{b});
  EXPECT_EQ(this->neighbours(b), std::vector<u32>{a});
}

TYPED_TEST(ZoneAdjacency, AZoneWithMoreNeighboursThanItsListHoldsKeepsTheFirstFourteen) {
  using L = TypeParam;
  // Sixteen zones beside zone 0: for the DOS rule a stack of zones along
  // its right border; for the Windows rule zones in its column whose
  // bottom edge meets its top edge or overlaps it by a tile.
  if constexpr (L::is_dos) {
    this->set_zone(0, 16, 16, 400, 16 + 16 * 40, 0);
    for (u32 k = 1; k <= 16; ++k)
      this->set_zone(k, 400, static_cast<u16>(16 + 40 * (k - 1)), 800, static_cast<u16>(16 + 40 * k), 0);
  } else {
    this->set_zone(0, 16, 400, 400, 800, 0);
    for (u32 k = 1; k <= 16; ++k) this->set_zone(k, 16, 16, 400, static_cast<u16>(k % 2 ? 400 : 416), 0);
  }
  this->run(L::build_zone_neighbour_lists);
  EXPECT_EQ(this->collected(0).size(), zone_neighbour_slots);
  this->run(L::build_zone_neighbour_lists);
  const std::vector<u32> kept = this->neighbours(0);
  ASSERT_EQ(kept.size(), 14u);
  for (u32 k = 0; k < 14; ++k) EXPECT_EQ(kept[k], k + 1);
  // The marker ends the neighbour field; the first edge cost is a cost.
  EXPECT_EQ(this->byte(this->record(0) + ZoneRecord::neighbours + 14), no_zone);
  EXPECT_EQ(this->byte(this->record(0) + ZoneRecord::edge_costs), 1u);
  // The search's distances behind the candidate list are untouched.
  this->set_dword(L::zone_distance, 0x5A5A5A5A);
  this->run(L::build_zone_neighbour_lists);
  EXPECT_EQ(this->dword(L::zone_distance), 0x5A5A5A5Au);
}

}  // namespace
}  // namespace kolv::testing
