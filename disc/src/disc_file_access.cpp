/*
 * Opens files read-only behind a type check made twice, first on the path and then on the open
 * descriptor, and hands the descriptor on in a move-only owner that closes it. A refused or failed
 * open comes back as a closed handle carrying either an errno value or the wrong-type flag. The
 * remaining functions answer small questions about paths: free space, extension and printable
 * text.
 */
#include "disc_file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "base/text.h"

namespace recomp {

DiscFileHandle::DiscFileHandle(DiscFileHandle&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      error(other.error),
      wrong_type(other.wrong_type),
      block_device(other.block_device) {}

DiscFileHandle& DiscFileHandle::operator=(DiscFileHandle&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its dead number.
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    fd = std::exchange(other.fd, -1);
    error = other.error;
    wrong_type = other.wrong_type;
    block_device = other.block_device;
  }
  return *this;
}

DiscFileHandle::~DiscFileHandle() {
  if (fd >= 0) ::close(fd);
}

int DiscFileHandle::release() { return std::exchange(fd, -1); }

namespace {

bool allowed_type(mode_t mode, bool allow_block_device) {
  return S_ISREG(mode) || (allow_block_device && S_ISBLK(mode));
}

}  // namespace

DiscFileHandle open_disc_file(const std::filesystem::path& path, bool allow_block_device) {
  DiscFileHandle handle;
  if (path.native().find('\0') != std::string::npos) {  // the system would see a shorter path
    handle.error = EINVAL;
    return handle;
  }
  // Look before opening: opening some devices already does something.
  struct stat before {};
  if (::stat(path.c_str(), &before) != 0) {
    handle.error = errno;
    return handle;
  }
  if (!allowed_type(before.st_mode, allow_block_device)) {
    handle.wrong_type = true;
    return handle;
  }
  // Non-blocking, in case the path was swapped for a FIFO in between.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    handle.error = errno;
    return handle;
  }
  handle.fd = fd;
  // The path may have been replaced since the first look, so the type is asked again of the
  // descriptor, which stays bound to one file.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    handle.error = errno;
    ::close(std::exchange(handle.fd, -1));
    return handle;
  }
  if (!allowed_type(opened.st_mode, allow_block_device)) {
    handle.wrong_type = true;
    ::close(std::exchange(handle.fd, -1));
    return handle;
  }
  // Non-blocking mode was wanted for the open alone; later users of the descriptor get ordinary
  // blocking reads.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  handle.block_device = S_ISBLK(opened.st_mode);
  return handle;
}

std::uint64_t free_space_at(const std::filesystem::path& folder) {
  for (std::filesystem::path at = folder;; at = at.parent_path()) {
    const std::filesystem::path asked = at.empty() ? std::filesystem::path(".") : at;
    struct statvfs info {};
    if (::statvfs(asked.c_str(), &info) == 0) return std::uint64_t{info.f_bavail} * info.f_frsize;
    // Only a missing folder sends the search upwards: for a/b with neither there, it asks a/b,
    // then a, then the current folder. The root is its own parent, so comparing the two ends the
    // loop.
    if (errno != ENOENT || at.empty() || at == at.parent_path()) return ~std::uint64_t{0};
  }
}

std::string system_error_text(int error) { return std::error_code(error, std::system_category()).message(); }

std::string lower_extension(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  // "DISC.CUE" gives ".CUE" and ends as "cue"; a name ending in a bare dot gives an empty string.
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  for (char& c : extension)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return extension;
}

std::string path_for_message(const std::filesystem::path& path) { return utf8_lossy(path.string()); }

}  // namespace recomp
