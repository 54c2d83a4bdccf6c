#include "disc_image.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "disc_file_access.h"
#include "disc_sheets.h"

namespace recomp {

namespace {

constexpr u64 user_bytes = 2048;
constexpr u64 descriptor_sector = 16;

struct SectorLayout {
  std::size_t sector_size;
  std::size_t data_offset;
};

// Probed in this order. 2352/16: raw mode 1 sectors (sync and header before
// the data); 2352/24: raw mode 2 form 1 (sync, header and subheader); 2336/8:
// mode 2 sectors stored without sync and header.
constexpr SectorLayout layouts[] = {{2048, 0}, {2352, 16}, {2352, 24}, {2336, 8}};

// Reads exactly `size` bytes at `offset`; the error text otherwise.
std::string read_exactly(int fd, u64 offset, u8* out, std::size_t size) {
  std::size_t filled = 0;
  while (filled < size) {
    const ssize_t got = ::pread(fd, out + filled, size - filled, static_cast<off_t>(offset + filled));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return system_error_text(errno);
    if (got == 0) return "the image ends early";
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

// The data file's length: its size, or for a block device how far it seeks.
std::optional<u64> file_length(int fd, bool block_device) {
  if (block_device) {
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0) return std::nullopt;
    return static_cast<u64>(end);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size < 0) return std::nullopt;
  return static_cast<u64>(info.st_size);
}

// The layout whose sector 16 holds "CD001" in the open file of `length` bytes.
std::optional<SectorLayout> find_layout(int fd, u64 length) {
  std::vector<u8> sector(2352);
  for (const SectorLayout& layout : layouts) {
    const u64 offset = descriptor_sector * layout.sector_size;
    if (offset + layout.sector_size > length) continue;
    if (!read_exactly(fd, offset, sector.data(), layout.sector_size).empty()) continue;
    if (std::memcmp(sector.data() + layout.data_offset + 1, "CD001", 5) == 0) return layout;
  }
  return std::nullopt;
}

// Where logical sector `sector` ends in the data file, or nothing when that
// lies beyond what 64 bits hold.
std::optional<u64> sector_end(const DiscImage& image, u64 sector) {
  const u64 limit = ~u64{0};
  if (sector > (limit - image.data_offset - user_bytes) / image.sector_size) return std::nullopt;
  return image.data_offset + sector * image.sector_size + user_bytes;
}

}  // namespace

DiscImage::DiscImage(DiscImage&& other) noexcept
    : sector_size(other.sector_size),
      data_offset(other.data_offset),
      length(other.length),
      fd(std::exchange(other.fd, -1)) {}

DiscImage& DiscImage::operator=(DiscImage&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    sector_size = other.sector_size;
    data_offset = other.data_offset;
    length = other.length;
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

DiscImage::~DiscImage() {
  if (fd >= 0) ::close(fd);
}

bool has_disc_image_extension(const std::filesystem::path& path) {
  const std::string extension = lower_extension(path);
  return std::any_of(std::begin(disc_image_extensions), std::end(disc_image_extensions),
                     [&](const char* known) { return extension == known; });
}

bool is_disc_image_path(const std::filesystem::path& path) {
  struct stat info {};
  if (path.native().find('\0') != std::string::npos || ::stat(path.c_str(), &info) != 0) return false;
  if (S_ISREG(info.st_mode)) return has_disc_image_extension(path) || holds_disc_image(path);
  return S_ISBLK(info.st_mode);
}

bool holds_disc_image(const std::filesystem::path& path) {
  DiscFileHandle file = open_disc_file(path, false);
  if (!file.is_open()) return false;
  if (const std::optional<u64> length = file_length(file.fd, false); length && find_layout(file.fd, *length))
    return true;
  return holds_cue_sheet(path);
}

DiscImageOpening open_disc_image(const std::filesystem::path& path) {
  const std::filesystem::path data = disc_data_file(path);
  DiscImageOpening result;
  const std::string unreadable = path_for_message(data) + " isn't a CD image this can read";
  DiscFileHandle file = open_disc_file(data, true);
  if (file.wrong_type) {
    result.error = unreadable;
    return result;
  }
  if (!file.is_open()) {
    result.error = path_for_message(data) + " can't be opened: " + system_error_text(file.error);
    return result;
  }
  const std::optional<u64> length = file_length(file.fd, file.block_device);
  if (!length) {
    result.error = unreadable;
    return result;
  }

  if (const std::optional<SectorLayout> layout = find_layout(file.fd, *length)) {
    DiscImage image;
    image.sector_size = layout->sector_size;
    image.data_offset = layout->data_offset;
    image.length = *length;
    image.fd = file.release();
    result.image = std::move(image);
    return result;
  }
  result.error = unreadable;
  return result;
}

std::string disc_range_error(const DiscImage& image, u64 first, u64 count) {
  if (count == 0) return {};
  const u64 sectors = (count - 1) / user_bytes + 1;
  const u64 last = first + (sectors - 1);
  const std::optional<u64> end = last < first ? std::nullopt : sector_end(image, last);
  if (!end || *end > image.length) return "the image ends before sector " + std::to_string(last < first ? first : last);
  return {};
}

std::string read_disc_bytes_into(const DiscImage& image, u64 first, u64 count, u8* out) {
  if (count == 0) return {};
  const u64 start = *sector_end(image, first) - user_bytes;
  // Plain sectors hold nothing but user data: the range is one stretch.
  if (image.sector_size == user_bytes) return read_exactly(image.fd, start, out, static_cast<std::size_t>(count));

  // Raw sectors: a batch at a time, the user data taken out of each.
  constexpr u64 batch_sectors = 64;
  std::vector<u8> batch(batch_sectors * image.sector_size);
  for (u64 done = 0; done < count;) {
    const u64 sector = done / user_bytes;
    const u64 sectors = std::min(batch_sectors, (count - done - 1) / user_bytes + 1);
    // The last sector's bytes after its user data need not be there.
    const u64 bytes = (sectors - 1) * image.sector_size + user_bytes;
    std::string error = read_exactly(image.fd, start + sector * image.sector_size, batch.data(),
                                     static_cast<std::size_t>(bytes));
    if (!error.empty()) return error;
    for (u64 n = 0; n < sectors; ++n) {
      const u64 wanted = std::min(user_bytes, count - done);
      std::memcpy(out + done, batch.data() + n * image.sector_size, static_cast<std::size_t>(wanted));
      done += wanted;
    }
  }
  return {};
}

DiscBytes read_disc_bytes(const DiscImage& image, u64 first, u64 count) {
  DiscBytes result;
  result.error = disc_range_error(image, first, count);
  if (!result.error.empty() || count == 0) return result;
  // Within the image, so no larger than the file itself.
  result.bytes.resize(count);
  result.error = read_disc_bytes_into(image, first, count, result.bytes.data());
  if (!result.error.empty()) result.bytes.clear();
  return result;
}

}  // namespace recomp
