// The zone route table as a whole: the next-hop clear, the table built at
// once, and the rebuild spread over the frames, on small maps of zones.
#include <algorithm>

#include "zone_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class ZoneTable : public ZoneTableHarness<L> {
 public:
  static constexpr u32 block = L::zone_table_block_size;
  static constexpr u32 other_block = 0x20300000;

  std::vector<u8> bytes(u32 address, u32 size) {
    std::vector<u8> out(size);
    recomp::copy_from_guest(this->t.c, address, out.data(), size);
    return out;
  }
  void fill_next_hops(u32 table, u8 value) {
    for (u32 z = 0; z < this->n; ++z)
      recomp::fill_guest(this->t.c, this->record(z, table) + ZoneRecord::next_hop, value, this->n);
  }
  // Runs the rebuild's step once and expects the live table designated
  // after it.
  void step() {
    this->run(L::zone_table_rebuild_step);
    EXPECT_EQ(this->get(L::zone_table), this->live_block);
  }
};
TYPED_TEST_SUITE(ZoneTable, Releases);

TYPED_TEST(ZoneTable, ClearSetsEveryNextHopOfEveryRecord) {
  using L = TypeParam;
  recomp::fill_guest(this->t.c, this->live_block, 0x11, this->block);
  this->set_word(this->record(3) + ZoneRecord::x1, 0);  // absent records too
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::clear_zone_next_hops);
  EXPECT_EQ(this->t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(recomp::dl(this->t.c), 0u);
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->t.c.ebp, before.ebp);
  const u32 pinned = std::min<u32>(this->n, 212);
  for (u32 z = 0; z < this->n; ++z) {
    const u32 r = this->record(z);
    for (u32 d = 0; d < pinned; ++d) ASSERT_EQ(this->hop(z, d), no_zone) << z << " " << d;
    EXPECT_EQ(this->byte(r + ZoneRecord::next_hop - 1), 0x11) << z;
    EXPECT_EQ(this->byte(r + ZoneRecord::neighbours), 0x11) << z;
  }
  // The spare bytes behind the records are not a record's.
  const u32 spare = this->n * this->size;
  for (u32 i = spare; i < this->block; ++i) EXPECT_EQ(this->byte(this->live_block + i), 0x11) << i;
}

// A 3 x 3 grid of zones, every step costing 1: the DOS release steps
// diagonally through touching corners, the Windows release only along rows
// and columns.
TYPED_TEST(ZoneTable, BuildAllFillsEveryRowOfAGrid) {
  using L = TypeParam;
  this->lay_out_grid(3, 3);
  this->fill_next_hops(this->live_block, 0x77);
  this->put(L::zone_rebuild_state, 0);
  this->put(L::zone_table_updated, 0);
  this->run(L::zone_table_build_all);
  EXPECT_EQ(this->get(L::zone_search_complete), 0u);
  EXPECT_EQ(this->get(L::zone_rebuild_state), 0u);
  EXPECT_EQ(this->get(L::zone_table_updated), 0u);
  if constexpr (L::is_dos) {
    EXPECT_EQ(this->neighbours(0), (std::vector<u32>{1, 3, 4}));
    EXPECT_EQ(this->neighbours(4), (std::vector<u32>{0, 1, 2, 3, 5, 6, 7, 8}));
    EXPECT_EQ(this->hop(0, 8), 4);
    EXPECT_EQ(this->hop(0, 4), 4);
    EXPECT_EQ(this->hop(2, 6), 4);
    EXPECT_EQ(this->hop(0, 5), 1);  // 1 and 4 both reach it in two; 1 comes first
  } else {
    EXPECT_EQ(this->neighbours(0), (std::vector<u32>{1, 3}));
    EXPECT_EQ(this->neighbours(4), (std::vector<u32>{1, 3, 5, 7}));
    EXPECT_EQ(this->hop(0, 8), 1);
    EXPECT_EQ(this->hop(0, 4), 1);
    EXPECT_EQ(this->hop(2, 6), 1);
    EXPECT_EQ(this->hop(8, 0), 5);
  }
  // Every answer between two zones of the grid is one of the source's
  // neighbours, and a neighbour is reached directly.
  for (u32 s = 0; s < 9; ++s) {
    const std::vector<u32> around = this->neighbours(s);
    for (u32 d = 0; d < 9; ++d) {
      if (d == s) continue;
      const u32 h = this->hop(s, d);
      EXPECT_NE(std::find(around.begin(), around.end(), h), around.end()) << s << " to " << d;
      if (std::find(around.begin(), around.end(), d) != around.end()) {
        EXPECT_EQ(h, d) << s << " to " << d;
      }
    }
  }
  // Every entry of every row is written, absent zones' included; a row of
  // an absent zone repeats the answer the previous search left.
  for (u32 s = 0; s < this->n; ++s)
    for (u32 d = 0; d < this->n; ++d) ASSERT_NE(this->hop(s, d), 0x77) << s << " to " << d;
  for (u32 d = 0; d < this->n; ++d) EXPECT_EQ(this->hop(this->n - 1, d), this->hop(this->n - 1, 0)) << d;
}

