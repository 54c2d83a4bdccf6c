// kernel32's functions on paths: deleting, moving and copying files, folders,
// attributes, full names, the current folder and the module's file name, the
// fixed picture of the machine's drives, and file times.
//
// The game sees one machine whatever the host: its current folder is always
// "C:\GAME", drive C is a FAT disk of 2 GiB with 1 GiB free and drive D a CD
// with the program's volume label.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "host/kernel32/files/file_handler_support.h"
#include "host/kernel32/files/guest_paths.h"
#include "host/kernel32/files/kernel32_file_handlers.h"
#include "host/kernel32/process.h"
#include "base/find_file.h"
#include "cpu/guest_strings.h"
#include "base/text.h"

namespace recomp::file_handlers {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view game_root = "C:\\GAME\\";
constexpr u32 file_attribute_directory = 0x10;
constexpr u32 file_attribute_archive = 0x20;
constexpr u32 invalid_file_attributes = 0xFFFFFFFFu;
constexpr u64 ticks_from_1601_to_1970 = 116444736000000000ull;

// The guest's length of host text: write_guest_string writes one byte per
// character, and after lossy decoding every byte but a continuation byte
// begins one.
u32 guest_length(std::string_view utf8) {
  u32 count = 0;
  for (char ch : utf8)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++count;
  return count;
}

// Paths whose use changes the host must name something inside the served
// folder, never the folder itself.
fs::path changed_path(CpuState& c, u32 text_address, bool& allowed) {
  fs::path path = map_guest_path(c, read_guest_string(c, text_address), GuestPathUse::change);
  const MachineState& machine = *c.machine;
  allowed = path != machine.game_folder && !(machine.disc_folder && path == *machine.disc_folder);
  return path;
}

char drive_letter(CpuState& c, u32 root_address) {
  const std::string root = read_guest_string(c, root_address);
  if (root.empty()) return 0;
  const char ch = root.front();
  return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

bool has_cd_drive(CpuState& c) { return !c.machine->cd_volume_label.empty(); }

}  // namespace

void DeleteFileA(CpuState& c) {
  bool allowed;
  const fs::path path = changed_path(c, arg(c, 1), allowed);
  finish(c, allowed && ::unlink(path.c_str()) == 0, 1);
}

void MoveFileA(CpuState& c) {
  bool from_allowed, to_allowed;
  const fs::path from = changed_path(c, arg(c, 1), from_allowed);
  const fs::path to = changed_path(c, arg(c, 2), to_allowed);
  finish(c, from_allowed && to_allowed && ::rename(from.c_str(), to.c_str()) == 0, 2);
}

void CopyFileA(CpuState& c) {
  const fs::path from = map_guest_path(c, read_guest_string(c, arg(c, 1)), GuestPathUse::read);
  bool allowed;
  const fs::path to = changed_path(c, arg(c, 2), allowed);
  std::error_code error;
  finish(c, allowed && fs::copy_file(from, to, fs::copy_options::overwrite_existing, error) && !error, 3);
}

void CreateDirectoryA(CpuState& c) {
  bool allowed;
  const fs::path path = changed_path(c, arg(c, 1), allowed);
  finish(c, allowed && ::mkdir(path.c_str(), 0777) == 0, 2);
}

void RemoveDirectoryA(CpuState& c) {
  bool allowed;
  const fs::path path = changed_path(c, arg(c, 1), allowed);
  finish(c, allowed && ::rmdir(path.c_str()) == 0, 1);
}

void GetFileAttributesA(CpuState& c) {
  const fs::path path = map_guest_path(c, read_guest_string(c, arg(c, 1)), GuestPathUse::read);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    last_error(c) = error_file_not_found;
    return finish(c, invalid_file_attributes, 1);
  }
  finish(c, S_ISDIR(info.st_mode) ? file_attribute_directory : file_attribute_archive, 1);
}

// A name with a drive is already full; any other is taken as under C:\GAME,
// as written ("." and ".." stay).
void GetFullPathNameA(CpuState& c) {
  const std::string name = read_guest_string(c, arg(c, 1));
  const u32 size = arg(c, 2), buffer = arg(c, 3), part_at = arg(c, 4);
  const std::string full = name.find(':') != std::string::npos ? name : std::string(game_root) + name;
  const u32 length = guest_length(full);
  const bool written = length < size;
  if (written && !guest_range_ok(buffer, u64{length} + 1)) {
    last_error(c) = error_noaccess;
    return finish(c, 0, 4);
  }
  if (written) write_guest_string(c, buffer, full);
  if (part_at) {
    const std::size_t slash = full.rfind('\\');
    const u32 part = slash == std::string::npos ? 0 : guest_length(std::string_view(full).substr(0, slash + 1));
    wr32(c, part_at, buffer + part);
  }
  finish(c, length, 4);
}

