// The in-game menu and the screen reset around it, the event log's
// indicator (blinking while the log records or plays back, steady once a
// playback has finished) with the play time as h:mm:ss, and the DOS
// release's keyboard flush.
#include "player_control/game_menu.h"

#include <cstdint>

#include "cpu/instructions.h"
#include "display_driver/driver.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// Centring 320 x 200 leaves 160 on either side of a width of 640, and 100 above and below in a
// height of 400.
constexpr u32 high_resolution_origin_x = 160, high_resolution_origin_y = 100;
constexpr u16 reset_wait_frames = 3;
constexpr u32 indicator_x = 16, indicator_y = 16;
constexpr u32 recording_image = 47, playback_image = 48;
constexpr u8 playback_finished = 3;
// Phases 0 to 3 draw nothing and 4 to 7 draw, which makes the blink even.
constexpr u8 blink_phase_bit = 4;
constexpr u32 play_time_x = 40, play_time_y = 16, play_time_width = 0x80;

template <class L>
void set_menu_origin(CpuState& c, u32 x, u32 y) {
  put(c, L::menu_origin_x, x);
  put(c, L::menu_origin_y, y);
}

template <class L>
void set_game_menu_active(CpuState& c, u8 on) {
  if constexpr (L::is_dos) {
    put(c, L::game_menu_active, on);
  } else {
    put(c, L::in_game_menu_active, u32{on});
  }
}

}  // namespace

// The playing flags go down together with the sounds, so that none still claims a loop that has
// been stopped.
template <class L>
void stop_sounds_and_clear_ambient_flags(CpuState& c) {
  constexpr recomp::Routine self = L::stop_sounds_and_clear_ambient_flags;
  recomp::function_entry(c, self);
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::stop_all_sound_effects_dos, return_point(self, 1));
    put(c, L::looping_sound_3_playing, u8{0});
    put(c, L::looping_sound_2_playing, u8{0});
    put(c, L::ambient_loop_playing_c, u8{0});
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::stop_all_sound_effects_win, return_point(self, 1));
    recomp::pop_all_registers(c);
    put(c, L::level_byte_59d9d8, u8{0});
    put(c, L::level_byte_59d9d9, u8{0});
    put(c, L::level_byte_59d9da, u8{0});
  }
  put(c, L::looping_sound_4_playing, u8{0});
  put(c, L::looping_sound_1_playing, u8{0});
  recomp::guest_return(c);
}

// Takes the screen over for a full-screen page: sounds stop, the pointer goes, the picture is put
// out and the menu origin set to match the resolution. pointer_changed stays 0 while the picture
// is replaced and is raised once the new one is in place.
template <class L>
void clear_screen_and_set_menu_origin(CpuState& c) {
  constexpr recomp::Routine self = L::clear_screen_and_set_menu_origin;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::stop_sounds_and_clear_ambient_flags, return_point(self, 1));
  put(c, L::pointer_in_view, u8{0});
  put(c, L::pointer_changed, u8{0});
  if constexpr (L::is_dos) {
    // wait_display_frames takes its count in CX, so the caller's CX is kept around the call.
    const u16 kept_cx = recomp::cx(c);
    recomp::set_cx(c, reset_wait_frames);
    GUEST_CALL(c, L::wait_display_frames, return_point(self, 2));
    recomp::set_cx(c, kept_cx);
    CALL_SLOT(L, c, slot::pointer_background, return_point(self, 3));
    put(c, L::pointer_background_saved, u8{0});
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::clear_mouse_flag, return_point(self, 2));
    GUEST_CALL(c, L::present_frame_twice, return_point(self, 3));
    recomp::pop_all_registers(c);
  }
  set_menu_origin<L>(c, 0, 0);
  if (get(c, L::high_resolution_flag) == 0) {
    GUEST_CALL(c, L::copy_page_through_driver, return_point(self, 4));
  } else {
    if constexpr (L::is_dos) {
      c.eax = L::play_time_text;
      GUEST_CALL(c, L::blit_to_banked_svga, return_point(self, 5));
    } else {
      recomp::push_all_registers(c);
      // Stays 1 after this routine returns; run_in_game_menu lowers it when the menu loop has
      // ended.
      put(c, L::keep_screen_copy, 1u);
      GUEST_CALL_CDECL(c, L::present_picture_win, return_point(self, 5), L::play_time_text);
      recomp::pop_all_registers(c);
    }
    // The 320 x 200 menu layout in the middle of the larger screen.
    set_menu_origin<L>(c, high_resolution_origin_x, high_resolution_origin_y);
  }
  put(c, L::pointer_changed, u8{1});
  if constexpr (!L::is_dos) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::set_mouse_flag, return_point(self, 6));
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

