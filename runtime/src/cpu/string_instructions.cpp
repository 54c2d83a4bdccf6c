// MOVS, STOS, LODS, SCAS and CMPS with their REP prefixes.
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
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cpu/guest_memory.h"
#include "cpu/instructions.h"

namespace recomp {
namespace {

// The longest REP MOVS and REP STOS that take the short path below.
constexpr u64 small_string_limit = 512;

// The string routines know 1, 2 and 4 bytes; like the access rule, any other
// width counts as 4.
unsigned element_width(unsigned width) { return width == 1 || width == 2 ? width : 4; }

u32 source_address(const CpuState& c) { return c.segment_bases[seg_ds] + c.esi; }
u32 destination_address(const CpuState& c) { return c.segment_bases[seg_es] + c.edi; }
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

// The first and the last `N` of `length` bytes (N <= length <= 2N), both
// loaded before either is stored. The halves live in registers: a copy
// through an array on the stack would add stores there, which the host's
// memory ordering then has to tell apart from the game's stores.
template <std::size_t N>
[[gnu::always_inline]] inline void move_ends(u8* dst, const u8* src, u64 length) {
#if defined(__SSE2__)
  if constexpr (N == 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + length - 32));
    const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + length - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + length - 32), y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + length - 16), z);
    return;
  } else if constexpr (N == 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i z = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + length - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + length - 16), z);
    return;
  }
#endif
  using Word = std::conditional_t<N == 8, u64, std::conditional_t<N == 4, u32, void>>;
  if constexpr (!std::is_void_v<Word>) {
    Word head, tail;
    std::memcpy(&head, src, N);
    std::memcpy(&tail, src + length - N, N);
    std::memcpy(dst, &head, N);
    std::memcpy(dst + length - N, &tail, N);
  } else {
    u8 head[N], tail[N];
    std::memcpy(head, src, N);
    std::memcpy(tail, src + length - N, N);
    std::memcpy(dst, head, N);
    std::memcpy(dst + length - N, tail, N);
  }
}

// Up to 64 bytes copied with every load before the first store, which gives
// what memmove gives, without a call: the game's records are this small.
[[gnu::always_inline]] inline void move_small(u8* dst, const u8* src, u64 length) {
  if (length >= 32)
    move_ends<32>(dst, src, length);
  else if (length >= 16)
    move_ends<16>(dst, src, length);
  else if (length >= 8)
    move_ends<8>(dst, src, length);
  else if (length >= 4)
    move_ends<4>(dst, src, length);
  else {
    const u8 first = src[0], middle = src[length / 2], last = src[length - 1];
    dst[0] = first;
    dst[length / 2] = middle;
    dst[length - 1] = last;
  }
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

// The value's low `width` bytes repeated over 8 bytes.
inline u64 repeated_pattern(u32 value, unsigned width) {
  return width == 1   ? (value & 0xFFu) * 0x0101010101010101ull
         : width == 2 ? (value & 0xFFFFu) * 0x0001000100010001ull
                      : value * 0x0000000100000001ull;
}

// Writes 1 to 64 bytes of the pattern (a whole number of elements) with at
// most four plain stores of up to 16 bytes and no loop; stores that overlap
// each start at a multiple of the element width from `dst`, so they lay the
// pattern in step.
[[gnu::always_inline]] inline void fill_small(u8* dst, u64 length, u64 pattern) {
  if (length >= 16) {
#if defined(__SSE2__)
    // The 16 bytes built in a register: two 8-byte stores to memory read
    // back as one 16-byte load would wait for both to reach the cache.
    const __m128i twice = _mm_set1_epi64x(static_cast<long long>(pattern));
    auto store = [&](u64 at) { _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at), twice); };
#else
    auto store = [&](u64 at) {
      std::memcpy(dst + at, &pattern, 8);
      std::memcpy(dst + at + 8, &pattern, 8);
    };
#endif
    if (length > 32) {
      store(0);
      store(16);
      store(length - 32);
    } else {
      store(0);
    }
    store(length - 16);
  } else if (length >= 8) {
    std::memcpy(dst, &pattern, 8);
    std::memcpy(dst + length - 8, &pattern, 8);
  } else if (length >= 4) {
    std::memcpy(dst, &pattern, 4);
    std::memcpy(dst + length - 4, &pattern, 4);
  } else if (length >= 2) {
    std::memcpy(dst, &pattern, 2);
    std::memcpy(dst + length - 2, &pattern, 2);
  } else {
    *dst = static_cast<u8>(pattern);
  }
}

