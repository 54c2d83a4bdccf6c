// The message boxes over the running game. A box is a 96-pixel-wide panel
// with a title and up to two labelled buttons. A button answers when it is
// released over the button that was pressed; a box left alone answers with
// its second button when its countdown runs out; pressing the panel outside
// the buttons drags the box around within the view. Box B shows the
// messages of a linked game and hands each answer to the link code; box A
// can also be kept in place or kept from answering by itself.
#include "front_end_menus/message_boxes.h"

#include "display_driver/driver.h"

namespace kolv {

using L = Win;
using recomp::rd32;
using recomp::rd8;
using recomp::Routine;
using recomp::wr32;
namespace field = message_box;

struct MessageBoxA {
  static constexpr u32 record = L::message_box_a;
  static constexpr i32 height = 46;
  static constexpr i32 button_top = 27;
  static constexpr i32 button_bottom = 41;
  static constexpr i32 first_button_right = 48;
  static constexpr i32 second_button_right = 106;
  static constexpr i32 label_y = 30;
  static constexpr i32 title_y = 10;
  // Box A has its option bits, tests its open flag in the pointer test and
  // draws its whole title.
  static constexpr bool has_options = true;
  static constexpr Routine run = L::run_message_box_a;
  static constexpr Routine handle_input = L::handle_message_box_a_input;
  static constexpr Routine pointer_in_first = L::pointer_in_box_a_first_button;
  static constexpr Routine pointer_in_second = L::pointer_in_box_a_second_button;
  static constexpr Routine count_down = L::count_down_box_a;
  static constexpr Routine drag = L::drag_box_a;
  static constexpr Routine pointer_over = L::pointer_over_box_a;
  static constexpr Routine press_buttons = L::press_box_a_buttons;
  static constexpr Routine start_drag = L::start_box_a_drag;
  static constexpr Routine restart_countdown = L::restart_box_a_countdown;
};

struct MessageBoxB {
  static constexpr u32 record = L::message_box_b;
  static constexpr i32 height = 60;
  static constexpr i32 button_top = 41;
  static constexpr i32 button_bottom = 51;
  static constexpr i32 first_button_right = 40;
  static constexpr i32 second_button_right = 98;
  static constexpr i32 label_y = 44;
  static constexpr i32 title_y = 26;
  // Box B is always draggable and always counts down; its input runs only
  // while it is open, so its pointer test leaves the open flag alone; its
  // title begins with the number of the players' routine to call first.
  static constexpr bool has_options = false;
  static constexpr Routine run = L::run_message_box_b;
  static constexpr Routine handle_input = L::handle_message_box_b_input;
  static constexpr Routine pointer_in_first = L::pointer_in_box_b_first_button;
  static constexpr Routine pointer_in_second = L::pointer_in_box_b_second_button;
  static constexpr Routine count_down = L::count_down_box_b;
  static constexpr Routine drag = L::drag_box_b;
  static constexpr Routine pointer_over = L::pointer_over_box_b;
  static constexpr Routine press_buttons = L::press_box_b_buttons;
  static constexpr Routine start_drag = L::start_box_b_drag;
  static constexpr Routine restart_countdown = L::restart_box_b_countdown;
};

namespace {

constexpr i32 panel_width = 96;
constexpr i32 first_button_left = 8;
constexpr i32 second_button_left = 66;
constexpr i32 first_label_left = 10;
constexpr i32 second_label_left = 68;
constexpr i32 title_left = 2;
constexpr u32 label_width_limit = 32;
constexpr u32 title_width_limit = 128;
// The area a dragged box stays in: its right edge short of the panel on
// the right, its bottom edge above the panel at the bottom.
constexpr i32 high_resolution_right = 528;
constexpr i32 low_resolution_right = 256;
constexpr i32 high_resolution_bottom_margin = 32;
constexpr i32 low_resolution_bottom = 184;
// Box B's labels must fit their buttons; the offsets centre the labels in
// them and the title in the panel.
constexpr u32 widest_label = 34;
constexpr i32 label_centre = 17;
constexpr i32 title_centre = 53;
constexpr u8 empty_queue = 255;
constexpr u32 answered_lifetime = 1;
constexpr u8 left_button = 1;

template <class Box>
u32 read(CpuState& c, u32 f) {
  return rd32(c, Box::record + f);
}
template <class Box>
i32 read_signed(CpuState& c, u32 f) {
  return static_cast<i32>(rd32(c, Box::record + f));
}
template <class Box>
void write(CpuState& c, u32 f, u32 v) {
  wr32(c, Box::record + f, v);
}

// A rectangle test of the point ESI, EDI against the box's rectangle
// (left, top)-(right, bottom) relative to its position; whether the caller
// goes on (the carry flag holds the answer).
template <class Box>
[[nodiscard]] bool point_in_box_rectangle(CpuState& c, i32 left, i32 top, i32 right, i32 bottom,
                                          u32 return_address) {
  const i32 x = read_signed<Box>(c, field::x);
  const i32 y = read_signed<Box>(c, field::y);
  c.eax = static_cast<u32>(x + left);
  c.ebx = static_cast<u32>(y + top);
  c.ecx = static_cast<u32>(x + right);
  c.edx = static_cast<u32>(y + bottom);
  GUEST_CALL_OR(c, L::point_in_rectangle, return_address, false);
  return true;
}

template <class Box, bool second>
void pointer_in_button(CpuState& c) {
  constexpr Routine self = second ? Box::pointer_in_second : Box::pointer_in_first;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::pointer_view_position, recomp::return_point(self, 1));
  c.esi = c.eax;
  c.edi = c.ebx;
  const i32 left = second ? second_button_left : first_button_left;
  const i32 right = second ? Box::second_button_right : Box::first_button_right;
  if (!point_in_box_rectangle<Box>(c, left, Box::button_top, right, Box::button_bottom,
                                   recomp::return_point(self, 2)))
    return;
  recomp::guest_return(c);
}

// A picture drawn through the render driver; whether the caller goes on.
[[nodiscard]] bool draw_picture(CpuState& c, u32 picture, i32 x, i32 y, u32 return_address) {
  c.eax = static_cast<u32>(x);
  c.ebx = static_cast<u32>(y);
  c.ecx = picture;
  return call_slot<L>(c, slot::draw_image, return_address);
}

// A text drawn in the boxes' font; whether the caller goes on.
[[nodiscard]] bool draw_box_text(CpuState& c, u32 text, i32 x, i32 y, u32 limit, u32 return_address) {
  c.esi = text;
  c.eax = static_cast<u32>(x);
  c.ebx = static_cast<u32>(y);
  c.ecx = message_box_font;
  c.edx = limit;
  GUEST_CALL_OR(c, L::draw_string, return_address, false);
  return true;
}

// The panel, the buttons that have labels, and the labels; the title is
// left to the caller. Whether the caller goes on.
template <class Box>
[[nodiscard]] bool draw_panel_and_buttons(CpuState& c, Routine self, u32 first_site) {
  u32 site = first_site;
  const i32 x = read_signed<Box>(c, field::x);
  const i32 y = read_signed<Box>(c, field::y);
  if (!draw_picture(c, message_box_picture, x, y, recomp::return_point(self, site++))) return false;
  struct Button {
    u32 label, pressed, label_offset;
    i32 left, label_left;
  };
  constexpr Button buttons[] = {
      {field::first_label_text, field::first_pressed, field::first_label_offset, first_button_left,
       first_label_left},
      {field::second_label_text, field::second_pressed, field::second_label_offset, second_button_left,
       second_label_left},
  };
  for (const Button& b : buttons) {
    const u32 label = read<Box>(c, b.label);
    if (label == 0) {
      site += 2;
      continue;
    }
    const u32 picture = read<Box>(c, b.pressed) != 0 ? message_box_button_down_picture : message_box_button_picture;
    if (!draw_picture(c, picture, x + b.left, y + Box::button_top, recomp::return_point(self, site++))) return false;
    const i32 label_x = x + read_signed<Box>(c, b.label_offset) + b.label_left;
    if (!draw_box_text(c, label, label_x, y + Box::label_y, label_width_limit, recomp::return_point(self, site++)))
      return false;
  }
  return true;
}

// The players' routine of entry 0, called before each box is drawn; whether
// the caller goes on.
[[nodiscard]] bool call_first_player_routine(CpuState& c, u32 return_address) {
  c.ebx = 0;
  return recomp::call_guest_indirect(c, rd32(c, L::player_type_routine_table), return_address);
}

}  // namespace

