#include "host/launcher/folder_entry_filter.h"

#include <string>

#include "base/text.h"

namespace recomp {
namespace {

char fold_ascii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

}  // namespace

bool match_wildcard_pattern(std::string_view pattern, std::string_view name) {
  // One pass with a single way back: on a mismatch the latest "*" takes one
  // more byte. An earlier star never needs to take more, since whatever the
  // later one leaves over it could have covered too; so this answers as the
  // plain recursive search over every star does, without its exponential cost.
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == '?' || fold_ascii(pattern[p]) == fold_ascii(name[n]))) {
      ++p, ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool folder_entry_filter(std::string_view pattern, std::string_view entry_name) {
  if (is_valid_utf8(entry_name)) return match_wildcard_pattern(pattern, entry_name);
  return match_wildcard_pattern(pattern, utf8_lossy(entry_name));
}

bool folder_entry_filter(std::string_view pattern, const std::filesystem::directory_entry& entry) {
  return folder_entry_filter(pattern, std::string_view(entry.path().filename().native()));
}

}  // namespace recomp
