// kernel32's functions on file handles: open, read, write, seek, measure and
// close.
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "host/kernel32/files/file_handler_support.h"
#include "host/kernel32/files/guest_paths.h"
#include "host/kernel32/files/host_file.h"
#include "host/kernel32/files/kernel32_file_handlers.h"
#include "base/find_file.h"
#include "cpu/guest_strings.h"
#include "base/text.h"

namespace recomp::file_handlers {
namespace {

constexpr u32 open_exists_only = 0x4000;  // OF_EXIST
constexpr u32 file_type_disk = 1;
constexpr u32 file_type_char = 2;
constexpr u32 file_attribute_archive = 0x20;
constexpr u32 by_handle_file_information_size = 52;

HostFile* find_file(CpuState& c, u32 handle) {
  const auto it = c.machine->file_table.find(handle);
  return it == c.machine->file_table.end() ? nullptr : &it->second;
}

u32 win32_write_error(int host_error) {
  switch (host_error) {
    case EBADF:
      return error_access_denied;  // a handle opened only for reading
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return error_disk_full;
    default:
      return error_write_fault;
  }
}

// The seek of SetFilePointer and _llseek: the distance is signed, methods past
// 2 count as from the end.
u32 seek_guest_file(CpuState& c, u32 handle, u32 distance, u32 method) {
  HostFile* file = find_file(c, handle);
  if (!file) return 0xFFFFFFFFu;
  const SeekOrigin origin = method == 0 ? SeekOrigin::start : method == 1 ? SeekOrigin::current : SeekOrigin::end;
  const std::optional<u64> position = host_file_seek(*file, origin, static_cast<i32>(distance));
  return position ? static_cast<u32>(*position) : 0xFFFFFFFFu;
}

}  // namespace

// Passed on in pieces so a huge count needs no huge buffer; each piece ends
// before a byte that begins a character, so no sequence is split.
void write_to_standard_output(CpuState& c, u32 address, u32 count) {
  constexpr u32 piece = 64 * 1024;
  u32 done = 0;
  while (done < count) {
    u32 length = count - done < piece ? count - done : piece;
    if (done + length < count) {
      for (u32 back = 0; back <= 3; ++back)
        if ((c.memory[address + done + length - back] & 0xC0) != 0x80) {
          length -= back;
          break;
        }
    }
    write_to_standard_output(std::string_view(reinterpret_cast<const char*>(c.memory + address + done), length));
    done += length;
  }
}

void write_to_standard_output(std::string_view bytes) {
  const std::string text = utf8_lossy(bytes);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void CreateFileA(CpuState& c) {
  const std::string name = read_guest_string(c, arg(c, 1));
  finish(c, open_guest_file(c, name, arg(c, 2), arg(c, 5)), 7);
}

void CreateFileW(CpuState& c) {
  const std::string name = read_guest_wide_string(c, arg(c, 1));
  finish(c, open_guest_file(c, name, arg(c, 2), arg(c, 5)), 7);
}

// Opens for reading whatever uStyle asks; an OF_EXIST test closes the file
// again at once.
void OpenFile(CpuState& c) {
  const std::string name = read_guest_string(c, arg(c, 1));
  const u32 style = arg(c, 3);
  u32 handle = open_guest_file(c, name, 0, 3);
  if (handle != invalid_handle_value && (style & open_exists_only)) {
    c.machine->file_table.erase(handle);
    handle = 1;
  }
  finish(c, handle, 3);
}

void ReadFile(CpuState& c) {
  const u32 count = read_guest_file(c, arg(c, 1), arg(c, 2), arg(c, 3));
  if (const u32 count_at = arg(c, 4)) wr32(c, count_at, count);
  finish(c, 1, 5);
}

void lread(CpuState& c) { finish(c, read_guest_file(c, arg(c, 1), arg(c, 2), arg(c, 3)), 3); }

// A failed write is the game's to see: FALSE, the reason in the last error and
// the count that really reached the file.
void WriteFile(CpuState& c) {
  const u32 handle = arg(c, 1), buffer = arg(c, 2), count = arg(c, 3), count_at = arg(c, 4);
  if (!guest_range_ok(buffer, count)) {
    if (HostFile* file = find_file(c, handle)) file->note_write_failure();
    if (count_at) wr32(c, count_at, 0);
    last_error(c) = error_noaccess;
    return finish(c, 0, 5);
  }
  if (HostFile* file = find_file(c, handle)) {
    const WriteOutcome outcome = host_file_write(*file, std::span<const u8>(c.memory + buffer, count));
    if (count_at) wr32(c, count_at, static_cast<u32>(outcome.written));
    if (outcome.error) {
      last_error(c) = win32_write_error(outcome.error);
      return finish(c, 0, 5);
    }
    return finish(c, 1, 5);
  }
  write_to_standard_output(c, buffer, count);
  if (count_at) wr32(c, count_at, count);
  finish(c, 1, 5);
}

void SetFilePointer(CpuState& c) { finish(c, seek_guest_file(c, arg(c, 1), arg(c, 2), arg(c, 4)), 4); }

void llseek(CpuState& c) { finish(c, seek_guest_file(c, arg(c, 1), arg(c, 2), arg(c, 3)), 3); }

void SetEndOfFile(CpuState& c) {
  if (HostFile* file = find_file(c, arg(c, 1)))
    if (const std::optional<u64> position = host_file_seek(*file, SeekOrigin::current, 0))
      host_file_set_length(*file, *position);
  finish(c, 1, 1);
}

void GetFileSize(CpuState& c) {
  if (const u32 high_at = arg(c, 2)) wr32(c, high_at, 0);
  const HostFile* file = find_file(c, arg(c, 1));
  finish(c, file ? static_cast<u32>(host_file_length(*file)) : 0xFFFFFFFFu, 2);
}

void GetFileType(CpuState& c) { finish(c, find_file(c, arg(c, 1)) ? file_type_disk : file_type_char, 1); }

void GetFileInformationByHandle(CpuState& c) {
  const u32 record = arg(c, 2);
  if (!guest_range_ok(record, by_handle_file_information_size)) {
    last_error(c) = error_noaccess;
    return finish(c, 0, 2);
  }
  const HostFile* file = find_file(c, arg(c, 1));
  const u64 length = file ? host_file_length(*file) : 0;
  clear_guest_bytes(c, record, by_handle_file_information_size);
  wr32(c, record + 0, file_attribute_archive);
  wr32(c, record + 32, static_cast<u32>(length >> 32));
  wr32(c, record + 36, static_cast<u32>(length));
  finish(c, 1, 2);
}

// A file that was to replace another and could not (a write failed, or the
// rename) fails its close.
void CloseHandle(CpuState& c) {
  const u32 handle = arg(c, 1);
  if (c.machine->file_table.contains(handle) && !close_guest_file(*c.machine, handle)) {
    last_error(c) = error_write_fault;
    return finish(c, 0, 1);
  }
  finish(c, 1, 1);
}

void lclose(CpuState& c) {
  const u32 handle = arg(c, 1);
  const bool failed = c.machine->file_table.contains(handle) && !close_guest_file(*c.machine, handle);
  finish(c, failed ? 0xFFFFFFFFu : 0, 1);
}

}  // namespace recomp::file_handlers
