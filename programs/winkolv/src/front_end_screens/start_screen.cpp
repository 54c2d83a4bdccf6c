// The start-up screen of the DOS release: its set-up (the display, the
// pointer, the speed setting on the first showing and the intro movie while
// one is pending), the drawing of its buttons by their press states, and the
// per-frame step that lets the highlight go once the pointer has left the
// buttons. The session core runs the screen's loop.
#include "front_end_screens/start_screen.h"

#include "display_driver/driver.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::return_point;

constexpr u8 not_measured = 255;
constexpr u16 screen_height = 200;
constexpr u32 one_fade_step = 256;
constexpr u32 three_fade_steps = 768;
constexpr u32 intro_movie_parameter = 15000;
constexpr u16 screen_pointer_image = 2776;

enum ShowSite : u32 {
  fade_out = 1,
  standard_drivers,
  init_driver,
  init_mouse,
  black_palette,
  speed_probe,
  detail_level,
  effect_limit,
  intro_movie,
  picture,
  clear_slots,
  buttons,
  show_page,
  copy_page,
  fade_in,
  hotspots,
};

recomp::Global<u8> start_button(u32 n) { return {L::start_button_states + n}; }

// A state from 1 to 127: pointed at or pressed.
bool lit(u8 state) { return static_cast<recomp::i8>(state) > 0; }

// One picture of the buttons through the driver's image slot; each picture
// has a call site of its own.
[[nodiscard]] bool draw(CpuState& c, u32 site, u32 image, u32 x, u32 y) {
  recomp::set_cx(c, image);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  return call_slot<L>(c, slot::draw_image, return_point(L::draw_start_screen_buttons, site));
}

}  // namespace

void show_start_screen(CpuState& c) {
  constexpr recomp::Routine self = L::show_start_screen;
  recomp::function_entry(c, self);
  put(c, L::view_height, screen_height);
  recomp::set_ax(c, one_fade_step);
  GUEST_CALL(c, L::fade_out_to_black, return_point(self, fade_out));
  GUEST_CALL(c, L::use_standard_render_drivers, return_point(self, standard_drivers));
  put(c, L::display_live_flag, 0);
  put(c, L::pointer_background_saved, 0);
  CALL_SLOT(L, c, slot::init_driver, return_point(self, init_driver));
  GUEST_CALL(c, L::init_mouse_dos, return_point(self, init_mouse));
  GUEST_CALL(c, L::set_black_palette, return_point(self, black_palette));
  if (get(c, L::speed_probe_result) == not_measured) {
    // A far call: the code selector goes below the return address.
    recomp::push32(c, c.selectors[recomp::seg_cs]);
    GUEST_CALL(c, L::rate_video_memory_speed, return_point(self, speed_probe));
    put(c, L::speed_probe_result, static_cast<u8>(c.eax));
  }
  if (get(c, L::speed_setting) == not_measured)
    GUEST_CALL(c, L::choose_detail_level, return_point(self, detail_level));
  GUEST_CALL(c, L::limit_from_setting_byte, return_point(self, effect_limit));
  if (get(c, L::intro_movie_pending) != 0) {
    c.eax = L::intro_movie_name;
    c.ebx = intro_movie_parameter;
    GUEST_CALL(c, L::play_movie_dos, return_point(self, intro_movie));
    put(c, L::intro_movie_pending, 0);
  }
  c.edx = L::start_screen_picture_name;
  GUEST_CALL(c, L::load_lbm_picture, return_point(self, picture));
  put(c, L::start_screen_shown, 1);
  GUEST_CALL(c, L::clear_point_list, return_point(self, clear_slots));
  GUEST_CALL(c, L::draw_start_screen_buttons, return_point(self, buttons));
  recomp::set_ax(c, 0);
  CALL_SLOT(L, c, slot::show_screen, return_point(self, show_page));
  GUEST_CALL(c, L::copy_page_through_driver, return_point(self, copy_page));
  put(c, L::pointer_image, screen_pointer_image);
  c.esi = L::game_screen_palette;
  recomp::set_ax(c, three_fade_steps);
  GUEST_CALL(c, L::fade_in_palette, return_point(self, fade_in));
  c.esi = L::start_screen_hotspot_list;
  GUEST_CALL(c, L::set_hotspot_list, return_point(self, hotspots));
  recomp::guest_return(c);
}

// The frame and the two halves of the bottom button, then each button's
// look over them: one look for any state of the column's buttons, a
// pointed-at and a pressed look for the bottom button. Buttons +4 and +5
// have no look here.
void draw_start_screen_buttons(CpuState& c) {
  recomp::function_entry(c, L::draw_start_screen_buttons);
  if (!draw(c, 1, 1129, 16, 24) || !draw(c, 2, 1134, 24, 128) || !draw(c, 3, 1135, 144, 128)) return;
  struct Look {
    u32 button, image, y;
  };
  static constexpr Look column[] = {{0, 1118, 24}, {1, 1119, 32}, {7, 1120, 48}, {2, 1121, 64}, {3, 1133, 80}};
  u32 site = 4;
  for (const Look& look : column) {
    if (get(c, start_button(look.button)) != 0 && !draw(c, site, look.image, 16, look.y)) return;
    ++site;
  }
  const u8 bottom = get(c, start_button(6));
  if (bottom == 1 && (!draw(c, 9, 2869, 24, 136) || !draw(c, 10, 2870, 144, 136))) return;
  if (bottom != 1 && lit(bottom) && (!draw(c, 11, 1136, 24, 128) || !draw(c, 12, 1137, 144, 128))) return;
  recomp::guest_return(c);
}

// Once per frame: the idle word goes to 0 while none of the tested buttons
// is lit, and the group's states drop when no handler took the pointer.
void step_start_screen_buttons(CpuState& c) {
  constexpr recomp::Routine self = L::step_start_screen_buttons;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::any_start_button_lit, return_point(self, 1));
  if (c.cf == 0) put(c, L::start_button_idle_word, 0);
  if (get(c, L::hotspot_hit_flag) == 0) GUEST_CALL(c, L::clear_start_button_states, return_point(self, 2));
  put(c, L::hotspot_hit_flag, 0);
  recomp::guest_return(c);
}

// CF = 1 when button +0, +6, +1, +7 or +3 is lit; button +2 is not tested.
void any_start_button_lit(CpuState& c) {
  recomp::function_entry(c, L::any_start_button_lit);
  c.cf = 0;
  for (const u32 n : {0u, 6u, 1u, 7u, 3u}) {
    if (lit(get(c, start_button(n)))) {
      c.cf = 1;
      break;
    }
  }
  recomp::guest_return(c);
}

}  // namespace kolv
