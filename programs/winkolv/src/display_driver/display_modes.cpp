// The switches between the 320 x 200 display (272 x 184 view) and the
// 640-wide one: fade out, swap the driver table, change the view and the
// pointer's range, rebuild the renderer's tables, keep the view centred, lay
// out the screen's hot spots and fade in. Also the camera recentring and the
// high-resolution hot-spot rows.
#include "display_driver/display_modes.h"
#include "display_driver/driver.h"

#include <array>

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;

namespace {

constexpr u32 fade_speed_out = 0x300, fade_speed_in = 0x100;
// Half of 320 x 200, the same figures as the camera moves below; both relayout routines get them
// in EAX and EBX.
constexpr u32 hotspot_relayout_x = 160, hotspot_relayout_y = 100;

// The call sites of the switches, in the order of their calls.
enum Site : u32 {
  // Numbering starts at 1 and is shared by both releases, so DOS uses 3 and 4 where Windows uses 5
  // and 6. An entry put in the middle renumbers the return points after it.
  leave_or_enter_layer = 1,
  fade_out,
  frame_wait,
  pointer_background,
  mouse_flag,
  present_twice,
  install_drivers,
  init_driver,
  hotspot_layout,
  init_mouse,
  pointer_range,
  refresh,
  level_graphics,
  span_table,
  view_rows,
  overview_image,
  render_reset,
  hotspots,
  recentre,
  fade_in,
};

// The hold of the timer's counter: a byte in DOS, a dword in Windows.
template <class L>
u32 timer_count_hold(CpuState& c) {
  if constexpr (L::is_dos)
    return get(c, L::timer_count_hold);
  else
    return get(c, L::menu_active_flag);
}
template <class L>
void set_timer_count_hold(CpuState& c, u32 value) {
  if constexpr (L::is_dos)
    put(c, L::timer_count_hold, value);
  else
    put(c, L::menu_active_flag, value);
}

// True for a switch that leaves out the fades, the table rebuilding and the camera move. The flag
// serves one switch: switch_steps clears it at its end.
template <class L>
bool quiet_switch(CpuState& c) {
  return recomp::rd8(c, L::quiet_mode_switch_flag) != 0;
}

// Steps 5 to 15 of a switch; whether the routine goes on.
template <class L>
[[nodiscard]] bool switch_steps(CpuState& c, recomp::Routine self, bool high) {
  // When a call does not come back to its return point, switch_steps returns false at once, and
  // switch_display_mode then leaves without its own stack clean-up or guest_return.
  const auto at = [self](Site site) { return return_point(self, site); };
  set_timer_count_hold<L>(c, 1);
  if (!quiet_switch<L>(c)) {
    recomp::set_ax(c, fade_speed_out);
    GUEST_CALL_OR(c, L::fade_out_to_black, at(fade_out), false);
  }
  put(c, L::pointer_shown, 0);
  if constexpr (L::is_dos) {
    // CX carries the number of frames to wait, so the caller's ECX is kept on the guest stack
    // around the call.
    push32(c, c.ecx);
    recomp::set_cx(c, 3);
    GUEST_CALL_OR(c, L::wait_display_frames, at(frame_wait), false);
    c.ecx = pop32(c);
    GUEST_GO_ON_OR(call_slot<L>(c, slot::pointer_background, at(pointer_background)), false);
    put(c, L::pointer_background_saved, 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::clear_mouse_flag, at(mouse_flag), false);
    GUEST_CALL_OR(c, L::present_frame_twice, at(present_twice), false);
    recomp::pop_all_registers(c);
  }
  // The flag and the view size are stored before the drivers are installed, so the routines called
  // from here on find the new mode's values. Both views are 48 pixels narrower than their screens
  // (320 - 48 = 272, 640 - 48 = 592).
  put(c, L::high_resolution_flag, high ? 1 : 0);
  put(c, L::view_width, high ? 592 : 272);
  put(c, L::view_height, high ? 384 : 184);
  GUEST_CALL_OR(c, high ? L::use_alternate_render_drivers : L::use_standard_render_drivers, at(install_drivers),
                false);
  GUEST_GO_ON_OR(call_slot<L>(c, slot::init_driver, at(init_driver)), false);
  GUEST_CALL_OR(c, high ? L::apply_high_resolution_hotspot_layout : L::undo_high_resolution_hotspot_layout,
                at(hotspot_layout), false);
  GUEST_CALL_OR(c, L::is_dos ? L::init_mouse_dos : L::init_mouse_for_game_screen, at(init_mouse), false);
  if (high) {
    // Mouse function 8 sets the vertical range, from CX to DX: four units a screen row, less 8,
    // rounded down to a multiple of 8. A height of 400 gives 1592 and 480 gives 1912.
    c.eax = 8;
    c.ecx = 0;
    c.edx = (4 * get(c, L::screen_height) - 8) & ~7u;
    GUEST_CALL_OR(c, L::is_dos ? L::call_mouse_driver : L::mouse_driver_call, at(pointer_range), false);
  }
  if (!quiet_switch<L>(c)) {
    GUEST_GO_ON_OR(call_slot<L>(c, slot::refresh_after_setup, at(refresh)), false);
    GUEST_CALL_OR(c, L::load_level_graphics, at(level_graphics), false);
    GUEST_CALL_OR(c, L::clear_span_table, at(span_table), false);
    GUEST_CALL_OR(c, L::init_view_row_tables, at(view_rows), false);
    if constexpr (!L::is_dos) recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::build_map_overview_image, at(overview_image), false);
    if constexpr (!L::is_dos) recomp::pop_all_registers(c);
    GUEST_CALL_OR(c, L::reset_render_state, at(render_reset), false);
    // ESI names the low-resolution list in both modes; the high-resolution flag is already set by
    // this point.
    c.esi = L::game_screen_hotspots_low;
    GUEST_CALL_OR(c, L::set_game_screen_hotspots, at(hotspots), false);
    // The camera moves only after the view and the tables have changed, and while the screen is
    // still faded out.
    GUEST_CALL_OR(c, high ? L::recentre_camera_for_high_resolution : L::recentre_camera_for_low_resolution,
                  at(recentre), false);
    // The hold ends before the fade in, not after it. A quiet switch does not come through here,
    // so in DOS it returns with the hold still 1; in Windows the caller's value is put back by
    // switch_display_mode.
    set_timer_count_hold<L>(c, 0);
    c.esi = L::game_screen_palette;
    recomp::set_ax(c, fade_speed_in);
    GUEST_CALL_OR(c, L::fade_in_palette, at(fade_in), false);
  }
  recomp::wr8(c, L::quiet_mode_switch_flag, 0);
  return true;
}

