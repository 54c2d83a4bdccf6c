/*
 * Replaces a file through a chain of POSIX calls, each step run only while no earlier one has
 * failed, and hands back the first errno.
 */
#include "base/file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace recomp {

int write_whole(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(descriptor, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    // A write may take only part: of 10 bytes with 4 written, the next turn sends the last 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

void flush_folder(const std::filesystem::path& folder) {
  int descriptor;
  // A bare file name has an empty parent path, which stands for the current folder.
  do descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

int replace_file(const std::filesystem::path& path, const std::filesystem::path& beside, std::string_view bytes) {
  int descriptor;
  do descriptor = ::open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return errno;
  int error = write_whole(descriptor, bytes);
  // On disk before the rename, so the name never points at a file still being written.
  if (error == 0 && ::fsync(descriptor) != 0) error = errno;
  // Closes even after a failure, but keeps the earlier error over its own.
  if (::close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(beside.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(beside.c_str());
    return error;
  }
  flush_folder(path.parent_path());
  return 0;
}

}  // namespace recomp
