#include "host/pc/us_keyboard.h"

#include <string_view>

namespace recomp {
namespace {

// The four character rows, unshifted and shifted, each with the scan code of
// its first key.
struct KeyRow {
  std::string_view plain, shifted;
  u8 first_scan_code;
};
constexpr KeyRow key_rows[] = {
    {"1234567890-=", "!@#$%^&*()_+", 0x02},
    {"qwertyuiop[]", "QWERTYUIOP{}", 0x10},
    {"asdfghjkl;'`", "ASDFGHJKL:\"~", 0x1E},
    {"\\zxcvbnm,./", "|ZXCVBNM<>?", 0x2B},
};

// The keys outside the rows that type a character, the same with shift.
struct ControlKey {
  u8 scan_code, character;
};
constexpr ControlKey control_keys[] = {{0x01, 27}, {0x0E, 8}, {0x0F, 9}, {0x1C, 13}, {0x39, 32}};

}  // namespace

std::optional<u8> us_key_character(u8 scan_code, bool shifted) {
  for (const ControlKey& key : control_keys)
    if (key.scan_code == scan_code) return key.character;
  for (const KeyRow& row : key_rows) {
    if (scan_code >= row.first_scan_code && scan_code < row.first_scan_code + row.plain.size()) {
      const std::string_view characters = shifted ? row.shifted : row.plain;
      return static_cast<u8>(characters[scan_code - row.first_scan_code]);
    }
  }
  return std::nullopt;
}

std::optional<u8> us_key_of_character(u8 character) {
  for (const ControlKey& key : control_keys)
    if (key.character == character) return key.scan_code;
  for (const KeyRow& row : key_rows) {
    const std::size_t at = row.plain.find(static_cast<char>(character));
    if (at != std::string_view::npos) return static_cast<u8>(row.first_scan_code + at);
  }
  return std::nullopt;
}

}  // namespace recomp
