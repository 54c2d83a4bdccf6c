// SHA-256 (FIPS 180-4), used to recognise the game's executables by version;
// computed by the system's libcrypto, which takes the processor's SHA
// extensions where it has them.
#pragma once

#include <array>
#include <span>

#include "cpu/types.h"

namespace recomp {

using Sha256Digest = std::array<u8, 32>;

// The digest of a whole byte string held in memory, hashed in place.
Sha256Digest sha256_digest(std::span<const u8> bytes);

}  // namespace recomp
