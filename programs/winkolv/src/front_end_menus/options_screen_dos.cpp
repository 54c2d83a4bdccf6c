// The DOS release's options screen: one panel with the three scroll-speed
// buttons, the display resolution and presentation On/Off pairs and the
// detail and brightness sliders, the frame's Cancel and OK buttons under
// it. The hot-spot handlers change only the screen's own buttons and knobs
// (the brightness slider applies its level at once); OK or Enter takes them
// over into the settings, with a change of display mode and a fresh palette
// when the mode really changes, and Cancel or Esc puts everything back.
#include <iterator>

#include "display_driver/driver.h"
#include "front_end_menus/load_save_steps.h"
#include "front_end_menus/options_screens.h"

namespace kolv {

namespace {

using L = Dos;
using namespace load_save;
using namespace options_screen;
using recomp::pop_all_registers;
using recomp::push_all_registers;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

constexpr recomp::Routine self = L::run_options_screen_dos;

// Pictures and fonts (a font value is its first glyph's number plus 32).
constexpr u32 title_image = 6347;
constexpr u32 option_button_image = 6324;  // +1 chosen, +1 while pressed
constexpr u32 unavailable_cover_image = 6355;
constexpr u32 slider_track_image = 6357;
constexpr u32 slider_knob_image = 6358;
constexpr u32 link_detail_knob_image = 6359;  // the detail level is fixed in a link game
constexpr u32 track_end_image = 4735, track_mark_image = 4726;
constexpr u32 measure_font = 4722, text_font = 4874;
constexpr u32 speed_text_limit = 17, text_limit = 128;

constexpr u8 chosen_bit = 0x01, count_bits = 0x06, pressed_bits = 0x0E, count_step = 2;
constexpr u32 speed_text_centre = 7;
constexpr u32 knob_spacing = 13;
constexpr u32 detail_knob_x = 127, link_detail_knob_x = 125, brightness_knob_x = 127;
constexpr u32 track_x = 120, detail_y = 112, brightness_y = 128;
constexpr u32 unavailable_cover_x = 134, unavailable_cover_y = 77;
constexpr u16 effect_records_per_level = 500;

// Text entries of the screen's labels and buttons.
constexpr u32 text_on = 11, text_off = 12;

struct OptionButton {
  u32 state;    // its state byte
  u32 x, y;     // the button's picture
  u32 text;     // its text entry
  u32 tx, ty;   // the text, before the pressed shift
};

constexpr OptionButton speed_buttons[] = {
    {L::scroll_speed_buttons, 110, 61, 8, 114, 64},
    {L::scroll_speed_buttons + 1, 134, 61, 9, 138, 64},
    {L::scroll_speed_buttons + 2, 158, 61, 10, 162, 64},
};
constexpr OptionButton presentation_buttons[] = {
    {L::presentation_option_buttons, 134, 93, text_on, 140, 96},
    {L::presentation_option_buttons + 1, 158, 93, text_off, 163, 96},
};
constexpr OptionButton resolution_buttons[] = {
    {L::high_resolution_buttons, 134, 77, text_on, 140, 80},
    {L::high_resolution_buttons + 1, 158, 77, text_off, 163, 80},
};
constexpr OptionButton unavailable_buttons[] = {
    {L::unavailable_option_buttons, 134, 77, text_on, 140, 80},
    {L::unavailable_option_buttons + 1, 158, 77, text_off, 164, 80},
};

struct Label {
  u32 text, x, y;
};
constexpr Label labels[] = {{13, 80, 65}, {217, 80, 113}, {15, 80, 97}, {16, 80, 81}, {218, 80, 129}};

// Call sites. Each option button drawn has three (its text measured, its
// picture, its text), each label one.
enum Site : u32 {
  install = 1,
  highlight,
  fade_step,
  detail_track,
  detail_knob,
  unavailable_cover,
  brightness_track,
  brightness_knob,
  track_end,
  track_mark,
  key,
  quit_box,
  install_again,
  poll,
  show,
  check_file,
  high_resolution,
  low_resolution,
  palette_reload,
  brightness_build,
  palette_copy,
  palette_upload,
  main_menu_list_again,
  first_label,
  first_button = first_label + std::size(labels),
};
constexpr u32 sites_per_button = 3;

constexpr u32 at(u32 site) { return recomp::return_point(self, site); }

u32 text_pointer(CpuState& c, u32 entry) { return rd32(c, L::frontend_text_table + 4 * entry); }

// A picture at a place of the panel, the origin added; every register kept.
[[nodiscard]] bool draw_picture(CpuState& c, u32 image, u32 x, u32 y, u32 site) {
  push_all_registers(c);
  c.ecx = image;
  c.eax = x + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::menu_origin_y);
  GUEST_GO_ON_OR(call_slot<L>(c, slot::draw_image, at(site)), false);
  pop_all_registers(c);
  return true;
}

// A text at a place of the panel moved by the pressed shift, the origin
// added, in the screen's font and the width limit in force.
[[nodiscard]] bool draw_text(CpuState& c, u32 text, u32 x, u32 y, u32 site) {
  push_all_registers(c);
  c.esi = text;
  c.eax = x + get(c, L::text_offset_x) + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::text_offset_y) + get(c, L::menu_origin_y);
  c.ecx = text_font;
  c.edx = get(c, L::text_width_limit);
  GUEST_GO_ON_OR(recomp::call_guest(c, L::draw_string, at(site)), false);
  pop_all_registers(c);
  return true;
}

