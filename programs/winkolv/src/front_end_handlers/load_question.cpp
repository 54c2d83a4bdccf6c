// The description field in the middle of the slot screens, and the
// question the load menu asks before a slot's game is loaded: "load slot
// NN?" with the slot's level and description, a No and a Yes button. A
// slot without a game is answered No at once, before anything is drawn.
#include "cpu/instructions.h"
#include "display_driver/driver.h"
#include "front_end_handlers/slot_list_drawing.h"
#include "front_end_menus/menu_boxes.h"

namespace kolv {
namespace {

using box_parts::button_fired;
using box_parts::draw_box_button;
using box_parts::draw_panel_image;
using box_parts::show_frame;
using recomp::get;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

constexpr u8 no_saved_game = 255;
constexpr u32 slot_number_mask = 15;
constexpr u32 field_x = 116, field_y = 61;
constexpr u32 field_text_dx = 4, field_text_dy = 3;
constexpr u32 field_text_limit = 0x80;
constexpr u32 question_text_entry = 20;
constexpr u32 question_length = 22;
constexpr u32 prompt_x = 88, prompt_line1_y = 91, prompt_line2_y = 101;
constexpr u32 level_digits_offset = 1;
constexpr u32 description_offset = 4;
// A slot's description is a 40-byte field; one without its 0 ends there.
constexpr u32 description_bytes = 40;
constexpr u8 tenth_slot = 9;

// Call sites of the question box.
namespace site {
enum : u32 {
  install_box = 1,
  first_field,
  first_prompt,
  first_show,
  second_field,
  second_prompt,
  left_button,
  right_button,
  fade,
  read_key,
  poll,
  show,
  install_menu,
};
}

// Copies the text at `from` to `to` up to its 0 (not copied) or `limit`
// bytes; returns the address behind the copy.
u32 copy_text(CpuState& c, u32 from, u32 to, u32 limit) {
  for (u32 i = 0; i < limit; ++i) {
    const u8 ch = rd8(c, from + i);
    if (ch == 0) break;
    wr8(c, to++, ch);
    recomp::service_check(c);
  }
  return to;
}

template <class L>
void clear_countdowns(CpuState& c) {
  put(c, L::left_button_countdown, u8{0});
  put(c, L::right_button_countdown, u8{0});
}

// No: the load menu's hot spots again, CF = 0.
template <class L>
void answer_no(CpuState& c) {
  c.esi = L::load_menu_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, return_point(L::confirm_load_slot, site::install_menu));
  clear_countdowns<L>(c);
  c.cf = 0;
  recomp::guest_return(c);
}

// Yes: CF = 1, the box's hot spots left installed.
template <class L>
void answer_yes(CpuState& c) {
  clear_countdowns<L>(c);
  c.cf = 1;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void draw_menu_item_text(CpuState& c) {
  constexpr recomp::Routine self = L::draw_menu_item_text;
  recomp::function_entry(c, self);
  c.eax = field_x;
  c.ebx = field_y;
  c.ecx = L::description_panel_image;
  recomp::push_all_registers(c);
  c.eax += get(c, L::menu_origin_x);
  c.ebx += get(c, L::menu_origin_y);
  CALL_SLOT(L, c, slot::draw_image, return_point(self, 1));
  recomp::pop_all_registers(c);
  c.eax += field_text_dx;
  c.ebx += field_text_dy;
  put(c, L::text_pen_x, static_cast<u16>(c.eax));
  put(c, L::text_pen_y, static_cast<u16>(c.ebx));
  c.esi = L::description_buffer;
  c.ecx = L::description_font;
  c.edx = field_text_limit;
  c.eax += get(c, L::menu_origin_x);
  c.ebx += get(c, L::menu_origin_y);
  GUEST_CALL(c, L::draw_string, return_point(self, 2));
  recomp::guest_return(c);
}

// AL = the slot; `selected_slot` names the same slot for the prompt.
// CF = 1 load it, CF = 0 not.
template <class L>
void confirm_load_slot(CpuState& c) {
  constexpr recomp::Routine self = L::confirm_load_slot;
  recomp::function_entry(c, self);
  c.eax &= slot_number_mask;
  recomp::set_bl(c, rd8(c, L::slot_format_bytes + c.eax));
  if (recomp::bl(c) == no_saved_game) return answer_no<L>(c);

  c.esi = L::confirm_box_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, return_point(self, site::install_box));
  // Drawn on both display pages.
  GUEST_CALL(c, L::draw_menu_item_text, return_point(self, site::first_field));
  GUEST_CALL(c, L::draw_load_prompt, return_point(self, site::first_prompt));
  if (!show_frame<L>(c, 0, return_point(self, site::first_show))) return;
  GUEST_CALL(c, L::draw_menu_item_text, return_point(self, site::second_field));
  GUEST_CALL(c, L::draw_load_prompt, return_point(self, site::second_prompt));
  clear_countdowns<L>(c);

  for (;;) {
    if (!draw_box_button<L>(c, L::hide_left_button, L::left_button_countdown, L::box_left_button_image,
                            box_left_button_x, return_point(self, site::left_button)))
      return;
    if (!draw_box_button<L>(c, L::hide_right_button, L::right_button_countdown, L::box_right_button_image,
                            box_right_button_x, return_point(self, site::right_button)))
      return;
    GUEST_CALL(c, L::run_palette_fade_step, return_point(self, site::fade));
    put(c, L::hotspot_handled_flag, u8{0});
    GUEST_CALL(c, L::read_menu_key, return_point(self, site::read_key));
    const u8 key = recomp::al(c);
    if (key == key_escape && get(c, L::left_button_countdown) == 0)
      put(c, L::left_button_countdown, button_press_start);
    if (key == key_enter && get(c, L::right_button_countdown) == 0)
      put(c, L::right_button_countdown, button_press_start);
    GUEST_CALL(c, L::poll_hotspots, return_point(self, site::poll));
    if (!show_frame<L>(c, 1, return_point(self, site::show))) return;
    if (button_fired(get(c, L::right_button_countdown))) return answer_yes<L>(c);
    if (button_fired(get(c, L::left_button_countdown))) return answer_no<L>(c);
    recomp::service_check(c);
  }
}

// The box and its two lines for `selected_slot`: the question cut to 22
// characters with the slot's number, then the slot's level digits and its
// description with " ?". ECX and ESI are kept.
template <class L>
void draw_load_prompt(CpuState& c) {
  constexpr recomp::Routine self = L::draw_load_prompt;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::load_menu_hotspot_layout, return_point(self, 1));
  if (!draw_panel_image<L>(c, L::message_box_image, message_box_x, message_box_y, return_point(self, 2))) return;
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.esi);

  const u8 s = get(c, L::selected_slot);
  c.esi = rd32(c, L::frontend_text_table + 4 * question_text_entry);
  c.edi = copy_text(c, c.esi, L::load_prompt_line1, question_length);
  c.esi = c.edi;
  const bool tenth = s >= tenth_slot;
  wr8(c, c.edi, tenth ? '1' : '0');
  wr8(c, c.edi + 1, tenth ? '0' : static_cast<u8>('1' + s));
  wr8(c, c.edi + 2, 0);

  u8 level = rd8(c, L::slot_level_bytes + s);
  if constexpr (!L::is_dos) level = rd8(c, L::level_display_table + level);
  c.eax = level;
  recomp::divide_u8(c, 10);
  wr8(c, L::load_prompt_line2 + level_digits_offset, static_cast<u8>('0' + recomp::al(c)));
  wr8(c, L::load_prompt_line2 + level_digits_offset + 1, static_cast<u8>('0' + recomp::ah(c)));

  const auto draw_line = [&c](u32 text, u32 y, u32 call_site) {
    c.esi = text;
    c.eax = prompt_x + get(c, L::menu_origin_x);
    c.ebx = y + get(c, L::menu_origin_y);
    c.ecx = L::description_font;
    c.edx = box_text_limit;
    return recomp::call_guest(c, L::draw_string, return_point(L::draw_load_prompt, call_site));
  };
  if (!draw_line(L::load_prompt_line1, prompt_line1_y, 3)) return;

  const u32 description = rd32(c, L::slot_description_ptrs + 4 * u32{s});
  c.edi = copy_text(c, description, L::load_prompt_line2 + description_offset, description_bytes);
  wr8(c, c.edi, ' ');
  wr8(c, c.edi + 1, '?');
  wr8(c, c.edi + 2, 0);
  if (!draw_line(L::load_prompt_line2, prompt_line2_y, 4)) return;

  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  recomp::guest_return(c);
}

// DOS: the main menu's hot spots back; CF = 0.
void restore_main_menu_hotspots(CpuState& c) {
  using L = Dos;
  recomp::function_entry(c, L::restore_main_menu_hotspots);
  c.esi = L::main_menu_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, return_point(L::restore_main_menu_hotspots, 1));
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_menu_item_text)
KOLV_FOR_BOTH_RELEASES(confirm_load_slot)
KOLV_FOR_BOTH_RELEASES(draw_load_prompt)

}  // namespace kolv
