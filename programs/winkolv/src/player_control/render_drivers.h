// The choice of the active drawing-function table, and two setting routines
// of the same module.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void install_render_driver_table(CpuState& c);
template <class L> void use_standard_render_drivers(CpuState& c);
template <class L> void use_alternate_render_drivers(CpuState& c);
template <class L> void limit_from_setting_byte(CpuState& c);
void set_chat_font_from_language(CpuState& c);  // Windows only

}  // namespace kolv
