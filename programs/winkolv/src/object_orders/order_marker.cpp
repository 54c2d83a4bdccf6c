// The order marker's point and shape, taken from the pointer at the order.
#include "object_orders/pointer_orders.h"

namespace kolv {

// The point is worked out in AX and BX, which is why EAX and EBX are saved first and restored at
// the end, in reverse order. All sums are cut to 16 bits.
template <class L>
void record_order_marker(CpuState& c) {
  constexpr recomp::Routine self = L::record_order_marker;
  recomp::function_entry(c, self);
  put(c, L::order_marker_target, 0xFFFFFFFFu);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  if constexpr (L::is_dos) {
    // With the pointer in the view its view coordinates count, otherwise the raw mouse position;
    // view offset and camera are then added to either one.
    const bool in_view = get(c, L::pointer_in_view) != 0;
    recomp::set_ax(c, in_view ? get(c, L::view_pointer_x) : get(c, L::mouse_x));
    recomp::set_bx(c, in_view ? get(c, L::view_pointer_y) : get(c, L::mouse_y));
    recomp::set_ax(c, recomp::ax(c) + get(c, L::view_offset_x) + get(c, L::camera_x));
    recomp::set_bx(c, recomp::bx(c) + get(c, L::view_offset_y) + get(c, L::camera_y));
  } else {
    // On this path only the view offset is added to the loaded point; the camera is not.
    GUEST_CALL(c, L::load_pointer_pick_point, recomp::return_point(self, 1));
    recomp::set_ax(c, recomp::ax(c) + get(c, L::view_offset_x));
    recomp::set_bx(c, recomp::bx(c) + get(c, L::view_offset_y));
  }
  // A non-zero hold keeps the previous point for one call: the shape is still renewed, and the
  // hold is cleared below, so the next call moves the marker again.
  if (get(c, L::order_marker_hold) == 0) {
    put(c, L::order_marker_x, recomp::ax(c));
    put(c, L::order_marker_y, recomp::bx(c));
  }
  put(c, L::order_marker_shape, get(c, L::pointer_image));
  put(c, L::order_marker_hold, 0);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(record_order_marker)

}  // namespace kolv
