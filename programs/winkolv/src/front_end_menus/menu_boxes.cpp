// A box of the front end is one picture with two lines of text in it,
// drawn over whatever screen is up; its hot-spot list is installed with it.
// The yes/no loops put such a box up with a left button (cancel, No, Esc)
// and a right button (confirm, Yes, Enter) under it and run one frame per
// pass until one of the buttons has finished its press: a press starts at 5
// and shows the pressed picture while it counts down, and the loop acts in
// the frame in which it reaches 1, the right button first. The first three
// frames only draw, so that a key still held from the screen below is not
// taken for an answer. The Windows release keeps the screen's hot-spot
// table aside while a box is up and puts it back at the end.
#include "front_end_menus/menu_boxes.h"

#include "cpu/instructions.h"
#include "display_driver/driver.h"

namespace kolv {

using recomp::get;
using recomp::guest_return;
using recomp::put;
using recomp::rd32;
using recomp::return_point;

namespace {

constexpr u32 line1_x = 80, line1_y = 91, line2_y = 101;
constexpr u8 box_input_delay = 3;

}  // namespace

namespace box_parts {

template <class L>
bool draw_panel_image(CpuState& c, u32 image, u32 x, u32 y, u32 return_address) {
  recomp::push_all_registers(c);
  c.ecx = image;
  c.eax = x + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::menu_origin_y);
  GUEST_GO_ON_OR(call_slot<L>(c, slot::draw_image, return_address), false);
  recomp::pop_all_registers(c);
  return true;
}

template <class L>
bool draw_box_button(CpuState& c, recomp::Global<u8> hide, recomp::Global<u8> countdown, u32 image, u32 x,
                     u32 return_address) {
  c.eax = 0;
  c.ebx = 0;
  c.ecx = 0;
  if (get(c, hide) != 0) return true;
  u32 pressed = 0;
  if (const u8 left = get(c, countdown); left != 0) {
    pressed = 1;
    put(c, countdown, static_cast<u8>(left - 1));
  }
  return draw_panel_image<L>(c, image + pressed, x, box_buttons_y, return_address);
}

template <class L>
bool show_frame(CpuState& c, u32 mode, u32 return_address) {
  c.eax = mode;
  GUEST_GO_ON_OR(call_slot<L>(c, slot::show_screen, return_address), false);
  return true;
}

template bool draw_panel_image<Dos>(CpuState&, u32, u32, u32, u32);
template bool draw_panel_image<Win>(CpuState&, u32, u32, u32, u32);
template bool draw_box_button<Dos>(CpuState&, recomp::Global<u8>, recomp::Global<u8>, u32, u32, u32);
template bool draw_box_button<Win>(CpuState&, recomp::Global<u8>, recomp::Global<u8>, u32, u32, u32);
template bool show_frame<Dos>(CpuState&, u32, u32);
template bool show_frame<Win>(CpuState&, u32, u32);

}  // namespace box_parts

namespace {

using box_parts::button_fired;
using box_parts::draw_box_button;
using box_parts::draw_panel_image;
using box_parts::show_frame;

// One text line of a box at (80, y) of the panel.
template <class L>
[[nodiscard]] bool draw_box_line(CpuState& c, u32 text, u32 y, u32 return_address) {
  c.esi = text;
  c.eax = line1_x + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::menu_origin_y);
  c.ecx = L::message_box_font;
  c.edx = box_text_limit;
  GUEST_CALL_OR(c, L::draw_string, return_address, false);
  return true;
}

// The box picture, its hot-spot list when it has one (0: none) and the two
// lines whose text pointers lie at `texts` and `texts` + 4; the calls return
// at the sites `site` to `site` + 3 of `self`.
template <class L>
[[nodiscard]] bool draw_box_and_lines(CpuState& c, recomp::Routine self, u32 site, u32 texts, u32 list) {
  if (!draw_panel_image<L>(c, L::message_box_image, message_box_x, message_box_y, return_point(self, site)))
    return false;
  if (list != 0) {
    c.esi = list;
    GUEST_CALL_OR(c, L::set_hotspot_list, return_point(self, site + 1), false);
  }
  if (!draw_box_line<L>(c, rd32(c, texts), line1_y, return_point(self, site + 2))) return false;
  return draw_box_line<L>(c, rd32(c, texts + 4), line2_y, return_point(self, site + 3));
}

// A box of the family: the hot-spot rectangles of the current display mode,
// then the box.
template <class L>
void draw_family_box(CpuState& c, recomp::Routine self, u32 texts, u32 list) {
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::load_menu_hotspot_layout, return_point(self, 1));
  if (!draw_box_and_lines<L>(c, self, 2, texts, list)) return;
  guest_return(c);
}

enum class LoopKind { plain, alt, ok, session };

// Call sites of the yes/no loops.
namespace site {
enum : u32 {
  save_hotspots = 1,
  first_field,
  first_box,
  first_show,
  second_field,
  second_box,
  frame_box,
  left_button,
  right_button,
  fade,
  read_key,
  poll,
  show,
  confirm_restore,
  cancel_restore,
};
}