// One option button: its press counted down (unless the pointer is held),
// its picture, and its text one pixel further right and down while pressed.
// The scroll-speed buttons centre their texts on the button.
[[nodiscard]] bool draw_option_button(CpuState& c, const OptionButton& b, u32 number, bool centred) {
  const u32 site = first_button + sites_per_button * number;
  u8 state = rd8(c, b.state);
  if (get(c, L::pointer_hold_flag) == 0) {
    const u8 count = state & count_bits;
    if (count != 0) {
      state = static_cast<u8>((state & chosen_bit) | (count - count_step));
      wr8(c, b.state, state);
    }
  }
  const u32 text = text_pointer(c, b.text);
  u32 tx = b.tx;
  if (centred) {
    c.esi = text;
    c.ecx = measure_font;
    GUEST_CALL_OR(c, L::measure_string, at(site), false);
    put(c, L::button_text_centre, speed_text_centre - u32{static_cast<u16>(recomp::ax(c) >> 1)});
    tx += get(c, L::button_text_centre);
  }
  state = rd8(c, b.state);
  const bool pressed = (state & pressed_bits) != 0;
  if (!draw_picture(c, option_button_image + (state & chosen_bit) + (pressed ? 1 : 0), b.x, b.y, site + 1))
    return false;
  put(c, L::text_offset_x, pressed ? 1u : 0u);
  put(c, L::text_offset_y, pressed ? 1u : 0u);
  return draw_text(c, text, tx, b.ty, site + 2);
}

// One frame of the panel.
[[nodiscard]] bool draw_panel(CpuState& c) {
  c.eax = frame_x;
  c.ebx = frame_y;
  c.ecx = title_image;
  GUEST_CALL_OR(c, L::draw_menu_highlight, at(highlight), false);
  GUEST_CALL_OR(c, L::run_palette_fade_step, at(fade_step), false);

  u32 number = 0;
  put(c, L::text_width_limit, speed_text_limit);
  for (const OptionButton& b : speed_buttons)
    if (!draw_option_button(c, b, number++, true)) return false;
  put(c, L::text_width_limit, text_limit);

  if (!draw_picture(c, slider_track_image, track_x, detail_y, detail_track)) return false;
  const u32 detail = static_cast<u8>(get(c, L::detail_slider_value));
  const bool link_game = get(c, L::game_mode) != 0;
  if (!draw_picture(c, link_game ? link_detail_knob_image : slider_knob_image,
                    (link_game ? link_detail_knob_x : detail_knob_x) + knob_spacing * detail, detail_y, detail_knob))
    return false;

  for (const OptionButton& b : presentation_buttons)
    if (!draw_option_button(c, b, number++, false)) return false;
  if (get(c, L::high_resolution_available) != 0) {
    for (const OptionButton& b : resolution_buttons)
      if (!draw_option_button(c, b, number++, false)) return false;
  } else {
    // The row stands greyed: its On button covered, only counted down.
    number += std::size(resolution_buttons);
    if (!draw_option_button(c, unavailable_buttons[0], number++, false)) return false;
    if (!draw_picture(c, unavailable_cover_image, unavailable_cover_x, unavailable_cover_y, unavailable_cover))
      return false;
    if (!draw_option_button(c, unavailable_buttons[1], number++, false)) return false;
  }

  put(c, L::text_offset_x, 0u);
  put(c, L::text_offset_y, 0u);
  if (!draw_picture(c, slider_track_image, track_x, brightness_y, brightness_track)) return false;
  const u32 brightness = static_cast<u8>(get(c, L::brightness_slider_value));
  if (!draw_picture(c, slider_knob_image, brightness_knob_x + knob_spacing * brightness, brightness_y,
                    brightness_knob))
    return false;

  u32 site = first_label;
  for (const Label& l : labels)
    if (!draw_text(c, text_pointer(c, l.text), l.x, l.y, site++)) return false;
  if (!draw_picture(c, track_end_image, 112, 121, track_end)) return false;
  return draw_picture(c, track_mark_image, 176, 120, track_mark);
}

