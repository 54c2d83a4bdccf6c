/*
 * Checks the guest memory services: range checks and block transfers at the 4 GiB end of the guest
 * space, the heap behind the Global and Heap functions, the memory status record, and where
 * VirtualAlloc places regions. Most tests call a handler by name through call_kernel32 and then
 * look at the returned address, the guest bytes or the machine's state. The heap tests rely on a
 * freed block being handed out again for a request of the same size, which is how they tell zeroed
 * memory from leftover bytes. A new GuestHarness starts with fresh state, so calls depend on each
 * other only where they share one.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/kernel32/memory.h"
#include "kernel32_test_support.h"
#include "host/guest_heap.h"

namespace recomp {
namespace {

using testing::call_kernel32;
using testing::get_bytes;
using testing::GuestHarness;
using testing::put_bytes;

constexpr u32 heap = 0x00170000;  // any heap handle stands for the one guest heap

// A range is good when it ends at or before 4 GiB: 0xFFFFFFF0 + 16 lands exactly there, and 17 is
// one too many. The size of ~0 would wrap even a 64-bit sum, since 0x1000 + ~0 gives 0xFFF, so the
// size has to be held against the room left and not added to the address.
TEST(GuestRange, RangesEndAtFourGibibytes) {
  struct Case {
    u32 address;
    u64 size;
    bool ok;
  };
  const Case cases[] = {
      {0, guest_space_size, true},
      {0, guest_space_size + 1, false},
      {0xFFFFFFFFu, 1, true},
      {0xFFFFFFFFu, 2, false},
      {0xFFFFFFF0u, 16, true},
      {0xFFFFFFF0u, 17, false},
      {0x10, 0xFFFFFFFFu, false},  // a size that would wrap in 32 bits
      {0xFFFFFFFFu, 0, true},
      {0x1000, ~u64{0}, false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(guest_range_ok(test.address, test.size), test.ok) << std::hex << test.address << " " << test.size;
  }
  EXPECT_EQ(guest_room(0), guest_space_size);
  EXPECT_EQ(guest_room(0xFFFFFFFFu), 1u);
}

TEST(GuestRange, BlockTransfersRefuseRangesPastTheEnd) {
  GuestHarness t;
  const u8 data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  u8 back[8] = {};
  // Eight bytes from 0xFFFFFFFC pass the end by four, and from 0xFFFFFFF9 by just one. The two
  // moves put the bad range first at the destination and then at the source.
  EXPECT_FALSE(copy_to_guest(t.c, 0xFFFFFFFCu, data, 8));
  EXPECT_FALSE(fill_guest(t.c, 0xFFFFFFF9u, 0xAA, 8));
  EXPECT_FALSE(move_within_guest(t.c, 0xFFFFFFFCu, 0x1000, 8));
  EXPECT_FALSE(move_within_guest(t.c, 0x1000, 0xFFFFFFFCu, 8));
  EXPECT_FALSE(copy_from_guest(t.c, 0xFFFFFFFCu, back, 8));
  // A refused transfer writes nothing, not even the bytes that would have fit before the end.
  EXPECT_EQ(get_bytes(t, 0xFFFFFFF8u, 8), std::vector<u8>(8, 0));
  EXPECT_TRUE(testing::guard_untouched(t));

  EXPECT_TRUE(copy_to_guest(t.c, 0xFFFFFFF8u, data, 8));
  EXPECT_TRUE(copy_from_guest(t.c, 0xFFFFFFF8u, back, 8));
  EXPECT_EQ(std::vector<u8>(back, back + 8), std::vector<u8>(data, data + 8));
  // The destination is one byte above the source. Copying upwards byte by byte would spread the
  // first 1 over the whole range, so the move has to behave like memmove.
  EXPECT_TRUE(move_within_guest(t.c, 0xFFFFFFF9u, 0xFFFFFFF8u, 7));  // overlapping
  EXPECT_EQ(get_bytes(t, 0xFFFFFFF8u, 8), (std::vector<u8>{1, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_TRUE(fill_guest(t.c, 0xFFFFFFF8u, 0, 8));
  EXPECT_TRUE(testing::guard_untouched(t));
}

// A block of `size` bytes that a previous user filled with 0xCC and freed,
// so that the next request of that size reuses it.
u32 dirty_freed_block(GuestHarness& t, u32 size) {
  const u32 block = guest_heap_alloc(t.c, size);
  put_bytes(t, block, std::vector<u8>(size, 0xCC));
  guest_heap_free(t.c, block);
  return block;
}

TEST(Kernel32Memory, WhichAllocationsAreZeroed) {
  struct Case {
    const char* name;
    std::vector<u32> arguments;
    bool zeroed;
  };
  const Case cases[] = {
      {"GlobalAlloc", {0, 10}, true},            // whatever the flags
      {"GlobalAlloc", {0x0002, 10}, true},       // GMEM_MOVEABLE
      {"HeapAlloc", {heap, 0, 10}, false},       // keeps what the last user left
      {"HeapAlloc", {heap, 8, 10}, true},        // HEAP_ZERO_MEMORY
      {"GlobalReAlloc", {0, 10, 0}, true},       // a null block: an allocation of zeros
  };
  for (const Case& test : cases) {
    GuestHarness t;
    const u32 old = dirty_freed_block(t, 10);
    const u32 block = call_kernel32(t, test.name, test.arguments);
    // Getting the same address back is what gives the next check its meaning: only a reused block
    // holds 0xCC, so zeros there prove that the handler cleared it.
    EXPECT_EQ(block, old) << test.name;
    EXPECT_EQ(get_bytes(t, block, 10), std::vector<u8>(10, test.zeroed ? 0 : 0xCC)) << test.name;
  }
}

// HeapSize reports the bytes asked for, not the space set aside. A request for 0 bytes still gets
// an address of its own, and its size reads back as 0.
TEST(Kernel32Memory, HeapSizeIsTheSizeAskedFor) {
  GuestHarness t;
  const u32 empty = call_kernel32(t, "HeapAlloc", {heap, 0, 0});
  EXPECT_NE(empty, 0u);
  EXPECT_EQ(call_kernel32(t, "HeapSize", {heap, 0, empty}), 0u);
  const u32 ten = call_kernel32(t, "HeapAlloc", {heap, 0, 10});
  EXPECT_EQ(ten - empty, 32u);  // the empty block still took 16 bytes and its header
  EXPECT_EQ(call_kernel32(t, "HeapSize", {heap, 0, ten}), 10u);
}

TEST(Kernel32Memory, ReallocationCopiesTheSmallerSize) {
  struct Case {
    const char* name;
    u32 flags;
    u32 new_size;
    std::vector<u8> expected;  // the new block's bytes
  };
  // What a growth to 100 bytes should give: the ten old bytes first, then either the 0xCC of the
  // block's previous user or zeros.
  std::vector<u8> grown(100, 0xCC), grown_zeroed(100, 0);
  for (u8 i = 0; i < 10; ++i) grown[i] = grown_zeroed[i] = static_cast<u8>(i + 1);
  const Case cases[] = {
      {"HeapReAlloc", 0, 4, {1, 2, 3, 4}},
      {"HeapReAlloc", 0, 100, grown},         // the other 90 bytes as found
      {"HeapReAlloc", 8, 100, grown_zeroed},  // HEAP_ZERO_MEMORY
      {"GlobalReAlloc", 0, 100, grown_zeroed},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    // Leaves a dirty block of the new size for the reallocation to land in, so that the bytes past
    // the old ten show whether they were cleared.
    dirty_freed_block(t, test.new_size);
    const u32 old = call_kernel32(t, "HeapAlloc", {heap, 0, 10});
    put_bytes(t, old, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // The two functions order their arguments differently: heap, flags, block, size against block,
    // size, flags. The table's flags reach only HeapReAlloc; GlobalReAlloc gets a fixed 0x0042,
    // GMEM_MOVEABLE with GMEM_ZEROINIT.
    const u32 block = test.name == std::string_view("HeapReAlloc")
                          ? call_kernel32(t, test.name, {heap, test.flags, old, test.new_size})
                          : call_kernel32(t, test.name, {old, test.new_size, 0x0042});
    // The data moves to a new block even when it shrinks from 10 bytes to 4.
    EXPECT_NE(block, old);
    EXPECT_EQ(get_bytes(t, block, test.new_size), test.expected) << test.name << " " << test.new_size;
    // The old block was freed: the next request of its size gets it back.
    EXPECT_EQ(guest_heap_alloc(t.c, 10), old) << test.name;
  }
}

TEST(Kernel32Memory, ReallocationOfWhatIsNoBlockCopiesNothing) {
  GuestHarness t;
  // A made-up address whose "header" claims a huge size.
  const u32 fake = 0x00500010;
  // A block's size is kept 12 bytes before its data, so this gives the fake block a header that
  // claims almost 4 GiB.
  wr32(t.c, fake - 12, 0xFFFFFFF0u);
  put_bytes(t, fake, std::vector<u8>(16, 0xAB));
  const u32 block = call_kernel32(t, "HeapReAlloc", {heap, 8, fake, 16});
  // With HEAP_ZERO_MEMORY and nothing carried over, the new block is all zeros. A 0xAB here would
  // mean the fake header had been believed.
  EXPECT_EQ(get_bytes(t, block, 16), std::vector<u8>(16, 0));
  EXPECT_EQ(t.machine.heap.live_blocks.count(fake), 0u);

  // A real block whose header the game overwrote carries over no more than
  // the block holds.
  const u32 real = call_kernel32(t, "HeapAlloc", {heap, 0, 16});
  put_bytes(t, real, std::vector<u8>(16, 0x11));
  put_bytes(t, real + 16, std::vector<u8>(32, 0x22));  // the next block's header and beyond
  // The header now claims 0x1000 bytes for a block that holds 16. A copy of the smaller of 0x1000
  // and the new size 48 would bring along 32 bytes of 0x22 from behind the block.
  wr32(t.c, real - 12, 0x1000);
  const u32 moved = call_kernel32(t, "HeapReAlloc", {heap, 8, real, 48});
  EXPECT_EQ(get_bytes(t, moved, 16), std::vector<u8>(16, 0x11));
  EXPECT_EQ(get_bytes(t, moved + 16, 32), std::vector<u8>(32, 0));
}

// Success is 0 for GlobalFree but 1 for HeapFree, and freeing null succeeds in both. The HeapAlloc
// that gets the GlobalAlloc block back shows that the two families share one heap.
TEST(Kernel32Memory, FreeingGivesTheSuccessValues) {
  GuestHarness t;
  const u32 block = call_kernel32(t, "GlobalAlloc", {0, 24});
  EXPECT_EQ(call_kernel32(t, "GlobalFree", {block}), 0u);
  EXPECT_EQ(call_kernel32(t, "GlobalFree", {0}), 0u);
  const u32 other = call_kernel32(t, "HeapAlloc", {heap, 0, 24});
  EXPECT_EQ(other, block);
  EXPECT_EQ(call_kernel32(t, "HeapFree", {heap, 0, other}), 1u);
  EXPECT_EQ(call_kernel32(t, "HeapFree", {heap, 0, 0}), 1u);
  EXPECT_EQ(call_kernel32(t, "HeapFree", {heap, 0, other}), 1u);  // twice: ignored
  // If the second free had listed the block again, both of these requests would get the same
  // address and two owners would share it.
  EXPECT_EQ(guest_heap_alloc(t.c, 24), other);
  EXPECT_NE(guest_heap_alloc(t.c, 24), other);
}

TEST(Kernel32Memory, MemoryStatusShowsSixtyFourMebibytes) {
  GuestHarness t;
  put_bytes(t, 0x300000, std::vector<u8>(40, 0xEE));
  EXPECT_EQ(call_kernel32(t, "GlobalMemoryStatus", {0x300000}), 0u);
  // The record's own length, a load of 50 percent, then six amounts of 0x4000000 bytes, which is
  // 64 MiB. The record ends after these 32 bytes, so byte 32 keeps its 0xEE.
  const u32 words[8] = {32, 50, 0x4000000, 0x4000000, 0x4000000, 0x4000000, 0x4000000, 0x4000000};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(rd32(t.c, 0x300000 + 4 * i), words[i]) << i;
  EXPECT_EQ(rd8(t.c, 0x300000 + 32), 0xEEu);

  GuestHarness top;
  // Only 16 of the record's 32 bytes fit here, so nothing is written at all, and the function has
  // no result that could report it.
  EXPECT_EQ(call_kernel32(top, "GlobalMemoryStatus", {0xFFFFFFF0u}), 0u);
  EXPECT_EQ(get_bytes(top, 0xFFFFFFF0u, 16), std::vector<u8>(16, 0));
  EXPECT_TRUE(testing::guard_untouched(top));
}

TEST(Kernel32Memory, VirtualRegionsFollowEachOther) {
  GuestHarness t;
  struct Step {
    u32 address, size, result, next_after;
  };
  // The steps run on one harness, each starting from the address the one before left. Sizes round
  // up to 64 KiB: 1 byte takes 0x10000 and 0x10001 takes 0x20000. A request that names its own
  // address gets that address and leaves the next one where it was.
  const Step steps[] = {
      {0, 1, 0x60000000, 0x60010000},
      {0, 0x20000, 0x60010000, 0x60030000},
      {0, 0, 0x60030000, 0x60030000},                   // nothing asked, nothing taken
      {0x60010000, 0x1000, 0x60010000, 0x60030000},     // committing a reserved region
      {0x00400000, 0x10000, 0x00400000, 0x60030000},
      {0, 0x10001, 0x60030000, 0x60050000},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(call_kernel32(t, "VirtualAlloc", {step.address, step.size, 0x3000, 4}), step.result);
    EXPECT_EQ(t.machine.kernel32.next_virtual_address, step.next_after);
  }
  EXPECT_EQ(t.machine.kernel32.last_error, 0u);
}

TEST(Kernel32Memory, VirtualRegionsNeverReachTheStack) {
  struct Case {
    u32 next, address, size, result, next_after;
  };
  // Regions have to end at or below 0x6FC00000. From 0x60000000, a size of 0x0FC00000 just fits
  // and one byte more is refused. Requests that name an address keep to the same limit, and
  // 0xFFFF0000 + 0x20000 must not pass by wrapping round to 0x10000.
  const Case cases[] = {
      {0x60000000, 0, 0x0FC00000, 0x60000000, 0x6FC00000},  // ends exactly below the stack
      {0x60000000, 0, 0x0FC00001, 0, 0x60000000},
      {0x60000000, 0, 0xFFFFFFFFu, 0, 0x60000000},          // would wrap in 32 bits
      {0x6FC00000, 0, 0, 0, 0x6FC00000},                    // nothing left, not even an empty region
      {0x60000000, 0x6FBF0000, 0x10000, 0x6FBF0000, 0x60000000},
      {0x60000000, 0x6FBF0000, 0x10001, 0, 0x60000000},
      {0x60000000, 0x6FFFFF00, 4, 0, 0x60000000},
      {0x60000000, 0x7FFD0000, 0x1000, 0, 0x60000000},      // nor what lies above it
      {0x60000000, 0xFFFF0000, 0x20000, 0, 0x60000000},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    // Moves the next free address by hand, so that a case can start right at the limit without
    // filling the space first.
    t.machine.kernel32.next_virtual_address = test.next;
    EXPECT_EQ(call_kernel32(t, "VirtualAlloc", {test.address, test.size, 0x1000, 4}), test.result)
        << std::hex << test.address << " " << test.size;
    EXPECT_EQ(t.machine.kernel32.next_virtual_address, test.next_after);
    // The error is set exactly when the answer is 0, and a refused request also leaves the next
    // address unmoved.
    EXPECT_EQ(t.machine.kernel32.last_error != 0, test.result == 0);
  }
}

}  // namespace
}  // namespace recomp
