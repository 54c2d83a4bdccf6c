// The DOS release's brightness table, palette mapping and big-endian writes.
#include <cmath>
#include <vector>

#include "platform_layer_fixture.h"

namespace kolv::testing {
namespace {

// Exercises three guest routines: one fills a 64-byte table from a power curve chosen by the
// brightness setting, one maps colours through that table, and one writes a 32-bit value to a
// stream, high byte first. The constructor plants the curve's exponents and scale values in guest
// memory, and the build helper runs the table routine and copies its result out. The mapping test
// fills the table itself, so it doesn't depend on the curve.
class BrightnessDosTest : public DosPlatformLayerTest {
 protected:
  BrightnessDosTest() {
    const float exponents[] = {1.5f, 1.25f, 1.0f, 0.75f, 0.5f};
    for (u32 k = 0; k < 5; ++k) recomp::store_guest_float(t.c, Dos::brightness_exponents + 4 * k, exponents[k]);
    // The divisor is stored as a double but the level factor as a float; each must keep the width
    // the routine loads, or it would read a different number.
    recomp::store_guest_double(t.c, Dos::brightness_index_divisor, 63.0);
    recomp::store_guest_float(t.c, Dos::brightness_level_factor, 63.0);
    // The library's own pow runs: its arguments and their removal are the
    // calling rule the table relies on.
    stub(Dos::truncate_toward_zero, {.body = [](CpuState& c) { recomp::st(c, 0) = std::trunc(recomp::st(c, 0)); }});
  }

