// Resources of the game's executable, looked up in guest memory where the
// executable lies as loaded. Every directory, entry and data block must lie
// inside the executable's resource area (or, for the data, inside its image):
// a damaged directory finds nothing instead of reading elsewhere.
#pragma once

#include <optional>

#include "cpu/types.h"

namespace recomp {

struct CpuState;

// Win32 resource types.
inline constexpr u32 resource_type_menu = 4;
inline constexpr u32 resource_type_dialog = 5;
inline constexpr u32 resource_type_accelerator = 9;

struct FoundResource {
  u32 address = 0;  // guest address of the data
  u32 size = 0;     // bytes
};

// Guest addresses [begin, end) that a parser may read.
struct GuestArea {
  u64 begin = 0;
  u64 end = 0;
  bool holds(u64 address, u64 size) const { return address >= begin && address <= end && size <= end - address; }
};

// The resource of a type and a name, both compared as numbers, in the first
// loaded module: English when there is an English one, otherwise its first
// language.
std::optional<FoundResource> find_resource(CpuState& c, u32 type, u32 name);

// The offset word of the first id entry (after the named entries) of the
// directory at `directory` whose id equals `id`. Only entries inside `area`
// are read.
std::optional<u32> find_resource_directory_entry(CpuState& c, const GuestArea& area, u32 directory, u32 id);

}  // namespace recomp
