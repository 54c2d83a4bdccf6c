/*
 * Checks the x87 helpers, which hold register values as doubles while guest memory holds 32-, 64-
 * or 80-bit forms. The tests put bytes in guest memory, push stack registers or set a control
 * word, call the helper and compare the result with known values, down to the sign of zero. Some
 * expected results differ from real 80-bit hardware on purpose of range: tiny extended values load
 * as zero, and 64-bit conversion stops at 9.2e18. Changing those limits in the helpers means
 * changing the tables here.
 */
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "cpu/instructions.h"
#include "guest_harness.h"

namespace recomp {
namespace {

using testing::GuestHarness;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
constexpr double denormal_min = std::numeric_limits<double>::denorm_min();

// Same value, or both NaN; zeros must agree in sign.
::testing::AssertionResult same_double(double got, double want) {
  // Comparing bits tells 0.0 from -0.0, which == would not, while any NaN matches any other
  // because == would reject even the same one. The sign and payload of a NaN are thus not checked
  // here.
  if (std::isnan(want) ? std::isnan(got) : std::bit_cast<u64>(got) == std::bit_cast<u64>(want))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << " (bits " << std::hex << std::bit_cast<u64>(got)
                                       << "), want " << want << " (bits " << std::bit_cast<u64>(want) << ")";
}

// Unlike in a double, the leading 1 is stored, as bit 63 of the significand. The exponent has a
// bias of 16383: head 0xC000 is the sign plus 16384, so with only bit 63 set the value is -2.
struct Extended {
  u64 significand;
  u16 head;  // sign and exponent
};

// Writes the 10 bytes in little-endian order, with the head last at offset 8. It uses plain
// integer writes, so the load tests don't depend on the store helper.
void put_extended(CpuState& c, u32 at, Extended x) {
  wr32(c, at, static_cast<u32>(x.significand));
  wr32(c, at + 4, static_cast<u32>(x.significand >> 32));
  wr16(c, at + 8, x.head);
}

Extended get_extended(CpuState& c, u32 at) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  return {rd32(c, at) | u64{rd32(c, at + 4)} << 32, static_cast<u16>(rd16(c, at + 8))};
}

TEST(X87, StoringExtendedIsExactForEveryKindOfDouble) {
  struct Case {
    const char* name;
    double value;
    Extended want;
  };
  // A normal double's fraction moves up 11 bits below an explicit leading 1, and its exponent
  // grows by 15360. Denormals must be normalised first: 3 times 2^-1074 is 1.5 times 2^-1073, so
  // its head is 16383 - 1073 = 15310. The last NaN keeps its sign and its payload, 1 shifted to
  // 0x800, without being made quiet.
  const Case cases[] = {
      {"1", 1.0, {0x8000000000000000, 0x3FFF}},
      {"-2", -2.0, {0x8000000000000000, 0xC000}},
      {"0.1", 0.1, {0xCCCCCCCCCCCCD000, 0x3FFB}},
      {"max", std::numeric_limits<double>::max(), {0xFFFFFFFFFFFFF800, 0x43FE}},
      {"smallest normal", std::numeric_limits<double>::min(), {0x8000000000000000, 15361}},
      {"smallest denormal", denormal_min, {0x8000000000000000, 15309}},
      {"largest denormal", std::numeric_limits<double>::min() - denormal_min, {0xFFFFFFFFFFFFF000, 15360}},
      {"-denormal 3", -3 * denormal_min, {0xC000000000000000, 0x8000 | 15310}},
      {"0", 0.0, {0, 0}},
      {"-0", -0.0, {0, 0x8000}},
      {"inf", inf, {0x8000000000000000, 0x7FFF}},
      {"-inf", -inf, {0x8000000000000000, 0xFFFF}},
      {"nan", nan_value, {0xC000000000000000, 0x7FFF}},
      {"nan payload", std::bit_cast<double>(0xFFF0000000000001ull), {0x8000000000000800, 0xFFFF}},
  };
  GuestHarness t;
  for (const Case& k : cases) {
    // Filler right behind the 10 bytes, laid afresh for each case.
    wr32(t.c, 0x100A, 0x77777777);
    store_guest_extended(t.c, 0x1000, k.value);
    const Extended got = get_extended(t.c, 0x1000);
    EXPECT_EQ(got.significand, k.want.significand) << k.name;
    EXPECT_EQ(got.head, k.want.head) << k.name;
    EXPECT_EQ(rd16(t.c, 0x100A), 0x7777u) << k.name << ": wrote past 10 bytes";
  }
  // The byte image of 1.0.
  store_guest_extended(t.c, 0x2000, 1.0);
  // Checks the byte order directly, without get_extended.
  const std::array<u8, 10> one = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(rd8(t.c, 0x2000 + i), one[i]) << i;
}

TEST(X87, LoadingExtendedConvertsEveryEncoding) {
  struct Case {
    const char* name;
    Extended bytes;
    double want;
  };
  // With exponent 16446 the significand is the integer value itself. Doubles from 2^63 up are 2048
  // apart, so 0x400 extra is a tie and goes to the even neighbour, 2^63, while 0x401 rounds up. A
  // zero significand means zero at any exponent but the highest, where it means infinity. Values
  // below 2^-960 load as zero with their sign kept, although a double could hold many of them.
  const Case cases[] = {
      {"1", {0x8000000000000000, 0x3FFF}, 1.0},
      {"-2", {0x8000000000000000, 0xC000}, -2.0},
      {"0.1", {0xCCCCCCCCCCCCD000, 0x3FFB}, 0.1},
      {"rounded up", {0x8000000000000401, 16446}, 9223372036854777856.0},
      {"tie to even", {0x8000000000000400, 16446}, 9223372036854775808.0},
      {"zero", {0, 0}, 0.0},
      {"-zero", {0, 0x8000}, -0.0},
      {"pseudo-zero", {0, 0x7000}, 0.0},
      {"-pseudo-zero", {0, 0xC000}, -0.0},
      {"80-bit denormal", {1, 0}, 0.0},
      {"-80-bit denormal", {0x7FFFFFFFFFFFFFFF, 0x8000}, -0.0},
      {"2^-960 is the last power of two", {0x8000000000000000, 16446 - 1023}, std::ldexp(1.0, -960)},
      {"2^-961 is zero", {0x8000000000000000, 16446 - 1024}, 0.0},
      {"beyond double", {0x8000000000000000, 0x7FFE}, inf},
      {"-beyond double", {0x8000000000000000, 0xFFFE}, -inf},
      {"2^1023", {0x8000000000000000, 16383 + 1023}, std::ldexp(1.0, 1023)},
      {"2^1024", {0x8000000000000000, 16383 + 1024}, inf},
      {"inf", {0x8000000000000000, 0x7FFF}, inf},
      {"-inf", {0x8000000000000000, 0xFFFF}, -inf},
      {"pseudo-infinity", {0, 0x7FFF}, inf},
      {"quiet nan", {0xC000000000000000, 0x7FFF}, nan_value},
      {"signalling nan", {0x8000000000000001, 0xFFFF}, nan_value},
      {"pseudo-nan", {0x4000000000000000, 0x7FFF}, nan_value},
  };
  GuestHarness t;
  for (const Case& k : cases) {
    put_extended(t.c, 0x1000, k.bytes);
    EXPECT_TRUE(same_double(load_guest_extended(t.c, 0x1000), k.want)) << k.name;
  }
  // The NaN keeps its sign, not its payload.
  put_extended(t.c, 0x1000, {0xC000000000001234, 0xFFFF});
  // Asked directly because same_double ignores the sign of a NaN.
  EXPECT_TRUE(std::signbit(load_guest_extended(t.c, 0x1000)));
}

TEST(X87, ExtendedRoundTripsDoublesAboveTheLoadersRange) {
  GuestHarness t;
  // All finite nonzero values here are at least 2^-960 in magnitude, so they come back bit for
  // bit; -1e-280 is about -2^-930.
  for (double v : {1.0, -1.0, 0.1, 1e300, -1e-280, std::ldexp(1.0, -960), std::numeric_limits<double>::max(),
                   3.141592653589793, -0.0, inf, -inf}) {
    store_guest_extended(t.c, 0x1000, v);
    EXPECT_TRUE(same_double(load_guest_extended(t.c, 0x1000), v)) << v;
  }
  // The store is exact even for these two, but the load turns them into zeros, the second one
  // negative.
  store_guest_extended(t.c, 0x1000, denormal_min);
  EXPECT_TRUE(same_double(load_guest_extended(t.c, 0x1000), 0.0));
  store_guest_extended(t.c, 0x1000, -std::numeric_limits<double>::min());
  EXPECT_TRUE(same_double(load_guest_extended(t.c, 0x1000), -0.0));
}

TEST(X87, ExtendedAtTheTopWrapsItsExponentWord) {
  GuestHarness t;
  // The 8-byte significand just fits below 4 GiB, and the exponent word at offset 8 lands on
  // address 0.
  store_guest_extended(t.c, 0xFFFFFFF8, -1.5);
  EXPECT_EQ(rd32(t.c, 0xFFFFFFFC), 0xC0000000u);
  EXPECT_EQ(rd16(t.c, 0x0), 0xBFFFu);  // the exponent word's own address wraps
  EXPECT_TRUE(same_double(load_guest_extended(t.c, 0xFFFFFFF8), -1.5));
  // An 8-byte value at the top runs into the guard.
  store_guest_double(t.c, 0xFFFFFFFC, 2.5);
  EXPECT_TRUE(same_double(load_guest_double(t.c, 0xFFFFFFFC), 2.5));
  // Still the exponent word of the extended store above: the upper half of the double went into
  // the guard, not around to address 0.
  EXPECT_EQ(rd16(t.c, 0x0), 0xBFFFu);
}

TEST(X87, SingleAndDoubleFormats) {
  GuestHarness t;
  CpuState& c = t.c;
  struct Load {
    u32 bits;
    double want;
  };
  // Widening is exact, so even the smallest single denormal, 2^-149, becomes an ordinary double.
  for (const Load& k : {Load{0x3F800000, 1.0}, Load{0xBF800000, -1.0}, Load{0x00000001, std::ldexp(1.0, -149)},
                        Load{0x80000000, -0.0}, Load{0xFF800000, -inf}, Load{0x7FC00001, nan_value},
                        Load{0x7F800001, nan_value}, Load{0x3DCCCCCD, 0.100000001490116119384765625}}) {
    wr32(c, 0x1000, k.bits);
    EXPECT_TRUE(same_double(load_guest_float(c, 0x1000), k.want)) << std::hex << k.bits;
  }
  struct Store {
    double value;
    u32 want;
  };
  // Nearest with ties to even, whatever the control word says.
  c.fpu_control = 0x0F7F;
  // The control word set above asks for rounding toward zero, which would give 0xBDCCCCCC for -0.1
  // and the largest finite single for 1e39. The two values near 1.0 are ties: one goes down to
  // 0x3F800000, the other up to 0x3F800002, both even.
  for (const Store& k : {Store{1.0, 0x3F800000}, Store{1.0 + std::ldexp(1.0, -24), 0x3F800000},
                         Store{1.0 + 3 * std::ldexp(1.0, -24), 0x3F800002}, Store{-0.1, 0xBDCCCCCD},
                         Store{1e39, 0x7F800000}, Store{1e-50, 0x00000000}, Store{-inf, 0xFF800000}}) {
    store_guest_float(c, 0x1000, k.value);
    EXPECT_EQ(rd32(c, 0x1000), k.want) << k.value;
  }
  store_guest_float(c, 0x1000, nan_value);
  EXPECT_TRUE(std::isnan(load_guest_float(c, 0x1000)));

  // Doubles move as raw bits. The third pattern is a signalling NaN, which arithmetic on the way
  // could turn quiet.
  for (u64 bits : {0x3FF0000000000000ull, 0x8000000000000001ull, 0x7FF0000000000001ull, 0xFFF8000000001234ull}) {
    store_guest_double(c, 0x2000, std::bit_cast<double>(bits));
    EXPECT_EQ(rd32(c, 0x2000) | u64{rd32(c, 0x2004)} << 32, bits);
    EXPECT_EQ(std::bit_cast<u64>(load_guest_double(c, 0x2000)), bits);
  }
}

// Takes rc from 0 to 3: nearest, down, up, toward zero. The base value has bits 10 and 11 clear,
// so the OR sets exactly that mode; rc 3 gives 0x0F7F.
CpuState with_rounding(unsigned rc) {
  CpuState c;
  c.fpu_control = static_cast<u16>(0x037F | rc << 10);  // other control bits don't matter
  return c;
}

TEST(X87, RoundingByTheControlWord) {
  struct Case {
    unsigned rc;
    double value, want;
  };
  // The two values near 2^51 lie where doubles are 0.5 apart, the last range in which a half can
  // occur. Results that round to zero from below keep the minus sign, and huge or infinite values
  // pass unchanged.
  const Case cases[] = {
      {0, 2.5, 2.0},   {0, 3.5, 4.0},   {0, -2.5, -2.0},  {0, -3.5, -4.0}, {0, 0.5, 0.0},
      {0, -0.5, -0.0}, {0, 1.5, 2.0},   {0, 2.4, 2.0},    {0, 2.6, 3.0},   {0, -2.6, -3.0},
      {0, 2251799813685248.5, 2251799813685248.0},        {0, 2251799813685249.5, 2251799813685250.0},
      {0, 1e300, 1e300}, {0, -inf, -inf}, {0, nan_value, nan_value},
      {1, -0.5, -1.0}, {1, 0.5, 0.0},   {1, -2.5, -3.0},  {1, 2.7, 2.0},   {1, -0.0, -0.0},
      {2, -0.5, -0.0}, {2, 0.5, 1.0},   {2, 2.1, 3.0},    {2, -2.7, -2.0},
      {3, -2.7, -2.0}, {3, 2.7, 2.0},   {3, -0.5, -0.0},  {3, nan_value, nan_value},
  };
  for (const Case& k : cases) {
    EXPECT_TRUE(same_double(round_by_control_word(with_rounding(k.rc), k.value), k.want))
        << "RC " << k.rc << " of " << k.value;
  }
}

TEST(X87, ConversionToInt32) {
  struct Case {
    unsigned rc;
    double value;
    u32 want;
  };
  // Rounding comes before the range check: 2147483647.4 fits, but .5 is a tie that goes to
  // 2147483648 and gives the out-of-range result 0x80000000. Toward zero, even .9 fits. The valid
  // result -2147483648 has the same bits, so the two can't be told apart.
  const Case cases[] = {
      {0, 2147483647.0, 0x7FFFFFFF},  {0, 2147483647.4, 0x7FFFFFFF}, {0, 2147483647.5, 0x80000000},
      {0, 2147483648.0, 0x80000000},  {0, -2147483648.0, 0x80000000}, {0, -2147483648.5, 0x80000000},
      {0, -2147483649.0, 0x80000000}, {0, nan_value, 0x80000000},    {0, inf, 0x80000000},
      {0, -inf, 0x80000000},          {0, -1.5, 0xFFFFFFFE},         {0, 2.5, 2},
      {0, -2147483647.5, 0x80000000}, {3, 2147483647.9, 0x7FFFFFFF}, {3, -2147483648.9, 0x80000000},
      {1, -2147483647.5, 0x80000000}, {2, -2147483647.9, 0x80000001}, {1, 1e10, 0x80000000},
      {3, -0.9, 0},                   {1, -0.1, 0xFFFFFFFF},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(convert_to_int32_by_control_word(with_rounding(k.rc), k.value), k.want)
        << "RC " << k.rc << " of " << std::fixed << k.value;
  }
}

TEST(X87, ConversionToInt64) {
  constexpr u64 indefinite = 0x8000000000000000;
  // Doubles of this size are 1024 apart, so this is the first one past the accepted upper bound.
  const double above_9_2e18 = std::nextafter(9.2e18, inf);
  struct Case {
    unsigned rc;
    double value;
    u64 want;
  };
  // The bounds are not symmetric: positive values stop at 9.2e18, while negative ones are
  // converted right down to -2^63. The literal 9223372036854775807.0 is itself rounded to 2^63.
  const Case cases[] = {
      {0, 9.2e18, static_cast<u64>(static_cast<i64>(9.2e18))},
      {0, above_9_2e18, indefinite},  // short of 2^63, still beyond the decimal bound
      {0, 9223372036854775807.0, indefinite},
      {0, -9223372036854775808.0, indefinite},  // exact, and the same bits
      {0, std::nextafter(-9223372036854775808.0, 0.0), static_cast<u64>(-9223372036854774784)},
      {0, std::nextafter(-9223372036854775808.0, -inf), indefinite},
      {0, -9.3e18, indefinite},
      {0, nan_value, indefinite},
      {0, inf, indefinite},
      {0, -1.0, 0xFFFFFFFFFFFFFFFF},
      {0, 1e18, 1000000000000000000},
      {0, 4503599627370496.5, 4503599627370496},
      {0, -2.5, static_cast<u64>(-2)},
      {1, -2.5, static_cast<u64>(-3)},
      {2, 2.1, 3},
      {3, -2.9, static_cast<u64>(-2)},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(convert_to_int64_by_control_word(with_rounding(k.rc), k.value), k.want)
        << "RC " << k.rc << " of " << std::fixed << k.value;
  }
}

TEST(X87, PartialRemainder) {
  struct Case {
    double st0, st1, want;
  };
  // The quotient is cut toward zero and the result takes the sign of st0: 7.5 by -2 leaves 1.5,
  // and -4 by 2 leaves -0. An infinite divisor returns st0 unchanged.
  const Case cases[] = {
      {7.5, 2.0, 1.5}, {-7.5, 2.0, -1.5}, {7.5, -2.0, 1.5}, {-4.0, 2.0, -0.0},
      {1e300, 3.0, std::fmod(1e300, 3.0)}, {5.0, 0.0, nan_value}, {inf, 2.0, nan_value}, {3.0, inf, 3.0},
  };
  for (const Case& k : cases) {
    GuestHarness t;
    CpuState& c = t.c;
    c.fpu_top = 1;  // the two pushes wrap the top through register 0 to 7
    // The divisor is pushed first so that the dividend ends up on top, as st(0).
    fpu_push(c, k.st1);
    fpu_push(c, k.st0);
    // Setting all four flags shows which ones the helper touches: C2 must be cleared, meaning the
    // reduction is complete, even for 1e300, and the other three must stay set.
    c.c0 = 1, c.c1 = 1, c.c2 = 1, c.c3 = 1;
    partial_remainder(c);
    EXPECT_TRUE(same_double(st(c, 0), k.want)) << k.st0 << " rem " << k.st1;
    EXPECT_TRUE(same_double(st(c, 1), k.st1));
    EXPECT_EQ(c.c2, 0);
    EXPECT_EQ(c.c0 + c.c1 + c.c3, 3);
    EXPECT_EQ(c.fpu_top, 7u);
  }
}

TEST(X87, ScaleByPowerOfTwo) {
  struct Case {
    double st0, st1, want;
  };
  // The scale is cut toward zero: 3.7 counts as 3, so 1.5 becomes 12, and -2.9 as -2. Because the
  // power is a double of its own, 2^-1100 is already zero and 2^1000 scaled by it gives 0, not
  // 2^-100. Zero and infinity with a finite scale must return unchanged, as multiplying by an
  // overflowed or vanished power would give NaN.
  const Case cases[] = {
      {1.5, 3.7, 12.0},
      {1.5, -2.9, 0.375},
      {1.0, 1023.0, std::ldexp(1.0, 1023)},
      {1.0, 1024.0, inf},
      {0.5, 1024.0, inf},  // the power is formed before the product
      {1.0, -1074.0, denormal_min},
      {1.0, -1075.0, 0.0},
      {std::ldexp(1.0, 1000), -1100.0, 0.0},
      {-3.0, 2.0, -12.0},
      {0.0, 5000.0, 0.0},
      {-0.0, 5000.0, -0.0},
      {inf, -5000.0, inf},
      {-inf, 3.0, -inf},
      {0.0, inf, nan_value},
      {inf, -inf, nan_value},
      {2.0, inf, inf},
      {2.0, -inf, 0.0},
      {nan_value, 1.0, nan_value},
      {3.0, nan_value, nan_value},
  };
  for (const Case& k : cases) {
    GuestHarness t;
    CpuState& c = t.c;
    fpu_push(c, k.st1);
    fpu_push(c, k.st0);
    scale_by_power_of_two(c);
    EXPECT_TRUE(same_double(st(c, 0), k.want)) << k.st0 << " scaled by " << k.st1;
    // The scale stays in st(1), since nothing is popped.
    EXPECT_TRUE(same_double(st(c, 1), k.st1));
  }
}

}  // namespace
}  // namespace recomp
