/*
 * Checks the kernel32 services that concern the process as a whole: constant stubs, modules, the
 * command line and environment, system records, time, thread slots, handles, debug text and the
 * two ways to exit. Tests put strings and records at `scratch`, call a handler by name, and read
 * back its result, the guest memory and the machine's last error. ModuleHarness adds a fixed list
 * of loaded modules for the lookups. The time tests also call the conversion functions directly
 * and compare them with std::chrono. Handlers that end the process run in a child, whose output
 * and exit code are then checked.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "child_process.h"
#include "host/kernel32/process.h"
#include "kernel32_test_support.h"
#include "cpu/guest_strings.h"
#include "scoped_environment.h"

namespace recomp {
namespace {

using testing::call_kernel32;
using testing::get_bytes;
using testing::get_units;
using testing::GuestHarness;
using testing::put_bytes;

// Guest memory for the strings and records. It lies above 0xFFFF, which matters for
// GetProcAddress, where smaller values are taken as ordinals.
constexpr u32 scratch = 0x00300000u;
// ERROR_NOACCESS, which some handlers set when a record doesn't fit into the guest space.
constexpr u32 error_no_access = 998;

// Sets or unsets an environment variable for one test.
// One variable set (or unset, for nullptr) for the length of a scope.
struct ScopedVariable {
  testing::ScopedEnvironment environment;
  ScopedVariable(const char* name, const char* value) { environment.put(name, value); }
};

// Writes the bytes as they are, with no change of encoding, and adds the terminator. Guest text is
// therefore given in Latin-1 here, not UTF-8.
void put_string(GuestHarness& t, u32 address, std::string_view bytes) {
  std::vector<u8> data(bytes.begin(), bytes.end());
  data.push_back(0);
  put_bytes(t, address, data);
}

TEST(Kernel32Stubs, GiveTheirFixedAnswers) {
  struct Case {
    const char* name;
    std::vector<u32> arguments;
    u32 eax;
  };
  // Several stubs hand back their first argument, as GlobalLock does, so a memory handle and its
  // address are the same number. In GetVersion's answer the low byte 4 and the next byte 0x0A make
  // version 4.10, the same as GetVersionExA gives. The process and thread pseudo handles are -1
  // and -2, and 1033 is US English.
  const Case cases[] = {
      {"GetVersion", {}, 0xC0000A04u},
      {"GetStdHandle", {0xFFFFFFF5u}, 0xFFFFFFF5u},
      {"GlobalLock", {0x20000010u}, 0x20000010u},
      {"GlobalHandle", {0x20000010u}, 0x20000010u},
      {"SetHandleCount", {20}, 20},
      {"GlobalUnlock", {0x20000010u}, 1},
      {"HeapCreate", {0, 0x1000, 0}, 1},
      {"VirtualFree", {0x60000000u, 0, 0x8000}, 1},
      {"EnterCriticalSection", {0x500000}, 0},
      {"IsBadReadPtr", {0, 4}, 0},
      {"WaitForSingleObject", {0x104, 0xFFFFFFFFu}, 0},
      {"SetThreadPriority", {0xFFFFFFFEu, 2}, 1},
      {"ReleaseMutex", {0x104}, 1},
      {"GetCurrentProcessId", {}, 1},
      {"GetCurrentThreadId", {}, 1},
      {"GetCurrentProcess", {}, 0xFFFFFFFFu},
      {"GetCurrentThread", {}, 0xFFFFFFFEu},
      {"GetACP", {}, 1252},
      {"GetOEMCP", {}, 437},
      {"GetUserDefaultLCID", {}, 1033},
      {"GetSystemDefaultLangID", {}, 1033},
      {"IsValidCodePage", {1252}, 1},
      {"IsValidLocale", {1033, 2}, 1},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    EXPECT_EQ(call_kernel32(t, test.name, test.arguments), test.eax) << test.name;
    // None of these stubs touches the last error, so an error from an earlier call stays readable.
    EXPECT_EQ(t.machine.kernel32.last_error, 0u) << test.name;
  }
}

TEST(Kernel32Stubs, LocaleInfoIsMissing) {
  // Both forms answer 0 whatever is asked for, with last error 1, so the caller has to fall back
  // on its own defaults.
  for (const char* name : {"GetLocaleInfoA", "GetLocaleInfoW"}) {
    GuestHarness t;
    EXPECT_EQ(call_kernel32(t, name, {1033, 2, scratch, 64}), 0u);
    EXPECT_EQ(t.machine.kernel32.last_error, 1u);
  }
}

// A harness with the game's executable and two libraries loaded.
struct ModuleHarness : GuestHarness {
  // The order matters, since a test looks at modules[1] as the library. An export is a name or
  // none, an address and an ordinal. Module names are UTF-8 here, while the guest passes Latin-1,
  // so a lookup has to bring the two together.
  ModuleHarness() {
    machine.modules.push_back({"game.exe", {}, 0x400000, 0x401000, true});
    machine.modules.push_back(
        {"msvcrt.dll", {{std::string("_ftol"), 0x10001000, 1}, {std::nullopt, 0x10002000, 5}, {"malloc", 0x10003000, 7}},
         0x10000000, 0x10000100, false});
    machine.modules.push_back({"\xC3\xA9t\xC3\xA9.dll", {}, 0x11000000, 0, false});  // "été.dll"
  }
};

TEST(Kernel32Modules, ModuleHandlesByName) {
  struct Case {
    std::string guest_name;  // Latin-1 bytes
    u32 base;
  };
  // The lookup takes what follows the last separator of either kind, adds ".dll" if that part has
  // no dot, and compares without regard to case. "MSVCRT" becomes "MSVCRT.dll" and is found, while
  // "msvcrt." already has its dot and stays as it is. A base of 0 means no such module.
  const Case cases[] = {
      {"KERNEL32", 0},                     // looked up as kernel32.dll
      {"C:\\KOLV\\GAME.EXE", 0x400000},    // any case, any folder
      {"c:/kolv/Game.Exe", 0x400000},
      {"MSVCRT", 0x10000000},              // ".dll" added
      {"msvcrt.dll", 0x10000000},
      {"msvcrt.", 0},                      // has an extension already
      {"msvcrt.dl", 0},
      {"\xC9T\xC9", 0x11000000},           // Latin-1 capitals fold
      {"folder\\", 0},                     // nothing after the last separator: ".dll"
  };
  for (const Case& test : cases) {
    ModuleHarness t;
    put_string(t, scratch, test.guest_name);
    EXPECT_EQ(call_kernel32(t, "GetModuleHandleA", {scratch}), test.base) << test.guest_name;
  }
}

// Latin-1 capitals lie 0x20 below their small letters, and 0xD7 + 0x20 is 0xF7, but these two are
// the multiplication and division signs. Folding the whole block without an exception would take
// one for the other.
TEST(Kernel32Modules, MultiplicationSignIsNoCapital) {
  ModuleHarness t;
  t.machine.modules.push_back({"\xC3\xB7.dll", {}, 0x12000000, 0, false});  // U+00F7
  put_string(t, scratch, "\xD7");                                            // U+00D7
  EXPECT_EQ(call_kernel32(t, "GetModuleHandleA", {scratch}), 0u);
  // The division sign itself does find the module, so the 0 above came from the comparison and not
  // from a module that can't be found.
  put_string(t, scratch, "\xF7");
  EXPECT_EQ(call_kernel32(t, "GetModuleHandleA", {scratch}), 0x12000000u);
}

TEST(Kernel32Modules, NullNameIsTheExecutable) {
  ModuleHarness t;
  EXPECT_EQ(call_kernel32(t, "GetModuleHandleA", {0}), 0x400000u);
  GuestHarness empty;  // nothing loaded yet: a neutral answer
  EXPECT_EQ(call_kernel32(empty, "GetModuleHandleA", {0}), 0u);
}

// What library_entry saw when it was called. An installed guest function gets nothing but the CPU
// state, so the record has to be global, and a test has to reset it before use.
struct EntryRecord {
  int calls = 0;
  u32 arguments[3] = {};
  // Starts at a value other than the expected 0, so a call that never happened can't pass for a
  // right one.
  u32 return_address = 0xFFFFFFFFu;
};
EntryRecord entry_record;

// Plays the entry routine of a library. On entry the return address is at esp and the three
// arguments follow at esp + 4, + 8 and + 12.
void library_entry(CpuState& c) {
  ++entry_record.calls;
  entry_record.return_address = rd32(c, c.esp);
  for (u32 i = 0; i < 3; ++i) entry_record.arguments[i] = rd32(c, c.esp + 4 + 4 * i);
  c.eax = 0;  // its result is ignored
  // Overwrites a register that x86 routines are normally expected to preserve.
  c.ebx = 0x0B0B0B0B;
  // Removes the three arguments, as a stdcall entry routine does.
  guest_return(c, 12);
}

TEST(Kernel32Modules, LoadLibraryRunsTheEntryOnce) {
  ModuleHarness t;
  entry_record = {};
  t.install(0x10000100, &library_entry);
  put_string(t, scratch, "MSVCRT.DLL");
  EXPECT_EQ(call_kernel32(t, "LoadLibraryA", {scratch}), 0x10000000u);
  // The second load gives the same base without running the entry again; entry_done is what
  // records that it has run.
  EXPECT_EQ(call_kernel32(t, "LoadLibraryA", {scratch}), 0x10000000u);
  EXPECT_EQ(entry_record.calls, 1);
  // The entry is called with 0 as its return address, followed by the module's base, the reason
  // and a reserved 0.
  EXPECT_EQ(entry_record.return_address, 0u);
  EXPECT_EQ(entry_record.arguments[0], 0x10000000u);
  EXPECT_EQ(entry_record.arguments[1], 1u);  // DLL_PROCESS_ATTACH
  EXPECT_EQ(entry_record.arguments[2], 0u);
  EXPECT_TRUE(t.machine.modules[1].entry_done);

  put_string(t, scratch, "missing.dll");
  EXPECT_EQ(call_kernel32(t, "LoadLibraryA", {scratch}), 0u);
  // A library that isn't found gives 0 and no error code.
  EXPECT_EQ(t.machine.kernel32.last_error, 0u);
}

// An entry routine that leaves the stack unbalanced can't take the handler's
// own frame with it.
void unbalanced_entry(CpuState& c) { guest_return(c, 0); }

TEST(Kernel32Modules, LoadLibrarySurvivesAnUnbalancedEntry) {
  ModuleHarness t;
  // This entry returns without removing its arguments, so 12 bytes are still on the stack when the
  // handler goes on. The handler has to put esp back itself to return to its caller.
  t.install(0x10000100, &unbalanced_entry);
  put_string(t, scratch, "msvcrt");
  EXPECT_EQ(call_kernel32(t, "LoadLibraryA", {scratch}), 0x10000000u);
}

TEST(Kernel32Modules, ProcAddressesByNameAndOrdinal) {
  ModuleHarness t;
  // 0x10000 is the lowest value that counts as the address of a name; everything up to 0xFFFF is
  // an ordinal. This string therefore sits right on the border.
  put_string(t, 0x10000, "malloc");
  put_string(t, scratch, "MALLOC");
  struct Case {
    u32 module, wanted, address;
  };
  // Unlike module names, export names keep their case, so "MALLOC" isn't found. An export without
  // a name can be reached by its ordinal alone.
  const Case cases[] = {
      {0x10000000, 0x10000, 0x10003000},  // 0x10000 is a name's address
      {0x10000000, 5, 0x10002000},        // an ordinal, export without a name
      {0x10000000, 7, 0x10003000},
      {0x10000000, 0xFFFF, 0},            // still an ordinal
      {0x10000000, scratch, 0},           // names compare with case
      {0x10000000, 2, 0},
      {0x12345678, 5, 0},                 // no such module
      {0x400000, 0x10000, 0},             // the executable exports nothing
  };
  for (const Case& test : cases) {
    EXPECT_EQ(call_kernel32(t, "GetProcAddress", {test.module, test.wanted}), test.address)
        << std::hex << test.module << " " << test.wanted;
  }
}

TEST(Kernel32CommandLine, EmptyCommandAndEnvironment) {
  // A variable that is set but empty is used as it stands: the command line is empty and doesn't
  // fall back to the machine's own.
  ScopedVariable command("RECOMP_COMMAND", "");
  GuestHarness t;
  t.machine.command_line = "Kolv\\WINKOLV.EXE";
  const u32 ansi = call_kernel32(t, "GetCommandLineA", {});
  const u32 wide = call_kernel32(t, "GetCommandLineW", {});
  EXPECT_EQ(get_bytes(t, ansi, 1), std::vector<u8>{0});
  EXPECT_EQ(get_units(t, wide, 1), std::vector<u16>{0});
  const u32 environment = call_kernel32(t, "GetEnvironmentStrings", {});
  EXPECT_EQ(call_kernel32(t, "GetEnvironmentStringsW", {}), environment);
  // Both functions return the same block, so its end has to hold for 8-bit and for 16-bit text.
  // Four zero bytes read as an empty list either way.
  EXPECT_EQ(get_bytes(t, environment, 4), std::vector<u8>(4, 0));
}

TEST(Kernel32CommandLine, DefaultWhenTheVariableIsMissingOrNotText) {
  // Bytes that aren't valid UTF-8 are treated like a variable that isn't set, and the machine's
  // own command line is used.
  for (const char* value : {static_cast<const char*>(nullptr), "\xFF\xFE"}) {
    ScopedVariable command("RECOMP_COMMAND", value);
    GuestHarness t;
    t.machine.command_line = "Kolv\\WINKOLV.EXE";
    const u32 ansi = call_kernel32(t, "GetCommandLineA", {});
    EXPECT_EQ(read_guest_string(t.c, ansi), "Kolv\\WINKOLV.EXE");
    EXPECT_EQ(read_guest_wide_string(t.c, call_kernel32(t, "GetCommandLineW", {})), "Kolv\\WINKOLV.EXE");
  }
}

TEST(Kernel32CommandLine, CharactersKeepTheirLowBitsAndTheBlocksStay) {
  ScopedVariable command("RECOMP_COMMAND", "a \xC3\xA9\xE2\x82\xAC");  // "a é€"
  GuestHarness t;
  const u32 ansi = call_kernel32(t, "GetCommandLineA", {});
  const u32 wide = call_kernel32(t, "GetCommandLineW", {});
  // The 8-bit text keeps the low byte of each character: é is U+00E9 and survives as 0xE9, but the
  // euro sign U+20AC is cut to 0xAC. The 16-bit text holds both in full.
  EXPECT_EQ(get_bytes(t, ansi, 5), (std::vector<u8>{'a', ' ', 0xE9, 0xAC, 0}));
  EXPECT_EQ(get_units(t, wide, 5), (std::vector<u16>{'a', ' ', 0xE9, 0x20AC, 0}));

  // Built once: a later change of the variable is not seen.
  ScopedVariable changed("RECOMP_COMMAND", "other");
  // The game may keep these pointers for as long as it runs, so later calls give the same
  // addresses with unchanged bytes.
  EXPECT_EQ(call_kernel32(t, "GetCommandLineA", {}), ansi);
  EXPECT_EQ(call_kernel32(t, "GetCommandLineW", {}), wide);
  EXPECT_EQ(get_bytes(t, ansi, 5), (std::vector<u8>{'a', ' ', 0xE9, 0xAC, 0}));
}

TEST(Kernel32Records, VersionLeavesTheSizeAndTheRestOfTheServicePack) {
  GuestHarness t;
  put_bytes(t, scratch, std::vector<u8>(148, 0xEE));
  EXPECT_EQ(call_kernel32(t, "GetVersionExA", {scratch}), 1u);
  // The first word is the size the caller fills in. The handler neither writes it nor refuses a
  // strange value such as this one.
  EXPECT_EQ(rd32(t.c, scratch), 0xEEEEEEEEu);
  // Version 4.10, build 1998, platform 1 (the Windows 95 and 98 line). These numbers should stay
  // in step with what GetVersion answers.
  EXPECT_EQ(rd32(t.c, scratch + 4), 4u);
  EXPECT_EQ(rd32(t.c, scratch + 8), 10u);
  EXPECT_EQ(rd32(t.c, scratch + 12), 1998u);
  EXPECT_EQ(rd32(t.c, scratch + 16), 1u);
  // Only the terminator of the service pack text is written, so the text is empty while the 127
  // bytes behind it keep their 0xEE.
  EXPECT_EQ(rd8(t.c, scratch + 20), 0u);
  EXPECT_EQ(get_bytes(t, scratch + 21, 127), std::vector<u8>(127, 0xEE));
}

TEST(Kernel32Records, SystemInfoStartupInfoAndTimeZone) {
  GuestHarness t;
  put_bytes(t, scratch, std::vector<u8>(200, 0xEE));
  EXPECT_EQ(call_kernel32(t, "GetSystemInfo", {scratch}), 0u);
  // Among these are pages of 4096 bytes, addresses from 0x10000 to 0x7FFF0000, one processor of
  // type 586, and regions in steps of 0x10000, the same step that VirtualAlloc rounds to.
  const u32 words[9] = {0, 4096, 0x10000, 0x7FFF0000, 1, 1, 586, 0x10000, 0};
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(rd32(t.c, scratch + 4 * i), words[i]) << i;
  EXPECT_EQ(rd8(t.c, scratch + 36), 0xEEu);

  put_bytes(t, scratch, std::vector<u8>(200, 0xEE));
  EXPECT_EQ(call_kernel32(t, "GetStartupInfoA", {scratch}), 0u);
  // The record starts with its own size, and the other 64 bytes are zero. The byte after it shows
  // that nothing is written past the end.
  EXPECT_EQ(rd32(t.c, scratch), 68u);
  EXPECT_EQ(get_bytes(t, scratch + 4, 64), std::vector<u8>(64, 0));
  EXPECT_EQ(rd8(t.c, scratch + 68), 0xEEu);

  put_bytes(t, scratch, std::vector<u8>(200, 0xEE));
  EXPECT_EQ(call_kernel32(t, "GetTimeZoneInformation", {scratch}), 0u);
  // An all-zero record means no offset from UTC, which agrees with GetLocalTime giving the same
  // clock as GetSystemTime.
  EXPECT_EQ(get_bytes(t, scratch, 172), std::vector<u8>(172, 0));
  EXPECT_EQ(rd8(t.c, scratch + 172), 0xEEu);
}

// Records that would pass the end of the guest space are refused whole:
// nothing is written, not even the part that fits.
TEST(Kernel32Records, RecordsPastTheEndOfTheSpaceAreRefused) {
  struct Case {
    const char* name;
    u32 size;
    // What eax holds after a refusal. GetTimeZoneInformation has to use 0xFFFFFFFF, because its 0
    // is a valid answer. The functions without a result leave no error either.
    u32 refused_eax;
    bool sets_error;
  };
  const Case cases[] = {
      {"GetVersionExA", 148, 0, true},
      {"GetSystemInfo", 36, 0, false},
      {"GetStartupInfoA", 68, 0, false},
      {"GetTimeZoneInformation", 172, 0xFFFFFFFFu, true},
      {"GetSystemTime", 16, 0, false},
      {"GetLocalTime", 16, 0, false},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    // One byte too far: a 148-byte record at 0xFFFFFF6D has room for only 147. The sum is done in
    // 64 bits, since the size of the space doesn't fit into 32, and cut down afterwards.
    const u32 address = static_cast<u32>(guest_space_size - test.size + 1);
    put_bytes(t, address, std::vector<u8>(test.size - 1, 0xEE));
    EXPECT_EQ(call_kernel32(t, test.name, {address}), test.refused_eax) << test.name;
    EXPECT_EQ(get_bytes(t, address, test.size - 1), std::vector<u8>(test.size - 1, 0xEE)) << test.name;
    EXPECT_TRUE(testing::guard_untouched(t)) << test.name;
    EXPECT_EQ(t.machine.kernel32.last_error, test.sets_error ? error_no_access : 0u) << test.name;

    // The last place where the record fits is served.
    GuestHarness fits;
    // One byte lower, at 0xFFFFFF6C for the 148-byte record, the last byte falls on the last
    // address of the space. This catches a check that is too strict by one.
    const u32 last = static_cast<u32>(guest_space_size - test.size);
    call_kernel32(fits, test.name, {last});
    EXPECT_EQ(fits.machine.kernel32.last_error, 0u) << test.name;
    EXPECT_TRUE(testing::guard_untouched(fits)) << test.name;
  }
}

// A tick is 100 nanoseconds, the unit of Windows file times, but counted here from 1970.
constexpr u64 ticks_per_millisecond = 10'000;

// Builds the expected values with std::chrono, apart from the code under test. One millisecond
// into 2 January 1970 is 86,400,001 ms, or 864,000,010,000 ticks. The result is unsigned, so a
// date before 1970 would wrap to a huge number.
u64 unix_ticks(int year, unsigned month, unsigned day, int hour, int minute, int second, int millisecond) {
  using namespace std::chrono;
  const sys_days date = std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day);
  const auto since = date.time_since_epoch() + hours(hour) + minutes(minute) + seconds(second) +
                     milliseconds(millisecond);
  return static_cast<u64>(duration_cast<milliseconds>(since).count()) * ticks_per_millisecond;
}

std::vector<u16> system_time_words(GuestHarness& t, u32 address) { return get_units(t, address, 8); }

TEST(Kernel32Time, CalendarMatchesTheStandardLibrary) {
  using namespace std::chrono;
  // A fixed seed, so a failure shows up again at the same instant in the next run; the message
  // names the ticks.
  std::mt19937_64 random(20240229);
  // Up to the year 9999, in whole 100-nanosecond ticks.
  const u64 last = unix_ticks(9999, 12, 31, 23, 59, 59, 999) + ticks_per_millisecond - 1;
  std::uniform_int_distribution<u64> instants(0, last);
  for (int i = 0; i < 20000; ++i) {
    const u64 ticks = instants(random);
    // In microseconds: nanoseconds would overflow after the year 2262.
    const sys_time<microseconds> instant{microseconds(static_cast<i64>(ticks / 10))};
    const sys_days day = floor<days>(instant);
    const year_month_day date(day);
    // Rounded down and not to the nearest, since a system time drops the part below a millisecond.
    const hh_mm_ss clock(floor<milliseconds>(instant - day));
    const SystemTime t = system_time_from_unix_ticks(ticks);
    ASSERT_EQ(t.year, static_cast<int>(date.year())) << ticks;
    ASSERT_EQ(t.month, static_cast<unsigned>(date.month())) << ticks;
    ASSERT_EQ(t.day, static_cast<unsigned>(date.day())) << ticks;
    ASSERT_EQ(t.day_of_week, weekday(day).c_encoding()) << ticks;
    ASSERT_EQ(t.hour, clock.hours().count()) << ticks;
    ASSERT_EQ(t.minute, clock.minutes().count()) << ticks;
    ASSERT_EQ(t.second, clock.seconds().count()) << ticks;
    ASSERT_EQ(t.milliseconds, clock.subseconds().count()) << ticks;
  }
}

TEST(Kernel32Time, KnownInstants) {
  struct Case {
    u64 ticks;
    std::vector<u16> words;  // year, month, weekday, day, hour, minute, second, millisecond
  };
  // The 9999 extra ticks are one short of a millisecond, so 789 must not become 790. One tick
  // before 1 March 2100 falls on 28 February, as a century year not divisible by 400 has no leap
  // day. The case in 2038 is 2^31 seconds after 1970, the first that a signed 32-bit count can't
  // hold.
  const Case cases[] = {
      {0, {1970, 1, 4, 1, 0, 0, 0, 0}},  // a Thursday; also a clock before 1970
      {unix_ticks(2000, 2, 29, 12, 34, 56, 789) + 9999, {2000, 2, 2, 29, 12, 34, 56, 789}},
      {unix_ticks(2100, 3, 1, 0, 0, 0, 0) - 1, {2100, 2, 0, 28, 23, 59, 59, 999}},  // 2100 is no leap year
      {unix_ticks(2038, 1, 19, 3, 14, 8, 0), {2038, 1, 2, 19, 3, 14, 8, 0}},
  };
  for (const Case& test : cases) {
    GuestHarness t;
    EXPECT_TRUE(unix_ticks_to_system_time(t.c, scratch, test.ticks));
    EXPECT_EQ(system_time_words(t, scratch), test.words) << test.ticks;
  }
}

TEST(Kernel32Time, LocalAndSystemTimeAreTheWallClockInUtc) {
  using namespace std::chrono;
  GuestHarness t;
  // The day is read before and after the calls because midnight may pass in between; either day is
  // right.
  const sys_days before = floor<days>(system_clock::now());
  call_kernel32(t, "GetLocalTime", {scratch});
  call_kernel32(t, "GetSystemTime", {scratch + 16});
  const sys_days after = floor<days>(system_clock::now());
  for (u32 record : {scratch, scratch + 16}) {
    const std::vector<u16> words = system_time_words(t, record);
    // words[2] is the weekday, so the day of the month comes from words[3].
    const year_month_day date{std::chrono::year(words[0]), std::chrono::month(words[1]), std::chrono::day(words[3])};
    const sys_days day(date);
    EXPECT_TRUE(day == before || day == after);
  }
}

TEST(Kernel32Time, TickRecordRestsFromTheEighthRepeat) {
  // Ten readings of one millisecond, the first a new value: rests on the
  // ninth and tenth only; a new value starts over.
  Kernel32State k;
  std::vector<bool> rests;
  for (int i = 0; i < 10; ++i) rests.push_back(note_tick_reading(k, 500));
  EXPECT_EQ(rests, (std::vector<bool>{false, false, false, false, false, false, false, false, true, true}));
  // A new value is not a repeat, so the count goes back to 0 and the next eight repeats have to
  // build up again.
  EXPECT_FALSE(note_tick_reading(k, 501));
  EXPECT_EQ(k.last_tick, 501u);
  EXPECT_EQ(k.tick_repeats, 0u);
}

TEST(Kernel32Time, TickCountCountsFromTheStartInstantAndWraps) {
  using namespace std::chrono;
  GuestHarness t;
  // Moving the start back makes the machine look five seconds old without waiting. The upper limit
  // leaves a second for a slow run.
  t.machine.kernel32.start_instant = MonotonicClock::now() - 5s;
  const u32 ms = call_kernel32(t, "GetTickCount", {});
  EXPECT_GE(ms, 5000u);
  EXPECT_LT(ms, 6000u);

  // The count is 32 bits wide and starts over after 2^32 ms, about 49.7 days. At 2^32 + 3000 ms it
  // has to read 3000 and not stop at its highest value.
  t.machine.kernel32.start_instant = MonotonicClock::now() - milliseconds((u64{1} << 32) + 3000);
  const u32 wrapped = call_kernel32(t, "GetTickCount", {});
  EXPECT_GE(wrapped, 3000u);
  EXPECT_LT(wrapped, 4000u);
}

TEST(Kernel32Time, TickCountRestsWhenPolledHard) {
  GuestHarness t;
  // Far enough from a millisecond's edge that all readings are likely equal;
  // the rests then count as idle.
  for (int i = 0; i < 200; ++i) call_kernel32(t, "GetTickCount", {});
  EXPECT_GT(t.machine.idle_seconds, 0.0);
}

TEST(Kernel32Time, SleepCountsAsIdle) {
  GuestHarness t;
  const auto start = MonotonicClock::now();
  EXPECT_EQ(call_kernel32(t, "Sleep", {0}), 0u);
  // Sleep(0) adds next to nothing to the idle time, while a real sleep adds at least its full
  // length.
  EXPECT_LT(t.machine.idle_seconds, 0.001);
  EXPECT_EQ(call_kernel32(t, "Sleep", {20}), 0u);
  EXPECT_GE(t.machine.idle_seconds, 0.020);
  EXPECT_GE(MonotonicClock::now() - start, std::chrono::milliseconds(20));
}

TEST(Kernel32Tls, SlotsAreHandedOutInOrder) {
  GuestHarness t;
  EXPECT_EQ(call_kernel32(t, "TlsAlloc", {}), 0u);
  EXPECT_EQ(call_kernel32(t, "TlsAlloc", {}), 1u);
  // A slot may well hold 0, so the value alone can't show a failure. TlsGetValue clears the last
  // error on success to tell the two apart, and the 5 set here has to go.
  t.machine.kernel32.last_error = 5;
  EXPECT_EQ(call_kernel32(t, "TlsGetValue", {1}), 0u);
  EXPECT_EQ(t.machine.kernel32.last_error, 0u);
  EXPECT_EQ(call_kernel32(t, "TlsSetValue", {1, 0xCAFE}), 1u);
  EXPECT_EQ(call_kernel32(t, "TlsGetValue", {1}), 0xCAFEu);
  EXPECT_EQ(call_kernel32(t, "TlsGetValue", {0}), 0u);
  EXPECT_EQ(call_kernel32(t, "TlsFree", {1}), 1u);
  EXPECT_EQ(call_kernel32(t, "TlsGetValue", {1}), 0xCAFEu);  // frees nothing
}

TEST(Kernel32Tls, IndexesNeverHandedOutGetTheNeutralAnswer) {
  GuestHarness t;
  call_kernel32(t, "TlsAlloc", {});
  // One slot was handed out, so index 1 is the first that is out of range.
  EXPECT_EQ(call_kernel32(t, "TlsGetValue", {1}), 0u);
  EXPECT_EQ(t.machine.kernel32.last_error, 87u);  // ERROR_INVALID_PARAMETER
  t.machine.kernel32.last_error = 0;
  EXPECT_EQ(call_kernel32(t, "TlsSetValue", {0xFFFFFFFFu, 7}), 0u);
  EXPECT_EQ(t.machine.kernel32.last_error, 87u);
  // A write through a bad index must not make the table grow, least of all up to 0xFFFFFFFF.
  EXPECT_EQ(t.machine.kernel32.tls_slots, std::vector<u32>{0});
}

TEST(Kernel32Handles, MutexesAndEventsTakeHandlesFromTheOneCounter) {
  GuestHarness t;
  // 183 is ERROR_ALREADY_EXISTS, which programs look for after CreateMutexA to see whether they
  // are already running. A stale one would make the game think so, and therefore CreateMutexA
  // clears the error.
  EXPECT_EQ(call_kernel32(t, "SetLastError", {183}), 0u);
  EXPECT_EQ(call_kernel32(t, "CreateMutexA", {0, 1, scratch}), 0x104u);
  EXPECT_EQ(call_kernel32(t, "GetLastError", {}), 0u);
  call_kernel32(t, "SetLastError", {6});
  EXPECT_EQ(call_kernel32(t, "CreateEventA", {0, 1, 0, 0}), 0x108u);
  // CreateEventA, in contrast, leaves the last error as it was.
  EXPECT_EQ(call_kernel32(t, "GetLastError", {}), 6u);
  // The counter moves by 4 for every handle, whatever it is for, so the next after 0x108 is 0x10C.
  EXPECT_EQ(new_guest_handle(t.machine.kernel32), 0x10Cu);
}

// Both functions return the new value, not the old one, and wrap at 32 bits: 0xFFFFFFFF + 1 gives
// 0, and 0 - 1 gives 0xFFFFFFFF.
TEST(Kernel32Handles, InterlockedCountersWrap) {
  GuestHarness t;
  wr32(t.c, scratch, 0xFFFFFFFFu);
  EXPECT_EQ(call_kernel32(t, "InterlockedIncrement", {scratch}), 0u);
  EXPECT_EQ(rd32(t.c, scratch), 0u);
  EXPECT_EQ(call_kernel32(t, "InterlockedDecrement", {scratch}), 0xFFFFFFFFu);
  EXPECT_EQ(rd32(t.c, scratch), 0xFFFFFFFFu);
  wr32(t.c, scratch, 41);
  EXPECT_EQ(call_kernel32(t, "InterlockedIncrement", {scratch}), 42u);
}

TEST(Kernel32Debug, DebugTextIsPrintedOnlyWhileTracing) {
  GuestHarness t;
  // The text ends in a tab, a line break, a space, 0x85 (next line) and 0xA0 (no-break space) to
  // show that Latin-1 white space is trimmed as well.
  put_string(t, scratch, "hello \xE9\t\r\n \x85\xA0");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(call_kernel32(t, "OutputDebugStringA", {scratch}), 0u);
  t.c.import_trace = true;
  EXPECT_EQ(call_kernel32(t, "OutputDebugStringA", {scratch}), 0u);
  EXPECT_EQ(call_kernel32(t, "OutputDebugStringA", {0}), 0u);
  // The first call prints nothing, as tracing was still off. é comes out as UTF-8, and a null
  // pointer prints as an empty text.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "  debug: hello \xC3\xA9\n  debug: \n");
}

TEST(Kernel32Exit, ExitProcessPrintsAndEndsWithTheCode) {
  testing::TempFolder folder;
  // Runs in a child because the handler doesn't come back. If it did, the child would end with 99
  // and the check of the exit code would fail.
  const auto result = testing::run_in_child(folder.path, [] {
    GuestHarness t;
    std::printf("written before\n");  // still buffered: the exit must flush it
    call_kernel32(t, "ExitProcess", {0xFFFFFFFFu});
    return 99;
  });
  // The host keeps only the low byte of an exit code, so 0xFFFFFFFF ends as 255. The printed line
  // still shows the full code, unsigned.
  EXPECT_EQ(result.exit_code, 255);
  EXPECT_EQ(result.out, "written before\nthe game exited with code 4294967295\n");
}

TEST(Kernel32Exit, TerminateProcessTakesItsSecondArgument) {
  testing::TempFolder folder;
  const auto result = testing::run_in_child(folder.path, [] {
    GuestHarness t;
    // The first argument is the process, here the pseudo handle of the caller itself. 0x103 is
    // 259, of which the host's exit code keeps the low byte, 3.
    call_kernel32(t, "TerminateProcess", {0xFFFFFFFFu, 0x103});
    return 99;
  });
  EXPECT_EQ(result.exit_code, 3);
  EXPECT_EQ(result.out, "the game ended itself with code 259\n");
}

}  // namespace
}  // namespace recomp
