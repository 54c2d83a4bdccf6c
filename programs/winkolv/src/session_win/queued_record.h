// The record an object has queued for its next action.
#pragma once

#include "layout/layout.h"

namespace kolv {

// The object's queued record; in the Windows release a scratch record stands
// in when the pointer is 0 or -1, the DOS release reads through the pointer
// as it is.
template <class L>
u32 object_queued_record(CpuState& c, u32 object) {
  const u32 record = recomp::rd32(c, object + 8);
  if constexpr (!L::is_dos) {
    if (record == 0 || record == 0xFFFFFFFFu) return L::empty_queued_record;
  }
  return record;
}

}  // namespace kolv
