/*
 * Measures, copies and joins zero-terminated texts in guest memory, the copy and the append both
 * resting on the length scan, and divides signed numbers through the guest registers.
 */
#include "shell/guest_text.h"

namespace kolv {

u32 guest_text_length(CpuState& c, u32 text) {
  const u64 room = recomp::guest_room(text);
  u64 n = 0;
  while (n < room && recomp::rd8(c, static_cast<u32>(text + n)) != 0) ++n;
  return static_cast<u32>(n);
}

u32 copy_guest_text(CpuState& c, u32 destination, u32 source) {
  const u32 count = guest_text_length(c, source) + 1;
  u32 i = 0;
  // A count of 7 copies one dword, then three bytes.
  for (; i + 4 <= count; i += 4) recomp::wr32(c, destination + i, recomp::rd32(c, source + i));
  for (; i < count; ++i) recomp::wr8(c, destination + i, recomp::rd8(c, source + i));
  return count;
}

void append_guest_text(CpuState& c, u32 destination, u32 source) {
  copy_guest_text(c, destination + guest_text_length(c, destination), source);
}

recomp::i32 guest_divide(CpuState& c, recomp::i32 dividend, recomp::i32 divisor) {
  c.eax = static_cast<u32>(dividend);
  // EDX repeats the dividend's sign to form the 64-bit dividend: -7 becomes FFFFFFFF:FFFFFFF9.
  c.edx = dividend < 0 ? 0xFFFFFFFFu : 0;
  recomp::divide_i32(c, static_cast<u32>(divisor));
  return static_cast<recomp::i32>(c.eax);
}

}  // namespace kolv
