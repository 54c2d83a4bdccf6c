// Saving into a slot that holds a game asks first. The box shows the
// question with the slot's number, then the slot's level and description
// with " ?", over the save menu's text box; the left button keeps the old
// game (CF = 1), the right one overwrites it (CF = 0). An empty slot is
// overwritten without a question. Either way the save menu's hot-spot list
// is up again at the end.
#include "front_end_menus/overwrite_box.h"

#include "cpu/instructions.h"
#include "display_driver/driver.h"
#include "front_end_menus/menu_boxes.h"

namespace kolv {

using recomp::get;
using recomp::guest_return;
using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

using box_parts::button_fired;
using box_parts::draw_box_button;
using box_parts::draw_panel_image;
using box_parts::show_frame;

constexpr u8 no_saved_game = 0xFF;
constexpr u32 slot_number_mask = 15;
constexpr u32 prompt_x = 88, prompt_line1_y = 91, prompt_line2_y = 101;
constexpr u8 key_y = 'y', key_capital_y = 'Y';

// The slot descriptions (entries 81-90 of the front end's texts), under the
// name each release declares them by.
template <class L>
constexpr u32 description_pointers = L::is_dos ? L::slot_description_ptrs : L::saved_game_names;

// Call sites of the two loops.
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

enum class Answer { overwrite, keep };

// Puts the save menu's list back and answers: CF = 0 overwrite, CF = 1 keep.
template <class L>
void answer(CpuState& c, recomp::Routine self, Answer a) {
  c.esi = L::save_menu_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, return_point(self, site::install_menu));
  c.cf = a == Answer::keep ? 1 : 0;
  guest_return(c);
}

// The two loops' common frame. `keys_answer` makes Enter and Esc answer at
// once, without a press of the buttons.
template <class L, bool keys_answer>
void question_loop(CpuState& c, recomp::Routine self) {
  c.eax &= slot_number_mask;
  if (rd8(c, L::slot_format_bytes + c.eax) == no_saved_game) return answer<L>(c, self, Answer::overwrite);
  c.ecx = get(c, L::selected_slot);
  if (rd8(c, L::slot_level_bytes + c.ecx) == no_saved_game) return answer<L>(c, self, Answer::overwrite);

  c.esi = L::confirm_box_hotspots;
  GUEST_CALL(c, L::set_hotspot_list, return_point(self, site::install_box));
  // Drawn on both display pages.
  if constexpr (!keys_answer) GUEST_CALL(c, L::draw_menu_item_text, return_point(self, site::first_field));
  GUEST_CALL(c, L::draw_overwrite_prompt, return_point(self, site::first_prompt));
  if (!show_frame<L>(c, 0, return_point(self, site::first_show))) return;
  if constexpr (!keys_answer) GUEST_CALL(c, L::draw_menu_item_text, return_point(self, site::second_field));
  GUEST_CALL(c, L::draw_overwrite_prompt, return_point(self, site::second_prompt));
  put(c, L::right_button_countdown, u8{0});
  put(c, L::left_button_countdown, u8{0});

  for (;;) {
    if (!draw_box_button<L>(c, L::hide_left_button, L::left_button_countdown, L::box_left_button_image,
                            box_left_button_x, return_point(self, site::left_button)))
      return;
    if (!draw_box_button<L>(c, L::hide_right_button, L::right_button_countdown, L::box_right_button_image,
                            box_right_button_x, return_point(self, site::right_button)))
      return;
    GUEST_CALL(c, L::run_palette_fade_step, return_point(self, site::fade));
    GUEST_CALL(c, L::read_menu_key, return_point(self, site::read_key));
    const u8 key = recomp::al(c);
    if constexpr (keys_answer) {
      if (key == key_enter) return answer<L>(c, self, Answer::overwrite);
      if (key == key_escape) return answer<L>(c, self, Answer::keep);
    } else {
      if (key == key_escape && get(c, L::left_button_countdown) == 0)
        put(c, L::left_button_countdown, button_press_start);
      if (key == key_enter && get(c, L::right_button_countdown) == 0)
        put(c, L::right_button_countdown, button_press_start);
    }
    put(c, L::hotspot_handled_flag, u8{0});
    GUEST_CALL(c, L::poll_hotspots, return_point(self, site::poll));
    if (!show_frame<L>(c, 1, return_point(self, site::show))) return;
    if (button_fired(get(c, L::right_button_countdown))) return answer<L>(c, self, Answer::overwrite);
    if (button_fired(get(c, L::left_button_countdown))) return answer<L>(c, self, Answer::keep);
    recomp::service_check(c);
  }
}

}  // namespace

