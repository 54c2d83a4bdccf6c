#include "host/launcher/sha256.h"

#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define KOLV_SHA256_X86 1
#endif

namespace recomp {
namespace {

constexpr Sha256State initial_state = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

alignas(16) constexpr u32 round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The path of sha256_compress_blocks: 0xFF not probed yet, 1 SHA extensions, 0 portable.
// Relaxed atomic: two threads hashing before the first probe may both probe and
// both store the same answer.
std::atomic<u8> compress_path{0xFF};

u32 load_big_endian(const u8* p) {
  return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | u32{p[3]};
}

void store_big_endian(u8* p, u64 value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i, value >>= 8) p[i] = static_cast<u8>(value);
}

inline void round_step(u32 a, u32 b, u32 c, u32& d, u32 e, u32 f, u32 g, u32& h, u32 constant_and_word) {
  const u32 t1 = h + (std::rotr(e, 6) ^ std::rotr(e, 11) ^ std::rotr(e, 25)) + (((f ^ g) & e) ^ g) + constant_and_word;
  const u32 t2 = (std::rotr(a, 2) ^ std::rotr(a, 13) ^ std::rotr(a, 22)) + (((a | b) & c) | (a & b));
  d += t1;
  h = t1 + t2;
}

}  // namespace

void sha256_compress_portable(Sha256State& state, const u8* blocks, std::size_t count) {
  for (; count > 0; --count, blocks += 64) {
    u32 w[16];
    for (int t = 0; t < 16; ++t) w[t] = load_big_endian(blocks + 4 * t);
    u32 a = state[0], b = state[1], c = state[2], d = state[3];
    u32 e = state[4], f = state[5], g = state[6], h = state[7];
    // The schedule lives in a ring of 16 words, each replaced just before its
    // round; stepping 16 rounds at a time keeps every ring index a constant.
    const auto word = [&w](int t, int i) -> u32 {
      if (t == 0) return w[i];
      const u32 w15 = w[(i + 1) & 15], w2 = w[(i + 14) & 15];
      const u32 s0 = std::rotr(w15, 7) ^ std::rotr(w15, 18) ^ (w15 >> 3);
      const u32 s1 = std::rotr(w2, 17) ^ std::rotr(w2, 19) ^ (w2 >> 10);
      return w[i] += s0 + s1 + w[(i + 9) & 15];
    };
    for (int t = 0; t < 64; t += 16) {
      const u32* k = round_constants + t;
      round_step(a, b, c, d, e, f, g, h, k[0] + word(t, 0));
      round_step(h, a, b, c, d, e, f, g, k[1] + word(t, 1));
      round_step(g, h, a, b, c, d, e, f, k[2] + word(t, 2));
      round_step(f, g, h, a, b, c, d, e, k[3] + word(t, 3));
      round_step(e, f, g, h, a, b, c, d, k[4] + word(t, 4));
      round_step(d, e, f, g, h, a, b, c, k[5] + word(t, 5));
      round_step(c, d, e, f, g, h, a, b, k[6] + word(t, 6));
      round_step(b, c, d, e, f, g, h, a, k[7] + word(t, 7));
      round_step(a, b, c, d, e, f, g, h, k[8] + word(t, 8));
      round_step(h, a, b, c, d, e, f, g, k[9] + word(t, 9));
      round_step(g, h, a, b, c, d, e, f, k[10] + word(t, 10));
      round_step(f, g, h, a, b, c, d, e, k[11] + word(t, 11));
      round_step(e, f, g, h, a, b, c, d, k[12] + word(t, 12));
      round_step(d, e, f, g, h, a, b, c, k[13] + word(t, 13));
      round_step(c, d, e, f, g, h, a, b, k[14] + word(t, 14));
      round_step(b, c, d, e, f, g, h, a, k[15] + word(t, 15));
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
  }
}

#ifdef KOLV_SHA256_X86

namespace {

#define KOLV_SHA_TARGET __attribute__((target("sha,sse4.1")))

// Four rounds: the words of `message` plus their constants, two rounds per
// SHA256RNDS2, which takes its two words from the low half.
KOLV_SHA_TARGET inline void four_rounds(__m128i& abef, __m128i& cdgh, __m128i message, int t) {
  const __m128i sum =
      _mm_add_epi32(message, _mm_load_si128(reinterpret_cast<const __m128i*>(round_constants + t)));
  cdgh = _mm_sha256rnds2_epu32(cdgh, abef, sum);
  abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(sum, 0x0E));
}

// The next four schedule words W[t..t+3] into `w16`, which holds W[t-16..t-13]
// on entry; w12 = W[t-12..t-9], w8 = W[t-8..t-5], w4 = W[t-4..t-1].
KOLV_SHA_TARGET inline void next_words(__m128i& w16, __m128i w12, __m128i w8, __m128i w4) {
  w16 = _mm_sha256msg1_epu32(w16, w12);
  w16 = _mm_add_epi32(w16, _mm_alignr_epi8(w4, w8, 4));  // W[t-7..t-4]
  w16 = _mm_sha256msg2_epu32(w16, w4);
}

}  // namespace

