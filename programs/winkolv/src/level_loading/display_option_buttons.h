// The side panel's three display option buttons, each flipping one option
// byte that the minimap drawing reads, and collect button c; each starts its
// button's press animation.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L, u32 option> void toggle_display_option(CpuState& c);
template <class L> void press_collect_button_c(CpuState& c);
void collect_button_c_variant_0(CpuState& c);  // Windows only

}  // namespace kolv
