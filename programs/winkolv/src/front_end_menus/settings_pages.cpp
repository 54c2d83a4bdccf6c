// The play and pointer pages of the display settings dialog, one frame
// each: the box, rows of on/off buttons with labels centred on them, the
// next-page button of the play page and the row labels. A row that cannot
// be changed (the computer players in a linked game, the pointer page's
// third row while its first row's first button is on) is drawn locked: its
// labels not centred and each button covered by the locked marker.
#include "front_end_menus/settings_dialog.h"

#include "front_end_menus/settings_drawing.h"

namespace kolv {
namespace {

using namespace settings_drawing;

constexpr u32 dialog_x = 72;
constexpr u32 dialog_y = 41;
constexpr u32 settings_title = 6433;
constexpr u32 button_width_limit = 17;
constexpr u32 text_width_limit = 128;
constexpr u32 next_page_picture = 6446;  // +1 pressed
constexpr u32 next_page_text_entry = 253;
constexpr u32 row_y[] = {61, 77, 93};
constexpr u32 row_label_x = 80;
constexpr u32 row_label_drop = 4;
constexpr u32 label_drop = 3;
// A centred label starts 4 pixels into the button, moved by 7 less half its
// width, so that its middle lies 11 pixels in.
constexpr u32 centred_label_inset = 4;
constexpr u32 centring_base = 7;
// Inset of a locked row's labels.
constexpr u32 play_locked_inset = 6;
constexpr u32 pointer_locked_inset = 4;

struct Button {
  u32 state;
  u32 x, y;
  u32 text_pointer;
};

// An on/off button with its label measured and centred on it.
[[nodiscard]] bool draw_centred_button(CpuState& c, Site site, const Button& b) {
  put(c, L::option_availability, 0);
  const u8 s = step_button_state(c, b.state);
  c.esi = recomp::rd32(c, b.text_pointer);
  c.ecx = measuring_font;
  GUEST_GO_ON_OR(recomp::call_guest(c, L::measure_string, site.at(0)), false);
  put(c, L::label_centring_offset, centring_base - (recomp::ax(c) >> 1));
  if (!draw_picture(c, button_picture(s), b.x, b.y, site.at(1))) return false;
  set_label_offset(c, shows_pressed(s) ? 1 : 0);
  if (!draw_label(c, b.text_pointer, b.x + centred_label_inset + get(c, L::label_centring_offset), b.y + label_drop,
                  site.at(2)))
    return false;
  return draw_conditional_marker(c, b.x, b.y, site.at(3));
}

// A locked button from its picture on, its state already stepped.
[[nodiscard]] bool draw_locked_button_from_picture(CpuState& c, Site site, u8 s, u32 x, u32 y, u32 text_pointer,
                                                   u32 inset) {
  if (!draw_picture(c, button_picture(s), x, y, site.at(1))) return false;
  set_label_offset(c, shows_pressed(s) ? 1 : 0);
  if (!draw_label(c, text_pointer, x + inset, y + label_drop, site.at(2))) return false;
  return draw_picture(c, locked_marker_picture, x, y, site.at(3));
}

[[nodiscard]] bool draw_locked_button(CpuState& c, Site site, const Button& b, u32 inset) {
  const u8 s = step_button_state(c, b.state);
  return draw_locked_button_from_picture(c, site, s, b.x, b.y, b.text_pointer, inset);
}

[[nodiscard]] bool draw_page_frame(CpuState& c, recomp::Routine self) {
  c.eax = dialog_x;
  c.ebx = dialog_y;
  c.ecx = settings_title;
  GUEST_CALL_OR(c, L::draw_dialog_box, recomp::return_point(self, 1), false);
  put(c, L::label_width_limit, button_width_limit);
  return true;
}

template <std::size_t n>
[[nodiscard]] bool draw_row_labels(CpuState& c, Site site, const u32 (&entries)[n]) {
  for (u32 i = 0; i < n; ++i)
    if (!draw_label(c, text_entry_pointer(entries[i]), row_label_x, row_y[i] + row_label_drop, site.at(i)))
      return false;
  return true;
}

// The play page: three rows of three buttons, each row labelled by the same
// three texts.
constexpr u32 play_button_x[] = {110, 134, 158};
constexpr u32 play_button_text_entries[] = {8, 9, 10};
constexpr u32 play_row_label_entries[] = {13, 258, 249};

Button play_button(u32 row_buttons, u32 row, u32 i) {
  return {row_buttons + i, play_button_x[i], row_y[row], text_entry_pointer(play_button_text_entries[i])};
}

// The play page's end: the next-page button and the row labels.
[[nodiscard]] bool finish_play_page(CpuState& c, recomp::Routine self) {
  put(c, L::label_width_limit, text_width_limit);
  set_label_offset(c, 0);
  u32 picture = next_page_picture;
  if (const u8 n = get(c, L::next_page_countdown); n != 0) {
    picture = next_page_picture + 1;
    set_label_offset(c, 1);
    put(c, L::next_page_countdown, n - 1);
  }
  if (!draw_picture(c, picture, 138, 125, recomp::return_point(self, 60))) return false;
  if (!draw_label(c, text_entry_pointer(next_page_text_entry), 144, 128, recomp::return_point(self, 61)))
    return false;
  set_label_offset(c, 0);
  return draw_row_labels(c, {self, 62}, play_row_label_entries);
}

constexpr u32 play_row_buttons(u32 row) {
  return row == 0 ? L::scroll_speed_buttons : row == 1 ? L::mode_option_buttons : L::computer_player_option_buttons;
}

// The pointer page: three rows of two buttons.
constexpr u32 pointer_button_x[] = {134, 158};
constexpr u32 pointer_button_text_entries[3][2] = {{254, 255}, {11, 12}, {256, 257}};
constexpr u32 pointer_row_label_entries[] = {259, 14, 260};

constexpr u32 pointer_row_buttons(u32 row) {
  return row == 0 ? L::pointer_option_buttons : row == 1 ? L::extra_option_buttons : L::pointer_sub_option_buttons;
}

Button pointer_button(u32 row, u32 i) {
  return {pointer_row_buttons(row) + i, pointer_button_x[i], row_y[row],
          text_entry_pointer(pointer_button_text_entries[row][i])};
}

}  // namespace

void draw_play_settings_page(CpuState& c) {
  constexpr recomp::Routine self = L::draw_play_settings_page;
  recomp::function_entry(c, self);
  if (!draw_page_frame(c, self)) return;
  for (u32 row = 0; row < 2; ++row)
    for (u32 i = 0; i < 3; ++i)
      if (!draw_centred_button(c, {self, 2 + 4 * (3 * row + i)}, play_button(play_row_buttons(row), row, i))) return;
  const bool locked = get(c, L::game_mode) != 0;
  for (u32 i = 0; i < 3; ++i) {
    const Site site{self, 26 + 4 * i};
    const Button b = play_button(play_row_buttons(2), 2, i);
    if (!(locked ? draw_locked_button(c, site, b, play_locked_inset) : draw_centred_button(c, site, b))) return;
  }
  if (!finish_play_page(c, self)) return;
  recomp::guest_return(c);
}

void play_page_locked_third_button(CpuState& c) {
  constexpr recomp::Routine self = L::play_page_locked_third_button;
  recomp::function_entry(c, self);
  const Button b = play_button(play_row_buttons(2), 2, 2);
  if (!draw_locked_button_from_picture(c, {self, 0}, recomp::cl(c), c.eax, c.ebx, b.text_pointer, play_locked_inset))
    return;
  if (!finish_play_page(c, self)) return;
  recomp::guest_return(c);
}

void draw_pointer_settings_page(CpuState& c) {
  constexpr recomp::Routine self = L::draw_pointer_settings_page;
  recomp::function_entry(c, self);
  if (!draw_page_frame(c, self)) return;
  for (u32 row = 0; row < 2; ++row)
    for (u32 i = 0; i < 2; ++i)
      if (!draw_centred_button(c, {self, 2 + 4 * (2 * row + i)}, pointer_button(row, i))) return;
  const bool locked = recomp::rd8(c, L::pointer_option_buttons) != 0;
  for (u32 i = 0; i < 2; ++i) {
    const Site site{self, 18 + 4 * i};
    const Button b = pointer_button(2, i);
    if (!(locked ? draw_locked_button(c, site, b, pointer_locked_inset) : draw_centred_button(c, site, b))) return;
  }
  put(c, L::label_width_limit, text_width_limit);
  set_label_offset(c, 0);
  if (!draw_row_labels(c, {self, 26}, pointer_row_label_entries)) return;
  recomp::guest_return(c);
}

}  // namespace kolv