KOLV_SHA_TARGET void sha256_compress_sha_ext(Sha256State& state, const u8* blocks, std::size_t count) {
  // The instructions keep the state as {A,B,E,F} and {C,D,G,H}, highest word first.
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
  __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data()));
  __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state.data() + 4));
  const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);

  for (; count > 0; --count, blocks += 64) {
    const __m128i abef_before = abef, cdgh_before = cdgh;
    const auto* in = reinterpret_cast<const __m128i*>(blocks);
    __m128i w0 = _mm_shuffle_epi8(_mm_loadu_si128(in + 0), byte_swap);
    __m128i w1 = _mm_shuffle_epi8(_mm_loadu_si128(in + 1), byte_swap);
    __m128i w2 = _mm_shuffle_epi8(_mm_loadu_si128(in + 2), byte_swap);
    __m128i w3 = _mm_shuffle_epi8(_mm_loadu_si128(in + 3), byte_swap);
    four_rounds(abef, cdgh, w0, 0);
    four_rounds(abef, cdgh, w1, 4);
    four_rounds(abef, cdgh, w2, 8);
    four_rounds(abef, cdgh, w3, 12);
    for (int t = 16; t < 64; t += 16) {
      next_words(w0, w1, w2, w3);
      four_rounds(abef, cdgh, w0, t);
      next_words(w1, w2, w3, w0);
      four_rounds(abef, cdgh, w1, t + 4);
      next_words(w2, w3, w0, w1);
      four_rounds(abef, cdgh, w2, t + 8);
      next_words(w3, w0, w1, w2);
      four_rounds(abef, cdgh, w3, t + 12);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }

  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  dcba = _mm_blend_epi16(feba, dchg, 0xF0);
  hgfe = _mm_alignr_epi8(dchg, feba, 8);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data()), dcba);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state.data() + 4), hgfe);
}

#undef KOLV_SHA_TARGET

CpuidRegisters cpuid_leaf1() {
  CpuidRegisters r;
  if (__get_cpuid_max(0, nullptr) >= 1) __cpuid_count(1, 0, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

// Asking for a leaf above the highest one returns another leaf's data, so
// leaf 7 is asked for only where it exists.
CpuidRegisters cpuid_leaf7() {
  CpuidRegisters r;
  if (__get_cpuid_max(0, nullptr) >= 7) __cpuid_count(7, 0, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

#else  // not x86: no SHA extensions to use

void sha256_compress_sha_ext(Sha256State& state, const u8* blocks, std::size_t count) {
  sha256_compress_portable(state, blocks, count);
}
CpuidRegisters cpuid_leaf1() { return {}; }
CpuidRegisters cpuid_leaf7() { return {}; }

#endif

bool sha_features_reported(const CpuidRegisters& leaf1, const CpuidRegisters& leaf7) {
  const bool sha = (leaf7.ebx >> 29) & 1;
  const bool sse2 = (leaf1.edx >> 26) & 1;
  const bool ssse3 = (leaf1.ecx >> 9) & 1;
  const bool sse41 = (leaf1.ecx >> 19) & 1;
  return sha && sse2 && ssse3 && sse41;
}

bool sha_extensions_available() {
  const bool available = sha_features_reported(cpuid_leaf1(), cpuid_leaf7());
  compress_path.store(available ? 1 : 0, std::memory_order_relaxed);
  return available;
}

void sha256_force_portable(bool force) { compress_path.store(force ? 0 : 0xFF, std::memory_order_relaxed); }

void sha256_compress_blocks(Sha256State& state, const u8* blocks, std::size_t count) {
  const u8 path = compress_path.load(std::memory_order_relaxed);
  if (path == 1 || (path == 0xFF && sha_extensions_available()))
    sha256_compress_sha_ext(state, blocks, count);
  else
    sha256_compress_portable(state, blocks, count);
}

Sha256Digest sha256_digest(std::span<const u8> bytes) {
  Sha256State state = initial_state;
  const std::size_t whole = bytes.size() / 64;
  if (whole > 0) sha256_compress_blocks(state, bytes.data(), whole);

  // The tail, the 0x80 marker and the bit length; a second block when the
  // tail leaves fewer than 8 bytes for the length.
  u8 tail[128] = {};
  const std::size_t rest = bytes.size() % 64;
  if (rest > 0) std::memcpy(tail, bytes.data() + whole * 64, rest);
  tail[rest] = 0x80;
  const std::size_t tail_blocks = rest < 56 ? 1 : 2;
  store_big_endian(tail + tail_blocks * 64 - 8, u64{bytes.size()} * 8, 8);
  sha256_compress_blocks(state, tail, tail_blocks);

  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) store_big_endian(digest.data() + 4 * i, state[i], 4);
  return digest;
}

}  // namespace recomp
