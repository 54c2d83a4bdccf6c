/*
 * Turns the text of script arguments into numbers through one strict reader built on
 * std::from_chars, and splits arguments at commas. A number counts only when the whole text is
 * used up; otherwise the result is none, or 0 through the parse_ forms.
 */
#include "host/script/script_numbers.h"

#include <charconv>
#include <system_error>

namespace recomp {
namespace {

// The text without one leading "+", or none when a second sign follows it.
std::optional<std::string_view> without_plus(std::string_view text) {
  if (!text.starts_with('+')) return text;
  // std::from_chars takes no leading "+", so it is removed here. Without the next check "+-5"
  // would be read as -5.
  text.remove_prefix(1);
  if (text.starts_with('+') || text.starts_with('-')) return std::nullopt;
  return text;
}

template <class T, class... Format>
std::optional<T> read_whole(std::string_view text, Format... format) {
  const auto digits = without_plus(text);
  if (!digits || digits->empty()) return std::nullopt;
  T value{};
  const char* end = digits->data() + digits->size();
  const auto [stop, error] = std::from_chars(digits->data(), end, value, format...);
  // Overflow sets an error, while trailing text leaves `stop` short of the end: "12x" stops after
  // "12" and gives none.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace

std::optional<u32> read_script_decimal(std::string_view text) { return read_whole<u32>(text, 10); }

std::optional<u64> read_script_decimal64(std::string_view text) { return read_whole<u64>(text, 10); }

std::optional<u32> read_script_hex(std::string_view text) { return read_whole<u32>(text, 16); }

std::optional<i32> read_script_signed(std::string_view text) { return read_whole<i32>(text, 10); }

std::optional<double> read_script_seconds(std::string_view text) {
  return read_whole<double>(text, std::chars_format::general);
}

std::optional<float> read_script_float(std::string_view text) {
  return read_whole<float>(text, std::chars_format::general);
}

std::pair<std::string_view, std::string_view> split_at_comma(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return {text, {}};
  return {text.substr(0, comma), text.substr(comma + 1)};
}

std::pair<u32, u32> parse_script_point(std::string_view text) {
  // "100,50" gives {100, 50}, and "100" gives {100, 0}, since the empty second part reads as 0.
  const auto [x, y] = split_at_comma(text);
  return {parse_script_decimal(x), parse_script_decimal(y)};
}

}  // namespace recomp
