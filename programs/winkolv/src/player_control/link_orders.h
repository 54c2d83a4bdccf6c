// The control orders of linked play and the arrived state sums and leave
// notices.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void submit_local_side_order_250(CpuState& c);
template <class L> void submit_side_end_order(CpuState& c);
template <class L> void send_pending_side_end_order(CpuState& c);
template <class L> void submit_leave_notice(CpuState& c);
template <class L> void send_pending_leave_notice(CpuState& c);
template <class L> void send_clock_order(CpuState& c);
void send_pending_order_233(CpuState& c);  // Windows
template <class L> void run_link_state_check(CpuState& c);
template <class L> void compare_peer_state_sum(CpuState& c);
template <class L> void remove_link_player(CpuState& c);

}  // namespace kolv
