#include "host/kernel32/files/guest_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "host/kernel32/files/file_handler_support.h"
#include "base/find_file.h"
#include "cpu/trace.h"
#include "base/text.h"

namespace recomp {
namespace {

using namespace file_handlers;
namespace fs = std::filesystem;

char fold_ascii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

std::string fold_ascii(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = fold_ascii(ch);
  return out;
}

bool starts_with_folding_ascii(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && fold_ascii(text.substr(0, prefix.size())) == prefix;
}

// Folders that hold names differing only in case, already warned about.
std::mutex case_warned_lock;
std::set<std::string> case_warned_names;

void warn_case_duplicates(const fs::path& folder, const std::vector<std::string>& sorted_names) {
  const std::string key = (folder / fold_ascii(sorted_names.front())).string();
  const std::lock_guard<std::mutex> hold(case_warned_lock);
  if (!case_warned_names.insert(key).second) return;
  std::string names;
  for (const std::string& name : sorted_names) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  std::fprintf(stderr, "warning: %s has files that differ only in case: %s; keep one of them\n",
               folder.string().c_str(), names.c_str());
}

// The host name in `folder` for one guest component, or the component itself
// when the folder holds none (or can't be listed).
std::string choose_host_name(const fs::path& folder, std::string_view component) {
  struct Candidate {
    std::string text;   // as UTF-8, for comparing
    std::string bytes;  // as stored
  };
  std::vector<Candidate> matches;
  const std::string folded = fold_ascii(component);
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string bytes = it->path().filename().string();
    std::string text = utf8_lossy(bytes);
    if (text.size() == component.size() && fold_ascii(text) == folded)
      matches.push_back({std::move(text), std::move(bytes)});
  }
  if (matches.empty()) return std::string(component);
  if (matches.size() == 1) return matches.front().bytes;

  std::sort(matches.begin(), matches.end(), [](const Candidate& a, const Candidate& b) {
    return a.text != b.text ? a.text < b.text : a.bytes < b.bytes;
  });
  std::vector<std::string> names;
  for (const Candidate& match : matches) names.push_back(match.text);
  warn_case_duplicates(folder, names);
  for (const Candidate& match : matches)
    if (match.text == component) return match.bytes;
  return matches.front().bytes;
}

bool host_path_exists(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The folder above the game folder, when there is one.
std::optional<fs::path> parent_folder(const fs::path& folder) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error).lexically_normal();
  if (error) return std::nullopt;
  if (absolute.has_relative_path() && absolute.filename().empty()) absolute = absolute.parent_path();
  fs::path parent = absolute.parent_path();
  if (parent.empty() || parent == absolute) return std::nullopt;
  return parent;
}

// Reads fall back to the parent of the game folder when the game folder lacks
// the file and the parent has it.
fs::path with_cd_fallback(const MachineState& machine, const fs::path& mapped, std::string_view rest) {
  if (host_path_exists(mapped)) return mapped;
  const std::optional<fs::path> parent = parent_folder(machine.game_folder);
  if (!parent) return mapped;
  fs::path beside = resolve_path_case_insensitive(*parent, rest);
  return host_path_exists(beside) ? beside : mapped;
}

fs::path map_windows_path(const MachineState& machine, std::string_view guest_path, GuestPathUse use) {
  std::string text(guest_path);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::string_view rest = text;
  if (starts_with_folding_ascii(rest, "c:/game/"))
    rest.remove_prefix(8);
  else if (starts_with_folding_ascii(rest, "c:/game"))
    rest.remove_prefix(7);
  else if (rest.starts_with("./"))
    rest.remove_prefix(2);
  while (rest.starts_with('/')) rest.remove_prefix(1);

  fs::path mapped = resolve_path_case_insensitive(machine.game_folder, rest);
  if (use == GuestPathUse::read && starts_with_folding_ascii(text, "d:") && !machine.cd_volume_label.empty())
    return with_cd_fallback(machine, mapped, rest);
  return mapped;
}

fs::path map_dos_release_path(const MachineState& machine, std::string_view guest_path, GuestPathUse use) {
  const DosPath dos = map_dos_path(machine.dos_drives, guest_path);
  std::string rest = dos.path;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  const bool on_cd = machine.dos_drives.cd_drive && *machine.dos_drives.cd_drive == dos.drive;
  if (on_cd && machine.disc_folder) return resolve_path_case_insensitive(*machine.disc_folder, rest);
  fs::path mapped = resolve_path_case_insensitive(machine.game_folder, rest);
  if (on_cd && use == GuestPathUse::read) return with_cd_fallback(machine, mapped, rest);
  return mapped;
}

