// Moving the view: scrolls toward a target, key scrolling and following.
// All positions are 16-bit; signed compares take them as signed words.
#include "core_services/view_scroll.h"

#include "core_services/object_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;

constexpr u16 no_scroll = 0xFFFF;
// How far the followed object may drift from the centred position.
constexpr i16 follow_slack = 32;
// The follow edges are the same in both display modes.
constexpr u16 follow_edge_x = 288;
constexpr u16 follow_edge_y = 184;

i16 s16(u32 v) { return static_cast<i16>(v); }

enum class Axis { x, y };

// One key push on one axis: `direction` -1 (up, left) or +1 (down, right).
template <class L, Axis A, int direction>
void key_scroll(CpuState& c, recomp::Routine self) {
  if constexpr (!L::is_dos) {
    if (get(c, L::mouse_buttons) & 2) return recomp::guest_return(c);
    c.eax = 10;  // a mode value the routine returns on at once
    GUEST_CALL(c, L::set_mode_flag_bytes, return_point(self, 1));
  }
  if (get(c, L::drag_active) || get(c, L::panel_pointer_mode) || get(c, L::map_input_lock))
    return recomp::guest_return(c);
  if constexpr (L::is_dos) {
    if (dos_shift_held(c)) return recomp::guest_return(c);
    GUEST_CALL(c, L::clear_tracked_object, return_point(self, 2));
    GUEST_CALL(c, L::view_move_hook, return_point(self, 3));
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::is_shift_down, return_point(self, 2));
    const bool shift = c.eax != 0;
    recomp::pop_all_registers(c);
    if (shift) return recomp::guest_return(c);
    GUEST_CALL(c, L::clear_tracked_object, return_point(self, 3));
  }
  put(c, L::scroll_target_x, no_scroll);
  constexpr auto flag = A == Axis::x ? L::key_scroll_x_flag : L::key_scroll_y_flag;
  constexpr auto velocity = A == Axis::x ? L::scroll_velocity_x : L::scroll_velocity_y;
  if (get(c, flag)) return recomp::guest_return(c);
  put(c, flag, 1);
  put(c, L::drag_clear_flag, 0);
  const i16 limit = get(c, L::key_scroll_limit);
  i16 v = static_cast<i16>(get(c, velocity) + direction * get(c, L::key_scroll_step));
  if (direction < 0 && v < static_cast<i16>(-limit)) v = static_cast<i16>(-limit);
  if (direction > 0 && v > limit) v = limit;
  put(c, velocity, v);
  recomp::guest_return(c);
}

// Moves one camera coordinate by a displacement, kept inside 0..`limit`.
u16 moved_within(u16 camera, u16 displacement, u16 limit) {
  u16 v = static_cast<u16>(camera + displacement);
  if (s16(v) < 0) v = 0;
  if (s16(v) > s16(limit)) v = limit;
  return v;
}

// A velocity's decay while no key pushes its axis: halves (quarters when
// fast) toward 0, with -1 taken as 0.
u16 decayed(u16 velocity, bool pushed, bool fast) {
  if (pushed || velocity == 0) return velocity;
  i16 v = static_cast<i16>(s16(velocity) >> 1);
  if (fast) v = static_cast<i16>(v >> 1);
  return v == -1 ? 0 : static_cast<u16>(v);
}

// The view's camera position is off the wanted one by more than the slack,
// and the camera can still move that way.
template <class L>
bool must_retarget(CpuState& c, u16 wanted_x, u16 wanted_y) {
  const u16 camera_x = get(c, L::camera_x), camera_y = get(c, L::camera_y);
  const i16 dx = s16(wanted_x - camera_x), dy = s16(wanted_y - camera_y);
  if (camera_x != 0 && dx < -follow_slack) return true;
  if (camera_x != static_cast<u16>(get(c, L::map_pixel_width) - follow_edge_x) && dx > follow_slack) return true;
  if (camera_y != 0 && dy < -follow_slack) return true;
  return camera_y != static_cast<u16>(get(c, L::map_pixel_height) - follow_edge_y) && dy > follow_slack;
}

template <class L>
void follow_tracked_object(CpuState& c) {
  if (get(c, L::view_follow_flag)) return;
  if (get(c, L::minimap_refresh_flag) && (get(c, L::mouse_buttons) & 1)) return;
  c.ebp = object_record_of<L>(get(c, L::tracked_object_id));
  u16 x = static_cast<u16>(rd16(c, c.ebp + ObjectRecord::x) - 136);
  u16 y = static_cast<u16>(rd16(c, c.ebp + ObjectRecord::y) - 84);
  if (get(c, L::high_resolution_flag)) {
    x = static_cast<u16>(x - 160);
    y = static_cast<u16>(y - 100);
  }
  recomp::set_cx(c, x);
  recomp::set_dx(c, y);
  recomp::set_ax(c, x - get(c, L::camera_x));
  recomp::set_bx(c, y - get(c, L::camera_y));
  if (!must_retarget<L>(c, x, y)) return;
  if (s16(x) < 0) recomp::set_cx(c, x = 0);
  if (s16(y) < 0) recomp::set_dx(c, y = 0);
  put(c, L::scroll_target_x, x);
  put(c, L::scroll_target_y, y);
  put(c, L::scroll_start_x, get(c, L::camera_x));
  put(c, L::scroll_start_y, get(c, L::camera_y));
}