TYPED_TEST(ZoneTable, AnIdleRebuildChangesNothing) {
  using L = TypeParam;
  this->lay_out_grid(2, 2);
  this->put(L::zone_rebuild_state, 0);
  this->put(L::zone_rebuild_row, 5);
  const std::vector<u8> live = this->bytes(this->live_block, this->block);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->step();
  this->expect_registers_kept(before);
  EXPECT_EQ(this->bytes(this->live_block, this->block), live);
  EXPECT_EQ(this->get(L::zone_rebuild_row), 5u);
  EXPECT_EQ(this->byte(this->work_block), 0u);
}

TYPED_TEST(ZoneTable, ARebuildTakesOneFramePerRowAndInstallsTheWholeBlock) {
  using L = TypeParam;
  // The expected table, built at once in a block of its own.
  this->lay_out_grid(3, 2, this->other_block);
  this->put(L::zone_table, this->other_block);
  this->run(L::zone_table_build_all);
  this->put(L::zone_table, this->live_block);

  this->lay_out_grid(3, 2);
  this->fill_next_hops(this->live_block, 0x77);
  for (u32 i = this->n * this->size; i < this->block; ++i) this->set_byte(this->live_block + i, 0x3C);
  this->put(L::zone_rebuild_state, 1);
  this->put(L::zone_table_updated, 0);
  this->put(L::zone_search_complete, 1);
  const std::vector<u8> live_before = this->bytes(this->live_block, this->block);

  this->step();  // start: a copy with cleared next hops and fresh lists
  EXPECT_EQ(this->get(L::zone_rebuild_state), 2u);
  EXPECT_EQ(this->get(L::zone_rebuild_row), 0u);
  EXPECT_EQ(this->get(L::zone_rebuild_row_record), this->work_block);
  EXPECT_EQ(this->get(L::zone_search_complete), 0u);
  EXPECT_EQ(this->hop(0, 5, this->work_block), no_zone);
  EXPECT_EQ(this->neighbours(0, this->work_block), this->neighbours(0, this->other_block));
  EXPECT_EQ(this->byte(this->work_block + this->block - 1), 0x3C);
  EXPECT_EQ(this->bytes(this->live_block, this->block), live_before);

  // The zones change in the live table while the rebuild runs; the
  // installed table has the rectangles the rebuild started from.
  this->set_word(this->record(5) + ZoneRecord::x2, 999);
  for (u32 row = 0; row < this->n; ++row) {
    this->step();
    ASSERT_EQ(this->get(L::zone_rebuild_row), row + 1);
    ASSERT_EQ(this->get(L::zone_rebuild_row_record), this->record(row + 1, this->work_block));
    ASSERT_EQ(this->hop(0, 1), 0x77);
  }
  EXPECT_EQ(this->get(L::zone_rebuild_state), 2u);
  EXPECT_EQ(this->get(L::zone_table_updated), 0u);

  this->step();  // install
  EXPECT_EQ(this->get(L::zone_rebuild_state), 0u);
  EXPECT_EQ(this->get(L::zone_table_updated), 1u);
  EXPECT_EQ(this->bytes(this->live_block, this->block), this->bytes(this->work_block, this->block));
  EXPECT_EQ(this->word(this->record(5) + ZoneRecord::x2), 16 + 3 * 400);
  EXPECT_EQ(this->byte(this->live_block + this->block - 1), 0x3C);
  // The same table as built at once; from a zone to itself the entry is
  // whatever the search before answered, which differs between the two.
  for (u32 s = 0; s < this->n; ++s)
    for (u32 d = 0; d < this->n; ++d)
      if (d != s) {
        ASSERT_EQ(this->hop(s, d), this->hop(s, d, this->other_block)) << s << " to " << d;
      }
  EXPECT_EQ(this->hop(3, 2), L::is_dos ? 1 : 0);
}

TYPED_TEST(ZoneTable, ARequestDuringARebuildStartsAgainFromTheLiveTable) {
  using L = TypeParam;
  this->lay_out_grid(3, 1);
  this->put(L::zone_rebuild_state, 1);
  this->step();
  this->step();
  this->step();
  EXPECT_EQ(this->get(L::zone_rebuild_row), 2u);
  // The map removes zone 1 and asks again.
  this->set_word(this->record(1) + ZoneRecord::x1, 0);
  this->put(L::zone_rebuild_state, 1);
  this->step();
  EXPECT_EQ(this->get(L::zone_rebuild_row), 0u);
  EXPECT_EQ(this->get(L::zone_rebuild_row_record), this->work_block);
  EXPECT_EQ(this->word(this->record(1, this->work_block) + ZoneRecord::x1), 0u);
  EXPECT_EQ(this->neighbours(0, this->work_block), std::vector<u32>{});
  EXPECT_EQ(this->hop(0, 0, this->work_block), no_zone);
  for (u32 i = 0; i <= this->n; ++i) this->step();
  EXPECT_EQ(this->get(L::zone_rebuild_state), 0u);
  EXPECT_EQ(this->get(L::zone_table_updated), 1u);
  // Zone 0 has no neighbours left: no route anywhere.
  EXPECT_EQ(this->hop(0, 2), no_zone);
}

}  // namespace
}  // namespace kolv::testing
