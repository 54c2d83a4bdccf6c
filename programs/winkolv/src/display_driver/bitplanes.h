// Bit-plane pictures into a planar page; the transfer handlers as copies.
#pragma once

#include "layout/layout.h"

namespace kolv {

void convert_bitplanes_to_planar_page(CpuState& c);  // DOS only
void set_transfer_handlers_to_copy(CpuState& c);     // DOS only

}  // namespace kolv
