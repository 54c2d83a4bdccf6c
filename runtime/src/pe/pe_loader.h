// The loader of 32-bit Windows (PE) executables and libraries.
#pragma once

#include <cstddef>
#include <optional>
#include <span>

#include "cpu/types.h"
#include "loader/loaded_image.h"

namespace recomp {

// Limits that keep a damaged or hostile file from driving huge allocations
// or endless work. The game's executable is about 2 MB with a few hundred
// imports and short names, far below all of them.
inline constexpr u32 max_pe_image_size = 256u << 20;       // SizeOfImage
inline constexpr std::size_t max_pe_imports = 65536;        // imports listed, all libraries together
inline constexpr std::size_t max_pe_exports = 65536;        // exports listed
inline constexpr std::size_t max_pe_name_length = 1024;     // bytes of a library, function or export name

// The image at its own preferred base, or nothing when the bytes are not a
// 32-bit Intel PE image this loader accepts. Never stops the game: a damaged
// directory yields fewer exports, imports or relocations.
std::optional<LoadedImage> parse_pe_image(std::span<const u8> bytes);

}  // namespace recomp
