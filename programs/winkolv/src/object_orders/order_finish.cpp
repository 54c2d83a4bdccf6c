// The steps that every pointer order shares.
#include "object_orders/pointer_orders.h"

namespace kolv {

using recomp::return_point;

// The shared steps run inside the calling routine: `self` and `site` build return points that
// belong to the caller, and a false result means the caller must return at once. This step raises
// `order_from_pointer` just for the length of the submission, so the submit routine can tell a
// pointer order from others. The DOS release submits through `submit_order`, Windows through
// `submit_pointer_order`.
template <class L>
bool submit_from_pointer(CpuState& c, recomp::Routine self, u32 site) {
  put(c, L::order_from_pointer, 1);
  constexpr recomp::Routine submit = L::is_dos ? L::submit_order : L::submit_pointer_order;
  GUEST_CALL_OR(c, submit, return_point(self, site), false);
  put(c, L::order_from_pointer, 0);
  return true;
}

// The DOS branch skips `site` and uses `site + 1`, so both releases reserve the same two numbers
// and the caller can go on counting: a call with site 2 is followed by site 4.
template <class L>
bool pick_object_under_pointer(CpuState& c, recomp::Routine self, u32 site) {
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::find_object_at_point_in_view, return_point(self, site + 1), false);
  } else {
    GUEST_CALL_OR(c, L::load_pointer_pick_point, return_point(self, site), false);
    put(c, L::object_pick_flag, 1);
    GUEST_CALL_OR(c, L::find_object_at_view_point_if_visible, return_point(self, site + 1), false);
    // The caller reads CF, CL and EBP as the find routine left them, so add nothing after it that
    // changes these.
    put(c, L::object_pick_flag, 0);
  }
  return true;
}

template <class L>
bool put_order_image(CpuState& c, recomp::Routine self, u32 site, u16 image) {
  // The image number travels in AX, so the caller's EAX has to wait on the guest stack during the
  // call.
  recomp::push32(c, c.eax);
  recomp::set_ax(c, image);
  GUEST_CALL_OR(c, L::set_group_sprite, return_point(self, site), false);
  c.eax = recomp::pop32(c);
  return true;
}

template <class L>
bool end_selection(CpuState& c, recomp::Routine self, u32 site) {
  bool keeps_selection = false;
  // DOS has no such flag and deselects every time. On Windows a non-zero flag leaves both the
  // selection and `selected_detail_record` as they are, while the finishing hook still runs.
  if constexpr (!L::is_dos) keeps_selection = get(c, L::keep_selection_flag) != 0;
  if (!keeps_selection) {
    GUEST_CALL_OR(c, L::deselect_current_object, return_point(self, site), false);
    put(c, L::selected_detail_record, 255);
  }
  GUEST_CALL_OR(c, L::order_finish_hook, return_point(self, site + 1), false);
  return true;
}

// The header only declares these templates, so both releases must be instantiated here or the
// order routines in other source files would not link.
#define KOLV_ORDER_STEPS(L)                                                              \
  template bool submit_from_pointer<L>(CpuState&, recomp::Routine, u32);                \
  template bool pick_object_under_pointer<L>(CpuState&, recomp::Routine, u32);          \
  template bool put_order_image<L>(CpuState&, recomp::Routine, u32, u16);               \
  template bool end_selection<L>(CpuState&, recomp::Routine, u32);
KOLV_ORDER_STEPS(Dos)
KOLV_ORDER_STEPS(Win)
#undef KOLV_ORDER_STEPS

}  // namespace kolv
