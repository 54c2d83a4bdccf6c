// The order-target marker, drawn once per frame by the frame sequence.
#include "level_loading/order_target_marker.h"

#include "core_services/object_record.h"
#include "display_driver/driver.h"

namespace kolv {

using recomp::return_point;

namespace {

// Marker kinds (the pointer's shape at the order) and their images, in the
// order they are tested; the Windows release's images are 11 higher. Every
// image but the first is animated.
struct MarkerImage {
  u16 kind, image;
};
constexpr u16 still_marker_image = 2775;
constexpr u16 image_kind = 2788;  // itself a marker image
constexpr u16 release_image_offset = 11;
constexpr MarkerImage animated_markers[] = {{4, 2783},  {45, 2755}, {3, 2747},        {43, 2763},
                                            {44, 2771}, {10, 2841}, {image_kind, 2788}, {6, 2833}};
constexpr u16 approach_kind = 4;  // a target order on an object
constexpr u32 marker_option = 4;  // option_flags: the marker stays on the current object
constexpr u32 marker_at_point = 0xFFFFFFFF;

template <class L>
constexpr u16 in_release(u16 image) {
  return L::is_dos ? image : static_cast<u16>(image + release_image_offset);
}

// The image of the marker kind in CX, as the routine leaves it in ECX.
template <class L>
void choose_marker_image(CpuState& c) {
  const u16 kind = recomp::cx(c);
  if (kind == 0) return recomp::set_cx(c, in_release<L>(still_marker_image));
  for (const MarkerImage& m : animated_markers) {
    const u16 tested = m.kind == image_kind ? in_release<L>(image_kind) : m.kind;
    if (kind != tested) continue;
    c.ecx = in_release<L>(m.image) + (get(c, L::marker_animation_counter) >> 1);
    return;
  }
}

// The view point of the marker's map point in AX, BX, and the draw of image
// CX there; the routine's last steps.
template <class L>
void draw_at_view_point(CpuState& c, recomp::Routine self) {
  recomp::set_ax(c, recomp::ax(c) - get(c, L::camera_x));
  recomp::set_bx(c, recomp::bx(c) - get(c, L::camera_y));
  CALL_SLOT(L, c, slot::draw_image, return_point(self, 3));
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void draw_order_target_marker(CpuState& c) {
  constexpr recomp::Routine self = L::draw_order_target_marker;
  recomp::function_entry(c, self);
  if (get(c, L::order_marker_countdown) == 0) return recomp::guest_return(c);
  bool always_shown = false;
  if constexpr (!L::is_dos)
    always_shown = (get(c, L::option_flags) & marker_option) != 0 &&
                   recomp::rd8(c, L::route_display_option.address) == 0;
  if (!always_shown && get(c, L::current_object_id) != 0) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::current_object_record, return_point(self, 1));
    const bool on_marker_object = c.ebp == get(c, L::marker_excluded_object);
    recomp::pop_all_registers(c);
    if (on_marker_object) {
      bool ends = true;
      if constexpr (!L::is_dos) {
        if (get(c, L::order_marker_shape) == approach_kind) {
          recomp::push_all_registers(c);
          c.ebp = get(c, L::marker_excluded_object);
          GUEST_CALL(c, L::check_goal_in_range_and_sight, return_point(self, 2));
          ends = !c.cf;
          recomp::pop_all_registers(c);
        }
      }
      if (ends) {
        put(c, L::order_marker_countdown, 0);
        return recomp::guest_return(c);
      }
    }
  }
  put(c, L::order_marker_countdown, get(c, L::order_marker_countdown) - 1);
  recomp::set_cx(c, get(c, L::order_marker_shape));
  choose_marker_image<L>(c);
  const u32 target = get(c, L::order_marker_target);
  if (target != marker_at_point) {
    recomp::push32(c, c.ecx);
    recomp::set_ax(c, recomp::rd16(c, target + ObjectRecord::x));
    recomp::set_bx(c, recomp::rd16(c, target + ObjectRecord::y));
    c.ecx = recomp::pop32(c);
  } else {
    recomp::set_ax(c, get(c, L::order_marker_x));
    recomp::set_bx(c, get(c, L::order_marker_y));
  }
  draw_at_view_point<L>(c, self);
}

void draw_order_target_marker_at_point(CpuState& c) {
  recomp::function_entry(c, Win::draw_order_target_marker_at_point);
  c.ecx = recomp::pop32(c);
  draw_at_view_point<Win>(c, Win::draw_order_target_marker);
}

KOLV_FOR_BOTH_RELEASES(draw_order_target_marker)

}  // namespace kolv
