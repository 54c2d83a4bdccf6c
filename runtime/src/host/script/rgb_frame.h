// A picture of the screen as the automation script keeps and compares it.
#pragma once

#include <vector>

#include "cpu/types.h"

namespace recomp {

struct RgbFrame {
  u32 width = 0;
  u32 height = 0;
  std::vector<u8> pixels;  // rows of width × 3 bytes (red, green, blue), top row first
};

}  // namespace recomp
