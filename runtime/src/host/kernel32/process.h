// kernel32's process services: exit, modules, command line and environment,
// version and system information, time, sleeping, thread-local storage,
// synchronisation handles, interlocked counters, the last error and debug
// output.
//
// The machine shown to the game is fixed: Windows 98 (4.10, build 1998), one
// Pentium-class processor, 4096-byte pages with 64 KiB allocation
// granularity, a clock in UTC without a time zone, process and thread id 1 and
// an empty environment.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "cpu/cpu_state.h"
#include "host/kernel32/kernel32_state.h"

namespace recomp {

struct MachineState;

// The module that GetModuleHandleA and LoadLibraryA mean by `name` (host
// text): its last path component, lower-cased, with ".dll" added when it has
// no "."; compared with each module's name in load order.
std::optional<std::size_t> find_guest_module_by_name(const MachineState& m, std::string_view name);

// Prints `line` and the code in decimal on standard output, makes sure
// everything the game wrote to its files has reached the system, and ends the
// process at once with the code's low 8 bits as its status.
[[noreturn]] void end_process(CpuState& c, const char* line, u32 code);

// The Windows release's command line: `RECOMP_COMMAND` when it is set to
// valid UTF-8, else the machine's own.
std::string guest_command_line(const MachineState& m);

// Builds the guest command line (8-bit and 16-bit) and the empty environment
// block at their first use.
void prepare_command_line(CpuState& c);

struct SystemTime {
  u16 year, month, day_of_week, day, hour, minute, second, milliseconds;
};

// The calendar time of a count of 100-nanosecond ticks since 1970-01-01
// 00:00 UTC (proleptic Gregorian; each field kept to 16 bits).
SystemTime system_time_from_unix_ticks(u64 ticks);

// Writes the SYSTEMTIME of the ticks (16 bytes) at `address`; refuses, writing
// nothing, when the record would pass the end of the guest space.
bool unix_ticks_to_system_time(CpuState& c, u32 address, u64 ticks);

// GetTickCount's record of a reading `ms`: whether the game has now seen this
// millisecond often enough in a row that the call should rest a moment.
bool note_tick_reading(Kernel32State& k, u32 ms);

namespace kernel32 {

void ExitProcess(CpuState& c);
void TerminateProcess(CpuState& c);
void GetModuleHandleA(CpuState& c);
void LoadLibraryA(CpuState& c);
void GetProcAddress(CpuState& c);
void GetCommandLineA(CpuState& c);
void GetCommandLineW(CpuState& c);
void GetEnvironmentStrings(CpuState& c);
void GetEnvironmentStringsW(CpuState& c);
void GetStartupInfoA(CpuState& c);
void GetVersionExA(CpuState& c);
void GetSystemInfo(CpuState& c);
void GetTickCount(CpuState& c);
void GetSystemTime(CpuState& c);  // GetLocalTime too: the clock is UTC
void GetTimeZoneInformation(CpuState& c);
void Sleep(CpuState& c);
void TlsAlloc(CpuState& c);
void TlsGetValue(CpuState& c);
void TlsSetValue(CpuState& c);
void CreateMutexA(CpuState& c);
void CreateEventA(CpuState& c);
void InterlockedIncrement(CpuState& c);
void InterlockedDecrement(CpuState& c);
void GetLastError(CpuState& c);
void SetLastError(CpuState& c);
void OutputDebugStringA(CpuState& c);

}  // namespace kernel32
}  // namespace recomp
