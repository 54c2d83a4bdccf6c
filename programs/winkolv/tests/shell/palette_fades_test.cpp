/*
 * Drives guest routines that fade a 256-colour palette and build or apply a brightness table, then
 * checks the guest memory they leave. A fade is started against a palette loaded earlier with
 * set_fade_palette, and repeated step calls then move the levels until the answer is 0. The start,
 * step and clear routines share the fade table and its counters, so the palette must be set before
 * the start. The brightness tests write their constants into guest memory first, because the table
 * is computed from them.
 */
#include <cmath>

#include "base/panic.h"
#include "shell_fixture.h"

namespace kolv::testing {
namespace {

constexpr u32 palette = 0x100000, target = 0x100400;

class FadeTest : public ShellTest {
 protected:
  // An entry takes 12 bytes: three 16-bit levels, then three signed 16-bit steps. Levels are
  // palette values times 128, so 63 is held as 8064.
  u16 level(u32 colour, u32 component) { return rd16(t.c, L::palette_fade_table + 12 * colour + 2 * component); }
  i16 step(u32 colour, u32 component) {
    return static_cast<i16>(rd16(t.c, L::palette_fade_table + 12 * colour + 6 + 2 * component));
  }
  // Steps until the engine answers 0; gives the number of calls that
  // answered 1.
  u32 run_fade() {
    u32 ones = 0;
    // Only the low 16 bits carry the answer. The limit on ones turns a fade that never ends into a
    // failed count instead of a hang.
    while (call(L::step_palette_fade) & 0xFFFF) {
      ++ones;
      if (ones > 100000) break;
    }
    return ones;
  }
  void fill(u32 at, u8 value) { recomp::fill_guest(t.c, at, value, 768); }
};

TEST_F(FadeTest, AFadeToAPaletteHoldsTwiceThenSteps) {
  fill(palette, 0);
  for (u32 j = 0; j < 256; ++j) {
    wr8(t.c, target + 3 * j, 63);
    wr8(t.c, target + 3 * j + 1, j % 64);
    wr8(t.c, target + 3 * j + 2, 10);
  }
  call(L::set_fade_palette, {palette});
  call(L::start_palette_fade, {15, target, 1});
  EXPECT_EQ(get(t.c, L::fade_hold_count), 2);
  EXPECT_EQ(get(t.c, L::fade_target), target);
  // Two holding calls and 15 steps answer 1. The step is 8064 / 15 = 537, so 63 ends at 15 * 537 =
  // 8055, which is 8064 less the remainder 9.
  EXPECT_EQ(run_fade(), 17u);
  for (u32 j = 0; j < 256; ++j) {
    EXPECT_EQ(level(j, 0), 63 * 128 - (63 * 128) % 15) << j;
    EXPECT_EQ(level(j, 1), (j % 64) * 128 - ((j % 64) * 128) % 15) << j;
  }
  EXPECT_EQ(call(L::step_palette_fade) & 0xFFFF, 0u);
}

TEST_F(FadeTest, AFadeToBlackLeavesTheRemainder) {
  fill(palette, 63);
  call(L::set_fade_palette, {palette});
  EXPECT_EQ(level(9, 2), 8064);
  call(L::start_palette_fade, {15, 0, 2});
  // -8064 / 15 truncates to -537, and 15 such steps take off 8055, leaving the 9 checked below.
  EXPECT_EQ(step(9, 2), -537);
  EXPECT_EQ(run_fade(), 17u);
  EXPECT_EQ(level(0, 0), 9);
  EXPECT_EQ(level(255, 2), 9);
}

TEST_F(FadeTest, DownwardStepsAreSignedAndTruncatedTowardZero) {
  fill(palette, 40);
  call(L::set_fade_palette, {palette});
  fill(target, 0);
  call(L::start_palette_fade, {0x10007, target, 0x30001});  // only the low 16 bits of steps and mode count
  EXPECT_EQ(get(t.c, L::fade_steps_left), 7);
  // 5120 / 7 is about 731.4, so the step is -731; rounding down would give -732.
  EXPECT_EQ(step(3, 1), -(40 * 128 / 7));
}

TEST_F(FadeTest, AnUnknownModeOnlyHolds) {
  fill(palette, 0);
  call(L::set_fade_palette, {palette});
  fill(target, 20);
  call(L::start_palette_fade, {4, target, 1});
  call(L::step_palette_fade);
  call(L::step_palette_fade);
  call(L::step_palette_fade);
  const u16 after_one = level(0, 0);
  // The hold and the target are renewed, but the three remaining steps and the old step size stay.
  // The level was 640 after one step of 20 * 128 / 4, and three more bring it to 2560.
  call(L::start_palette_fade, {9, 0x999, 4});
  EXPECT_EQ(get(t.c, L::fade_hold_count), 2);
  EXPECT_EQ(get(t.c, L::fade_target), 0x999u);
  EXPECT_EQ(get(t.c, L::fade_steps_left), 3);
  EXPECT_EQ(run_fade(), 2u + 3u);
  EXPECT_EQ(level(0, 0), after_one + 3 * step(0, 0));
}

TEST_F(FadeTest, AFlashGoesTowardOneColourAndBackToThePalette) {
  fill(palette, 0);
  for (u32 j = 0; j < 256; ++j) wr8(t.c, palette + 3 * j, j % 64);
  call(L::set_fade_palette, {palette});
  // The flash colour (the target's first), then the palette to return to.
  recomp::copy_to_guest(t.c, target, "\x3F\x3F\x3F", 3);
  for (u32 j = 1; j < 256; ++j) wr8(t.c, target + 3 * j, 0);
  const u32 n = 5;
  call(L::start_palette_fade, {n, target, 3});
  // A negative count marks the way toward the flash colour; it turns positive for the way back.
  EXPECT_EQ(get(t.c, L::fade_steps_left), -5);
  EXPECT_EQ(get(t.c, L::fade_total_steps), 5);
  // Colour 0 keeps a zero step although the flash colour is 63, so it stays out of the flash.
  EXPECT_EQ(step(0, 0), 0);
  EXPECT_EQ(step(7, 1), (63 * 128) / 5);
  const u16 colour_zero = level(0, 0);
  // Two holds and four of the five steps: six calls, after which level(7, 1) is 4 * 1612 = 6448.
  for (u32 call_number = 0; call_number < 2 + n - 1; ++call_number) {
    EXPECT_EQ(call(L::step_palette_fade) & 0xFFFF, 1u);
    EXPECT_EQ(level(0, 0), colour_zero);
  }
  EXPECT_EQ(level(7, 1), (63 * 128) / 5 * (n - 1));
  // The n-th step call turns the flash into a fade toward the target palette.
  EXPECT_EQ(call(L::step_palette_fade) & 0xFFFF, 1u);
  EXPECT_EQ(get(t.c, L::fade_steps_left), 5);
  EXPECT_EQ(get(t.c, L::fade_hold_count), 2);
  EXPECT_EQ(step(0, 0), 0);
  EXPECT_EQ(run_fade(), 2u + n);
  EXPECT_EQ(level(0, 0), colour_zero);
  // The way back divides by 5 and truncates, so less than 5 can remain above the target 0.
  EXPECT_LT(level(7, 1), 5);
}

TEST_F(FadeTest, ClearingStopsTheFade) {
  recomp::fill_guest(t.c, L::palette_fade_table, 0x77, 3072);
  put(t.c, L::fade_steps_left, 4);
  call(L::clear_palette_fade);
  EXPECT_EQ(get(t.c, L::fade_steps_left), 0);
  for (u32 i = 0; i < 3072; ++i) ASSERT_EQ(rd8(t.c, L::palette_fade_table + i), 0) << i;
  EXPECT_EQ(call(L::step_palette_fade) & 0xFFFF, 0u);
}

TEST_F(FadeTest, AFadeOfNoStepsStopsAsADivisionByZero) {
  EXPECT_THROW(call(L::start_palette_fade, {0, target, 1}), recomp::Panic);
}

class BrightnessTest : public ShellTest {
 protected:
  BrightnessTest() {
    recomp::store_guest_double(t.c, L::brightness_index_factor, 1.0 / 64);
    recomp::store_guest_float(t.c, L::brightness_lower_bound, 0.0);
    recomp::store_guest_float(t.c, L::brightness_upper_bound, 1.0);
    recomp::store_guest_float(t.c, L::brightness_scale, 64.0);
  }
  std::vector<u8> table(i32 level) {
    // The routine must leave the x87 stack as deep as it found it, or later floating-point code
    // would work on the wrong registers.
    const unsigned top = t.c.fpu_top;
    call(L::build_brightness_table, {static_cast<u32>(level)});
    EXPECT_EQ(t.c.fpu_top, top);
    std::vector<u8> out(64);
    for (u32 i = 0; i < 64; ++i) out[i] = rd8(t.c, L::brightness_table + i);
    return out;
  }
};

TEST_F(BrightnessTest, LevelsPickTheCurve) {
  const double exponents[5] = {1.5, 1.25, 1.0, 0.75, 0.5};
  for (i32 level = 0; level < 5; ++level) {
    const std::vector<u8> built = table(level);
    for (u32 i = 0; i < 64; ++i)
      EXPECT_EQ(built[i], static_cast<u8>(std::trunc(std::pow(i / 64.0, exponents[level]) * 64))) << level << " " << i;
  }
  // Levels outside 0 to 4 are held to the nearest end.
  EXPECT_EQ(table(7), table(4));
  EXPECT_EQ(table(-1), table(0));
  recomp::store_guest_float(t.c, L::brightness_lower_bound, 0.25);
  recomp::store_guest_float(t.c, L::brightness_upper_bound, 0.5);
  // Level 2 is the straight line, so only the bounds act: 0 rises to 0.25 * 64 = 16, and 63 / 64
  // falls to 0.5 * 64 = 32.
  const std::vector<u8> bounded = table(2);
  EXPECT_EQ(bounded[0], 16);
  EXPECT_EQ(bounded[63], 32);
}

TEST_F(BrightnessTest, PalettesAreMappedByteByByte) {
  for (u32 i = 0; i < 64; ++i) wr8(t.c, L::brightness_table + i, 100 + i);
  // The index is a signed byte: 0x80 means -128, so this is the entry that the palette byte 0x80
  // picks.
  wr8(t.c, L::brightness_table - 128, 0xAB);
  for (u32 i = 0; i < 768; ++i) wr8(t.c, palette + i, i % 64);
  wr8(t.c, palette + 5, 0x80);
  recomp::fill_guest(t.c, target, 0xEE, 1024);
  // The count is in colours: 256 of them write 768 bytes, and byte 768 keeps its fill.
  call(L::apply_brightness_table, {palette, target, 256});
  EXPECT_EQ(rd8(t.c, target), 100);
  EXPECT_EQ(rd8(t.c, target + 5), 0xAB) << "a byte from 0x80 reads before the table";
  EXPECT_EQ(rd8(t.c, target + 767), 100 + 767 % 64);
  EXPECT_EQ(rd8(t.c, target + 768), 0xEE);
  recomp::fill_guest(t.c, target, 0xEE, 16);
  call(L::apply_brightness_table, {palette, target, 0});
  // The count is signed, so 0x80000000 is negative and copies nothing, like 0.
  call(L::apply_brightness_table, {palette, target, 0x80000000u});
  EXPECT_EQ(rd8(t.c, target), 0xEE);
}

}  // namespace
}  // namespace kolv::testing
