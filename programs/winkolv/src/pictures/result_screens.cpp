// The level result screens. Both screens prepare the display the way every
// picture screen does, load their picture, draw the ranking, the statistics
// and the title over it, show the page, fade the picture's palette in and
// wait for a key or a mouse button while the link and the timers go on. The
// key that ends a screen is taken, so that the next screen doesn't see it.
#include "pictures/result_screens.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::ax;
using recomp::guest_return;
using recomp::pop32;
using recomp::push32;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

constexpr u16 screen_width = 320;
constexpr u16 screen_height = 200;
constexpr u16 screen_centre_x = 160;
constexpr u16 palette_entries = 256;

// Where the screens' texts stand.
constexpr u32 heading_x = 38;
constexpr u32 time_x = 224;
constexpr u32 statistics_y = 80;
constexpr u32 title_y = 8;
constexpr u32 winner_line_y = 48;
constexpr u32 ranking_label_x = 48;
constexpr u32 ranking_name_x = 192;
constexpr u32 ranking_bottom_y_four = 160;
constexpr u32 ranking_bottom_y_three = 144;
constexpr u32 ranking_row_step = 16;

// The language whose winner line puts the text before the side's word.
constexpr u8 text_first_language = 5;
constexpr u8 word_end = ' ';
constexpr u8 buttons_left_right = 3;

// The callees whose names differ between the releases.
template <class L>
constexpr recomp::Routine wait_service_step = L::is_dos ? L::hotspot_prepoll : L::check_quit_and_link;
template <class L>
constexpr recomp::Routine take_key_press = L::is_dos ? L::take_key_press : L::read_waiting_key;
template <class L>
constexpr recomp::Global<u8> frame_ready_flag = L::is_dos ? L::pointer_background_saved : L::level_byte_4e15b3;

enum class Outcome { victory, defeat };

// Call sites of the two screens.
enum ScreenSite : u32 {
  prepare_site = 1,
  picture_site,
  ranking_site,
  heading_site,
  time_site,
  text_list_site,
  number_table_site,
  title_measure_site,
  title_draw_site,
  winner_line_site,
  show_screen_site,
  present_site,
  fade_in_site,
  service_step_site,
  key_site,
  pointer_site,
  key_take_site,
};

// The centred x of a text `width` pixels wide, in AX.
void centre_x_in_ax(CpuState& c) {
  recomp::set_ax(c, static_cast<u16>(screen_centre_x - (ax(c) >> 1)));
}

// Waits for a key or a left or right mouse button; the link and the timers
// are serviced on every pass.
template <class L>
[[nodiscard]] bool wait_for_key_or_button(CpuState& c, recomp::Routine self) {
  for (;;) {
    GUEST_CALL_OR(c, wait_service_step<L>, return_point(self, service_step_site), false);
    GUEST_CALL_OR(c, take_key_press<L>, return_point(self, key_site), false);
    if (c.cf) return true;
    GUEST_CALL_OR(c, L::read_mouse_state, return_point(self, pointer_site), false);
    if ((get(c, L::mouse_buttons) & buttons_left_right) != 0) return true;
    recomp::service_check(c);
  }
}

