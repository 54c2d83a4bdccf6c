// Numbers as fixed-width texts: the lowest N digits of a value, right-aligned
// and padded with zeros, followed by a zero byte, in the one number buffer.
// Counts above the buffer's 8 characters write the lowest 8 digits; a count
// of 0 writes only the zero byte.
#include "core_services/number_format.h"

#include <algorithm>

namespace kolv {

using recomp::guest_return;
using recomp::wr8;

namespace {

constexpr u32 buffer_digits = 8;

enum class Width { bits32, bits16 };

// Writes `count` digits of the value in EAX (base 10 or 16) backwards from
// `end`, dividing through the runtime's division as the game does. Digit
// characters: 48 + r, and `letter_base` + r for remainders 10-15. EDI ends
// at the first character, EDX holds the last remainder.
void write_digits(CpuState& c, u32 end, u32 count, u32 base, Width width, u32 letter_base) {
  c.edi = end;
  for (u32 k = 0; k < count; ++k) {
    c.edx = 0;
    if (width == Width::bits32)
      recomp::divide_u32(c, base);
    else
      recomp::divide_u16(c, base);
    const u32 remainder = c.edx & 0xFFFF;
    --c.edi;
    wr8(c, c.edi, remainder + (remainder < 10 ? 48 : letter_base));
  }
}

u32 digits_that_fit(CpuState& c) { return std::min<u32>(recomp::cx(c), buffer_digits); }

// The routines that keep every register: the zero byte after CX digits,
// then the digits of `value`.
template <class L>
void format_keeping_registers(CpuState& c, u32 value, u32 base, Width width, u32 letter_base) {
  recomp::push_all_registers(c);
  const u32 count = digits_that_fit(c);
  wr8(c, L::number_text + count, 0);
  c.eax = value;
  write_digits(c, L::number_text + count, count, base, width, letter_base);
  recomp::pop_all_registers(c);
  guest_return(c);
}

// format_decimal_32 and format_hex_32: EAX, EBX, ECX, EBP kept; ESI = the
// buffer; EDX and EDI as the digit loop leaves them.
template <class L>
void format_32(CpuState& c, u32 base, u32 letter_base) {
  const u32 eax = c.eax, ebx = c.ebx, ecx = c.ecx, ebp = c.ebp;
  const u32 count = digits_that_fit(c);
  wr8(c, L::number_text + count, 0);
  c.eax = c.edx;
  write_digits(c, L::number_text + count, count, base, Width::bits32, letter_base);
  c.eax = eax, c.ebx = ebx, c.ecx = ecx, c.ebp = ebp;
  c.esi = L::number_text;
  guest_return(c);
}

}  // namespace

template <class L>
void format_decimal_32(CpuState& c) {
  recomp::function_entry(c, L::format_decimal_32);
  format_32<L>(c, 10, 55);
}

void format_hex_32(CpuState& c) {
  recomp::function_entry(c, Dos::format_hex_32);
  format_32<Dos>(c, 16, 55);  // A to F
}

template <class L>
void format_decimal_16(CpuState& c) {
  recomp::function_entry(c, L::format_decimal_16);
  format_keeping_registers<L>(c, recomp::dx(c), 10, Width::bits16, 55);
}

template <class L>
void write_hex_digits(CpuState& c) {
  recomp::function_entry(c, L::write_hex_digits);
  // Remainders 10-15 are the letters K to P: linked machines compare these
  // texts, so every copy writes the same letters.
  format_keeping_registers<L>(c, c.edx, 16, Width::bits32, 65);
}

template <class L>
void format_signed_decimal(CpuState& c) {
  recomp::function_entry(c, L::format_signed_decimal);
  recomp::push_all_registers(c);
  const u32 count = digits_that_fit(c);
  const bool negative = static_cast<i32>(c.edx) < 0;
  put(c, L::number_sign_flag, negative ? 1 : 0);
  wr8(c, L::number_text + count, 0);
  if (count != 0) {
    c.eax = negative ? 0u - c.edx : c.edx;
    write_digits(c, L::number_text + count, negative ? count - 1 : count, 10, Width::bits32, 55);
    if (negative) wr8(c, L::number_text, '-');
  }
  recomp::pop_all_registers(c);
  guest_return(c);
}

void format_number_grid(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::format_number_grid);
  u32 value = L::number_grid_values;
  for (u32 y = 140; y <= 170; y += 10) {
    for (u32 x = 16; x <= 88; x += 24, value += 2) {
      recomp::push_all_registers(c);
      c.eax = x;
      c.ebx = y;
      c.ebp = 255;
      c.edx = recomp::rd16(c, value);
      c.ecx = 2;
      GUEST_CALL(c, L::format_decimal_32, recomp::return_point(L::format_number_grid, 1));
      recomp::pop_all_registers(c);
    }
  }
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(format_decimal_32)
KOLV_FOR_BOTH_RELEASES(format_decimal_16)
KOLV_FOR_BOTH_RELEASES(write_hex_digits)
KOLV_FOR_BOTH_RELEASES(format_signed_decimal)

}  // namespace kolv