// Runs the menu to its end and turns its answer, the carry flag, into request bytes. The orders
// themselves go out later, through send_pending_side_end_order and send_pending_leave_notice.
template <class L>
void run_in_game_menu(CpuState& c) {
  constexpr recomp::Routine self = L::run_in_game_menu;
  recomp::function_entry(c, self);
  // Drops a request left from before, so that after the menu the byte reflects this answer alone.
  put(c, L::pending_side_end_order, u8{0});
  set_game_menu_active<L>(c, 1);
  GUEST_CALL(c, L::stop_sounds_and_clear_ambient_flags, return_point(self, 1));
  set_menu_origin<L>(c, 0, 0);
  put(c, L::pointer_offset_x, u16{0});
  put(c, L::pointer_offset_y, u16{0});
  put(c, L::pointer_image, u16{0});
  GUEST_CALL(c, L::clear_screen_and_set_menu_origin, return_point(self, 2));
  put(c, L::screen_taken_flag, u8{1});
  put(c, L::menu_flag_b, u8{1});
  GUEST_CALL(c, L::menu_input_loop_alt, return_point(self, 3));
  // The carry flag already holds the menu's answer here, so nothing between the loop and the push
  // may change it.
  if constexpr (!L::is_dos) put(c, L::keep_screen_copy, 0u);
  set_game_menu_active<L>(c, 0);
  // The menu's answer waits on the stack while the game screen comes back.
  recomp::push32(c, recomp::pack_eflags(c));
  // The calls from here on may change the flags, which is why the answer was pushed first. They
  // must leave the stack level, or the pop below takes the wrong word.
  GUEST_CALL(c, L::send_link_side_records, return_point(self, 4));
  put(c, L::pointer_changed, u8{1});
  if constexpr (!L::is_dos) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::set_mouse_flag, return_point(self, 5));
    recomp::pop_all_registers(c);
  }
  put(c, L::skip_hotspot_prepoll, u8{0});
  put(c, L::screen_taken_flag, u8{0});
  GUEST_CALL(c, L::set_game_screen_hotspots, return_point(self, 6));
  put(c, L::screen_taken_flag, u8{0});
  set_game_menu_active<L>(c, 0);
  recomp::unpack_eflags(c, recomp::pop32(c));
  if (c.cf) {
    put(c, L::pending_side_end_order, u8{1});
    // Two players or fewer left: no leave notice is owed.
    const u8 left = get(c, L::link_players_left);
    constexpr u32 threshold = L::is_dos ? 2 : 3;
    // Comparing with 2 or with 3 leads to the same decision, since more than 2 and at least 3 are
    // one thing for whole numbers. The releases differ in the flags this compare leaves behind.
    recomp::set_compare_flags(c, left, threshold, 1);
    // The count is tested as a signed byte: 3 owes a notice, 2 doesn't, and 255 reads as -1 and
    // doesn't either.
    const bool notice_owed = L::is_dos ? static_cast<int8_t>(left) > 2 : static_cast<int8_t>(left) >= 3;
    if (!notice_owed) put(c, L::pending_leave_notice, u8{0});
  } else {
    put(c, L::pending_leave_notice, u8{0});
  }
  recomp::guest_return(c);
}