template <class L>
void switch_display_mode(CpuState& c, recomp::Routine self, bool high) {
  // Shared body of both switches. The Windows display selection runs first, even when high
  // resolution is unavailable or the mode is already the wanted one; the steps themselves run only
  // on a real change of mode.
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, high ? L::select_high_resolution_display : L::select_low_resolution_display,
               return_point(self, leave_or_enter_layer));
    recomp::pop_all_registers(c);
  }
  if (get(c, L::high_resolution_available) == 0) return recomp::guest_return(c);
  // Pushed after the early return above, so that path leaves the stack balanced. The matching pop
  // is below, and it also runs when no switch was needed.
  if constexpr (!L::is_dos) push32(c, timer_count_hold<L>(c));
  const bool already = (get(c, L::high_resolution_flag) != 0) == high;
  if (!already) {
    if (!switch_steps<L>(c, self, high)) return;
    // The detail level follows the mode only outside link play, and only after a real change of
    // mode.
    if constexpr (L::is_dos) {
      if (get(c, L::link_play_flag) == 0)
        put(c, L::detail_level, get(c, high ? L::detail_level_high_resolution : L::detail_level_low_resolution));
    }
  }
  if constexpr (!L::is_dos) set_timer_count_hold<L>(c, pop32(c));
  recomp::guest_return(c);
}

// `camera` += `move`; when the low 16 bits of camera + `screen` are not
// below `limit`, the camera = (that sum with `limit` in its low half) -
// `screen`.
void recentre_one_axis_for_low_resolution(CpuState& c, u32 camera, u32 move, u32 screen, u16 limit) {
  // Example: camera 700, move 160, screen 320 and limit 1024 give a moved camera of 860 and a far
  // edge of 1180, so the camera becomes 1024 - 320 = 704. The comparison sees 16 bits, but the
  // upper half of the sum is carried into the result.
  const u32 moved = rd32(c, camera) + move;
  wr32(c, camera, moved);
  const u32 far_edge = moved + screen;
  if ((far_edge & 0xFFFF) >= limit) wr32(c, camera, ((far_edge & 0xFFFF0000u) | limit) - screen);
}

