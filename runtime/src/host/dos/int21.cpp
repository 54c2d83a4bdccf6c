// DOS's own functions (int 21h): files through the file layer's guest handles,
// folders, drives, the disk transfer area with find first and next, the
// clock, interrupt vectors, console output and input and the program's exit.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/text.h"
#include "cpu/guest_memory.h"
#include "cpu/guest_strings.h"
#include "cpu/instructions.h"
#include "host/dos/dos.h"
#include "host/dos/find.h"
#include "host/kernel32/files/file_handler_support.h"
#include "host/kernel32/files/guest_paths.h"
#include "host/kernel32/process.h"
#include "host/machine_state.h"
#include "host/pc/pc_devices.h"
#include "host/pc/us_keyboard.h"
#include "host/video/text_screen.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

// DOS error codes.
constexpr u16 file_not_found = 2;
constexpr u16 path_not_found = 3;
constexpr u16 access_denied = 5;
constexpr u16 invalid_handle = 6;
constexpr u16 no_more_files = 0x12;

constexpr u16 standard_devices = 5;  // handles 0-4
constexpr u32 dta_size = 43;

u32 ds_edx(const CpuState& c) { return c.segment_bases[seg_ds] + c.edx; }

void fail(CpuState& c, u16 code) {
  set_ax(c, code);
  c.cf = 1;
}

void succeed(CpuState& c) { c.cf = 0; }

std::string path_argument(CpuState& c) { return read_guest_string(c, ds_edx(c)); }

// The longest name, and the longest path from a drive's root, that DOS
// functions take here, terminator included.
constexpr std::size_t path_limit = 260;

// Characters that DOS takes in no file or folder name: controls, the
// wildcards, ":" but as a drive's, ";", "<", "=", ">", "|" and the quote.
bool refused_in_name(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const u8 ch = static_cast<u8>(name[i]);
    const bool drive_colon = ch == ':' && i == 1;
    if (ch < 0x20 || ch == '"' || ch == '*' || ch == '|' || (ch >= ':' && ch <= '?' && !drive_colon)) return true;
  }
  return false;
}

// The name at DS:EDX for the functions that open, create, remove or look at
// one file or folder: nothing (the caller fails with "path not found") when
// it is longer than DOS takes, has a character DOS refuses in names, or its
// path from the drive's root is too long. No host path is made of it then.
std::optional<std::string> name_argument(CpuState& c) {
  std::string name;
  const u32 address = ds_edx(c);
  for (u32 i = 0;; ++i) {
    if (i == path_limit || !guest_range_ok(address + i, 1)) return std::nullopt;
    const u8 ch = rd8(c, address + i);
    if (ch == 0) break;
    name += static_cast<char>(ch);
  }
  if (refused_in_name(name)) return std::nullopt;
  if (map_dos_path(c.machine->dos_drives, name).path.size() + 3 >= path_limit) return std::nullopt;
  return name;
}

u8 drive_of(const CpuState& c, const DosDriveState& drives) {
  return dl(c) == 0 ? drives.current_drive : static_cast<u8>(dl(c) - 1);
}

HostFile* dos_file(CpuState& c, u16 handle) {
  const auto& handles = c.machine->dos.dos_handles;
  const auto it = handles.find(handle);
  if (it == handles.end()) return nullptr;
  const auto file = c.machine->file_table.find(it->second);
  return file == c.machine->file_table.end() ? nullptr : &file->second;
}

// ---- Clock ----

SystemTime utc_now() {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return system_time_from_unix_ticks(since.count() < 0 ? 0 : static_cast<u64>(since.count()) / 100);
}

// ---- Folders ----

// A failed folder change: access denied where the folder's parent is there
// (or it has none), path not found where it isn't.
void fail_folder(CpuState& c, const fs::path& host) {
  std::error_code error;
  const fs::path parent = host.parent_path();
  const bool denied = !host.has_parent_path() || parent == host || fs::is_directory(parent, error);
  fail(c, denied ? access_denied : path_not_found);
}

void make_folder(CpuState& c) {
  const std::optional<std::string> name = name_argument(c);
  if (!name) return fail(c, path_not_found);
  const fs::path host = map_guest_path(c, *name, GuestPathUse::change);
  if (::mkdir(host.c_str(), 0777) == 0) return succeed(c);
  fail_folder(c, host);
}