template <class L>
void scroll_by_velocity(CpuState& c) {
  if (get(c, L::scroll_target_x) != no_scroll) return;
  recomp::set_bx(c, get(c, L::map_pixel_width) - get(c, L::view_width));
  c.ecx = static_cast<u32>(i32{get(c, L::scroll_velocity_x)});
  c.edx = static_cast<u32>(i32{get(c, L::scroll_velocity_y)});
  const bool fast = get(c, L::scroll_decay_fast) != 0;
  const u32 table = fast ? rd32(c, L::scroll_speed_tables + 4 * u32{get(c, L::drag_scroll_speed)}) : L::scroll_speed_table;
  c.ecx = static_cast<u32>(i32{static_cast<i8>(rd8(c, table + c.ecx))});
  c.edx = static_cast<u32>(i32{static_cast<i8>(rd8(c, table + c.edx))});
  if (recomp::cx(c) != 0) put(c, L::camera_x, moved_within(get(c, L::camera_x), recomp::cx(c), recomp::bx(c)));
  if (recomp::dx(c) != 0) {
    recomp::set_bp(c, get(c, L::map_pixel_height) - get(c, L::view_height));
    put(c, L::camera_y, moved_within(get(c, L::camera_y), recomp::dx(c), recomp::bp(c)));
  }
  recomp::set_cx(c, decayed(get(c, L::scroll_velocity_x), get(c, L::key_scroll_x_flag) != 0, fast));
  put(c, L::scroll_velocity_x, recomp::cx(c));
  recomp::set_dx(c, decayed(get(c, L::scroll_velocity_y), get(c, L::key_scroll_y_flag) != 0, fast));
  put(c, L::scroll_velocity_y, recomp::dx(c));
}

}  // namespace

bool dos_shift_held(CpuState& c) {
  const u32 offset = get(c, Dos::keyboard_block_offset);
  return rd8(c, Dos::keyboard_left_shift + offset) != 0 || rd8(c, Dos::keyboard_right_shift + offset) != 0;
}

template <class L>
void continue_view_scroll(CpuState& c) {
  recomp::function_entry(c, L::continue_view_scroll);
  const u16 target_x = get(c, L::scroll_target_x);
  if (target_x == no_scroll) return recomp::guest_return(c);
  recomp::set_ax(c, target_x);
  recomp::set_bx(c, get(c, L::scroll_target_y));
  recomp::set_cl(c, get(c, L::drag_clear_flag));
  recomp::set_ch(c, get(c, L::minimap_refresh_flag));
  recomp::push32(c, c.ecx);
  GUEST_CALL(c, L::step_view_toward_point, return_point(L::continue_view_scroll, 1));
  c.eax = recomp::pop32(c);
  put(c, L::drag_clear_flag, recomp::al(c));
  put(c, L::minimap_refresh_flag, recomp::ah(c));
  if (recomp::cx(c) == get(c, L::scroll_target_x) && recomp::dx(c) == get(c, L::scroll_target_y))
    put(c, L::scroll_target_x, no_scroll);
  recomp::guest_return(c);
}

// A quarter of the remaining distance from the scroll's running position;
// the code runs on into set_camera_clamped.
template <class L>
void step_view_toward_point(CpuState& c) {
  recomp::function_entry(c, L::step_view_toward_point);
  recomp::set_cx(c, get(c, L::scroll_start_x));
  recomp::set_dx(c, get(c, L::scroll_start_y));
  recomp::set_ax(c, s16(recomp::ax(c) - recomp::cx(c)) >> 2);
  recomp::set_bx(c, s16(recomp::bx(c) - recomp::dx(c)) >> 2);
  set_camera_clamped<L>(c);
}

// Moves CX, DX by AX, BX inside the map; the unrounded position becomes the
// scroll's running position, the rounded one the camera.
template <class L>
void set_camera_clamped(CpuState& c) {
  recomp::function_entry(c, L::set_camera_clamped);
  recomp::set_cx(c, recomp::cx(c) + recomp::ax(c));
  recomp::set_dx(c, recomp::dx(c) + recomp::bx(c));
  if (s16(recomp::cx(c)) < 0) recomp::set_cx(c, 0);
  if (s16(recomp::dx(c)) < 0) recomp::set_dx(c, 0);
  recomp::set_si(c, get(c, L::map_pixel_width) - get(c, L::view_width));
  if (s16(recomp::cx(c)) > s16(recomp::si(c))) recomp::set_cx(c, recomp::si(c));
  recomp::set_si(c, get(c, L::map_pixel_height) - get(c, L::view_height));
  if (s16(recomp::dx(c)) > s16(recomp::si(c))) recomp::set_dx(c, recomp::si(c));
  put(c, L::scroll_start_x, recomp::cx(c));
  put(c, L::scroll_start_y, recomp::dx(c));
  if (get(c, L::fine_scroll_flag) == 0) {
    recomp::set_cx(c, recomp::cx(c) & ~3u);
    recomp::set_dx(c, recomp::dx(c) & ~3u);
  }
  put(c, L::camera_x, recomp::cx(c));
  put(c, L::camera_y, recomp::dx(c));
  recomp::guest_return(c);
}