// The rows of the high-resolution hot-spot list whose y1 and y2 follow the
// screen's height, as (record, field offset, height minus the value).
struct HotspotWord {
  u32 record, field;
  // A value of 26 gives row 374 on a 400-line screen and 454 on a 480-line one.
  u32 below_height;
};
constexpr u32 y1 = 2, y2 = 6;

template <class L>
constexpr auto hotspot_words() {
  // The array size must equal the number of rows filled in: 2 + 14 + 4 + 4 = 24 in DOS, 2 + 14 + 4
  // + 6 = 26 in Windows. A spare entry would stay {0, 0, 0} and make the layout write the height
  // itself into the start of record 0.
  if constexpr (L::is_dos) {
    std::array<HotspotWord, 24> words{};
    u32 n = 0;
    for (u32 r : {1, 2}) words[n++] = {r, y2, 32};
    for (u32 r = 7; r <= 13; ++r) words[n++] = {r, y1, 26}, words[n++] = {r, y2, 2};
    for (u32 r : {15, 19}) words[n++] = {r, y1, 2}, words[n++] = {r, y2, 0};
    for (u32 r : {16, 17, 20, 21}) words[n++] = {r, y2, 0};
    return words;
  } else {
    std::array<HotspotWord, 26> words{};
    u32 n = 0;
    for (u32 r : {1, 3}) words[n++] = {r, y2, 32};
    for (u32 r = 8; r <= 14; ++r) words[n++] = {r, y1, 26}, words[n++] = {r, y2, 2};
    for (u32 r : {16, 20}) words[n++] = {r, y1, 2}, words[n++] = {r, y2, 0};
    for (u32 r : {2, 17, 18, 21, 22, 24}) words[n++] = {r, y2, 0};
    return words;
  }
}

template <class L>
constexpr u32 hotspot_word_address(const HotspotWord& w) {
  // Records are 20 bytes in DOS and 28 in Windows, so y1 of DOS record 7 lies at 20 * 7 + 2 = 142
  // bytes into the list.
  constexpr u32 record_size = L::is_dos ? 20 : 28;
  return L::high_resolution_hotspot_list + record_size * w.record + w.field;
}

}  // namespace

template <class L>
void switch_to_low_resolution(CpuState& c) {
  switch_display_mode<L>(c, L::switch_to_low_resolution, false);
}

template <class L>
void switch_to_high_resolution(CpuState& c) {
  switch_display_mode<L>(c, L::switch_to_high_resolution, true);
}

// The camera moved by half the difference of the two screens, kept inside
// the map for the 320 x 200 screen.
template <class L>
void recentre_camera_for_low_resolution(CpuState& c) {
  recomp::function_entry(c, L::recentre_camera_for_low_resolution);
  // Adding 160 keeps the same map point in the middle: a 640-wide view from 1000 and a 320-wide
  // one from 1160 both centre on 1320.
  recentre_one_axis_for_low_resolution(c, L::camera_x.address, 160, 320, get(c, L::map_pixel_width));
  recentre_one_axis_for_low_resolution(c, L::camera_y.address, 100, 200, get(c, L::map_pixel_height));
  recomp::guest_return(c);
}