inline bool is_byte_pattern(u64 pattern) { return pattern == (pattern & 0xFF) * 0x0101010101010101ull; }

// Writes `length` bytes (a multiple of `width`, not 0) of the pattern: up
// to 64 bytes with plain stores, a repeated byte with memset, other patterns
// with wmemset. wmemset lays its 4-byte elements from a 4-byte boundary, so
// it starts at the first one with the pattern turned to that boundary's
// phase; the bytes before it and after its last element take one 16-byte
// store each, and every element of 2 or 4 bytes starts a multiple of its
// width from `dst`, which keeps both in step.
//
// The C library's fills and copies are the fastest the host has from 65
// bytes on: 32-byte vector loops of this file's own measured a third to half
// of their speed beside them in the same process.
void fill_pattern(u8* dst, u64 length, u64 pattern) {
  if (length <= 64) return fill_small(dst, length, pattern);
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

void advance(u32& reg, bool down, u64 bytes) {
  reg = down ? reg - static_cast<u32>(bytes) : reg + static_cast<u32>(bytes);
}

// ESI and EDI moved on by the bytes copied. Kept as two 32-bit updates: the
// translated code writes the registers one by one just before, and a single
// 64-bit load of both (as the compiler would otherwise make of it) would wait
// for those stores to reach the cache.
void advance_both(CpuState& c, bool down, u64 bytes) {
  u32 esi = c.esi, edi = c.edi;
#if defined(__GNUC__)
  asm("" : "+r"(esi), "+r"(edi));
#endif
  advance(esi, down, bytes);
  advance(edi, down, bytes);
  c.esi = esi;
  c.edi = edi;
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
  advance(c.edi, c.df, length);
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

// What the small forward moves and stores below leave to the general path:
// out of line, so that the small ones stay cheap to call.
[[gnu::noinline]] void move_elements(CpuState& c, unsigned width) {
  if (bulk_move(c, width)) return;
  repeat_elements<move_one>(c, width);
}

[[gnu::noinline]] void store_elements(CpuState& c, unsigned width) {
  if (bulk_store(c, width)) return;
  repeat_elements<store_one>(c, width);
}

}  // namespace

void move_string(CpuState& c, unsigned width, unsigned repeat) {
  width = element_width(width);
  if (repeat == 0) return move_one(c, width);
  // The common case first, in as few host instructions as it takes, since
  // the checks cost as much as the copy itself at these sizes: 1 to 512
  // bytes forward in plain memory, within the 4 GiB, the destination not
  // just above the source (where copying all at once gives what the element
  // loop gives). ECX = 0 fails the first test through the wrap of length-1.
  const u64 length = u64{c.ecx} * width;
  const u64 src = source_address(c), dst = destination_address(c);
  if (length - 1 < small_string_limit && !c.df && std::max(src, dst) + length <= guest_space_size &&
      dst - src - 1 >= length - 1 && !c.machine->vga.planar_window_active) {
    // The registers first: the copy is then the last thing done.
    advance_both(c, false, length);
    c.ecx = 0;
    u8* to = c.memory + dst;
    const u8* from = c.memory + src;
    if (length <= 64) return move_small(to, from, length);
    std::memmove(to, from, length);
    return;
  }
  if (c.ecx == 0) return;
  move_elements(c, width);
}

void store_string(CpuState& c, unsigned width, unsigned repeat) {
  width = element_width(width);
  if (repeat == 0) return store_one(c, width);
  const u64 length = u64{c.ecx} * width;
  const u64 dst = destination_address(c);
  if (length - 1 < small_string_limit && !c.df && dst + length <= guest_space_size &&
      !c.machine->vga.planar_window_active) {
    const u64 pattern = repeated_pattern(c.eax, width);
    c.edi += static_cast<u32>(length);
    c.ecx = 0;
    return fill_pattern(c.memory + dst, length, pattern);
  }
  if (c.ecx == 0) return;
  store_elements(c, width);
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
