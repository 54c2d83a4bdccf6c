// The look-up of the drive that holds the game's CD.
#pragma once

#include "layout/layout.h"

namespace kolv {

void find_cd_drive(CpuState& c);

}  // namespace kolv
