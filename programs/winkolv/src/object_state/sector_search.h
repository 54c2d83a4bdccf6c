// What the searches of a sector share: the flags under which an object
// searches nothing, and the gather of the sector's nine cells followed by
// the scan with the sector's test.
#pragma once

#include "core_services/object_record.h"

namespace kolv {

// Bit 4 of `flags135` or bit 5 of `flags98` of the object in EBP.
inline bool searches_nothing(CpuState& c) {
  return (recomp::rd8(c, c.ebp + ObjectRecord::flags135) & 0x10) != 0 ||
         (recomp::rd8(c, c.ebp + ObjectRecord::flags98) & 0x20) != 0;
}

// Gathers the nine cells of sector EAX with `gather`, stores the sector's
// test from `tests` and runs `scan` (call sites 1 and 2 of `self`); whether
// the routine goes on.
template <class L>
[[nodiscard]] bool gather_and_scan(CpuState& c, recomp::Routine self, recomp::Routine gather, u32 tests,
                                   recomp::Routine scan) {
  c.esi = recomp::rd32(c, L::sector_cell_offsets + 4 * c.eax);
  recomp::push32(c, c.eax);
  GUEST_CALL_OR(c, gather, recomp::return_point(self, 1), false);
  c.eax = recomp::pop32(c);
  put(c, L::sector_test_address, recomp::rd32(c, tests + 4 * c.eax));
  GUEST_CALL_OR(c, scan, recomp::return_point(self, 2), false);
  return true;
}

}  // namespace kolv
