#include "host/script/png_writer.h"

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// Makes a rename last through a crash; a failure here costs only that, so it
// is not reported.
void flush_folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes `bytes` to a file beside `path`, flushes it and renames it over
// `path`; the system's error text when any step fails, with the file beside
// it removed and `path` as it was.
std::optional<std::string> replace_file(const std::string& path, std::span<const u8> bytes) {
  const std::string beside = path + ".writing";
  const int fd = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return std::strerror(errno);
  std::optional<std::string> error;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing more could be written";
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  // On disk before the rename, so the name never points at a file still being written.
  if (!error && ::fsync(fd) != 0) error = std::strerror(errno);
  if (::close(fd) != 0 && !error) error = std::strerror(errno);
  if (!error && ::rename(beside.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (error) {
    ::unlink(beside.c_str());
    return error;
  }
  flush_folder(path);
  return std::nullopt;
}

}  // namespace

void write_png_file(const std::string& path, u32 width, u32 height, std::span<const u8> pixels) {
  std::vector<u8> file;
  std::optional<std::string> error = picture_fault(width, height, pixels.size());
  if (!error) error = encode_png(width, height, pixels, file);
  if (!error) error = replace_file(path, file);
  if (!error) return;
  const std::string line = "couldn't write " + path + ": " + *error + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace recomp
