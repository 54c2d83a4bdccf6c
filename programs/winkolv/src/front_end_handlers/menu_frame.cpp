// Every front-end screen is framed the same way: a header panel with the
// screen's title near the top, a left button (cancel, No) and a right button
// (accept, Yes) at the bottom. A press doesn't act at once: it starts a
// countdown, each drawing of the button shows it pressed and lowers the
// countdown by 1, and the screen's loop acts when the countdown has come down
// to 1. Positions are those of the 320 x 200 panel; the menu origin moves
// them to where the panel lies on the screen.
#include "front_end_handlers/menu_frame.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

using recomp::return_point;

// The panel's position relative to the frame's, and the buttons'.
constexpr u32 title_dx = 28;
constexpr u32 title_dy = 5;
constexpr u32 left_button_x = 80;
constexpr u32 right_button_x = 138;
constexpr u32 buttons_y = 142;
// The second drawing of the buttons puts them higher and the right one
// further out.
constexpr u32 alt_right_button_x = 144;
constexpr u32 alt_buttons_y = 112;

// Picture `image` at (x, y) of the panel, drawn through the display driver's
// first slot with every register saved; EAX, EBX and ECX keep the position
// and the picture.
template <class L>
[[nodiscard]] bool draw_on_panel(CpuState& c, recomp::Routine self, u32 site, u32 image, u32 x, u32 y) {
  c.ecx = image;
  c.eax = x;
  c.ebx = y;
  recomp::push_all_registers(c);
  c.eax += get(c, L::menu_origin_x);
  c.ebx += get(c, L::menu_origin_y);
  GUEST_GO_ON_OR(recomp::call_guest_indirect(c, recomp::rd32(c, L::render_driver_table), return_point(self, site)),
                 false);
  recomp::pop_all_registers(c);
  return true;
}

// A bottom button: its pressed picture while the countdown runs, which the
// drawing lowers by 1.
template <class L>
[[nodiscard]] bool draw_button(CpuState& c, recomp::Routine self, u32 site, recomp::Global<u8> countdown,
                               u32 released, u32 x, u32 y) {
  u32 pressed = 0;
  if (const u8 left = get(c, countdown); left != 0) {
    pressed = 1;
    put(c, countdown, static_cast<u8>(left - 1));
  }
  return draw_on_panel<L>(c, self, site, released + pressed, x, y);
}

}  // namespace

template <class L>
void draw_menu_highlight(CpuState& c) {
  constexpr recomp::Routine self = L::draw_menu_highlight;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  recomp::push32(c, c.ecx);
  put(c, L::menu_frame_x, recomp::ax(c));
  put(c, L::menu_frame_y, recomp::bx(c));
  if (!draw_on_panel<L>(c, self, 1, L::menu_header_picture, c.eax, c.ebx)) return;
  const u32 title_x = ((c.eax & 0xFFFF0000u) | get(c, L::menu_frame_x)) + title_dx;
  const u32 title_y = ((c.ebx & 0xFFFF0000u) | get(c, L::menu_frame_y)) + title_dy;
  const u32 title = recomp::pop32(c);
  if (!draw_on_panel<L>(c, self, 2, title, title_x, title_y)) return;
  if (get(c, L::hide_left_button) == 0 &&
      !draw_button<L>(c, self, 3, L::left_button_countdown, L::left_button_picture, left_button_x, buttons_y))
    return;
  if (get(c, L::hide_right_button) == 0 &&
      !draw_button<L>(c, self, 4, L::right_button_countdown, L::right_button_picture, right_button_x, buttons_y))
    return;
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// No translated routine calls it; the game's data may name it. The left
// button is drawn whatever `hide_left_button` says.
void draw_dialog_buttons_alt(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::draw_dialog_buttons_alt;
  recomp::function_entry(c, self);
  if (!draw_button<L>(c, self, 1, L::left_button_countdown, L::left_button_picture, left_button_x, alt_buttons_y))
    return;
  if (get(c, L::hide_right_button) == 0 && !draw_button<L>(c, self, 2, L::right_button_countdown,
                                                           L::right_button_picture, alt_right_button_x, alt_buttons_y))
    return;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_menu_highlight)

}  // namespace kolv
