/*
 * Holds the kernel32 name table against a second list kept here, which gives for each name the
 * number of arguments its handler has to remove. The first tests compare the two sets of names,
 * the exactness of the lookup and the sharing of handlers. The last one calls the handlers
 * directly on a hand-built stack and checks how they leave it. A name added to or dropped from the
 * table needs the same change in `rows`, and the counts in the tests have to follow.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "child_process.h"
#include "host/kernel32/kernel32_names.h"
#include "kernel32_test_support.h"

namespace recomp {
namespace {

using testing::GuestHarness;

// What the table promises of one name: the arguments its handler removes, or
// why the table below can't run it.
struct NameRow {
  const char* name;
  // Counted in 32-bit words, so 5 means 20 bytes taken off the stack besides the return address.
  unsigned pops;
  // For these names a lookup that finds no handler is accepted, and they stay out of the count of
  // shared handlers.
  bool file_function = false;
  // Null for a row that is run; otherwise the text says why it isn't.
  const char* skipped = nullptr;
};

// Calling such a handler here would end the test program itself and with it all the tests still to
// come.
constexpr const char* ends_the_process = "ends the process (run in a child process by the process tests)";

// Every kernel32 name the game imports.
const NameRow rows[] = {
    // Constant stubs.
    {"HeapCreate", 3}, {"HeapValidate", 3}, {"VirtualFree", 3},
    {"GlobalLock", 1}, {"GlobalHandle", 1}, {"GetStdHandle", 1}, {"SetHandleCount", 1},
    {"InitializeCriticalSection", 1}, {"EnterCriticalSection", 1}, {"LeaveCriticalSection", 1},
    {"DeleteCriticalSection", 1}, {"SetErrorMode", 1}, {"SetUnhandledExceptionFilter", 1}, {"IsBadCodePtr", 1},
    {"HeapCompact", 2}, {"IsBadReadPtr", 2}, {"IsBadWritePtr", 2}, {"WaitForSingleObject", 2},
    {"Beep", 2}, {"IsValidLocale", 2}, {"SetConsoleCtrlHandler", 2}, {"SetEnvironmentVariableA", 2},
    {"SetFileAttributesA", 2}, {"SetPriorityClass", 2}, {"SetStdHandle", 2}, {"SetThreadPriority", 2},
    {"DisableThreadLibraryCalls", 1}, {"FlushFileBuffers", 1}, {"FreeEnvironmentStringsA", 1},
    {"FreeEnvironmentStringsW", 1}, {"FreeLibrary", 1}, {"GlobalUnlock", 1}, {"HeapDestroy", 1},
    {"IsValidCodePage", 1}, {"ReleaseMutex", 1}, {"SetCurrentDirectoryA", 1}, {"SetEvent", 1}, {"TlsFree", 1},
    {"GetLocaleInfoA", 4}, {"GetLocaleInfoW", 4},
    {"GetCurrentProcessId", 0}, {"GetCurrentThreadId", 0}, {"GetCurrentProcess", 0}, {"GetCurrentThread", 0},
    {"GetVersion", 0}, {"GetACP", 0}, {"GetOEMCP", 0}, {"GetUserDefaultLCID", 0}, {"GetSystemDefaultLangID", 0},
    // Process services.
    {"ExitProcess", 1, false, ends_the_process}, {"TerminateProcess", 2, false, ends_the_process},
    {"GetModuleHandleA", 1}, {"LoadLibraryA", 1}, {"GetProcAddress", 2},
    {"GetCommandLineA", 0}, {"GetCommandLineW", 0}, {"GetEnvironmentStrings", 0}, {"GetEnvironmentStringsW", 0},
    {"GetStartupInfoA", 1}, {"GetVersionExA", 1}, {"GetSystemInfo", 1}, {"GetTickCount", 0},
    {"GetLocalTime", 1}, {"GetSystemTime", 1}, {"GetTimeZoneInformation", 1}, {"Sleep", 1},
    {"TlsAlloc", 0}, {"TlsGetValue", 1}, {"TlsSetValue", 2}, {"CreateMutexA", 3}, {"CreateEventA", 4},
    {"InterlockedIncrement", 1}, {"InterlockedDecrement", 1}, {"GetLastError", 0}, {"SetLastError", 1},
    {"OutputDebugStringA", 1},
    // Memory.
    {"GlobalAlloc", 2}, {"GlobalFree", 1}, {"GlobalReAlloc", 3}, {"GlobalMemoryStatus", 1},
    {"HeapAlloc", 3}, {"HeapFree", 3}, {"HeapReAlloc", 4}, {"HeapSize", 3}, {"VirtualAlloc", 4},
    // Text and code pages.
    {"lstrcpyA", 2}, {"lstrcatA", 2}, {"lstrlenA", 1}, {"MultiByteToWideChar", 6}, {"WideCharToMultiByte", 8},
    {"LCMapStringA", 6}, {"LCMapStringW", 6}, {"CompareStringA", 6}, {"GetStringTypeA", 5},
    {"GetStringTypeW", 4}, {"GetCPInfo", 2},
    // Files on handles.
    {"CreateFileA", 7, true}, {"CreateFileW", 7, true}, {"OpenFile", 3, true}, {"ReadFile", 5, true},
    {"_lread", 3, true}, {"_hread", 3, true}, {"WriteFile", 5, true}, {"SetFilePointer", 4, true},
    {"_llseek", 3, true}, {"SetEndOfFile", 1, true}, {"GetFileSize", 2, true}, {"GetFileType", 1, true},
    {"GetFileInformationByHandle", 2, true}, {"CloseHandle", 1, true}, {"_lclose", 1, true},
    // File search.
    {"FindFirstFileA", 2, true}, {"FindNextFileA", 2, true}, {"FindClose", 1, true},
    // Paths, folders, drives and file times.
    {"CreateDirectoryA", 2, true}, {"RemoveDirectoryA", 1, true}, {"DeleteFileA", 1, true},
    {"MoveFileA", 2, true}, {"CopyFileA", 3, true}, {"GetFileAttributesA", 1, true},
    {"GetFullPathNameA", 4, true}, {"GetCurrentDirectoryA", 2, true}, {"GetModuleFileNameA", 3, true},
    {"GetDriveTypeA", 1, true}, {"GetLogicalDrives", 0, true}, {"GetVolumeInformationA", 8, true},
    {"GetDiskFreeSpaceA", 5, true}, {"FileTimeToLocalFileTime", 2, true}, {"FileTimeToSystemTime", 2, true},
};

TEST(Kernel32Names, TheTableHoldsExactlyTheGamesNames) {
  // Sets drop repeated names, so a name listed twice would go unnoticed in the comparison. The two
  // counts of 129 catch that.
  std::set<std::string> expected, listed;
  for (const NameRow& row : rows) expected.insert(row.name);
  for (std::string_view name : kernel32_function_names()) listed.insert(std::string(name));
  EXPECT_EQ(std::size(rows), 129u);
  EXPECT_EQ(kernel32_function_names().size(), 129u);
  EXPECT_EQ(listed, expected);
}

// The lookup folds no case, trims no spaces and knows no decorated names, prefixes or ordinals. A
// near miss gets null and not the closest handler.
TEST(Kernel32Names, NamesMatchExactly) {
  EXPECT_NE(match_kernel32_name("GetTickCount"), nullptr);
  for (const char* near_miss : {"gettickcount", "GetTickCount ", "_GetTickCount@0", "GetTickCoun", "#1", ""})
    EXPECT_EQ(match_kernel32_name(near_miss), nullptr) << near_miss;
}

TEST(Kernel32Names, SharedHandlersServeTheirNames) {
  // The 49 stub names share 14 handlers and GetLocalTime is GetSystemTime,
  // so the names outside the file functions have 60 handlers.
  std::set<HostFunction> handlers;
  // Handlers are collected by address, so names that share one count once. Besides the stubs there
  // are 47 names outside the file functions; the two clock names share a handler, which leaves 46,
  // and 46 + 14 makes 60.
  for (const NameRow& row : rows)
    if (!row.file_function) handlers.insert(match_kernel32_name(row.name));
  EXPECT_EQ(handlers.size(), 60u);
  EXPECT_EQ(match_kernel32_name("GetLocalTime"), match_kernel32_name("GetSystemTime"));
  EXPECT_EQ(match_kernel32_name("GlobalLock"), match_kernel32_name("GetStdHandle"));
  EXPECT_EQ(match_kernel32_name("_lread"), match_kernel32_name("_hread"));
}

// Each handler, given null and zero arguments, removes exactly its arguments
// and the return address, keeps the return address in `return_check` and
// leaves the stack words above its arguments alone.
TEST(Kernel32Names, EveryHandlerRemovesItsArguments) {
  testing::TempFolder game_folder;
  // Not empty, so that file functions given empty paths have nothing to
  // remove.
  testing::write_file(game_folder.path / "keep.txt", "keep");

  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The row still counts in the name tests above; it is only left out of the call.
    if (row.skipped) continue;
    const HostFunction handler = match_kernel32_name(row.name);
    if (!handler) {
      EXPECT_TRUE(row.file_function) << "no handler";
      continue;  // the file functions' handlers come with the file layer
    }

    // A fresh machine for each name, so that handles, errors or allocations from one handler can't
    // change what the next one does.
    GuestHarness t;
    t.machine.game_folder = game_folder.path;
    constexpr unsigned words_above = 12;
    // Pushed from the highest number down, so word 0 ends up at the lowest address, right above
    // the arguments, and the numbers rise with the address. Different values show which word was
    // overwritten or moved.
    for (unsigned i = words_above; i-- > 0;) push32(t.c, 0x5EED0000u + i);
    // Zeros stand for every argument, so a handler must cope with null pointers, empty sizes and
    // handle 0 without crashing.
    for (unsigned i = 0; i < row.pops; ++i) push32(t.c, 0);
    push32(t.c, testing::kernel32_return_address);
    // Taken after the pushes, when it points at the return address with the first argument 4 bytes
    // above.
    const u32 esp = t.c.esp;

    handler(t.c);

    // The return address and the arguments have to be gone, no more and no less: with ReadFile's 5
    // arguments esp rises by 4 + 20 = 24. A handler that is off by one word would make the game's
    // code read the wrong locals from then on.
    EXPECT_EQ(t.c.esp, esp + 4 + 4 * row.pops);
    EXPECT_EQ(t.c.return_check, testing::kernel32_return_address);
    // Read through the old esp, which skips the return address and the row's arguments to reach
    // the first marked word.
    for (unsigned i = 0; i < words_above; ++i)
      EXPECT_EQ(rd32(t.c, esp + 4 + 4 * (row.pops + i)), 0x5EED0000u + i) << "word " << i;
  }
}

}  // namespace
}  // namespace recomp
