#include "loader/find_file.h"

#include <system_error>

namespace recomp {
namespace {

char fold_ascii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool equal_folding_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

// The length of the valid UTF-8 sequence at the start of `s`, or the negated
// length of its longest valid prefix (at least 1 byte is then skipped).
int utf8_sequence(std::string_view s) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  int length;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (static_cast<std::size_t>(i) >= s.size()) return -i;
    const unsigned char b = byte(i);
    const bool ok = i == 1 ? b >= low && b <= high : b >= 0x80 && b <= 0xBF;
    if (!ok) return -i;
  }
  return length;
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const int n = utf8_sequence(bytes);
    if (n > 0) {
      text.append(bytes.substr(0, n));
      bytes.remove_prefix(n);
    } else {
      text += "\xEF\xBF\xBD";
      bytes.remove_prefix(-n);
    }
  }
  return text;
}

std::optional<std::filesystem::path> find_file_case_insensitive(const std::filesystem::path& folder,
                                                                std::string_view relative_path) {
  std::filesystem::path current = folder;
  std::string_view rest = relative_path;
  for (;;) {
    const std::size_t slash = rest.find('/');
    const std::string_view component = rest.substr(0, slash);
    if (component.empty()) return std::nullopt;

    // A listing that fails part-way ends there: what was seen until then is
    // all there is.
    std::error_code error;
    std::optional<std::filesystem::path> match;
    for (std::filesystem::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      if (equal_folding_ascii(decode_utf8_lossy(name), component)) {
        match = it->path();
        break;
      }
    }
    if (!match) return std::nullopt;
    current = std::move(*match);

    if (slash == std::string_view::npos) return current;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace recomp
