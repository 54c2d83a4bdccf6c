// The unit bay's handler, the lone return it calls on its working frames
// and the DOS release's two shifted sprite adders.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void update_bay_structure(CpuState& c);
template <class L> void structure_no_op(CpuState& c);
// The Windows entries at the handler's drawing and at its release's order.
void bay_body_inside_draw(CpuState& c);
void bay_body_inside_release(CpuState& c);
void add_shifted_sprite_a(CpuState& c);
void add_shifted_sprite_b(CpuState& c);

}  // namespace kolv
