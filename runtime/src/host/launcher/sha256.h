// SHA-256 (FIPS 180-4), used to recognise the game's executables by version.
//
// The block compression has two interchangeable implementations: plain integer
// code, and one built on the x86 SHA extensions. The first call probes the
// processor once and every later call takes the chosen path after a one-byte test.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "cpu/types.h"

namespace recomp {

using Sha256State = std::array<u32, 8>;
using Sha256Digest = std::array<u8, 32>;

// The digest of a whole byte string held in memory. Whole blocks are hashed in
// place; only the last partial block is copied.
Sha256Digest sha256_digest(std::span<const u8> bytes);

// Applies the compression function to `count` whole 64-byte blocks in turn.
void sha256_compress_blocks(Sha256State& state, const u8* blocks, std::size_t count);
void sha256_compress_portable(Sha256State& state, const u8* blocks, std::size_t count);
// Needs a processor for which sha_extensions_available() is true.
void sha256_compress_sha_ext(Sha256State& state, const u8* blocks, std::size_t count);

struct CpuidRegisters {
  u32 eax = 0, ebx = 0, ecx = 0, edx = 0;
};

CpuidRegisters cpuid_leaf1();
// Subleaf 0; all zero on a processor whose highest leaf is below 7.
CpuidRegisters cpuid_leaf7();

// True when the registers report SHA (leaf 7 EBX bit 29), SSE2 (leaf 1 EDX
// bit 26), SSSE3 (leaf 1 ECX bit 9) and SSE4.1 (leaf 1 ECX bit 19).
bool sha_features_reported(const CpuidRegisters& leaf1, const CpuidRegisters& leaf7);

// Probes this processor and stores the answer as the path of every later call.
bool sha_extensions_available();

// For tests and benchmarks: true keeps `sha256_compress_blocks` on the portable
// path; false lets the next call probe the processor again.
void sha256_force_portable(bool force);

}  // namespace recomp
