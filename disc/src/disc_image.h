// CD images: which paths name one, opening one whatever its sector layout, and
// reading its logical 2048-byte sectors.
//
// An image is an ISO (2048-byte sectors), a raw BIN, IMG or MDF (2352 bytes a
// sector, mode 1 or mode 2 form 1), a file of 2336-byte mode 2 sectors, a CUE
// sheet or CloneCD CCD file that names the data file, or the block device of a
// mounted CD. The layout is told by the "CD001" of the volume descriptor in
// logical sector 16.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cpu/types.h"

namespace recomp {

// An open image. Logical sector n's 2048 user bytes lie at byte
// `data_offset` + n * `sector_size` of the data file. Move-only; the file is
// closed when the record is dropped.
struct DiscImage {
  std::size_t sector_size = 2048;  // bytes per stored sector: 2048, 2352 or 2336
  std::size_t data_offset = 0;     // where the user bytes begin in a stored sector: 0, 16, 24 or 8
  u64 length = 0;                  // the data file's length in bytes when it was opened
  int fd = -1;                     // the data file, open for reading

  DiscImage() = default;
  DiscImage(DiscImage&& other) noexcept;
  DiscImage& operator=(DiscImage&& other) noexcept;
  DiscImage(const DiscImage&) = delete;
  DiscImage& operator=(const DiscImage&) = delete;
  ~DiscImage();
};

// An image, or the message for the player when there is none.
struct DiscImageOpening {
  std::optional<DiscImage> image;
  std::string error;  // "<path> can't be opened: <system error>" or "<path> isn't a CD image this can read"
};

// Bytes read from an image, or the reason they couldn't be.
struct DiscBytes {
  std::vector<u8> bytes;
  std::string error;  // empty on success: the system's error text, or where the image ends too early
  bool ok() const { return error.empty(); }
};

// The extensions of image files, compared in small ASCII letters.
inline constexpr const char* disc_image_extensions[] = {"iso", "bin", "img", "mdf", "cue", "ccd"};

// Whether the path's extension, in small ASCII letters, is one of the above.
bool has_disc_image_extension(const std::filesystem::path& path);

// True for a regular file (links followed) with one of the image extensions,
// for a regular file of any other name that holds an image (`holds_disc_image`),
// and for a block device; false otherwise, also when nothing is there.
bool is_disc_image_path(const std::filesystem::path& path);

// Whether a regular file, whatever its name, holds an image: "CD001" at
// logical sector 16 in one of the four layouts, or a CUE sheet.
bool holds_disc_image(const std::filesystem::path& path);

// Opens an image: a CUE sheet through its data file, a CCD file through the
// IMG beside it, anything else directly. Only regular files and block devices
// are opened (a FIFO or a character device is never touched); whatever is
// opened and does not hold "CD001" at sector 16 in one of the four layouts is
// not an image this can read.
DiscImageOpening open_disc_image(const std::filesystem::path& path);

// `count` bytes of user data from logical sector `first` on. The whole range
// is checked against the image's length before anything is read or set aside,
// so a claimed size past the end costs nothing. A count of 0 reads nothing.
DiscBytes read_disc_bytes(const DiscImage& image, u64 first, u64 count);

// Where `count` bytes from logical sector `first` on can't be read because
// the image ends before them: that text, else empty.
std::string disc_range_error(const DiscImage& image, u64 first, u64 count);

// Reads `count` bytes of user data from logical sector `first` on into `out`,
// a range disc_range_error accepts: an image of plain 2048-byte sectors with
// one read for the whole range, raw sectors a batch at a time. The system's
// error text, else empty.
std::string read_disc_bytes_into(const DiscImage& image, u64 first, u64 count, u8* out);

}  // namespace recomp