enum class Exit { unwound, go_on, cancel, quit, ok };

// The key of the frame, the quit box on "q" once the first frames are
// over, and the hot spots.
Exit take_input(CpuState& c) {
  put(c, L::hotspot_handled_flag, 0);
  GUEST_CALL_OR(c, L::read_menu_key, at(key), Exit::unwound);
  const u8 k = recomp::al(c);
  if (k == key_escape) return Exit::cancel;
  if (k == key_enter) return Exit::ok;
  const u8 delay = get(c, L::menu_input_delay);
  if (delay != 0) {
    put(c, L::menu_input_delay, static_cast<u8>(delay - 1));
  } else if (k == key_quit) {
    put(c, L::quit_confirmed_flag, 0);
    put(c, L::skip_description_field, 1);
    GUEST_CALL_OR(c, L::menu_input_loop, at(quit_box), Exit::unwound);
    put(c, L::skip_description_field, 0);
    if (c.cf) {
      put(c, L::quit_confirmed_flag, 1);
      return Exit::quit;
    }
  }
  const u32 eax = c.eax;
  c.esi = L::options_hotspots;
  GUEST_CALL_OR(c, L::set_hotspot_list, at(install_again), Exit::unwound);
  c.eax = eax;
  GUEST_CALL_OR(c, L::poll_hotspots, at(poll), Exit::unwound);
  return Exit::go_on;
}

// The change to the chosen display mode: the mode switch on every OK, with
// the session file checked before it and the palette read again after it
// when the mode really changes.
[[nodiscard]] bool switch_display_mode(CpuState& c) {
  const bool high = rd8(c, L::high_resolution_buttons) != 0;
  const bool low_installed = get(c, L::standard_drivers_flag) != 0;
  const bool change = high == low_installed;
  if (change) GUEST_CALL_OR(c, L::check_session_file, at(check_file), false);
  if (high)
    GUEST_CALL_OR(c, L::switch_to_high_resolution, at(high_resolution), false);
  else
    GUEST_CALL_OR(c, L::switch_to_low_resolution, at(low_resolution), false);
  if (change) GUEST_CALL_OR(c, L::reload_palette_and_fade_in, at(palette_reload), false);
  return true;
}

// OK or Enter: the choices become the settings. Without any scroll-speed
// button chosen the speed is 0.
[[nodiscard]] bool take_over(CpuState& c) {
  wr8(c, extra_option_flag_address<L>(), rd8(c, L::extra_option_buttons) != 0 ? 1 : 0);
  put(c, L::presentation_option_flag, rd8(c, L::presentation_option_buttons) != 0 ? 1 : 0);
  u8 speed = 0;
  for (u8 i = 0; i < std::size(speed_buttons); ++i) {
    if (rd8(c, L::scroll_speed_buttons + i) != 0) {
      speed = i;
      break;
    }
  }
  put(c, L::scroll_speed, speed);
  if (get(c, L::high_resolution_available) != 0 && !switch_display_mode(c)) return false;
  if (get(c, L::game_mode) == 0) {
    const u8 level = static_cast<u8>(get(c, L::detail_slider_value));
    put(c, L::detail_level, level);
    if (get(c, L::high_resolution_flag) != 0)
      put(c, L::detail_level_high_res, level);
    else
      put(c, L::detail_level_low_res, level);
    const u16 records = static_cast<u16>((get(c, L::detail_level) + 1) * effect_records_per_level);
    put(c, L::effect_record_limit, u32{records});
  }
  return true;
}

