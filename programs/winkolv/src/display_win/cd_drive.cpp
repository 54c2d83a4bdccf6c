// The look-up of the drive that holds the game's CD: the first logical
// drive, from A on, that Windows calls a CD-ROM drive and whose volume
// carries the game's CD label (the program description's), compared without
// regard to case. Its letter goes into `cd_drive_letter`; when no drive
// holds the CD the byte is left as it was, 0, and the callers show their
// notice. The runtime's drive mapping decides which drives there are.
#include "display_win/cd_drive.h"

#include <string>
#include <string_view>

#include "base/text.h"
#include "cpu/guest_strings.h"
#include "display_win/directx.h"
#include "program.h"

namespace kolv {
namespace {

using L = Win;
using recomp::return_point;

constexpr u32 drive_cdrom = 5;  // DRIVE_CDROM
constexpr u32 drive_letters = 26;

// The frame: the root path "X:\" with its zero, then the buffer of the
// volume name.
constexpr u32 root_offset = 0;
constexpr u32 label_offset = 4;
constexpr u32 label_bytes = 32;
constexpr u32 frame_bytes = label_offset + label_bytes;

enum Site : u32 { logical_drives = 1, drive_type, volume_information };

}  // namespace

void find_cd_drive(CpuState& c) {
  constexpr recomp::Routine self = L::find_cd_drive;
  recomp::function_entry(c, self);
  const std::string_view wanted = program_description().cd_volume_label;
  with_guest_locals(c, frame_bytes, [&](u32 frame) {
    GUEST_GO_ON_OR(recomp::call_import(c, L::import_GetLogicalDrives, {}, return_point(self, logical_drives)), false);
    const u32 drives = c.eax;
    const u32 root = frame + root_offset, label = frame + label_offset;
    for (u32 i = 0; i < drive_letters; ++i) {
      recomp::service_check(c);
      if ((drives >> i & 1) == 0) continue;
      const char letter = static_cast<char>('A' + i);
      recomp::write_guest_string(c, root, std::string{letter, ':', '\\'});
      GUEST_GO_ON_OR(recomp::call_import(c, L::import_GetDriveTypeA, {root}, return_point(self, drive_type)), false);
      if (c.eax != drive_cdrom) continue;
      recomp::wr8(c, label, 0);
      GUEST_GO_ON_OR(recomp::call_import(c, L::import_GetVolumeInformationA, {root, label, label_bytes, 0, 0, 0, 0, 0},
                                         return_point(self, volume_information)),
                     false);
      if (c.eax == 0 || !recomp::equals_ignore_ascii_case(recomp::read_guest_string(c, label), wanted)) continue;
      put(c, L::cd_drive_letter, static_cast<u8>(letter));
      break;
    }
    return true;
  });
}

}  // namespace kolv