template <class Box>
void pointer_in_first_box_button(CpuState& c) {
  pointer_in_button<Box, false>(c);
}

template <class Box>
void pointer_in_second_box_button(CpuState& c) {
  pointer_in_button<Box, true>(c);
}

template <class Box>
void restart_message_box_countdown(CpuState& c) {
  recomp::function_entry(c, Box::restart_countdown);
  write<Box>(c, field::countdown, read<Box>(c, field::countdown_start));
  recomp::guest_return(c);
}

template <class Box>
void count_down_message_box(CpuState& c) {
  recomp::function_entry(c, Box::count_down);
  const u32 left = read<Box>(c, field::countdown) - 1;
  write<Box>(c, field::countdown, left);
  c.cf = left == 0;
  recomp::guest_return(c);
}

template <class Box>
void drag_message_box(CpuState& c) {
  constexpr Routine self = Box::drag;
  recomp::function_entry(c, self);
  GUEST_CALL(c, Box::restart_countdown, recomp::return_point(self, 1));
  GUEST_CALL(c, L::pointer_view_position, recomp::return_point(self, 2));
  i32 x = static_cast<i32>(c.eax) - read_signed<Box>(c, field::grab_x);
  i32 y = static_cast<i32>(c.ebx) - read_signed<Box>(c, field::grab_y);
  const bool high = get(c, L::high_resolution_flag) != 0;
  const i32 x_max = (high ? high_resolution_right : low_resolution_right) - panel_width;
  const i32 y_max = high ? static_cast<i32>(get(c, L::screen_height)) - high_resolution_bottom_margin - Box::height
                         : low_resolution_bottom - Box::height;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x > x_max) x = x_max;
  if (y > y_max) y = y_max;
  write<Box>(c, field::x, static_cast<u32>(x));
  write<Box>(c, field::y, static_cast<u32>(y));
  recomp::guest_return(c);
}