// The body the yes/no loops share; `box` draws the loop's box and installs
// its hot-spot list.
template <class L, LoopKind kind>
void yes_no_loop(CpuState& c, recomp::Routine self, recomp::Routine box) {
  recomp::function_entry(c, self);
  // The Windows release's plain loop draws its box again at the top of
  // every frame.
  constexpr bool box_every_frame = kind == LoopKind::plain && !L::is_dos;
  if constexpr (kind == LoopKind::session) put(c, L::pointer_image, u16{0});
  put(c, L::right_button_countdown, u8{0});
  put(c, L::left_button_countdown, u8{0});
  put(c, L::menu_input_delay, box_input_delay);
  if constexpr (!L::is_dos) GUEST_CALL(c, L::save_hotspot_table, return_point(self, site::save_hotspots));

  if (get(c, L::skip_description_field) == 0)
    GUEST_CALL(c, L::draw_menu_item_text, return_point(self, site::first_field));
  GUEST_CALL(c, box, return_point(self, site::first_box));
  if (!show_frame<L>(c, 0, return_point(self, site::first_show))) return;
  if (get(c, L::skip_description_field) == 0)
    GUEST_CALL(c, L::draw_menu_item_text, return_point(self, site::second_field));
  GUEST_CALL(c, box, return_point(self, site::second_box));

  for (;;) {
    if constexpr (box_every_frame) GUEST_CALL(c, box, return_point(self, site::frame_box));
    if constexpr (kind == LoopKind::ok) put(c, L::hide_left_button, u8{1});
    if (!draw_box_button<L>(c, L::hide_left_button, L::left_button_countdown, L::box_left_button_image,
                            box_left_button_x, return_point(self, site::left_button)))
      return;
    if (!draw_box_button<L>(c, L::hide_right_button, L::right_button_countdown, L::box_right_button_image,
                            box_right_button_x, return_point(self, site::right_button)))
      return;
    if constexpr (kind == LoopKind::ok) put(c, L::hide_left_button, u8{0});
    GUEST_CALL(c, L::run_palette_fade_step, return_point(self, site::fade));
    put(c, L::hotspot_handled_flag, u8{0});
    GUEST_CALL(c, L::read_menu_key, return_point(self, site::read_key));
    const u8 key = recomp::al(c);
    if (const u8 delay = get(c, L::menu_input_delay); delay != 0) {
      put(c, L::menu_input_delay, static_cast<u8>(delay - 1));
      recomp::service_check(c);
      continue;
    }
    if (key == key_escape && get(c, L::left_button_countdown) == 0)
      put(c, L::left_button_countdown, button_press_start);
    if (key == key_enter && get(c, L::right_button_countdown) == 0)
      put(c, L::right_button_countdown, button_press_start);
    GUEST_CALL(c, L::poll_hotspots, return_point(self, site::poll));
    if (!show_frame<L>(c, 0, return_point(self, site::show))) return;
    if (button_fired(get(c, L::right_button_countdown))) break;
    if (button_fired(get(c, L::left_button_countdown))) {
      // The cancel exit.
      if constexpr (L::is_dos) {
        c.esi = L::main_menu_hotspots;
        GUEST_CALL(c, L::set_hotspot_list, return_point(self, site::cancel_restore));
      } else {
        GUEST_CALL(c, L::restore_hotspot_table, return_point(self, site::cancel_restore));
      }
      if constexpr (kind == LoopKind::session) {
        put(c, L::front_end_active, u8{0});
        put(c, L::menu_active_flag, 0u);
      }
      put(c, L::right_button_countdown, u8{0});
      put(c, L::left_button_countdown, u8{0});
      c.cf = 0;
      return guest_return(c);
    }
    recomp::service_check(c);
  }

  // The confirm exit; the DOS release leaves the box's hot-spot list up.
  if constexpr (kind == LoopKind::session) {
    put(c, L::front_end_active, u8{0});
    put(c, L::menu_active_flag, 0u);
  }
  if constexpr (!L::is_dos) GUEST_CALL(c, L::restore_hotspot_table, return_point(self, site::confirm_restore));
  c.cf = 1;
  guest_return(c);
}

}  // namespace

template <class L>
void draw_notice_box(CpuState& c) {
  draw_family_box<L>(c, L::draw_notice_box, L::notice_box_texts, L::notice_box_hotspots);
}

template <class L>
void draw_menu_input_box(CpuState& c) {
  draw_family_box<L>(c, L::draw_menu_input_box, L::menu_input_box_texts, L::confirm_box_hotspots);
}

template <class L>
void draw_menu_input_ok_box(CpuState& c) {
  draw_family_box<L>(c, L::draw_menu_input_ok_box, L::menu_input_ok_box_texts, L::confirm_box_hotspots);
}

void draw_menu_input_session_box(CpuState& c) {
  using L = Win;
  draw_family_box<L>(c, L::draw_menu_input_session_box, L::menu_input_session_box_texts, L::confirm_box_hotspots);
}

