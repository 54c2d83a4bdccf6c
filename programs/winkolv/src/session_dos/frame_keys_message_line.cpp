// The message line of a DOS link game, and the hidden message drawn after
// the second hidden key sequence, which then ends the game.
#include "session_dos/frame_keys.h"

namespace kolv {
namespace {

using L = dos_session::FrameKeysLayout;
using recomp::return_point;

constexpr u8 key_backspace = 8, key_enter = 13, key_escape = 27, scan_f12 = 88;
// The message line's font and the widest text it takes.
constexpr u32 message_font = 0x1272;
constexpr i32 message_widest = 106;
// The keypad's scan codes, which map through their own table.
constexpr u8 first_keypad_scan = 71, keypad_scans = 12, first_table_scan = 58;
// A key table's mark for a key index the line does not take.
constexpr u8 key_not_taken = 255;
constexpr u32 longest_message = 60;

constexpr u16 hidden_message_end = 0x824;
// The hidden message is game data: a text without its end code stops here.
constexpr u32 hidden_message_longest = 1024;
constexpr u32 hidden_message_frames_to_exit = 64;
constexpr u16 hidden_message_start = 32;

u8 keyboard_byte(CpuState& c, u32 address) { return recomp::rd8(c, address + get(c, L::keyboard_block_offset)); }

// A call of the merged session code, with the flat-DS check at its call.
#define MESSAGE_LINE_CALL(c, callee, return_address)                          \
  do {                                                                        \
    if (!::kolv::dos_session::body_call((c), (callee), (return_address))) return; \
  } while (0)

// The key index that a scan code gives the line, or none when the line drops
// the key. Scan codes of 58 and more (as a signed byte) are the keypad's.
bool key_index_of(CpuState& c) {
  const u8 scan = recomp::bl(c);
  if (static_cast<i8>(scan) >= static_cast<i8>(first_table_scan)) {
    const u8 keypad = static_cast<u8>(scan - first_keypad_scan);
    if (keypad >= keypad_scans) return false;
    recomp::set_bl(c, recomp::rd8(c, L::keypad_key_table + keypad));
  } else {
    for (u8 dropped : {54, 42, 28, 29, 14, 15})  // right and left Shift, Enter, Ctrl, Backspace, Tab
      if (scan == dropped) return false;
  }
  if (keyboard_byte(c, L::keyboard_left_shift) != 0 || keyboard_byte(c, L::keyboard_right_shift) != 0) {
    recomp::set_bl(c, recomp::bl(c) + 58);
  } else if (keyboard_byte(c, L::keyboard_alt_key) != 0) {
    recomp::set_bl(c, recomp::bl(c) + 116);
    if (recomp::bl(c) >= 128) return false;
  }
  return true;
}

}  // namespace

void message_line_key(CpuState& c) {
  static constexpr recomp::Routine self = L::message_line_key;
  recomp::function_entry(c, self);
  const auto finish = [&] {
    recomp::pop_all_registers(c);
    recomp::check_flat_ds(c, self.address);
    recomp::guest_return(c);
  };
  recomp::push_all_registers(c);
  if (keyboard_byte(c, L::keyboard_ctrl_key) != 0) return finish();
  const u8 key = recomp::al(c), scan = recomp::ah(c);
  if (get(c, L::message_line_escape_flag) != 0 && (scan == scan_f12 || key == key_escape)) {
    // On at the frame-loop top; the return address and the saved registers
    // stay on the guest stack.
    recomp::check_flat_ds(c, self.address);
    return dos_session::jump_to_dos_session(c, L::message_line_escape_exit.address);
  }
  if (key == key_backspace) {
    const u32 length = get(c, L::message_length);
    if (length != 0) {
      put(c, L::message_length, length - 1);
      recomp::wr8(c, L::chat_text + length - 1, 0);
    }
    return finish();
  }
  if (key == key_enter) {
    MESSAGE_LINE_CALL(c, L::build_and_send_link_packet, return_point(self, 1));
    return finish();
  }
  recomp::push32(c, c.eax);
  c.eax = get(c, L::message_player_number);
  MESSAGE_LINE_CALL(c, L::translate_message_text, return_point(self, 2));
  c.esi = L::message_display_text;
  recomp::push32(c, c.ecx);
  c.ecx = message_font;
  MESSAGE_LINE_CALL(c, L::measure_message_width, return_point(self, 3));
  c.ecx = recomp::pop32(c);
  const i32 width = static_cast<i32>(c.eax);
  c.eax = recomp::pop32(c);
  if (width >= message_widest) return finish();

  c.ebx = scan;
  if (!key_index_of(c)) return finish();
  const u32 table = recomp::rd32(c, L::chat_key_tables + 4 * get(c, L::message_player_number));
  if (recomp::rd8(c, table + c.ebx) == key_not_taken) return finish();
  const u32 length = get(c, L::message_length);
  if (length <= longest_message) {
    recomp::wr8(c, L::chat_text + length, recomp::bl(c));
    put(c, L::message_length, length + 1);
  }
  finish();
}

void typed_code_message_step(CpuState& c) {
  static constexpr recomp::Routine self = L::typed_code_message_step;
  recomp::function_entry(c, self);
  const auto finish = [&] {
    recomp::check_flat_ds(c, self.address);
    recomp::guest_return(c);
  };
  u32 frames = get(c, L::typed_code_counter);
  if (frames == 0) return finish();
  put(c, L::typed_code_counter, ++frames);
  if (frames == hidden_message_frames_to_exit) {
    // The exit code is already stored for it.
    recomp::check_flat_ds(c, self.address);
    return recomp::enter_guest_function(c, L::exit_to_dos.address);
  }
  c.esi = L::hidden_message_text;
  put(c, L::hidden_message_spare, 0);
  put(c, L::hidden_message_x, hidden_message_start);
  put(c, L::hidden_message_y, hidden_message_start);
  // The key words run on from the last frame's drawing.
  for (u32 n = 0; n < hidden_message_longest; ++n) {
    const u16 code = recomp::rd16(c, c.esi);
    c.esi += 2;
    if (code == hidden_message_end) break;
    const u8 k = get(c, L::hidden_message_key_index);
    recomp::set_cx(c, static_cast<u16>(code - recomp::rd16(c, L::hidden_message_key + 2 * k)));
    put(c, L::hidden_message_key_index, (k + 1) & 3);
    recomp::set_ax(c, get(c, L::hidden_message_x));
    recomp::set_bx(c, get(c, L::hidden_message_y));
    const u32 cursor = c.esi;
    MESSAGE_LINE_CALL(c, L::draw_small_font_char, return_point(self, 1));
    c.esi = cursor;
    put(c, L::hidden_message_x, recomp::ax(c));
    recomp::service_check(c);
  }
  finish();
}

}  // namespace kolv
