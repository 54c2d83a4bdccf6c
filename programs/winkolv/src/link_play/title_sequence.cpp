// The Windows release's start-up presentation: the title picture faded in
// and held for up to 600 display frames (Esc ends the hold), then two parts
// of the intro; or, asked for one, a single intro part.
#include "display_driver/driver.h"
#include "display_win/mouse.h"
#include "link_play/game_module.h"

namespace kolv {

using recomp::pop_all_registers;
using recomp::push_all_registers;
using recomp::return_point;
using recomp::stack_argument;

namespace {

using W = Win;

constexpr u32 full_title_sequence = 0xFFFFFFFFu;
constexpr u32 three_fade_steps = 768;  // AH = 3
constexpr u32 title_show_wait = 256;
constexpr u32 title_hold_frames = 600;
constexpr u8 escape_key = 27;

enum Site : u32 {
  one_part = 1,
  first_fade,
  driver_init,
  present_1,
  present_2,
  picture,
  show,
  fade_in,
  key_poll,
  frame_wait,
  last_fade,
  intro_tables,
  packet_state,
  intro_part_2,
  intro_part_3,
};

}  // namespace

// Stack: -1 for the whole sequence, any other value = one intro part packed
// as play_intro_part takes it. The intro plays whatever intro_enabled was;
// its value comes back at the end. All registers kept.
void run_title_sequence(CpuState& c) {
  constexpr recomp::Routine self = W::run_title_sequence;
  recomp::function_entry(c, self);
  const u32 choice = stack_argument(c, 1);
  push_all_registers(c);
  const u8 intro_was = get(c, W::intro_enabled);
  put(c, W::intro_enabled, 1);
  if (choice != full_title_sequence) {
    c.eax = choice;
    GUEST_CALL(c, W::play_intro_part, return_point(self, one_part));
  } else {
    recomp::set_ax(c, three_fade_steps);
    GUEST_CALL(c, W::fade_out_to_black, return_point(self, first_fade));
    CALL_SLOT(W, c, slot::init_driver, return_point(self, driver_init));
    put(c, W::display_live_flag, 0);
    push_all_registers(c);
    recomp::wr32(c, W::mouse_state + mouse_field::pointer_shown, 0);
    GUEST_CALL(c, W::present_frame, return_point(self, present_1));
    GUEST_CALL(c, W::present_frame, return_point(self, present_2));
    pop_all_registers(c);
    put(c, W::picture_screen_path_flag, 1);
    c.edx = W::title_picture_name;
    GUEST_CALL(c, W::load_lbm_picture, return_point(self, picture));
    put(c, W::picture_screen_path_flag, 0);
    recomp::set_ax(c, title_show_wait);
    CALL_SLOT(W, c, slot::show_screen, return_point(self, show));
    c.esi = W::game_screen_palette;
    recomp::set_ax(c, title_show_wait);
    GUEST_CALL(c, W::fade_to_palette_and_wait, return_point(self, fade_in));
    for (u32 pass = 0; pass < title_hold_frames; ++pass) {
      GUEST_CALL(c, W::read_waiting_key, return_point(self, key_poll));
      if (c.cf && recomp::al(c) == escape_key) break;
      push_all_registers(c);
      CALL_SLOT(W, c, slot::wait_frame, return_point(self, frame_wait));
      pop_all_registers(c);
      recomp::service_check(c);
    }
    recomp::set_ax(c, three_fade_steps);
    GUEST_CALL(c, W::fade_out_to_black, return_point(self, last_fade));
    GUEST_CALL(c, W::build_shifted_hotspot_tables, return_point(self, intro_tables));
    GUEST_CALL(c, W::reset_link_packet_state, return_point(self, packet_state));
    put(c, W::side_pick_run_2, 0);
    put(c, W::side_pick_run_1, 0);
    c.eax = 2;
    c.ecx = 3;
    c.ebx = 0;
    GUEST_CALL(c, W::play_intro_sequence, return_point(self, intro_part_2));
    c.eax = 3;
    c.ecx = 3;
    c.ebx = 0;
    GUEST_CALL(c, W::play_intro_sequence, return_point(self, intro_part_3));
  }
  put(c, W::intro_enabled, intro_was);
  pop_all_registers(c);
  recomp::guest_return(c);
}

// EAX = intro part in bits 16-31, its two parameters in bits 8-15 (EBX) and
// 0-7 (ECX).
void play_intro_part(CpuState& c) {
  constexpr recomp::Routine self = W::play_intro_part;
  recomp::function_entry(c, self);
  const u32 packed = c.eax;
  c.eax = packed >> 16;
  c.ebx = (packed >> 8) & 0xFF;
  c.ecx = packed & 0xFF;
  GUEST_CALL(c, W::play_intro_sequence, return_point(self, 1));
  recomp::guest_return(c);
}

}  // namespace kolv
