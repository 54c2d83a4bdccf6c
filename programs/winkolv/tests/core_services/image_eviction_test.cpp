/*
 * Checks how image groups are thrown out of the image heap and how the images behind them are
 * moved down, together with the heap's peak value and its on-screen meter. Eviction lays out a
 * small heap from a list of images and runs the guest routine with an amount to free; the tests
 * then read the address table, the moved bytes and the recomputed heap top. The sizes come from
 * planar_image_size, which has its own table of cases because the layouts depend on it. HeapMeter
 * stubs the rectangle fill and reads the coordinates from its calls.
 */
#include "core_services/image_eviction.h"

#include <vector>

#include "core_services_fixture.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;
namespace kept = recomp::testing::kept_registers;

constexpr u32 group_list = 0x300000;
// Start of the heap; the layouts below are given as offsets from it.
constexpr u32 heap = 0x800000;

struct Image {
  u8 group;
  u8 height, width;  // 0 height: not resident
  u32 address;
};

template <class L>
class Eviction : public ReleaseHarness<L> {
 protected:
  Eviction() {
    auto& c = this->t.c;
    put(c, L::image_group_list, group_list);
    put(c, L::image_heap_base, heap);
    put(c, L::image_heap_capacity_kb, 1500);
    // A junk value, so a test that finds the right top knows it was recomputed.
    put(c, L::image_heap_top, 0x12345678);
  }
  static constexpr u32 table(u32 i) { return L::image_data_table + 4 * i; }
  // Writes the images' group bytes, table entries, heads and a pattern of
  // pixels (the image number in every byte after the head).
  void set_images(const std::vector<Image>& images) {
    auto& c = this->t.c;
    put(c, L::image_count, images.size());
    for (u32 i = 0; i < images.size(); ++i) {
      const Image& m = images[i];
      wr8(c, group_list + i, m.group);
      if (m.height == 0) {
        wr32(c, table(i), 0xFFFFFFFF);
        continue;
      }
      wr32(c, table(i), m.address);
      wr8(c, m.address, m.height);
      wr8(c, m.address + 1, m.width);
      // The size is cut to 16 bits, and the fill starts behind the two head bytes.
      const u32 size = planar_image_size(c, m.address) & 0xFFFF;
      for (u32 b = 2; b < size; ++b) wr8(c, m.address + b, 0xA0 + i);
    }
  }
  void evict(u16 amount) {
    recomp::set_ax(this->t.c, amount);
    this->run(L::evict_image_groups);
  }
  u32 entry(u32 i) { return rd32(this->t.c, table(i)); }
};

TYPED_TEST_SUITE(Eviction, Releases);

// The sizes fit 8 * height * width plus a pad: height + 2 rounded up to a multiple of 4 and kept
// to one byte. 10 x 4 gives 320 + 12 = 332. For height 254 the pad wraps from 256 to 0, so 254 x 1
// gives 2032. The pad is added to the low 16 bits without a carry: 129 x 127 gives 0x1FFF8 + 0x84,
// which becomes 0x1007C and not 0x2007C.
TEST(PlanarImageSize, TheGamesArithmetic) {
  recomp::testing::GuestHarness t;
  struct Case {
    u8 height, width;
    u32 size;
  };
  for (const Case k : {Case{10, 4, 332}, Case{1, 2, 20}, Case{2, 1, 20}, Case{254, 1, 2032}, Case{254, 0, 0},
                       Case{253, 0, 0}, Case{3, 1, 32}, Case{255, 255, 0x7F00C}, Case{129, 127, 0x1007C}}) {
    wr8(t.c, 0x1000, k.height);
    wr8(t.c, 0x1001, k.width);
    EXPECT_EQ(planar_image_size(t.c, 0x1000), k.size) << int{k.height} << " x " << int{k.width};
  }
}

TYPED_TEST(Eviction, ARunOfTheGroupIsFreedAndTheNextImageMovedDown) {
  using L = TypeParam;
  auto& c = this->t.c;
  // I1 (332 bytes), I2 and I3 (20 each) of group 5 back to back, then I4 of
  // the marked group 6; its entry stands before theirs in the table, so each
  // scan must start again from the first entry.
  this->set_images(
      {{6, 3, 1, heap + 372}, {5, 10, 4, heap}, {5, 1, 2, heap + 332}, {5, 2, 1, heap + 352}, {6, 0, 0, 0}});
  wr8(c, L::image_group_marks + 6, 1);
  wr8(c, L::image_prepared_flags + 2, 0xFF);
  wr8(c, L::image_prepared_flags + 3, 7);
  // More than the heap can give, so every group that may go does go.
  this->evict(0xFFFF);
  EXPECT_EQ(this->entry(0), heap);  // lowered by the hole of 372 bytes
  for (u32 i : {1, 2, 3}) EXPECT_EQ(this->entry(i), 0xFFFFFFFFu) << i;
  EXPECT_EQ(rd8(c, heap), 3);
  EXPECT_EQ(rd8(c, heap + 2), 0xA0);
  // The last byte of the moved image, which is 3 x 1 and so 24 + 8 = 32 bytes long.
  EXPECT_EQ(rd8(c, heap + 31), 0xA0);
  EXPECT_EQ(get(c, L::evict_hole_start), heap + 32);
  EXPECT_EQ(get(c, L::image_heap_top), heap + 32);
  // A flag of 0xFF outlives the eviction of its image; the 7 of the next image is cleared.
  EXPECT_EQ(rd8(c, L::image_prepared_flags + 2), 0xFF);
  EXPECT_EQ(rd8(c, L::image_prepared_flags + 3), 0);
}