// Shown by the session code without a loop: the hot-spot list stays as it
// was.
template <class L>
void draw_two_line_message(CpuState& c) {
  draw_family_box<L>(c, L::draw_two_line_message, L::two_line_message_texts, 0);
}

// One of three questions: the single-player or the link game's text, or,
// when the session asks for the other variant, its text in a link game and
// nothing at all outside one.
template <class L>
void draw_menu_input_alt_box(CpuState& c) {
  constexpr recomp::Routine self = L::draw_menu_input_alt_box;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::load_menu_hotspot_layout, return_point(self, 1));
  const bool link_game = get(c, L::game_mode) != 0;
  if (get(c, L::alt_box_variant_flag) == 0) {
    const u32 texts = link_game ? L::alt_box_link_texts : L::alt_box_texts;
    if (!draw_box_and_lines<L>(c, self, 2, texts, L::confirm_box_hotspots)) return;
  } else if (link_game) {
    GUEST_CALL(c, L::load_menu_hotspot_layout, return_point(self, 6));
    if (!draw_box_and_lines<L>(c, self, 7, L::alt_box_variant_texts, L::confirm_box_hotspots)) return;
  }
  guest_return(c);
}

template <class L>
void menu_input_loop(CpuState& c) {
  yes_no_loop<L, LoopKind::plain>(c, L::menu_input_loop, L::draw_menu_input_box);
}

template <class L>
void menu_input_loop_alt(CpuState& c) {
  yes_no_loop<L, LoopKind::alt>(c, L::menu_input_loop_alt, L::draw_menu_input_alt_box);
}

// Only the right button can end it: the left one is hidden while the
// buttons are drawn, so a press of it never counts down.
template <class L>
void menu_input_loop_ok(CpuState& c) {
  yes_no_loop<L, LoopKind::ok>(c, L::menu_input_loop_ok, L::draw_menu_input_ok_box);
}

// The session's question; either answer closes the front end.
void menu_input_loop_session(CpuState& c) {
  using L = Win;
  yes_no_loop<L, LoopKind::session>(c, L::menu_input_loop_session, L::draw_menu_input_session_box);
}

// One frame of a notice with a left button only, which its caller shows
// while it waits for something else: CF = 1 when the button was pressed
// (after two more frames that show the press), CF = 0 otherwise. Every
// register is kept.
template <class L>
void poll_notice_box(CpuState& c) {
  static constexpr recomp::Routine self = L::poll_notice_box;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  if constexpr (!L::is_dos) GUEST_CALL(c, L::save_hotspot_table, return_point(self, 1));
  put(c, L::left_button_countdown, u8{0});
  put(c, L::menu_input_delay, box_input_delay);
  const auto left_button = [&c](u32 call_site) {
    return draw_box_button<L>(c, L::hide_left_button, L::left_button_countdown, L::box_left_button_image,
                              box_left_button_x, return_point(self, call_site));
  };
  GUEST_CALL(c, L::draw_notice_box, return_point(self, 2));
  if (!left_button(3) || !show_frame<L>(c, 0, return_point(self, 4))) return;
  GUEST_CALL(c, L::draw_notice_box, return_point(self, 5));
  if (!left_button(6)) return;
  GUEST_CALL(c, L::run_palette_fade_step, return_point(self, 7));
  GUEST_CALL(c, L::read_menu_key, return_point(self, 8));
  if (recomp::al(c) == key_escape && get(c, L::left_button_countdown) == 0)
    put(c, L::left_button_countdown, button_press_start);
  GUEST_CALL(c, L::poll_hotspots, return_point(self, 9));
  if (!show_frame<L>(c, 0, return_point(self, 10))) return;

  if (get(c, L::left_button_countdown) == 0) {
    if constexpr (L::is_dos)
      GUEST_CALL(c, L::set_game_screen_hotspots, return_point(self, 11));
    else
      GUEST_CALL(c, L::restore_hotspot_table, return_point(self, 11));
    recomp::pop_all_registers(c);
    c.cf = 0;
    return guest_return(c);
  }
  GUEST_CALL(c, L::draw_notice_box, return_point(self, 12));
  if (!left_button(13) || !show_frame<L>(c, 0, return_point(self, 14))) return;
  if (!left_button(15) || !show_frame<L>(c, 0, return_point(self, 16))) return;
  if constexpr (!L::is_dos) GUEST_CALL(c, L::restore_hotspot_table, return_point(self, 17));
  recomp::pop_all_registers(c);
  c.cf = 1;
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_notice_box)
KOLV_FOR_BOTH_RELEASES(draw_menu_input_box)
KOLV_FOR_BOTH_RELEASES(draw_menu_input_ok_box)
KOLV_FOR_BOTH_RELEASES(draw_two_line_message)
KOLV_FOR_BOTH_RELEASES(draw_menu_input_alt_box)
KOLV_FOR_BOTH_RELEASES(menu_input_loop)
KOLV_FOR_BOTH_RELEASES(menu_input_loop_alt)
KOLV_FOR_BOTH_RELEASES(menu_input_loop_ok)
KOLV_FOR_BOTH_RELEASES(poll_notice_box)

}  // namespace kolv
