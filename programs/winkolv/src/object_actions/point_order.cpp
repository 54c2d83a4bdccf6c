// The DOS release's order of an object to a map point from game code,
// submitted as the pointer orders are.
#include "object_actions/action_hooks.h"

namespace kolv {

namespace {
constexpr u8 move_to_point = 1;
}  // namespace

template <class L>
void order_object_to_point(CpuState& c) {
  static constexpr recomp::Routine self = L::order_object_to_point;
  recomp::function_entry(c, self);
  put(c, L::order_object, c.ebp);
  put(c, L::order_code, move_to_point);
  put(c, L::order_args_x, recomp::ax(c));
  put(c, L::order_args_y, recomp::bx(c));
  put(c, L::order_args_z, u16{0});
  put(c, L::internal_order_flag, u8{1});
  GUEST_CALL(c, L::submit_order, recomp::return_point(self, 1));
  put(c, L::internal_order_flag, u8{0});
  recomp::guest_return(c);
}

template void order_object_to_point<Dos>(CpuState&);

}  // namespace kolv
