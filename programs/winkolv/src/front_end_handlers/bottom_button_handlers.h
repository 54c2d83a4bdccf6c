// The hot-spot handlers of the two bottom buttons of the front end's
// screens and boxes.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void press_accept_button(CpuState& c);
template <class L>
void press_cancel_button(CpuState& c);
template <class L>
void accept_chosen_slot(CpuState& c);
template <class L>
void cancel_at_once(CpuState& c);
template <class L>
void accept_with_sound(CpuState& c);
template <class L>
void cancel_with_sound(CpuState& c);

}  // namespace kolv
