// Presses on the information panel: the first of its rectangles that holds
// the point runs its button; a press anywhere else starts a drag, which
// moves the panel by the distance the pointer travels over the map.
#include "object_types/panel_pointer.h"

#include "object_types/panel_drawing.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::return_point;

namespace {

constexpr u32 arrow_widening = 4;  // Windows, high resolution

struct HitRectangle {
  i32 left, right, top, bottom;
  bool arrow;
};

constexpr HitRectangle hit_rectangles[] = {
    {67, 105, 62, 76, false},  // main button
    {67, 105, 47, 61, false},  // second button
    {53, 61, 21, 28, true},    // up arrow
    {53, 61, 65, 72, true},    // down arrow
    {6, 49, 22, 59, false},    // picture area
};

}  // namespace

template <class L>
void handle_info_panel_pointer(CpuState& c) {
  constexpr recomp::Routine self = L::handle_info_panel_pointer;
  recomp::function_entry(c, self);
  load_pointer_point<L>(c);
  const u32 dx = c.eax - get(c, L::panel_screen_x);
  const u32 dy = c.ebx - get(c, L::panel_screen_y);
  const recomp::Routine buttons[] = {L::press_panel_main_button, L::press_panel_second_button,
                                     L::press_panel_up_arrow, L::press_panel_down_arrow, L::press_panel_main_button};
  bool widen = false;
  if constexpr (!L::is_dos) widen = get(c, L::high_resolution_flag) != 0;
  u32 site = 1;
  for (u32 k = 0; k < 5; ++k, site += 2) {
    const HitRectangle& r = hit_rectangles[k];
    const u32 grow = widen && r.arrow ? arrow_widening : 0;
    c.esi = dx;
    c.edi = dy;
    c.eax = static_cast<u32>(r.left) - grow;
    c.ebx = static_cast<u32>(r.top) - grow;
    c.ecx = static_cast<u32>(r.right) + grow;
    c.edx = static_cast<u32>(r.bottom) + grow;
    GUEST_CALL(c, L::point_in_rectangle, return_point(self, site));
    if (c.cf) {
      GUEST_CALL(c, buttons[k], return_point(self, site + 1));
      return recomp::guest_return(c);
    }
  }
  GUEST_CALL(c, L::drag_info_panel, return_point(self, site));
  recomp::guest_return(c);
}

template <class L>
void drag_info_panel(CpuState& c) {
  constexpr recomp::Routine self = L::drag_info_panel;
  recomp::function_entry(c, self);
  put(c, L::pointer_press_flag, 0);
  const auto map_point = [&](u32& x, u32& y) {
    load_pointer_point<L>(c);
    x = c.eax + rd32(c, L::camera_x.address);
    y = c.ebx + rd32(c, L::camera_y.address);
  };
  u32 x, y;
  if (get(c, L::panel_drag_flag) != 0) {
    map_point(x, y);
    put(c, L::panel_drag_end_x, x);
    put(c, L::panel_drag_end_y, y);
    return recomp::guest_return(c);
  }
  // A drag begins: the last one's end becomes the panel's origin.
  if ((get(c, L::panel_drag_start_x) | get(c, L::panel_drag_start_y)) != 0) {
    GUEST_CALL(c, L::compute_panel_screen_position, return_point(self, 1));
    put(c, L::panel_origin_x, c.eax + rd32(c, L::camera_x.address));
    put(c, L::panel_origin_y, c.ebx + rd32(c, L::camera_y.address));
  }
  map_point(x, y);
  put(c, L::panel_drag_start_x, x);
  put(c, L::panel_drag_start_y, y);
  put(c, L::panel_drag_end_x, x);
  put(c, L::panel_drag_end_y, y);
  put(c, L::panel_drag_flag, 1);
  recomp::guest_return(c);
}

template <class L>
void end_panel_drag(CpuState& c) {
  recomp::function_entry(c, L::end_panel_drag);
  if (get(c, L::panel_drag_flag) != 0 && (get(c, L::mouse_buttons) & 1) == 0) put(c, L::panel_drag_flag, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(handle_info_panel_pointer)
KOLV_FOR_BOTH_RELEASES(drag_info_panel)
KOLV_FOR_BOTH_RELEASES(end_panel_drag)

}  // namespace kolv
