// The key editors of the DOS release's text fields.
#include "front_end_screens/screen_loop.h"
#include "front_end_screens/stereo_pairs.h"
#include "front_end_screens/text_entry.h"

namespace kolv {

using L = Dos;
using recomp::return_point;

namespace {

constexpr u8 first_digit = '0', last_digit = '9';
constexpr u8 first_small_letter = 'a', last_small_letter = 'z';
constexpr u8 capital_offset = 'a' - 'A';
constexpr i32 control_offset = 96;
constexpr i32 control_codes = 26;
// A list of distinct byte values ended by 255 holds at most 255 of them.
constexpr u32 extra_text_chars_room = 256;

enum Site : u32 { backspace_pair = 1, extra_char_test = 6, typed_pair = 7 };

bool in_signed_range(u8 key, u8 low, u8 high) {
  const i8 k = static_cast<i8>(key);
  return k >= static_cast<i8>(low) && k <= static_cast<i8>(high);
}

// Esc: the saved copy goes back into the field, up to its zero byte but
// never more than the field may hold, and the entry ends.
void cancel_entry(CpuState& c) {
  put(c, L::text_entry_flag, 0);
  put(c, L::hotkeys_disabled_flag, 0);
  c.esi = get(c, L::text_entry_saved_text);
  c.edi = get(c, L::text_entry_text);
  const u32 room = get(c, L::text_entry_max_length);
  for (u32 k = 0;; ++k) {
    const u8 b = k == room ? 0 : recomp::rd8(c, c.esi);
    recomp::wr8(c, c.edi, b);
    ++c.esi;
    ++c.edi;
    if (b == 0) break;
  }
  put(c, L::pointer_enable_flag, 1);
}

// Enter: the text ends at the cursor and the entry ends.
void accept_entry(CpuState& c) {
  c.edi = get(c, L::text_entry_cursor);
  recomp::wr8(c, c.edi, 0);
  put(c, L::text_entry_flag, 0);
  put(c, L::hotkeys_disabled_flag, 0);
  put(c, L::pointer_enable_flag, 1);
}

// The last byte of the text goes; the cursor moves back onto it.
void remove_last_byte(CpuState& c) {
  c.edi = get(c, L::text_entry_cursor) - 1;
  put(c, L::text_entry_cursor, c.edi);
  recomp::wr8(c, c.edi, 0);
}

// The typed character at the cursor; then the cursor past it, the text
// ended there and counted.
void store_at_cursor(CpuState& c, u8 key) {
  c.edi = get(c, L::text_entry_cursor);
  recomp::wr8(c, c.edi, key);
}
void advance_cursor(CpuState& c) {
  c.edi = get(c, L::text_entry_cursor) + 1;
  put(c, L::text_entry_cursor, c.edi);
  recomp::wr8(c, c.edi, 0);
  put(c, L::text_entry_length, static_cast<u8>(get(c, L::text_entry_length) + 1));
}

// A stereo pair with EAX and EDX kept.
[[nodiscard]] bool pair_keeping_eax_edx(CpuState& c, recomp::Routine self, u32 site, u32 left, u32 right) {
  recomp::push32(c, c.eax);
  recomp::push32(c, c.edx);
  if (!play_stereo_pair<L>(c, self, site, left, right)) return false;
  c.edx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  return true;
}

bool field_full(CpuState& c) {
  const u8 length = get(c, L::text_entry_length), room = get(c, L::text_entry_max_length);
  recomp::set_compare_flags(c, length, room, 1);
  return static_cast<i8>(length) >= static_cast<i8>(room);
}

// A byte of the keyboard block, reached through its offset.
bool key_held(CpuState& c, u32 block_byte) { return recomp::rd8(c, get(c, L::interrupt_data_offset) + block_byte) != 0; }

}  // namespace

void edit_telephone_number_key(CpuState& c) {
  constexpr recomp::Routine self = L::edit_telephone_number_key;
  recomp::function_entry(c, self);
  const u8 key = get(c, L::screen_key_char);
  recomp::set_al(c, key);
  if (key == key_escape) {
    cancel_entry(c);
    return recomp::guest_return(c);
  }
  if (get(c, L::text_entry_flag) == 0) return recomp::guest_return(c);
  const u8 length = get(c, L::text_entry_length);
  if (key == key_backspace && length != 0) {
    if (!pair_keeping_eax_edx(c, self, backspace_pair, 33, 34)) return;
    remove_last_byte(c);
    put(c, L::text_entry_length, static_cast<u8>(length - 1));
    return recomp::guest_return(c);
  }
  if (key == key_enter && length != 0) {
    accept_entry(c);
    return recomp::guest_return(c);
  }
  if (field_full(c)) return recomp::guest_return(c);
  if (key != key_comma && !in_signed_range(key, first_digit, last_digit)) return recomp::guest_return(c);
  if (!pair_keeping_eax_edx(c, self, typed_pair, 53, 54)) return;
  store_at_cursor(c, key);
  advance_cursor(c);
  recomp::guest_return(c);
}

void edit_text_field_key(CpuState& c) {
  constexpr recomp::Routine self = L::edit_text_field_key;
  recomp::function_entry(c, self);
  u8 key = get(c, L::screen_key_char);
  recomp::set_al(c, key);
  if (key == no_screen_key) return recomp::guest_return(c);
  if (key == key_escape) {
    cancel_entry(c);
    return recomp::guest_return(c);
  }
  if (get(c, L::text_entry_flag) == 0) return recomp::guest_return(c);
  const u8 length = get(c, L::text_entry_length);
  if (key == key_backspace && length != 0) {
    if (!pair_keeping_eax_edx(c, self, backspace_pair, 33, 34)) return;
    remove_last_byte(c);
    u8 removed = 1;
    // A caret and the character after it go as one.
    if (c.edi > get(c, L::text_entry_text) && recomp::rd8(c, c.edi - 1) == key_caret) {
      remove_last_byte(c);
      removed = 2;
    }
    put(c, L::text_entry_length, static_cast<u8>(length - removed));
    return recomp::guest_return(c);
  }
  if (key == key_enter) {
    if (get(c, L::text_entry_allow_empty) != 0 || length != 0) accept_entry(c);
    return recomp::guest_return(c);
  }
  if (field_full(c)) return recomp::guest_return(c);
  GUEST_CALL(c, L::is_extra_text_char, return_point(self, extra_char_test));
  key = recomp::al(c);
  const bool taken = c.cf || in_signed_range(key, first_small_letter, last_small_letter) ||
                     in_signed_range(key, first_digit, last_digit);
  if (!taken) return recomp::guest_return(c);
  if (key_held(c, L::keyboard_ctrl_key)) {
    const i32 code = static_cast<i8>(key) - control_offset;
    if (code < 0 || code >= control_codes) return recomp::guest_return(c);
    key = static_cast<u8>(code);
  } else {
    // The Shift keys are read, but letters are stored as capitals either way.
    (void)key_held(c, L::keyboard_left_shift);
    (void)key_held(c, L::keyboard_right_shift);
    if (in_signed_range(key, first_small_letter, last_small_letter)) key = static_cast<u8>(key - capital_offset);
  }
  recomp::set_al(c, key);
  store_at_cursor(c, key);
  if (!pair_keeping_eax_edx(c, self, typed_pair, 53, 54)) return;
  advance_cursor(c);
  recomp::guest_return(c);
}

void is_extra_text_char(CpuState& c) {
  recomp::function_entry(c, L::is_extra_text_char);
  const u8 key = recomp::al(c);
  const u32 saved_esi = c.esi;
  c.esi = L::extra_text_chars;
  bool match = false;
  for (u32 k = 0; k < extra_text_chars_room; ++k) {
    const u8 b = recomp::rd8(c, c.esi);
    recomp::set_compare_flags(c, key, b, 1);
    if (b == key) {
      match = true;
      break;
    }
    ++c.esi;
    if (recomp::rd8(c, c.esi) == extra_text_chars_end) break;
  }
  c.esi = saved_esi;
  c.cf = match;
  recomp::guest_return(c);
}

}  // namespace kolv
