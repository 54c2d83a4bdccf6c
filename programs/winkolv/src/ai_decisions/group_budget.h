// The computer player's budget of committed groups and the rally territory.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void balance_committed_groups(CpuState& c);
template <class L> void send_ai_group_to_rally_region(CpuState& c);

}  // namespace kolv
