// The save menu lets the player type a slot's description over before the
// game is written. The typing keeps no length or cursor of its own: it works
// from what the last drawing of the description left behind, the number of
// characters drawn and the pen position behind the last one, so the buffer
// and the text on the screen always agree. A typed key is taken out of the
// menu's key, so that a "q" in a description doesn't open the quit question;
// Enter ends the typing and stays for the menu to act on.
#include "front_end_handlers/description_entry.h"

#include "cpu/instructions.h"

namespace kolv {
namespace {

using recomp::i16;
using recomp::return_point;

constexpr u8 enter_key = 13;
constexpr u8 backspace_key = 8;
constexpr u8 shift_to_capital = 32;
// The description box ends at x 178 of the menu (338 on the 640 x 480
// screen, where the menu lies 160 further right); a character needs more
// than 7 pixels of room.
constexpr u32 box_right_x = 178;
constexpr u32 high_resolution_shift_x = 160;
constexpr i16 least_room = 7;
// The description buffer's size. The drawing of the description never
// leaves a count that reaches its end; were it to, a character or its
// terminating 0 that would fall beyond the buffer is left out, and the key
// is taken all the same.
constexpr u32 description_buffer_bytes = 64;
// The cursor shows in the second half of every 16 frames.
constexpr u8 blink_mask = 15;
constexpr u8 blink_hidden_last = 7;

bool is_letter(u8 key) { return key >= 'a' && key <= 'z'; }

template <class L>
void put_in_buffer(CpuState& c, u32 index, u8 value) {
  if (index < description_buffer_bytes) recomp::wr8(c, L::description_buffer + index, value);
}

bool is_accepted(u8 key) {
  return is_letter(key) || key == '.' || key == ' ' || key == ',' || (key >= '0' && key <= '9');
}

// Either Shift key down: the DOS release reads its keyboard bytes, the
// Windows release asks the platform with every register saved. Returns
// whether the routine goes on.
template <class L>
[[nodiscard]] bool shift_down(CpuState& c, bool& down) {
  if constexpr (L::is_dos) {
    c.edi = get(c, L::keyboard_block_offset);
    down = (recomp::rd8(c, L::keyboard_left_shift + c.edi) | recomp::rd8(c, L::keyboard_right_shift + c.edi)) != 0;
  } else {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::is_shift_down, return_point(L::edit_slot_description_key, 1), false);
    down = c.eax != 0;
    recomp::pop_all_registers(c);
  }
  return true;
}

}  // namespace

template <class L>
void edit_slot_description_key(CpuState& c) {
  recomp::function_entry(c, L::edit_slot_description_key);
  if (get(c, L::description_entry_active) == 0) return recomp::guest_return(c);
  const u8 key = get(c, L::menu_key_char);
  c.ebx = key;
  if (key == enter_key) {
    put(c, L::description_entry_active, 0);
    return recomp::guest_return(c);
  }
  c.ecx = get(c, L::text_char_count);
  if (key == backspace_key) {
    // The last character shown is cut; a count beyond the buffer (never left
    // by the description's drawing) cuts nothing.
    if (c.ecx != 0 && c.ecx <= description_buffer_bytes) recomp::wr8(c, L::description_buffer + c.ecx - 1, 0);
    return recomp::guest_return(c);
  }
  u32 right = box_right_x;
  if (get(c, L::high_resolution_flag) != 0) right += high_resolution_shift_x;
  const i16 room = static_cast<i16>(right - get(c, L::text_pen_x));
  if (room <= least_room) return recomp::guest_return(c);
  if (!is_accepted(key)) return recomp::guest_return(c);
  u8 typed = key;
  if (is_letter(key)) {
    bool shifted = false;
    if (!shift_down<L>(c, shifted)) return;
    if (shifted) typed = static_cast<u8>(key - shift_to_capital);
  }
  recomp::set_bl(c, typed);
  put_in_buffer<L>(c, c.ecx, typed);
  put_in_buffer<L>(c, c.ecx + 1, 0);
  put(c, L::description_edited, 1);
  put(c, L::menu_key_char, 0);
  recomp::guest_return(c);
}

template <class L>
void draw_text_cursor(CpuState& c) {
  constexpr recomp::Routine self = L::draw_text_cursor;
  recomp::function_entry(c, self);
  if (get(c, L::description_entry_active) == 0) return recomp::guest_return(c);
  const u8 blink = static_cast<u8>((get(c, L::text_cursor_blink) + 1) & blink_mask);
  put(c, L::text_cursor_blink, blink);
  if (blink <= blink_hidden_last) return recomp::guest_return(c);
  recomp::set_ax(c, get(c, L::text_pen_x));
  recomp::set_bx(c, get(c, L::text_pen_y));
  c.ecx = L::text_cursor_image;
  recomp::push_all_registers(c);
  // With nothing drawn yet the pen is still where the box drawing put it,
  // relative to the menu.
  if (get(c, L::text_char_count) == 0) {
    c.eax += get(c, L::menu_origin_x);
    c.ebx += get(c, L::menu_origin_y);
  }
  GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table), return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(edit_slot_description_key)
KOLV_FOR_BOTH_RELEASES(draw_text_cursor)

}  // namespace kolv