template <class Box>
void pointer_over_message_box(CpuState& c) {
  constexpr Routine self = Box::pointer_over;
  recomp::function_entry(c, self);
  if (Box::has_options && read<Box>(c, field::open) == 0) {
    c.cf = false;
    recomp::guest_return(c);
    return;
  }
  GUEST_CALL(c, L::pointer_view_position, recomp::return_point(self, 1));
  c.esi = c.eax;
  c.edi = c.ebx;
  if (!point_in_box_rectangle<Box>(c, 0, 0, panel_width, Box::height, recomp::return_point(self, 2))) return;
  recomp::guest_return(c);
}

template <class Box>
void press_message_box_buttons(CpuState& c) {
  constexpr Routine self = Box::press_buttons;
  recomp::function_entry(c, self);
  write<Box>(c, field::first_pressed, 0);
  GUEST_CALL(c, Box::pointer_in_first, recomp::return_point(self, 1));
  if (c.cf) {
    write<Box>(c, field::first_pressed, 1);
    GUEST_CALL(c, Box::restart_countdown, recomp::return_point(self, 2));
  }
  write<Box>(c, field::second_pressed, 0);
  GUEST_CALL(c, Box::pointer_in_second, recomp::return_point(self, 3));
  if (c.cf) {
    write<Box>(c, field::second_pressed, 1);
    GUEST_CALL(c, Box::restart_countdown, recomp::return_point(self, 4));
  }
  recomp::guest_return(c);
}

