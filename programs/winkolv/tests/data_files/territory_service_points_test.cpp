// The service points that the region walk, the unit scans of the territory
// announcement and of both series, and the group-order rounds pass.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "data_files/territory.h"
#include "guest_harness.h"
#include "release_table.h"
#include "../core_services/service_point_counts.h"

namespace kolv {
namespace {

using testing::service_points_during;
using recomp::wr16;
using recomp::wr8;
using recomp::testing::GuestHarness;

template <class L>
class TerritoryServicePoints : public ::testing::Test {
 protected:
  TerritoryServicePoints() {
    testing::install_release(t, L::is_dos);
    for (recomp::Routine r : {L::announce_object_table_event_a, L::announce_object_table_event_b,
                              L::announce_object_table_event_c, L::start_player_sound_cue,
                              L::step_side_object_orders, L::step_object_orders_saving_registers})
      t.stub(r.address);
    put(t.c, L::local_player_side, 1);
  }

  u32 object(u32 k) { return L::object_table + 184 * k; }
  // A unit of `side` that stands for its group and is visible.
  void unit(u32 k, u8 side) {
    wr8(t.c, object(k) + 92, 0xFF);
    wr8(t.c, object(k) + 49, 4 | side);
  }
  std::size_t counted(recomp::Routine r) {
    return service_points_during(t, [&] { EXPECT_TRUE(t.run(r.address)) << std::hex << r.address; });
  }

  GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(TerritoryServicePoints, Releases);

TYPED_TEST(TerritoryServicePoints, TheShareWalksAllSixtyFourRegions) {
  using L = TypeParam;
  // However many regions are in use or owned, all 64 records are walked.
  for (u32 used : {0u, 1u, 30u, 64u}) {
    for (u32 k = 0; k < 64; ++k) {
      wr16(this->t.c, L::region_table + 30 * k, k < used ? 5 : 0);
      wr8(this->t.c, L::region_table + 30 * k + 8, 1);
    }
    recomp::set_al(this->t.c, 1);
    const std::size_t n = this->counted(L::side_territory_percent);
    EXPECT_GE(n, 63u) << used;
    EXPECT_LE(n, 64u) << used;
  }
}

// A scan from record `from`: to the unit at `match`, or (match -1) past the
// record-sized block after the 240th record.
struct Scan {
  u32 from;
  int match;
};
const Scan scans[] = {{0, 0}, {0, 1}, {3, 7}, {0, 239}, {200, 240}, {0, -1}, {200, -1}, {240, -1}};

// Records passed between a scan's start and its match: the exact count, or
// [last - from, last - from + 1] when it runs off the end.
void expect_scan_points(std::size_t n, const Scan& k) {
  if (k.match >= 0) {
    EXPECT_EQ(n, static_cast<std::size_t>(k.match) - k.from) << k.from << " to " << k.match;
  } else {
    EXPECT_GE(n, 240u - k.from) << "from " << k.from;
    EXPECT_LE(n, 241u - k.from) << "from " << k.from;
  }
}

TYPED_TEST(TerritoryServicePoints, TheHighShareScanPassesOnePointBetweenRecords) {
  using L = TypeParam;
  // The share itself stands in as a stub: 80 %.
  this->t.stub(L::side_territory_percent.address, {.body = [](CpuState& c) { c.eax = 80; }});
  for (const Scan& k : scans) {
    GuestHarness& t = this->t;
    for (u32 r = 0; r <= 240; ++r) wr8(t.c, this->object(r) + 92, 0);
    if (k.match >= 0) this->unit(static_cast<u32>(k.match), 1);
    put(t.c, L::game_seconds, 300);
    put(t.c, L::high_territory_next_check, 0);
    put(t.c, L::high_territory_scan_record, this->object(k.from));
    expect_scan_points(this->counted(L::check_high_territory_announcement), k);
  }
  // Too early in the game: no scan.
  put(this->t.c, L::game_seconds, 179);
  EXPECT_EQ(this->counted(L::check_high_territory_announcement), 0u);
}

TYPED_TEST(TerritoryServicePoints, BothSeriesScanWithOnePointBetweenRecords) {
  using L = TypeParam;
  for (const Scan& k : scans) {
    GuestHarness& t = this->t;
    for (u32 r = 0; r <= 240; ++r) wr8(t.c, this->object(r) + 92, 0);
    if (k.match >= 0) this->unit(static_cast<u32>(k.match), 2);
    // Announcements.
    put(t.c, L::announcement_series_state, 1);
    put(t.c, L::announcement_series_count, 10);
    put(t.c, L::announcement_series_side, 2);
    put(t.c, L::announcement_series_scan, this->object(k.from));
    expect_scan_points(this->counted(L::step_announcement_series), k);
    // Orders, in a linked game (no unit's orders stepped before the scan),
    // on the call that acts.
    put(t.c, L::linked_game_flag, 1);
    put(t.c, L::order_series_state, 1);
    put(t.c, L::order_series_countdown, 0);
    put(t.c, L::order_series_side, 2);
    put(t.c, L::order_series_scan, this->object(k.from));
    expect_scan_points(this->counted(L::step_order_series), k);
  }
  // A series at rest scans nothing.
  put(this->t.c, L::announcement_series_state, 0);
  put(this->t.c, L::order_series_state, 0);
  EXPECT_EQ(this->counted(L::step_announcement_series), 0u);
  EXPECT_EQ(this->counted(L::step_order_series), 0u);
}

TEST(TerritoryServicePointsWin, GroupOrderRoundsPassAPointPerRoundAndPerEmptySlot) {
  // A service point after each round that goes on and after each empty slot
  // skipped.
  struct Case {
    std::vector<u8> slots;  // the member slots from +19; their number is the member count
    u8 rounds_limit;        // CH
    std::size_t points;
  };
  const Case cases[] = {
      {{}, 16, 0},                      // no member
      {{0xFF, 5}, 16, 0},               // the first slot empty
      {{5}, 16, 0},                     // one member: no round
      {{5, 0xFF, 8}, 16, 3},            // two rounds and one skip
      {{5, 0xFF, 8, 9}, 1, 1},          // CH runs out at once
      {{5, 0xFF, 0xFF, 0xFF, 7}, 16, 7},  // four rounds, three skips in the first
      {{5, 6, 7, 8, 9}, 16, 4},         // four rounds, no skip
      {{5, 0xFF, 0xFF, 0xFF, 7}, 3, 3}, // CH runs out among the skips
  };
  for (const Case& k : cases) {
    GuestHarness t;
    testing::install_release(t, false);
    t.stub(Win::step_object_orders_saving_registers.address);
    const u32 unit = Win::object_table + 184 * 5;
    wr8(t.c, unit + 93, 3);
    const u32 group = Win::group_table + 3 * 72;
    wr8(t.c, group + 18, static_cast<u8>(k.slots.size()));
    for (std::size_t s = 0; s < 8; ++s) wr8(t.c, group + 19 + static_cast<u32>(s), s < k.slots.size() ? k.slots[s] : 0xFF);
    t.c.ebp = unit;
    t.c.ecx = static_cast<u32>(k.rounds_limit) << 8;
    t.count_service_points();
    ASSERT_TRUE(t.run(Win::step_group_orders.address));
    EXPECT_EQ(t.service_points(), k.points) << k.slots.size() << " slots, CH " << int{k.rounds_limit};
  }
}

}  // namespace
}  // namespace kolv
