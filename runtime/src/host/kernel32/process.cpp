/*
 * Answers the game's calls about its process, modules, time, thread slots, handles and last error.
 * Each handler in the kernel32 namespace reads its stdcall arguments from the CpuState, works on
 * the machine's Kernel32State or module list, and ends with finish_import, except the two that end
 * the process and never return. What must last between calls lives in Kernel32State: the command
 * line blocks are built once by prepare_command_line, and handles come from one shared counter.
 * Records for the game are put together in a zeroed host array first and then copied to guest
 * memory in one step.
 */
#include "host/kernel32/process.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "host/kernel32/files/file_names.h"
#include "cpu/import_rule.h"
#include "loader/load_module.h"
#include "host/guest_heap.h"
#include "cpu/guest_strings.h"
#include "base/text.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// The last error that TlsGetValue and TlsSetValue leave for an index that TlsAlloc never gave out.
constexpr u32 error_invalid_parameter = 87;

// Returns a reference into the machine, so what a handler writes through it is there at the next
// call.
Kernel32State& state(CpuState& c) { return c.machine->kernel32; }

// Host text lower-cased by the Unicode mapping as far as the game's 8-bit
// text reaches: A-Z and U+00C0..U+00DE without U+00D7.
std::string fold_lower(std::string_view text) {
  // Each change replaces one byte by one byte, so the copy never changes length and the index
  // stays valid.
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<unsigned char>(out[i]);
    if (byte >= 'A' && byte <= 'Z') {
      out[i] = static_cast<char>(byte + 0x20);
    } else if (byte == 0xC3 && i + 1 < out.size()) {
      // U+00C0..U+00DE are C3 80..C3 9E; their small forms are 0x20 above.
      const auto next = static_cast<unsigned char>(out[i + 1]);
      // For example C3 89 (U+00C9) becomes C3 A9 (U+00E9). The excluded 0x97 is the multiplication
      // sign, which has no small form.
      if (next >= 0x80 && next <= 0x9E && next != 0x97) out[i + 1] = static_cast<char>(next + 0x20);
      // Steps over the second byte of the pair, which has just been dealt with.
      ++i;
    }
  }
  return out;
}

// Places a value at a byte offset of a guest record. memcpy allows any alignment; the caller keeps
// offset + 4 within N.
template <std::size_t N>
void put32(std::array<u8, N>& record, std::size_t offset, u32 value) {
  std::memcpy(record.data() + offset, &value, 4);
}
template <std::size_t N>
void put16(std::array<u8, N>& record, std::size_t offset, u16 value) {
  std::memcpy(record.data() + offset, &value, 2);
}

// The host's wall clock in 100-nanosecond ticks since 1970, the unit that
// system_time_from_unix_ticks takes.
u64 wall_clock_unix_ticks() {
  const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // A clock set before 1970 gives 0; cast to unsigned, the negative count would become a huge
  // date.
  return since.count() < 0 ? 0 : static_cast<u64>(since.count()) / 100;
}

// White space that the game's debug texts end with: tab to carriage return,
// space, U+0085 and U+00A0.
std::string_view trim_end(std::string_view text) {
  // Takes one character off the end per round, so mixed endings go too: "ok \r\n" becomes "ok". An
  // empty text ends the loop before back() is called.
  while (!text.empty()) {
    const char last = text.back();
    if (last == ' ' || (last >= '\t' && last <= '\r')) {
      text.remove_suffix(1);
    } else if (text.size() >= 2 && (text.ends_with("\xC2\x85") || text.ends_with("\xC2\xA0"))) {
      // U+0085 and U+00A0 take two bytes in UTF-8, and both must go or half a character would be
      // left.
      text.remove_suffix(2);
    } else {
      break;
    }
  }
  return text;
}

}  // namespace

void end_process(CpuState& c, const char* line, u32 code) {
  std::printf("%s%u\n", line, code);
  // Must come before _Exit, which runs no destructors that could still write out the game's files.
  // The fflush after it does the same for the host's C streams, the line just printed among them.
  flush_guest_files(*c.machine);
  std::fflush(nullptr);
  // At once: no destructors, no other thread's work, the code's low 8 bits
  // as the status.
  std::_Exit(static_cast<int>(code & 0xFF));
}

// The name "C:\GAME\Foo" is cut to "Foo", folded to "foo" and completed to "foo.dll". Only the
// wanted name is folded, so a module is found only if its stored name is already lower-case.
std::optional<std::size_t> find_guest_module_by_name(const MachineState& m, std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string wanted = fold_lower(name);
  if (wanted.find('.') == std::string::npos) wanted += ".dll";
  for (std::size_t i = 0; i < m.modules.size(); ++i)
    if (m.modules[i].name == wanted) return i;
  return std::nullopt;
}

