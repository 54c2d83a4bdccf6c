// The game's one checksum: a table-driven 16-bit CRC of a memory block.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void crc16_block(CpuState& c);

}  // namespace kolv
