// Moving the view from the minimap. A pointer coordinate maps to the map
// through the picture centred in its box: half = (box size - picture size) /
// 2, the pointer is on the picture for box offsets half to picture + half, and
// the map coordinate is (offset - half) x map size / picture size in 16-bit
// multiply and divide.
#include "core_services/minimap.h"

#include <optional>

#include "core_services/view_scroll.h"

namespace kolv {
namespace {

using recomp::return_point;

constexpr u16 no_scroll = 0xFFFF;

// The fields of `minimap_box`.
constexpr u32 box_height = 0, box_top = 4, box_width = 8, box_left = 12;

// The fixed box of the DOS release's second minimap.
constexpr u32 fixed_box_height = 52, fixed_box_top = 17, fixed_box_width = 43, fixed_box_left = 17;

// DX:AX = AX x `map_size`, then AX = DX:AX / `picture` (the runtime's
// divide: a picture size of 0 stops the game).
u16 scale_to_map(CpuState& c, u32 offset, u16 map_size, u32 picture) {
  const u32 product = (offset & 0xFFFF) * map_size;
  recomp::set_ax(c, product);
  recomp::set_dx(c, product >> 16);
  recomp::divide_u16(c, picture);
  return recomp::ax(c);
}

// Whether a box offset lies on the picture centred in the box.
bool on_picture(u32 offset, u32 half, u32 picture) {
  return static_cast<i32>(offset) >= static_cast<i32>(half) && static_cast<i32>(offset) <= static_cast<i32>(picture + half);
}

// One pointer coordinate on a centred minimap, as a map coordinate.
std::optional<u16> minimap_coordinate(CpuState& c, u32 box_size, u32 box_start, u16 pointer, u32 picture,
                                      u16 map_size) {
  const u32 half = (box_size - picture) >> 1;
  const u32 offset = pointer - box_start;
  if (!on_picture(offset, half, picture)) return std::nullopt;
  return scale_to_map(c, offset - half, map_size, picture);
}

using L = Dos;

// The gates both DOS routines open with: the lock and the Shift keys.
bool dos_click_refused(CpuState& c) {
  if (get(c, L::map_input_lock)) {
    put(c, L::drag_clear_flag, 0);
    return true;
  }
  return dos_shift_held(c);
}

// The scroll target of a minimap click: rounded down to 4 unless the
// scrolling is fine; the held button may act again next frame, and the
// minimap is drawn again.
template <class R>
void set_minimap_scroll_target(CpuState& c) {
  if (get(c, R::fine_scroll_flag) == 0) {
    c.eax &= 0xFFFC;
    c.ebx &= 0xFFFC;
  }
  put(c, R::scroll_target_x, c.eax);
  put(c, R::scroll_target_y, c.ebx);
  put(c, R::drag_clear_flag, 0);
  put(c, R::minimap_refresh_flag, 1);
}

// A click starts a scroll from the camera unless one is under way already.
template <class R>
void start_scroll_from_camera(CpuState& c) {
  if (get(c, R::scroll_target_x) != no_scroll) return;
  put(c, R::scroll_start_x, get(c, R::camera_x));
  put(c, R::scroll_start_y, get(c, R::camera_y));
}

}  // namespace

void center_view_on_minimap_point_dos(CpuState& c) {
  recomp::function_entry(c, L::center_view_on_minimap_point_dos);
  if (dos_click_refused(c)) return recomp::guest_return(c);
  for (u32 mark = 0; mark < 5; ++mark) recomp::wr8(c, L::frame_marks + mark, 1);
  if (get(c, L::minimap_click_gate) == 0 || get(c, L::drag_active) || get(c, L::panel_pointer_mode)) {
    put(c, L::drag_clear_flag, 0);
    return recomp::guest_return(c);
  }
  start_scroll_from_camera<L>(c);
  const auto box = [&](u32 field) { return recomp::rd32(c, L::minimap_box + field); };
  const auto y = minimap_coordinate(c, box(box_height), box(box_top), get(c, L::mouse_y),
                                    static_cast<u32>(get(c, L::minimap_height)), get(c, L::map_pixel_height));
  if (!y) {
    put(c, L::drag_clear_flag, 0);
    return recomp::guest_return(c);
  }
  c.esi = *y;
  const auto x = minimap_coordinate(c, box(box_width), box(box_left), get(c, L::mouse_x),
                                    static_cast<u32>(get(c, L::minimap_width)), get(c, L::map_pixel_width));
  if (!x) {
    put(c, L::drag_clear_flag, 0);
    return recomp::guest_return(c);
  }
  c.eax = *x - 112u;
  c.ebx = *y + 32u;
  if (get(c, L::high_resolution_flag)) {
    c.eax -= 160;
    c.ebx -= 92;
  }
  set_minimap_scroll_target<L>(c);
  GUEST_CALL(c, L::clear_tracked_object, return_point(L::center_view_on_minimap_point_dos, 1));
  GUEST_CALL(c, L::view_move_hook, return_point(L::center_view_on_minimap_point_dos, 2));
  put(c, L::drag_clear_flag, 0);
  recomp::guest_return(c);
}

// The second minimap of a fixed box: sets the camera at once, without a
// clamp (a click near the box's left or top edge gives a position below 0,
// as in the game).
void jump_view_to_minimap_point_dos(CpuState& c) {
  recomp::function_entry(c, L::jump_view_to_minimap_point_dos);
  if (dos_click_refused(c)) return recomp::guest_return(c);
  if (get(c, L::minimap_refresh_flag)) {
    put(c, L::drag_clear_flag, 0);
    return recomp::guest_return(c);
  }
  start_scroll_from_camera<L>(c);
  put(c, L::map_pixel_width, (get(c, L::map_tile_columns) << 4) & 0xFFE0);
  put(c, L::map_pixel_height, (get(c, L::map_tile_rows) << 4) & 0xFFE0);
  const auto y = minimap_coordinate(c, fixed_box_height, fixed_box_top, get(c, L::mouse_y),
                                    static_cast<u32>(get(c, L::minimap_height)), get(c, L::map_pixel_height));
  const auto x = y ? minimap_coordinate(c, fixed_box_width, fixed_box_left, get(c, L::mouse_x),
                                        static_cast<u32>(get(c, L::minimap_width)), get(c, L::map_pixel_width))
                   : std::nullopt;
  if (!x) {
    put(c, L::drag_clear_flag, 0);
    return recomp::guest_return(c);
  }
  put(c, L::camera_x, (*x - 160u) & 0xFFF0);
  put(c, L::camera_y, (*y - 92u) & 0xFFF0);
  put(c, L::drag_clear_flag, 0);
  put(c, L::minimap_refresh_flag, 1);
  GUEST_CALL(c, L::clear_tracked_object, return_point(L::jump_view_to_minimap_point_dos, 1));
  GUEST_CALL(c, L::view_move_hook, return_point(L::jump_view_to_minimap_point_dos, 2));
  recomp::guest_return(c);
}

// CF clear: AX, BX = the map point under the pointer on the minimap (upper
// halves 0), ESI = BX. CF set: not on the minimap. ECX and EDX are kept.
void minimap_point_to_map(CpuState& c) {
  using W = Win;
  recomp::function_entry(c, W::minimap_point_to_map);
  const u32 ecx = c.ecx, edx = c.edx;
  GUEST_CALL(c, W::pointer_view_position, return_point(W::minimap_point_to_map, 1));
  c.ecx = c.eax;
  c.edx = c.ebx;
  const auto box = [&](u32 field) { return recomp::rd32(c, W::minimap_box + field); };
  const auto done = [&](bool on_minimap) {
    c.ecx = ecx;
    c.edx = edx;
    c.cf = !on_minimap;
    recomp::guest_return(c);
  };
  const u32 pointer_x = c.ecx, pointer_y = c.edx;
  const u32 height = static_cast<u32>(get(c, W::minimap_height));
  if (!on_picture(pointer_y - box(box_top), (box(box_height) - height) >> 1, height)) return done(false);
  c.eax = pointer_y - static_cast<u32>(get(c, W::minimap_top));
  if (static_cast<i32>(c.eax) < 0) return done(false);
  scale_to_map(c, c.eax, get(c, W::map_pixel_height), height);
  c.esi = c.eax;
  const u32 width = static_cast<u32>(get(c, W::minimap_width));
  if (!on_picture(pointer_x - box(box_left), (box(box_width) - width) >> 1, width)) return done(false);
  c.eax = pointer_x - static_cast<u32>(get(c, W::minimap_left));
  if (static_cast<i32>(c.eax) < 0) return done(false);
  // The picture's position counts from the side panel's left edge.
  c.eax -= 272;
  if (static_cast<i32>(c.eax) < 0) return done(false);
  if (get(c, W::high_resolution_flag)) {
    c.eax -= 272;
    if (static_cast<i32>(c.eax) < 0) return done(false);
  }
  scale_to_map(c, c.eax, get(c, W::map_pixel_width), width);
  c.ebx = c.esi;
  const bool inside = static_cast<i16>(recomp::ax(c)) < static_cast<i16>(get(c, W::map_pixel_width)) &&
                      static_cast<i16>(recomp::bx(c)) < static_cast<i16>(get(c, W::map_pixel_height));
  done(inside);
}

void center_view_on_minimap_point(CpuState& c) {
  using W = Win;
  recomp::function_entry(c, W::center_view_on_minimap_point);
  if (get(c, W::minimap_click_block)) return recomp::guest_return(c);
  start_scroll_from_camera<W>(c);
  GUEST_CALL(c, W::minimap_point_to_map, return_point(W::center_view_on_minimap_point, 1));
  if (c.cf) return recomp::guest_return(c);
  c.eax -= 112;
  c.ebx -= 92;
  if (get(c, W::high_resolution_flag)) {
    c.eax -= 160;
    c.edx = (get(c, W::screen_height) - 32) >> 1;
    c.ebx = c.ebx + 92 - c.edx;
  }
  set_minimap_scroll_target<W>(c);
  GUEST_CALL(c, W::clear_tracked_object, return_point(W::center_view_on_minimap_point, 2));
  recomp::guest_return(c);
}

}  // namespace kolv
