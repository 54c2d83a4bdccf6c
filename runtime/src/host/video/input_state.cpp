/*
 * Turns key and mouse button messages into per-code state: one array says down or up, the other
 * marks a press that has not been read yet. A message is mapped to a code and then pressed or
 * released; a release that meets an unread press is queued instead of applied. Once a reader has
 * cleared the mark, release_unpressed_keys applies the queued release, so a quick tap is not lost.
 */
#include "host/video/input_state.h"

#include <algorithm>
#include <string_view>

#include "host/machine_state.h"
#include "host/user32/windows/message_queue.h"

namespace recomp {
namespace {

// Keys that report an 0xE0 prefix carry bit 7.
constexpr u8 extended = 0x80;

// The letter rows of the keyboard, each with the scan code of its first key.
struct LetterRow {
  std::string_view letters;
  u8 first_scan_code;
};
constexpr LetterRow letter_rows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};

}  // namespace

void press_input_code(InputState& input, u32 code) {
  // A repeated press cancels the queued release of the earlier one, which would otherwise lift the
  // key while it is held.
  std::erase(input.release_pending, u64{code});
  input.state[code] = input_down;
  input.pressed[code] = 1;
}

void release_input_code(InputState& input, u32 code) {
  if (input.pressed[code] != 0)
    input.release_pending.push_back(code);
  else
    input.state[code] = 0;
}

void release_unpressed_keys(InputState& input) {
  std::erase_if(input.release_pending, [&](u64 code) {
    // A code whose press is still unread stays queued for a later call.
    if (input.pressed[code] != 0) return false;
    input.state[code] = 0;
    return true;
  });
}

std::optional<u8> virtual_key_to_scan_code(u32 virtual_key) {
  switch (virtual_key) {
    case 8: return 14;   // Backspace
    case 9: return 15;   // Tab
    case 13: return 28;  // Enter
    case 16: return 42;  // Shift
    case 17: return 29;  // Ctrl
    case 18: return 56;  // Alt
    case 27: return 1;   // Escape
    case 32: return 57;  // Space
    case 33: return extended | 0x49;  // Page Up
    case 34: return extended | 0x51;  // Page Down
    case 35: return extended | 0x4F;  // End
    case 36: return extended | 0x47;  // Home
    case 37: return extended | 0x4B;  // Left
    case 38: return extended | 0x48;  // Up
    case 39: return extended | 0x4D;  // Right
    case 40: return extended | 0x50;  // Down
    case 45: return extended | 0x52;  // Insert
    case 46: return extended | 0x53;  // Delete
    case 0x7A: return 87;  // F11
    case 0x7B: return 88;  // F12
    default: break;
  }
  if (virtual_key == '0') return 11;
  // The digit row runs from 1 at code 2 to 9 at code 10; 0 follows at 11, hence its own case.
  if (virtual_key >= '1' && virtual_key <= '9') return static_cast<u8>(2 + virtual_key - '1');
  if (virtual_key >= 0x70 && virtual_key <= 0x79) return static_cast<u8>(59 + virtual_key - 0x70);  // F1-F10
  if (virtual_key >= 'A' && virtual_key <= 'Z') {
    for (const LetterRow& row : letter_rows) {
      // The place in the row is added to the row's first code: S is at 1 in the second row, giving
      // 0x1E + 1 = 0x1F.
      const std::size_t at = row.letters.find(static_cast<char>(virtual_key));
      if (at != std::string_view::npos) return static_cast<u8>(row.first_scan_code + at);
    }
  }
  return std::nullopt;
}

void apply_input_message(InputState& input, u32 message, u32 w_param) {
  namespace wm = window_message;
  switch (message) {
    case wm::key_down:
    case wm::key_up:
      // A key without a scan code leaves the state alone, though push_input_message can still
      // queue its message.
      if (const auto code = virtual_key_to_scan_code(w_param)) {
        if (message == wm::key_down)
          press_input_code(input, *code);
        else
          release_input_code(input, *code);
      }
      break;
    case wm::left_button_down: press_input_code(input, left_button_code); break;
    case wm::left_button_up: release_input_code(input, left_button_code); break;
    case wm::right_button_down: press_input_code(input, right_button_code); break;
    case wm::right_button_up: release_input_code(input, right_button_code); break;
    default: break;
  }
}

void push_input_message(MachineState& machine, u32 message, u32 w_param, u32 l_param) {
  // The state changes first, so it is current by the time the message is in the queue.
  apply_input_message(machine.input, message, w_param);
  if (!machine.dos_release_running) post_message(machine, message, w_param, l_param);
}

}  // namespace recomp
