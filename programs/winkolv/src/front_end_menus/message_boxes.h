// The two message boxes the Windows release shows over the running game:
// box B carries the messages of a linked game, box A answers alike and has
// two option bits. Both are drawn and answered once per frame.
#pragma once

#include "layout/layout.h"

namespace kolv {

// Fields of a box's record.
namespace message_box {
enum : u32 {
  x = 0x00,
  y = 0x04,
  title_text = 0x08,
  first_label_text = 0x0c,
  second_label_text = 0x10,
  open = 0x14,
  first_pressed = 0x18,
  second_pressed = 0x1c,
  grab_x = 0x30,
  grab_y = 0x34,
  dragging = 0x38,
  first_label_offset = 0x3c,
  second_label_offset = 0x40,
  title_offset = 0x44,
  cleared_pair = 0x48,
  countdown = 0x50,
  countdown_start = 0x54,
  result = 0x58,
  options = 0x5c,  // box A only
};
// `options` bits; `result` bits.
inline constexpr u8 fixed_in_place = 1;
inline constexpr u8 no_countdown = 2;
inline constexpr u32 first_answer = 1;
inline constexpr u32 second_answer = 2;
}  // namespace message_box

// The pictures and the font of both boxes.
inline constexpr u32 message_box_picture = 6431;
inline constexpr u32 message_box_button_picture = 6403;
inline constexpr u32 message_box_button_down_picture = 6404;
inline constexpr u32 message_box_font = 4733;

struct MessageBoxA;
struct MessageBoxB;

// Each of these is one routine of each box, over its record and geometry.
template <class Box> void handle_message_box_input(CpuState& c);
template <class Box> void pointer_in_first_box_button(CpuState& c);
template <class Box> void pointer_in_second_box_button(CpuState& c);
template <class Box> void count_down_message_box(CpuState& c);
template <class Box> void drag_message_box(CpuState& c);
template <class Box> void pointer_over_message_box(CpuState& c);
template <class Box> void press_message_box_buttons(CpuState& c);
template <class Box> void start_message_box_drag(CpuState& c);
template <class Box> void restart_message_box_countdown(CpuState& c);

void run_message_box_a(CpuState& c);
void run_message_box_b(CpuState& c);
void open_message_box_b(CpuState& c);
void stored_pointer_over_box_b(CpuState& c);

}  // namespace kolv
