// Reading keys from the key word and the BIOS buffer, waiting for a key or
// any input, emptying the BIOS buffer, the keyboard layout's translation and
// the Ctrl hot keys.
#include "dos_startup/devices.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// INT 16h functions come in pairs: the check function reports through the zero flag whether a key
// waits and leaves it in the buffer, the read function removes it and blocks on an empty buffer.
inline constexpr u8 bios_check_enhanced_key = 0x11;
inline constexpr u8 bios_read_enhanced_key = 0x10;
inline constexpr u8 bios_check_key = 0x01;
inline constexpr u8 bios_read_key = 0x00;
inline constexpr u8 mouse_button_bits = 7;
inline constexpr u8 first_keypad_scan_code = 0x47;
inline constexpr u8 last_keypad_scan_code = 0x52;
inline constexpr u8 first_untranslated_scan_code = 0x3A;
// A layout table holds the plain characters from 0, the Shift characters from 3Ah and the Alt
// characters from 74h, which is twice 3Ah.
inline constexpr u8 shift_part_offset = 0x3A;
inline constexpr u8 alt_part_offset = 0x74;
inline constexpr u8 no_translation = 0xFF;

void push_word(CpuState& c, u16 value) {
  c.esp -= 2;
  wr16(c, c.esp, value);
}
u16 pop_word(CpuState& c) {
  const u16 value = rd16(c, c.esp);
  c.esp += 2;
  return value;
}

// TEST of the mouse button byte against the three buttons.
bool mouse_button_held(CpuState& c) {
  const u8 held = get(c, Dos::mouse_buttons) & mouse_button_bits;
  recomp::set_logic_flags(c, held, 1);
  return held != 0;
}

// The translation of scan code `scan` with character index `index`, or
// nothing (-1).
int translated_character(CpuState& c, u8 scan) {
  u8 index = scan;
  // The compare is signed, so 3Ah to 7Fh take this branch; 80h and above are negative as i8 and go
  // to the switch instead.
  if (static_cast<i8>(scan) >= static_cast<i8>(first_untranslated_scan_code)) {
    if (scan < first_keypad_scan_code || scan > last_keypad_scan_code) return -1;
    // The index byte replaces the scan code before the Shift and Alt offsets are added; scan code
    // 4Bh reads entry 4.
    index = rd8(c, Dos::keypad_translation_indexes + (scan - first_keypad_scan_code));
  } else {
    switch (scan) {
      // Both Shift keys, Enter, Ctrl, Backspace and Tab have no translation, so the caller keeps
      // the character it already has.
      case 0x36: case 0x2A: case 0x1C: case 0x1D: case 0x0E: case 0x0F: return -1;
      default: break;
    }
  }
  const u32 edi = get(c, Dos::interrupt_object_displacement);
  // Shift is tested first and wins when Alt is held too.
  if (rd8(c, Dos::keyboard_left_shift + edi) != 0 || rd8(c, Dos::keyboard_right_shift + edi) != 0) {
    index = static_cast<u8>(index + shift_part_offset);
  } else if (rd8(c, Dos::keyboard_alt_key + edi) != 0) {
    index = static_cast<u8>(index + alt_part_offset);
    // Only scan codes up to 0Bh, the digit row, have an Alt character: 0Bh + 74h = 7Fh passes, 0Ch
    // gives 80h and is refused.
    if (index > 0x7F) return -1;
  }
  const u32 table = rd32(c, Dos::keyboard_layout_tables + 4u * get(c, Dos::keyboard_layout_number));
  const u8 character = rd8(c, table + index);
  return character == no_translation ? -1 : character;
}

}  // namespace

// Carry is the answer to the caller: set when a key was moved into the key word, clear when the
// BIOS buffer was empty. The check comes first because the read alone would wait for a key.
void read_bios_key_dos(CpuState& c) {
  recomp::function_entry(c, Dos::read_bios_key_dos);
  recomp::set_ah(c, bios_check_enhanced_key);
  recomp::raise_software_interrupt(c, 0x16);
  if (c.zf) {
    c.cf = 0;
    recomp::guest_return(c);
    return;
  }
  recomp::set_ah(c, bios_read_enhanced_key);
  recomp::raise_software_interrupt(c, 0x16);
  // The whole AX is stored, character in the low byte and scan code in the high byte, the same
  // form the keyboard interrupt routine writes.
  wr16(c, keyboard_block_byte(c, Dos::key_word), recomp::ax(c));
  c.cf = 1;
  recomp::guest_return(c);
}

void take_key_word_dos(CpuState& c) {
  recomp::function_entry(c, Dos::take_key_word_dos);
  const u32 key = keyboard_block_byte(c, Dos::key_word);
  c.eax = rd16(c, key);
  // Clearing the word hands out each key once; the flags then follow EAX, so the zero flag means
  // that no key was there.
  wr16(c, key, 0);
  recomp::set_logic_flags(c, c.eax, 4);
  recomp::guest_return(c);
}