// Each image is 1 x 1 and takes 12 bytes. The evict-all flag lifts the protection of group 0 but
// not that of a mark: group 3 stays in both passes and in the second one slides down to the heap's
// start.
TYPED_TEST(Eviction, MarkedGroupsAndGroupZeroStay) {
  using L = TypeParam;
  auto& c = this->t.c;
  for (const u8 all : {0, 1}) {
    this->set_images({{0, 1, 1, heap}, {3, 1, 1, heap + 12}, {4, 1, 1, heap + 24}});
    wr8(c, L::image_group_marks + 3, 1);
    put(c, L::evict_all_groups, all);
    this->evict(0xFFFF);
    EXPECT_EQ(this->entry(0), all ? 0xFFFFFFFFu : heap);
    EXPECT_EQ(this->entry(1), all ? heap : heap + 12);  // moved down only when group 0 went
    EXPECT_EQ(this->entry(2), 0xFFFFFFFFu);
    EXPECT_EQ(get(c, L::image_heap_top), all ? heap + 12 : heap + 24);
  }
}

// The top is the highest end of a resident image, wherever it stands in the table: here the first
// entry, 100 + 12 = 112.
TYPED_TEST(Eviction, NothingToFreeOnlyRecomputesTheTop) {
  using L = TypeParam;
  auto& c = this->t.c;
  this->set_images({{4, 1, 1, heap + 100}, {4, 1, 1, heap}});
  this->evict(0);
  EXPECT_EQ(this->entry(0), heap + 100);
  EXPECT_EQ(get(c, L::image_heap_top), heap + 112);
  // A frozen cache is left alone, top included.
  put(c, L::images_all_resident, 1);
  put(c, L::image_heap_top, 5);
  this->evict(0xFFFF);
  EXPECT_EQ(this->entry(0), heap + 100);
  EXPECT_EQ(get(c, L::image_heap_top), 5u);
  // Unless every group is to go.
  put(c, L::evict_all_groups, 1);
  this->evict(0xFFFF);
  // With both images gone the top falls back to the heap's base.
  EXPECT_EQ(get(c, L::image_heap_top), heap);
}

// The 40 bytes count as 2 whole units. An amount of 3 leaves 1, an amount of 1 stops at 0 instead
// of wrapping, and 0xFFFF means no limit and is not counted down.
TYPED_TEST(Eviction, TheAmountCountsSixteenByteUnits) {
  using L = TypeParam;
  auto& c = this->t.c;
  struct Case {
    u16 amount, left;
  };
  for (const Case k : {Case{3, 1}, Case{2, 0}, Case{1, 0}, Case{0xFFFF, 0xFFFF}}) {
    this->set_images({{5, 4, 1, heap}});  // 40 bytes: 2 units
    put(c, L::evict_group, 5);
    // As in the walk, the pointer stands one past the image's group byte, so this is image 0.
    c.esi = group_list + 1;
    c.ecx = 0x1234;
    // The upper half is filler that the routine must clear, since all of EBP is compared below.
    c.ebp = 0xABCD0000u | k.amount;
    this->run(L::evict_image_run);
    EXPECT_EQ(c.ebp, k.left) << k.amount;
    EXPECT_EQ(c.ecx, 0x1234u);
    EXPECT_EQ(c.esi, group_list + 1);
    EXPECT_EQ(this->entry(0), 0xFFFFFFFFu);
  }
  // A non-resident image changes nothing.
  c.ebp = 0xABCD0005;
  this->run(L::evict_image_run);
  // The amount is unchanged, but the upper half is cleared here too.
  EXPECT_EQ(c.ebp, 5u);
}

TYPED_TEST(Eviction, ImagesAreMovedOnlyInsideTheHeap) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::image_heap_capacity_kb, 1);
  // I2 starts where I1 ends, but past the heap's end.
  this->set_images({{5, 1, 1, heap + 1024 - 12}, {6, 1, 1, heap + 1024}});
  wr8(c, L::image_group_marks + 6, 1);
  this->evict(0xFFFF);
  EXPECT_EQ(this->entry(0), 0xFFFFFFFFu);
  EXPECT_EQ(this->entry(1), heap + 1024);
  EXPECT_EQ(rd8(c, heap + 1024 - 12), 1);  // not overwritten
}