void remove_folder(CpuState& c) {
  const std::optional<std::string> name = name_argument(c);
  if (!name) return fail(c, path_not_found);
  const fs::path host = map_guest_path(c, *name, GuestPathUse::change);
  if (::rmdir(host.c_str()) == 0) return succeed(c);
  fail_folder(c, host);
}

void change_folder(CpuState& c) {
  const std::optional<std::string> name = name_argument(c);
  if (!name) return fail(c, path_not_found);
  const std::string guest = *name;
  const fs::path host = map_guest_path(c, guest, GuestPathUse::change);
  std::printf("  changing folder to %s (%s)\n", guest.c_str(), host.c_str());
  std::fflush(stdout);
  std::error_code error;
  if (!fs::is_directory(host, error)) return fail(c, path_not_found);
  DosDriveState& drives = c.machine->dos_drives;
  const DosPath dos = map_dos_path(drives, guest);
  if (dos.drive < drives.current_folders.size()) drives.current_folders[dos.drive] = dos.path;
  succeed(c);
}

void current_folder(CpuState& c) {
  const DosDriveState& drives = c.machine->dos_drives;
  const u8 drive = drive_of(c, drives);
  std::string folder = drive < drives.current_folders.size() ? drives.current_folders[drive] : std::string();
  for (char& ch : folder) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
  if (folder.size() > 63) folder.resize(63);
  const u32 out = c.segment_bases[seg_ds] + c.esi;
  if (!guest_range_ok(out, folder.size() + 1)) return fail(c, access_denied);
  for (std::size_t i = 0; i < folder.size(); ++i) wr8(c, out + static_cast<u32>(i), static_cast<u8>(folder[i]));
  wr8(c, out + static_cast<u32>(folder.size()), 0);
  succeed(c);
}

// ---- Console input ----

constexpr u8 left_shift_key = 0x2A, right_shift_key = 0x36, extended_key_prefix = 0xE0, key_released = 0x80;
constexpr u32 bios_keyboard_flags = 0x417;

// Console input without echo: the character of the next key pressed, taken
// from the keyboard controller's queue ahead of the program's own keyboard
// handler. The shift keys it takes set and clear their bits of the BIOS
// keyboard flags (0040h:0017h); keys without a character (the extended and
// function keys) are passed over. Until a key comes the machine goes on (the
// timer, the display, the host's events), with the keys kept for the read.
u8 console_key(CpuState& c) {
  PcDevices& pc = c.machine->pc;
  bool extended = false;
  for (;;) {
    while (!pc.key_queue.empty() && pc.key_queue.front().due <= pc_host_services.now()) {
      const u8 code = pc.key_queue.front().code;
      pc.key_queue.pop_front();
      if (code == extended_key_prefix) {
        extended = true;
        continue;
      }
      const u8 key = code & ~key_released;
      const bool released = (code & key_released) != 0;
      const bool was_extended = std::exchange(extended, false);
      if (!was_extended && (key == left_shift_key || key == right_shift_key)) {
        const u8 bit = key == left_shift_key ? 2 : 1;
        const u8 flags = rd8(c, bios_keyboard_flags);
        wr8(c, bios_keyboard_flags, static_cast<u8>(released ? flags & ~bit : flags | bit));
        continue;
      }
      if (released || was_extended) continue;
      const bool shifted = (rd8(c, bios_keyboard_flags) & 3) != 0;
      if (const std::optional<u8> ch = us_key_character(key, shifted)) return *ch;
    }
    const u8 mask = pc.pic_mask;
    pc.pic_mask |= 2;  // the keyboard's interrupt waits
    dos_pc_tick(c);
    pc.pic_mask = mask;
    pc_host_services.sleep(std::chrono::milliseconds(1));
  }
}

// ---- Files ----

void open_file(CpuState& c, u32 access, u32 disposition) {
  const std::optional<std::string> name = name_argument(c);
  if (!name) return fail(c, path_not_found);
  const u32 guest = open_guest_file(c, *name, access, disposition);
  if (guest == invalid_handle_value) return fail(c, file_not_found);
  auto& handles = c.machine->dos.dos_handles;
  u16 handle = standard_devices;
  while (handles.contains(handle)) ++handle;
  handles.emplace(handle, guest);
  set_ax(c, handle);
  succeed(c);
}

void close_file(CpuState& c) {
  auto& handles = c.machine->dos.dos_handles;
  const u16 handle = bx(c);
  if (const auto it = handles.find(handle); it != handles.end()) {
    const u32 guest = it->second;
    handles.erase(it);
    // A file that was to replace another and could not fails its close.
    if (c.machine->file_table.contains(guest) && !close_guest_file(*c.machine, guest)) return fail(c, access_denied);
    return succeed(c);
  }
  if (handle < standard_devices) return succeed(c);
  fail(c, invalid_handle);
}

