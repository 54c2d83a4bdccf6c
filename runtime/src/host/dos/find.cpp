/*
 * Turns a host folder into the list of entries a DOS find hands out, and lays one entry out as the
 * record the game reads. The folder is listed once, up front: names are put in upper case, tested
 * for 8.3 form and matched, and those that fit are sorted for a caller that pops from the back.
 * Nothing is kept here between calls; the list belongs to the caller.
 */
#include "host/dos/find.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <system_error>

#include "base/text.h"
#include "cpu/guest_memory.h"
#include "host/kernel32/files/host_file.h"

namespace recomp {
namespace {

constexpr std::size_t longest_base = 8;
constexpr std::size_t longest_extension = 3;

struct NameParts {
  std::string_view base, extension;
  bool has_dot = false;
};

// The parts are views into `name`, so its text must outlive them. "A.B.C" gives base "A" and
// extension "B.C"; "A." has a dot and an empty extension, which `match_find_entry` tells apart
// from "A".
NameParts split_name(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {name, {}, false};
  return {name.substr(0, dot), name.substr(dot + 1), true};
}

std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  return out;
}

bool fits_eight_three(std::string_view name) {
  const NameParts parts = split_name(name);
  return !parts.base.empty() && parts.base.size() <= longest_base && parts.extension.size() <= longest_extension;
}

}  // namespace

bool match_wildcard(std::string_view pattern, std::string_view name) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (pattern[i] == '?') continue;
    if (i >= name.size() || pattern[i] != name[i]) return false;
  }
  return name.size() <= pattern.size();
}

bool match_find_entry(std::string_view pattern, std::string_view name, bool is_dir, u16 attributes) {
  if (is_dir && !(attributes & 0x10)) return false;
  const std::string upper_pattern = upper_ascii(pattern), upper_name = upper_ascii(name);
  const NameParts p = split_name(upper_pattern), n = split_name(upper_name);
  if (!match_wildcard(p.base, n.base)) return false;
  return match_wildcard(p.has_dot ? p.extension : std::string_view("*"), n.extension);
}

std::vector<DosFindEntry> find_folder_entries(const std::filesystem::path& folder, std::string_view pattern,
                                              u16 attributes) {
  std::vector<DosFindEntry> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = upper_ascii(utf8_lossy(it->path().filename().string()));
    struct stat info;
    if (!fits_eight_three(name) || ::stat(it->path().c_str(), &info) != 0) continue;
    const bool is_dir = S_ISDIR(info.st_mode);
    if (!is_dir && is_replacement_name(it->path().filename().string())) continue;
    if (!match_find_entry(pattern, name, is_dir, attributes)) continue;
    found.push_back({name, is_dir, info.st_size > 0 ? static_cast<u64>(info.st_size) : 0});
  }
  // Descending, so that popping the back yields A.TXT before B.TXT. Host names that differ only in
  // case become equal here; kind and size then decide.
  std::sort(found.begin(), found.end(), [](const DosFindEntry& a, const DosFindEntry& b) {
    if (a.name != b.name) return a.name > b.name;
    if (a.is_dir != b.is_dir) return a.is_dir > b.is_dir;
    return a.size > b.size;
  });
  return found;
}

// The caller checks that all 43 bytes at `address` are in range; nothing is checked here.
void write_find_record(CpuState& c, u32 address, const DosFindEntry& entry) {
  for (u32 i = 0; i < 43; ++i) wr8(c, address + i, 0);
  wr8(c, address + 0x15, entry.is_dir ? 0x10 : 0x20);
  wr32(c, address + 0x1A, static_cast<u32>(entry.size));
  // At most 12 bytes and the zero: the name field ends with the record.
  const std::size_t length = std::min<std::size_t>(entry.name.size(), 12);
  for (std::size_t i = 0; i < length; ++i) wr8(c, address + 0x1E + static_cast<u32>(i), static_cast<u8>(entry.name[i]));
}

}  // namespace recomp
