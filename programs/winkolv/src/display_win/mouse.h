// The mouse through DirectInput, the query of single mouse values, the
// emulation of the mouse driver's functions, and the game screen's mouse
// set-up with its mouse-driver call.
#pragma once

#include "layout/layout.h"

namespace kolv {

void create_mouse_device(CpuState& c);
void release_mouse_device(CpuState& c);
// The game's mouse update at its guest address; its table entry belongs to
// the host pointer bridge, its only caller.
void update_mouse(CpuState& c);
void query_mouse(CpuState& c);
void set_mouse_flag(CpuState& c);
void clear_mouse_flag(CpuState& c);
void store_mouse_limits(CpuState& c);
void store_mouse_position(CpuState& c);
void emulate_mouse_driver(CpuState& c);
void open_mouse(CpuState& c);
void init_mouse_for_game_screen(CpuState& c);
void mouse_driver_call(CpuState& c);

// A MouseState coordinate clamped to its box: below the minimum gives the
// minimum, then above the maximum gives the maximum, so a box whose minimum
// lies above its maximum gives the maximum.
constexpr recomp::i32 clamp_to_mouse_box(recomp::i32 v, recomp::i32 minimum, recomp::i32 maximum) {
  if (v < minimum) v = minimum;
  if (v > maximum) v = maximum;
  return v;
}

// MouseState: the pointer in driver units (a quarter of a display pixel),
// its box, the visibility flag, the motion of the last update and the
// buttons.
namespace mouse_field {
inline constexpr u32 x = 0x00;
inline constexpr u32 y = 0x04;
inline constexpr u32 x_min = 0x08;
inline constexpr u32 x_max = 0x0c;
inline constexpr u32 y_min = 0x10;
inline constexpr u32 y_max = 0x14;
inline constexpr u32 pointer_shown = 0x18;
inline constexpr u32 dx = 0x1c;
inline constexpr u32 dy = 0x20;
inline constexpr u32 buttons = 0x24;
}  // namespace mouse_field

inline recomp::i32 mouse_state_value(CpuState& c, u32 field) {
  return static_cast<recomp::i32>(recomp::rd32(c, Win::mouse_state + field));
}
inline void set_mouse_state_value(CpuState& c, u32 field, u32 value) {
  recomp::wr32(c, Win::mouse_state + field, value);
}

}  // namespace kolv
