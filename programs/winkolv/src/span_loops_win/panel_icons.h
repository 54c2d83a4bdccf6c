// Icons of the level's graphics block copied whole into the sidebar or the
// status bar picture, each at a fixed size (double in high resolution).
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void copy_sidebar_icon_12x10(CpuState& c);
template <class L> void copy_panel_icon_12x10(CpuState& c);
template <class L> void copy_panel_icon_14x12(CpuState& c);
template <class L> void copy_panel_icon_28x10(CpuState& c);
void copy_panel_icon_6x8(CpuState& c);  // DOS only

}  // namespace kolv
