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
#include "base/file_locks.h"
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

bool disposition_creates(u32 disposition) { return disposition == 1 || disposition == 2 || disposition == 4; }

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file that a handle is making where none was has no entry in its folder
// yet: the name it will take, when `host` names the same file but for ASCII
// case.
std::optional<fs::path> file_being_made(const MachineState& machine, const fs::path& host) {
  const std::string name = fold_ascii(host.filename().string());
  for (const auto& [handle, file] : machine.file_table)
    if (const PendingReplacement* pending = file.replacement();
        pending && pending->target.parent_path() == host.parent_path() &&
        fold_ascii(pending->target.filename().string()) == name)
      return pending->target;
  return std::nullopt;
}

// Whether a handle has the file open, or is to replace it when closed.
bool opened_by_a_handle(const MachineState& machine, const fs::path& target) {
  struct stat named;
  const bool exists = ::stat(target.c_str(), &named) == 0;
  for (const auto& [handle, file] : machine.file_table) {
    if (const PendingReplacement* pending = file.replacement(); pending && pending->target == target) return true;
    struct stat held;
    if (exists && ::fstat(file.descriptor(), &held) == 0 && same_file(held, named)) return true;
  }
  return false;
}

// What a create that empties the file at `host` replaces, and the mode the
// new file takes: none when the file is emptied in place (see
// `open_guest_file`) or when the create is to fail (a file that must exist
// and doesn't, one the host wouldn't let this process write).
struct Replaced {
  fs::path target;
  std::optional<mode_t> mode;  // the old file's permissions, when there is one
};
std::optional<Replaced> replacement_for(const MachineState& machine, const fs::path& host, bool must_exist) {
  Replaced replaced{host, std::nullopt};
  struct stat info;
  if (::lstat(host.c_str(), &info) != 0) {
    if (errno != ENOENT || must_exist) return std::nullopt;
  } else {
    if (S_ISLNK(info.st_mode)) {
      std::error_code error;
      replaced.target = fs::canonical(host, error);
      if (error || ::stat(replaced.target.c_str(), &info) != 0) return std::nullopt;
    }
    if (!S_ISREG(info.st_mode) || ::access(replaced.target.c_str(), W_OK) != 0) return std::nullopt;
    replaced.mode = info.st_mode & 07777;
  }
  if (!machine.replace_created_files && opened_by_a_handle(machine, replaced.target)) return std::nullopt;
  return replaced;
}

// Opens the file that is to replace `target`, empty, under the lock that
// keeps `sweep_replacement_leftovers` away from it; -1 when that fails or
// another copy of the program is writing the same file.
int open_replacement(const Replaced& replaced) {
  const fs::path written = replacement_path(replaced.target);
  int descriptor;
  do descriptor = ::open(written.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return -1;
  struct stat info;
  const bool ready = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                     try_lock_file(descriptor) != LockTry::held_elsewhere && ::ftruncate(descriptor, 0) == 0 &&
                     (!replaced.mode || ::fchmod(descriptor, *replaced.mode) == 0);
  if (!ready) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

// Whether `folder` is `root` or lies in it, by their components as written
// (a root's trailing "/" aside).
bool lies_in(const fs::path& folder, const fs::path& root) {
  if (root.empty()) return folder.is_relative();
  auto part = folder.begin();
  for (const fs::path& root_part : root) {
    if (root_part.empty()) continue;
    if (part == folder.end() || *part != root_part) return false;
    ++part;
  }
  return true;
}

bool written_by_a_handle(const MachineState& machine, const fs::path& path) {
  for (const auto& [handle, file] : machine.file_table)
    if (const PendingReplacement* pending = file.replacement(); pending && pending->written == path) return true;
  return false;
}

}  // namespace

void sweep_replacement_leftovers(MachineState& machine, const fs::path& folder) {
  const bool the_games = lies_in(folder, machine.game_folder) ||
                         (machine.disc_folder && lies_in(folder, *machine.disc_folder));
  if (!the_games || !machine.swept_folders.insert(folder.string()).second) return;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path path = it->path();
    if (!is_replacement_name(path.filename().string())) continue;
    int descriptor;
    do descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) continue;
    // A file being written holds its lock; where the file system has no
    // locks, only this process's own are known.
    struct stat info;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) {
      const LockTry lock = try_lock_file(descriptor);
      const bool left = lock == LockTry::taken || (lock == LockTry::failed && !written_by_a_handle(machine, path));
      if (left && is_file_at(descriptor, path)) ::unlink(path.c_str());
    }
    ::close(descriptor);
  }
}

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
  fs::path host = map_guest_path(c, guest_path, changes ? GuestPathUse::change : GuestPathUse::read);
  if (!host_path_exists(host))
    if (const std::optional<fs::path> made = file_being_made(*c.machine, host)) host = *made;
  if (tracing_everything(c))
    std::printf("  opening %.*s as %s %s\n", static_cast<int>(guest_path.size()), guest_path.data(),
                host.string().c_str(), host_path_exists(host) ? "true" : "false");

  sweep_replacement_leftovers(*c.machine, host.parent_path());

  int flags = O_CLOEXEC | (writes || disposition_creates(disposition) ? O_RDWR : O_RDONLY);
  if (disposition_creates(disposition)) flags |= O_CREAT;
  if (disposition == 2 || disposition == 5) flags |= O_TRUNC;
  // Truncating needs write access: the host would empty a file opened only
  // for reading.
  const bool refused = disposition == 5 && !writes;

  const bool empties = !refused && (disposition == 2 || disposition == 5);
  const std::optional<Replaced> replaced = empties ? replacement_for(*c.machine, host, disposition == 5) : std::nullopt;
  int descriptor = -1;
  if (replaced) {
    descriptor = open_replacement(*replaced);
  } else if (!refused) {
    do descriptor = ::open(host.c_str(), flags, 0666);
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
      handle, replaced ? HostFile(descriptor, PendingReplacement{replaced->target, replacement_path(replaced->target)})
                       : HostFile(descriptor));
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
