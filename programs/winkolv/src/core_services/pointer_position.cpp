// The pointer's view position is the mouse, or the view pointer while the
// pointer is dragged in the map view; its map position adds the camera, in
// 16-bit arithmetic that wraps.
#include "core_services/pointer_position.h"

namespace kolv {
namespace {

template <class L>
void load_view_position(CpuState& c) {
  const bool in_view = get(c, L::pointer_in_view) != 0;
  c.eax = in_view ? get(c, L::view_pointer_x) : get(c, L::mouse_x);
  c.ebx = in_view ? get(c, L::view_pointer_y) : get(c, L::mouse_y);
}

}  // namespace

template <class L>
void pointer_view_position(CpuState& c) {
  recomp::function_entry(c, L::pointer_view_position);
  load_view_position<L>(c);
  recomp::guest_return(c);
}

template <class L>
void pointer_world_position(CpuState& c) {
  recomp::function_entry(c, L::pointer_world_position);
  load_view_position<L>(c);
  recomp::set_ax(c, c.eax + get(c, L::camera_x));
  recomp::set_bx(c, c.ebx + get(c, L::camera_y));
  recomp::guest_return(c);
}

void kept_pointer_view_position(CpuState& c) {
  recomp::function_entry(c, Win::kept_pointer_view_position);
  c.eax = get(c, Win::pointer_view_x);
  c.ebx = get(c, Win::pointer_view_y);
  recomp::guest_return(c);
}

// The registers are cleared (XOR) before the words are loaded: ZF set, CF,
// SF and OF clear.
void kept_pointer_map_position(CpuState& c) {
  recomp::function_entry(c, Win::kept_pointer_map_position);
  recomp::set_logic_flags(c, 0, 4);
  c.eax = get(c, Win::pointer_map_x);
  c.ebx = get(c, Win::pointer_map_y);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(pointer_view_position)
KOLV_FOR_BOTH_RELEASES(pointer_world_position)

}  // namespace kolv
