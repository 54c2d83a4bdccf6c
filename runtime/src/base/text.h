// Text rules shared across the runtime: ASCII case folding, white space,
// UTF-8 checks and repair, whole numbers.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cpu/types.h"

namespace recomp {

bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
std::string_view trim_white_space(std::string_view text);
bool is_valid_utf8(std::string_view text);
// The text with every ill-formed UTF-8 sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);
// A path as the player and the logs see it: its bytes, as `utf8_lossy` makes them.
std::string path_text(const std::filesystem::path& path);
// The text in double quotes, with a backslash before quotes and backslashes
// and control characters escaped: \n, \r, \t, \0, others as \u{1b}.
std::string quote_text(std::string_view text);
// A size as a player reads it: whole mebibytes as "4 MiB", else "4096 bytes".
std::string byte_size_text(u64 bytes);
// An unsigned 32-bit decimal number: an optional "+", digits, no overflow.
std::optional<u32> parse_whole_number(std::string_view text);
// The same up to 64 bits.
std::optional<u64> parse_whole_number_64(std::string_view text);

// A text that copies share instead of duplicating, for one text that many
// records carry (a library's name in each of its imports, a row's caption in
// each of its controls). It never changes once made; it compares by its
// characters.
class SharedText {
 public:
  SharedText() = default;
  SharedText(std::string text) : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}

  const std::string& str() const { return text_ ? *text_ : empty_text(); }
  operator const std::string&() const { return str(); }
  bool empty() const { return text_ == nullptr; }
  std::size_t size() const { return str().size(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.text_ == b.text_ || a.str() == b.str(); }

 private:
  static const std::string& empty_text() {
    static const std::string empty;
    return empty;
  }
  std::shared_ptr<const std::string> text_;
};

}  // namespace recomp
