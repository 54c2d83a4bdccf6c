// The library's streams. A stream is a 32-bit FILE record on the guest heap
// in the library's layout; its file is a guest file handle of the runtime's
// file layer. There is no buffer: every read and write goes to the file at
// once, and the buffer count stays 0, so code that reads the record as a
// buffer always finds it empty. Every mode is binary.
#include <optional>
#include <string>

#include "cpu/guest_strings.h"
#include "game_library/library.h"
#include "host/guest_heap.h"
#include "host/kernel32/files/guest_paths.h"
#include "host/kernel32/files/host_file.h"
#include "host/machine_state.h"

namespace kolv::library {
namespace {

using recomp::rd32;
using recomp::stack_argument;
using recomp::wr32;

// The FILE record.
constexpr u32 file_record_size = 32;
constexpr u32 flag_offset = 12;
constexpr u32 handle_offset = 16;

constexpr u32 flag_read = 0x01;
constexpr u32 flag_write = 0x02;
constexpr u32 flag_end_of_file = 0x10;
constexpr u32 flag_error = 0x20;
constexpr u32 flag_read_write = 0x80;
constexpr u32 flag_append = 0x8000;  // every write goes to the end of the file
constexpr u32 flags_open = flag_read | flag_write | flag_read_write;

constexpr u32 generic_read = 0x80000000u;
constexpr u32 open_existing = 3, create_always = 2, open_always = 4;

constexpr u32 eof = 0xFFFFFFFFu;

// The host file of an open stream, or null.
recomp::HostFile* stream_file(CpuState& c, u32 stream) {
  if (stream == 0 || (rd32(c, stream + flag_offset) & flags_open) == 0) return nullptr;
  const auto it = c.machine->file_table.find(rd32(c, stream + handle_offset));
  return it == c.machine->file_table.end() ? nullptr : &it->second;
}

void set_flags(CpuState& c, u32 stream, u32 set, u32 cleared = 0) {
  wr32(c, stream + flag_offset, (rd32(c, stream + flag_offset) & ~cleared) | set);
}

// The product of an item size and count, as the library takes it: no more
// than the 32-bit range.
std::optional<u32> byte_count(u32 size, u32 count) {
  const u64 bytes = u64{size} * count;
  if (bytes > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<u32>(bytes);
}

// The arguments of fread and fwrite (buffer, item size, item count,
// stream), when there is something to move: an open stream of the mode the
// transfer needs and at least one byte. Otherwise EAX is 0.
struct Transfer {
  recomp::HostFile* file;
  u32 stream, buffer, size, bytes;
};
std::optional<Transfer> take_transfer(CpuState& c, u32 mode_flags) {
  const u32 buffer = stack_argument(c, 1), size = stack_argument(c, 2), count = stack_argument(c, 3);
  const u32 stream = stack_argument(c, 4);
  recomp::HostFile* file = stream_file(c, stream);
  const std::optional<u32> bytes = byte_count(size, count);
  c.eax = 0;
  if (!file || !bytes || *bytes == 0 || (rd32(c, stream + flag_offset) & mode_flags) == 0) return std::nullopt;
  return Transfer{file, stream, buffer, size, *bytes};
}

}  // namespace

void fopen(CpuState& c) {
  recomp::function_entry(c, Win::fopen);
  const std::string path = recomp::read_guest_string(c, stack_argument(c, 1));
  const std::string mode = recomp::read_guest_string(c, stack_argument(c, 2));
  u32 access = 0, disposition = 0, flags = 0;
  switch (mode.empty() ? '\0' : mode[0]) {
    case 'r':
      access = generic_read, disposition = open_existing, flags = flag_read;
      break;
    case 'w':
      access = recomp::generic_write, disposition = create_always, flags = flag_write;
      break;
    case 'a':
      access = recomp::generic_write, disposition = open_always, flags = flag_write | flag_append;
      break;
    default:
      c.eax = 0;
      return recomp::guest_return(c);
  }
  if (mode.find('+', 1) != std::string::npos) {
    access = generic_read | recomp::generic_write;
    flags = (flags & flag_append) | flag_read_write;
  }
  const u32 handle = recomp::open_guest_file(c, path, access, disposition);
  if (handle == recomp::invalid_handle_value) {
    c.eax = 0;
    return recomp::guest_return(c);
  }
  const u32 stream = recomp::guest_heap_alloc(c, file_record_size);
  for (u32 i = 0; i < file_record_size; i += 4) wr32(c, stream + i, 0);
  wr32(c, stream + flag_offset, flags);
  wr32(c, stream + handle_offset, handle);
  c.eax = stream;
  recomp::guest_return(c);
}

void fclose(CpuState& c) {
  recomp::function_entry(c, Win::fclose);
  const u32 stream = stack_argument(c, 1);
  if (!stream_file(c, stream)) {
    c.eax = eof;
    return recomp::guest_return(c);
  }
  // A file that was to replace another and could not fails its close.
  const bool closed = recomp::close_guest_file(*c.machine, rd32(c, stream + handle_offset));
  wr32(c, stream + flag_offset, 0);
  recomp::guest_heap_free(c, stream);
  c.eax = closed ? 0 : eof;
  recomp::guest_return(c);
}

void fread(CpuState& c) {
  recomp::function_entry(c, Win::fread);
  const std::optional<Transfer> t = take_transfer(c, flag_read | flag_read_write);
  if (!t) return recomp::guest_return(c);
  const u32 read = recomp::read_guest_file(c, rd32(c, t->stream + handle_offset), t->buffer, t->bytes);
  if (read < t->bytes) set_flags(c, t->stream, flag_end_of_file);
  c.eax = read / t->size;
  recomp::guest_return(c);
}

void fwrite(CpuState& c) {
  recomp::function_entry(c, Win::fwrite);
  const std::optional<Transfer> t = take_transfer(c, flag_write | flag_read_write);
  if (!t) return recomp::guest_return(c);
  if (rd32(c, t->stream + flag_offset) & flag_append) recomp::host_file_seek(*t->file, recomp::SeekOrigin::end, 0);
  // A buffer that runs past the end of the guest space is written up to it.
  const u32 room = static_cast<u32>(std::min<u64>(t->bytes, recomp::guest_room(t->buffer)));
  const recomp::WriteOutcome outcome = recomp::host_file_write(*t->file, {c.memory + t->buffer, room});
  if (outcome.written < t->bytes) {
    set_flags(c, t->stream, flag_error);
    t->file->note_write_failure();
  }
  c.eax = static_cast<u32>(outcome.written / t->size);
  recomp::guest_return(c);
}

void fseek(CpuState& c) {
  recomp::function_entry(c, Win::fseek);
  const u32 stream = stack_argument(c, 1), offset = stack_argument(c, 2), origin = stack_argument(c, 3);
  recomp::HostFile* file = stream_file(c, stream);
  if (!file || origin > 2) {
    c.eax = eof;
    return recomp::guest_return(c);
  }
  const recomp::SeekOrigin from = origin == 0   ? recomp::SeekOrigin::start
                                  : origin == 1 ? recomp::SeekOrigin::current
                                                : recomp::SeekOrigin::end;
  const std::optional<u64> position = recomp::host_file_seek(*file, from, static_cast<recomp::i32>(offset));
  if (!position || *position > 0x7FFFFFFFu) {
    c.eax = eof;
    return recomp::guest_return(c);
  }
  set_flags(c, stream, 0, flag_end_of_file);
  c.eax = 0;
  recomp::guest_return(c);
}

void ftell(CpuState& c) {
  recomp::function_entry(c, Win::ftell);
  recomp::HostFile* file = stream_file(c, stack_argument(c, 1));
  const std::optional<u64> position =
      file ? recomp::host_file_seek(*file, recomp::SeekOrigin::current, 0) : std::nullopt;
  c.eax = position && *position <= 0x7FFFFFFFu ? static_cast<u32>(*position) : eof;
  recomp::guest_return(c);
}

}  // namespace kolv::library
