// The slots of the map item table: taking a free one, clearing, positions by
// index, the used count, the closing of kind 31 and the per-block lists.
#include <gtest/gtest.h>

#include "map_item_fixture.h"

namespace kolv {
namespace {

using namespace kolv::testing;

template <class L>
class MapItemTableSlots : public MapItemHarness<L> {};
TYPED_TEST_SUITE(MapItemTableSlots, Releases);

TYPED_TEST(MapItemTableSlots, AFullTableReportsCarryAndWritesNothing) {
  using L = TypeParam;
  // Filling with 0x11 makes each x word 0x1111. Bit 15 is clear in it, so no slot looks free to
  // the search.
  this->fill_table(0x11);
  const std::vector<u8> before = this->table_bytes();
  this->t.poison_registers();
  this->run(L::find_free_map_item);
  EXPECT_TRUE(this->t.c.cf);
  // The search leaves esi just past the last record and its counter ecx at 0. A caller that
  // ignored the carry would write behind the table.
  EXPECT_EQ(this->t.c.esi, L::map_item_table + MAP_ITEM_TABLE_SIZE);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->table_bytes(), before);
}

TYPED_TEST(MapItemTableSlots, TakingASlotClearsOnlyItsFuse) {
  using L = TypeParam;
  this->fill_table(0x11);
  const u32 slot = this->item(7);
  this->set_word(slot, 0x8000);  // bit 15 alone makes the slot free here
  // A second free slot further on shows that the search stops at the first one it meets.
  this->set_word(this->item(9), 0xFFFF);
  // Copied after both x words were changed, so the two fuse bytes are the whole expected
  // difference. The x word stays 0x8000: taking a slot doesn't reserve it, and it can be found
  // again until the caller stores a position.
  std::vector<u8> expected = this->table_bytes();
  expected[7 * MAP_ITEM_RECORD_SIZE + MapItem::fuse] = 0;
  expected[7 * MAP_ITEM_RECORD_SIZE + MapItem::fuse + 1] = 0;
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::find_free_map_item);
  EXPECT_FALSE(this->t.c.cf);
  EXPECT_EQ(this->t.c.esi, slot);
  // The low half of eax still holds the x word that ended the search, and the upper half keeps its
  // poison.
  EXPECT_EQ(this->t.c.eax, (before.eax & 0xFFFF0000u) | 0x8000u);
  EXPECT_EQ(this->table_bytes(), expected);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::esi);
}

TYPED_TEST(MapItemTableSlots, ClearingFreesEverySlotAndKeepsTheRestOfTheRecords) {
  using L = TypeParam;
  this->fill_table(0x22);
  this->t.poison_registers();
  const CpuState before = this->t.c;
  this->run(L::clear_map_items);
  for (u32 i = 0; i < MAP_ITEM_COUNT; ++i) {
    // The first four bytes, which start with the x word, become 0xFF. The other fields keep their
    // old contents, so whoever fills a slot later can't expect them to be 0; the fuse is the one
    // that find_free_map_item clears.
    EXPECT_EQ(this->dword(this->item(i)), 0xFFFFFFFFu) << i;
    for (u32 f = 4; f < MAP_ITEM_RECORD_SIZE; ++f) ASSERT_EQ(this->byte(this->item(i) + f), 0x22) << i << " +" << f;
  }
  EXPECT_EQ(this->t.c.eax, 0xFFFFFFFFu);
  EXPECT_EQ(this->t.c.ecx, 0u);
  EXPECT_EQ(this->t.c.edi, L::map_item_table + MAP_ITEM_TABLE_SIZE);
  this->expect_registers_kept(before, kept_registers::eax | kept_registers::ecx | kept_registers::edi);
}

TYPED_TEST(MapItemTableSlots, PositionsByIndexZeroExtendedWithCarryForAFreeSlot) {
  using L = TypeParam;
  this->place(0, 12, 34, 5);
  // A y of 0x8001 tells zero extension from sign extension, which would give 0xFFFF8001 in ebx.
  this->place(199, 2047, 0x8001, 5);
  this->set_word(this->item(50) + MapItem::y, 77);  // free: x is 0xFFFF
  struct Case {
    u8 index;
    u32 eax, ebx;
    bool carry;
  };
  for (const Case k : {Case{0, 12, 34, false}, Case{199, 2047, 0x8001, false}, Case{50, 0xFFFF, 77, true}}) {
    this->t.poison_registers();
    // The index is written into dl alone and the rest of edx stays poisoned, so the routine has to
    // widen the byte before it uses it as an index.
    recomp::set_dl(this->t.c, k.index);
    const CpuState before = this->t.c;
    this->run(L::get_map_item_position);
    EXPECT_EQ(this->t.c.eax, k.eax) << int{k.index};
    EXPECT_EQ(this->t.c.ebx, k.ebx) << int{k.index};
    EXPECT_EQ(static_cast<bool>(this->t.c.cf), k.carry) << int{k.index};
    this->expect_registers_kept(before, kept_registers::eax | kept_registers::ebx);
  }
}