// Height 254 with width 0 gives size 0. Moving such an image would leave the hole's start where it
// is, so a search that went on could find the same image again.
TYPED_TEST(Eviction, AnImageOfSizeZeroEndsTheCompaction) {
  using L = TypeParam;
  auto& c = this->t.c;
  // Two entries at one address with a size of 0: no hole to close.
  this->set_images({{5, 254, 0, heap}, {6, 254, 0, heap}, {6, 254, 0, heap}});
  wr8(c, L::image_group_marks + 6, 1);
  this->evict(0xFFFF);
  EXPECT_EQ(this->entry(1), heap);
  EXPECT_EQ(this->entry(2), heap);
}

TYPED_TEST(Eviction, WalksStopAtTheEndOfTheTable) {
  using L = TypeParam;
  auto& c = this->t.c;
  // A count beyond the table leaves its size as the limit for both the eviction and the
  // recomputing of the top.
  put(c, L::image_count, 0xFFFF);
  for (u32 i = 0; i < L::image_data_table_entries; ++i) {
    wr8(c, group_list + i, 7);
    wr32(c, this->table(i), 0xFFFFFFFF);
  }
  // Entries past the table look resident and evictable.
  for (u32 i = L::image_data_table_entries; i < L::image_data_table_entries + 8; ++i) {
    wr8(c, group_list + i, 7);
    wr32(c, this->table(i), heap + 16 * i);
  }
  this->evict(0xFFFF);
  EXPECT_EQ(this->entry(L::image_data_table_entries), heap + 16 * L::image_data_table_entries);
  EXPECT_EQ(get(c, L::image_heap_top), heap);
}

template <class L>
class HeapMeter : public ReleaseHarness<L> {
 protected:
  HeapMeter() { this->t.stub(L::fill_rectangle_planar.address, keeping(kept::none)); }
};
TYPED_TEST_SUITE(HeapMeter, Releases);

TYPED_TEST(HeapMeter, ThePeakKeepsTheLargestUsage) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::image_heap_base, heap);
  // The comparison is signed: 0xFFFFFFFF is -1, so even a usage of 0 replaces it, while 0x80000000
  // is negative and does not beat 500.
  put(c, L::image_heap_peak, 0xFFFFFFFF);
  struct Case {
    u32 used, peak;
  };
  for (const Case k : {Case{0, 0}, Case{0, 0}, Case{500, 500}, Case{100, 500}, Case{0x80000000, 500}}) {
    put(c, L::image_heap_top, heap + k.used);
    this->run(L::update_image_heap_peak);
    EXPECT_EQ(c.eax, k.used);
    EXPECT_EQ(get(c, L::image_heap_peak), k.peak) << k.used;
  }
}

TYPED_TEST(HeapMeter, TheBarStandsOnTheBottomEdge) {
  using L = TypeParam;
  auto& c = this->t.c;
  put(c, L::image_heap_base, heap);
  put(c, L::image_heap_meter_on, 0);
  this->run(L::draw_image_heap_meter);
  EXPECT_TRUE(this->t.calls().empty());
  put(c, L::image_heap_meter_on, 1);
  struct Case {
    u32 capacity_kb, used;
    u32 top;
  };
  // The bar has 56 rows, from 124 up to 68, scaled by used / capacity. 50 of 100 KB gives 28 rows
  // and a top of 96; 300 of 100 KB gives 168 rows and 124 - 168 = -44, held as 0xFFD4 in 16 bits.
  for (const Case k : {Case{1500, 0, 124}, Case{1500, 1023, 124}, Case{1500, 1500 * 1024, 68},
                       Case{100, 300 * 1024, 0xFFD4}, Case{100, 50 * 1024, 96}}) {
    put(c, L::image_heap_capacity_kb, k.capacity_kb);
    put(c, L::image_heap_top, heap + k.used);
    // The frame's call sets just the low half of EDX, so this upper half must still be there.
    c.edx = 0x55550000;
    const std::size_t before = this->t.calls().size();
    this->run(L::draw_image_heap_meter);
    ASSERT_EQ(this->t.calls().size(), before + 3);
    const auto& frame = this->t.calls()[before];
    EXPECT_EQ(frame.eax, 32u);
    EXPECT_EQ(frame.ebx, 64u);
    EXPECT_EQ(frame.ecx, 64u);
    EXPECT_EQ(frame.edx, 0x55550000u | 128);
    EXPECT_EQ(frame.ebp, 32u);
    const auto& inside = this->t.calls()[before + 1];
    EXPECT_EQ(inside.ebx, 68u);
    EXPECT_EQ(inside.edx, 124u);
    EXPECT_EQ(inside.ebp, 20u);
    const auto& bar = this->t.calls()[before + 2];
    EXPECT_EQ(bar.eax, 36u);
    EXPECT_EQ(bar.ebx, k.top) << k.used;
    EXPECT_EQ(bar.ecx, 60u);
    EXPECT_EQ(bar.edx, 124u);
    EXPECT_EQ(bar.ebp, 24u);
  }
}

}  // namespace
}  // namespace kolv