template <class L>
void draw_event_log_indicator(CpuState& c) {
  constexpr recomp::Routine self = L::draw_event_log_indicator;
  recomp::function_entry(c, self);
  const u8 state = get(c, L::event_log_state);
  // 0 is off; values with bit 7 set draw nothing.
  if (static_cast<int8_t>(state) <= 0) return recomp::guest_return(c);
  // A finished playback shows on every frame, the others blink.
  if (state != playback_finished && (get(c, L::anim_phase_8) & blink_phase_bit) == 0)
    return recomp::guest_return(c);
  c.eax = indicator_x;
  c.ebx = indicator_y;
  // State 1 is recording; the other states that get this far, a finished playback included, take
  // the playback image.
  c.ecx = state == 1 ? recording_image : playback_image;
  CALL_SLOT(L, c, slot::draw_image, return_point(self, 1));
  // The time is drawn behind the same tests as the image, so the two blink together.
  GUEST_CALL(c, L::draw_elapsed_play_time, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void draw_elapsed_play_time(CpuState& c) {
  constexpr recomp::Routine self = L::draw_elapsed_play_time;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // Seconds since the level's start clock. The split hands back hours in ECX, minutes in EAX and
  // seconds in EBX: 3725 gives 1, 2 and 5.
  c.ecx = get(c, L::play_time_seconds) - get(c, L::level_start_clock);
  GUEST_CALL(c, L::split_seconds_hms, return_point(self, 1));
  put(c, L::time_split_hours, c.ecx);
  put(c, L::time_split_minutes, c.eax);
  put(c, L::time_split_seconds, c.ebx);
  // `at` is the place in h:mm:ss: the hour at 0, minutes from 2, seconds from 5, with the colons
  // at 1 and 4. The values are copied into fields first, because the loop overwrites CX and DX.
  struct Field {
    u32 value, digits, at;
  };
  // One digit of the hours (only the last one of ten and more), two of the
  // minutes and of the seconds.
  const Field fields[] = {{c.ecx & 0xFFFF, 1, 0}, {c.eax & 0xFFFF, 2, 2}, {c.ebx & 0xFFFF, 2, 5}};
  const u32 text = L::play_time_text;
  // The three formatting calls use sites 2, 3 and 4, and draw_string has 5; a fourth field would
  // collide with it.
  u32 site = 2;
  for (const Field& f : fields) {
    recomp::set_dx(c, f.value);
    recomp::set_cx(c, f.digits);
    GUEST_CALL(c, L::format_decimal_16, return_point(self, site++));
    // The next format call reuses number_text, so the digits must be moved out on each turn.
    for (u32 i = 0; i < f.digits; ++i) wr8(c, text + f.at + i, rd8(c, L::number_text + i));
  }
  wr8(c, text + 1, ':');
  wr8(c, text + 4, ':');
  wr8(c, text + 7, 0);
  c.esi = text;
  c.eax = play_time_x;
  c.ebx = play_time_y;
  c.ecx = L::play_time_font_glyph;
  c.edx = play_time_width;
  GUEST_CALL(c, L::draw_string, return_point(self, 5));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

void flush_keyboard_if_requested(CpuState& c) {
  constexpr recomp::Routine self = Dos::flush_keyboard_if_requested;
  recomp::function_entry(c, self);
  // The request byte is tested here but not lowered by this routine itself.
  if (get(c, Dos::keyboard_flush_request) != 0) GUEST_CALL(c, Dos::flush_keyboard_dos, return_point(self, 1));
  recomp::guest_return(c);
}

// The header only declares these templates, so a new one needs its line here to be usable from
// other files. flush_keyboard_if_requested is an ordinary function tied to Dos and needs none.
KOLV_FOR_BOTH_RELEASES(stop_sounds_and_clear_ambient_flags)
KOLV_FOR_BOTH_RELEASES(clear_screen_and_set_menu_origin)
KOLV_FOR_BOTH_RELEASES(run_in_game_menu)
KOLV_FOR_BOTH_RELEASES(draw_event_log_indicator)
KOLV_FOR_BOTH_RELEASES(draw_elapsed_play_time)

}  // namespace kolv
