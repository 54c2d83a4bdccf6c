// The status message line. A new text first lets blanks scroll into the box
// for a lead-in of 40 frames, then one character of the text enters every
// 8th frame. A text narrower than the box stops once its last character is
// in; a wider one runs through the box over and over. The DOS layer draws
// the line once per frame while it is active, and only on the low-resolution
// display. The Windows release keeps the request and never draws it.
#include "front_end_screens/message_line.h"

#include <iterator>

#include "display_driver/driver.h"

namespace kolv {
namespace {

using recomp::return_point;

constexpr u8 lead_in_frames = 40;
constexpr i32 box_width = 90;

// message_fit_state
constexpr u8 runs_as_ticker = 0;
constexpr u8 scrolls_in_once = 1;
constexpr u8 stands_still = 2;

// The box: its background at (25, 136), the text from (29, 140) inside the
// clip rectangle x 26..120, y 138..160; 25 visible characters.
constexpr u32 box_image = 1257;
constexpr u32 box_x = 25, box_y = 136;
constexpr u32 text_x = 29, text_y = 140;
constexpr u16 clip_left = 26, clip_top = 138, clip_right = 120, clip_bottom = 160;
constexpr u32 visible_characters = 25;
constexpr u8 blank = 32;

enum DrawSite : u32 { begin_drawing = 1, background, text, end_drawing };

}  // namespace

template <class L>
void show_message_line(CpuState& c) {
  constexpr recomp::Routine self = L::show_message_line;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 message = c.esi;
  if (message == get(c, L::message_text)) {
    // The same text again: it isn't measured again, and the lead-in starts
    // over. A text that stands in the box fits it, and scrolls in once more.
    if (get(c, L::message_fit_state) == stands_still) put(c, L::message_fit_state, scrolls_in_once);
    put(c, L::message_char_index, 0);
    put(c, L::message_delay, lead_in_frames);
    put(c, L::message_line_active, 1);
  } else {
    GUEST_CALL(c, L::measure_text_font_b, return_point(self, 1));
    put(c, L::message_fit_state, static_cast<i32>(c.eax) < box_width ? scrolls_in_once : runs_as_ticker);
    put(c, L::message_text, message);
    put(c, L::message_delay, lead_in_frames);
    put(c, L::message_line_active, 1);
    put(c, L::message_char_index, 0);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

namespace {

using L = Dos;

// The drawing state the line changes, saved on the stack in this order and
// put back in reverse.
constexpr u32 saved_words[] = {
    L::image_clip_left.address, L::image_clip_top.address,   L::image_clip_right.address,
    L::image_clip_bottom.address};
constexpr u32 saved_dwords[] = {L::image_draw_dword_1.address, L::image_draw_dword_2.address,
                                L::draw_page_address.address};
constexpr u32 saved_words_after[] = {L::transfer_reload_count.address, L::drawing_setup_word.address,
                                     L::draw_page_segment.address,     L::image_draw_word_1.address,
                                     L::image_draw_word_2.address,     L::image_draw_word_3.address};

void save_drawing_state(CpuState& c) {
  for (const u32 a : saved_words) recomp::push32(c, recomp::rd16(c, a));
  for (const u32 a : saved_dwords) recomp::push32(c, recomp::rd32(c, a));
  for (const u32 a : saved_words_after) recomp::push32(c, recomp::rd16(c, a));
}

void restore_drawing_state(CpuState& c) {
  for (auto a = std::rbegin(saved_words_after); a != std::rend(saved_words_after); ++a)
    recomp::wr16(c, *a, recomp::pop32(c));
  for (auto a = std::rbegin(saved_dwords); a != std::rend(saved_dwords); ++a) recomp::wr32(c, *a, recomp::pop32(c));
  for (auto a = std::rbegin(saved_words); a != std::rend(saved_words); ++a) recomp::wr16(c, *a, recomp::pop32(c));
}

// One frame of the scroll: the box moves one character to the left and
// takes a blank during the lead-in, else the text's next character.
void scroll_message(CpuState& c) {
  put(c, L::ticker_phase, static_cast<u8>((get(c, L::ticker_phase) + 1) & 7));
  if (get(c, L::message_delay) == 0 && get(c, L::ticker_phase) != 0) return;
  const u32 box = L::message_window;
  for (u32 k = 1; k < visible_characters; ++k) {
    const u8 ch = recomp::rd8(c, box + k);
    recomp::wr8(c, box + k - 1, ch == 0 ? blank : ch);
  }
  const u32 message = get(c, L::message_text);
  const u32 index = get(c, L::message_char_index);
  const bool lead_in = get(c, L::message_delay) != 0;
  recomp::wr8(c, box + visible_characters - 1, lead_in ? blank : recomp::rd8(c, message + index));
  recomp::wr8(c, box + visible_characters, 0);
  if (lead_in) return;
  // The terminator just taken (an empty text) ends the text as well, so the
  // index never moves past it.
  if (recomp::rd8(c, message + index) != 0 && recomp::rd8(c, message + index + 1) != 0) {
    put(c, L::message_char_index, index + 1);
    return;
  }
  put(c, L::message_char_index, 0);
  if (get(c, L::message_fit_state) == scrolls_in_once) put(c, L::message_fit_state, stands_still);
}

}  // namespace

void draw_status_message_line(CpuState& c) {
  constexpr recomp::Routine self = L::draw_status_message_line;
  recomp::function_entry(c, self);
  // The box exists on the low-resolution display only.
  if (get(c, L::standard_drivers_installed) != 1) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  save_drawing_state(c);
  put(c, L::draw_page_address, static_cast<u32>(get(c, L::shown_page_segment)) << 4);
  GUEST_CALL(c, L::save_vga_write_state, return_point(self, begin_drawing));
  recomp::set_cx(c, box_image);
  recomp::set_ax(c, box_x);
  recomp::set_bx(c, box_y);
  CALL_SLOT(L, c, slot::draw_image, return_point(self, background));
  put(c, L::image_clip_left, clip_left);
  put(c, L::image_clip_top, clip_top);
  put(c, L::image_clip_right, clip_right);
  put(c, L::image_clip_bottom, clip_bottom);
  put(c, L::clipped_text_pen_x, text_x);
  put(c, L::clipped_text_pen_y, text_y);
  c.esi = L::message_window;
  c.eax = text_x;
  c.ebx = text_y;
  GUEST_CALL(c, L::draw_text_font_a, return_point(self, text));
  if (get(c, L::message_fit_state) != stands_still) {
    if (const u8 delay = get(c, L::message_delay); delay != 0) put(c, L::message_delay, static_cast<u8>(delay - 1));
    scroll_message(c);
  }
  GUEST_CALL(c, L::restore_vga_write_state, return_point(self, end_drawing));
  restore_drawing_state(c);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(show_message_line)

}  // namespace kolv