template <class L, Outcome outcome>
void show_result_screen(CpuState& c) {
  constexpr bool victory = outcome == Outcome::victory;
  constexpr recomp::Routine self = victory ? L::show_victory_screen : L::show_defeat_screen;
  recomp::function_entry(c, self);

  GUEST_CALL(c, L::prepare_result_screen, return_point(self, prepare_site));
  GUEST_CALL(c, victory ? L::load_victory_picture : L::load_defeat_picture, return_point(self, picture_site));
  GUEST_CALL(c, L::draw_side_ranking_table, return_point(self, ranking_site));

  c.esi = get(c, L::statistics_heading_text);
  c.eax = heading_x;
  c.ebx = statistics_y;
  GUEST_CALL(c, L::draw_screen_text_small, return_point(self, heading_site));
  c.ecx = get(c, L::play_time_seconds);
  c.eax = time_x;
  c.ebx = statistics_y;
  GUEST_CALL(c, L::draw_time_hms, return_point(self, time_site));

  if (static_cast<i16>(get(c, L::player_count)) < 3) {
    // What the two-player statistics show; its meaning lies with the game's
    // texts.
    put(c, L::two_player_stat_words, get(c, L::groups_lost_other));
    put(c, L::two_player_second_stat_word, get(c, L::groups_lost_local));
    GUEST_CALL(c, L::draw_text_list_c, return_point(self, text_list_site));
    GUEST_CALL(c, L::draw_number_table_c, return_point(self, number_table_site));
  }

  const u32 title = get(c, victory ? L::victory_title_text : L::defeat_title_text);
  c.esi = title;
  GUEST_CALL(c, L::measure_screen_text_large, return_point(self, title_measure_site));
  centre_x_in_ax(c);
  c.ebx = title_y;
  c.esi = title;
  GUEST_CALL(c, L::draw_screen_text_large, return_point(self, title_draw_site));
  if constexpr (!victory) GUEST_CALL(c, L::draw_winner_line, return_point(self, winner_line_site));

  c.eax = 0;
  CALL_SLOT(L, c, slot::show_screen, return_point(self, show_screen_site));
  if constexpr (L::is_dos) {
    GUEST_CALL(c, L::copy_page_through_driver, return_point(self, present_site));
  } else {
    recomp::push_all_registers(c);
    put(c, L::keep_screen_copy, 1u);
    GUEST_CALL(c, L::present_picture_win, return_point(self, present_site));
    recomp::pop_all_registers(c);
  }
  c.esi = L::game_screen_palette;
  recomp::set_ax(c, palette_entries);
  GUEST_CALL(c, L::fade_to_palette_and_wait, return_point(self, fade_in_site));

  if (!wait_for_key_or_button<L>(c, self)) return;

  if constexpr (L::is_dos) {
    recomp::wr16(c, L::keyboard_last_key + get(c, L::keyboard_block_offset), 0);
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::read_key_and_char, return_point(self, key_take_site));
    recomp::pop_all_registers(c);
  }
  guest_return(c);
}

// Copies the text at `from` to `to` up to its first space (or its end),
// no further than `line_end`; `to` ends behind the last byte copied.
void copy_side_word(CpuState& c, u32 from, u32& to, u32 line_end) {
  for (u32 at = from; to < line_end; ++at) {
    const u8 ch = rd8(c, at);
    if (ch == word_end || ch == 0) break;
    wr8(c, to++, ch);
    recomp::service_check(c);
  }
}

// Copies the zero-terminated text at `from` without its zero, in the same
// way.
void copy_text(CpuState& c, u32 from, u32& to, u32 line_end) {
  for (u32 at = from; to < line_end; ++at) {
    const u8 ch = rd8(c, at);
    if (ch == 0) break;
    wr8(c, to++, ch);
    recomp::service_check(c);
  }
}

}  // namespace

template <class L>
void show_level_result_screen(CpuState& c) {
  constexpr recomp::Routine self = L::show_level_result_screen;
  recomp::function_entry(c, self);
  put(c, L::result_shown_flag, 1);
  if (rd8(c, L::side_alive_flags + get(c, L::local_player_side)) != 0) {
    GUEST_CALL(c, L::show_victory_screen, return_point(self, 1));
  } else {
    GUEST_CALL(c, L::show_defeat_screen, return_point(self, 2));
  }
  guest_return(c);
}

template <class L>
void show_defeat_screen(CpuState& c) {
  show_result_screen<L, Outcome::defeat>(c);
}

template <class L>
void show_victory_screen(CpuState& c) {
  show_result_screen<L, Outcome::victory>(c);
}

template <class L>
void prepare_result_screen(CpuState& c) {
  constexpr recomp::Routine self = L::prepare_result_screen;
  recomp::function_entry(c, self);
  // The caller's display mode is given back to it at the end.
  recomp::set_al(c, get(c, L::high_resolution_flag));
  push32(c, c.eax);
  put(c, L::view_width, screen_width);
  put(c, L::view_height, screen_height);
  put(c, L::pointer_image, 0);
  put(c, L::screen_word_4d67d6, 0);
  put(c, L::screen_word_4d67d8, 0);
  GUEST_CALL(c, L::save_palette_and_fade_out, return_point(self, 1));
  wr8(c, L::quiet_mode_switch_flag, 0);
  GUEST_CALL(c, L::switch_to_low_resolution, return_point(self, 2));
  // The switch leaves the game view's size.
  put(c, L::view_width, screen_width);
  put(c, L::view_height, screen_height);
  put(c, L::display_live_flag, 0);
  put(c, frame_ready_flag<L>, 0);
  GUEST_CALL(c, L::set_black_palette, return_point(self, 3));
  c.eax = pop32(c);
  put(c, L::high_resolution_flag, recomp::al(c));
  guest_return(c);
}

