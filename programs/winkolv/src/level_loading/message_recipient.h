// A player picked in the side panel's player list becomes the only marked
// recipient of the local side's messages, and the message line opens.
#pragma once

#include "layout/layout.h"

namespace kolv {

template <class L> void select_message_recipient(CpuState& c);

}  // namespace kolv
