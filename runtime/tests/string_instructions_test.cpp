#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "cpu/instructions.h"
#include "guest_harness.h"
#include "panic_message.h"

namespace recomp {
namespace {

using testing::GuestHarness;
using testing::panic_message;

void put_bytes(CpuState& c, u32 at, std::initializer_list<u8> bytes) {
  for (u8 b : bytes) wr8(c, at++, b);
}

struct Registers {
  u32 eax, ecx, esi, edi;
  bool operator==(const Registers&) const = default;
};
Registers registers(const CpuState& c) { return {c.eax, c.ecx, c.esi, c.edi}; }

TEST(Strings, RepeatWithZeroCountDoesNothing) {
  GuestHarness t;
  CpuState& c = t.c;
  put_bytes(c, 0x1000, {1, 2, 3, 4});
  c.esi = 0x1000, c.edi = 0x2000, c.ecx = 0, c.eax = 0x61;
  c.zf = 1, c.cf = 1, c.last_result = 0x33;
  const Registers before = registers(c);
  for (unsigned width : {1u, 2u, 4u}) {
    move_string(c, width, 1);
    store_string(c, width, 1);
    load_string(c, width, 1);
    for (unsigned repeat : {1u, 2u}) {
      scan_string(c, width, repeat);
      compare_strings(c, width, repeat);
    }
  }
  EXPECT_EQ(registers(c), before);
  EXPECT_EQ(rd32(c, 0x2000), 0u);
  EXPECT_EQ(c.zf + c.cf, 2);
  EXPECT_EQ(c.last_result, 0x33);
}

TEST(Strings, StepFollowsDirectionAndWidth) {
  struct Case {
    unsigned width;
    u8 df;
    unsigned repeat;
    u32 count;
    i32 step;  // per element
  };
  for (const Case& k : {Case{1, 0, 0, 0, 1}, Case{2, 0, 0, 0, 2}, Case{4, 0, 0, 0, 4}, Case{4, 1, 0, 0, -4},
                        Case{2, 1, 1, 3, -2}, Case{4, 1, 1, 5, -4}, Case{1, 1, 1, 7, -1}, Case{4, 0, 1, 5, 4}}) {
    GuestHarness t;
    CpuState& c = t.c;
    c.df = k.df;
    const u32 elements = k.repeat ? k.count : 1;
    for (auto run : {move_string, store_string, load_string}) {
      c.esi = 0x10000, c.edi = 0x20000, c.ecx = k.count;
      run(c, k.width, k.repeat);
      const u32 moved = static_cast<u32>(k.step * static_cast<i32>(elements));
      EXPECT_EQ(c.edi, run == load_string ? 0x20000u : 0x20000u + moved) << k.width << " df " << int{k.df};
      EXPECT_EQ(c.esi, run == store_string ? 0x10000u : 0x10000u + moved) << k.width << " df " << int{k.df};
      EXPECT_EQ(c.ecx, k.repeat ? 0u : k.count);
    }
  }
}

TEST(Strings, DescendingMoveAndStoreWriteElementsDownward) {
  GuestHarness t;
  CpuState& c = t.c;
  c.df = 1;
  for (u32 i = 0; i < 16; ++i) wr8(c, 0x1000 + i, 0x10 + i);
  c.esi = 0x100C, c.edi = 0x200C, c.ecx = 3;
  move_string(c, 4, 1);
  EXPECT_EQ(rd32(c, 0x2000), 0u);
  EXPECT_EQ(rd32(c, 0x2004), 0x17161514u);
  EXPECT_EQ(rd32(c, 0x200C), 0x1F1E1D1Cu);
  EXPECT_EQ(rd32(c, 0x2010), 0u);
  c.eax = 0xAABBCCDD, c.edi = 0x3004, c.ecx = 2;
  store_string(c, 2, 1);
  EXPECT_EQ(rd32(c, 0x3000), 0xCCDD0000u);
  EXPECT_EQ(rd32(c, 0x3004), 0xCCDDu);
  EXPECT_EQ(c.edi, 0x3000u);
}

TEST(Strings, SegmentBasesAddToTheIndexRegisters) {
  GuestHarness t;
  CpuState& c = t.c;
  c.segment_bases[seg_ds] = 0x100000;
  c.segment_bases[seg_es] = 0x200000;
  put_bytes(c, 0x100010, {'k', 'o', 'l', 'v'});
  c.esi = 0x10, c.edi = 0x20, c.ecx = 4;
  move_string(c, 1, 1);
  EXPECT_EQ(rd32(c, 0x200020), rd32(c, 0x100010));
  c.esi = 0x10, c.edi = 0x20, c.ecx = 4;
  compare_strings(c, 1, 1);
  EXPECT_EQ(c.zf, 1);
  EXPECT_EQ(c.ecx, 0u);
  c.edi = 0x20, c.ecx = 4, c.eax = 'l';
  scan_string(c, 1, 2);
  EXPECT_EQ(c.edi, 0x23u);
}

TEST(Strings, LoadKeepsTheRestOfEax) {
  GuestHarness t;
  CpuState& c = t.c;
  put_bytes(c, 0x1000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88});
  c.eax = 0xDEADBEEF, c.esi = 0x1000;
  load_string(c, 1, 0);
  EXPECT_EQ(c.eax, 0xDEADBE11u);
  load_string(c, 2, 0);
  EXPECT_EQ(c.eax, 0xDEAD3322u);
  c.esi = 0x1000, c.ecx = 2;
  load_string(c, 4, 1);  // REP LODS leaves the last value
  EXPECT_EQ(c.eax, 0x88776655u);
  EXPECT_EQ(c.esi, 0x1008u);
}

TEST(Strings, RepneScanStopsAtTheFirstMatch) {
  GuestHarness t;
  CpuState& c = t.c;
  put_bytes(c, 0x5000, {0x61, 0x62, 0x63, 0x00, 0x00});
  c.eax = 0x12345600, c.edi = 0x5000, c.ecx = 10;
  scan_string(c, 1, 2);
  EXPECT_EQ(c.zf, 1);
  EXPECT_EQ(c.ecx, 6u);
  EXPECT_EQ(c.edi, 0x5004u);

  // Running out of count without a match leaves ZF clear.
  c.edi = 0x5000, c.ecx = 3;
  scan_string(c, 1, 2);
  EXPECT_EQ(c.zf, 0);
  EXPECT_EQ(c.ecx, 0u);
  EXPECT_EQ(c.edi, 0x5003u);
}

TEST(Strings, RepeScanStopsAtTheFirstDifference) {
  GuestHarness t;
  CpuState& c = t.c;
  put_bytes(c, 0x5000, {' ', 0, ' ', 0, 'x', 0, ' ', 0});
  c.eax = ' ', c.edi = 0x5000, c.ecx = 4;
  scan_string(c, 2, 1);
  EXPECT_EQ(c.zf, 0);
  EXPECT_EQ(c.cf, 1);  // ' ' < 'x'
  EXPECT_EQ(c.ecx, 1u);
  EXPECT_EQ(c.edi, 0x5006u);
}

TEST(Strings, CompareStopConditions) {
  GuestHarness t;
  CpuState& c = t.c;
  put_bytes(c, 0x1000, {'a', 'b', 'c', 'X', 'e'});
  put_bytes(c, 0x2000, {'a', 'b', 'c', 'Y', 'e'});
  struct Case {
    u32 count;
    unsigned repeat;
    u32 want_ecx, advanced;
    u8 zf, cf;
  };
  // REPE over equal 3-byte strings; REPE into the difference; REPNE stops
  // at once on the first equal pair; REPNE from the difference to the next
  // equal pair.
  const Case cases[] = {{3, 1, 0, 3, 1, 0}, {10, 1, 6, 4, 0, 1}, {10, 2, 9, 1, 1, 0}};
  for (const Case& k : cases) {
    c.esi = 0x1000, c.edi = 0x2000, c.ecx = k.count;
    compare_strings(c, 1, k.repeat);
    EXPECT_EQ(c.ecx, k.want_ecx) << k.count << " " << k.repeat;
    EXPECT_EQ(c.esi, 0x1000 + k.advanced);
    EXPECT_EQ(c.edi, 0x2000 + k.advanced);
    EXPECT_EQ(c.zf, k.zf);
    EXPECT_EQ(c.cf, k.cf);
  }
  c.esi = 0x1003, c.edi = 0x2003, c.ecx = 10;
  compare_strings(c, 1, 2);
  EXPECT_EQ(c.ecx, 8u);
  EXPECT_EQ(c.zf, 1);
  // Descending.
  c.df = 1, c.esi = 0x1004, c.edi = 0x2004, c.ecx = 10;
  compare_strings(c, 1, 1);
  EXPECT_EQ(c.ecx, 8u);
  EXPECT_EQ(c.esi, 0x1002u);
  EXPECT_EQ(c.zf, 0);
  EXPECT_EQ(c.cf, 1);
}

TEST(Strings, ComparisonFlagsAreThoseOfTheSubtraction) {
  struct Case {
    unsigned width;
    u32 accumulator, memory;
    u8 cf, zf, sf, of, low_byte;
  };
  const Case cases[] = {
      {1, 0xABCDEF05, 0x05, 0, 1, 0, 0, 0x00},          // upper bits of EAX ignored
      {1, 0x80, 0x01, 0, 0, 0, 1, 0x7F},                // -128 - 1 overflows
      {1, 0x00, 0x01, 1, 0, 1, 0, 0xFF},                // borrow
      {1, 0x7F, 0xFF, 1, 0, 1, 1, 0x80},                // 127 - (-1) overflows
      {2, 0x8000, 0x0001, 0, 0, 0, 1, 0xFF},
      {2, 0x0100, 0x0001, 0, 0, 0, 0, 0xFF},
      {4, 0x7FFFFFFF, 0xFFFFFFFF, 1, 0, 1, 1, 0x00},
      {4, 0x80000000, 0x80000000, 0, 1, 0, 0, 0x00},
      {4, 0xFFFFFFFF, 0x00000001, 0, 0, 1, 0, 0xFE},
  };
  for (const Case& k : cases) {
    GuestHarness t;
    CpuState& c = t.c;
    c.eax = k.accumulator;
    c.edi = 0x3000;
    write_guest_memory(c, 0x3000, k.width, k.memory);
    scan_string(c, k.width, 0);
    EXPECT_EQ(c.cf, k.cf) << k.width << " " << std::hex << k.accumulator << " - " << k.memory;
    EXPECT_EQ(c.zf, k.zf) << k.width << " " << std::hex << k.accumulator << " - " << k.memory;
    EXPECT_EQ(c.sf, k.sf) << k.width << " " << std::hex << k.accumulator << " - " << k.memory;
    EXPECT_EQ(c.of, k.of) << k.width << " " << std::hex << k.accumulator << " - " << k.memory;
    EXPECT_EQ(c.last_result, k.low_byte) << k.width << " " << std::hex << k.accumulator << " - " << k.memory;
    // CMPS gives the same flags for source minus destination.
    write_guest_memory(c, 0x4000, k.width, k.accumulator);
    c.esi = 0x4000, c.edi = 0x3000, c.zf = 9;
    compare_strings(c, k.width, 0);
    EXPECT_EQ(c.zf, k.zf);
    EXPECT_EQ(c.of, k.of);
  }
}

// Element by element, as the instruction is defined: the reference for the
// bulk path.
void reference_move(CpuState& c, unsigned width) {
  const u32 step = c.df ? 0u - width : width;
  for (; c.ecx != 0; --c.ecx, c.esi += step, c.edi += step)
    write_guest_memory(c, c.segment_bases[seg_es] + c.edi, width,
                       read_guest_memory(c, c.segment_bases[seg_ds] + c.esi, width));
}

void reference_store(CpuState& c, unsigned width) {
  const u32 step = c.df ? 0u - width : width;
  for (; c.ecx != 0; --c.ecx, c.edi += step) write_guest_memory(c, c.segment_bases[seg_es] + c.edi, width, c.eax);
}

// A stretch of guest bytes, possibly reaching past 4 GiB into the guard.
struct Zone {
  u64 start, size;
};

std::vector<u8> snapshot(const CpuState& c, const std::vector<Zone>& zones) {
  std::vector<u8> bytes;
  for (const Zone& z : zones) bytes.insert(bytes.end(), c.memory + z.start, c.memory + z.start + z.size);
  return bytes;
}

void restore(CpuState& c, const std::vector<Zone>& zones, const std::vector<u8>& bytes) {
  std::size_t at = 0;
  for (const Zone& z : zones) {
    std::memcpy(c.memory + z.start, bytes.data() + at, z.size);
    at += z.size;
  }
}

// Random REP MOVS and REP STOS against the element loop: widths, directions,
// counts and overlaps of every kind, in the middle of the space and across
// its top, where ranges wrap and elements run into the guard.
TEST(Strings, BulkMovesAndStoresEqualTheElementLoop) {
  GuestHarness t;
  CpuState& c = t.c;
  std::mt19937 rng(20260317);
  auto pick = [&](u32 lo, u32 hi) { return std::uniform_int_distribution<u32>(lo, hi)(rng); };

  struct Area {
    u32 centre;  // addresses are drawn around it
    std::vector<Zone> zones;
  };
  const Area areas[] = {
      {0x300000, {{0x300000 - 0x4000, 0x8000}}},
      {0x0, {{guest_space_size - 0x4000, 0x4000 + 16}, {0, 0x4000}}},
  };
  for (const Area& area : areas) {
    std::vector<u8> fill(0x8000 + 16);
    for (u8& b : fill) b = static_cast<u8>(rng());
    for (int trial = 0; trial < 4000; ++trial) {
      restore(c, area.zones, fill);
      const unsigned width = 1u << pick(0, 2);
      const bool store = pick(0, 3) == 0;
      c.df = static_cast<u8>(pick(0, 1));
      const u32 count = pick(0, 9) == 0 ? pick(0, 1500) : pick(0, 40);
      const u32 span = count * width;
      // Sources and destinations near each other, so that every distance
      // (smaller and larger than the width, either side) comes up.
      const u32 source = area.centre + pick(0, 2 * span + 64) - span - 32;
      const u32 destination =
          pick(0, 1) ? source + pick(0, 2 * width + 8) - width - 4 : source + pick(0, 2 * span + 64) - span - 32;
      const u32 ds_base = pick(0, 3) == 0 ? pick(0, 0x100) : 0;
      const u32 es_base = pick(0, 3) == 0 ? pick(0, 0x100) : 0;
      c.segment_bases[seg_ds] = ds_base;
      c.segment_bases[seg_es] = es_base;
      c.esi = source - ds_base, c.edi = destination - es_base, c.ecx = count;
      // One store in four repeats a single byte, which takes memset's path.
      c.eax = pick(0, 3) == 0 ? 0x01010101u * pick(0, 255) : static_cast<u32>(rng());
      const u32 esi = c.esi, edi = c.edi;

      if (store)
        store_string(c, width, 1);
      else
        move_string(c, width, 1);
      const std::vector<u8> got = snapshot(c, area.zones);
      const Registers got_registers = registers(c);

      restore(c, area.zones, fill);
      c.esi = esi, c.edi = edi, c.ecx = count;
      if (store)
        reference_store(c, width);
      else
        reference_move(c, width);
      ASSERT_EQ(got_registers, registers(c));
      ASSERT_TRUE(got == snapshot(c, area.zones))
          << (store ? "stos" : "movs") << " width " << width << " df " << int{c.df} << " count " << count << std::hex
          << " from 0x" << source << " to 0x" << destination;
    }
  }
}

// Every fill length from one element to past the inline limit of 512 bytes,
// at every placement in 8 bytes, with the width a constant as translated code
// passes it: each byte of the pattern lands in step and nothing outside the
// fill changes.
TEST(Strings, ForwardFillsOfEveryLengthLayThePatternInStep) {
  GuestHarness t;
  CpuState& c = t.c;
  constexpr u32 base = 0x40000, window = 0x400;
  auto fill = [&](u32 count, u32 destination) {
    std::memset(c.memory + base, 0xEE, window);
    c.eax = 0xA1B2C3D4, c.ecx = count, c.edi = destination;
  };
  for (const unsigned width : {1u, 2u, 4u}) {
    for (u32 count = 1; count * width <= 600; ++count) {
      for (u32 offset = 0; offset < 8; ++offset) {
        const u32 destination = base + 16 + offset;
        fill(count, destination);
        if (width == 1)
          store_string(c, 1, 1);
        else if (width == 2)
          store_string(c, 2, 1);
        else
          store_string(c, 4, 1);
        const Registers got_registers = registers(c);
        const std::vector<u8> got(c.memory + base, c.memory + base + window);

        fill(count, destination);
        reference_store(c, width);
        ASSERT_EQ(got_registers, registers(c)) << "width " << width << " count " << count << " offset " << offset;
        ASSERT_TRUE(got == std::vector<u8>(c.memory + base, c.memory + base + window))
            << "width " << width << " count " << count << " offset " << offset;
      }
    }
  }
}

TEST(Strings, ElementsWrapAtTheTopOfTheSpace) {
  GuestHarness t;
  CpuState& c = t.c;
  wr32(c, 0xFFFFFFFC, 0xAAAAAAAA);
  wr32(c, 0x0, 0xBBBBBBBB);
  wr32(c, 0x4, 0xCCCCCCCC);
  c.esi = 0xFFFFFFFC, c.edi = 0x1000, c.ecx = 3;
  move_string(c, 4, 1);
  EXPECT_EQ(rd32(c, 0x1000), 0xAAAAAAAAu);
  EXPECT_EQ(rd32(c, 0x1004), 0xBBBBBBBBu);
  EXPECT_EQ(rd32(c, 0x1008), 0xCCCCCCCCu);
  EXPECT_EQ(c.esi, 0x8u);

  // An element that begins in the last bytes spills into the guard; the next
  // one begins at the bottom.
  c.eax = 0x44332211, c.edi = 0xFFFFFFFE, c.ecx = 2;
  store_string(c, 4, 1);
  EXPECT_EQ(rd16(c, 0xFFFFFFFE), 0x2211u);
  EXPECT_EQ(c.memory[guest_space_size], 0x33);
  EXPECT_EQ(c.memory[guest_space_size + 1], 0x44);
  EXPECT_EQ(rd32(c, 0x2), 0x44332211u);
  EXPECT_EQ(c.edi, 0x6u);

  // Downward across address 0.
  c.df = 1, c.eax = 0x5A5A5A5A, c.edi = 0x4, c.ecx = 3;
  store_string(c, 4, 1);
  EXPECT_EQ(rd32(c, 0x0), 0x5A5A5A5Au);
  EXPECT_EQ(rd32(c, 0xFFFFFFFC), 0x5A5A5A5Au);
  EXPECT_EQ(c.edi, 0xFFFFFFF8u);

  // A DS base makes the linear address wrap though ESI doesn't.
  wr32(c, 0x0, 0x04030201);
  wr32(c, 0x4, 0x08070605);
  c.df = 0, c.segment_bases[seg_ds] = 0x10, c.esi = 0xFFFFFFF0, c.edi = 0x2000, c.ecx = 2;
  move_string(c, 4, 1);
  EXPECT_EQ(rd32(c, 0x2000), 0x04030201u);
  EXPECT_EQ(rd32(c, 0x2004), 0x08070605u);
}

TEST(Strings, PlanarWindowIsReachedElementByElement) {
  GuestHarness t;
  CpuState& c = t.c;
  for (u32 i = 0; i < 12; ++i) wr8(c, 0x1000 + i, 0x30 + i);
  t.machine.vga.planar_window_active = true;
  // Elements that begin below the window are direct even when their bytes
  // reach into it.
  c.esi = 0x1000, c.edi = 0x9FFFA, c.ecx = 2;
  EXPECT_EQ(panic_message([&] { move_string(c, 4, 1); }), "");
  EXPECT_EQ(rd32(c, 0x9FFFE), 0x37363534u);

  // A copy that runs into the window writes the elements below it directly
  // and hands the first element inside to the VGA emulation, never to the
  // window's plain memory.
  c.esi = 0x1004, c.edi = 0x9FFFC, c.ecx = 2;
  const bool stopped = !panic_message([&] { move_string(c, 4, 1); }).empty();
  EXPECT_EQ(rd32(c, 0x9FFFC), 0x37363534u);
  if (stopped) {
    EXPECT_EQ(c.ecx, 1u);
    EXPECT_EQ(c.edi, 0xA0000u);
  }
  t.machine.vga.planar_window_active = false;
  EXPECT_EQ(rd32(c, 0xA0000), 0x00003736u);

  // With the window off the same copy is plain memory throughout.
  c.esi = 0x1004, c.edi = 0x9FFFC, c.ecx = 2;
  move_string(c, 4, 1);
  EXPECT_EQ(rd32(c, 0xA0000), 0x3B3A3938u);
}

}  // namespace
}  // namespace recomp
