// REP MOVS and REP STOS as translated code calls them.
//
// The game's string moves and fills are mostly records of 16 to 320 bytes,
// and at that size the instruction's own cost (the call, reading the width,
// the checks) weighs as much as the copy. So the common case is inline at
// each call site, where the width is a constant: up to 512 bytes forward in
// plain memory, within the 4 GiB and clear of the planar window, and for a
// move the destination not just above the source. Everything else, and the
// other string instructions, is in string_instructions.cpp.
#pragma once

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"

namespace recomp {

// What the inline cases below leave over: the element loop, the general bulk
// copy and fill, and the single elements.
void move_string_elements(CpuState& c, unsigned width, unsigned repeat);
void store_string_elements(CpuState& c, unsigned width, unsigned repeat);

namespace string_paths {

// The longest REP MOVS and REP STOS that take the inline case.
inline constexpr u64 small_string_limit = 512;

// The string instructions know 1, 2 and 4 bytes; like the access rule, any
// other width counts as 4.
constexpr unsigned element_width(unsigned width) { return width == 1 || width == 2 ? width : 4; }

inline u32 source_address(const CpuState& c) { return c.segment_bases[seg_ds] + c.esi; }
inline u32 destination_address(const CpuState& c) { return c.segment_bases[seg_es] + c.edi; }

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

// 1 to 64 bytes copied with every load before the first store, which gives
// what memmove gives, without a call.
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

// The value's low `width` bytes repeated over 8 bytes.
constexpr u64 repeated_pattern(u32 value, unsigned width) {
  return width == 1   ? (value & 0xFFu) * 0x0101010101010101ull
         : width == 2 ? (value & 0xFFFFu) * 0x0001000100010001ull
                      : value * 0x0000000100000001ull;
}

// Writes `length` bytes of the pattern (a whole number of elements, 1 to
// 512) with plain stores: at most four of up to 16 bytes to 64 bytes, 64 at
// a time beyond. Stores that overlap each start a multiple of 8 bytes, or of
// the element width, from `dst`, so they lay the pattern in step. Up to 320
// bytes this beats a call of the C library's fill, whose setup costs as much
// as the stores; and 32-byte stores out of line did no better there.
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
    if (length > 64) {
      for (u64 at = 0; at + 64 < length; at += 64) {
        store(at);
        store(at + 16);
        store(at + 32);
        store(at + 48);
      }
      store(length - 64);
      store(length - 48);
      store(length - 32);
    } else if (length > 32) {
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

// ESI and EDI moved on by `bytes`. Kept as two 32-bit updates: the
// translated code writes the registers one by one just before, and a single
// 64-bit load of both (as the compiler would otherwise make of it) would wait
// for those stores to reach the cache.
[[gnu::always_inline]] inline void advance_both(CpuState& c, bool down, u64 bytes) {
  u32 esi = c.esi, edi = c.edi;
#if defined(__GNUC__)
  asm("" : "+r"(esi), "+r"(edi));
#endif
  const u32 step = static_cast<u32>(bytes);
  c.esi = down ? esi - step : esi + step;
  c.edi = down ? edi - step : edi + step;
}

}  // namespace string_paths

// MOVS with `repeat` 0 (one element) or not (REP).
[[gnu::always_inline]] inline void move_string(CpuState& c, unsigned width, unsigned repeat) {
  using namespace string_paths;
  width = element_width(width);
  // ECX = 0 fails the first test through the wrap of length - 1. Copying
  // all at once gives what the element loop gives unless the destination
  // lies just above the source, inside the bytes still to be read.
  const u64 length = u64{c.ecx} * width;
  const u64 src = source_address(c), dst = destination_address(c);
  if (repeat != 0 && length - 1 < small_string_limit && !c.df && std::max(src, dst) + length <= guest_space_size &&
      dst - src - 1 >= length - 1 && !c.machine->vga.planar_window_active) [[likely]] {
    // The registers first: the copy is then the last thing done.
    advance_both(c, false, length);
    c.ecx = 0;
    u8* to = c.memory + dst;
    const u8* from = c.memory + src;
    if (length <= 64)
      move_small(to, from, length);
    else
      std::memmove(to, from, length);
    return;
  }
  move_string_elements(c, width, repeat);
}

// STOS with `repeat` 0 (one element) or not (REP).
[[gnu::always_inline]] inline void store_string(CpuState& c, unsigned width, unsigned repeat) {
  using namespace string_paths;
  width = element_width(width);
  const u64 length = u64{c.ecx} * width;
  const u64 dst = destination_address(c);
  if (repeat != 0 && length - 1 < small_string_limit && !c.df && dst + length <= guest_space_size &&
      !c.machine->vga.planar_window_active) [[likely]] {
    const u64 pattern = repeated_pattern(c.eax, width);
    c.edi += static_cast<u32>(length);
    c.ecx = 0;
    fill_small(c.memory + dst, length, pattern);
    return;
  }
  store_string_elements(c, width, repeat);
}

}  // namespace recomp
