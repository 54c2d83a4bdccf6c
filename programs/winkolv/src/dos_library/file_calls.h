// The DOS run-time library's file, folder and drive calls that the platform
// layer's file routines reach, as host functions over the DOS services (the
// same int 21h functions the library issues). Each works on the caller's
// guest memory, keeps every guest register and gives its result as the
// library's EAX would hold it. The translated callers call them through this
// record, so a test can put its own function in a slot (and restore it).
#pragma once

#include "layout/layout.h"

namespace kolv::dos_library {

struct FileCalls {
  // Open with the library's flags (0x200 binary; access in bits 0-1; 0x20
  // create; 0x40 truncate) and, for a create, a permission value: the DOS
  // handle or -1.
  i32 (*open)(CpuState& c, u32 path, u32 flags, u32 permission);
  // Opens for reading and writing, creating the file or cutting it to
  // length 0: the handle or -1.
  i32 (*create)(CpuState& c, u32 path, u32 permission);
  // 0, or -1 for a handle that is negative or not open.
  i32 (*close)(CpuState& c, i32 handle);
  // Bytes moved, or -1.
  i32 (*read)(CpuState& c, i32 handle, u32 buffer, u32 count);
  i32 (*write)(CpuState& c, i32 handle, u32 buffer, u32 count);
  // The new position (origin 0 start, 1 current, 2 end), or -1.
  i32 (*seek)(CpuState& c, i32 handle, i32 offset, u32 origin);
  // The file's length, its position kept; -1 on failure.
  i32 (*file_length)(CpuState& c, i32 handle);
  // A stream of the library over the file (the record of streams.h), opened
  // with the mode text at `mode`, or 0.
  u32 (*stream_open)(CpuState& c, u32 path, u32 mode);
  // 0 done, -1 failed.
  i32 (*change_folder)(CpuState& c, u32 path);
  i32 (*make_folder)(CpuState& c, u32 path);
  // The current drive and folder as a full path ("C:\GAMES", "C:\" for a
  // root) into `size` bytes at the buffer: the buffer, or 0 when it is too
  // small.
  u32 (*current_folder)(CpuState& c, u32 buffer, u32 size);
  // Drive numbers are 1-based ('A' is 1): the select stores the number of
  // drives at `drive_count`, the query the current drive at `drive`.
  void (*select_drive)(CpuState& c, u32 drive, u32 drive_count);
  void (*query_drive)(CpuState& c, u32 drive);
  // The upper case of one character (other values as they are).
  i32 (*to_upper)(CpuState& c, i32 character);
  // Appends at most `limit` characters of the source and the zero: the
  // destination.
  u32 (*bounded_append)(CpuState& c, u32 destination, u32 source, u32 limit);
  // The first file that matches the name with the attributes, into the
  // 43-byte find record: 0 when one was found, else the DOS error code.
  i32 (*find_first)(CpuState& c, u32 name, u32 attributes, u32 record);
  // Hundredths of a second since the library started.
  u32 (*clock)(CpuState& c);
  // Loads DS with the program's data selector, the word at
  // `library_data_selector`.
  void (*load_data_selector)(CpuState& c);
};

FileCalls& file_calls();

// The record as the library gives it, for tests that put it back.
const FileCalls& default_file_calls();

}  // namespace kolv::dos_library