void read_file(CpuState& c) {
  const u16 handle = bx(c);
  if (const auto it = c.machine->dos.dos_handles.find(handle); it != c.machine->dos.dos_handles.end()) {
    c.eax = read_guest_file(c, it->second, ds_edx(c), c.ecx);
    return succeed(c);
  }
  if (handle < standard_devices) {
    set_ax(c, 0);  // the end of the file
    return succeed(c);
  }
  fail(c, invalid_handle);
}

// The bytes of a guest range as the game's code would read them: through
// the planar window where the range meets it.
std::vector<u8> guest_bytes(CpuState& c, u32 address, u32 count) {
  std::vector<u8> bytes(count);
  if (!c.machine->vga.planar_window_active) {
    copy_from_guest(c, address, bytes.data(), count);
  } else {
    for (u32 i = 0; i < count; ++i) bytes[i] = rd8(c, address + i);
  }
  return bytes;
}

void write_file(CpuState& c) {
  const u16 handle = bx(c);
  const u32 buffer = ds_edx(c), count = c.ecx;
  const bool known = c.machine->dos.dos_handles.contains(handle);
  if (!known && handle >= standard_devices) return fail(c, invalid_handle);
  if (!guest_range_ok(buffer, count)) {
    if (HostFile* file = dos_file(c, handle)) file->note_write_failure();
    return fail(c, access_denied);
  }
  if (!known) {
    file_handlers::write_to_standard_output(c, buffer, count);
    c.eax = count;
    return succeed(c);
  }
  HostFile* file = dos_file(c, handle);
  if (!file) return fail(c, invalid_handle);
  const std::vector<u8> bytes = guest_bytes(c, buffer, count);
  const WriteOutcome outcome = host_file_write(*file, bytes);
  // A full disk is no error to DOS: the count written falls short.
  const bool full = outcome.error == ENOSPC || outcome.error == EDQUOT || outcome.error == EFBIG;
  if (outcome.error != 0 && !full) return fail(c, invalid_handle);
  c.eax = static_cast<u32>(outcome.written);
  succeed(c);
}

void seek_file(CpuState& c) {
  HostFile* file = dos_file(c, bx(c));
  if (!file) return fail(c, invalid_handle);
  const SeekOrigin origin = al(c) == 0 ? SeekOrigin::start : al(c) == 1 ? SeekOrigin::current : SeekOrigin::end;
  const i32 offset = static_cast<i32>(u32{cx(c)} << 16 | dx(c));
  const std::optional<u64> position = host_file_seek(*file, origin, offset);
  if (!position || *position > 0xFFFFFFFFu) return fail(c, invalid_handle);
  set_dx(c, static_cast<u32>(*position >> 16));
  set_ax(c, static_cast<u32>(*position));
  succeed(c);
}

void delete_file(CpuState& c) {
  const std::optional<std::string> name = name_argument(c);
  if (!name) return fail(c, path_not_found);
  const fs::path host = map_guest_path(c, *name, GuestPathUse::change);
  if (::unlink(host.c_str()) != 0) return fail(c, file_not_found);
  set_ax(c, 0);
  succeed(c);
}

void file_attributes(CpuState& c) {
  const std::optional<std::string> name = name_argument(c);
  if (!name) return fail(c, path_not_found);
  const fs::path host = map_guest_path(c, *name, GuestPathUse::read);
  struct stat info;
  if (::stat(host.c_str(), &info) != 0) return fail(c, file_not_found);
  set_cx(c, S_ISDIR(info.st_mode) ? 0x10 : 0x20);  // a request to set them changes nothing
  succeed(c);
}

// Only getting a handle's device information; false for the other IOCTLs.
bool device_information(CpuState& c) {
  if (al(c) != 0) return false;
  if (bx(c) < standard_devices) {
    set_dx(c, 0x80D3);  // a character device
    succeed(c);
  } else if (c.machine->dos.dos_handles.contains(bx(c))) {
    set_dx(c, 0x0002);  // a file on drive C
    succeed(c);
  } else {
    fail(c, invalid_handle);
  }
  return true;
}

// ---- Find ----

