#include <gtest/gtest.h>

#include <string>

#include "guest_harness.h"
#include "host/guest_heap.h"
#include "base/panic.h"

namespace recomp {
namespace {

using testing::GuestHarness;

constexpr u32 start = guest_heap_start;

struct Heap : ::testing::Test {
  GuestHarness t;
  GuestHeap& heap = t.machine.heap;

  u32 alloc(u32 size) { return guest_heap_alloc(t.c, size); }
  void free(u32 address) { guest_heap_free(t.c, address); }
  u32 rounded_word(u32 block) { return rd32(t.c, block - 16); }
  u32 requested_word(u32 block) { return rd32(t.c, block - 12); }

  // Runs an allocation that must stop the game and returns the message.
  std::string alloc_failure(u32 size) {
    try {
      alloc(size);
    } catch (const Panic& p) {
      return p.what();
    }
    return "no panic";
  }
};

TEST_F(Heap, NewBlocksAreCarvedFromTheTopWithTheirHeader) {
  struct Case {
    u32 size, rounded;
  };
  const Case cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 16}, {17, 32}, {20, 32}, {4096, 4096}, {4097, 4112}};
  u32 top = start;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.size);
    const u32 block = alloc(k.size);
    EXPECT_EQ(block, top + 16);
    EXPECT_EQ(block % 16, 0u);
    EXPECT_EQ(rounded_word(block), k.rounded);
    EXPECT_EQ(requested_word(block), k.size);
    top += k.rounded + 16;
    EXPECT_EQ(heap.heap_top, top);
  }
}

TEST_F(Heap, FirstTwoBlocksOfOneAndSeventeenBytes) {
  EXPECT_EQ(alloc(1), start + 16);
  EXPECT_EQ(alloc(17), start + 48);
}

TEST_F(Heap, FreedBlockServesTheSameRoundedSizeAndKeepsItsContents) {
  alloc(1);
  const u32 b = alloc(17);
  wr32(t.c, b, 0xCAFEF00D);
  free(b);
  const u32 top = heap.heap_top;

  EXPECT_EQ(alloc(20), b);
  EXPECT_EQ(requested_word(b), 20u);
  EXPECT_EQ(rounded_word(b), 32u);
  EXPECT_EQ(rd32(t.c, b), 0xCAFEF00Du);  // not cleared
  EXPECT_EQ(heap.heap_top, top);
}

TEST_F(Heap, OtherRoundedSizesDontReuseAFreedBlock) {
  const u32 b = alloc(16);
  free(b);
  const u32 other = alloc(17);
  EXPECT_NE(other, b);
  EXPECT_EQ(other, b + 16 + 16);
  EXPECT_EQ(alloc(3), b);
}

TEST_F(Heap, MostRecentlyFreedBlockIsTakenFirst) {
  const u32 a = alloc(40);
  const u32 b = alloc(48);
  const u32 c = alloc(33);
  free(a);
  free(c);
  free(b);
  EXPECT_EQ(heap.free_lists.at(48), (std::vector<u32>{a, c, b}));
  EXPECT_EQ(alloc(48), b);
  EXPECT_EQ(alloc(48), c);
  EXPECT_EQ(alloc(48), a);
  EXPECT_TRUE(heap.free_lists.at(48).empty());
}

TEST_F(Heap, FreeingZeroDoesNothing) {
  alloc(8);
  free(0);
  EXPECT_TRUE(heap.free_lists.empty());
  EXPECT_EQ(heap.live_blocks.size(), 1u);
}

TEST_F(Heap, DoubleFreePutsTheBlockOnItsListOnce) {
  const u32 a = alloc(24);
  free(a);
  free(a);
  EXPECT_EQ(heap.free_lists.at(32), std::vector<u32>{a});
  EXPECT_EQ(alloc(32), a);
  EXPECT_NE(alloc(32), a);  // two owners of one block would corrupt each other

  // Once handed out again the block can be freed again.
  free(a);
  EXPECT_EQ(heap.free_lists.at(32), std::vector<u32>{a});
}

TEST_F(Heap, FreeingAnAddressTheHeapNeverReturnedLeavesTheHeapAlone) {
  const u32 a = alloc(64);
  // A fake header in unused space above the top, as garbage that looks right.
  const u32 fake = heap.heap_top + 0x100;
  wr32(t.c, fake - 16, 64);
  wr32(t.c, start + 0x1000 - 16, 0xFFFFFFF0u);  // garbage size word

  const u32 strays[] = {a + 16, a - 16, a + 1, fake, start + 0x1000, start, 0x00401000, 0xFFFFFFF0u};
  for (u32 stray : strays) {
    SCOPED_TRACE(stray);
    const u32 top = heap.heap_top;
    free(stray);
    EXPECT_TRUE(heap.free_lists.empty());
    EXPECT_EQ(heap.heap_top, top);
    EXPECT_EQ(heap.live_blocks.size(), 1u);
  }
  EXPECT_EQ(alloc(64), fake - 0x100 + 16);  // a new block: nothing false was queued
}

TEST_F(Heap, GuestOverwritingTheSizeWordDoesntMisfileTheBlock) {
  const u32 a = alloc(32);
  wr32(t.c, a - 16, 0x1000);  // the game runs over the header
  free(a);
  EXPECT_EQ(heap.free_lists.count(0x1000), 0u);
  EXPECT_EQ(heap.free_lists.at(32), std::vector<u32>{a});
  EXPECT_NE(alloc(0x1000), a);
}

TEST_F(Heap, HeapFullAtTheLimit) {
  // Room for exactly one more 16-byte block: its end would be 0x5FFFFFF0.
  heap.heap_top = guest_heap_limit - 48;
  EXPECT_EQ(alloc_failure(32), "the game's heap is full");  // would end at 0x60000000
  EXPECT_EQ(heap.heap_top, guest_heap_limit - 48);
  EXPECT_EQ(rd32(t.c, heap.heap_top), 0u);  // no header written
  EXPECT_TRUE(heap.live_blocks.empty());

  const u32 last = alloc(16);
  EXPECT_EQ(last, guest_heap_limit - 32);
  EXPECT_EQ(heap.heap_top, guest_heap_limit - 16);
  EXPECT_EQ(alloc_failure(0), "the game's heap is full");

  // A full heap still serves freed blocks.
  free(last);
  EXPECT_EQ(alloc(1), last);
}

TEST_F(Heap, HugeSizesStopWithoutWrapping) {
  const u32 sizes[] = {0x40000000u, 0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFFFu};
  for (u32 size : sizes) {
    SCOPED_TRACE(size);
    EXPECT_EQ(alloc_failure(size), "the game's heap is full");
    EXPECT_EQ(heap.heap_top, start);
    EXPECT_TRUE(heap.live_blocks.empty());
  }
  // The biggest block that fits.
  const u32 biggest = guest_heap_limit - start - 32;
  EXPECT_EQ(alloc(biggest), start + 16);
  EXPECT_EQ(heap.heap_top, guest_heap_limit - 16);
}

}  // namespace
}  // namespace recomp
