/*
 * Checks how guest memory is read ahead one byte per page, and in which order the working ranges
 * are handed over. The first two tests run the real touch_pages on chosen ranges and compare the
 * registers it leaves. The others replace it with a recording stub and run touch_working_memory,
 * so they see just the start, count and deadline of each call. The carry flag links the two
 * routines: touch_pages sets it when the deadline has passed, and the caller then gives up the
 * remaining ranges.
 */
#include <set>
#include <vector>

#include "svga_driver_fixture.h"

namespace kolv {
namespace {

class SvgaPageTouch : public SvgaDriverHarness {
 public:
  // The start addresses and counts of the touch_pages calls.
  std::vector<std::pair<u32, u32>> ranges;
  // EDI is the start, ECX the byte count, ESI the address of a flag byte and AL the deadline. Of
  // EBX and EDX only the low bytes may change, since they receive the bytes that were read.
  void run_pages(u32 start, u32 count, u8 deadline) {
    t.poison_registers();
    t.c.edi = start;
    t.c.ecx = count;
    t.c.esi = L::high_resolution_flag.address;
    t.c.eax = 0x12345600u | deadline;
    const CpuState before = t.c;
    run(L::touch_pages);
    EXPECT_EQ(t.c.eax, before.eax);
    EXPECT_EQ(t.c.esi, before.esi);
    EXPECT_EQ(t.c.ebp, before.ebp);
    EXPECT_EQ(t.c.ebx & 0xFFFFFF00u, before.ebx & 0xFFFFFF00u);
    EXPECT_EQ(t.c.edx & 0xFFFFFF00u, before.edx & 0xFFFFFF00u);
  }
  void stub_pages(bool stop_at_third = false) {
    // The stub promises to keep only EAX, ESI and EBP, so the caller may set the deadline and flag
    // address once but must load EDI and ECX for each range.
    stub(L::touch_pages, keeping(kept::eax | kept::esi | kept::ebp, [this, stop_at_third](CpuState& c) {
           const recomp::testing::StubCall& call = t.calls().back();
           EXPECT_EQ(call.esi, L::high_resolution_flag.address);
           EXPECT_EQ(call.eax & 0xFF, 7u);
           ranges.emplace_back(call.edi, call.ecx);
           c.cf = stop_at_third && ranges.size() == 3 ? 1 : 0;
         }));
  }
  void set_region(u32 record, u32 size, u32 address) {
    set_dword(L::MemoryRegionTable + 8 * record, size);
    set_dword(L::MemoryRegionTable + 8 * record + 4, address);
  }
};

TEST_F(SvgaPageTouch, ReadsOnePagePer4KiBUpTo256) {
  // The page count is count / 4096 + 1, capped at 256: 4095 gives 1, 4096 gives 2, and 1048576
  // would give 257 but stops at 256. Even a count of 0 reads one page.
  for (const auto& [count, pages] : {std::pair{0u, 1u}, std::pair{4095u, 1u}, std::pair{4096u, 2u},
                                     std::pair{1048575u, 256u}, std::pair{1048576u, 256u}, std::pair{0xFFFFFFFFu, 256u}}) {
    SCOPED_TRACE(count);
    const u32 start = 0x400000;
    // Marks the first byte of the last page expected, so BL shows that the walk really ended
    // there.
    set_byte(start + (pages - 1) * 4096, 0x5C);
    set_byte(L::high_resolution_flag.address, 0x3A);
    run_pages(start, count, 0);
    EXPECT_EQ(t.c.cf, 0);
    EXPECT_EQ(t.c.edi, start + pages * 4096);
    // ECX falls by one per page and wraps to FFFFFFFFh when the count runs out: for 4096 it is 1 -
    // 2. When the cap ends the walk it holds what is left, 0 for 1048576.
    EXPECT_EQ(t.c.ecx, (count >> 12) - pages);
    EXPECT_EQ(t.c.ebx & 0xFF, 0x5Cu);
    EXPECT_EQ(t.c.edx & 0xFF, 0x3Au);
  }
}

TEST_F(SvgaPageTouch, StopsAtTheDeadlineOnlyWhileIdleWorkRuns) {
  recomp::put(t.c, L::frame_tick_count, 6);
  recomp::put(t.c, L::idle_work_flag, 1);
  // Tick 6 is past deadline 5, so the walk stops after one page with one of the two steps still in
  // ECX.
  run_pages(0x400000, 8192, 5);
  EXPECT_EQ(t.c.cf, 1);
  EXPECT_EQ(t.c.ecx, 1u);
  EXPECT_EQ(t.c.edi, 0x401000u);
  run_pages(0x400000, 4095, 5);  // the count runs out before the first check
  EXPECT_EQ(t.c.cf, 0);
  run_pages(0x400000, 8192, 6);  // equal: no stop, three pages
  EXPECT_EQ(t.c.cf, 0);
  EXPECT_EQ(t.c.edi, 0x403000u);
  run_pages(0x400000, 0x200000, 6);  // the step limit, then one more check
  EXPECT_EQ(t.c.cf, 0);
  recomp::put(t.c, L::frame_tick_count, 7);
  recomp::put(t.c, L::idle_work_flag, 0);
  // Tick 7 is past the deadline, but with the idle flag clear it is not enforced.
  run_pages(0x400000, 8192, 5);
  EXPECT_EQ(t.c.cf, 0);
}

TEST_F(SvgaPageTouch, TouchesTheRangesInOrderAndKeepsRegisters) {
  stub_pages();
  set_dword(L::link_range_a_address.address, 0x500000);
  set_dword(L::link_range_b_address.address, 0x600000);
  recomp::put(t.c, L::link_range_size, 0x3000u);
  set_region(0, 221776, 0x20000);
  set_region(1, 0x10000, 0x700000);
  set_region(2, 0, 0x90000);
  recomp::put(t.c, L::startup_stack_pointer, 0x1200000u);
  recomp::put(t.c, L::startup_stack_selector, 0x2B);
  recomp::put(t.c, L::startup_data_selector, 0x2B);
  t.poison_registers();
  t.c.eax = 0x11110007;
  const CpuState before = t.c;
  run(L::touch_working_memory);
  expect_registers_kept(before);
  EXPECT_EQ(ranges, (std::vector<std::pair<u32, u32>>{{0x500000, 0x3000},
                                                      {0x600000, 0x3000},
                                                      {0x20000, 221776},
                                                      {0x700000, 0x10000},
                                                      {0x90000, 0},
                                                      {L::main_routine_entry, 0x1200000 - L::main_routine_entry}}));
}

TEST_F(SvgaPageTouch, SkipsEmptyRangesAndTheImageWhenItCannot) {
  stub_pages();
  recomp::put(t.c, L::startup_stack_selector, 0x2B);
  recomp::put(t.c, L::startup_data_selector, 0x2B);
  // The third region is passed on even with size 0, while the link ranges and the first two
  // regions are skipped when empty.
  set_region(2, 0, 0x90000);
  struct Case {
    u32 stack_pointer;
    u16 data_selector;
    bool image;
    u32 count;
  };
  // A stack pointer of 0 still touches the image, with count 0. One just below the entry point
  // skips it, as does a data selector that differs from the stack's.
  for (const Case& k : {Case{0, 0x2B, true, 0}, Case{L::main_routine_entry - 1, 0x2B, false, 0},
                        Case{0x1100000, 0x33, false, 0}}) {
    SCOPED_TRACE(k.stack_pointer);
    ranges.clear();
    recomp::put(t.c, L::startup_stack_pointer, k.stack_pointer);
    recomp::put(t.c, L::startup_data_selector, k.data_selector);
    t.poison_registers();
    t.c.eax = 7;
    const CpuState before = t.c;
    run(L::touch_working_memory);
    expect_registers_kept(before);
    std::vector<std::pair<u32, u32>> expected{{0x90000, 0}};
    if (k.image) expected.emplace_back(L::main_routine_entry, k.count);
    EXPECT_EQ(ranges, expected);
  }
}

TEST_F(SvgaPageTouch, ADeadlineStopLeavesTheRestUnread) {
  stub_pages(true);
  // Nonzero, so both link ranges are touched and region 0 becomes the third call, the one that
  // reports the stop. Region 1 must then not be reached.
  recomp::put(t.c, L::link_range_size, 0x3000u);
  set_region(0, 0x1000, 0x20000);
  set_region(1, 0x1000, 0x30000);
  t.c.eax = 7;
  t.poison_registers();
  t.c.eax = 7;
  const CpuState before = t.c;
  run(L::touch_working_memory);
  expect_registers_kept(before);
  EXPECT_EQ(ranges.size(), 3u);
}

}  // namespace
}  // namespace kolv
