// The main front-end menu: a panel with five text buttons (load, save, quit,
// options, sound), a cancel button and the quit key. Each frame draws the
// panel, reads one key, polls the hot spots and shows the frame; a button
// whose press has counted down opens its screen, and the menu comes back
// to its panel when that screen returns CF=1.
//
// A text button's byte: bit 0 lit, bits 1-2 a press count that goes down by
// 2 each frame while the pointer button is up, 5 when just clicked. The
// menu acts on a byte that is non-zero with bits 1-3 clear.
#include "front_end_menus/main_menu.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::guest_return;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u8 key_escape = 27, key_quit = 'q';
constexpr u8 press_start = 5;
constexpr u8 running_press_bits = 0x0E;
constexpr u8 press_count_bits = 0x06;
constexpr u8 lit_bit = 0x01;
constexpr u8 first_input_delay = 2;
constexpr u16 settle_frames = 3;
constexpr u32 dos_page_control = slot::pointer_background;
constexpr u32 frame_x = 72, frame_y = 41;
constexpr u32 extra_image_dx = 64, extra_image_dy = 100;
constexpr u32 button_x = 80, first_button_y = 61, button_spacing = 16;
constexpr u32 text_x = 86, text_dy = 3;
constexpr u32 text_centre = 45;
enum Button : u32 { load_button, save_button, quit_button, options_button, sound_button };
// The greying of the button being drawn: none, in a link game, always.
enum Grey : u16 { never_grey, grey_in_link_game, always_grey };

enum Site : u32 {
  clear_pointer_flag = 1,
  present_twice,
  wait_frames,
  page_control,
  present_background,
  svga_background,
  copy_background,
  set_pointer_flag,
  stop_sounds,
  hotspot_layout,
  install_hotspots,
  highlight,
  extra_image,
  fade_step,
  measure_text,
  button_image,
  button_text,
  grey_image,
  key_read,
  ctrl_test,
  quit_box_by_key,
  reinstall_hotspots,
  hotspots,
  show_frame,
  options_screen,
  sound_screen,
  load_screen,
  save_screen,
  quit_box,
  link_records,
  game_hotspots,
  exit_clear_pointer_flag,
  exit_present_twice,
};

template <class L>
constexpr recomp::Routine self = L::run_main_menu;

template <class L>
bool ready(CpuState& c, u32 button) {
  const u8 state = rd8(c, L::main_menu_button_states + button);
  return state != 0 && (state & running_press_bits) == 0;
}

template <class L>
void clear_buttons(CpuState& c) {
  for (u32 i = 0; i < L::main_menu_button_count; ++i) wr8(c, L::main_menu_button_states + i, 0);
}

template <class L>
bool sound_available(CpuState& c) {
  if constexpr (L::is_dos)
    return get(c, L::digital_sound_available) != 0 || get(c, L::midi_music_available) != 0;
  return true;
}

// The menu-open flag: a dword in the Windows release, a byte in the DOS one.
template <class L>
void set_menu_open(CpuState& c, u8 value) {
  if constexpr (L::is_dos)
    put(c, L::timer_count_hold, value);
  else
    put(c, L::menu_active_flag, u32{value});
}

// An image through the driver's first slot at a position of the panel, the
// origin added, with every register kept.
template <class L>
[[nodiscard]] bool draw_at(CpuState& c, u32 image, u32 x, u32 y, u32 site) {
  recomp::push_all_registers(c);
  c.ecx = image;
  c.eax = x + get(c, L::menu_origin_x);
  c.ebx = y + get(c, L::menu_origin_y);
  GUEST_GO_ON_OR(call_slot<L>(c, slot::draw_image, return_point(self<L>, site)), false);
  recomp::pop_all_registers(c);
  return true;
}

// The pointer flag cleared and the current frame shown on both pages, with
// every register kept (Windows).
template <class L>
[[nodiscard]] bool show_frame_twice(CpuState& c, u32 clear_site, u32 present_site) {
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::clear_mouse_flag, return_point(self<L>, clear_site), false);
  GUEST_CALL_OR(c, L::present_frame_twice, return_point(self<L>, present_site), false);
  recomp::pop_all_registers(c);
  return true;
}

