// MOVS, STOS, LODS, SCAS and CMPS with their REP prefixes.
//
// Every element follows the access rule at its own first address, and ESI and
// EDI wrap at 2^32 element by element. REP MOVS and REP STOS take a bulk path
// when no element can reach the planar window and neither range wraps: plain
// memory then behaves exactly like the element loop, overlaps included, and
// copies run at memcpy speed.
#include <algorithm>
#include <cstring>
#include <optional>

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"

namespace recomp {
namespace {

// The string routines know 1, 2 and 4 bytes; like the access rule, any other
// width counts as 4.
unsigned element_width(unsigned width) { return width == 1 || width == 2 ? width : 4; }

u32 source_address(const CpuState& c) { return c.segment_bases[seg_ds] + c.esi; }
u32 destination_address(const CpuState& c) { return c.segment_bases[seg_es] + c.edi; }
u32 element_step(const CpuState& c, unsigned width) { return c.df ? 0u - width : width; }

// The bytes that `count` elements starting at `first` cover, lowest address
// first; none when they wrap past 2^32 or may meet the planar window.
struct Span {
  u32 low;
  u64 length;
};

std::optional<Span> direct_span(const CpuState& c, u32 first, u64 count, unsigned width) {
  const u64 length = count * width;
  const u64 below_first = (count - 1) * width;
  if (c.df && below_first > first) return std::nullopt;
  const u64 low = c.df ? first - below_first : first;
  if (low + length > guest_space_size) return std::nullopt;
  if (c.machine->vga.planar_window_active && low < video_window_start + video_window_size &&
      low + length > video_window_start)
    return std::nullopt;
  return Span{static_cast<u32>(low), length};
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

// Writes `length` bytes (a multiple of `width`) of the value's low `width`
// bytes repeated.
void fill_pattern(u8* dst, u64 length, u32 value, unsigned width) {
  const u64 pattern = width == 1   ? (value & 0xFFu) * 0x0101010101010101ull
                      : width == 2 ? (value & 0xFFFFu) * 0x0001000100010001ull
                                   : value * 0x0000000100000001ull;
  if (pattern == (pattern & 0xFF) * 0x0101010101010101ull) {
    std::memset(dst, static_cast<int>(pattern & 0xFF), length);
    return;
  }
  const u64 words = length / 8;
#if defined(__x86_64__)
  // The host's own string store fills at memset speed; a loop of plain
  // stores reaches about two thirds of it.
  u8* at = dst;
  u64 n = words;
  asm volatile("rep stosq" : "+D"(at), "+c"(n) : "a"(pattern) : "memory");
#else
  for (u64 i = 0; i < words; ++i) std::memcpy(dst + 8 * i, &pattern, 8);
#endif
  std::memcpy(dst + words * 8, &pattern, length % 8);
}

void advance(u32& reg, bool down, u64 bytes) {
  reg = down ? reg - static_cast<u32>(bytes) : reg + static_cast<u32>(bytes);
}

bool bulk_move(CpuState& c, unsigned width) {
  const u64 count = c.ecx;
  const auto from = direct_span(c, source_address(c), count, width);
  const auto to = direct_span(c, destination_address(c), count, width);
  if (!from || !to) return false;
  u8* src = c.memory + from->low;
  u8* dst = c.memory + to->low;
  const u64 length = from->length;
  const bool apart = dst + length <= src || src + length <= dst;
  if (apart || dst == src || (c.df ? dst > src : dst < src)) {
    // The element loop never reads a byte it has already written.
    std::memmove(dst, src, length);
  } else {
    const u64 distance = c.df ? static_cast<u64>(src - dst) : static_cast<u64>(dst - src);
    if (distance < width) return false;  // each element reads bytes the one before it has half written
    if (c.df)
      repeat_downward(dst, distance, length);
    else
      repeat_upward(dst, distance, length);
  }
  advance(c.esi, c.df, length);
  advance(c.edi, c.df, length);
  c.ecx = 0;
  return true;
}

bool bulk_store(CpuState& c, unsigned width) {
  const auto to = direct_span(c, destination_address(c), c.ecx, width);
  if (!to) return false;
  fill_pattern(c.memory + to->low, to->length, c.eax, width);
  advance(c.edi, c.df, to->length);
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

void move_string(CpuState& c, unsigned width, unsigned repeat) {
  width = element_width(width);
  if (repeat == 0) return move_one(c, width);
  if (c.ecx == 0 || bulk_move(c, width)) return;
  repeat_elements<move_one>(c, width);
}

void store_string(CpuState& c, unsigned width, unsigned repeat) {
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
