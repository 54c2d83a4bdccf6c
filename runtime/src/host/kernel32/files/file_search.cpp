/*
 * Carries out the Win32 file searches on host folders. FindFirstFileA maps the folder, lists and
 * sorts its matching entries, writes the first into the guest's record and keeps the list in the
 * machine's search table under a new handle. FindNextFileA steps through that list and FindClose
 * drops it. Files made or deleted after the start therefore don't change a running search.
 */
#include "host/kernel32/files/file_search.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

#include "host/kernel32/files/file_handler_support.h"
#include "host/kernel32/files/guest_paths.h"
#include "host/kernel32/files/kernel32_file_handlers.h"
#include "host/launcher/folder_entry_filter.h"
#include "base/find_file.h"
#include "cpu/guest_strings.h"
#include "base/text.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

}  // namespace

std::vector<FoundEntry> list_matching_entries(const fs::path& folder, std::string_view pattern) {
  std::vector<FoundEntry> found;
  std::error_code error;
  // The error_code forms don't throw: a folder that can't be opened gives an empty list, and an
  // error midway ends the loop with the entries found so far.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!folder_entry_filter(pattern, *it)) continue;
    std::string name = utf8_lossy(it->path().filename().string());
    FoundEntry entry{std::move(name)};
    struct stat info;
    if (::lstat(it->path().c_str(), &info) == 0) {
      // lstat describes a link itself, so a link to a folder is listed as a file.
      entry.folder = S_ISDIR(info.st_mode);
      entry.size = info.st_size > 0 ? static_cast<u64>(info.st_size) : 0;
    }
    // Has to wait for lstat, because a folder with such a name is still listed.
    if (!entry.folder && is_replacement_name(entry.name)) continue;
    found.push_back(std::move(entry));
  }
  return found;
}

namespace file_handlers {
namespace {

// WIN32_FIND_DATAA: the record's 318 bytes and two of padding.
constexpr u32 find_data_size = 320;

void write_find_data(CpuState& c, u32 record, const FoundEntry& entry) {
  // Clearing first leaves the times, the high half of the size and the short name at zero, and
  // ends the file name even when the record held a longer one.
  clear_guest_bytes(c, record, find_data_size);
  // The Win32 attributes for a directory (0x10) and an archive file (0x20).
  wr32(c, record + 0, entry.folder ? 0x10 : 0x20);
  wr32(c, record + 32, static_cast<u32>(entry.size));
  // cFileName holds 260 bytes with the terminating zero.
  write_guest_string(c, record + 44, take_first_chars(entry.name, 259));
}

}  // namespace

void FindFirstFileA(CpuState& c) {
  const u32 record = arg(c, 2);
  // Checked before anything is listed, so a bad record leaves no search behind.
  if (!guest_range_ok(record, find_data_size)) {
    last_error(c) = error_noaccess;
    return finish(c, invalid_handle_value, 2);
  }
  std::string text = read_guest_string(c, arg(c, 1));
  std::replace(text.begin(), text.end(), '\\', '/');
  const std::size_t cut = text.rfind('/');
  // "SAVE\*.SAV" splits into "SAVE" and "*.SAV"; a pattern alone searches the current folder, ".".
  const std::string folder = cut == std::string::npos ? "." : text.substr(0, cut);
  std::string pattern = cut == std::string::npos ? text : text.substr(cut + 1);
  // In Win32 "*.*" also fits names without a dot.
  if (pattern == "*.*") pattern = "*";

  const fs::path host = map_guest_path(c, folder, GuestPathUse::read);
  sweep_replacement_leftovers(*c.machine, host);
  std::vector<FoundEntry> entries = list_matching_entries(host, pattern);
  if (entries.empty()) {
    last_error(c) = error_file_not_found;
    return finish(c, invalid_handle_value, 2);
  }
  // The host lists a folder in no fixed order, so sorting makes the results repeatable. Names can
  // tie, since different invalid bytes may become the same replacement character; folder and size
  // then decide.
  std::sort(entries.begin(), entries.end(), [](const FoundEntry& a, const FoundEntry& b) {
    if (a.name != b.name) return a.name < b.name;
    if (a.folder != b.folder) return a.folder < b.folder;
    return a.size < b.size;
  });
  write_find_data(c, record, entries.front());
  const u32 handle = new_guest_handle(c);
  // The first entry is already in the record, so the next one to hand out is index 1. The list is
  // moved away here, which is why the record is written before.
  c.machine->search_table[handle] = FileSearch{std::move(entries), 1};
  finish(c, handle, 2);
}

void FindNextFileA(CpuState& c) {
  const u32 record = arg(c, 2);
  const auto it = c.machine->search_table.find(arg(c, 1));
  if (it == c.machine->search_table.end()) {
    last_error(c) = error_no_more_files;
    return finish(c, 0, 2);
  }
  // Comes before next is advanced, so a call with a bad record doesn't skip an entry.
  if (!guest_range_ok(record, find_data_size)) {
    last_error(c) = error_noaccess;
    return finish(c, 0, 2);
  }
  FileSearch& search = it->second;
  // With three entries, two calls hand out indexes 1 and 2, and the third gets 3 and fails. The
  // search stays in the table until FindClose.
  const std::size_t index = search.next++;
  if (index >= search.entries.size()) {
    last_error(c) = error_no_more_files;
    return finish(c, 0, 2);
  }
  write_find_data(c, record, search.entries[index]);
  finish(c, 1, 2);
}

void FindClose(CpuState& c) {
  // Erasing an unknown handle does nothing, and the game is told of success either way.
  c.machine->search_table.erase(arg(c, 1));
  finish(c, 1, 1);
}

}  // namespace file_handlers
}  // namespace recomp
