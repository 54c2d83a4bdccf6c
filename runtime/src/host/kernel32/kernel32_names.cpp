/*
 * Turns the name of an imported kernel32 function into the handler that serves it. One constant
 * table pairs names with handlers: stubs with a fixed answer, functions from the process, memory
 * and text parts, and null entries for the file functions. match_kernel32_name scans that table
 * and passes a null entry's name on to match_kernel32_file_name. The list given out by
 * kernel32_function_names is computed from the same table, so the two can't drift apart. The
 * handlers written here read their stdcall arguments from the CpuState and end with finish_import,
 * which takes the argument count and the result.
 */
#include "host/kernel32/kernel32_names.h"

#include <array>

#include "host/kernel32/files/file_names.h"
#include "cpu/import_rule.h"
#include "host/kernel32/memory.h"
#include "host/kernel32/process.h"
#include "host/kernel32/text.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// GlobalLock, GlobalHandle, GetStdHandle, SetHandleCount: a global handle is
// its block's address, and the standard handles are their own numbers.
void return_first_argument(CpuState& c) { finish_import(c, 1, stdcall_argument(c, 1)); }

// GetLocaleInfoA and GetLocaleInfoW: no locale data, ERROR_INVALID_FUNCTION.
void no_locale_info(CpuState& c) {
  // Set beside the zero result so that a game asking GetLastError, which returns this same field,
  // finds the reason.
  c.machine->kernel32.last_error = 1;
  // The 4 is the number of stdcall arguments. Under that convention the called function removes
  // its own arguments, so a wrong count would leave the game's stack pointer off after the return.
  finish_import(c, 4, 0);
}

// GetVersion: major 4 in the low byte, minor 10 in the next, bit 31 for the
// non-NT family.
constexpr u32 windows_98_version = 0xC0000A04u;

// One row of the table. A null handler does not mean an unknown function: the row still matches
// and the lookup goes on to the file functions' own table.
struct NamedHandler {
  // Views a string literal, so the row owns nothing and the text lives as long as the program.
  std::string_view name;
  HostFunction handler;  // nullptr: one of the file functions
};

