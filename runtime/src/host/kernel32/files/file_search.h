// File searches of the Windows release: a search takes its folder whole when
// it starts and hands the matching entries out one by one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cpu/types.h"

namespace recomp {

struct FoundEntry {
  std::string name;  // the host name as UTF-8, each invalid sequence as U+FFFD
  bool folder = false;
  u64 size = 0;  // from the entry's own metadata (a symbolic link is not followed)
};

struct FileSearch {
  std::vector<FoundEntry> entries;  // sorted
  std::size_t next = 0;             // the index of the next entry to hand out
};

// Guest search handle -> search. Search handles are not file handles, so
// CloseHandle leaves a search alone.
using SearchTable = std::unordered_map<u32, FileSearch>;


// The entries of a host folder whose names fit the pattern, in listing order;
// nothing when the folder can't be listed. Entries that can't be read, and
// the files that replace others while they are written, are passed over.
std::vector<FoundEntry> list_matching_entries(const std::filesystem::path& folder, std::string_view pattern);

}  // namespace recomp
