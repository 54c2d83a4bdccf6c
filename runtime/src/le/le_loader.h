// The loader of the DOS release's executable: a 32-bit DOS-extender program in
// the linear executable (LE) format, laid out at 0x1000000 with its internal
// fixups applied.
#pragma once

#include <optional>
#include <span>

#include "cpu/types.h"
#include "loader/loaded_image.h"

namespace recomp {

// The image of an LE program placed at 0x1000000, or nothing when the bytes
// are not an LE program this loader accepts (malformed, truncated, too large,
// or with fixups to imported modules).
std::optional<recomp::LoadedImage> parse_le_image(std::span<const recomp::u8> bytes);

}  // namespace recomp