namespace {

// From the x clamp's store on: camera_x = EAX with AX reduced by 640, then
// the y part.
template <class L>
void recentre_for_high_resolution_from_x_end(CpuState& c, bool clamp_x) {
  // AX must already hold the map width here. Only AX is reduced, so a borrow does not reach the
  // upper half of EAX, unlike the full 32-bit subtraction in the y part.
  if (clamp_x) {
    recomp::set_ax(c, recomp::ax(c) - 640);
    wr32(c, L::camera_x.address, c.eax);
  }
  // The y part uses the actual screen height, where the x part has a fixed 640. With height 480
  // and a map 1024 high, a camera at 700 has its far edge at 1180 and goes back to 544.
  const u32 height = get(c, L::screen_height);
  const u32 far_edge = rd32(c, L::camera_y.address) + height;
  const u16 limit = get(c, L::map_pixel_height);
  if ((far_edge & 0xFFFF) >= limit) wr32(c, L::camera_y.address, ((far_edge & 0xFFFF0000u) | limit) - height);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void recentre_camera_for_high_resolution(CpuState& c) {
  recomp::function_entry(c, L::recentre_camera_for_high_resolution);
  for (const auto& [camera, move] : {std::pair{L::camera_x.address, 160u}, std::pair{L::camera_y.address, 100u}}) {
    // The move is up and to the left, so the near edge is checked first: a camera at 100 less 160
    // is negative and becomes 0. The far-edge clamp follows and has the last word.
    const u32 moved = rd32(c, camera) - move;
    wr32(c, camera, static_cast<i32>(moved) < 0 ? 0 : moved);
  }
  // Example: camera 740 gives 1380; on a map 1024 wide AX becomes 1024, and the shared tail takes
  // off 640 to store 384.
  c.eax = rd32(c, L::camera_x.address) + 640;
  const bool clamp_x = recomp::ax(c) >= get(c, L::map_pixel_width);
  if (clamp_x) recomp::set_ax(c, get(c, L::map_pixel_width));
  recentre_for_high_resolution_from_x_end<L>(c, clamp_x);
}

void recentre_camera_for_high_resolution_x_end(CpuState& c) {
  // Enters at the clamp's store with no comparison of its own, so EAX must arrive as the far edge
  // with the map width in AX.
  recomp::function_entry(c, Win::recentre_camera_for_high_resolution_x_end);
  recentre_for_high_resolution_from_x_end<Win>(c, true);
}

// The bottom rows of the high-resolution hot spots for the screen's height;
// once per high-resolution period.
template <class L>
void apply_high_resolution_hotspot_layout(CpuState& c) {
  constexpr recomp::Routine self = L::apply_high_resolution_hotspot_layout;
  recomp::function_entry(c, self);
  // This flag pairs the layout with its undoing. Undoing subtracts from the stored words, so
  // without the pairing a second undo would take the extra lines off twice.
  if (get(c, L::hotspot_layout_applied) != 0) return recomp::guest_return(c);
  put(c, L::hotspot_layout_applied, 1);
  c.eax = hotspot_relayout_x, c.ebx = hotspot_relayout_y;
  // EAX is pushed after it was loaded, so the routine returns with 160 in it, not the caller's
  // value.
  push32(c, c.eax);
  push32(c, c.edi);
  GUEST_CALL(c, L::relayout_screen_for_display_mode, return_point(self, 1));
  c.edi = pop32(c), c.eax = pop32(c);
  // Any height other than 480 is laid out as 400 lines.
  const u32 height = get(c, L::screen_height) == 480 ? 480 : 400;
  for (const HotspotWord& w : hotspot_words<L>()) wr16(c, hotspot_word_address<L>(w), height - w.below_height);
  recomp::guest_return(c);
}

// Back to the 400-line values: each word less the screen's extra lines.
template <class L>
void undo_high_resolution_hotspot_layout(CpuState& c) {
  constexpr recomp::Routine self = L::undo_high_resolution_hotspot_layout;
  recomp::function_entry(c, self);
  if (get(c, L::hotspot_layout_applied) == 0) return recomp::guest_return(c);
  put(c, L::hotspot_layout_applied, 0);
  c.eax = hotspot_relayout_x, c.ebx = hotspot_relayout_y;
  push32(c, c.eax);
  push32(c, c.edi);
  GUEST_CALL(c, L::relayout_screen_for_display_mode_2, return_point(self, 1));
  c.edi = pop32(c), c.eax = pop32(c);
  // The screen height must still be the one the layout was applied with. At 480 the extra is 80,
  // so 454 goes back to 374; at 400 it is 0 and the words stay as they are.
  const u32 extra = (get(c, L::screen_height) - 400) & 0xFFFF;
  for (const HotspotWord& w : hotspot_words<L>()) {
    const u32 at = hotspot_word_address<L>(w);
    wr16(c, at, rd16(c, at) - extra);
  }
  recomp::guest_return(c);
}

// The header only declares these templates, so a new one needs its line here before other sources
// can link to it.
KOLV_FOR_BOTH_RELEASES(switch_to_low_resolution)
KOLV_FOR_BOTH_RELEASES(switch_to_high_resolution)
KOLV_FOR_BOTH_RELEASES(recentre_camera_for_low_resolution)
KOLV_FOR_BOTH_RELEASES(recentre_camera_for_high_resolution)
KOLV_FOR_BOTH_RELEASES(apply_high_resolution_hotspot_layout)
KOLV_FOR_BOTH_RELEASES(undo_high_resolution_hotspot_layout)

}  // namespace kolv
