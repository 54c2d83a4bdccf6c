// DOS's find first and next: which folder entries a pattern of 8.3 names
// takes, and the 43-byte record that hands each one to the game.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/dos/dos_state.h"

namespace recomp {

struct CpuState;

// Position by position: "?" takes any character and the end of the name,
// "*" the whole rest; after the pattern the name must end.
bool match_wildcard(std::string_view pattern, std::string_view name);

// Whether an entry (its name already in upper case) fits the pattern: base
// and extension (split at the first ".") each by `match_wildcard`, a pattern
// without "." taking any extension. Folders count only with bit 4 (10h) of
// the attributes.
bool match_find_entry(std::string_view pattern, std::string_view name, bool is_dir, u16 attributes);

// The entries of the host folder that fit, sorted by name, then files before
// folders, then size, and stored reversed (the next one last). Names that
// don't fit 8.3 (a base above 8 or an extension above 3 bytes) are passed
// over: DOS can't name them. Entries whose metadata can't be read, the files
// that replace others while they are written, and every entry of a folder
// that can't be listed, are passed over too.
std::vector<DosFindEntry> find_folder_entries(const std::filesystem::path& folder, std::string_view pattern,
                                              u16 attributes);

// The find record (43 bytes) of an entry at `address`: zeros, the attribute
// at 15h, the size at 1Ah and the name with its zero at 1Eh.
void write_find_record(CpuState& c, u32 address, const DosFindEntry& entry);

}  // namespace recomp
