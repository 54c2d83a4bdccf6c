// The drives of the DOS release's machine and how its paths read.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "cpu/types.h"

namespace recomp {

struct DosDriveState {
  // Set when the DOS release's program starts, never cleared: from then on
  // guest paths follow the DOS rules.
  bool program_running = false;
  u8 current_drive = 2;  // 0 = A, so C
  // The current folder of each drive from its root: "\" between components,
  // no leading "\", empty for the root.
  std::array<std::string, 26> current_folders;
  std::optional<u8> cd_drive;  // the "/CD:" drive of the DOS machine, 0 = A
};

struct DosPath {
  u8 drive = 2;      // 0 = A
  std::string path;  // from the drive's root, "\" between components, no leading "\"
};

// The drive and the drive-relative path of a DOS path: "/" counts as "\", a
// leading "<letter>:" picks the drive (else the current drive), a relative
// path goes on from the drive's current folder, empty components and "." are
// dropped and ".." removes the component before it (at the root it is
// dropped). Never fails.
DosPath map_dos_path(const DosDriveState& drives, std::string_view guest_path);

}  // namespace recomp
