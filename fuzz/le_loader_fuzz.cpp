// Feeds arbitrary bytes to the LE loader: it must give an image or nothing,
// never crash, hang or allocate without bound.
//
// Parser file: runtime/src/le/le_loader.cpp
#include <cstddef>
#include <cstdint>
#include <span>

#include "le/le_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<recomp::LoadedImage> image = recomp::parse_le_image(std::span(data, size));
  if (image) {
    // Every relocation and every object lies inside the image.
    const recomp::u64 end = recomp::u64{image->base} + image->data.size();
    for (recomp::u32 r : image->relocations)
      if (r < image->base || r + recomp::u64{4} > end) __builtin_trap();
    for (const recomp::ImageSection& s : image->sections)
      if (s.start < image->base || s.end < s.start || s.end > end) __builtin_trap();
  }
  return 0;
}
