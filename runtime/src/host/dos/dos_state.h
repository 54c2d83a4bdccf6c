// The DOS machine's own record: selectors, protected-mode interrupt vectors,
// DOS file handles, the disk transfer area with the last find's entries, and
// conventional memory. The drives and their current folders are the file
// layer's (`DosDriveState`), shared with the guest-path mapping.
#pragma once

#include <array>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "cpu/types.h"

namespace recomp {

// One entry that find first produced and find next hands out.
struct DosFindEntry {
  std::string name;  // upper case
  bool is_dir = false;
  u64 size = 0;
};

// A protected-mode interrupt vector the game installed.
struct ProtectedModeVector {
  bool installed = false;
  u16 selector = 0;
  u32 offset = 0;
};

struct DosState {
  // Stored reversed: find next takes the last entry.
  std::vector<DosFindEntry> find_results;
  // Selector -> linear base. 0 and 0x2B are flat and never looked up.
  std::unordered_map<u16, u32> selectors;
  // DOS handle (5 up) -> guest file handle of the file layer.
  std::map<u16, u32> dos_handles;
  std::array<ProtectedModeVector, 256> vectors{};
  u32 dta = 0;                     // guest address of the disk transfer area
  u32 memory_top = 0;              // first free byte of conventional memory; 0 before the first allocation
  u32 default_vector_offset = 0;  // the import entry that stands for a vector nothing installed
};

// The selectors of the flat code and data and of the program segment prefix
// and the environment.
inline constexpr u16 flat_selector = 0x2B;
inline constexpr u16 psp_selector = 0x24;
inline constexpr u16 environment_selector = 0x2C;
inline constexpr u32 psp_address = 0x5000;
inline constexpr u32 environment_address = 0x5200;

}  // namespace recomp
