/*
 * Keeps one process-wide list of keycodes for the hotkey actions and translates it to and from the
 * text of the settings file. A settings line goes through parse_hotkey_setting and parse_key_value
 * to set_hotkey, which takes a copy of the bindings, changes it and stores it whole. On the way
 * out, write_hotkey_lines formats a list that its caller passes in and doesn't look at the stored
 * one.
 */
#include "host/hotkeys/hotkeys.h"

#include <mutex>
#include <optional>
#include <vector>

#include "base/panic.h"

namespace recomp {
namespace {

// Guards stored_hotkeys. It isn't recursive, and get_hotkeys and store_hotkeys each take it, so a
// function that holds it must not call them.
std::mutex hotkey_mutex;
std::vector<u32> stored_hotkeys;  // empty until something is stored

bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

int digit_value(char c, unsigned base) {
  int value = -1;
  if (c >= '0' && c <= '9') value = c - '0';
  else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  // Letters get their hexadecimal value first and the base rules them out here: "a" is 10, refused
  // in base 10 and accepted in base 16.
  return value >= 0 && static_cast<unsigned>(value) < base ? value : -1;
}

// An unsigned 32-bit number: an optional "+", then at least one digit, no overflow.
std::optional<u32> parse_number(std::string_view text, unsigned base) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  for (char c : text) {
    const int digit = digit_value(c, base);
    if (digit < 0) return std::nullopt;
    // Can't wrap: value is at most 0xFFFFFFFF before this step, and 16 times that plus 15 fits
    // easily in 64 bits.
    value = value * base + static_cast<unsigned>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<u32>(value);
}

// The keycode a settings value names; none when the value isn't understood.
std::optional<u32> parse_key_value(std::string_view value) {
  value = trim(value);
  if (value.empty() || equals_ignore_case(value, "none")) return 0u;
  // The length test leaves a lone "F" to the letter keys below. "F5" gives 0x4000003A + 5 - 1 =
  // 0x4000003E, while "F13" matches no form and yields no keycode.
  if (value.size() > 1 && (value.front() == 'F' || value.front() == 'f')) {
    if (auto n = parse_number(value.substr(1), 10); n && *n >= 1 && *n <= 12) return keycode_f1 + *n - 1;
  }
  if (value.starts_with("0x")) {
    auto n = parse_number(value.substr(2), 16);
    // Zero is refused here, so "0x0" is not another way to write "none".
    if (n && *n != 0) return *n;
    return std::nullopt;
  }
  if (value.size() == 1) {
    const char c = value.front();
    if (c >= '0' && c <= '9') return static_cast<u32>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return static_cast<u32>(ascii_lower(c));
  }
  return std::nullopt;
}

}  // namespace

HotkeyBindings default_hotkeys() {
  HotkeyBindings keys{};
  for (std::size_t i = 0; i < hotkey_actions.size(); ++i) keys[i] = hotkey_actions[i].default_key;
  return keys;
}

HotkeyBindings get_hotkeys() {
  std::lock_guard lock(hotkey_mutex);
  // Covers both the empty list at the start and a stored list of another length, so the copy below
  // can't read past its end.
  if (stored_hotkeys.size() != hotkey_actions.size()) return default_hotkeys();
  HotkeyBindings keys{};
  for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = stored_hotkeys[i];
  return keys;
}

void store_hotkeys(std::span<const u32> keycodes) {
  // Copied before the lock is taken, so the allocation doesn't keep readers waiting.
  std::vector<u32> copy(keycodes.begin(), keycodes.end());
  std::lock_guard lock(hotkey_mutex);
  stored_hotkeys = std::move(copy);
}

void set_hotkey(std::size_t action, u32 keycode) {
  if (action >= hotkey_actions.size()) panic("hotkey action " + std::to_string(action) + " doesn't exist");
  HotkeyBindings keys = get_hotkeys();
  if (keycode != 0) {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == keycode) {
        // Must run before keys[action] is overwritten below, since it passes on the old key. With
        // the defaults, binding action 0 to F11 gives action 1 F10. If the action already has this
        // keycode, nothing changes.
        keys[i] = keys[action];
        break;
      }
    }
  }
  keys[action] = keycode;
  store_hotkeys(keys);
}

bool parse_hotkey_setting(std::string_view key, std::string_view value) {
  constexpr std::string_view prefix = "hotkey.";
  if (!key.starts_with(prefix)) return false;
  const std::string_view name = key.substr(prefix.size());
  std::optional<std::size_t> action;
  for (std::size_t i = 0; i < hotkey_actions.size(); ++i) {
    if (hotkey_actions[i].key == name) action = i;
  }
  // An empty value parses as keycode 0 and clears the action, whereas a value that isn't
  // understood gives no keycode and leaves the binding as it was.
  const std::optional<u32> keycode = parse_key_value(value);
  if (action && keycode) set_hotkey(*action, *keycode);
  return true;
}

std::string format_hotkey_key(u32 keycode) {
  if (keycode == 0) return "none";
  // 0x4000003E - 0x4000003A + 1 = 5, so it reads "F5".
  if (keycode >= keycode_f1 && keycode <= keycode_f12) return "F" + std::to_string(keycode - keycode_f1 + 1);
  if (keycode >= '0' && keycode <= '9') return std::string(1, static_cast<char>(keycode));
  // Letter keys carry the small letter's code. A capital letter's code is no
  // key of its own and would read back as the small one, so it stays in hex.
  if (keycode >= 'a' && keycode <= 'z') return std::string(1, static_cast<char>(keycode - 'a' + 'A'));
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  // Takes the lowest digit first and puts each next one in front: 0x2d adds "d", then "2". Keycode
  // 0 has returned above, so there is at least one digit.
  for (u32 rest = keycode; rest != 0; rest >>= 4) hex.insert(hex.begin(), digits[rest & 0xF]);
  return "0x" + hex;
}

void write_hotkey_lines(std::span<const u32> bindings, std::string& text) {
  // A list shorter than the table writes lines only for the actions it covers.
  for (std::size_t i = 0; i < hotkey_actions.size() && i < bindings.size(); ++i) {
    text += "hotkey.";
    text += hotkey_actions[i].key;
    text += '=';
    text += format_hotkey_key(bindings[i]);
    text += '\n';
  }
}

}  // namespace recomp
