#include "host/kernel32/text.h"

#include <algorithm>
#include <array>
#include <optional>

#include "cpu/guest_memory.h"
#include "cpu/import_rule.h"
#include "host/machine_state.h"

namespace recomp {
namespace {

// A count of -1: the source is zero-terminated.
constexpr u32 whole_string = 0xFFFFFFFFu;

constexpr u32 lcmap_lowercase = 0x100;
constexpr u32 lcmap_uppercase = 0x200;
constexpr u32 norm_ignorecase = 0x1;

// Element i of a string of 1- or 2-byte elements; a null string reads as
// zeros, as the guest-string routines read it as empty.
u32 element(CpuState& c, u32 address, u64 i, unsigned width) {
  if (address == 0) return 0;
  return width == 1 ? rd8(c, static_cast<u32>(address + i)) : rd16(c, static_cast<u32>(address + 2 * i));
}

// The elements before the first zero element; none when the string runs to
// the end of the guest space without one.
std::optional<u64> string_length(CpuState& c, u32 address, unsigned width) {
  if (address == 0) return 0;
  const u64 limit = guest_room(address) / width;
  for (u64 i = 0; i < limit; ++i)
    if (element(c, address, i, width) == 0) return i;
  return std::nullopt;
}

// The elements a conversion takes from its source: with -1 the string and
// its terminating zero, otherwise exactly `count`, zeros included. None when
// the source would pass the end of the guest space.
std::optional<u64> source_count(CpuState& c, u32 address, u32 count, unsigned width) {
  if (count == whole_string) {
    const auto length = string_length(c, address, width);
    return length ? std::optional<u64>(*length + 1) : std::nullopt;
  }
  if (address != 0 && !guest_range_ok(address, u64{count} * width)) return std::nullopt;
  return count;
}

// What a destination of `capacity` elements receives of `count`.
u64 written_count(u64 count, u32 capacity) { return capacity == 0 ? 0 : std::min<u64>(count, capacity); }

// The answer to data that would pass the end of the guest space.
void refuse(CpuState& c, unsigned argument_count) {
  c.machine->kernel32.last_error = error_no_access;
  finish_import(c, argument_count, 0);
}

// Copies `count` bytes as if through a buffer, byte by byte under the access
// rule, so that overlapping strings come out whole.
void move_string_bytes(CpuState& c, u32 destination, u32 source, u64 count) {
  if (destination <= source) {
    for (u64 i = 0; i < count; ++i) wr8(c, static_cast<u32>(destination + i), rd8(c, static_cast<u32>(source + i)));
  } else {
    for (u64 i = count; i-- > 0;) wr8(c, static_cast<u32>(destination + i), rd8(c, static_cast<u32>(source + i)));
  }
}

u8 map_case(u8 b, u32 flags) {
  if (flags & lcmap_uppercase) return b >= 0x61 && b <= 0x7A ? static_cast<u8>(b - 0x20) : b;
  if (flags & lcmap_lowercase) return b >= 0x41 && b <= 0x5A ? static_cast<u8>(b + 0x20) : b;
  return b;
}

template <unsigned Width>
void lc_map_string(CpuState& c) {
  const u32 flags = stdcall_argument(c, 2);
  const u32 source = stdcall_argument(c, 3);
  const u32 destination = stdcall_argument(c, 5);
  const auto count = source_count(c, source, stdcall_argument(c, 4), Width);
  if (!count) return refuse(c, 6);
  const u64 n = written_count(*count, stdcall_argument(c, 6));
  if (!guest_range_ok(destination, n * Width)) return refuse(c, 6);
  const bool mapped = flags & (lcmap_lowercase | lcmap_uppercase);
  for (u64 i = 0; i < n; ++i) {
    const u32 unit = element(c, source, i, Width);
    // A case-mapped 16-bit unit is the Latin-1 character of its low byte.
    const u32 out = mapped ? map_case(static_cast<u8>(unit), flags) : unit;
    write_guest_memory(c, static_cast<u32>(destination + i * Width), Width, out);
  }
  finish_import(c, 6, static_cast<u32>(*count));
}

// GetStringTypeA and GetStringTypeW: the CT_CTYPE1 word of each element. A
// count of -1 classifies the string and its terminating zero.
template <unsigned Width>
void get_string_type(CpuState& c, unsigned first_argument, unsigned argument_count) {
  const u32 source = stdcall_argument(c, first_argument);
  const u32 types = stdcall_argument(c, first_argument + 2);
  const auto count = source_count(c, source, stdcall_argument(c, first_argument + 1), Width);
  if (!count || !guest_range_ok(types, *count * 2)) return refuse(c, argument_count);
  for (u64 i = 0; i < *count; ++i)
    wr16(c, static_cast<u32>(types + 2 * i), character_type(static_cast<u8>(element(c, source, i, Width))));
  finish_import(c, argument_count, 1);
}

}  // namespace

u16 character_type(u8 b) {
  if (b >= 0x80) return 0x200;
  if (b >= 0x09 && b <= 0x0D) return 0x228;  // a tab is not a blank here
  if (b < 0x20 || b == 0x7F) return 0x220;
  if (b == 0x20) return 0x248;
  if (b >= 0x30 && b <= 0x39) return 0x284;
  if (b >= 0x41 && b <= 0x46) return 0x381;
  if (b >= 0x47 && b <= 0x5A) return 0x301;
  if (b >= 0x61 && b <= 0x66) return 0x382;
  if (b >= 0x67 && b <= 0x7A) return 0x302;
  return 0x210;
}

namespace kernel32 {

void lstrcpyA(CpuState& c) {
  const u32 destination = stdcall_argument(c, 1);
  const u32 source = stdcall_argument(c, 2);
  const auto length = string_length(c, source, 1);
  if (!length || !guest_range_ok(destination, *length + 1)) return refuse(c, 2);
  move_string_bytes(c, destination, source, *length);
  wr8(c, static_cast<u32>(destination + *length), 0);
  finish_import(c, 2, destination);
}

void lstrcatA(CpuState& c) {
  const u32 destination = stdcall_argument(c, 1);
  const u32 source = stdcall_argument(c, 2);
  const auto kept = string_length(c, destination, 1);
  const auto added = string_length(c, source, 1);
  if (!kept || !added || !guest_range_ok(destination, *kept + *added + 1)) return refuse(c, 2);
  const u32 end = static_cast<u32>(destination + *kept);
  move_string_bytes(c, end, source, *added);
  wr8(c, static_cast<u32>(end + *added), 0);
  finish_import(c, 2, destination);
}

void lstrlenA(CpuState& c) {
  const auto length = string_length(c, stdcall_argument(c, 1), 1);
  if (!length) return refuse(c, 1);
  finish_import(c, 1, static_cast<u32>(*length));
}

void MultiByteToWideChar(CpuState& c) {
  const u32 source = stdcall_argument(c, 3);
  const u32 destination = stdcall_argument(c, 5);
  const auto count = source_count(c, source, stdcall_argument(c, 4), 1);
  if (!count) return refuse(c, 6);
  const u64 n = written_count(*count, stdcall_argument(c, 6));
  if (!guest_range_ok(destination, n * 2)) return refuse(c, 6);
  for (u64 i = 0; i < n; ++i) wr16(c, static_cast<u32>(destination + 2 * i), element(c, source, i, 1));
  finish_import(c, 6, static_cast<u32>(*count));
}

void WideCharToMultiByte(CpuState& c) {
  // The default character and the used-default flag are never touched: every
  // unit has a byte, its low 8 bits.
  const u32 source = stdcall_argument(c, 3);
  const u32 destination = stdcall_argument(c, 5);
  const auto count = source_count(c, source, stdcall_argument(c, 4), 2);
  if (!count) return refuse(c, 8);
  const u64 n = written_count(*count, stdcall_argument(c, 6));
  if (!guest_range_ok(destination, n)) return refuse(c, 8);
  for (u64 i = 0; i < n; ++i) wr8(c, static_cast<u32>(destination + i), element(c, source, i, 2));
  finish_import(c, 8, static_cast<u32>(*count));
}

void LCMapStringA(CpuState& c) { lc_map_string<1>(c); }

void LCMapStringW(CpuState& c) { lc_map_string<2>(c); }

void CompareStringA(CpuState& c) {
  const bool ignore_case = stdcall_argument(c, 2) & norm_ignorecase;
  const u32 first = stdcall_argument(c, 3);
  const u32 second = stdcall_argument(c, 5);
  // Here a -1 string ends before its zero.
  const auto bytes_of = [&](u32 address, u32 count) -> std::optional<u64> {
    if (count == whole_string) return string_length(c, address, 1);
    return source_count(c, address, count, 1);
  };
  const auto first_count = bytes_of(first, stdcall_argument(c, 4));
  const auto second_count = bytes_of(second, stdcall_argument(c, 6));
  if (!first_count || !second_count) return refuse(c, 6);

  u32 result = *first_count < *second_count ? 1 : *first_count > *second_count ? 3 : 2;
  const u64 common = std::min(*first_count, *second_count);
  for (u64 i = 0; i < common; ++i) {
    u8 a = static_cast<u8>(element(c, first, i, 1));
    u8 b = static_cast<u8>(element(c, second, i, 1));
    if (ignore_case) a = latin1_lower(a), b = latin1_lower(b);
    if (a != b) {
      result = a < b ? 1 : 3;
      break;
    }
  }
  finish_import(c, 6, result);
}

void GetStringTypeA(CpuState& c) { get_string_type<1>(c, 3, 5); }

void GetStringTypeW(CpuState& c) { get_string_type<2>(c, 2, 4); }

void GetCPInfo(CpuState& c) {
  // One byte a character, "?" as the default, no lead bytes.
  std::array<u8, 18> record{1, 0, 0, 0, 0x3F, 0};
  if (!copy_to_guest(c, stdcall_argument(c, 2), record.data(), record.size())) return refuse(c, 2);
  finish_import(c, 2, 1);
}

}  // namespace kernel32
}  // namespace recomp
