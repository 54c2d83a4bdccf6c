// What the kernel32 file handlers share: their stdcall arguments and return,
// Win32 error codes, and the bounds of guest ranges.
#pragma once

#include <string_view>

#include "cpu/calls.h"
#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"
#include "cpu/import_rule.h"
#include "host/kernel32/kernel32_state.h"
#include "host/machine_state.h"

namespace recomp::file_handlers {

inline constexpr u32 error_file_not_found = 2;
inline constexpr u32 error_access_denied = 5;
inline constexpr u32 error_no_more_files = 18;
inline constexpr u32 error_write_fault = 29;
inline constexpr u32 error_disk_full = 112;
inline constexpr u32 error_noaccess = 998;  // a guest buffer that isn't all there

// Stdcall argument n (1 is the leftmost of the Win32 prototype).
inline u32 arg(CpuState& c, u32 n) { return stdcall_argument(c, n); }

// Sets EAX and returns to the caller, removing `popped` dword arguments.
inline void finish(CpuState& c, u32 eax, u32 popped) { finish_import(c, popped, eax); }

inline u32& last_error(CpuState& c) { return c.machine->kernel32.last_error; }

inline u32 new_guest_handle(CpuState& c) { return new_guest_handle(c.machine->kernel32); }

// The part of a guest range of `count` bytes that lies inside the space.
inline u32 cut_to_guest_space(u32 address, u32 count) {
  return count < guest_room(address) ? count : static_cast<u32>(guest_room(address));
}

// Text the game writes to a handle that isn't a file (its standard output,
// for one) goes to the host's standard output as UTF-8, each invalid
// sequence replaced. The caller has checked the range.
void write_to_standard_output(CpuState& c, u32 address, u32 count);
// The same for bytes the host holds (whole UTF-8 sequences).
void write_to_standard_output(std::string_view bytes);

// Zeroes a guest record as one plain block; the caller has checked the range.
inline void clear_guest_bytes(CpuState& c, u32 address, u32 count) { std::memset(c.memory + address, 0, count); }

}  // namespace recomp::file_handlers