template <class Box>
void start_message_box_drag(CpuState& c) {
  constexpr Routine self = Box::start_drag;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::pointer_view_position, recomp::return_point(self, 1));
  write<Box>(c, field::grab_x, c.eax - read<Box>(c, field::x));
  write<Box>(c, field::grab_y, c.ebx - read<Box>(c, field::y));
  write<Box>(c, field::dragging, 1);
  GUEST_CALL(c, Box::restart_countdown, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

template <class Box>
void handle_message_box_input(CpuState& c) {
  constexpr Routine self = Box::handle_input;
  recomp::function_entry(c, self);
  write<Box>(c, field::result, 0);
  const u8 options = Box::has_options ? rd8(c, Box::record + field::options) : 0;
  bool finish = false;
  if ((get(c, L::pointer_button_state) & left_button) == 0) {
    write<Box>(c, field::dragging, 0);
    if (read<Box>(c, field::first_pressed) != 0) {
      GUEST_CALL(c, Box::pointer_in_first, recomp::return_point(self, 1));
      finish = c.cf;
    }
    if (!finish && read<Box>(c, field::second_pressed) != 0) {
      GUEST_CALL(c, Box::pointer_in_second, recomp::return_point(self, 2));
      finish = c.cf;
    }
    if (!finish) {
      if ((options & message_box::no_countdown) != 0) {
        recomp::guest_return(c);
        return;
      }
      GUEST_CALL(c, Box::count_down, recomp::return_point(self, 3));
      if (!c.cf) {
        recomp::guest_return(c);
        return;
      }
      write<Box>(c, field::second_pressed, 1);
    }
  } else {
    if ((options & message_box::fixed_in_place) == 0 && read<Box>(c, field::dragging) != 0) {
      GUEST_CALL(c, Box::drag, recomp::return_point(self, 4));
      recomp::guest_return(c);
      return;
    }
    GUEST_CALL(c, Box::pointer_over, recomp::return_point(self, 5));
    if (c.cf) {
      GUEST_CALL(c, Box::press_buttons, recomp::return_point(self, 6));
      if (read<Box>(c, field::first_pressed) == 0 && read<Box>(c, field::second_pressed) == 0)
        GUEST_CALL(c, Box::start_drag, recomp::return_point(self, 7));
    }
    recomp::guest_return(c);
    return;
  }
  // Finish: the pressed button answers and the box closes.
  if (read<Box>(c, field::first_pressed) != 0) {
    write<Box>(c, field::result, read<Box>(c, field::result) | message_box::first_answer);
  } else if (read<Box>(c, field::second_pressed) != 0) {
    write<Box>(c, field::result, read<Box>(c, field::result) | message_box::second_answer);
  } else {
    recomp::guest_return(c);
    return;
  }
  write<Box>(c, field::open, 0);
  recomp::guest_return(c);
}

void run_message_box_a(CpuState& c) {
  using Box = MessageBoxA;
  constexpr Routine self = Box::run;
  recomp::function_entry(c, self);
  if (read<Box>(c, field::open) == 0) {
    recomp::guest_return(c);
    return;
  }
  GUEST_CALL(c, Box::handle_input, recomp::return_point(self, 1));
  if (!call_first_player_routine(c, recomp::return_point(self, 2))) return;
  if (!draw_panel_and_buttons<Box>(c, self, 3)) return;
  const i32 x = read_signed<Box>(c, field::x) + read_signed<Box>(c, field::title_offset) + title_left;
  const i32 y = read_signed<Box>(c, field::y) + Box::title_y;
  if (!draw_box_text(c, read<Box>(c, field::title_text), x, y, title_width_limit, recomp::return_point(self, 8)))
    return;
  recomp::guest_return(c);
}

void run_message_box_b(CpuState& c) {
  using Box = MessageBoxB;
  constexpr Routine self = Box::run;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::poll_link_message_queue, recomp::return_point(self, 1));
  if (read<Box>(c, field::open) == 0) {
    recomp::guest_return(c);
    return;
  }
  GUEST_CALL(c, Box::handle_input, recomp::return_point(self, 2));
  if (!call_first_player_routine(c, recomp::return_point(self, 3))) return;
  if (!draw_panel_and_buttons<Box>(c, self, 4)) return;
  // The title: the players' routine its first byte names, then the text
  // from its second byte.
  const u32 title = read<Box>(c, field::title_text);
  c.ecx = message_box_font;
  c.edx = title_width_limit;
  c.eax = static_cast<u32>(read_signed<Box>(c, field::x) + read_signed<Box>(c, field::title_offset) + title_left);
  c.ebx = static_cast<u32>(read_signed<Box>(c, field::y) + Box::title_y);
  c.esi = title;
  recomp::push_all_registers(c);
  const u32 routine = rd32(c, L::player_type_routine_table + 4 * rd8(c, title));
  GUEST_CALL_INDIRECT(c, routine, recomp::return_point(self, 9));
  recomp::pop_all_registers(c);
  c.esi += 1;
  GUEST_CALL(c, L::draw_string, recomp::return_point(self, 10));
  // An answer finishes the message at the head of the queue: its lifetime
  // ends at the next step of the queue, which closes the box.
  if (read<Box>(c, field::result) != 0) {
    const u8 head = rd8(c, L::link_message_queue);
    if (head != empty_queue) {
      c.eax = head;
      GUEST_CALL(c, L::answer_link_message, recomp::return_point(self, 11));
      c.eax = head;
      wr32(c, rd32(c, L::link_message_table + 4u * head), answered_lifetime);
    }
  }
  recomp::guest_return(c);
}