std::string guest_command_line(const MachineState& m) {
  if (const char* given = std::getenv("RECOMP_COMMAND"); given && is_valid_utf8(given)) return given;
  return m.command_line;
}

void prepare_command_line(CpuState& c) {
  Kernel32State& k = state(c);
  // The 8-bit address stands for all four blocks, which are built together. Later calls therefore
  // return the same addresses, which the game may have kept.
  if (k.command_line_ansi != 0) return;
  const std::string text = guest_command_line(*c.machine);

  // Sized by the UTF-8 length, which is never less than the characters
  // written.
  const u32 n = static_cast<u32>(text.size());
  k.command_line_ansi = guest_heap_alloc(c, n + 1);
  write_guest_string(c, k.command_line_ansi, text);
  k.command_line_wide = guest_heap_alloc(c, 2 * n + 2);
  write_guest_wide_string(c, k.command_line_wide, text);
  // Four zero bytes serve as an empty block in both widths, since the wide form ends with two
  // 16-bit zeros. The FreeEnvironmentStrings stubs free nothing, so sharing it does no harm.
  const u32 environment = guest_heap_alloc(c, 4);
  fill_guest(c, environment, 0, 4);
  k.environment_ansi = environment;
  k.environment_wide = environment;
}

// Ticks 0 trace as follows: z is 719468, era 4, day_of_era 135080, year_of_era 369 and day_of_year
// 306. That gives march_month 10 and day 1, hence month 1 and year 369 + 1600 + 1 = 1970, with
// day_of_week 4.
SystemTime system_time_from_unix_ticks(u64 ticks) {
  const u64 days = ticks / 864'000'000'000u;
  // Civil date from a day count: shift to 0000-03-01, split into 400-year
  // eras, count March-based years, then move January and February on.
  const u64 z = days + 719'468;
  const u64 era = z / 146'097;
  const u64 day_of_era = z - era * 146'097;
  // Takes the leap days out before dividing by 365. The last term matters only on the final day of
  // an era, 146096, which would otherwise fall into year 400 instead of 399.
  const u64 year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const u64 day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // Counted from March, the months repeat in groups of five with 153 days, so one division finds
  // the month; 0 is March and 11 February.
  const u64 march_month = (5 * day_of_year + 2) / 153;
  const u64 day = day_of_year - (153 * march_month + 2) / 5 + 1;
  const u64 month = march_month < 10 ? march_month + 3 : march_month - 9;
  // January and February close a March-based year but belong to the next calendar year.
  const u64 year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);

  SystemTime t;
  t.year = static_cast<u16>(year);
  t.month = static_cast<u16>(month);
  t.day_of_week = static_cast<u16>((days + 4) % 7);  // 1970-01-01 was a Thursday
  t.day = static_cast<u16>(day);
  t.hour = static_cast<u16>(ticks / 36'000'000'000u % 24);
  t.minute = static_cast<u16>(ticks / 600'000'000u % 60);
  t.second = static_cast<u16>(ticks / 10'000'000u % 60);
  t.milliseconds = static_cast<u16>(ticks / 10'000u % 1000);
  return t;
}

bool unix_ticks_to_system_time(CpuState& c, u32 address, u64 ticks) {
  const SystemTime t = system_time_from_unix_ticks(ticks);
  std::array<u8, 16> record{};
  // The order is that of the guest's SYSTEMTIME, with the day of the week between month and day;
  // each field lands at twice its index.
  const u16 fields[8] = {t.year, t.month, t.day_of_week, t.day, t.hour, t.minute, t.second, t.milliseconds};
  for (std::size_t i = 0; i < 8; ++i) put16(record, 2 * i, fields[i]);
  return copy_to_guest(c, address, record.data(), record.size());
}

// The first reading of a new value only resets the count. If the game reads 500 again and again,
// the eighth repeat, its ninth reading in a row, is the first to return true.
bool note_tick_reading(Kernel32State& k, u32 ms) {
  if (ms != k.last_tick) {
    k.last_tick = ms;
    k.tick_repeats = 0;
    return false;
  }
  // Stops at the largest value; wrapping to 0 would end the rests for a while.
  if (k.tick_repeats < 0xFFFFFFFFu) ++k.tick_repeats;
  return k.tick_repeats >= 8;
}

namespace kernel32 {

void ExitProcess(CpuState& c) { end_process(c, "the game exited with code ", stdcall_argument(c, 1)); }

// The exit code is the second argument, after the process handle.
void TerminateProcess(CpuState& c) { end_process(c, "the game ended itself with code ", stdcall_argument(c, 2)); }

// A null name means the first module in load order; a name that matches no module gives 0.
void GetModuleHandleA(CpuState& c) {
  const u32 name = stdcall_argument(c, 1);
  const MachineState& m = *c.machine;
  u32 base = 0;
  if (name == 0) {
    // The game's executable; before anything is loaded there is none.
    if (!m.modules.empty()) base = m.modules.front().base;
  } else if (auto index = find_guest_module_by_name(m, read_guest_string(c, name))) {
    base = m.modules[*index].base;
  }
  finish_import(c, 1, base);
}

// Searches only the modules the machine already holds; any other name gives 0 and runs no entry
// routine.
void LoadLibraryA(CpuState& c) {
  const auto index = find_guest_module_by_name(*c.machine, read_guest_string(c, stdcall_argument(c, 1)));
  u32 base = 0;
  if (index) {
    base = c.machine->modules[*index].base;
    // The entry routine runs on the game's stack below this call's frame;
    // the frame is found again by its stack pointer whatever the routine
    // left there.
    const u32 esp = c.esp;
    run_module_entry(c, *index);
    c.esp = esp;
  }
  finish_import(c, 1, base);
}

// An argument up to 0xFFFF is an ordinal, so 0x2A asks for export 42; anything larger is the guest
// address of a name.
void GetProcAddress(CpuState& c) {
  const u32 module_base = stdcall_argument(c, 1);
  const u32 wanted = stdcall_argument(c, 2);
  u32 address = 0;
  for (const GuestModule& module : c.machine->modules) {
    if (module.base != module_base) continue;
    if (wanted <= 0xFFFF) {
      for (const ImageExport& e : module.exports)
        if (e.ordinal == wanted) {
          address = e.address;
          break;
        }
    } else {
      const std::string name = read_guest_string(c, wanted);
      // Names are compared with their case, unlike module names. An export known only by ordinal
      // has no name and is passed over.
      for (const ImageExport& e : module.exports)
        if (e.name && *e.name == name) {
          address = e.address;
          break;
        }
    }
    // The base settles which module is meant, so an export it lacks gives 0 without a look at the
    // others.
    break;
  }
  finish_import(c, 2, address);
}

void GetCommandLineA(CpuState& c) {
  // Must run before the field is read, which is 0 until the blocks exist. The other three getters
  // keep the same order.
  prepare_command_line(c);
  finish_import(c, 0, state(c).command_line_ansi);
}

void GetCommandLineW(CpuState& c) {
  prepare_command_line(c);
  finish_import(c, 0, state(c).command_line_wide);
}

void GetEnvironmentStrings(CpuState& c) {
  prepare_command_line(c);
  finish_import(c, 0, state(c).environment_ansi);
}

void GetEnvironmentStringsW(CpuState& c) {
  prepare_command_line(c);
  finish_import(c, 0, state(c).environment_wide);
}

void GetStartupInfoA(CpuState& c) {
  // No window-show request and no standard handles: only cb is set.
  std::array<u8, 68> record{};
  put32(record, 0, 68);
  copy_to_guest(c, stdcall_argument(c, 1), record.data(), record.size());
  finish_import(c, 1, 0);
}

// The 148 bytes are the whole OSVERSIONINFOA, five 32-bit fields and 128 characters. All of it is
// checked first, so a refused call writes nothing. The 17 bytes are four fields and the zero that
// makes szCSDVersion empty.
void GetVersionExA(CpuState& c) {
  const u32 address = stdcall_argument(c, 1);
  // dwOSVersionInfoSize stays as the game set it, and of szCSDVersion only
  // the first byte is written.
  std::array<u8, 17> fields{};
  // Major and minor version must agree with the constant that the name table gives for GetVersion.
  put32(fields, 0, 4);      // dwMajorVersion
  put32(fields, 4, 10);     // dwMinorVersion
  put32(fields, 8, 1998);   // dwBuildNumber
  put32(fields, 12, 1);     // dwPlatformId: VER_PLATFORM_WIN32_WINDOWS
  if (!guest_range_ok(address, 148)) {
    state(c).last_error = error_no_access;
    return finish_import(c, 1, 0);
  }
  copy_to_guest(c, address + 4, fields.data(), fields.size());
  finish_import(c, 1, 1);
}

void GetSystemInfo(CpuState& c) {
  std::array<u8, 36> record{};
  put32(record, 4, 4096);         // dwPageSize
  put32(record, 8, 0x10000);      // lpMinimumApplicationAddress
  put32(record, 12, 0x7FFF0000);  // lpMaximumApplicationAddress
  put32(record, 16, 1);           // dwActiveProcessorMask
  put32(record, 20, 1);           // dwNumberOfProcessors
  put32(record, 24, 586);         // dwProcessorType
  // Matches the 64 KiB steps in which VirtualAlloc moves its next region.
  put32(record, 28, 0x10000);     // dwAllocationGranularity
  copy_to_guest(c, stdcall_argument(c, 1), record.data(), record.size());
  finish_import(c, 1, 0);
}

void GetTickCount(CpuState& c) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(MonotonicClock::now() -
                                                                            state(c).start_instant);
  // The cut to 32 bits makes the count start again at 0 after about 49.7 days, as on Windows.
  const u32 ms = static_cast<u32>(static_cast<u64>(elapsed.count()) / 1'000'000);
  // A game polling the clock in a tight loop gets a short rest from the
  // eighth equal reading on, so that it doesn't keep a host processor busy.
  if (note_tick_reading(state(c), ms)) host_sleep(c, 0, 200'000);
  // Returns the reading taken before the rest, the same value that note_tick_reading recorded.
  finish_import(c, 0, ms);
}

void GetSystemTime(CpuState& c) {
  unix_ticks_to_system_time(c, stdcall_argument(c, 1), wall_clock_unix_ticks());
  finish_import(c, 1, 0);
}

// The 172 bytes are the whole TIME_ZONE_INFORMATION record.
void GetTimeZoneInformation(CpuState& c) {
  // Bias 0, no names, no daylight rule: TIME_ZONE_ID_UNKNOWN.
  if (!fill_guest(c, stdcall_argument(c, 1), 0, 172)) {
    state(c).last_error = error_no_access;
    return finish_import(c, 1, 0xFFFFFFFFu);  // TIME_ZONE_ID_INVALID
  }
  finish_import(c, 1, 0);
}

void Sleep(CpuState& c) {
  const u32 ms = stdcall_argument(c, 1);
  // Splits into seconds and nanoseconds: 2500 ms become 2 and 500,000,000. The remainder is at
  // most 999 ms, so the product fits 32 bits. Zero returns without a rest.
  if (ms != 0) host_sleep(c, ms / 1000, ms % 1000 * 1'000'000);
  finish_import(c, 1, 0);
}

void TlsAlloc(CpuState& c) {
  std::vector<u32>& slots = state(c).tls_slots;
  slots.push_back(0);
  // The index is the slot's position, starting at 0. Slots are never removed, so an index stays
  // good for the whole run.
  finish_import(c, 0, static_cast<u32>(slots.size() - 1));
}

void TlsGetValue(CpuState& c) {
  Kernel32State& k = state(c);
  const u32 index = stdcall_argument(c, 1);
  if (index >= k.tls_slots.size()) {
    k.last_error = error_invalid_parameter;
    return finish_import(c, 1, 0);
  }
  // Cleared on success because a slot may hold 0, and only the last error tells that from a
  // failure.
  k.last_error = 0;
  finish_import(c, 1, k.tls_slots[index]);
}

void TlsSetValue(CpuState& c) {
  Kernel32State& k = state(c);
  const u32 index = stdcall_argument(c, 1);
  if (index >= k.tls_slots.size()) {
    k.last_error = error_invalid_parameter;
    return finish_import(c, 2, 0);
  }
  k.tls_slots[index] = stdcall_argument(c, 2);
  finish_import(c, 2, 1);
}

void CreateMutexA(CpuState& c) {
  // Never ERROR_ALREADY_EXISTS: the game is always its only instance.
  state(c).last_error = 0;
  // Each call gives a new handle, even for a name used before. No owner is recorded: waiting and
  // releasing are constant stubs.
  finish_import(c, 3, new_guest_handle(state(c)));
}

void CreateEventA(CpuState& c) { finish_import(c, 4, new_guest_handle(state(c))); }

void InterlockedIncrement(CpuState& c) {
  const u32 address = stdcall_argument(c, 1);
  // The arithmetic wraps, so 0xFFFFFFFF becomes 0. The result is the new value, as it is for the
  // decrement, where 0 becomes 0xFFFFFFFF.
  const u32 value = rd32(c, address) + 1;
  wr32(c, address, value);
  finish_import(c, 1, value);
}

void InterlockedDecrement(CpuState& c) {
  const u32 address = stdcall_argument(c, 1);
  const u32 value = rd32(c, address) - 1;
  wr32(c, address, value);
  finish_import(c, 1, value);
}

void GetLastError(CpuState& c) { finish_import(c, 0, state(c).last_error); }

void SetLastError(CpuState& c) {
  state(c).last_error = stdcall_argument(c, 1);
  finish_import(c, 1, 0);
}

void OutputDebugStringA(CpuState& c) {
  // The guest string is read only while tracing; otherwise the call does nothing but return.
  if (c.import_trace) {
    const std::string text = read_guest_string(c, stdcall_argument(c, 1));
    // A view into `text`, which must outlive it. With the game's own line end gone, the one added
    // below is the only one.
    const std::string_view trimmed = trim_end(text);
    std::string line = "  debug: ";
    line += trimmed;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  finish_import(c, 1, 0);
}

}  // namespace kernel32
}  // namespace recomp
