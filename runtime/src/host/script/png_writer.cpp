#include "host/script/png_writer.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/file_replace.h"

namespace recomp {
namespace {

// Why a picture can't become a PNG file, or nothing when it can.
std::optional<std::string> picture_fault(u32 width, u32 height, std::size_t pixel_bytes) {
  if (width == 0 || height == 0) return "the picture has a width or height of 0";
  const std::string size = std::to_string(width) + " × " + std::to_string(height);
  if (width > png_side_limit || height > png_side_limit)
    return "the picture of " + size + " is too large (at most " + std::to_string(png_side_limit) + " × " +
           std::to_string(png_side_limit) + ")";
  // Below 2^64 with both sides within the limit.
  if (pixel_bytes != u64{width} * height * 3)
    return std::to_string(pixel_bytes) + " bytes of pixels don't match a picture of " + size;
  return std::nullopt;
}

// The whole file for a picture that `picture_fault` accepted, compressed at
// zlib's default level with libpng's choice of row filters, or libpng's
// reason when it can't be made. libpng's simplified interface reports its
// errors in `image.message` and never leaves this function by a long jump.
std::optional<std::string> encode_png(u32 width, u32 height, std::span<const u8> pixels, std::vector<u8>& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  // A bound the compressed file never reaches.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  file.resize(size);
  const bool written = png_image_write_to_memory(&image, file.data(), &size, 0, pixels.data(), 0, nullptr) != 0;
  std::optional<std::string> reason;
  if (written)
    file.resize(size);
  else
    reason = image.message[0] != '\0' ? image.message : "libpng couldn't encode the picture";
  png_image_free(&image);
  return reason;
}

}  // namespace

void write_png_file(const std::string& path, u32 width, u32 height, std::span<const u8> pixels) {
  std::vector<u8> file;
  std::optional<std::string> error = picture_fault(width, height, pixels.size());
  if (!error) error = encode_png(width, height, pixels, file);
  // Written beside the file and renamed over it, so the name never holds half a picture.
  if (!error)
    if (const int failed = replace_file(path, path + ".writing",
                                        {reinterpret_cast<const char*>(file.data()), file.size()}))
      error = std::strerror(failed);
  if (!error) return;
  const std::string line = "couldn't write " + path + ": " + *error + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace recomp
