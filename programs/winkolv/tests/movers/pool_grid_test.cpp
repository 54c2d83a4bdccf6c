/*
 * Checks how the mover pool is sorted into a grid of 256 cells and how the pool, spot and roamer
 * tables are emptied. Memory is filled with marker bytes first, so the tests see both what a
 * routine writes and what it must leave alone.
 */
#include <vector>

#include "mover_fixture.h"
#include "movers/mover_pool.h"

namespace kolv::testing {
namespace {

template <class L>
class PoolGrid : public MoverHarness<L> {
 public:
  u8 count(u32 cell) { return this->byte(L::mover_cell_counts + cell); }
  // Each cell has room for 32 slot numbers of one byte.
  u8 listed(u32 cell, u32 k) { return this->byte(L::mover_cell_lists + 32 * cell + k); }
  void build() {
    this->t.poison_registers();
    this->run(L::build_pool_cell_grid);
  }
};
TYPED_TEST_SUITE(PoolGrid, Releases);

TYPED_TEST(PoolGrid, MoversAreListedInSlotOrderUnderTheCellTheyLastHad) {
  using L = TypeParam;
  // Old counts must be reset, or the new entries would be added behind them.
  for (u32 k = 0; k < 256; ++k) this->set_byte(L::mover_cell_counts + k, 9);
  this->set_byte(L::mover_cell_lists + 32 * 17 + 2, 0xEE);
  for (const u32 slot : {70u, 3u}) {
    this->place_mover(slot, 5, 5);
    // Only the low byte 0x11 counts, which is cell 17. Slot 70 is placed before slot 3 to show
    // that the list follows the slots.
    this->set_word(this->mover(slot) + Mover::cell, 0x0311);
  }
  // A slot whose x has the high byte 0xFF counts as free.
  this->place_mover(50, 0xFF10, 5);
  this->set_word(this->mover(50) + Mover::cell, 17);
  this->build();
  for (u32 k = 0; k < 256; ++k) EXPECT_EQ(this->count(k), k == 17 ? 2 : 0) << k;
  EXPECT_EQ(this->listed(17, 0), 3);
  EXPECT_EQ(this->listed(17, 1), 70);
  EXPECT_EQ(this->listed(17, 2), 0xEE);
}

TYPED_TEST(PoolGrid, ACellListsAtMostThirtyTwoMovers) {
  for (u32 slot = 0; slot < 40; ++slot) {
    this->place_mover(slot, 5, 5);
    // 39 movers share cell 5, so slots 33 to 39 find it full and are dropped.
    this->set_byte(this->mover(slot) + Mover::cell, slot == 20 ? 6 : 5);
  }
  this->build();
  EXPECT_EQ(this->count(5), 32);
  EXPECT_EQ(this->count(6), 1);
  EXPECT_EQ(this->listed(6, 0), 20);
  // Slots 0 to 32 but 20.
  for (u32 k = 0; k < 32; ++k) EXPECT_EQ(this->listed(5, k), k < 20 ? k : k + 1) << k;
}

TYPED_TEST(PoolGrid, TheClearsFreeEveryRecordAndKeepTheirOtherBytes) {
  using L = TypeParam;
  struct Case {
    recomp::Routine routine;
    u32 table, count, size;
  };
  for (const Case& k : {Case{L::clear_mover_pool, L::mover_pool, 100, 64},
                        Case{L::clear_mover_spots, L::mover_spot_table, 50, 10},
                        Case{L::clear_roamer_table, L::roamer_table, 32, 60}}) {
    FreshMachine<PoolGrid<L>> f;
    const u32 bytes = k.count * k.size;
    // The pattern stays within 0x40 to 0x7F and so never looks like a free marker. The two bytes
    // past the table catch a clear that runs one record too far.
    for (u32 b = 0; b < bytes + 2; ++b) f.set_byte(k.table + b, 0x40 + b % 64);
    f.t.poison_registers();
    const CpuState before = f.t.c;
    f.run(k.routine);
    for (u32 b = 0; b < bytes + 2; ++b) {
      const bool first_word = b < bytes && b % k.size < 2;
      EXPECT_EQ(f.byte(k.table + b), first_word ? 0xFF : 0x40 + b % 64) << std::hex << k.table << " " << b;
    }
    EXPECT_EQ(f.t.c.eax, 0xFFFFFFFFu);
    EXPECT_EQ(f.t.c.ecx, 0u);
    // The pointer ends just behind the last record.
    EXPECT_EQ(f.t.c.edi, k.table + bytes);
    f.expect_kept(before, kept_registers::ebx | kept_registers::edx | kept_registers::esi | kept_registers::ebp);
  }
}

}  // namespace
}  // namespace kolv::testing
