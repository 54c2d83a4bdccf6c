// Locked memory over DPMI, the allocation hooks and DOS memory blocks.
#include <vector>

#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

// Runs the locking and allocation routines over the fixture's interrupt service and reads back the
// DPMI requests it recorded. A lock or unlock request carries the address in BX:CX and the size in
// SI:DI, which start() and size() join again from the latest request. Routines with stack
// arguments go through run_with, those with register arguments through run. Setting refuse makes
// the requests fail, which shows what a routine returns without a lock.
class LockedMemoryDosTest : public DosPlatformLayerTest {
 protected:
  LockedMemoryDosTest() { serve_library_interrupts(); }

  // Runs a stack-argument routine; the caller removes the arguments.
  void run_with(recomp::Routine r, std::initializer_list<u32> arguments) {
    recomp::push_arguments(t.c, arguments);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(t.run(r.address));
    t.c.esp += 4 * static_cast<u32>(arguments.size());
    // Fails if the routine removed its arguments itself or left something on the stack.
    EXPECT_EQ(t.c.esp, initial_stack_pointer);
  }
  // The start and size of the last lock or unlock request.
  u32 start() const { return requests.back().ebx << 16 | requests.back().ecx; }
  // Needs at least one recorded request, since back() on an empty vector is undefined.
  u32 size() const { return requests.back().esi << 16 | requests.back().edi; }
};

TEST_F(LockedMemoryDosTest, RangesIncludeBothBoundsInEitherOrder) {
  struct Case {
    u32 a, b, start, size;
  };
  // The size is the higher bound minus the lower plus one: 10AD4AAh - 10AB3A4h + 1 = 2107h. The
  // last case is the largest size that fits in 32 bits.
  const Case cases[] = {
      {0x10ab3a4, 0x10ad4aa, 0x10ab3a4, 0x2107},
      {0x10ad4aa, 0x10ab3a4, 0x10ab3a4, 0x2107},
      {0x123456, 0x123456, 0x123456, 1},
      {0, 0xFFFFFFFE, 0, 0xFFFFFFFF},
  };
  for (const Case& k : cases) {
    run_with(Dos::lock_linear_range, {k.a, k.b});
    EXPECT_EQ(t.c.eax, 1u);
    EXPECT_EQ(requests.back().vector, 0x31u);
    EXPECT_EQ(requests.back().eax & 0xFFFF, 0x0600u);
    EXPECT_EQ(start(), k.start) << std::hex << k.a << " " << k.b;
    EXPECT_EQ(size(), k.size) << std::hex << k.a << " " << k.b;
    run_with(Dos::unlock_linear_range, {k.a, k.b});
    EXPECT_EQ(requests.back().eax & 0xFFFF, 0x0601u);
    EXPECT_EQ(start(), k.start);
    EXPECT_EQ(size(), k.size);
  }
}

TEST_F(LockedMemoryDosTest, RefusedRequestsGiveZero) {
  refuse = true;
  run_with(Dos::lock_linear_range, {0x1000, 0x2000});
  EXPECT_EQ(t.c.eax, 0u);
  t.c.eax = 0x1000, t.c.edx = 0x100;
  run(Dos::lock_memory_block);
  EXPECT_EQ(t.c.eax, 0u);
}

TEST_F(LockedMemoryDosTest, SizedEntriesAskForOneByteMore) {
  struct Case {
    u32 start, size, locked_start, locked_size;
  };
  // The bounds are start and start + size, both included, so a size of 0 still locks one byte. In
  // the last case FFFFFFF0h + 20h wraps to 10h, and from 10h to FFFFFFF0h are FFFFFFE1h bytes.
  const Case cases[] = {
      {0x200000, 0, 0x200000, 1},
      {0x200000, 4095, 0x200000, 4096},
      // The sum wraps; the bounds are then taken the other way round.
      {0xFFFFFFF0, 0x20, 0x10, 0xFFFFFFE1},
  };
  for (const Case& k : cases) {
    run_with(Dos::call_dpmi_entry_one, {k.start, k.size});
    EXPECT_EQ(t.c.eax, 1u);
    EXPECT_EQ(requests.back().eax & 0xFFFF, 0x0600u);
    EXPECT_EQ(start(), k.locked_start) << std::hex << k.start;
    EXPECT_EQ(size(), k.locked_size) << std::hex << k.start;
    run_with(Dos::call_dpmi_entry_two, {k.start, k.size});
    EXPECT_EQ(requests.back().eax & 0xFFFF, 0x0601u);
    EXPECT_EQ(size(), k.locked_size);
  }
}

