// Dotted circles that show a range on the map view: round the current
// object, round a point for an object's queued record (DOS) and round the
// point where the local side places an object (Windows).
#pragma once

#include "layout/layout.h"

namespace kolv {

// The queued record an object's pointer leads to when it is read: the
// Windows copies read the default record for a pointer of 0 or -1, the DOS
// copies read through the pointer as it is.
template <class L>
constexpr u32 queued_record_read(u32 pointer) {
  if constexpr (!L::is_dos) {
    if (pointer == 0 || pointer == 0xFFFFFFFFu) return L::default_queued_record;
  }
  return pointer;
}

template <class L> void draw_current_object_range(CpuState& c);
void draw_queued_range_circle(CpuState& c);
void draw_side_type_range_circle(CpuState& c);

}  // namespace kolv
