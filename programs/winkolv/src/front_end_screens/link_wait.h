// The hot-spot routine of the button that abandons a link wait: it only
// raises the flag that the waits test after polling the hot spots.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L>
void cancel_link_wait(CpuState& c);

}  // namespace kolv