// Up to the frame loop: the flags, the background, the hot spots.
template <class L>
[[nodiscard]] bool set_up(CpuState& c) {
  put(c, L::hide_slot_codes, 0);
  set_menu_open<L>(c, 1);
  put(c, L::front_end_active, 1);
  put(c, L::menu_exit_request, 0);
  put(c, L::menu_input_delay, first_input_delay);
  recomp::push_all_registers(c);
  put(c, L::front_end_screen_flag, 0);
  if constexpr (L::is_dos) {
    c.esp -= 2;
    wr16(c, c.esp, recomp::cx(c));
    recomp::set_cx(c, settle_frames);
    GUEST_CALL_OR(c, L::wait_display_frames, return_point(self<L>, wait_frames), false);
    recomp::set_cx(c, rd16(c, c.esp));
    c.esp += 2;
    GUEST_GO_ON_OR(call_slot<L>(c, dos_page_control, return_point(self<L>, page_control)), false);
    put(c, L::pointer_background_saved, 0);
  } else {
    if (!show_frame_twice<L>(c, clear_pointer_flag, present_twice)) return false;
    const u8 saved = get(c, L::saved_display_byte);
    put(c, L::saved_display_byte, 0);
    c.esp -= 4;
    wr32(c, c.esp, saved);
  }

  if (get(c, L::high_resolution_flag) != 0) {
    if constexpr (L::is_dos) {
      c.eax = L::hires_picture_buffer;
      GUEST_CALL_OR(c, L::blit_to_banked_svga, return_point(self<L>, svga_background), false);
    } else {
      put(c, L::keep_screen_copy, 1u);
      GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::present_picture_win, {L::hires_picture_buffer},
                                              return_point(self<L>, present_background)),
                     false);
    }
  } else {
    GUEST_CALL_OR(c, L::copy_page_through_driver, return_point(self<L>, copy_background), false);
  }
  put(c, L::front_end_screen_flag, 1);
  if constexpr (!L::is_dos) GUEST_CALL_OR(c, L::set_mouse_flag, return_point(self<L>, set_pointer_flag), false);

  put(c, L::pointer_image, 0);
  put(c, L::screen_word_4d67d6, 0);
  put(c, L::screen_word_4d67d8, 0);
  clear_buttons<L>(c);
  // The sound-state bytes that the sound layer's reset clears too.
  if constexpr (L::is_dos) {
    put(c, L::looping_sound_3_playing, 0);
    put(c, L::looping_sound_2_playing, 0);
  } else {
    put(c, L::level_byte_59d9d8, 0);
    put(c, L::level_byte_59d9d9, 0);
  }
  put(c, L::looping_sound_4_playing, 0);
  put(c, L::looping_sound_1_playing, 0);
  constexpr recomp::Routine stop = L::is_dos ? L::stop_all_sound_effects_dos : L::stop_all_sound_effects_win;
  GUEST_CALL_OR(c, stop, return_point(self<L>, stop_sounds), false);
  GUEST_CALL_OR(c, L::load_menu_hotspot_layout, return_point(self<L>, hotspot_layout), false);
  c.esi = L::is_dos ? L::main_menu_hotspots : L::front_end_hotspot_source;
  GUEST_CALL_OR(c, L::set_hotspot_list, return_point(self<L>, install_hotspots), false);
  put(c, L::left_button_countdown, 0);
  put(c, L::right_button_countdown, 0);
  return true;
}