TEST_F(LockedMemoryDosTest, RegisterWrappersKeepTheirRegisters) {
  for (const recomp::Routine r : {Dos::lock_memory_block, Dos::unlock_memory_block}) {
    t.c.eax = 0x300000, t.c.edx = 0x1000;
    t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.esi = 0x50, t.c.edi = 0xD1, t.c.ebp = 0xB9;
    run(r);
    EXPECT_EQ(t.c.eax, 1u);
    EXPECT_EQ(start(), 0x300000u);
    EXPECT_EQ(size(), 0x1001u);
    EXPECT_EQ(t.c.ebx, 0xB0u);
    EXPECT_EQ(t.c.ecx, 0xC0u);
    EXPECT_EQ(t.c.esi, 0x50u);
    EXPECT_EQ(t.c.edi, 0xD1u);
    EXPECT_EQ(t.c.ebp, 0xB9u);
  }
  // One request per pass, in the order of the loop: the lock first, then the unlock.
  EXPECT_EQ(requests[0].eax & 0xFFFF, 0x0600u);
  EXPECT_EQ(requests[1].eax & 0xFFFF, 0x0601u);
}

TEST_F(LockedMemoryDosTest, AllocationHook) {
  constexpr u32 hook = 0x1013f00, release = 0x1013f40, block_address = 0x400000;
  put(t.c, Dos::allocation_hook, 0x1013e80);
  run_with(Dos::set_allocation_hook, {hook});
  // Setting a hook returns the one it replaces.
  EXPECT_EQ(t.c.eax, 0x1013e80u);
  EXPECT_EQ(get(t.c, Dos::allocation_hook), hook);
  put(t.c, Dos::release_hook, release);

  u32 handed_out = 0;
  // The hook returns whatever handed_out holds at the time of the call, so the test can go from no
  // memory to a block without a new stub. ECX isn't kept, so the caller can't rely on it.
  t.stub(hook, {.body = [&handed_out](CpuState& c) { c.eax = handed_out; }, .kept = kept::all & ~kept::eax & ~kept::ecx});
  t.stub(release);
  // No memory: no lock.
  run_with(Dos::allocate_locked_block, {0x800});
  EXPECT_EQ(t.c.eax, 0u);
  EXPECT_TRUE(requests.empty());
  const auto asked = calls_of({hook});
  ASSERT_EQ(asked.size(), 1u);
  // The hook gets the byte count in both EAX and EDX.
  EXPECT_EQ(asked[0].eax, 0x800u);
  EXPECT_EQ(asked[0].edx, 0x800u);
  // A block, locked over count + 1 bytes even when the lock fails.
  handed_out = block_address;
  refuse = true;
  run_with(Dos::allocate_locked_block, {0x800});
  // The block is returned although its lock was refused, so a nonzero result doesn't prove that
  // the memory is locked.
  EXPECT_EQ(t.c.eax, block_address);
  EXPECT_EQ(start(), block_address);
  EXPECT_EQ(size(), 0x801u);
  refuse = false;

  // Freeing 0 neither unlocks nor releases.
  t.forget_calls();
  requests.clear();
  run_with(Dos::free_locked_block, {0, 0x800});
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(t.calls().empty());
  run_with(Dos::free_locked_block, {block_address, 0x800});
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].eax & 0xFFFF, 0x0601u);
  const auto released = calls_of({release});
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0].eax, block_address);
}

TEST_F(LockedMemoryDosTest, DosMemoryBlocks) {
  constexpr u32 linear = 0x1200000, real_pointer = 0x1200004, selector = 0x1200008;
  // A fill pattern, so that results written by a failed allocation would show.
  for (u32 a : {linear, real_pointer, selector}) wr32(t.c, a, 0xEEEEEEEE);
  // More than there is below A0000h: nothing written, nothing locked.
  run_with(Dos::allocate_dos_memory_block_dos, {0xA000, linear, real_pointer, selector});
  EXPECT_EQ(t.c.eax, 0u);
  // The size is in paragraphs: A000h x 16 = A0000h bytes, all the memory below that address. The
  // single request is the allocation; no lock follows it.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].eax, 0x0100u);
  EXPECT_EQ(requests[0].ebx, 0xA000u);
  for (u32 a : {linear, real_pointer, selector}) EXPECT_EQ(rd32(t.c, a), 0xEEEEEEEEu);

  run_with(Dos::allocate_dos_memory_block_dos, {0x10, linear, real_pointer, selector});
  EXPECT_EQ(t.c.eax, 1u);
  const u32 address = rd32(t.c, linear);
  EXPECT_GE(address, 0x10000u);
  // The real-mode pointer has the segment in the high word and offset 0: an address of 12340h
  // would give 12340000h.
  EXPECT_EQ(rd32(t.c, real_pointer), (address >> 4) << 16);
  EXPECT_NE(rd32(t.c, selector), 0u);
  EXPECT_LT(rd32(t.c, selector), 0x10000u);
  // Exactly paragraphs x 16 bytes locked.
  EXPECT_EQ(requests.back().eax & 0xFFFF, 0x0600u);
  EXPECT_EQ(start(), address);
  EXPECT_EQ(size(), 0x100u);

  // The upper half of the selector argument is filled with other bits. They must not reach EDX,
  // which has to hold the selector alone.
  run_with(Dos::free_dos_memory_block_dos, {address, rd32(t.c, real_pointer), 0xABCD0000u | rd32(t.c, selector)});
  EXPECT_EQ(requests.back().eax, 0x0101u);
  EXPECT_EQ(requests.back().edx, rd32(t.c, selector));
}

}  // namespace
}  // namespace kolv::testing