void open_message_box_b(CpuState& c) {
  using Box = MessageBoxB;
  constexpr Routine self = L::open_message_box_b;
  recomp::function_entry(c, self);
  if (read<Box>(c, field::open) != 0) {
    c.cf = false;
    recomp::guest_return(c);
    return;
  }
  write<Box>(c, field::first_pressed, 0);
  write<Box>(c, field::second_pressed, 0);
  write<Box>(c, field::cleared_pair, 0);
  write<Box>(c, field::cleared_pair + 4, 0);
  write<Box>(c, field::countdown, read<Box>(c, field::countdown_start));
  write<Box>(c, field::x, c.eax);
  write<Box>(c, field::y, c.ebx);
  write<Box>(c, field::title_text, c.ebp);
  write<Box>(c, field::first_label_text, c.esi);
  write<Box>(c, field::second_label_text, c.edi);
  // Each label must fit its button; the first too wide leaves the box shut.
  constexpr struct {
    u32 text, offset;
  } labels[] = {{field::first_label_text, field::first_label_offset},
                {field::second_label_text, field::second_label_offset}};
  u32 site = 1;
  for (const auto& label : labels) {
    c.esi = read<Box>(c, label.text);
    c.ecx = message_box_font;
    GUEST_CALL(c, L::measure_string, recomp::return_point(self, site++));
    const u32 width = c.eax & 0xFFFFu;
    if (width > widest_label) {
      write<Box>(c, field::open, 0);
      write<Box>(c, field::dragging, 0);
      c.cf = true;
      recomp::guest_return(c);
      return;
    }
    write<Box>(c, label.offset, static_cast<u32>(label_centre - static_cast<i32>(width >> 1)));
  }
  c.esi = read<Box>(c, field::title_text) + 1;
  c.ecx = message_box_font;
  GUEST_CALL(c, L::measure_string, recomp::return_point(self, 3));
  write<Box>(c, field::title_offset, static_cast<u32>(title_centre - static_cast<i32>((c.eax & 0xFFFFu) >> 1)));
  write<Box>(c, field::first_pressed, 0);
  write<Box>(c, field::second_pressed, 0);
  write<Box>(c, field::open, 1);
  write<Box>(c, field::dragging, 0);
  c.cf = false;
  recomp::guest_return(c);
}

void stored_pointer_over_box_b(CpuState& c) {
  using Box = MessageBoxB;
  constexpr Routine self = L::stored_pointer_over_box_b;
  recomp::function_entry(c, self);
  if (read<Box>(c, field::open) == 0) {
    c.cf = false;
    recomp::guest_return(c);
    return;
  }
  c.esi = get(c, L::pointer_view_x);
  c.edi = get(c, L::pointer_view_y);
  if (!point_in_box_rectangle<Box>(c, 0, 0, panel_width, Box::height, recomp::return_point(self, 1))) return;
  recomp::guest_return(c);
}

#define KOLV_FOR_BOTH_BOXES(name)           \
  template void name<MessageBoxA>(CpuState&); \
  template void name<MessageBoxB>(CpuState&);
KOLV_FOR_BOTH_BOXES(handle_message_box_input)
KOLV_FOR_BOTH_BOXES(pointer_in_first_box_button)
KOLV_FOR_BOTH_BOXES(pointer_in_second_box_button)
KOLV_FOR_BOTH_BOXES(count_down_message_box)
KOLV_FOR_BOTH_BOXES(drag_message_box)
KOLV_FOR_BOTH_BOXES(pointer_over_message_box)
KOLV_FOR_BOTH_BOXES(press_message_box_buttons)
KOLV_FOR_BOTH_BOXES(start_message_box_drag)
KOLV_FOR_BOTH_BOXES(restart_message_box_countdown)
#undef KOLV_FOR_BOTH_BOXES

}  // namespace kolv