template <class L>
void find_winning_side(CpuState& c) {
  recomp::function_entry(c, L::find_winning_side);
  // The last side of the game wins when all the others are out, whatever
  // its own flag says.
  const u16 players = get(c, L::player_count);
  c.ecx = 0;
  if (rd8(c, L::side_alive_flags) == 0) {
    c.ecx = 1;
    if (players != 2 && rd8(c, L::side_alive_flags + 1) == 0) {
      c.ecx = 2;
      if (players != 3 && rd8(c, L::side_alive_flags + 2) == 0) c.ecx = 3;
    }
  }
  guest_return(c);
}

template <class L>
void draw_side_ranking_table(CpuState& c) {
  constexpr recomp::Routine self = L::draw_side_ranking_table;
  recomp::function_entry(c, self);
  // Only games of three or four players have a ranking: there are four
  // labels and four sides.
  const u16 players = get(c, L::player_count);
  if (players != 3 && players != 4) return guest_return(c);

  recomp::push_all_registers(c);
  c.esi = L::ranking_side_list;
  c.ecx = players;
  if (players == 4) {
    put(c, L::ranking_row_y, ranking_bottom_y_four);
    c.edi = L::ranking_labels + 4 * 3;
  } else {
    put(c, L::ranking_row_y, ranking_bottom_y_three);
    c.edi = L::ranking_labels + 4 * 2;
  }
  // From the bottom row up; the top row is the winner's.
  while (c.ecx != 0) {
    recomp::push_all_registers(c);
    if (c.ecx == 1) {
      GUEST_CALL(c, L::find_winning_side, return_point(self, 1));
      put(c, L::ranking_row_side, c.ecx);
    } else {
      put(c, L::ranking_row_side, u32{rd8(c, c.esi)});
    }
    const u32 side = get(c, L::ranking_row_side);
    put(c, L::glyph_image_offset, static_cast<u16>(side * SIDE_GLYPH_STEP));
    c.esi = rd32(c, c.edi);
    c.eax = ranking_label_x;
    c.ebx = get(c, L::ranking_row_y);
    GUEST_CALL(c, L::draw_screen_text_variant, return_point(self, 2));
    c.esi = rd32(c, L::side_name_pointers + 4 * get(c, L::ranking_row_side));
    c.eax = ranking_name_x;
    c.ebx = get(c, L::ranking_row_y);
    GUEST_CALL(c, L::draw_screen_text_variant, return_point(self, 3));
    put(c, L::ranking_row_y, get(c, L::ranking_row_y) - ranking_row_step);
    recomp::pop_all_registers(c);
    c.esi += 1;
    c.edi -= 4;
    c.ecx -= 1;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  guest_return(c);
}

template <class L>
void draw_winner_line(CpuState& c) {
  constexpr recomp::Routine self = L::draw_winner_line;
  recomp::function_entry(c, self);
  if (static_cast<i16>(get(c, L::player_count)) <= 2) return guest_return(c);

  GUEST_CALL(c, L::find_winning_side, return_point(self, 1));
  put(c, L::glyph_image_offset, static_cast<u16>(recomp::cx(c) * SIDE_GLYPH_STEP));
  c.esi = rd32(c, L::side_winner_texts + 4 * c.ecx);
  c.edi = L::result_line_text;
  // The line is built inside its buffer: a side's text without a space is
  // taken up to its end, and a line too long is cut.
  const u32 line_end = L::result_line_text + RESULT_LINE_ROOM - 1;
  u32 to = c.edi;
  const u32 line_text = get(c, L::winner_line_text);
  if (L::is_dos || get(c, L::language_number) != text_first_language) {
    copy_side_word(c, c.esi, to, line_end);
    copy_text(c, line_text, to, line_end);
  } else {
    copy_text(c, line_text, to, line_end);
    copy_side_word(c, c.esi, to, line_end);
  }
  wr8(c, to, 0);
  c.edi = to;

  c.esi = L::result_line_text;
  GUEST_CALL(c, L::measure_screen_text_small, return_point(self, 2));
  centre_x_in_ax(c);
  c.ebx = winner_line_y;
  c.esi = L::result_line_text;
  GUEST_CALL(c, L::draw_screen_text_variant, return_point(self, 3));
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(show_level_result_screen)
KOLV_FOR_BOTH_RELEASES(show_defeat_screen)
KOLV_FOR_BOTH_RELEASES(show_victory_screen)
KOLV_FOR_BOTH_RELEASES(prepare_result_screen)
KOLV_FOR_BOTH_RELEASES(draw_side_ranking_table)
KOLV_FOR_BOTH_RELEASES(find_winning_side)
KOLV_FOR_BOTH_RELEASES(draw_winner_line)

}  // namespace kolv
