/*
 * Runs two routines that walk tables in the machine's memory, for each release in turn: one resets
 * the area list, the other moves regions of side 3 to no side. The tests plant table contents, run
 * the routine, then check both the memory and the registers it leaves behind. Entries that must
 * stay as they are lie next to the ones that must change.
 */
#include "map/area_terrain.h"
#include "map_fixture.h"

namespace kolv::testing {
namespace {

template <class L>
class AreaLists : public MapHarness<L> {
 public:
  static constexpr u32 region(u32 i) { return L::region_table + 30 * i; }
};
TYPED_TEST_SUITE(AreaLists, Releases);

TYPED_TEST(AreaLists, TheAreaListIsEmptiedEntryByEntry) {
  using L = TypeParam;
  // The loop goes one entry past the list, so the dword behind it keeps 0x1234 unless the routine
  // resets one entry too many.
  for (u32 i = 0; i <= L::map_area_count; ++i) this->set_dword(L::ai_area_list + 4 * i, 0x1234);
  this->put(L::ai_area_list_end, 0);
  this->t.c.eax = 0x77, this->t.c.edi = 0x88;
  this->run(L::reset_ai_area_list);
  for (u32 i = 0; i < L::map_area_count; ++i) EXPECT_EQ(this->dword(L::ai_area_list + 4 * i), 0xFFFFFFFFu) << i;
  EXPECT_EQ(this->dword(L::ai_area_list + 4 * L::map_area_count), 0x1234u);
  EXPECT_EQ(this->get(L::ai_area_list_end), L::ai_area_list);
  EXPECT_EQ(this->t.c.esi, L::ai_area_list + 4 * L::map_area_count);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.eax, 0x77u);
  EXPECT_EQ(this->t.c.edi, 0x88u);
}

TYPED_TEST(AreaLists, OnlyALinkedGameOfThreeSidesGivesSideThreesTerritoriesToNoSide) {
  using L = TypeParam;
  struct Case {
    u8 linked;
    u16 sides;
    bool freed;
  };
  for (const Case& k : {Case{1, 3, true}, Case{0, 3, false}, Case{1, 2, false}, Case{1, 4, false}}) {
    FreshMachine<AreaLists<L>> f;
    f.put(L::linked_game_flag, k.linked);
    f.put(L::side_count, k.sides);
    const u8 owners[6] = {0, 1, 2, 3, 4, 3};
    // A first word of 0xFFFF marks a record as unused. Record 5 has owner 3 and this mark, so its
    // owner must stay 3.
    for (u32 i = 0; i < 64; ++i) f.set_word(f.region(i), 0xFFFF);
    for (u32 i = 0; i < 6; ++i) {
      f.set_word(f.region(i), i == 5 ? 0xFFFF : 10);
      f.set_byte(f.region(i) + 8, owners[i]);
    }
    // The last record is in use with a first word of 0, so neither a zero word nor an early end of
    // the walk may skip it.
    f.set_word(f.region(63), 0);
    f.set_byte(f.region(63) + 8, 3);
    f.run(L::free_side_3_regions);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(f.byte(f.region(i) + 8), (i == 3 && k.freed) ? 4 : owners[i]) << i;
    EXPECT_EQ(f.byte(f.region(5) + 8), 3);
    EXPECT_EQ(f.byte(f.region(63) + 8), k.freed ? 4 : 3);
    if (k.freed) {
      EXPECT_EQ(f.t.c.esi, L::region_table + 64 * 30);
      EXPECT_EQ(f.t.c.edi, L::region_markers);
      EXPECT_EQ(f.t.c.ecx, 0u);
    }
  }
}

TYPED_TEST(AreaLists, OnlyAnOwnerByteOfExactlyThreeChangesAndOnlyOnce) {
  using L = TypeParam;
  this->put(L::linked_game_flag, 1);
  this->put(L::side_count, 3);
  for (u32 i = 0; i < 64; ++i) this->set_word(this->region(i), 0xFFFF);
  const u8 owners[3] = {3, 7, 0x83};  // 3 in bits 0-1 with further bits set stays
  for (u32 i = 0; i < 3; ++i) {
    this->set_word(this->region(i), 10);
    this->set_byte(this->region(i) + 8, owners[i]);
  }
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::free_side_3_regions);
  this->expect_registers_kept(before, kept_registers::ecx | kept_registers::esi | kept_registers::edi);
  EXPECT_EQ(this->byte(this->region(0) + 8), 4);
  EXPECT_EQ(this->byte(this->region(1) + 8), 7);
  EXPECT_EQ(this->byte(this->region(2) + 8), 0x83);
  // The first run turned 3 into 4, which no longer matches, so a second run must leave it alone.
  this->run(L::free_side_3_regions);
  EXPECT_EQ(this->byte(this->region(0) + 8), 4);
}

}  // namespace
}  // namespace kolv::testing
