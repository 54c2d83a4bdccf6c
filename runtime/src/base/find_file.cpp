/*
 * Resolves a path one component at a time: each turn lists the folder reached so far, and the
 * entry that matches becomes the folder of the next turn.
 */
#include "base/find_file.h"

#include "base/text.h"

#include <system_error>

namespace recomp {
namespace {

// Compares character ranges rather than calling tolower, so the locale has no say and bytes above
// 127 stay as they are.
char fold_ascii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool equal_folding_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  return true;
}

}  // namespace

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
      if (equal_folding_ascii(utf8_lossy(name), component)) {
        match = it->path();
        break;
      }
    }
    if (!match) return std::nullopt;
    // Takes the spelling on the disk, so "DATA/a.txt" can give "data/A.TXT" under the folder.
    current = std::move(*match);

    // The last component may be a file or a folder; an earlier one that is a file fails to list on
    // the next turn.
    if (slash == std::string_view::npos) return current;
    rest.remove_prefix(slash + 1);
  }
}

}  // namespace recomp