  std::vector<u8> build(u32 setting) {
    t.c.eax = setting, t.c.ebx = 0xB0, t.c.ecx = 0xC0, t.c.edx = 0xD0, t.c.esi = 0x50, t.c.edi = 0xD1,
    t.c.ebp = 0xB9;
    // The pow arguments go over the stack, so a wrong removal would show as a shifted FPU level or
    // a changed register.
    const unsigned top = t.c.fpu_top;
    run(Dos::build_brightness_table);
    EXPECT_EQ(t.c.fpu_top, top);
    EXPECT_EQ(t.c.ebx, 0xB0u);
    EXPECT_EQ(t.c.ecx, 0xC0u);
    EXPECT_EQ(t.c.edx, 0xD0u);
    EXPECT_EQ(t.c.esi, 0x50u);
    EXPECT_EQ(t.c.edi, 0xD1u);
    EXPECT_EQ(t.c.ebp, 0xB9u);
    std::vector<u8> table;
    for (u32 i = 0; i < 64; ++i) table.push_back(rd8(t.c, Dos::brightness_table + i));
    return table;
  }
};

TEST_F(BrightnessDosTest, PowerCurvePerSetting) {
  const double exponents[] = {1.5, 1.25, 1.0, 0.75, 0.5};
  for (u32 setting = 0; setting < 5; ++setting) {
    const std::vector<u8> table = build(setting);
    for (u32 i = 0; i < 64; ++i) {
      // The power is rounded to float before it is scaled, because truncation turns a tiny
      // difference into a whole level. For setting 4 and index 16, the root of 16/63 is about
      // 0.504, times 63 is 31.7, so the entry is 31.
      const float y = static_cast<float>(std::pow(i / 63.0, static_cast<double>(static_cast<float>(exponents[setting]))));
      EXPECT_EQ(table[i], static_cast<u8>(std::trunc(static_cast<double>(y) * 63.0))) << setting << " " << i;
    }
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[63], 63);
  }
  EXPECT_EQ(build(2)[40], 40);  // the neutral setting keeps every level
}

// The setting is compared as a signed number: 0xFFFFFFFF and 0x80000000 are negative and end at 0,
// while 9 ends at 4.
TEST_F(BrightnessDosTest, SettingsOutsideTheRangeAreClamped) {
  EXPECT_EQ(build(0xFFFFFFFF), build(0));
  EXPECT_EQ(build(9), build(4));
  EXPECT_EQ(build(0x80000000u), build(0));
}

TEST_F(BrightnessDosTest, ResultsAboveOneAreCutToOne) {
  // A divisor below 63 takes the upper indices past 1.0.
  recomp::store_guest_double(t.c, Dos::brightness_index_divisor, 32.0);
  // Index 63 would give 63/32 = 1.97 and a level of 124 without the cut; index 32 gives exactly
  // 1.0 and needs none.
  const std::vector<u8> table = build(2);
  for (u32 i = 32; i < 64; ++i) EXPECT_EQ(table[i], 63) << i;
}

TEST_F(BrightnessDosTest, PaletteMapping) {
  // A reversed table tells a mapped byte from one merely copied, except that no level maps to
  // itself: 63 - i never equals i for a whole i.
  for (u32 i = 0; i < 64; ++i) wr8(t.c, Dos::brightness_table + i, 63 - i);
  constexpr u32 source = 0x1200000, destination = 0x1201000;
  for (u32 i = 0; i < 800; ++i) {
    wr8(t.c, source + i, i % 64);
    wr8(t.c, destination + i, 0xEE);
  }
  // Zero and a negative count must write nothing; taken as unsigned, 0xFFFFFFFF would run far past
  // the buffers.
  for (const u32 count : {0u, 0xFFFFFFFFu}) {
    t.c.eax = source, t.c.edx = destination, t.c.ebx = count;
    run(Dos::apply_brightness_table);
    EXPECT_EQ(rd8(t.c, destination), 0xEEu) << count;
  }
  // The count is in colours of three bytes, so 256 covers 768 bytes, and the 0xEE at offset 768
  // guards the end.
  t.c.eax = source, t.c.edx = destination, t.c.ebx = 256, t.c.ecx = 0xC0;
  run(Dos::apply_brightness_table);
  for (u32 i = 0; i < 768; ++i) ASSERT_EQ(rd8(t.c, destination + i), 63 - i % 64) << i;
  EXPECT_EQ(rd8(t.c, destination + 768), 0xEEu);
  EXPECT_EQ(t.c.ebx, 256u);
  EXPECT_EQ(t.c.ecx, 0xC0u);
  // In place.
  t.c.eax = source, t.c.edx = source, t.c.ebx = 1;
  run(Dos::apply_brightness_table);
  EXPECT_EQ(rd8(t.c, source + 1), 62u);
}

TEST_F(BrightnessDosTest, LongsGoOutMostSignificantByteFirst) {
  constexpr u32 stream = 0x1200000, buffer = 0x1200100;
  // The word at offset 0 is the write position and the one at offset 4 the byte count; both must
  // move by four when the bytes go straight to the buffer.
  wr32(t.c, stream + 0x00, buffer);
  wr32(t.c, stream + 0x04, 0);
  wr32(t.c, stream + 0x0C, 0);
  wr32(t.c, stream + 0x14, 512);
  stub(Dos::fputc, {.body = [this](CpuState& c) { c.eax = t.calls().back().eax & 0xFF; }, .kept = kept::callee_saved});
  t.c.eax = 0x12345678, t.c.edx = stream, t.c.ebx = 0xB0, t.c.ecx = 0xC0;
  run(Dos::write_long_big_endian);
  // The buffer holds 12 34 56 78, which reads back as 0x78563412 on a little-endian machine.
  EXPECT_EQ(rd32(t.c, buffer), 0x78563412u);
  EXPECT_EQ(rd32(t.c, stream + 0x04), 4u);
  EXPECT_EQ(rd32(t.c, stream + 0x00), buffer + 4);
  EXPECT_EQ(rd32(t.c, stream + 0x0C), 0x1000u);
  // The return value is the last byte written, not the whole long.
  EXPECT_EQ(t.c.eax, 0x78u);
  EXPECT_EQ(t.c.ebx, 0xB0u);
  EXPECT_EQ(t.c.ecx, 0xC0u);
  EXPECT_TRUE(calls_of(Dos::fputc).empty());

  // A line feed, and every byte of an unbuffered stream, go through the
  // character output.
  t.c.eax = 0x0A0B0C0A, t.c.edx = stream;
  run(Dos::write_long_big_endian);
  EXPECT_EQ(calls_of(Dos::fputc).size(), 2u);
  EXPECT_EQ(t.c.eax, 0x0Au);
  wr32(t.c, stream + 0x0C, 0x0400);
  t.c.eax = 0x01020304, t.c.edx = stream;
  run(Dos::write_long_big_endian);
  const auto written = calls_of(Dos::fputc);
  // The call log keeps growing across runs: two calls from the line feeds plus four from here, so
  // this run's entries begin at index 2.
  ASSERT_EQ(written.size(), 6u);
  for (u32 k = 0; k < 4; ++k) {
    EXPECT_EQ(written[2 + k].eax & 0xFF, k + 1);
    EXPECT_EQ(written[2 + k].edx, stream);
  }
}

}  // namespace
}  // namespace kolv::testing
