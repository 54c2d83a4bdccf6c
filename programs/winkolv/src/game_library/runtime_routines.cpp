// The library's text, memory, time and floating-point routines.
#include <chrono>
#include <cmath>
#include <string>

#include "cpu/instructions.h"
#include "game_library/library.h"
#include "host/guest_heap.h"

namespace kolv::library {

using recomp::rd8;
using recomp::stack_argument;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

void sprintf(CpuState& c) {
  recomp::function_entry(c, Win::sprintf);
  const u32 buffer = stack_argument(c, 1);
  std::string text = format_print_text(c, stack_argument(c, 2), c.esp + 12);
  const u32 length = static_cast<u32>(text.size());
  text.push_back('\0');
  // The text goes where the caller says, as far as the guest space reaches.
  recomp::copy_to_guest(c, buffer, text.data(), std::min<u64>(text.size(), recomp::guest_room(buffer)));
  c.eax = length;
  recomp::guest_return(c);
}

void strchr(CpuState& c) {
  recomp::function_entry(c, Win::strchr);
  const u32 text = stack_argument(c, 1);
  const u8 wanted = static_cast<u8>(stack_argument(c, 2));
  const u64 room = recomp::guest_room(text);
  c.eax = 0;
  for (u64 i = 0; i < room; ++i) {
    const u32 at = static_cast<u32>(text + i);
    const u8 byte = rd8(c, at);
    if (byte == wanted) {
      c.eax = at;
      break;
    }
    if (byte == 0) break;
  }
  recomp::guest_return(c);
}

void _strlwr(CpuState& c) {
  recomp::function_entry(c, Win::_strlwr);
  const u32 text = stack_argument(c, 1);
  const u64 room = recomp::guest_room(text);
  for (u64 i = 0; i < room; ++i) {
    const u32 at = static_cast<u32>(text + i);
    const u8 byte = rd8(c, at);
    if (byte == 0) break;
    if (byte >= 'A' && byte <= 'Z') wr8(c, at, byte + ('a' - 'A'));
  }
  c.eax = text;
  recomp::guest_return(c);
}

void malloc(CpuState& c) {
  recomp::function_entry(c, Win::malloc);
  c.eax = recomp::guest_heap_alloc(c, stack_argument(c, 1));
  recomp::guest_return(c);
}

void free(CpuState& c) {
  recomp::function_entry(c, Win::free);
  recomp::guest_heap_free(c, stack_argument(c, 1));
  recomp::guest_return(c);
}

// The record: u32 seconds since 1970 (UTC), u16 milliseconds, s16 minutes
// west of UTC, s16 daylight-saving flag. The host clock counts as UTC.
void _ftime(CpuState& c) {
  recomp::function_entry(c, Win::_ftime);
  const u32 record = stack_argument(c, 1);
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  wr32(c, record, static_cast<u32>(ms / 1000));
  wr16(c, record + 4, static_cast<u32>(ms % 1000));
  wr16(c, record + 6, 0);
  wr16(c, record + 8, 0);
  recomp::guest_return(c);
}

namespace {

// The power of both releases' pow.
double power(double base, double exponent) { return std::pow(base, exponent); }

}  // namespace

// ST(1) raised to the power ST(0); the exponent is popped and the result
// takes the base's place.
void pow(CpuState& c) {
  recomp::function_entry(c, Win::pow);
  const double exponent = recomp::fpu_pop(c);
  recomp::st(c, 0) = power(recomp::st(c, 0), exponent);
  recomp::guest_return(c);
}

// The DOS release's: the base and then the exponent as doubles on the stack,
// removed by the routine; the result pushed on the x87 stack. Every general
// register is kept.
void dos_pow(CpuState& c) {
  recomp::function_entry(c, Dos::pow);
  const double base = recomp::load_guest_double(c, c.esp + 4);
  const double exponent = recomp::load_guest_double(c, c.esp + 12);
  recomp::fpu_push(c, power(base, exponent));
  recomp::guest_return(c, 16);
}

// ST(0) to a 64-bit integer in EDX:EAX, the fraction cut toward zero, with
// the control word put back afterwards; ST(0) is popped. Values outside the
// 64-bit range give the x87's integer indefinite.
void _ftol(CpuState& c) {
  recomp::function_entry(c, Win::_ftol);
  const u16 control = c.fpu_control;
  c.fpu_control = static_cast<u16>(control | 0x0C00);
  const u64 value = recomp::convert_to_int64_by_control_word(c, recomp::fpu_pop(c));
  c.fpu_control = control;
  c.eax = static_cast<u32>(value);
  c.edx = static_cast<u32>(value >> 32);
  recomp::guest_return(c);
}

}  // namespace kolv::library