// The panel, its title and cancel button, and the five text buttons.
template <class L>
[[nodiscard]] bool draw_panel(CpuState& c) {
  put(c, L::hide_right_button, 1);
  c.eax = frame_x, c.ebx = frame_y, c.ecx = L::main_menu_title_image;
  GUEST_CALL_OR(c, L::draw_menu_highlight, return_point(self<L>, highlight), false);
  if (!draw_at<L>(c, L::main_menu_frame_extra_image, u32{get(c, L::menu_frame_x)} + extra_image_dx,
                  u32{get(c, L::menu_frame_y)} + extra_image_dy, extra_image))
    return false;
  GUEST_CALL_OR(c, L::run_palette_fade_step, return_point(self<L>, fade_step), false);
  put(c, L::hide_right_button, 0);
  put(c, L::working_point_x, u16{grey_in_link_game});

  for (u32 i = 0; i < L::main_menu_button_count; ++i) {
    if constexpr (L::is_dos) {
      if (i == sound_button) put(c, L::working_point_x, u16{sound_available<L>(c) ? never_grey : always_grey});
    }
    const u32 y = first_button_y + button_spacing * i;
    const u32 text = rd32(c, L::frontend_text_table + 4 * i);
    const u32 state_address = L::main_menu_button_states + i;
    u8 state = rd8(c, state_address);
    if (get(c, L::pointer_hold_flag) == 0) {
      const u8 count = state & press_count_bits;
      if (count != 0) {
        state = static_cast<u8>((state & lit_bit) | (count - 2));
        wr8(c, state_address, state);
      }
    }

    c.esi = text, c.ecx = L::main_menu_measure_font;
    GUEST_CALL_OR(c, L::measure_string, return_point(self<L>, measure_text), false);
    put(c, L::button_text_centre, text_centre - u32{static_cast<u16>(recomp::ax(c) >> 1)});

    state = rd8(c, state_address);
    const bool pressed = (state & running_press_bits) != 0;
    const u32 image = L::main_menu_button_image + (state & lit_bit) + (pressed ? 1 : 0);
    if (!draw_at<L>(c, image, button_x, y, button_image)) return false;
    const u32 shift = pressed ? 1 : 0;
    put(c, L::text_offset_x, shift);
    put(c, L::text_offset_y, shift);

    c.esi = text;
    c.eax = text_x + get(c, L::text_offset_x) + get(c, L::button_text_centre) + get(c, L::menu_origin_x);
    c.ebx = y + text_dy + get(c, L::text_offset_y) + get(c, L::menu_origin_y);
    c.ecx = L::main_menu_text_font;
    c.edx = get(c, L::text_width_limit);
    GUEST_CALL_OR(c, L::draw_string, return_point(self<L>, button_text), false);

    const u16 grey = get(c, L::working_point_x);
    if (grey != never_grey && (grey == always_grey || get(c, L::game_mode) != 0)) {
      if (!draw_at<L>(c, L::main_menu_grey_image, button_x, y, grey_image)) return false;
    }
    if (i >= save_button && i <= options_button) put(c, L::working_point_x, u16{never_grey});
  }
  return true;
}

enum class Step { next_frame, closed, quit, unwound };

// The quit box, asked with the description field left out; CF is its answer.
template <class L>
[[nodiscard]] bool ask_quit(CpuState& c, u32 site) {
  put(c, L::skip_description_field, 1);
  GUEST_CALL_OR(c, L::menu_input_loop, return_point(self<L>, site), false);
  put(c, L::skip_description_field, 0);
  return true;
}

// The key and the hot spots of one frame, once the input delay has run out.
template <class L>
Step take_input(CpuState& c) {
  const u8 delay = get(c, L::menu_input_delay);
  if (delay != 0) {
    put(c, L::menu_input_delay, static_cast<u8>(delay - 1));
    return Step::next_frame;
  }
  put(c, L::hotspot_handled_flag, 0);
  GUEST_CALL_OR(c, L::read_menu_key, return_point(self<L>, key_read), Step::unwound);
  const u8 key = recomp::al(c);
  if (key == key_escape && get(c, L::left_button_countdown) == 0) put(c, L::left_button_countdown, press_start);
  bool idle = true;
  for (u32 i = 0; i < L::main_menu_button_count; ++i) idle = idle && rd8(c, L::main_menu_button_states + i) == 0;
  if (idle && key == key_quit) {
    bool asked = true;
    if constexpr (!L::is_dos) {
      recomp::push_all_registers(c);
      GUEST_CALL_OR(c, L::is_ctrl_down, return_point(self<L>, ctrl_test), Step::unwound);
      asked = c.eax != 0;
      recomp::pop_all_registers(c);
    }
    if (asked) {
      if (!ask_quit<L>(c, quit_box_by_key)) return Step::unwound;
      if (c.cf) return Step::quit;
    }
  }
  const u32 eax = c.eax;
  c.esi = L::is_dos ? L::main_menu_hotspots : L::front_end_hotspot_source;
  GUEST_CALL_OR(c, L::set_hotspot_list, return_point(self<L>, reinstall_hotspots), Step::unwound);
  c.eax = eax;
  GUEST_CALL_OR(c, L::poll_hotspots, return_point(self<L>, hotspots), Step::unwound);
  return Step::next_frame;
}

