// The Windows release's options screen: three pages (display, play,
// pointer) drawn, set up and taken over by the settings pages' routines.
// The next-page button leads from page 0 to 1 and from 1 to 2, Cancel back
// one page and off the screen on page 0; OK takes over the page shown and
// every page before it, Enter page 0 alone. Cancel, Esc and a confirmed
// quit put the settings and the brightness back.
#include "display_driver/driver.h"
#include "front_end_menus/load_save_steps.h"
#include "front_end_menus/options_screens.h"

namespace kolv {

namespace {

using L = Win;
using namespace load_save;
using namespace options_screen;
using recomp::pop_all_registers;
using recomp::push_all_registers;
using recomp::wr8;

constexpr recomp::Routine self = L::run_options_screen_win;

// The next-page button turns the page in the frame in which its countdown
// (5 from its handler, one less each frame drawn) reads 2.
constexpr u8 next_page_turn = 2;
constexpr u32 palette_colours = 256;

enum Site : u32 {
  first_hotspots = 1,
  first_page_set_up,
  fade_step,
  draw_page_0,
  draw_page_1,
  draw_page_2,
  key,
  ctrl_key,
  quit_box,
  poll,
  show,
  page_1_hotspots,
  page_1_set_up,
  page_2_hotspots,
  page_2_set_up,
  back_to_page_0,
  back_to_page_1,
  enter_take_over,
  ok_page_2,
  ok_page_1,
  ok_page_0,
  brightness_build,
  palette_map,
  palette_upload,
  main_menu_list_again,
};

constexpr u32 at(Site site) { return recomp::return_point(self, site); }

enum class Exit { unwound, go_on, cancel, quit, taken_over };

// Enter: page 0 taken over, whatever page is shown.
Exit take_over_by_key(CpuState& c) {
  GUEST_CALL_OR(c, L::apply_options_page_0, at(enter_take_over), Exit::unwound);
  return Exit::taken_over;
}

// The key of the frame: Esc and Enter at once, Control+"q" once the first
// frames are over.
Exit take_key(CpuState& c) {
  put(c, L::hotspot_handled_flag, 0);
  GUEST_CALL_OR(c, L::read_menu_key, at(key), Exit::unwound);
  const u8 k = recomp::al(c);
  if (k == key_escape) return Exit::cancel;
  if (k == key_enter) return take_over_by_key(c);
  const u8 delay = get(c, L::menu_input_delay);
  if (delay != 0) {
    put(c, L::menu_input_delay, static_cast<u8>(delay - 1));
    return Exit::go_on;
  }
  if (k != key_quit) return Exit::go_on;
  bool ctrl = false;
  if (!quit_key_counts<L>(c, at(ctrl_key), ctrl)) return Exit::unwound;
  if (!ctrl) return Exit::go_on;
  put(c, L::quit_confirmed_flag, 0);
  put(c, L::skip_description_field, 1);
  GUEST_CALL_OR(c, L::menu_input_loop, at(quit_box), Exit::unwound);
  put(c, L::skip_description_field, 0);
  if (!c.cf) return Exit::go_on;
  put(c, L::quit_confirmed_flag, 1);
  return Exit::quit;
}

void clear_page_buttons(CpuState& c) {
  put(c, L::next_page_countdown, 0);
  put(c, L::left_button_countdown, 0);
  put(c, L::right_button_countdown, 0);
}

// The next page's list and buttons, set from the settings, once the
// next-page button's press has run down to its turn.
[[nodiscard]] bool turn_page(CpuState& c) {
  if (get(c, L::next_page_countdown) != next_page_turn) return true;
  const u8 page = get(c, L::options_page);
  if (page == 0) {
    GUEST_CALL_OR(c, L::set_options_page_1_hotspots, at(page_1_hotspots), false);
    GUEST_CALL_OR(c, L::init_options_page_1, at(page_1_set_up), false);
    put(c, L::options_page, 1);
  } else if (page == 1) {
    GUEST_CALL_OR(c, L::set_options_page_2_hotspots, at(page_2_hotspots), false);
    GUEST_CALL_OR(c, L::init_options_page_2, at(page_2_set_up), false);
    put(c, L::options_page, 2);
  } else {
    return true;
  }
  clear_page_buttons(c);
  return true;
}

// The Cancel button on page 1 or 2: the page before it is shown again with
// the choices made on it. `leave` on page 0.
[[nodiscard]] bool page_back(CpuState& c, bool& leave) {
  leave = false;
  if (!button_acts(get(c, L::left_button_countdown))) return true;
  const u8 page = get(c, L::options_page);
  if (page == 0) {
    leave = true;
    return true;
  }
  if (page == 1) {
    GUEST_CALL_OR(c, L::set_options_page_0_hotspots, at(back_to_page_0), false);
    put(c, L::options_page, 0);
  } else {
    GUEST_CALL_OR(c, L::set_options_page_1_hotspots, at(back_to_page_1), false);
    put(c, L::options_page, 1);
  }
  put(c, L::left_button_countdown, 0);
  return true;
}

// The OK button: the page shown and the pages before it taken over, the
// highest first.
Exit take_over_shown_pages(CpuState& c) {
  const u8 page = get(c, L::options_page);
  if (page != 0 && page != 1) GUEST_CALL_OR(c, L::apply_options_page_2, at(ok_page_2), Exit::unwound);
  if (page != 0) GUEST_CALL_OR(c, L::apply_options_page_1, at(ok_page_1), Exit::unwound);
  GUEST_CALL_OR(c, L::apply_options_page_0, at(ok_page_0), Exit::unwound);
  return Exit::taken_over;
}

[[nodiscard]] bool draw_page(CpuState& c) {
  switch (get(c, L::options_page)) {
    case 1:
      GUEST_CALL_OR(c, L::draw_options_page_1, at(draw_page_1), false);
      return true;
    case 2:
      GUEST_CALL_OR(c, L::draw_options_page_2, at(draw_page_2), false);
      return true;
    default:
      GUEST_CALL_OR(c, L::draw_options_page_0, at(draw_page_0), false);
      return true;
  }
}

// The frames until one of the ways out.
Exit run_frames(CpuState& c) {
  for (;;) {
    GUEST_CALL_OR(c, L::run_palette_fade_step, at(fade_step), Exit::unwound);
    if (!draw_page(c)) return Exit::unwound;
    const Exit input = take_key(c);
    if (input != Exit::go_on) return input;
    GUEST_CALL_OR(c, L::poll_hotspots, at(poll), Exit::unwound);
    c.eax = 0;
    if (!call_slot<L>(c, slot::show_screen, at(show))) return Exit::unwound;
    if (!turn_page(c)) return Exit::unwound;
    if (get(c, L::menu_exit_request) != 0) return Exit::cancel;
    bool leave = false;
    if (!page_back(c, leave)) return Exit::unwound;
    if (leave) return Exit::cancel;
    if (button_acts(get(c, L::right_button_countdown))) return take_over_shown_pages(c);
    recomp::service_check(c);
  }
}

// Cancel, Esc, the exit request and a confirmed quit: the settings and the
// brightness as they were, the palette mapped and shown again, the
// resolution row on On, the main menu's hot spots back.
[[nodiscard]] bool restore(CpuState& c) {
  restore_option_bytes<L>(c);
  wr8(c, L::high_resolution_buttons, 1);
  wr8(c, L::high_resolution_buttons + 1, 0);
  put(c, L::brightness_level, get(c, L::saved_brightness_level));
  push_all_registers(c);
  GUEST_GO_ON_OR(
      recomp::call_guest_cdecl(c, L::build_brightness_table, {get(c, L::brightness_level)}, at(brightness_build)),
      false);
  GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::apply_brightness_table,
                                          {L::reference_palette, L::palette_buffer, palette_colours},
                                          at(palette_map)),
                 false);
  pop_all_registers(c);
  GUEST_CALL_OR(c, L::upload_palette, at(palette_upload), false);
  c.esi = main_menu_list<L>();
  GUEST_CALL_OR(c, L::set_hotspot_list, at(main_menu_list_again), false);
  return true;
}

}  // namespace

