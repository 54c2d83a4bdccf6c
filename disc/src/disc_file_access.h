// Opening the player's files without surprises: only regular files (and,
// where asked, block devices) are opened, never blocking, so a FIFO or a
// device with side effects on open is refused before it is touched.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace recomp {

// An open file descriptor, closed when dropped.
struct DiscFileHandle {
  int fd = -1;
  int error = 0;            // errno of a failed open, 0 otherwise
  bool wrong_type = false;  // the path names something other than a regular file or an allowed block device
  bool block_device = false;

  DiscFileHandle() = default;
  DiscFileHandle(DiscFileHandle&& other) noexcept;
  DiscFileHandle& operator=(DiscFileHandle&& other) noexcept;
  DiscFileHandle(const DiscFileHandle&) = delete;
  DiscFileHandle& operator=(const DiscFileHandle&) = delete;
  ~DiscFileHandle();

  bool is_open() const { return fd >= 0; }
  // Hands the descriptor over; the handle no longer closes it.
  int release();
};

// Opens the path read-only (links followed) when it is a regular file, or a
// block device with `allow_block_device`.
DiscFileHandle open_disc_file(const std::filesystem::path& path, bool allow_block_device);

// The bytes that an unprivileged writer may still use on the file system of
// `folder`, or of the nearest folder above it that exists; the largest value
// (no limit) when none can be asked.
std::uint64_t free_space_at(const std::filesystem::path& folder);

// The system's text for an errno value.
std::string system_error_text(int error);

// The path's extension without its dot, the ASCII letters in small letters;
// empty when there is none.
std::string lower_extension(const std::filesystem::path& path);

// A path for a message: its bytes as UTF-8, ill-formed sequences replaced.
std::string path_for_message(const std::filesystem::path& path);

}  // namespace recomp
