/*
 * Compares a build's main file with what the program description knows of that build and returns
 * the first disagreement as text. The descriptor's place among the builds selects its function
 * table and image extents, so those lists run parallel to the builds. The bytes are parsed as PE
 * and, failing that, as LE; then the base, the entry point and the declared address ranges are
 * tested in turn.
 */
#include "start/executable_check.h"

#include <algorithm>
#include <cstdio>

#include "le/le_loader.h"
#include "loader/load_module.h"
#include "pe/pe_loader.h"
#include "start/builds.h"

namespace recomp {
namespace {

constexpr u64 guest_space_end = u64{1} << 32;

std::string hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

bool inside_image(const LoadedImage& image, u32 address) {
  // Testing the lower bound first keeps the subtraction from wrapping, and no end address is
  // computed that could pass 32 bits.
  return address >= image.base && address - image.base < image.data.size();
}

bool in_code(const LoadedImage& image, u32 address) {
  if (image.sections.empty()) return inside_image(image, address);
  return std::any_of(image.sections.begin(), image.sections.end(), [&](const ImageSection& section) {
    return section.executable && address >= section.start && address < section.end;
  });
}

}  // namespace

std::optional<std::string> executable_mismatch(const ProgramDescription& description,
                                               const BuildDescriptor& descriptor, std::span<const u8> bytes) {
  if (!descriptor.first_file) return std::nullopt;
  const auto builds = group_build_files(description.builds);
  // The search compares addresses, not contents: the descriptor must be an element of
  // `description.builds`, since a copy matches no build.
  std::size_t index = 0;
  while (index < builds.size() && &builds[index].front() != &descriptor) ++index;
  if (index == builds.size() || index >= description.function_tables.size()) return std::nullopt;
  const std::span<const FunctionEntry> table = description.function_tables[index];
  if (table.empty()) return std::nullopt;

  std::optional<LoadedImage> image;
  if (bytes.size() <= max_game_file_size) {
    image = parse_pe_image(bytes);
    // A PE file with another base is refused here and isn't tried as LE.
    if (image && image->base != descriptor.guest_base)
      return "the image base is " + hex(image->base) + ", not " + hex(descriptor.guest_base);
    if (!image) image = parse_le_image(bytes);
  }
  if (!image) return std::string("not a 32-bit Windows or DOS/4GW program");
  // The 64-bit sum can't wrap: 0xFFFF0000 plus 0x10000 bytes gives 0x100000000, where 32 bits
  // would give 0.
  if (image->base != descriptor.guest_base || u64{image->base} + image->data.size() >= guest_space_end)
    return "the image lies at " + hex(image->base) + ", not " + hex(descriptor.guest_base);

  const u32 entry = image->entry;
  const bool translated = std::any_of(table.begin(), table.end(),
                                      [&](const FunctionEntry& function) { return static_cast<u32>(function.address) == entry; });
  if (!translated) return "the entry point " + hex(entry) + " isn't a translated routine";

  if (index < description.image_extents.size()) {
    // A high end of 0 skips its range; otherwise both ends are tested as addresses, so the high
    // one is inclusive.
    const ImageExtent& extent = description.image_extents[index];
    if (extent.code_high != 0 && !(in_code(*image, extent.code_low) && in_code(*image, extent.code_high)))
      return "the translated routines from " + hex(extent.code_low) + " to " + hex(extent.code_high) +
             " aren't all in its code";
    if (extent.data_high != 0 && !(inside_image(*image, extent.data_low) && inside_image(*image, extent.data_high)))
      return "the declared globals from " + hex(extent.data_low) + " to " + hex(extent.data_high) +
             " aren't all in its image";
  }
  return std::nullopt;
}

}  // namespace recomp