TYPED_TEST(MapItemTableSlots, OnlyAKind31ItemPastFrameZeroStartsClosing) {
  using L = TypeParam;
  struct Case {
    u32 kind;
    u8 frame;
    u8 step;
  };
  // Closing turns the step from 1 into 0xFF, which is -1 as a signed byte. It takes both kind 31
  // and a frame other than 0: at frame 0 the step stays 1, and so it does for the neighbouring
  // kinds 30 and 32.
  for (const Case k : {Case{31, 4, 0xFF}, Case{31, 1, 0xFF}, Case{31, 0, 1}, Case{30, 4, 1}, Case{32, 4, 1}}) {
    this->place(3, 100, 100, k.kind);
    this->set_byte(this->item(3) + MapItem::frame, k.frame);
    this->set_byte(this->item(3) + MapItem::step, 1);
    this->t.poison_registers();
    this->t.c.esi = this->item(3);
    const CpuState before = this->t.c;
    this->run(L::start_closing_map_item);
    EXPECT_EQ(this->byte(this->item(3) + MapItem::step), k.step) << k.kind << " " << int{k.frame};
    EXPECT_EQ(this->byte(this->item(3) + MapItem::frame), k.frame);
    this->expect_registers_kept(before);
  }
}

TYPED_TEST(MapItemTableSlots, BlockListsHoldThirtyTwoSlotsAndSkipOnlyAHighByteOfFF) {
  using L = TypeParam;
  // Each of the 256 blocks has a count byte and a list of 32 bytes holding slot indices, so the
  // list of block b starts at lists + 32 * b.
  const u32 lists = L::map_item_block_lists, counts = L::map_item_block_counts;
  // Stale entries of an earlier run: a count and list bytes of an empty block.
  this->set_byte(counts + 200, 9);
  for (u32 j = 0; j < 32; ++j) this->set_byte(lists + 32 * 200 + j, 0xA0 + j);
  // Thirty-three used items in block 5, slots 0 to 33 without the freed 10.
  for (u32 i = 0; i <= 33; ++i) {
    this->place(i, 640, 0, 5);
    this->set_byte(this->item(i) + MapItem::block, 5);
  }
  this->set_word(this->item(10), 0xFFFF);
  // Bit 15 without a high byte of 0xFF counts as used here.
  this->set_word(this->item(120), 0x80FE);
  this->set_byte(this->item(120) + MapItem::block, 255);
  // Not the 0xFFFF of a cleared slot, but its high byte is 0xFF and so it is skipped. Together
  // with slot 120 this shows that the builder tests the high byte, unlike find_free_map_item,
  // which goes by bit 15.
  this->set_word(this->item(121), 0xFF00);
  this->set_byte(this->item(121) + MapItem::block, 255);
  this->run(L::build_map_item_block_lists);
  std::vector<u8> block5;
  for (u32 j = 0; j < this->byte(counts + 5); ++j) block5.push_back(this->byte(lists + 32 * 5 + j));
  std::vector<u8> expected;
  // Slots are listed in rising order. 0 to 32 without 10 make exactly 32 entries, which fills the
  // block.
  for (u32 i = 0; i <= 32; ++i)
    if (i != 10) expected.push_back(static_cast<u8>(i));
  EXPECT_EQ(block5, expected);  // 32 listed: slot 33 doesn't fit
  EXPECT_EQ(this->byte(counts + 255), 1);
  EXPECT_EQ(this->byte(lists + 32 * 255), 120);
  // A rebuild resets the counts but leaves old list bytes where they are. A reader has to stop at
  // the count, because the bytes behind it may name slots from an earlier build.
  EXPECT_EQ(this->byte(counts + 200), 0);
  for (u32 j = 0; j < 32; ++j) EXPECT_EQ(this->byte(lists + 32 * 200 + j), 0xA0 + j);
  u32 listed = 0;
  for (u32 k = 0; k < 256; ++k) listed += this->byte(counts + k);
  // 32 from block 5 and 1 from block 255: the dropped slot 33 isn't counted anywhere, and no other
  // block gained an entry.
  EXPECT_EQ(listed, 33u);
}

// Tied to the Dos release and not typed over both, so the tests can name the harness members
// without `this->`.
class MapItemTableDosSlots : public MapItemHarness<Dos> {};

TEST_F(MapItemTableDosSlots, TheUsedCountTakesEveryXWordButFFFF) {
  run(Dos::count_used_map_items);
  EXPECT_EQ(t.c.eax, 0u);
  place(0, 0, 0, 5);
  place(199, 100, 100, 8);
  set_word(item(50), 0x8000);  // free for the slot taker, used here
  set_word(item(51), 0xFFFE);
  run(Dos::count_used_map_items);
  // Slots 0, 199, 50 and 51 count. The counter compares with exactly 0xFFFF, so 0x8000 and 0xFFFE
  // are used here, although the slot taker would hand out slot 50.
  EXPECT_EQ(t.c.eax, 4u);
  EXPECT_EQ(t.c.ecx, 0u);
  EXPECT_EQ(t.c.esi, Dos::map_item_table + MAP_ITEM_TABLE_SIZE);
}

}  // namespace
}  // namespace kolv
