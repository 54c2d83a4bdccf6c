// Fixed-width number texts.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void format_decimal_32(CpuState& c);
template <class L>
void format_decimal_16(CpuState& c);
template <class L>
void write_hex_digits(CpuState& c);
template <class L>
void format_signed_decimal(CpuState& c);
void format_hex_32(CpuState& c);       // DOS only
void format_number_grid(CpuState& c);  // DOS only

}  // namespace kolv
