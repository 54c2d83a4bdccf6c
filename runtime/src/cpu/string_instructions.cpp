// MOVS, STOS, LODS, SCAS and CMPS with their REP prefixes, past the inline
// cases of string_instructions.h.
//
// Every element follows the access rule at its own first address, and ESI and
// EDI wrap at 2^32 element by element. REP MOVS and REP STOS take a bulk path
// when no element can reach the planar window and neither range wraps: plain
// memory then behaves exactly like the element loop, overlaps included, and
// copies run at memcpy speed.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <optional>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"
#include "cpu/string_instructions.h"

namespace recomp {

namespace {

using string_paths::advance_both;
using string_paths::destination_address;
using string_paths::element_width;
using string_paths::fill_small;
using string_paths::move_small;
using string_paths::repeated_pattern;
using string_paths::small_string_limit;
using string_paths::source_address;

u32 element_step(const CpuState& c, unsigned width) { return c.df ? 0u - width : width; }

// The lowest address of the bytes that `count` elements starting at `first`
// cover, their length being count x width; none when they wrap past 2^32 or
// may meet the planar window.
inline std::optional<u32> direct_low(const CpuState& c, u32 first, u64 length, unsigned width) {
  u64 low = first;
  if (c.df) {
    const u64 below_first = length - width;
    if (below_first > first) return std::nullopt;
    low = first - below_first;
  }
  if (low + length > guest_space_size) return std::nullopt;
  if (c.machine->vga.planar_window_active && low < video_window_start + video_window_size &&
      low + length > video_window_start) [[unlikely]]
    return std::nullopt;
  return static_cast<u32>(low);
}

// A forward element copy onto a destination `distance` bytes above its
// source, with distance at least the element width, equals a byte-by-byte
// forward copy: the first `distance` source bytes repeat through the whole
// destination. Filling by doubling chunks gives the same bytes.
void repeat_upward(u8* dst, u64 distance, u64 length) {
  std::memcpy(dst, dst - distance, distance);
  for (u64 done = distance; done < length;) {
    const u64 n = std::min(done, length - done);
    std::memcpy(dst + done, dst, n);
    done += n;
  }
}

// The mirror image for DF = 1: the destination lies `distance` bytes below
// the source and the top `distance` source bytes repeat downward.
void repeat_downward(u8* dst, u64 distance, u64 length) {
  u8* end = dst + length;
  std::memcpy(end - distance, end, distance);
  for (u64 done = distance; done < length;) {
    const u64 n = std::min(done, length - done);
    std::memcpy(end - done - n, end - n, n);
    done += n;
  }
}

inline bool is_byte_pattern(u64 pattern) { return pattern == (pattern & 0xFF) * 0x0101010101010101ull; }

// Writes `length` bytes (a multiple of `width`, not 0) of the pattern: up
// to 512 bytes with plain stores, a repeated byte with memset, other patterns
// with wmemset. wmemset lays its 4-byte elements from a 4-byte boundary, so
// it starts at the first one with the pattern turned to that boundary's
// phase; the bytes before it and after its last element take one 16-byte
// store each, and every element of 2 or 4 bytes starts a multiple of its
// width from `dst`, which keeps both in step.
void fill_pattern(u8* dst, u64 length, u64 pattern) {
  if (length <= small_string_limit) return fill_small(dst, length, pattern);
  if (is_byte_pattern(pattern)) {
    std::memset(dst, static_cast<int>(pattern & 0xFF), length);
    return;
  }
  static_assert(sizeof(wchar_t) == 4);
  const u64 head = (0 - reinterpret_cast<std::uintptr_t>(dst)) & 3;
  const u32 turned = static_cast<u32>(pattern >> (8 * head));
  fill_small(dst, 16, pattern);
  std::wmemset(reinterpret_cast<wchar_t*>(dst + head), static_cast<wchar_t>(turned), (length - head) / 4);
  fill_small(dst + length - 16, 16, pattern);
}

bool bulk_move(CpuState& c, unsigned width) {
  const u64 length = u64{c.ecx} * width;
  const auto from = direct_low(c, source_address(c), length, width);
  const auto to = direct_low(c, destination_address(c), length, width);
  if (!from || !to) return false;
  u8* src = c.memory + *from;
  u8* dst = c.memory + *to;
  const bool apart = dst + length <= src || src + length <= dst;
  if (apart || dst == src || (c.df ? dst > src : dst < src)) {
    // The element loop never reads a byte it has already written.
    if (length <= 64)
      move_small(dst, src, length);
    else
      std::memmove(dst, src, length);
  } else {
    const u64 distance = c.df ? static_cast<u64>(src - dst) : static_cast<u64>(dst - src);
    if (distance < width) return false;  // each element reads bytes the one before it has half written
    if (c.df)
      repeat_downward(dst, distance, length);
    else
      repeat_upward(dst, distance, length);
  }
  advance_both(c, c.df, length);
  c.ecx = 0;
  return true;
}

bool bulk_store(CpuState& c, unsigned width) {
  const u64 length = u64{c.ecx} * width;
  const auto to = direct_low(c, destination_address(c), length, width);
  if (!to) return false;
  fill_pattern(c.memory + *to, length, repeated_pattern(c.eax, width));
  c.edi = c.df ? c.edi - static_cast<u32>(length) : c.edi + static_cast<u32>(length);
  c.ecx = 0;
  return true;
}

void move_one(CpuState& c, unsigned width) {
  const u32 v = read_guest_memory(c, source_address(c), width);
  write_guest_memory(c, destination_address(c), width, v);
  const u32 step = element_step(c, width);
  c.esi += step;
  c.edi += step;
}

void store_one(CpuState& c, unsigned width) {
  write_guest_memory(c, destination_address(c), width, c.eax);
  c.edi += element_step(c, width);
}

void load_one(CpuState& c, unsigned width) {
  const u32 v = read_guest_memory(c, source_address(c), width);
  if (width == 1)
    set_al(c, v);
  else if (width == 2)
    set_ax(c, v);
  else
    c.eax = v;
  c.esi += element_step(c, width);
}

void scan_one(CpuState& c, unsigned width) {
  set_compare_flags(c, c.eax, read_guest_memory(c, destination_address(c), width), width);
  c.edi += element_step(c, width);
}

void compare_one(CpuState& c, unsigned width) {
  const u32 a = read_guest_memory(c, source_address(c), width);
  const u32 b = read_guest_memory(c, destination_address(c), width);
  set_compare_flags(c, a, b, width);
  const u32 step = element_step(c, width);
  c.esi += step;
  c.edi += step;
}

// REP: one element at a time until ECX runs out.
template <void (*element)(CpuState&, unsigned)>
void repeat_elements(CpuState& c, unsigned width) {
  for (; c.ecx != 0; --c.ecx) element(c, width);
}

// REPE (1) and REPNE (2): also stop after the first element that differs
// (REPE) or matches (REPNE).
template <void (*element)(CpuState&, unsigned)>
void repeat_while(CpuState& c, unsigned width, unsigned repeat) {
  const u8 stop_on_zf = repeat == 2 ? 1 : 0;
  while (c.ecx != 0) {
    element(c, width);
    --c.ecx;
    if (c.zf == stop_on_zf) break;
  }
}

}  // namespace

void move_string_elements(CpuState& c, unsigned width, unsigned repeat) {
  width = element_width(width);
  if (repeat == 0) return move_one(c, width);
  if (c.ecx == 0 || bulk_move(c, width)) return;
  repeat_elements<move_one>(c, width);
}

void store_string_elements(CpuState& c, unsigned width, unsigned repeat) {
  width = element_width(width);
  if (repeat == 0) return store_one(c, width);
  if (c.ecx == 0 || bulk_store(c, width)) return;
  repeat_elements<store_one>(c, width);
}

void load_string(CpuState& c, unsigned width, unsigned repeat) {
  width = element_width(width);
  if (repeat == 0) return load_one(c, width);
  repeat_elements<load_one>(c, width);
}

void scan_string(CpuState& c, unsigned width, unsigned repeat) {
  width = element_width(width);
  if (repeat == 0) return scan_one(c, width);
  repeat_while<scan_one>(c, width, repeat);
}

void compare_strings(CpuState& c, unsigned width, unsigned repeat) {
  width = element_width(width);
  if (repeat == 0) return compare_one(c, width);
  repeat_while<compare_one>(c, width, repeat);
}

}  // namespace recomp
