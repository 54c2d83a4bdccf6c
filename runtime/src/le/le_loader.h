// The loader of DOS/4GW linear executables.
#pragma once

#include <optional>
#include <span>

#include "cpu/types.h"
#include "loader/loaded_image.h"

namespace recomp {

std::optional<LoadedImage> parse_le_image(std::span<const u8> bytes);

}  // namespace recomp
