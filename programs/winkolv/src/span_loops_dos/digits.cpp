// Two-digit numbers and units digits: the tens glyph through the first copy
// of the glyph routine, the units glyph through the second. Every units
// glyph but the 4's is read from its second byte, so it sits one column
// further left.
#include "span_loops_dos/digits.h"

namespace kolv {

namespace {

constexpr u32 unshifted_digit = 4;

// EDX:EAX / 10 with the quotient in EAX and the units digit in EDX; pushes
// the digit and EDI, and takes the background colour into EBX.
template <class L>
void split_digits(CpuState& c) {
  c.edx = 0;
  c.ebx = 10;
  recomp::divide_u32(c, c.ebx);
  recomp::push32(c, c.edx);
  recomp::push32(c, c.edi);
  recomp::set_bl(c, get(c, L::digit_background_colour));
}

// The units digit's place and source skip, from the two pushed dwords.
template <class L>
void place_units_digit(CpuState& c) {
  c.edi = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.edx = recomp::al(c) == unshifted_digit ? 0 : 1;
  c.edi += units_digit_column[0];
  if (get(c, L::high_resolution_flag) != 0) c.edi += units_digit_column[0];
}

}  // namespace

template <class L>
void enter_unrolled_sprite_routine(CpuState& c) {
  recomp::function_entry(c, L::enter_unrolled_sprite_routine);
  split_digits<L>(c);
  c.edx = 0;
  GUEST_CALL(c, L::draw_sprite_rows_unrolled_first, L::two_digit_tens_return);
  place_units_digit<L>(c);
  GUEST_CALL(c, L::draw_sprite_rows_unrolled_second, L::two_digit_units_return);
  recomp::guest_return(c);
}

template <class L>
void draw_units_digit(CpuState& c) {
  recomp::function_entry(c, L::draw_units_digit);
  split_digits<L>(c);
  c.edx = 0;
  place_units_digit<L>(c);
  GUEST_CALL(c, L::draw_sprite_rows_unrolled_second, L::units_digit_return);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(enter_unrolled_sprite_routine)
KOLV_FOR_BOTH_RELEASES(draw_units_digit)

}  // namespace kolv