template <class L>
void key_scroll_up(CpuState& c) {
  recomp::function_entry(c, L::key_scroll_up);
  key_scroll<L, Axis::y, -1>(c, L::key_scroll_up);
}

template <class L>
void key_scroll_down(CpuState& c) {
  recomp::function_entry(c, L::key_scroll_down);
  key_scroll<L, Axis::y, +1>(c, L::key_scroll_down);
}

template <class L>
void key_scroll_left(CpuState& c) {
  recomp::function_entry(c, L::key_scroll_left);
  key_scroll<L, Axis::x, -1>(c, L::key_scroll_left);
}

template <class L>
void key_scroll_right(CpuState& c) {
  recomp::function_entry(c, L::key_scroll_right);
  key_scroll<L, Axis::x, +1>(c, L::key_scroll_right);
}

// Follows the followed object while the selected group's state allows it,
// otherwise moves the view by the key velocities and lets them decay.
template <class L>
void update_view_scroll(CpuState& c) {
  recomp::function_entry(c, L::update_view_scroll);
  const u8 state = get(c, L::selected_group_state);
  if ((state == 0 || state == 2) && get(c, L::tracked_object_id) != 0)
    follow_tracked_object<L>(c);
  else
    scroll_by_velocity<L>(c);
  recomp::guest_return(c);
}

namespace {

// The bookmark slot named by AH = 64 + slot; the slot isn't tested.
u32 bookmark_slot(CpuState& c) { return Win::view_bookmarks + 4 * ((recomp::ah(c) - 64u) & 0xFF); }

// Half the height of the high-resolution view, as the bookmarks offset it.
u16 high_resolution_half_view(CpuState& c) {
  return static_cast<u16>(((get(c, Win::screen_height) - 32) >> 1) & 0x7FFF);
}

}  // namespace

// Stores the centre of the view: the camera plus half the view.
void store_view_bookmark(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::store_view_bookmark);
  const u32 slot = bookmark_slot(c);
  recomp::set_ax(c, get(c, L::camera_x));
  recomp::set_bx(c, get(c, L::camera_y));
  if (get(c, L::high_resolution_flag)) {
    recomp::set_bx(c, recomp::bx(c) + high_resolution_half_view(c));
    recomp::set_ax(c, recomp::ax(c) + 272);
  } else {
    recomp::set_ax(c, recomp::ax(c) + 136);
    recomp::set_bx(c, recomp::bx(c) + 92);
  }
  wr16(c, slot + 2, recomp::bx(c));
  wr16(c, slot, recomp::ax(c));
  recomp::guest_return(c);
}

// Scrolls to a stored view centre; an empty slot (x = 0xFFFF) does nothing.
void recall_view_bookmark(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::recall_view_bookmark);
  const u32 slot = bookmark_slot(c);
  recomp::set_ax(c, rd16(c, slot));
  if (recomp::ax(c) == 0xFFFF) return recomp::guest_return(c);
  recomp::set_bx(c, rd16(c, slot + 2));
  if (get(c, L::high_resolution_flag)) {
    recomp::set_bx(c, recomp::bx(c) - high_resolution_half_view(c));
    recomp::set_ax(c, recomp::ax(c) - 272);
  } else {
    recomp::set_ax(c, recomp::ax(c) - 136);
    recomp::set_bx(c, recomp::bx(c) - 92);
  }
  GUEST_CALL(c, L::clamp_view_position, return_point(L::recall_view_bookmark, 1));
  put(c, L::scroll_target_x, recomp::ax(c));
  put(c, L::scroll_target_y, recomp::bx(c));
  put(c, L::scroll_start_x, get(c, L::camera_x));
  put(c, L::scroll_start_y, get(c, L::camera_y));
  recomp::guest_return(c);
}

void request_minimap_refresh(CpuState& c) {
  recomp::function_entry(c, Dos::request_minimap_refresh);
  put(c, Dos::minimap_refresh_flag, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(continue_view_scroll)
KOLV_FOR_BOTH_RELEASES(step_view_toward_point)
KOLV_FOR_BOTH_RELEASES(set_camera_clamped)
KOLV_FOR_BOTH_RELEASES(key_scroll_up)
KOLV_FOR_BOTH_RELEASES(key_scroll_down)
KOLV_FOR_BOTH_RELEASES(key_scroll_left)
KOLV_FOR_BOTH_RELEASES(key_scroll_right)
KOLV_FOR_BOTH_RELEASES(update_view_scroll)

}  // namespace kolv
