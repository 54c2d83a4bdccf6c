// Feeds arbitrary bytes to the PE loader and checks what it promises about
// any image it gives: bounded sizes, and every address it lists for writing
// (import slots) or for code (sections) inside the image.
//
// Parser file: runtime/src/pe/pe_loader.cpp
#include <cstdint>
#include <cstdlib>
#include <span>

#include "pe/pe_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace recomp;
  const std::optional<LoadedImage> image = parse_pe_image(std::span<const u8>(data, size));
  if (!image) return 0;
  const u64 start = image->base;
  const u64 end = start + image->data.size();
  if (image->data.size() > max_pe_image_size || end >= u64{1} << 32) std::abort();
  if (image->imports.size() > max_pe_imports || image->exports.size() > max_pe_exports) std::abort();
  for (const ImageImport& entry : image->imports) {
    if (entry.slot < start || u64{entry.slot} + 4 > end) std::abort();
    if (entry.dll.size() > 3 * max_pe_name_length) std::abort();  // U+FFFD takes 3 bytes for 1
    if (entry.function && entry.function->size() > 3 * max_pe_name_length) std::abort();
  }
  for (const ImageSection& section : image->sections)
    if (section.start < start || section.end > end || section.start > section.end) std::abort();
  if (!image->selectors16.empty() || image->initial_esp != 0) std::abort();
  return 0;
}
