// The message line of a linked game and the message panel's buttons: the
// send button, the line's toggle, and the action and collect buttons, which
// mark the message's recipients while the line is open.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void press_message_button(CpuState& c);
template <class L> void toggle_message_line(CpuState& c);
template <class L> void press_action_button(CpuState& c);
template <class L> void press_collect_button_a(CpuState& c);
template <class L> void press_collect_button_b(CpuState& c);
template <class L> void press_collect_button_d(CpuState& c);

// Windows only: the action button's second entry and the collect buttons run
// with a command variant.
void press_action_button_alternate(CpuState& c);
void collect_button_a_variant_0(CpuState& c);
void collect_button_a_variant_1(CpuState& c);
void collect_button_a_variant_1_tail(CpuState& c);
void collect_button_b_variant_0(CpuState& c);
void collect_button_b_variant_1(CpuState& c);
void collect_button_d_variant_0(CpuState& c);
void collect_button_d_checked(CpuState& c);

}  // namespace kolv
