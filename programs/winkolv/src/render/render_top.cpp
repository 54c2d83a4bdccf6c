// The panels of one frame, in their fixed order: the status bar, the side
// panel's steps, the present, and the information panel's pass through the
// second panel state, always with the low-resolution geometry.
#include "render/render_top.h"

namespace kolv {

namespace {

// Runs the event countdown down by the ticks since the last call, then draws and presents one
// frame's panels through a chain of guest calls. The geometry goes to the panel routines through
// guest globals, not arguments, so it has to be stored before the first of them runs. The
// resolution flag picks that geometry and the present routine, and is held at 0 for the
// information panel's pass. The general registers are saved around the whole chain.
constexpr u32 status_bar_stride = 272;  // in both resolutions
constexpr u32 side_panel_stride[2] = {48, 96};
constexpr u32 side_panel_rows[2] = {200, 400};
constexpr u32 gauge_refresh = 3;  // the gauge's panel refresh counter
constexpr u8 refresh_twice = 3;

}  // namespace

template <class L>
void draw_panels_frame(CpuState& c) {
  recomp::function_entry(c, L::draw_panels_frame);
  recomp::push_all_registers(c);

  const u32 now = get(c, L::panel_timer_ticks);
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 gives
  // 0x20.
  const u32 elapsed = now - get(c, L::panels_last_tick);
  put(c, L::panels_last_tick, now);
  u32 countdown = get(c, L::event_countdown) - elapsed;
  // A set top bit means the countdown went below zero: 5 less 8 elapsed ticks gives 0xFFFFFFFD,
  // stored as 0.
  if ((countdown & 0x80000000u) != 0) countdown = 0;
  put(c, L::event_countdown, countdown);

  GUEST_CALL(c, L::draw_link_status_bar, L::panels_after_link_bar);
  GUEST_CALL(c, L::draw_status_bar_indicators, L::panels_after_icons);

  const bool high = get(c, L::high_resolution_flag) != 0;
  put(c, L::panel_pitch, status_bar_stride);
  put(c, L::span_destination_base, get(c, L::side_panel_canvas));
  put(c, L::panel_stride, side_panel_stride[high]);
  put(c, L::panel_rows, side_panel_rows[high]);
  GUEST_CALL(c, L::draw_panel_spans, L::panels_after_overview);
  GUEST_CALL(c, L::draw_panel_portrait, L::panels_after_plate);
  GUEST_CALL(c, L::draw_panel_subject_icon, L::panels_after_subject_picture);

  // A zero first byte skips the values and leaves the gauge's refresh counter alone; otherwise the
  // counter is set again on every frame.
  if (recomp::rd8(c, L::panel_subject_info) != 0) {
    c.eax = 1;
    c.ebx = recomp::rd16(c, L::panel_subject_info + 2);
    c.ecx = recomp::rd16(c, L::panel_subject_info + 4);
    c.edx = recomp::rd16(c, L::panel_subject_info + 6);
    GUEST_CALL(c, L::draw_panel_subject_values, L::panels_after_gauge);
    recomp::wr8(c, L::panel_refresh_counters + gauge_refresh, refresh_twice);
  }
  GUEST_CALL(c, L::draw_panel_counters, L::panels_after_status_display);
  GUEST_CALL(c, L::copy_panel_block, L::panels_after_main_block);
  GUEST_CALL(c, L::select_render_mode_and_dispatch, L::panels_after_main_dispatch);
  GUEST_CALL(c, L::draw_structure_markers, L::panels_after_structure_marks);
  if (get(c, L::high_resolution_flag) == 0) {
      GUEST_CALL(c, L::present_panels_low_resolution, L::panels_after_present_low);
  } else {
    GUEST_CALL(c, L::present_panels_high_resolution, L::panels_after_present_high);
  }
  GUEST_CALL(c, L::copy_panel_block_cleared, L::panels_after_cleared_block);

  if (get(c, L::info_panel_subject) != 0 && get(c, L::panel_descriptor_mode) != 0) {
    // The flag waits on the guest stack as the low byte of EAX while the dispatch sees 0, so that
    // call must leave the stack balanced for the right value to come back.
    recomp::set_al(c, get(c, L::high_resolution_flag));
    recomp::push32(c, c.eax);
    put(c, L::high_resolution_flag, u8{0});
      GUEST_CALL(c, L::select_render_mode_and_dispatch, L::panels_after_info_dispatch);
    c.eax = recomp::pop32(c);
    put(c, L::high_resolution_flag, recomp::al(c));
  }
  GUEST_CALL(c, L::copy_panel_block, L::panels_after_restored_block);

  recomp::pop_all_registers(c);
  // Carry is cleared last, so the caller finds it clear whatever the calls above left in it.
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_panels_frame)

}  // namespace kolv
