// The four sides' shares of the territories in use.
#include "core_services/territory.h"

namespace kolv {

template <class L>
void update_side_territory_shares(CpuState& c) {
  recomp::function_entry(c, L::update_side_territory_shares);
  for (u32 side = 0; side < 4; ++side) {
    c.eax = side;
    GUEST_CALL(c, L::side_territory_percent, recomp::return_point(L::update_side_territory_shares, 1));
    recomp::wr8(c, L::side_territory_share + side, recomp::al(c));
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_side_territory_shares)

}  // namespace kolv