// A button's screen: CF=1 back to the panel, CF=0 out of the menu (by the
// quit exit when the screen's own quit box was confirmed).
template <class L>
Step open_screen(CpuState& c, recomp::Routine screen, u32 site) {
  GUEST_CALL_OR(c, screen, return_point(self<L>, site), Step::unwound);
  if (c.cf) {
    clear_buttons<L>(c);
    return Step::next_frame;
  }
  return get(c, L::quit_confirmed_flag) != 0 ? Step::quit : Step::closed;
}

// What the frame's presses lead to, first match first.
template <class L>
Step decide(CpuState& c) {
  if (get(c, L::menu_exit_request) != 0) return Step::closed;
  const u8 cancel = get(c, L::left_button_countdown);
  if (cancel != 0 && (cancel & running_press_bits) == 0) return Step::closed;
  if (ready<L>(c, options_button)) {
    constexpr recomp::Routine options = L::is_dos ? L::run_options_screen_dos : L::run_options_screen_win;
    return open_screen<L>(c, options, options_screen);
  }
  if (ready<L>(c, sound_button) && sound_available<L>(c)) {
    constexpr recomp::Routine sound = L::is_dos ? L::run_sound_menu_dos : L::run_sound_menu_win;
    return open_screen<L>(c, sound, sound_screen);
  }
  if (get(c, L::game_mode) == 0) {
    if (ready<L>(c, load_button)) return open_screen<L>(c, L::load_game_screen, load_screen);
    if (ready<L>(c, save_button)) return open_screen<L>(c, L::save_game_menu, save_screen);
  }
  if (ready<L>(c, quit_button)) {
    if (!ask_quit<L>(c, quit_box)) return Step::unwound;
    // The key that answered the box is not taken again.
    if constexpr (L::is_dos)
      wr16(c, L::keyboard_last_key + get(c, L::keyboard_block_offset), 0);
    else
      put(c, L::last_key_character, 0u);
    if (c.cf) return Step::quit;
    clear_buttons<L>(c);
  }
  return Step::next_frame;
}

// Both ways out: the game screen's hot spots, the flags and the registers
// back; CF=1 when quitting was confirmed.
template <class L>
void leave(CpuState& c, bool quit) {
  if constexpr (L::is_dos) {
    if (!quit) GUEST_CALL(c, L::send_link_side_records, return_point(self<L>, link_records));
  }
  GUEST_CALL(c, L::set_game_screen_hotspots, return_point(self<L>, game_hotspots));
  put(c, L::front_end_active, 0);
  if constexpr (!L::is_dos) {
    put(c, L::front_end_screen_flag, 0);
    if (!show_frame_twice<L>(c, exit_clear_pointer_flag, exit_present_twice)) return;
    put(c, L::saved_display_byte, static_cast<u8>(rd32(c, c.esp)));
    c.esp += 4;
  }
  recomp::pop_all_registers(c);
  c.cf = quit ? 1 : 0;
  if constexpr (!L::is_dos) put(c, L::keep_screen_copy, 0u);
  if (!quit) set_menu_open<L>(c, 0);
  guest_return(c);
}

}  // namespace

template <class L>
void run_main_menu(CpuState& c) {
  recomp::function_entry(c, self<L>);
  if (!set_up<L>(c)) return;
  for (;;) {
    if (!draw_panel<L>(c)) return;
    Step step = take_input<L>(c);
    if (step == Step::unwound) return;
    if (step == Step::next_frame) {
      c.eax = 0;
      CALL_SLOT(L, c, slot::show_screen, return_point(self<L>, show_frame));
      step = decide<L>(c);
      if (step == Step::unwound) return;
    }
    if (step == Step::closed || step == Step::quit) return leave<L>(c, step == Step::quit);
    recomp::service_check(c);
  }
}

KOLV_FOR_BOTH_RELEASES(run_main_menu)

}  // namespace kolv