// Either call ends the wait with carry set. A BIOS key has by then been stored in the key word,
// where take_key_word_dos can fetch it.
void wait_for_key_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::wait_for_key_dos;
  recomp::function_entry(c, self);
  for (;;) {
    GUEST_CALL(c, Dos::poll_key_word_dos, return_point(self, 1));
    if (c.cf) break;
    GUEST_CALL(c, Dos::read_bios_key_dos, return_point(self, 2));
    if (c.cf) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// A button held at the start must be let go first; then a button, a key of
// the interrupt routine or a BIOS key ends the wait.
void wait_for_input_dos(CpuState& c) {
  constexpr recomp::Routine self = Dos::wait_for_input_dos;
  recomp::function_entry(c, self);
  for (;;) {
    GUEST_CALL(c, Dos::update_mouse_state, return_point(self, 1));
    // Without this first loop a button still down from an earlier click would end the wait at
    // once.
    if (!mouse_button_held(c)) break;
    recomp::service_check(c);
  }
  for (;;) {
    GUEST_CALL(c, Dos::update_mouse_state, return_point(self, 2));
    if (mouse_button_held(c)) break;
    GUEST_CALL(c, Dos::poll_key_word_dos, return_point(self, 3));
    if (c.cf) break;
    GUEST_CALL(c, Dos::read_bios_key_dos, return_point(self, 4));
    if (c.cf) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Only the low halves of EBX, ECX and EDX are saved and put back; AX is lost.
void flush_bios_keyboard_dos(CpuState& c) {
  recomp::function_entry(c, Dos::flush_bios_keyboard_dos);
  push_word(c, static_cast<u16>(c.ebx));
  push_word(c, static_cast<u16>(c.ecx));
  push_word(c, static_cast<u16>(c.edx));
  for (;;) {
    recomp::set_ah(c, bios_check_key);
    recomp::raise_software_interrupt(c, 0x16);
    // An empty buffer must end the loop here, before the blocking read.
    if (c.zf) break;
    recomp::set_ah(c, bios_read_key);
    recomp::set_logic_flags(c, 0, 1);
    recomp::raise_software_interrupt(c, 0x16);
    recomp::service_check(c);
  }
  recomp::set_dx(c, pop_word(c));
  recomp::set_cx(c, pop_word(c));
  recomp::set_bx(c, pop_word(c));
  recomp::guest_return(c);
}

// The scan code comes in AH; AL changes only when a translation exists.
void translate_key_dos(CpuState& c) {
  recomp::function_entry(c, Dos::translate_key_dos);
  const int character = translated_character(c, recomp::ah(c));
  if (character >= 0) recomp::set_al(c, static_cast<u32>(character));
  recomp::guest_return(c);
}

// Ctrl+W switches three display bytes; Ctrl+H and Ctrl+Q are taken (carry
// set) unless a link game refuses them.
void check_control_hotkeys_dos(CpuState& c) {
  recomp::function_entry(c, Dos::check_control_hotkeys_dos);
  c.cf = 0;
  // A request that is still pending blocks all three hot keys.
  if (get(c, Dos::link_quit_flag) == 0 && get(c, Dos::ctrl_q_request) == 0 && get(c, Dos::screen_taken_flag) == 0) {
    const u32 edi = get(c, Dos::interrupt_object_displacement);
    if (rd8(c, Dos::keyboard_ctrl_key + edi) != 0) {
      switch (rd8(c, Dos::key_word + edi)) {
        case 'w':
          put(c, Dos::ctrl_w_request, 1);
          // Complementing makes a second Ctrl+W undo the first: 0 becomes FFh, then 0 again.
          put(c, Dos::view_width_test_byte, static_cast<u8>(~get(c, Dos::view_width_test_byte)));
          put(c, Dos::ctrl_w_toggle_b, static_cast<u8>(~get(c, Dos::ctrl_w_toggle_b)));
          put(c, Dos::ctrl_w_toggle_c, static_cast<u8>(~get(c, Dos::ctrl_w_toggle_c)));
          break;
        case 'h':
          if (get(c, Dos::link_play_active) == 0) {
            put(c, Dos::link_quit_flag, 1);
            c.cf = 1;
          }
          break;
        case 'q':
          // Ctrl+Q is refused only when both bytes are non-zero, while Ctrl+H is refused by link
          // play alone.
          if (get(c, Dos::display_reset_suppressed) == 0 || get(c, Dos::link_play_active) == 0) {
            put(c, Dos::ctrl_q_request, 1);
            c.cf = 1;
          }
          break;
        default: break;
      }
    }
  }
  recomp::guest_return(c);
}

}  // namespace kolv
