// The DOS front end's full-screen set-up screens (link options, serial
// port, modem set-up and modem strings) all run one procedure: fade out,
// take a snapshot of the settings they edit, load their picture, draw over
// it, fade in, install their hot spots, then redraw and poll once per
// display frame until a key or a button ends them. A screen is described by
// a FrontEndScreen; its own routine runs run_front_end_screen, or the steps
// one by one where it has further steps and exits of its own.
//
// A button's press state: 0 idle, 1 the pointer is over it (for one frame
// unless its handler renews it), 2 just pressed, then counted up by one per
// frame; the screen acts when the count reaches 6. 128-255 count as idle.
#pragma once

#include <span>

#include "layout/layout.h"

namespace kolv {

// Steps the six press states: a state of 2 or more (as a signed byte)
// counts on, every other becomes 0.
void advance_press_counters(CpuState& c);
// The blink counter runs 0..15, one step per frame.
void advance_blink_counter(CpuState& c);
// The accept button of the link set-up screen, drawn by its press state.
void draw_accept_button(CpuState& c);

inline constexpr u8 press_state_pressed = 2, press_state_acts = 6;
inline constexpr u8 key_escape = 27, key_quit_lower = 'q', key_quit_upper = 'Q';

// The exit tests a screen makes after each frame's key read, in its order.
enum class ScreenExitTest : u8 {
  escape,         // Esc cancels
  quit_keys,      // q or Q quits: screen_quit_flag = 1, the settings stay
  cancel_button,  // the cancel button at 6 cancels
  accept_button,  // the accept button at 6 accepts
};

// How a frame ended.
enum class ScreenEnd : u8 { none, quit, cancel, accept, unwound };

// The call sites of the procedure within the screen's routine; a screen's
// own steps use the numbers from `first_own` on.
namespace screen_site {
enum : u32 {
  fade_out = 1,
  save,
  wait_frames,
  page_control,
  load_picture,
  first_draw,
  first_show,
  copy_page,
  fade_in,
  hotspots,
  draw,
  press_counters,
  blink_counter,
  fade_step,
  show,
  poll,
  read_key,
  restore,
  final_fade_out,
  first_own = 32,
};
}  // namespace screen_site

struct FrontEndScreen;
// A screen's own step; whether the screen goes on (false when a call came
// back elsewhere on the guest stack).
using ScreenStep = bool (*)(CpuState& c, const FrontEndScreen& screen);

struct FrontEndScreen {
  recomp::Routine self;     // the screen's routine (its return points)
  u32 picture_name;         // the picture file's name
  u32 hotspot_list;         // the screen's hot-spot list
  recomp::Routine save;     // snapshot of the settings it edits
  recomp::Routine restore;  // puts the snapshot back
  recomp::Routine draw;     // draws its images and texts
  std::span<const u32> cleared_bytes;         // press states (and bytes) cleared after the hot spots
  std::span<const ScreenExitTest> exit_tests;  // in the screen's order
  bool advances_blink_counter = false;
  ScreenStep after_draw = nullptr;          // each frame, right after the drawing
  ScreenStep after_failed_exits = nullptr;  // each frame that no exit ended
  ScreenStep before_first_draw = nullptr;   // at the set-up, between the picture and the first drawing
  bool sets_pointer_image = true;           // the set-up chooses the screens' pointer image
};

// Set-up: fade out, snapshot, picture, first drawing, fade in, hot spots,
// flags and press states cleared. Whether the screen goes on.
[[nodiscard]] bool open_front_end_screen(CpuState& c, const FrontEndScreen& screen);
// One display frame: drawing, counters, fade step, show, hot spots, key and
// the exit tests. ScreenEnd::none when no exit held.
ScreenEnd run_front_end_screen_frame(CpuState& c, const FrontEndScreen& screen);
// The exit's own step (the quit flag, or the snapshot put back on a
// cancel), then the fade out. Whether the screen goes on.
[[nodiscard]] bool close_front_end_screen(CpuState& c, const FrontEndScreen& screen, ScreenEnd end);
// The whole screen, up to its return to the opener.
void run_front_end_screen(CpuState& c, const FrontEndScreen& screen);

}  // namespace kolv
