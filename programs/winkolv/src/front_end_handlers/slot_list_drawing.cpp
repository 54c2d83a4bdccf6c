// The save and load menus show four of the ten slots at a time, from
// `first_shown_slot` on, in a framed panel with a title, a scroll bar and
// two arrows. Each line holds the slot's number (1 to 10), a letter and
// two level digits ("??" for a slot without a game), a colon and the
// slot's description; a bar marks the selected slot's line.
#include "cpu/instructions.h"
#include "display_driver/driver.h"
#include "front_end_handlers/slot_list_drawing.h"

namespace kolv {
namespace {

using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

constexpr u8 no_saved_game = 255;
constexpr u32 title_text_entry = 204;
constexpr u32 title_x = 78, title_y = 64;
constexpr u32 frame_x = 75, frame_y = 79;
constexpr u32 thumb_x = 171, thumb_y = 94, thumb_step = 4;
constexpr u32 arrow_x = 169, up_arrow_y = 82, down_arrow_y = 125;
constexpr u16 shown_lines = 4;
constexpr u32 first_line_x = 75, first_line_y = 84, line_height = 13;
constexpr u32 bar_dx = 3, bar_dy = 2;
constexpr u32 number_dx = 5, single_digit_dx = 3;
constexpr u32 letter_x = 93, colon_x = 107, description_dx = 1;
constexpr u32 description_limit = 0x80;
constexpr u8 tenth_slot = 9;
constexpr u8 language_with_n_a = 2, language_with_n_b = 4;

// Call sites.
namespace site {
enum : u32 {
  title = 1,
  frame,
  thumb,
  up_arrow,
  down_arrow,
  bar,
  number_first,
  number_second,
  number_point,
  letter,
  code_first,
  code_second,
  colon,
  description,
};
}

// Image `image` through the render driver at (x, y), the origin included.
template <class L>
[[nodiscard]] bool draw_image_at(CpuState& c, u32 image, u32 x, u32 y, u32 call_site) {
  c.ecx = image;
  c.eax = x;
  c.ebx = y;
  return call_slot<L>(c, slot::draw_image, return_point(L::draw_save_slot_list, call_site));
}

// One character at EAX, EBX; EAX comes back as the x after it.
template <class L>
[[nodiscard]] bool draw_char(CpuState& c, u8 ch, u32 call_site) {
  c.ecx = ch;
  GUEST_CALL_OR(c, L::draw_small_font_char, return_point(L::draw_save_slot_list, call_site), false);
  return true;
}

// An arrow, pressed while its countdown runs; each drawing lowers it.
template <class L>
[[nodiscard]] bool draw_arrow(CpuState& c, recomp::Global<u8> countdown, u32 image, u32 y, u32 call_site) {
  u32 pressed = 0;
  if (const u8 left = get(c, countdown); left != 0) {
    pressed = 1;
    put(c, countdown, static_cast<u8>(left - 1));
  }
  return draw_image_at<L>(c, image + pressed, arrow_x + get(c, L::menu_origin_x), y + get(c, L::menu_origin_y),
                          call_site);
}

// The description a line shows. With the codes hidden the level copy is
// the one an earlier line (or call) left.
template <class L>
u32 line_description(CpuState& c, u32 s) {
  if (get(c, L::slot_description_select) != 0) return rd32(c, L::alt_slot_description_ptrs + 4 * s);
  if (get(c, L::slot_list_level_copy) == no_saved_game) return get(c, L::empty_slot_text_ptr);
  return rd32(c, L::slot_description_ptrs + 4 * s);
}

// One line: slot `s` at (x, y), the origin included.
template <class L>
[[nodiscard]] bool draw_line(CpuState& c, u32 x, u32 y, u32 s) {
  if (get(c, L::hide_slot_cursor) == 0 && get(c, L::selected_slot) == static_cast<u8>(s)) {
    if (!draw_image_at<L>(c, L::slot_list_bar_image, x + bar_dx, y - bar_dy, site::bar)) return false;
  }
  put(c, L::working_point_y, static_cast<u16>(x));

  // The number, 1 to 10; a single digit starts 3 px further right.
  c.ebx = y;
  if (static_cast<u8>(s) == tenth_slot) {
    c.eax = x + number_dx;
    if (!draw_char<L>(c, '1', site::number_first)) return false;
    if (!draw_char<L>(c, '0', site::number_second)) return false;
  } else {
    c.eax = x + number_dx + single_digit_dx;
    if (!draw_char<L>(c, static_cast<u8>('1' + s), site::number_second)) return false;
  }
  if (!draw_char<L>(c, '.', site::number_point)) return false;

  // The letter and the two level characters, at the same x on every line.
  const u8 language = get(c, L::language_code);
  u8 letter = language == language_with_n_a || language == language_with_n_b ? 'N' : 'L';
  if (get(c, L::hide_slot_codes) != 0) letter = ' ';
  c.eax = get(c, L::menu_origin_x) + letter_x;
  c.ebx = y;
  if (!draw_char<L>(c, letter, site::letter)) return false;
  u8 first = ' ', second = ' ';
  bool moved_left = true;  // spaces and "??" sit 1 px to the left
  if (get(c, L::hide_slot_codes) == 0) {
    u8 b = rd8(c, L::slot_level_bytes + s);
    put(c, L::slot_list_level_copy, b);
    if (b == no_saved_game) {
      first = second = '?';
    } else {
      if constexpr (!L::is_dos) b = rd8(c, L::level_display_table + b);
      // Byte division: a level of 100 or more gives a tens "digit" past '9'.
      const u32 pen = c.eax;
      c.eax = b;
      recomp::divide_u8(c, 10);
      first = static_cast<u8>('0' + recomp::al(c));
      second = static_cast<u8>('0' + recomp::ah(c));
      c.eax = pen;
      moved_left = false;
    }
  }
  c.ebx = y;
  if (moved_left) c.eax -= 1;
  if (!draw_char<L>(c, first, site::code_first)) return false;
  if (moved_left) c.eax -= 1;
  if (!draw_char<L>(c, second, site::code_second)) return false;

  const u32 description = line_description<L>(c, s);
  c.eax = get(c, L::menu_origin_x) + colon_x;
  c.ebx = y;
  if (!draw_char<L>(c, ':', site::colon)) return false;
  c.eax += description_dx;
  c.ebx = y;
  c.esi = description;
  c.ecx = L::slot_list_font;
  c.edx = description_limit;
  GUEST_CALL_OR(c, L::draw_string, return_point(L::draw_save_slot_list, site::description), false);
  return true;
}

}  // namespace

template <class L>
void draw_save_slot_list(CpuState& c) {
  constexpr recomp::Routine self = L::draw_save_slot_list;
  recomp::function_entry(c, self);
  const u32 origin_x = get(c, L::menu_origin_x);
  const u32 origin_y = get(c, L::menu_origin_y);

  c.esi = rd32(c, L::frontend_text_table + 4 * title_text_entry);
  c.eax = title_x + get(c, L::text_offset_x) + origin_x;
  c.ebx = title_y + get(c, L::text_offset_y) + origin_y;
  c.ecx = L::slot_list_font;
  c.edx = get(c, L::text_width_limit);
  GUEST_CALL(c, L::draw_string, return_point(self, site::title));

  if (!draw_image_at<L>(c, L::slot_list_frame_image, frame_x + origin_x, frame_y + origin_y, site::frame)) return;
  const u32 thumb = thumb_y + thumb_step * get(c, L::first_shown_slot);
  if (!draw_image_at<L>(c, L::slot_list_thumb_image, thumb_x + get(c, L::menu_origin_x),
                        thumb + get(c, L::menu_origin_y), site::thumb))
    return;
  if (!draw_arrow<L>(c, L::scroll_up_countdown, L::slot_list_up_arrow_image, up_arrow_y, site::up_arrow)) return;
  if (!draw_arrow<L>(c, L::scroll_down_countdown, L::slot_list_down_arrow_image, down_arrow_y, site::down_arrow))
    return;

  recomp::push_all_registers(c);
  put(c, L::working_point_x, shown_lines);
  const u32 x = first_line_x + get(c, L::menu_origin_x);
  u32 y = first_line_y + get(c, L::menu_origin_y);
  u32 s = get(c, L::first_shown_slot);
  for (;;) {
    // The line's x, y, slot and EDX are kept on the stack across it.
    recomp::push32(c, x);
    recomp::push32(c, y);
    recomp::push32(c, s);
    recomp::push32(c, c.edx);
    if (!draw_line<L>(c, x, y, s)) return;
    c.edx = recomp::pop32(c);
    c.esp += 12;
    y += line_height;
    ++s;
    const u16 left = static_cast<u16>(get(c, L::working_point_x) - 1);
    put(c, L::working_point_x, left);
    if (left == 0) break;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_save_slot_list)

}  // namespace kolv