void find_next(CpuState& c, u16 error_when_none) {
  auto& results = c.machine->dos.find_results;
  if (results.empty()) return fail(c, error_when_none);
  const u32 dta = c.machine->dos.dta;
  if (!guest_range_ok(dta, dta_size)) return fail(c, access_denied);
  const DosFindEntry entry = std::move(results.back());
  results.pop_back();
  write_find_record(c, dta, entry);
  set_ax(c, 0);
  succeed(c);
}

void find_first(CpuState& c) {
  std::string pattern = path_argument(c);
  std::replace(pattern.begin(), pattern.end(), '\\', '/');
  const std::size_t cut = pattern.rfind('/');
  const std::string folder = cut == std::string::npos ? "." : cut == 0 ? "/" : pattern.substr(0, cut);
  const std::string name_pattern = cut == std::string::npos ? pattern : pattern.substr(cut + 1);
  const fs::path host = map_guest_path(c, folder, GuestPathUse::read);
  sweep_replacement_leftovers(*c.machine, host);
  c.machine->dos.find_results = find_folder_entries(host, name_pattern, cx(c));
  find_next(c, file_not_found);
}

}  // namespace

bool dos_int21(CpuState& c, u8 function) {
  MachineState& m = *c.machine;
  DosState& dos = m.dos;
  DosDriveState& drives = m.dos_drives;
  switch (function) {
    case 0x09: {
      const std::string text = read_dollar_string(c, ds_edx(c), 0, 4096);
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
      set_al(c, '$');
      return true;
    }
    case 0x07:
    case 0x08: set_al(c, console_key(c)); return true;
    case 0x0B: set_al(c, 0); return true;  // nothing waiting
    case 0x0E:
      if (dl(c) < 26) drives.current_drive = dl(c);
      set_al(c, 26);
      return true;
    case 0x19: set_al(c, drives.current_drive); return true;
    case 0x1A: dos.dta = ds_edx(c); return true;
    case 0x25: dos.vectors[al(c)] = {true, c.selectors[seg_ds], c.edx}; return true;
    case 0x2A: {
      const SystemTime t = utc_now();
      set_cx(c, t.year);
      set_dh(c, t.month);
      set_dl(c, t.day);
      set_al(c, t.day_of_week);
      return true;
    }
    case 0x2C: {
      const SystemTime t = utc_now();
      set_ch(c, t.hour);
      set_cl(c, t.minute);
      set_dh(c, t.second);
      set_dl(c, 0);
      return true;
    }
    case 0x2F: c.ebx = dos.dta - c.segment_bases[seg_es]; return true;
    case 0x35: {
      const ProtectedModeVector& v = dos.vectors[al(c)];
      load_segment_register(c, seg_es, v.installed ? v.selector : flat_selector);
      c.ebx = v.installed ? v.offset : dos.default_vector_offset;
      return true;
    }
    case 0x36: {
      // Every drive letter is a drive of this machine; a number past Z is
      // none, which DOS answers with AX = FFFFh alone.
      const u8 drive = drive_of(c, drives);
      if (drive >= drives.current_folders.size()) {
        set_ax(c, 0xFFFF);
        return true;
      }
      const bool cd = drives.cd_drive && *drives.cd_drive == drive;
      set_ax(c, cd ? 1 : 64);
      set_bx(c, cd ? 0 : 0xFFFF);
      set_cx(c, cd ? 2048 : 512);
      set_dx(c, 0xFFFF);
      return true;
    }
    case 0x39: make_folder(c); return true;
    case 0x3A: remove_folder(c); return true;
    case 0x3B: change_folder(c); return true;
    case 0x3C: open_file(c, 0xC0000000u, 2); return true;  // a new empty file replaces an old one
    case 0x3D: open_file(c, (al(c) & 3) ? 0xC0000000u : 0x80000000u, 3); return true;
    case 0x3E: close_file(c); return true;
    case 0x3F: read_file(c); return true;
    case 0x40: write_file(c); return true;
    case 0x41: delete_file(c); return true;
    case 0x42: seek_file(c); return true;
    case 0x43: file_attributes(c); return true;
    case 0x44: return device_information(c);
    case 0x47: current_folder(c); return true;
    case 0x4B:
      std::printf("  not running %s\n", path_argument(c).c_str());
      std::fflush(stdout);
      fail(c, file_not_found);
      return true;
    case 0x4C:
      report_dos_text_screen(c);  // the game's last words, when it ends on its text screen
      end_process(c, "the game exited with code ", al(c));
    case 0x4E: find_first(c); return true;
    case 0x4F: find_next(c, no_more_files); return true;
    default: return false;
  }
}

}  // namespace recomp
