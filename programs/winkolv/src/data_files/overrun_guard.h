// A whole-file read into an area of fixed size: what lies behind the area is
// kept aside before the read, as far as a window of 1 MiB reaches, so that a
// file longer than the area is cut at the area's end afterwards (the bytes
// behind it are put back) and the cut is logged. Of a file that runs past
// the window as well, the window's bytes are put back and the rest stays as
// the file wrote it, as it would in the game; the game goes on.
#pragma once

#include <vector>

#include "layout/layout.h"

namespace kolv {

struct OverrunGuard {
  u32 end = 0;
  u32 size = 0;
  const char* file_name = "";  // "the event log file", for the log line
  const char* area_name = "";  // "the log", likewise
  std::vector<u8> kept;

  OverrunGuard(CpuState& c, u32 area, u32 area_size, const char* file, const char* what);
  // After a read of `length` bytes into the area.
  void cut(CpuState& c, u32 length) const;
};

}  // namespace kolv
