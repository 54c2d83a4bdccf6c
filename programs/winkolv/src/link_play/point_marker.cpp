// One animated marker on a point of the map: a short sequence of images,
// paced by the four-phase frame counter, that switches itself off at the
// end of its sequence. The Windows release starts it but never draws it.
#include "cpu/instructions.h"
#include "link_play/link_messages.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 draw_image_slot = 0;
constexpr u16 marker_first_image = 376;
constexpr u8 sequence_end = 255;
// Frame numbers index the 30-byte frame table; past its last entry the
// sequence has ended.
constexpr u8 last_table_frame = 29;
constexpr int16_t left_margin = -32, top_margin = -48, far_margin = 32;

}  // namespace

template <class L>
void start_point_marker(CpuState& c) {
  recomp::function_entry(c, L::start_point_marker);
  put(c, L::point_marker_x, recomp::ax(c));
  put(c, L::point_marker_y, recomp::bx(c));
  put(c, L::point_marker_frame, 1);
  recomp::guest_return(c);
}

void draw_point_marker(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_point_marker;
  recomp::function_entry(c, self);
  const u8 frame = get(c, L::point_marker_frame);
  if (frame == 0) return recomp::guest_return(c);
  const auto sx = static_cast<int16_t>(get(c, L::point_marker_x) - get(c, L::camera_x));
  const auto sy = static_cast<int16_t>(get(c, L::point_marker_y) - get(c, L::camera_y));
  const bool near_view = sx > left_margin &&
                         static_cast<int16_t>(sx - far_margin) < static_cast<int16_t>(get(c, L::view_width)) &&
                         sy > top_margin &&
                         static_cast<int16_t>(sy - far_margin) < static_cast<int16_t>(get(c, L::view_height));
  if (near_view) {
    const u8 offset = frame > last_table_frame ? sequence_end : rd8(c, L::point_marker_frame_table + frame);
    if (offset == sequence_end) {
      put(c, L::point_marker_frame, 0);
      return recomp::guest_return(c);
    }
    recomp::set_ax(c, static_cast<u16>(sx));
    recomp::set_bx(c, static_cast<u16>(sy));
    recomp::set_cx(c, marker_first_image + offset);
    GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * draw_image_slot), return_point(self, 1));
  }
  if ((get(c, L::anim_phase_4) & 1) != 0)
    put(c, L::point_marker_frame, static_cast<u8>(get(c, L::point_marker_frame) + 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_point_marker)

}  // namespace kolv
