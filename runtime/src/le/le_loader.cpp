// Placeholder until the linear-executable loader is written.
#include "le/le_loader.h"

namespace recomp {

std::optional<LoadedImage> parse_le_image(std::span<const u8> bytes) { return std::nullopt; }

}  // namespace recomp
