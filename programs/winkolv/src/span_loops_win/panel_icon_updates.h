// The ten panel icons: each frame an icon's image is worked out from its
// state bytes and copied only when it differs from the one last copied.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_panel_icons(CpuState& c);

}  // namespace kolv