// AL = the slot (its low four bits).
template <class L>
void confirm_overwrite_slot(CpuState& c) {
  recomp::function_entry(c, L::confirm_overwrite_slot);
  question_loop<L, false>(c, L::confirm_overwrite_slot);
}

// The DOS slot screen's copy: the box without the text box under it, and
// the keys answer at once.
void confirm_slot_choice(CpuState& c) {
  recomp::function_entry(c, Dos::confirm_slot_choice);
  question_loop<Dos, true>(c, Dos::confirm_slot_choice);
}

// The box and its two lines for `selected_slot`: the question cut to 22
// characters with the slot's number, then the slot's level digits and its
// description (at most 40 bytes of it) with " ?". ECX and ESI are kept.
template <class L>
void draw_overwrite_prompt(CpuState& c) {
  constexpr recomp::Routine self = L::draw_overwrite_prompt;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::load_menu_hotspot_layout, return_point(self, 1));
  if (!draw_panel_image<L>(c, L::message_box_image, message_box_x, message_box_y, return_point(self, 2))) return;
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.esi);

  const u8 s = get(c, L::selected_slot);
  const u32 question = get(c, L::overwrite_question_text);
  c.edi = L::prompt_line1;
  for (u32 i = 0; i < overwrite_question_length; ++i) {
    const u8 ch = rd8(c, question + i);
    if (ch == 0) break;
    wr8(c, c.edi++, ch);
  }
  const bool tenth = s == 9;
  wr8(c, c.edi, tenth ? '1' : '0');
  wr8(c, c.edi + 1, tenth ? '0' : static_cast<u8>('1' + s));
  wr8(c, c.edi + 2, 0);

  u8 level = rd8(c, L::slot_level_bytes + s);
  if constexpr (!L::is_dos) level = rd8(c, L::level_display_table + level);
  c.eax = level;
  recomp::divide_u8(c, 10);
  wr8(c, L::prompt_line2 + 1, static_cast<u8>('0' + recomp::al(c)));
  wr8(c, L::prompt_line2 + 2, static_cast<u8>('0' + recomp::ah(c)));

  const auto draw_line = [&c](u32 text, u32 y, u32 call_site) {
    c.esi = text;
    c.eax = prompt_x + get(c, L::menu_origin_x);
    c.ebx = y + get(c, L::menu_origin_y);
    c.ecx = L::overwrite_prompt_font;
    c.edx = box_text_limit;
    return recomp::call_guest(c, L::draw_string, return_point(L::draw_overwrite_prompt, call_site));
  };
  if (!draw_line(L::prompt_line1, prompt_line1_y, 3)) return;

  // A slot description holds 40 bytes; one without its 0 is cut there.
  const u32 description = rd32(c, description_pointers<L> + 4 * u32{s});
  c.edi = L::prompt_line2 + prompt_description_offset;
  for (u32 i = 0; i < slot_description_bytes; ++i) {
    const u8 ch = rd8(c, description + i);
    if (ch == 0) break;
    wr8(c, c.edi++, ch);
  }
  wr8(c, c.edi, ' ');
  wr8(c, c.edi + 1, '?');
  wr8(c, c.edi + 2, 0);
  if (!draw_line(L::prompt_line2, prompt_line2_y, 4)) return;

  c.esi = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  guest_return(c);
}

// Waits for a key: CF = 0 for "y" or "Y", CF = 1 for any other; AX = the key.
void wait_for_yes_key(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::wait_for_yes_key;
  recomp::function_entry(c, self);
  for (;;) {
    GUEST_CALL(c, L::read_menu_key, return_point(self, 1));
    if (c.cf) break;
    recomp::service_check(c);
  }
  const u8 key = recomp::al(c);
  c.cf = key == key_y || key == key_capital_y ? 0 : 1;
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(confirm_overwrite_slot)
KOLV_FOR_BOTH_RELEASES(draw_overwrite_prompt)

}  // namespace kolv
