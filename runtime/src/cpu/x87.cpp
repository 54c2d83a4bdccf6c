// The x87 memory formats, rounding by the control word, FPREM and FSCALE.
// The registers are doubles, so 80-bit values are converted on the way in
// and out.
#include <bit>
#include <cmath>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"

namespace recomp {
namespace {

// One 8-byte value under the access rule: through the window byte by byte
// when it begins there, else a plain load or store (the tail guard takes what
// runs past 4 GiB).
u64 rd64(CpuState& c, u32 a) {
  if (planar_access(c, a)) [[unlikely]]
    return read_video_window(c, a, 4) | u64{read_video_window(c, a + 4, 4)} << 32;
  u64 v;
  std::memcpy(&v, c.memory + a, 8);
  return v;
}

void wr64(CpuState& c, u32 a, u64 v) {
  if (planar_access(c, a)) [[unlikely]] {
    write_video_window(c, a, 4, static_cast<u32>(v));
    write_video_window(c, a + 4, 4, static_cast<u32>(v >> 32));
    return;
  }
  std::memcpy(c.memory + a, &v, 8);
}

// 2^n by repeated squaring; becomes infinity from n = 1024 on.
double power_of_two(unsigned n) {
  double result = 1.0, base = 2.0;
  for (; n != 0; n >>= 1) {
    if (n & 1) result *= base;
    base *= base;
  }
  return result;
}

unsigned rounding_field(const CpuState& c) { return (c.fpu_control >> 10) & 3u; }

}  // namespace

double load_guest_float(CpuState& c, u32 address) { return std::bit_cast<float>(rd32(c, address)); }

double load_guest_double(CpuState& c, u32 address) { return std::bit_cast<double>(rd64(c, address)); }

double load_guest_extended(CpuState& c, u32 address) {
  const u64 m = rd64(c, address);
  const u16 head = rd16(c, address + 8);
  const int e = head & 0x7FFF;
  const double sign = (head & 0x8000) ? -1.0 : 1.0;
  // A zero significand is zero whatever the exponent (a pseudo-zero would
  // otherwise become 0 times infinity).
  if (m == 0 && e != 0x7FFF) return std::copysign(0.0, sign);
  if (e == 0x7FFF) {
    const bool nan = (m & 0x7FFFFFFFFFFFFFFFull) != 0;
    return std::copysign(nan ? NAN : INFINITY, sign);
  }
  const double significand = static_cast<double>(m);
  const int k = e - 16446;
  const double magnitude = k >= 0 ? significand * power_of_two(static_cast<unsigned>(k))
                                  : significand / power_of_two(static_cast<unsigned>(-k));
  return std::copysign(magnitude, sign);
}

void store_guest_float(CpuState& c, u32 address, double value) {
  wr32(c, address, std::bit_cast<u32>(static_cast<float>(value)));
}

void store_guest_double(CpuState& c, u32 address, double value) { wr64(c, address, std::bit_cast<u64>(value)); }

void store_guest_extended(CpuState& c, u32 address, double value) {
  const u64 bits = std::bit_cast<u64>(value);
  const u32 exponent = (bits >> 52) & 0x7FF;
  const u64 fraction = bits & 0xFFFFFFFFFFFFFull;
  u64 significand;
  u32 head;
  if (exponent == 0x7FF) {
    significand = 0x8000000000000000ull | fraction << 11;
    head = 0x7FFF;
  } else if (exponent != 0) {
    significand = 0x8000000000000000ull | fraction << 11;
    head = exponent + 15360;
  } else if (fraction == 0) {
    significand = 0;
    head = 0;
  } else {
    const int shift = std::countl_zero(fraction);
    significand = fraction << shift;
    head = 15372 - shift;
  }
  if (bits >> 63) head |= 0x8000;
  wr64(c, address, significand);
  wr16(c, address + 8, head);
}

double round_by_control_word(const CpuState& c, double value) {
  switch (rounding_field(c)) {
    case 1:
      return std::floor(value);
    case 2:
      return std::ceil(value);
    case 3:
      return std::trunc(value);
    default: {
      // Nearest, ties to even.
      double r = std::round(value);
      if (std::fmod(r, 2.0) != 0.0 && std::fabs(value - std::trunc(value)) == 0.5) r -= std::copysign(1.0, r);
      return std::copysign(r, value);  // -0.5 rounds to -0, as the x87 does
    }
  }
}

u32 convert_to_int32_by_control_word(const CpuState& c, double value) {
  const double r = round_by_control_word(c, value);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0x80000000u;  // NaN fails both tests
  return static_cast<u32>(static_cast<i32>(r));
}

u64 convert_to_int64_by_control_word(const CpuState& c, double value) {
  const double r = round_by_control_word(c, value);
  if (!(r >= -9223372036854775808.0 && r <= 9.2e18)) return 0x8000000000000000ull;
  return static_cast<u64>(static_cast<i64>(r));
}

void partial_remainder(CpuState& c) {
  st(c, 0) = std::fmod(st(c, 0), st(c, 1));
  c.c2 = 0;
}

void scale_by_power_of_two(CpuState& c) {
  const double x = st(c, 0);
  const double n = std::trunc(st(c, 1));
  // Zero and infinity keep their value under any finite scale; the product
  // with a power of two that has run out of range would make them NaN.
  if ((x == 0.0 || std::isinf(x)) && std::isfinite(n)) return;
  double p;
  if (std::isnan(n))
    p = n;
  else if (n > 1023.0)
    p = INFINITY;
  else if (n < -1074.0)
    p = 0.0;
  else
    p = std::ldexp(1.0, static_cast<int>(n));
  st(c, 0) = x * p;
}

}  // namespace recomp
