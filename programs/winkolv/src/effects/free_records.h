// The fixed tables of the effects mark a free record with 0xFFFF in its
// first word and are searched from the first record on.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The index of the first free record of `count` records of `size` bytes
// at `table`, or `count` when all of them are live.
inline u32 first_free_record(CpuState& c, u32 table, u32 count, u32 size) {
  for (u32 n = 0; n < count; ++n)
    if (recomp::rd16(c, table + n * size) == 0xFFFF) return n;
  return count;
}

}  // namespace kolv
