// Small routines that turn a pointer result into an order or a panel action,
// or test an object: cancelling an object's order, a click on the
// information panel, the busy test, the tile class under the pointer and the
// point order of an object's state handler.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void cancel_object_order(CpuState& c);
template <class L> void check_info_panel_click(CpuState& c);
template <class L> void is_object_busy(CpuState& c);
template <class L> void pointer_tile_class(CpuState& c);
template <class L> void submit_object_point_order(CpuState& c);
void order_current_object_on_double_click(CpuState& c);  // DOS only
void clear_carry_stub(CpuState& c);                      // DOS only

}  // namespace kolv
