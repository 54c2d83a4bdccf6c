/*
 * Checks, repairs and formats text byte by byte, without consulting the locale. One UTF-8 decoder
 * serves both the validity check, which stops at the first bad sequence, and the lossy copy, which
 * puts in a replacement and goes on. The number parsers share one loop, the 32-bit one narrowing
 * the 64-bit result. No state is kept between calls; trimming returns a view into the caller's
 * characters, so these must outlive it.
 */
#include "base/text.h"

namespace recomp {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the well-formed UTF-8 sequence at text[i]; 0 when there is none,
// with `skip` set to the bytes of its longest well-formed prefix (at least 1).
std::size_t utf8_sequence(std::string_view text, std::size_t i, std::size_t& skip) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  if (b0 < 0x80) return 1;
  std::size_t length = 0;
  // These bounds hold for the second byte only. After E0 or F0 a raised low refuses overlong
  // forms, after ED a lowered high refuses surrogates, and after F4 it refuses code points above
  // U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) length = 2;
  else if (b0 == 0xE0) length = 3, low = 0xA0;
  else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) length = 3;
  else if (b0 == 0xED) length = 3, high = 0x9F;
  else if (b0 == 0xF0) length = 4, low = 0x90;
  else if (b0 >= 0xF1 && b0 <= 0xF3) length = 4;
  else if (b0 == 0xF4) length = 4, high = 0x8F;
  else {
    skip = 1;
    return 0;
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) {
      skip = k;
      return 0;
    }
    const auto b = static_cast<unsigned char>(text[i + k]);
    if (b < low || b > high) {
      // The offending byte is not skipped, since it may start a sequence itself: E2 82 41 gives
      // skip 2, so one U+FFFD stands for E2 82 and the 41 is read next as "A".
      skip = k;
      return 0;
    }
    // Later bytes take the full continuation range again.
    low = 0x80, high = 0xBF;
  }
  return length;
}

}  // namespace

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty() && is_white_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_white_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    std::size_t skip = 0;
    const std::size_t length = utf8_sequence(text, i, skip);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t skip = 0;
    const std::size_t length = utf8_sequence(text, i, skip);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      i += skip;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.string()); }

std::optional<u64> parse_whole_number_64(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Tested after the sign is removed, so a lone "+" is refused too.
  if (text.empty()) return std::nullopt;
  u64 value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<unsigned>(c - '0');
    // Tested before multiplying, so value never wraps. With value 1844674407370955161 the digit 5
    // still fits and gives the 64-bit maximum; for 6 the limit drops to 1844674407370955160 and
    // the text is refused.
    if (value > (~u64{0} - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<u32> parse_whole_number(std::string_view text) {
  const std::optional<u64> value = parse_whole_number_64(text);
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<u32>(*value);
}

std::string byte_size_text(u64 bytes) {
  constexpr u64 mebibyte = u64{1} << 20;
  // Zero divides evenly as well, and is kept out so that it reads "0 bytes".
  if (bytes != 0 && bytes % mebibyte == 0) return std::to_string(bytes / mebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string quote_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        // Bytes from 0x80 up pass unchanged, which keeps UTF-8 sequences whole.
        if (byte < 0x20 || byte == 0x7F) {
          static constexpr char digits[] = "0123456789abcdef";
          out += "\\u{";
          if (byte >= 0x10) out += digits[byte >> 4];
          out += digits[byte & 0xF];
          out += '}';
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace recomp
