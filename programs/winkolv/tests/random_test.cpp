/*
 * Runs the random number routines in a GuestHarness and compares their results, registers and
 * trace with known values. A test places seeds and trace variables in guest memory, runs a routine
 * by its address and reads the state back. A draw from the first stream replaces random_seed and
 * writes a 16-byte entry into a 1024-byte ring at random_trace_index, while the second stream has
 * its own seed and leaves the ring alone. The range routines reduce a 16-bit value to bounds
 * passed in BX and CX, both inclusive. The generator's step is also tested directly as a C++
 * function.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core_services/random.h"
#include "function_tables.h"
#include "guest_harness.h"
#include "base/panic.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;
using recomp::testing::GuestHarness;

template <class L>
class Random : public ::testing::Test {
 protected:
  Random() {
    // The release's whole table is installed because routines run into one another:
    // random_between, for example, goes through random_next and random_range.
    for (const recomp::FunctionEntry& e : L::is_dos ? dos_function_table() : windows_function_table())
      t.install(static_cast<u32>(e.address), e.function);
  }
  // The result is AX alone. The other registers stay as the test set them, so routines that take
  // bounds can be run through this too.
  u16 draw(recomp::Routine r) {
    EXPECT_TRUE(t.run(r.address));
    return recomp::ax(t.c);
  }
  u16 seed() { return get(t.c, L::random_seed); }
  u32 ring_index() { return get(t.c, L::random_trace_index); }
  // The bounds may come in either order. The 0xABCD above the value shows whether the upper half
  // of EAX survives.
  u16 range(u16 value, u16 b, u16 c) {
    t.c.eax = 0xABCD0000u | value;
    recomp::set_bx(t.c, b);
    recomp::set_cx(t.c, c);
    EXPECT_TRUE(t.run(L::random_range.address));
    return recomp::ax(t.c);
  }
  GuestHarness t;
};

using Releases = ::testing::Types<Dos, Win>;
TYPED_TEST_SUITE(Random, Releases);

TYPED_TEST(Random, DrawsFollowTheGeneratorFromKnownSeeds) {
  using L = TypeParam;
  struct Case {
    u16 seed;
    std::vector<u16> draws;
  };
  // Seed 0 stays 0. From seed 1 the value doubles up to 0x0200, where the next step gives 0x0680
  // instead of 0x0400 as the feedback sets in.
  const Case cases[] = {
      {0, {0, 0, 0}},
      {1, {0x0002, 0x0004, 0x0008, 0x0010, 0x0020, 0x0040, 0x0080, 0x0100, 0x0200, 0x0680, 0x0b80, 0x1f80, 0x2782,
           0x6180, 0xbb0d, 0xe28c}},
      {12345, {0x5c74, 0xf2e3, 0x2b59, 0x7636, 0x86e3, 0xab56, 0xd638, 0x4eeb, 0xc15f, 0x72a7}},
  };
  for (const Case& k : cases) {
    put(this->t.c, L::random_seed, k.seed);
    for (u16 expected : k.draws) {
      EXPECT_EQ(this->draw(L::random_next), expected) << "from seed " << k.seed;
      // The drawn value is also the new seed, with no separate output step.
      EXPECT_EQ(this->seed(), expected);
    }
  }
}

TEST(RandomStep, CyclesAreThoseOfTheGenerator) {
  // 0 is fixed; 0x696d, 0xa0d7 and 0xc9ba form a cycle of three; every other
  // value lies on a cycle of 16383.
  EXPECT_EQ(random_step(0), 0);
  EXPECT_EQ(random_step(0x696d), 0xa0d7);
  EXPECT_EQ(random_step(0xa0d7), 0xc9ba);
  EXPECT_EQ(random_step(0xc9ba), 0x696d);
  std::vector<bool> seen(65536);
  int long_cycles = 0;
  for (u32 start = 1; start < 65536; ++start) {
    // A value already seen belongs to a cycle that has been counted, so each long cycle is
    // measured once, from its smallest member.
    if (seen[start] || start == 0x696d || start == 0xa0d7 || start == 0xc9ba) continue;
    u32 length = 0;
    u16 v = static_cast<u16>(start);
    do {
      seen[v] = true;
      v = random_step(v);
      // The length limit ends the loop if the step ever led into a cycle that does not contain the
      // start, which would otherwise run forever.
      ++length;
    } while (v != start && length <= 65536);
    EXPECT_EQ(length, 16383u);
    ++long_cycles;
  }
  // 4 x 16383 + 3 + 1 = 65536, so the cycles account for all 16-bit values.
  EXPECT_EQ(long_cycles, 4);
}

TYPED_TEST(Random, RegistersAreAsTheCallersExpect) {
  using L = TypeParam;
  // The nonzero upper half makes it visible in EAX after the draw, so a caller may use only AX as
  // the random number.
  put(this->t.c, L::trace_marker, 0x12340002u);
  put(this->t.c, L::random_seed, 12345);
  this->t.poison_registers();
  const auto before = this->t.c;
  this->draw(L::random_next);
  EXPECT_EQ(this->t.c.eax, 0x12345c74u);  // upper half from trace_marker
  EXPECT_EQ(this->t.c.ecx, before.ecx);
  EXPECT_EQ(this->t.c.edx, before.edx);
  EXPECT_EQ(this->t.c.ebx, before.ebx);
  EXPECT_EQ(this->t.c.esi, before.esi);
  EXPECT_EQ(this->t.c.edi, before.edi);
  EXPECT_EQ(this->t.c.ebp, before.ebp);
  EXPECT_EQ(this->t.c.esp, recomp::testing::initial_stack_pointer);
}

TYPED_TEST(Random, CallEntryRecordsTheDrawAndItsCaller) {
  using L = TypeParam;
  put(this->t.c, L::current_tick, 77);
  // This flag shows up as bit 31 of the entry's tick, which is why 77 is read back with 0x80000000
  // set.
  wr8(this->t.c, L::side_flag_bytes, 1);
  wr32(this->t.c, L::side_unit_counts, 0x04030201u);
  put(this->t.c, L::trace_marker, 2);
  put(this->t.c, L::random_trace_index, 32);
  put(this->t.c, L::random_seed, 1);
  this->draw(L::random_next);
  const u32 entry = L::random_trace_ring + 32;
  EXPECT_EQ(rd32(this->t.c, entry), 77u | 0x80000000u);
  // The caller is stored as an offset from the main routine's entry, not as an absolute address.
  EXPECT_EQ(rd32(this->t.c, entry + 4), recomp::testing::sentinel_return_address - L::main_routine_entry);
  EXPECT_EQ(rd32(this->t.c, entry + 8), 0x04030201u);
  EXPECT_EQ(rd32(this->t.c, entry + 12), 2u);
  EXPECT_EQ(this->ring_index(), 48u);
}

TYPED_TEST(Random, RecordingTheEventLogAddsTheValueToTheRing) {
  using L = TypeParam;
  put(this->t.c, L::random_seed, 1);
  put(this->t.c, L::event_log_state, 1);
  this->draw(L::random_next);
  // 16 bytes of entry plus 2 for the drawn value. In state 2 the value is left out, so the next
  // draw adds just 16 and gives 34.
  EXPECT_EQ(this->ring_index(), 18u);
  EXPECT_EQ(rd16(this->t.c, L::random_trace_ring + 16), 2);
  put(this->t.c, L::event_log_state, 2);
  this->draw(L::random_next);
  EXPECT_EQ(this->ring_index(), 34u);
  // The second stream's draw leaves no value and no index change.
  put(this->t.c, L::event_log_state, 1);
  this->draw(L::random_second_stream);
  EXPECT_EQ(this->ring_index(), 34u);
}

TYPED_TEST(Random, RingIndexWrapsAndEntriesStayInsideTheRing) {
  using L = TypeParam;
  put(this->t.c, L::random_trace_index, 1008);
  this->draw(L::random_next);
  EXPECT_EQ(this->ring_index(), 0u);
  // An entry starting at 1018 continues at the ring's start; the bytes behind
  // the ring stay untouched.
  wr32(this->t.c, L::random_trace_ring + 1024, 0x5a5a5a5au);
  put(this->t.c, L::trace_marker, 0xAABBCCDDu);
  // The entry's second dword starts at 1022 and would reach two bytes behind the ring if it did
  // not wrap. The index ends at 1034 - 1024 = 10.
  put(this->t.c, L::random_trace_index, 1018);
  this->draw(L::random_next);
  EXPECT_EQ(rd32(this->t.c, L::random_trace_ring + 1024), 0x5a5a5a5au);
  EXPECT_EQ(rd32(this->t.c, L::random_trace_ring + 6), 0xAABBCCDDu);  // +12 of the entry wrapped to offset 6
  EXPECT_EQ(this->ring_index(), (1018u + 16) & 1023);
}

TYPED_TEST(Random, SecondStreamLeavesTheFirstAlone) {
  using L = TypeParam;
  put(this->t.c, L::random_seed, 12345);
  put(this->t.c, L::random_second_seed, 1);
  put(this->t.c, L::random_side_draw, 1);
  put(this->t.c, L::random_trace_index, 48);
  // This pattern lies where the next entry would go, so a recorded draw would overwrite it.
  wr32(this->t.c, L::random_trace_ring + 48, 0xCAFEF00Du);
  this->t.c.edi = 0x0BADCAFE;
  EXPECT_EQ(this->draw(L::random_second_stream), 2);
  EXPECT_EQ(get(this->t.c, L::random_second_seed), 2);
  EXPECT_EQ(this->seed(), 12345);
  EXPECT_EQ(this->ring_index(), 48u);
  EXPECT_EQ(get(this->t.c, L::random_side_draw), 0);  // cleared, not restored
  EXPECT_EQ(rd32(this->t.c, L::random_trace_ring + 48), 0xCAFEF00Du);
  EXPECT_EQ(this->t.c.edi, 0x0BADCAFEu);
}

TYPED_TEST(Random, RangeReducesADrawnValue) {
  struct Case {
    u16 value, b, c, result;
  };
  // The step is 65535 / (high - low + 1) + 1 and the result is low + value / step. For 0..15 the
  // step is 4096, so 4095 gives 0 and 4096 gives 1. For 0..999 it is 66, and 65535 / 66 = 992, so
  // 993 to 999 can't be drawn.
  const Case cases[] = {
      {0, 3, 10, 3},        {0xFFFF, 0, 9, 9},   {0x1234, 10, 3, 3},   {0x8000, 5, 7, 6}, {0xFFFF, 5, 7, 7},
      {0, 0, 15, 0},        {4095, 0, 15, 0},    {4096, 0, 15, 1},     {65535, 0, 15, 15}, {65535, 15, 0, 15},
      {65535, 10, 12, 12},  {65535, 0, 999, 992},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(this->range(k.value, k.b, k.c), k.result) << k.value << " in " << k.b << ".." << k.c;
    EXPECT_EQ(this->t.c.eax >> 16, 0xABCDu);  // upper half as on entry
  }
  // Reversed bounds are swapped, so BX ends as 10; EDX keeps the remainder of the last division,
  // here 21843.
  this->range(65535, 12, 10);
  EXPECT_EQ(recomp::bx(this->t.c), 10);     // the lower bound
  EXPECT_EQ(recomp::cx(this->t.c), 21846);  // the step
  EXPECT_EQ(this->t.c.edx, 65535u % 21846u);
}

// In 16 bits equal bounds make the step 65535 + 1 = 0, and 0..0xFFFF makes the count of values 0.
// Either way a division by zero follows, so callers must avoid both.
TYPED_TEST(Random, RangeWithEqualBoundsStopsAsADivisionByZero) {
  EXPECT_THROW(this->range(5, 7, 7), recomp::Panic);
  EXPECT_THROW(this->range(5, 0, 0xFFFF), recomp::Panic);
}

TYPED_TEST(Random, BetweenDrawsThenReduces) {
  using L = TypeParam;
  put(this->t.c, L::random_seed, 12345);
  recomp::set_bx(this->t.c, 0);
  recomp::set_cx(this->t.c, 9);
  this->draw(L::random_between);
  // Ten values give the step 65535 / 10 + 1 = 6554, and 23668 / 6554 = 3.
  EXPECT_EQ(recomp::ax(this->t.c), 0x5c74 / 6554);
  // Its call of random_next returns to random_range's entry.
  EXPECT_EQ(rd32(this->t.c, L::random_trace_ring + 4), L::random_range.address - L::main_routine_entry);
}

TYPED_TEST(Random, RangeOfTheSecondStreamIsZeroExtended) {
  using L = TypeParam;
  put(this->t.c, L::random_second_seed, 12345);
  // The marker's upper half would show in EAX if the result were not zero-extended. The step for
  // 101 values is 649, so the result is 100 + 23668 / 649 = 136.
  put(this->t.c, L::trace_marker, 0xFFFF0000u);
  recomp::set_bx(this->t.c, 100);
  recomp::set_cx(this->t.c, 200);
  this->draw(L::random_range_second_stream);
  EXPECT_EQ(this->t.c.eax, 100u + 0x5c74u / (0xFFFFu / 101 + 1));
  EXPECT_EQ(get(this->t.c, L::random_second_seed), 0x5c74);
}

TEST(RandomDos, ObjectTraceEntryKeepsEverything) {
  GuestHarness t;
  t.install(Dos::write_object_trace_entry.address, &write_object_trace_entry);
  put(t.c, Dos::current_tick, 5);
  wr8(t.c, Dos::side_flag_bytes, 1);  // not recorded here
  put(t.c, Dos::trace_marker, 9);
  put(t.c, Dos::random_trace_index, 16);
  t.poison_registers();
  // An object record is 184 bytes, and the entry holds the object's offset in the table, 552 for
  // record 3, where a draw's entry holds the unit counts.
  t.c.ebp = Dos::object_table + 184 * 3;
  // The carry is set beforehand because the routine must preserve it along with the registers.
  t.c.cf = 1;
  const auto before = t.c;
  ASSERT_TRUE(t.run(Dos::write_object_trace_entry.address));
  const u32 entry = Dos::random_trace_ring + 16;
  EXPECT_EQ(rd32(t.c, entry), 5u);
  EXPECT_EQ(rd32(t.c, entry + 4), recomp::testing::sentinel_return_address - Dos::main_routine_entry);
  EXPECT_EQ(rd32(t.c, entry + 8), 184u * 3);
  EXPECT_EQ(rd32(t.c, entry + 12), 9u);
  EXPECT_EQ(get(t.c, Dos::random_trace_index), 32u);
  EXPECT_EQ(t.c.eax, before.eax);
  EXPECT_EQ(t.c.edi, before.edi);
  EXPECT_EQ(t.c.cf, 1);
}

}  // namespace
}  // namespace kolv
