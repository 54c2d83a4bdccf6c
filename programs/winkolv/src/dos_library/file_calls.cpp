// The run-time library's file, folder and drive calls over int 21h.
#include "dos_library/file_calls.h"

#include <string>

#include "cpu/guest_strings.h"
#include "dos_library/kept_registers.h"
#include "dos_library/streams.h"

namespace kolv::dos_library {
namespace {

using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

// Library flag bits of open.
constexpr u32 open_access_mask = 3;
constexpr u32 open_create = 0x20;
constexpr u32 open_truncate = 0x40;
constexpr u32 permission_write = 0x80;  // owner write: the file isn't made read-only

// Scratch room below the guest stack for the folder query's 64 bytes.
constexpr u32 folder_scratch_below_stack = 0x100;
// Function 47h fills a 64-byte area with a zero-ended path that lacks the drive letter and the
// leading backslash.
constexpr u32 folder_query_size = 64;
// The longest text the library's append looks through for the zero.
constexpr u32 text_scan_limit = 0x10000;

// One int 21h call: AH = function, AL, EBX, ECX, EDX, ESI as given.
struct Answer {
  bool ok;
  u32 eax, edx;
};
// Carry is cleared before the interrupt, so a call that leaves the flag alone counts as success.
// The flag, EAX and EDX are copied out before the kept registers are put back, since the restore
// may overwrite them.
Answer int21(CpuState& c, u8 function, u8 al, u32 ebx, u32 ecx, u32 edx, u32 esi = 0) {
  const DosKeptRegisters saved(c);
  c.eax = u32{function} << 8 | al;
  c.ebx = ebx;
  c.ecx = ecx;
  c.edx = edx;
  c.esi = esi;
  c.cf = 0;
  recomp::raise_software_interrupt(c, 0x21);
  const Answer answer{c.cf == 0, c.eax, c.edx};
  saved.restore(c);
  return answer;
}

// A handle is only the low 16 bits of EAX, so the upper half is masked off; the byte counts below
// use the whole register.
i32 handle_or_failure(const Answer& a) { return a.ok ? static_cast<i32>(a.eax & 0xFFFF) : -1; }
i32 count_or_failure(const Answer& a) { return a.ok ? static_cast<i32>(a.eax) : -1; }

i32 create_file(CpuState& c, u32 path, u32 permission) {
  const u32 attributes = (permission & permission_write) != 0 ? 0 : 1;
  return handle_or_failure(int21(c, 0x3C, 0, 0, attributes, path));
}

// Create together with truncate goes straight to creation, which empties an existing file. Create
// alone tries to open first, so an existing file that opens keeps its contents.
i32 open_file(CpuState& c, u32 path, u32 flags, u32 permission) {
  if ((flags & open_create) != 0 && (flags & open_truncate) != 0) return create_file(c, path, permission);
  const i32 handle = handle_or_failure(int21(c, 0x3D, static_cast<u8>(flags & open_access_mask), 0, 0, path));
  if (handle != -1 || (flags & open_create) == 0) return handle;
  return create_file(c, path, permission);
}

i32 close_file(CpuState& c, i32 handle) {
  if (handle < 0) return -1;
  return int21(c, 0x3E, 0, static_cast<u32>(handle), 0, 0).ok ? 0 : -1;
}

i32 read_file(CpuState& c, i32 handle, u32 buffer, u32 count) {
  if (handle < 0) return -1;
  return count_or_failure(int21(c, 0x3F, 0, static_cast<u32>(handle), count, buffer));
}

// A count of 0 is passed on to DOS, where function 40h then cuts or extends the file to the
// current position.
i32 write_file(CpuState& c, i32 handle, u32 buffer, u32 count) {
  if (handle < 0) return -1;
  return count_or_failure(int21(c, 0x40, 0, static_cast<u32>(handle), count, buffer));
}

// DOS takes the distance as CX:DX and returns the new position as DX:AX. An offset of -2 goes out
// as CX = 0xFFFF and DX = 0xFFFE; an answer of DX = 1, AX = 0x10 gives 0x10010.
i32 seek_file(CpuState& c, i32 handle, i32 offset, u32 origin) {
  if (handle < 0 || origin > 2) return -1;
  const u32 distance = static_cast<u32>(offset);
  const Answer a = int21(c, 0x42, static_cast<u8>(origin), static_cast<u32>(handle), distance >> 16, distance & 0xFFFF);
  if (!a.ok) return -1;
  return static_cast<i32>((a.edx & 0xFFFF) << 16 | (a.eax & 0xFFFF));
}

// Seeks through the replaceable call table, not seek_file directly, so a substituted seek is used
// here too. The old position is put back even when the seek to the end fails.
i32 file_length(CpuState& c, i32 handle) {
  FileCalls& calls = file_calls();
  const i32 position = calls.seek(c, handle, 0, 1);
  if (position == -1) return -1;
  const i32 length = calls.seek(c, handle, 0, 2);
  calls.seek(c, handle, position, 0);
  return length;
}

i32 change_folder(CpuState& c, u32 path) { return int21(c, 0x3B, 0, 0, 0, path).ok ? 0 : -1; }
i32 make_folder(CpuState& c, u32 path) { return int21(c, 0x39, 0, 0, 0, path).ok ? 0 : -1; }

u32 current_folder(CpuState& c, u32 buffer, u32 size) {
  const u8 drive = static_cast<u8>(int21(c, 0x19, 0, 0, 0, 0).eax);
  // The 64 bytes end 192 bytes below ESP, which leaves room for stack pushes during the interrupt.
  const u32 scratch = c.esp - folder_scratch_below_stack;
  for (u32 i = 0; i < folder_query_size; ++i) wr8(c, scratch + i, 0);
  if (!int21(c, 0x47, 0, 0, 0, 0, scratch).ok) return 0;
  std::string path{static_cast<char>('A' + drive), ':', '\\'};
  for (u32 i = 0; i + 1 < folder_query_size && rd8(c, scratch + i) != 0; ++i) path += static_cast<char>(rd8(c, scratch + i));
  // The size must also hold the closing zero: drive 2 with GAMES gives the 8 characters C:\GAMES
  // and needs 9 bytes. Otherwise the result is 0 and the buffer is untouched.
  if (path.size() + 1 > size) return 0;
  recomp::write_guest_string(c, buffer, path);
  return buffer;
}

// Callers count drives from 1 while DOS counts from 0, so 3 selects C as 2. A zero drive_count
// address skips storing the count.
void select_drive(CpuState& c, u32 drive, u32 drive_count) {
  const Answer a = int21(c, 0x0E, 0, 0, 0, (drive - 1) & 0xFF);
  if (drive_count != 0) wr32(c, drive_count, a.eax & 0xFF);
}

void query_drive(CpuState& c, u32 drive) {
  const Answer a = int21(c, 0x19, 0, 0, 0, 0);
  wr32(c, drive, (a.eax & 0xFF) + 1);
}

i32 to_upper(CpuState&, i32 character) {
  return character >= 'a' && character <= 'z' ? character - ('a' - 'A') : character;
}

// The limit counts appended characters without the closing zero, so up to limit + 1 bytes are
// written from the old end.
u32 bounded_append(CpuState& c, u32 destination, u32 source, u32 limit) {
  u32 end = destination;
  while (rd8(c, end) != 0 && end - destination < text_scan_limit) ++end;
  for (u32 i = 0; i < limit; ++i) {
    const u8 ch = rd8(c, source + i);
    if (ch == 0) break;
    wr8(c, end++, ch);
  }
  wr8(c, end, 0);
  return destination;
}

// The transfer address must be set first, because the search writes its result there. Failure
// returns the DOS error code, not -1.
i32 find_first(CpuState& c, u32 name, u32 attributes, u32 record) {
  int21(c, 0x1A, 0, 0, 0, record);
  const Answer a = int21(c, 0x4E, 0, 0, attributes, name);
  return a.ok ? 0 : static_cast<i32>(a.eax & 0xFFFF);
}

// The library's clock counts from its first reading; a reading past
// midnight is carried by a day's hundredths.
constexpr u32 hundredths_per_day = 8640000;
u32 clock_start = 0;
bool clock_started = false;

u32 read_clock(CpuState& c) {
  const DosKeptRegisters saved(c);
  c.eax = 0x2C00;
  recomp::raise_software_interrupt(c, 0x21);
  const u32 hours = (c.ecx >> 8) & 0xFF, minutes = c.ecx & 0xFF, seconds = (c.edx >> 8) & 0xFF,
            hundredths = c.edx & 0xFF;
  saved.restore(c);
  const u32 now = ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
  if (!clock_started) {
    clock_start = now;
    clock_started = true;
  }
  // With a start of 8639990 (23:59:59.90), a reading of 5 after midnight gives 5 + 8640000 -
  // 8639990 = 15. Only one midnight can be carried, so the count starts over after a full day.
  return now >= clock_start ? now - clock_start : now + hundredths_per_day - clock_start;
}

void load_data_selector(CpuState& c) {
  recomp::load_segment_register(c, recomp::seg_ds, get(c, Dos::library_data_selector));
}

constexpr FileCalls library_calls{
    .open = &open_file,
    .create = &create_file,
    .close = &close_file,
    .read = &read_file,
    .write = &write_file,
    .seek = &seek_file,
    .file_length = &file_length,
    .stream_open = &open_stream,
    .change_folder = &change_folder,
    .make_folder = &make_folder,
    .current_folder = &current_folder,
    .select_drive = &select_drive,
    .query_drive = &query_drive,
    .to_upper = &to_upper,
    .bounded_append = &bounded_append,
    .find_first = &find_first,
    .clock = &read_clock,
    .load_data_selector = &load_data_selector,
};

}  // namespace

// One mutable copy shared by all callers, filled from the constant table on first use; entries
// changed here leave the defaults intact.
FileCalls& file_calls() {
  static FileCalls calls = library_calls;
  return calls;
}

const FileCalls& default_file_calls() { return library_calls; }

}  // namespace kolv::dos_library
