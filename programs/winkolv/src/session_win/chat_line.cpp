// The message line of a linked game, and the hidden message.
#include "session_win/chat_line.h"

#include "session_win/session_body.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;

constexpr u16 hidden_text_end = 2084;
// The hidden text is game data; a text without its end stops here.
constexpr u32 hidden_text_longest = 256;

// The key test runs between a save and a restore of all registers, so the key in EAX survives and
// the answer is carried out in `down`. After false the caller returns at once, without its own
// restore.
bool key_state(CpuState& c, recomp::Routine test, u32 return_address, bool& down) {
  recomp::push_all_registers(c);
  GUEST_GO_ON_OR(recomp::call_guest(c, test, return_address), false);
  down = c.eax != 0;
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

void handle_chat_line_key(CpuState& c) {
  static constexpr recomp::Routine self = L::handle_chat_line_key;
  recomp::function_entry(c, self);
  const auto at = [](u32 n) { return return_point(self, n); };
  const auto finish = [&] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  recomp::push_all_registers(c);
  bool down = false;
  if (!key_state(c, L::is_ctrl_down, at(1), down)) return;
  if (down) return finish();
  const u8 key = recomp::al(c), scan = recomp::ah(c);
  // The 36 bytes dropped below are the eight saved registers, 32 bytes, and the 4-byte return
  // address.
  if (get(c, L::chat_close_keys_enabled) != 0 && (scan == 88 || key == 27)) {
    // On at the top of the in-game loop; the saved registers and the return
    // address are dropped rather than left on the stack.
    c.esp += 36;
    return jump_to_session(c, L::chat_escape_to_loop.address);
  }
  const u32 length = get(c, L::chat_line_length);
  if (key == 8) {
    if (length != 0) {
      put(c, L::chat_line_length, length - 1);
      recomp::wr8(c, L::chat_line_keys + length - 1, 0);
    }
    return finish();
  }
  if (key == 13) {
    GUEST_CALL(c, L::build_and_send_link_packet, at(2));
    return finish();
  }
  recomp::push32(c, c.eax);
  c.eax = get(c, L::chat_language);
  GUEST_CALL(c, L::format_chat_line, at(3));
  c.esi = L::chat_line_text;
  recomp::push32(c, c.ecx);
  c.ecx = 4733;
  GUEST_CALL(c, L::measure_string, at(4));
  c.ecx = recomp::pop32(c);
  const int32_t width = static_cast<int32_t>(c.eax);
  c.eax = recomp::pop32(c);
  // The line is measured as it stood before this key. Backspace and Enter were handled earlier, so
  // a full line can still be shortened or sent.
  if (width >= 106) return finish();

  c.ebx = scan;
  if (scan >= 58) {
    // Scan codes 71 to 82 take entries 0 to 11 of the keypad table; 58 to 70 and everything from
    // 83 up are refused.
    if (scan < 71 || scan - 71 >= 12) return finish();
    c.ebx = recomp::rd8(c, L::keypad_key_codes + (scan - 71));
  } else if (scan == 54 || scan == 42 || scan == 28 || scan == 29 || scan == 14 || scan == 15) {
    return finish();
  }
  // Shift and Alt pick further banks of key codes, and Shift wins when both are down. Scan code 11
  // becomes 69 with Shift and 127 with Alt; 12 with Alt gives 128 and is refused.
  if (!key_state(c, L::is_shift_down, at(5), down)) return;
  if (down) {
    recomp::set_bl(c, recomp::bl(c) + 58);
  } else {
    if (!key_state(c, L::is_alt_down, at(6), down)) return;
    if (down) {
      recomp::set_bl(c, recomp::bl(c) + 116);
      if (static_cast<int16_t>(recomp::bx(c)) >= 128) return finish();
    }
  }
  const u32 table = recomp::rd32(c, L::chat_key_tables + 4 * get(c, L::chat_language));
  if (recomp::rd8(c, table + c.ebx) == 255) return finish();
  // The last key goes in at index 60, so the line holds up to 61 key codes; further keys are
  // dropped.
  if (length <= 60) {
    recomp::wr8(c, L::chat_line_keys + length, recomp::bl(c));
    put(c, L::chat_line_length, length + 1);
  }
  finish();
}

void draw_hidden_message_step(CpuState& c) {
  constexpr recomp::Routine self = L::draw_hidden_message_step;
  recomp::function_entry(c, self);
  // Zero means off. From 1, the count lets 62 calls draw, and the next one reaches 64 and goes to
  // the quit routine.
  if (get(c, L::hidden_message_frames) == 0) return recomp::guest_return(c);
  put(c, L::hidden_message_frames, get(c, L::hidden_message_frames) + 1);
  if (get(c, L::hidden_message_frames) == 64) return recomp::enter_guest_function(c, L::quit_game_session.address);
  c.esi = L::hidden_text;
  put(c, L::hidden_key_index, 0);
  put(c, L::hidden_text_x, 32);
  put(c, L::hidden_text_y, 32);
  for (u32 n = 0; n < hidden_text_longest; ++n) {
    const u16 word = recomp::rd16(c, c.esi);
    c.esi += 2;
    // The end mark is compared before a key is subtracted, so it stands unencoded in the text.
    if (word == hidden_text_end) break;
    const u8 k = get(c, L::hidden_key_index);
    // Four 16-bit keys are used in turn, 0, 1, 2, 3 and 0 again.
    recomp::set_ax(c, word - recomp::rd16(c, L::hidden_text_keys + 2 * k));
    put(c, L::hidden_key_index, (k + 1) & 3);
    recomp::set_cx(c, recomp::ax(c));
    recomp::set_ax(c, get(c, L::hidden_text_x));
    recomp::set_bx(c, get(c, L::hidden_text_y));
    const u32 esi = c.esi;
    GUEST_CALL(c, L::draw_small_font_char, return_point(self, 1));
    c.esi = esi;
    // The drawing call leaves the next character's x in AX; y stays at 32.
    put(c, L::hidden_text_x, recomp::ax(c));
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

}  // namespace kolv
