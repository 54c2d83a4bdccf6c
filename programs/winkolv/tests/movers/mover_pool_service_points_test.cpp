// The service points of the mover module's searches and scans.
#include <vector>

#include "core_services/object_record.h"
#include "mover_fixture.h"
#include "../core_services/service_point_counts.h"

namespace kolv::testing {
namespace {

template <class L>
class MoverPoolServicePoints : public MoverHarness<L> {
 public:
  void TestBody() override {}
};
TYPED_TEST_SUITE(MoverPoolServicePoints, Releases);

// The free-record searches pass one service point between the records they
// look at (or one a record); a full table is looked at whole.
TYPED_TEST(MoverPoolServicePoints, TheSearchesPassOneARecord) {
  using L = TypeParam;
  struct Table {
    recomp::Routine search;
    u32 base, size, count;
  };
  const Table tables[] = {
      {L::find_free_mover_slot, mover_record<L>(0), MOVER_RECORD_SIZE, MOVER_COUNT},
      {L::find_free_ten_byte_slot, mover_spot<L>(0), 10, MOVER_SPOT_COUNT},
      {L::find_word_in_record_table, roamer_record<L>(0), ROAMER_RECORD_SIZE, ROAMER_COUNT},
  };
  for (const Table& table : tables) {
    for (const u32 free : {0u, 1u, 3u, 20u, table.count - 1, table.count}) {
      SCOPED_TRACE(::testing::Message() << std::hex << table.search.address << std::dec << " free " << free);
      MoverPoolServicePoints<L> h;
      for (u32 i = 0; i < table.count; ++i) h.set_word(table.base + i * table.size, i == free ? 0xFFFF : 0);
      const std::size_t n = count_service_points_of(h, table.search);
      const std::size_t looked_at = free == table.count ? table.count : free + 1;
      EXPECT_EQ(h.t.c.cf, free == table.count);
      EXPECT_GE(n, looked_at - 1);
      EXPECT_LE(n, looked_at);
    }
  }
}

// The scan of the map goes over rows and, inside each, over columns: a map
// of r rows of c columns passes between r * c - 1 and r * c + r service
// points in its scan. The list's clearing before it is the same whatever
// the map, so the scan is told apart by the difference from a 1 x 1 map.
TYPED_TEST(MoverPoolServicePoints, TheTileScanPassesOneATile) {
  using L = TypeParam;
  auto scan = [](u16 columns, u16 rows) {
    MoverPoolServicePoints<L> h;
    h.put(L::map_columns, columns);
    h.put(L::map_rows, rows);
    return count_service_points_of(h, L::collect_spawn_tiles);
  };
  const std::size_t one_tile = scan(1, 1);
  struct Case {
    u16 columns, rows;
  };
  const Case cases[] = {{2, 1}, {1, 3}, {3, 2}, {10, 7}, {128, 128}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.columns << " x " << k.rows);
    const std::size_t tiles = std::size_t{k.columns} * k.rows;
    const std::size_t n = scan(k.columns, k.rows) - one_tile;
    EXPECT_GE(n + 2, tiles - 1);
    EXPECT_LE(n, tiles + k.rows);
  }
}

// The scan of the 240 objects near a roamer runs on the calls that draw the
// chance; the others return before it.
TYPED_TEST(MoverPoolServicePoints, TheObjectScanNearARoamerPassesOneAnObject) {
  using L = TypeParam;
  for (const u16 draw : {u16{0x04}, u16{0x85}}) {
    SCOPED_TRACE(draw);
    MoverPoolServicePoints<L> h;
    h.stub(L::random_next, {.body = [draw](CpuState& c) { recomp::set_ax(c, draw); },
                            .kept = kept_registers::all & ~kept_registers::eax});
    h.stub(L::start_object_state_43);
    for (u32 i = 0; i < 240; i += 7) {
      h.set_byte(object_record<L>(i) + ObjectRecord::side_flags, 4);
      h.set_word(object_record<L>(i) + ObjectRecord::x, 500);
      h.set_word(object_record<L>(i) + ObjectRecord::y, 500);
    }
    recomp::set_ax(h.t.c, 500);
    recomp::set_bx(h.t.c, 500);
    const std::size_t n = count_service_points_of(h, L::start_state_43_near_roamer);
    if ((draw & 0x7F) <= 4) {
      EXPECT_EQ(h.calls_of(L::start_object_state_43).size(), 35u);
      EXPECT_GE(n, 239u);
      EXPECT_LE(n, 240u);
    } else {
      EXPECT_EQ(n, 0u);
    }
  }
}

}  // namespace
}  // namespace kolv::testing