// Cancel, Esc, the exit request and a confirmed quit: the settings, the
// resolution row and the brightness as they were, the palette mapped and
// shown again, the main menu's hot spots back.
[[nodiscard]] bool restore(CpuState& c) {
  restore_option_bytes<L>(c);
  const bool high = get(c, L::high_resolution_available) != 0 && get(c, L::high_resolution_flag) != 0;
  wr8(c, L::high_resolution_buttons, high ? 1 : 0);
  wr8(c, L::high_resolution_buttons + 1, high ? 0 : 1);
  put(c, L::brightness_level, get(c, L::saved_brightness_level));
  c.eax = get(c, L::brightness_level);
  GUEST_CALL_OR(c, L::build_brightness_table, at(brightness_build), false);
  push_all_registers(c);
  c.eax = L::reference_palette;
  c.edx = L::palette_buffer;
  c.ebx = 256;
  GUEST_CALL_OR(c, L::copy_palette, at(palette_copy), false);
  pop_all_registers(c);
  GUEST_CALL_OR(c, L::upload_palette, at(palette_upload), false);
  c.esi = main_menu_list<L>();
  GUEST_CALL_OR(c, L::set_hotspot_list, at(main_menu_list_again), false);
  return true;
}

// The frames until one of the ways out.
Exit run_frames(CpuState& c) {
  for (;;) {
    if (!draw_panel(c)) return Exit::unwound;
    const Exit input = take_input(c);
    if (input != Exit::go_on) return input;
    c.eax = 0;
    if (!call_slot<L>(c, slot::show_screen, at(show))) return Exit::unwound;
    if (get(c, L::menu_exit_request) != 0) return Exit::cancel;
    if (button_acts(get(c, L::left_button_countdown))) return Exit::cancel;
    if (button_acts(get(c, L::right_button_countdown))) return Exit::ok;
    recomp::service_check(c);
  }
}

}  // namespace

void run_options_screen_dos(CpuState& c) {
  recomp::function_entry(c, self);
  keep_option_bytes<L>(c);
  put(c, L::hide_slot_codes, 0);
  put(c, L::menu_input_delay, first_frames_ignored);
  put(c, L::pointer_image, 0);
  put(c, L::menu_exit_request, 0);
  c.eax = get(c, L::brightness_level);
  put(c, L::brightness_slider_value, static_cast<u16>(c.eax));
  const bool extra = rd8(c, extra_option_flag_address<L>()) != 0;
  wr8(c, L::extra_option_buttons, extra ? 1 : 0);
  wr8(c, L::extra_option_buttons + 1, extra ? 0 : 1);
  const u8 speed = get(c, L::scroll_speed);
  for (u32 i = 0; i < std::size(speed_buttons); ++i)
    wr8(c, L::scroll_speed_buttons + i, i == (speed == 0 ? 0u : speed == 1 ? 1u : 2u) ? 1 : 0);
  const bool presentation = get(c, L::presentation_option_flag) != 0;
  wr8(c, L::presentation_option_buttons, presentation ? 1 : 0);
  wr8(c, L::presentation_option_buttons + 1, presentation ? 0 : 1);
  put(c, L::detail_slider_value, u16{get(c, L::detail_level)});
  c.eax = get(c, L::brightness_level);
  put(c, L::saved_brightness_level, c.eax);
  const bool high = get(c, L::high_resolution_available) != 0 && get(c, L::high_resolution_flag) != 0;
  wr8(c, L::high_resolution_buttons, high ? 1 : 0);
  wr8(c, L::high_resolution_buttons + 1, high ? 0 : 1);

  push_all_registers(c);
  c.esi = L::options_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, at(install));
  put(c, L::left_button_countdown, 0);
  put(c, L::right_button_countdown, 0);

  const Exit e = run_frames(c);
  switch (e) {
    case Exit::unwound:
    case Exit::go_on:
      return;
    case Exit::ok:
      if (!take_over(c)) return;
      break;
    case Exit::cancel:
    case Exit::quit:
      if (!restore(c)) return;
      break;
  }
  pop_all_registers(c);
  c.cf = e == Exit::cancel && get(c, L::menu_exit_request) == 0;
  recomp::guest_return(c);
}

}  // namespace kolv
