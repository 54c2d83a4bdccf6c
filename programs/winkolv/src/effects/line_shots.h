// Line shots: a shot's point walks the pixel line from its start to its end
// point, a fixed number of steps per pass.
#pragma once

#include "layout/layout.h"

namespace kolv {

struct LineShotRecord {
  static constexpr u32 size = 28;
  static constexpr u32 x = 0;  // -1: free
  static constexpr u32 y = 2;
  static constexpr u32 owner = 4;  // bits 0-1 side, bits 4-5 the shooter's flags98 bits 0-1
  static constexpr u32 level = 5;
  static constexpr u32 start_x = 6;
  static constexpr u32 start_y = 8;
  static constexpr u32 shooter_value = 10;
  static constexpr u32 range = 11;
  static constexpr u32 speed = 12;
  static constexpr u32 target_index = 13;
  static constexpr u32 y_step = 14;
  static constexpr u32 step_index = 15;  // 0, 2, 4 or 6
  static constexpr u32 steps_left = 16;
  static constexpr u32 err_add = 18;
  static constexpr u32 error = 20;
  static constexpr u32 err_sub = 22;
  static constexpr u32 direction = 24;
  static constexpr u32 phase = 25;
  static constexpr u32 direction_valid = 26;
};
inline constexpr u32 line_shot_records = 200;
inline constexpr u16 line_shot_free = 0xFFFF;

template <class L> void find_free_line_shot(CpuState& c);
template <class L> void clear_line_shots(CpuState& c);
template <class L> void start_line_shot(CpuState& c);
template <class L> void line_step_x_major_x_inc(CpuState& c);
template <class L> void line_step_y_major_x_inc(CpuState& c);
template <class L> void line_step_x_major_x_dec(CpuState& c);
template <class L> void line_step_y_major_x_dec(CpuState& c);

}  // namespace kolv