// A buffer too small for "C:\GAME" and its zero gets nothing and the answer is
// the size it needs, as Win32 gives it.
void GetCurrentDirectoryA(CpuState& c) {
  constexpr std::string_view folder = "C:\\GAME";
  const u32 size = arg(c, 1), buffer = arg(c, 2);
  const u32 needed = static_cast<u32>(folder.size()) + 1;
  if (size < needed) return finish(c, needed, 2);
  if (!guest_range_ok(buffer, needed)) {
    last_error(c) = error_noaccess;
    return finish(c, 0, 2);
  }
  write_guest_string(c, buffer, folder);
  finish(c, static_cast<u32>(folder.size()), 2);
}

// The module with that image base, or the game's executable; a name longer
// than the buffer is cut to fit with its zero.
void GetModuleFileNameA(CpuState& c) {
  const u32 base = arg(c, 1), buffer = arg(c, 2), size = arg(c, 3);
  const std::vector<GuestModule>& modules = c.machine->modules;
  const GuestModule* named = modules.empty() ? nullptr : &modules.front();
  for (const GuestModule& module : modules)
    if (module.base == base) {
      named = &module;
      break;
    }
  const std::string name = named ? named->name : std::string();
  std::string text = utf8_lossy(std::string(game_root) + name);
  u32 length = guest_length(text);
  if (size == 0) return finish(c, 0, 3);
  if (length >= size) {
    length = size - 1;
    text = take_first_chars(text, length);
  }
  if (!guest_range_ok(buffer, u64{length} + 1)) {
    last_error(c) = error_noaccess;
    return finish(c, 0, 3);
  }
  write_guest_string(c, buffer, text);
  finish(c, length, 3);
}

void GetLogicalDrives(CpuState& c) { finish(c, has_cd_drive(c) ? 13 : 4, 0); }

void GetDriveTypeA(CpuState& c) {
  const char letter = drive_letter(c, arg(c, 1));
  const u32 type = letter == 'c' ? 3 : letter == 'd' && has_cd_drive(c) ? 5 : 1;
  finish(c, type, 1);
}

void GetDiskFreeSpaceA(CpuState& c) {
  wr32(c, arg(c, 2), 8);
  wr32(c, arg(c, 3), 512);
  wr32(c, arg(c, 4), 0x40000);
  wr32(c, arg(c, 5), 0x80000);
  finish(c, 1, 5);
}

void GetVolumeInformationA(CpuState& c) {
  const char letter = drive_letter(c, arg(c, 1));
  std::string label, file_system;
  if (letter == 'c') {
    file_system = "FAT";
  } else if (letter == 'd' && has_cd_drive(c)) {
    label = utf8_lossy(c.machine->cd_volume_label);
    file_system = "CDFS";
  } else {
    return finish(c, 0, 8);
  }
  const u32 label_at = arg(c, 2), label_size = arg(c, 3), serial_at = arg(c, 4), component_at = arg(c, 5),
            flags_at = arg(c, 6), system_at = arg(c, 7), system_size = arg(c, 8);
  const u32 label_length = guest_length(label), system_length = guest_length(file_system);
  const bool write_label = label_at && label_length < label_size;
  const bool write_system = system_at && system_length < system_size;
  if ((write_label && !guest_range_ok(label_at, u64{label_length} + 1)) ||
      (write_system && !guest_range_ok(system_at, u64{system_length} + 1))) {
    last_error(c) = error_noaccess;
    return finish(c, 0, 8);
  }
  if (write_label) write_guest_string(c, label_at, label);
  if (write_system) write_guest_string(c, system_at, file_system);
  if (serial_at) wr32(c, serial_at, 0x12345678);
  if (component_at) wr32(c, component_at, 255);
  if (flags_at) wr32(c, flags_at, 0);
  finish(c, 1, 8);
}

// Local time is UTC on this machine.
void FileTimeToLocalFileTime(CpuState& c) {
  const u32 from = arg(c, 1), to = arg(c, 2);
  const u32 low = rd32(c, from), high = rd32(c, from + 4);
  wr32(c, to, low);
  wr32(c, to + 4, high);
  finish(c, 1, 2);
}

void FileTimeToSystemTime(CpuState& c) {
  const u32 from = arg(c, 1);
  const u64 file_time = u64{rd32(c, from)} | u64{rd32(c, from + 4)} << 32;
  const u64 ticks = file_time > ticks_from_1601_to_1970 ? file_time - ticks_from_1601_to_1970 : 0;
  // A record that would pass the end of the guest space is refused.
  const bool stored = unix_ticks_to_system_time(c, arg(c, 2), ticks);
  if (!stored) last_error(c) = error_no_access;
  finish(c, stored ? 1 : 0, 2);
}

}  // namespace recomp::file_handlers