void run_options_screen_win(CpuState& c) {
  recomp::function_entry(c, self);
  keep_option_bytes<L>(c);
  put(c, L::hide_slot_codes, 0);
  put(c, L::menu_input_delay, first_frames_ignored);
  put(c, L::pointer_image, 0);
  put(c, L::menu_exit_request, 0);
  GUEST_CALL(c, L::set_options_page_0_hotspots, at(first_hotspots));
  put(c, L::brightness_slider_value, static_cast<u16>(get(c, L::brightness_level)));
  GUEST_CALL(c, L::init_options_page_0, at(first_page_set_up));
  put(c, L::detail_slider_value, u16{get(c, L::detail_level)});
  c.eax = get(c, L::brightness_level);
  put(c, L::saved_brightness_level, c.eax);
  // The resolution row opens on On, whatever the mode in force.
  wr8(c, L::high_resolution_buttons, 1);
  wr8(c, L::high_resolution_buttons + 1, 0);

  push_all_registers(c);
  put(c, L::options_page, 0);
  put(c, L::left_button_countdown, 0);
  put(c, L::right_button_countdown, 0);

  const Exit e = run_frames(c);
  if (e == Exit::unwound) return;
  if (e != Exit::taken_over && !restore(c)) return;
  pop_all_registers(c);
  c.cf = e == Exit::cancel && get(c, L::menu_exit_request) == 0;
  recomp::guest_return(c);
}

}  // namespace kolv
