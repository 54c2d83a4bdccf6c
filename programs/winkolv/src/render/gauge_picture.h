// The Windows release's gauge picture: two amounts out of a total as a
// framed bar of 30 steps, in the game's image format.
#pragma once

#include "layout/layout.h"

namespace kolv {

void build_gauge_image(CpuState& c);  // Windows only

}  // namespace kolv
