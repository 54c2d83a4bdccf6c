// Scrolling the view to a point, and the Windows release's message-bar click
// and pointer centring.
#include "core_services/view_jumps.h"

#include "object_actions/group_record.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;

constexpr u16 bar_top = 8, bar_bottom = 21;
constexpr u16 bar_left = 64, bar_right = 232;
constexpr u16 high_resolution_bar_left = 224, high_resolution_bar_right = 392;

}  // namespace

template <class L>
bool on_message_bar(CpuState& c, u16 x, u16 y) {
  const bool high = get(c, L::high_resolution_flag) != 0;
  const u16 left = high ? high_resolution_bar_left : bar_left;
  const u16 right = high ? high_resolution_bar_right : bar_right;
  wr16(c, L::message_bar_rect, left);
  wr16(c, L::message_bar_rect + 2, right);
  wr16(c, L::message_bar_rect + 4, bar_top);
  wr16(c, L::message_bar_rect + 6, bar_bottom);
  const auto s = [](u16 v) { return static_cast<i16>(v); };
  return s(x) >= s(left) && s(x) <= s(right) && s(y) >= s(bar_top) && s(y) <= s(bar_bottom);
}

// Scroll target = the point at EBP less the offset that shows it in the
// view: (96, 48), at high resolution (256, 148), or (256, 188) below a
// 400-line screen. No clamping: the scrolling clamps each step. AX =
// `camera_y` and BX = the target y on return; EBP, ECX, EDX, ESI, EDI kept.
template <class L>
void start_scroll_to_point(CpuState& c) {
  recomp::function_entry(c, L::start_scroll_to_point);
  recomp::set_ax(c, rd16(c, c.ebp) - 96u);
  recomp::set_bx(c, rd16(c, c.ebp + 2) - 48u);
  if (get(c, L::high_resolution_flag)) {
    recomp::set_ax(c, recomp::ax(c) - 160u);
    recomp::set_bx(c, recomp::bx(c) - 100u);
    if (get(c, L::screen_height) != 400) recomp::set_bx(c, recomp::bx(c) - 40u);
  }
  put(c, L::scroll_target_x, recomp::ax(c));
  put(c, L::scroll_target_y, recomp::bx(c));
  recomp::set_ax(c, get(c, L::camera_x));
  put(c, L::scroll_start_x, recomp::ax(c));
  recomp::set_ax(c, get(c, L::camera_y));
  put(c, L::scroll_start_y, recomp::ax(c));
  recomp::guest_return(c);
}

// Carry clear: the click was on the message bar and jumps to the last
// recorded event; carry set: declined.
void message_bar_click_windows(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::message_bar_click_windows);
  const auto finish = [&](bool accepted) {
    c.cf = !accepted;
    recomp::guest_return(c);
  };
  if (rd8(c, L::side_event_state + get(c, L::local_player_side)) == 0) return finish(false);
  if (get(c, L::shift_held)) return finish(false);
  if (get(c, L::event_jump_timer) == 0) return finish(false);
  GUEST_CALL(c, L::kept_pointer_view_position, return_point(L::message_bar_click_windows, 1));
  if (!on_message_bar<L>(c, recomp::ax(c), recomp::bx(c))) return finish(false);
  if (get(c, L::current_object_id))
    GUEST_CALL(c, L::deselect_current_object, return_point(L::message_bar_click_windows, 2));
  if (get(c, L::event_target) == start_position_target) {
    GUEST_CALL(c, L::start_scroll_to_position, return_point(L::message_bar_click_windows, 3));
    put(c, L::event_jump_timer, 0);
    return finish(true);
  }
  recomp::set_dl(c, 0);
  c.ebp = get(c, L::event_group);
  if (c.ebp != 0 && static_cast<i8>(rd8(c, c.ebp + GroupRecord::member_count)) > 0) {
    c.eax = rd8(c, c.ebp + GroupRecord::first_member) + 1u;
    put(c, L::select_object_flag, 1);
    GUEST_CALL(c, L::select_object, return_point(L::message_bar_click_windows, 4));
    put(c, L::select_object_flag, 0);
    recomp::set_dl(c, 1);
    if (get(c, L::keep_view_flag)) return finish(true);
  }
  c.ebp = get(c, L::event_target);
  const u32 ebp = c.ebp, edx = c.edx;
  GUEST_CALL(c, L::start_scroll_to_point, return_point(L::message_bar_click_windows, 5));
  c.ebp = ebp;
  c.edx = edx;
  put(c, L::event_jump_timer, 0);
  put(c, L::event_group, 0);
  if (recomp::dl(c) == 1) return finish(true);
  GUEST_CALL(c, L::info_panel_structure_step_windows, return_point(L::message_bar_click_windows, 6));
  GUEST_CALL(c, L::centre_pointer_in_view, return_point(L::message_bar_click_windows, 7));
  finish(true);
}

// Puts the pointer in the middle of the map view.
void centre_pointer_in_view(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::centre_pointer_in_view);
  recomp::set_ax(c, 128);
  recomp::set_bx(c, 92);
  if (get(c, L::high_resolution_flag)) {
    recomp::set_ax(c, 256);
    c.ebx = (get(c, L::screen_height) >> 1) - 16;
  }
  GUEST_CALL(c, L::set_mouse_position, return_point(L::centre_pointer_in_view, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(start_scroll_to_point)
template bool on_message_bar<Dos>(CpuState&, u16, u16);
template bool on_message_bar<Win>(CpuState&, u16, u16);

}  // namespace kolv