// In constant_stub the first parameter is the result and the second the number of stdcall
// arguments: HeapCreate, <1, 3>, answers 1 and takes three. That 1 serves as a heap handle because
// the Heap handlers never read their handle argument. A WaitForSingleObject result of 0 means the
// object was signalled, so waits end at once. VirtualFree and TlsFree report success and release
// nothing. The order of rows is free, but a name must appear only once, because the first match
// wins.
constexpr NamedHandler table[] = {
    // Constant stubs.
    {"HeapCreate", constant_stub<1, 3>},
    {"HeapValidate", constant_stub<1, 3>},
    {"VirtualFree", constant_stub<1, 3>},
    {"GlobalLock", return_first_argument},
    {"GlobalHandle", return_first_argument},
    {"GetStdHandle", return_first_argument},
    {"SetHandleCount", return_first_argument},
    {"InitializeCriticalSection", constant_stub<0, 1>},
    {"EnterCriticalSection", constant_stub<0, 1>},
    {"LeaveCriticalSection", constant_stub<0, 1>},
    {"DeleteCriticalSection", constant_stub<0, 1>},
    {"SetErrorMode", constant_stub<0, 1>},
    {"SetUnhandledExceptionFilter", constant_stub<0, 1>},
    {"IsBadCodePtr", constant_stub<0, 1>},
    {"HeapCompact", constant_stub<0, 2>},
    {"IsBadReadPtr", constant_stub<0, 2>},
    {"IsBadWritePtr", constant_stub<0, 2>},
    {"WaitForSingleObject", constant_stub<0, 2>},
    {"Beep", constant_stub<1, 2>},
    {"IsValidLocale", constant_stub<1, 2>},
    {"SetConsoleCtrlHandler", constant_stub<1, 2>},
    {"SetEnvironmentVariableA", constant_stub<1, 2>},
    {"SetFileAttributesA", constant_stub<1, 2>},
    {"SetPriorityClass", constant_stub<1, 2>},
    {"SetStdHandle", constant_stub<1, 2>},
    {"SetThreadPriority", constant_stub<1, 2>},
    {"DisableThreadLibraryCalls", constant_stub<1, 1>},
    {"FlushFileBuffers", constant_stub<1, 1>},
    {"FreeEnvironmentStringsA", constant_stub<1, 1>},
    {"FreeEnvironmentStringsW", constant_stub<1, 1>},
    {"FreeLibrary", constant_stub<1, 1>},
    {"GlobalUnlock", constant_stub<1, 1>},
    {"HeapDestroy", constant_stub<1, 1>},
    {"IsValidCodePage", constant_stub<1, 1>},
    {"ReleaseMutex", constant_stub<1, 1>},
    {"SetCurrentDirectoryA", constant_stub<1, 1>},
    {"SetEvent", constant_stub<1, 1>},
    {"TlsFree", constant_stub<1, 1>},
    {"GetLocaleInfoA", no_locale_info},
    {"GetLocaleInfoW", no_locale_info},
    {"GetCurrentProcessId", constant_stub<1, 0>},
    {"GetCurrentThreadId", constant_stub<1, 0>},
    {"GetCurrentProcess", constant_stub<0xFFFFFFFFu, 0>},
    {"GetCurrentThread", constant_stub<0xFFFFFFFEu, 0>},
    {"GetVersion", constant_stub<windows_98_version, 0>},
    {"GetACP", constant_stub<1252, 0>},
    {"GetOEMCP", constant_stub<437, 0>},
    {"GetUserDefaultLCID", constant_stub<1033, 0>},
    {"GetSystemDefaultLangID", constant_stub<1033, 0>},

    // Process services.
    {"ExitProcess", kernel32::ExitProcess},
    {"TerminateProcess", kernel32::TerminateProcess},
    {"GetModuleHandleA", kernel32::GetModuleHandleA},
    {"LoadLibraryA", kernel32::LoadLibraryA},
    {"GetProcAddress", kernel32::GetProcAddress},
    {"GetCommandLineA", kernel32::GetCommandLineA},
    {"GetCommandLineW", kernel32::GetCommandLineW},
    {"GetEnvironmentStrings", kernel32::GetEnvironmentStrings},
    {"GetEnvironmentStringsW", kernel32::GetEnvironmentStringsW},
    {"GetStartupInfoA", kernel32::GetStartupInfoA},
    {"GetVersionExA", kernel32::GetVersionExA},
    {"GetSystemInfo", kernel32::GetSystemInfo},
    {"GetTickCount", kernel32::GetTickCount},
    {"GetLocalTime", kernel32::GetSystemTime},
    {"GetSystemTime", kernel32::GetSystemTime},
    {"GetTimeZoneInformation", kernel32::GetTimeZoneInformation},
    {"Sleep", kernel32::Sleep},
    {"TlsAlloc", kernel32::TlsAlloc},
    {"TlsGetValue", kernel32::TlsGetValue},
    {"TlsSetValue", kernel32::TlsSetValue},
    {"CreateMutexA", kernel32::CreateMutexA},
    {"CreateEventA", kernel32::CreateEventA},
    {"InterlockedIncrement", kernel32::InterlockedIncrement},
    {"InterlockedDecrement", kernel32::InterlockedDecrement},
    {"GetLastError", kernel32::GetLastError},
    {"SetLastError", kernel32::SetLastError},
    {"OutputDebugStringA", kernel32::OutputDebugStringA},

    // Memory.
    {"GlobalAlloc", kernel32::GlobalAlloc},
    {"GlobalFree", kernel32::GlobalFree},
    {"GlobalReAlloc", kernel32::GlobalReAlloc},
    {"GlobalMemoryStatus", kernel32::GlobalMemoryStatus},
    {"HeapAlloc", kernel32::HeapAlloc},
    {"HeapFree", kernel32::HeapFree},
    {"HeapReAlloc", kernel32::HeapReAlloc},
    {"HeapSize", kernel32::HeapSize},
    {"VirtualAlloc", kernel32::VirtualAlloc},

    // Text and code pages.
    {"lstrcpyA", kernel32::lstrcpyA},
    {"lstrcatA", kernel32::lstrcatA},
    {"lstrlenA", kernel32::lstrlenA},
    {"MultiByteToWideChar", kernel32::MultiByteToWideChar},
    {"WideCharToMultiByte", kernel32::WideCharToMultiByte},
    {"LCMapStringA", kernel32::LCMapStringA},
    {"LCMapStringW", kernel32::LCMapStringW},
    {"CompareStringA", kernel32::CompareStringA},
    {"GetStringTypeA", kernel32::GetStringTypeA},
    {"GetStringTypeW", kernel32::GetStringTypeW},
    {"GetCPInfo", kernel32::GetCPInfo},

    // Files on handles.
    {"CreateFileA", nullptr},
    {"CreateFileW", nullptr},
    {"OpenFile", nullptr},
    {"ReadFile", nullptr},
    {"_lread", nullptr},
    {"_hread", nullptr},
    {"WriteFile", nullptr},
    {"SetFilePointer", nullptr},
    {"_llseek", nullptr},
    {"SetEndOfFile", nullptr},
    {"GetFileSize", nullptr},
    {"GetFileType", nullptr},
    {"GetFileInformationByHandle", nullptr},
    {"CloseHandle", nullptr},
    {"_lclose", nullptr},
    // File search.
    {"FindFirstFileA", nullptr},
    {"FindNextFileA", nullptr},
    {"FindClose", nullptr},
    // Paths, folders, drives and file times.
    {"CreateDirectoryA", nullptr},
    {"RemoveDirectoryA", nullptr},
    {"DeleteFileA", nullptr},
    {"MoveFileA", nullptr},
    {"CopyFileA", nullptr},
    {"GetFileAttributesA", nullptr},
    {"GetFullPathNameA", nullptr},
    {"GetCurrentDirectoryA", nullptr},
    {"GetModuleFileNameA", nullptr},
    {"GetDriveTypeA", nullptr},
    {"GetLogicalDrives", nullptr},
    {"GetVolumeInformationA", nullptr},
    {"GetDiskFreeSpaceA", nullptr},
    {"FileTimeToLocalFileTime", nullptr},
    {"FileTimeToSystemTime", nullptr},
};

// Built by a lambda that runs at compile time. The array has static storage, which lets a span of
// it be handed out without a copy.
constexpr auto names = [] {
  // The size comes from the table, so a new row needs no change here.
  std::array<std::string_view, std::size(table)> out{};
  // Keeps the table's order: names[0] is "HeapCreate", the name of the first row.
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = table[i].name;
  return out;
}();

}  // namespace

// The comparison is exact: "HeapSize" gives kernel32::HeapSize, "ReadFile" has a null entry and
// gives whatever match_kernel32_file_name answers, and "heapsize" matches no row.
HostFunction match_kernel32_name(std::string_view name) {
  // Asked once per import at load time: a plain scan is enough.
  for (const NamedHandler& entry : table)
    if (entry.name == name) return entry.handler ? entry.handler : match_kernel32_file_name(name);
  // Reached only for a name without a row. The file functions' table is not asked in that case, so
  // a new file function needs a null row above before its handler can be found.
  return nullptr;
}

// The span points at the static array and stays valid for the whole run; the caller has nothing to
// free.
std::span<const std::string_view> kernel32_function_names() { return names; }

}  // namespace recomp
