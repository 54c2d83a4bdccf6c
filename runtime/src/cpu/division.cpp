// DIV and IDIV. The game never expects a divide error to reach it, so a zero
// divisor and the one signed overflow stop the game; a quotient merely too
// wide for its register keeps its low bits, as the translated code expects.
#include "cpu/instructions.h"
#include "base/panic.h"

namespace recomp {
namespace {

[[noreturn]] void divide_by_zero() { panic("attempt to divide by zero"); }
[[noreturn]] void divide_overflow() { panic("attempt to divide with overflow"); }

}  // namespace

void divide_u32(CpuState& c, u32 divisor) {
  if (divisor == 0) divide_by_zero();
  const u64 dividend = u64{c.edx} << 32 | c.eax;
  c.eax = static_cast<u32>(dividend / divisor);
  c.edx = static_cast<u32>(dividend % divisor);
}

void divide_u16(CpuState& c, u32 divisor) {
  const u32 d = divisor & 0xFFFFu;
  if (d == 0) divide_by_zero();
  const u32 dividend = u32{dx(c)} << 16 | ax(c);
  set_ax(c, dividend / d);
  set_dx(c, dividend % d);
}

void divide_u8(CpuState& c, u32 divisor) {
  const u32 d = divisor & 0xFFu;
  if (d == 0) divide_by_zero();
  const u32 dividend = ax(c);
  set_al(c, dividend / d);
  set_ah(c, dividend % d);
}

void divide_i32(CpuState& c, u32 divisor) {
  const i64 d = static_cast<i32>(divisor);
  if (d == 0) divide_by_zero();
  const i64 dividend = static_cast<i64>(u64{c.edx} << 32 | c.eax);
  if (dividend == INT64_MIN && d == -1) divide_overflow();
  c.eax = static_cast<u32>(dividend / d);
  c.edx = static_cast<u32>(dividend % d);
}

void divide_i16(CpuState& c, u32 divisor) {
  const i32 d = static_cast<i16>(divisor);
  if (d == 0) divide_by_zero();
  const i32 dividend = static_cast<i32>(u32{dx(c)} << 16 | ax(c));
  if (dividend == INT32_MIN && d == -1) divide_overflow();
  set_ax(c, static_cast<u32>(dividend / d));
  set_dx(c, static_cast<u32>(dividend % d));
}

void divide_i8(CpuState& c, u32 divisor) {
  const i32 d = static_cast<i8>(divisor);
  if (d == 0) divide_by_zero();
  const i32 dividend = static_cast<i16>(ax(c));
  if (dividend == INT16_MIN && d == -1) divide_overflow();
  set_al(c, static_cast<u32>(dividend / d));
  set_ah(c, static_cast<u32>(dividend % d));
}

}  // namespace recomp