bool host_path_is_folder(const fs::path& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool disposition_creates(u32 disposition) { return disposition == 1 || disposition == 2 || disposition == 4; }

}  // namespace

fs::path resolve_path_case_insensitive(const fs::path& root, std::string_view relative) {
  std::vector<std::string> chosen;
  const auto current = [&] {
    fs::path path = root;
    for (const std::string& name : chosen) path /= name;
    return path;
  };
  while (!relative.empty()) {
    const std::size_t cut = relative.find('/');
    const std::string_view component = relative.substr(0, cut);
    if (component == "..") {
      if (!chosen.empty()) chosen.pop_back();
    } else if (!component.empty() && component != "." && !component.ends_with(':')) {
      chosen.push_back(choose_host_name(current(), component));
    }
    if (cut == std::string_view::npos) break;
    relative.remove_prefix(cut + 1);
  }
  return current();
}

fs::path map_guest_path(CpuState& c, std::string_view guest_path, GuestPathUse use) {
  const MachineState& machine = *c.machine;
  return machine.dos_drives.program_running ? map_dos_release_path(machine, guest_path, use)
                                            : map_windows_path(machine, guest_path, use);
}

u32 open_guest_file(CpuState& c, std::string_view guest_path, u32 access, u32 disposition) {
  // No path of the guest's systems is longer (terminator included).
  constexpr std::size_t longest_path = 260;
  if (guest_path.size() >= longest_path) {
    last_error(c) = error_file_not_found;
    return invalid_handle_value;
  }
  const bool writes = (access & generic_write) != 0;
  const bool changes = writes || disposition_creates(disposition) || disposition == 5;
  const fs::path host = map_guest_path(c, guest_path, changes ? GuestPathUse::change : GuestPathUse::read);
  if (tracing_everything(c))
    std::printf("  opening %.*s as %s %s\n", static_cast<int>(guest_path.size()), guest_path.data(),
                host.string().c_str(), host_path_exists(host) ? "true" : "false");

  int flags = O_CLOEXEC | (writes || disposition_creates(disposition) ? O_RDWR : O_RDONLY);
  if (disposition_creates(disposition)) flags |= O_CREAT;
  if (disposition == 2 || disposition == 5) flags |= O_TRUNC;
  // Truncating needs write access: the host would empty a file opened only
  // for reading.
  const bool refused = disposition == 5 && !writes;

  // A replacing create writes beside its target; the target stays as it is
  // until the file is closed.
  const bool replaces = !refused && disposition == 2 && c.machine->replace_created_files && !host_path_is_folder(host);
  const fs::path written = replaces ? fs::path(host.string() + ".replacing") : host;
  int descriptor = -1;
  if (!refused) {
    do descriptor = ::open(written.c_str(), flags | (replaces ? O_NOFOLLOW : 0), 0666);
    while (descriptor < 0 && errno == EINTR);
  }
  // A folder is not a file the game can open.
  struct stat info;
  if (descriptor >= 0 && (::fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode))) {
    ::close(descriptor);
    descriptor = -1;
  }
  if (descriptor < 0) {
    last_error(c) = error_file_not_found;
    return invalid_handle_value;
  }
  const u32 handle = new_guest_handle(c);
  c.machine->file_table.insert_or_assign(
      handle, replaces ? HostFile(descriptor, PendingReplacement{host, written}) : HostFile(descriptor));
  return handle;
}

bool close_guest_file(MachineState& machine, u32 handle) {
  const auto it = machine.file_table.find(handle);
  if (it == machine.file_table.end()) return false;
  const bool done = it->second.close();
  machine.file_table.erase(it);
  return done;
}

u32 read_guest_file(CpuState& c, u32 handle, u32 address, u32 count) {
  const auto it = c.machine->file_table.find(handle);
  if (it == c.machine->file_table.end()) return 0;
  count = cut_to_guest_space(address, count);
  u32 total = 0;
  while (total < count) {
    const ssize_t n = ::read(it->second.descriptor(), c.memory + address + total, count - total);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    total += static_cast<u32>(n);
  }
  return total;
}

}  // namespace recomp
