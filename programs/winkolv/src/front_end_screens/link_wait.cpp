/*
 * Raises the link wait's cancel flag and returns, without ending the wait itself.
 */
#include "front_end_screens/link_wait.h"

namespace kolv {

template <class L>
void cancel_link_wait(CpuState& c) {
  recomp::function_entry(c, L::cancel_link_wait);
  put(c, L::link_wait_cancel_flag, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(cancel_link_wait)

}  // namespace kolv
