/*
 * Answers two questions about a folder by trying: which disc image it holds, by opening each
 * candidate, and whether a file can be created there, by creating and deleting one.
 */
#include "disc_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include "disc_file_access.h"
#include "disc_image.h"

namespace recomp {

std::optional<std::filesystem::path> find_disc_image_in_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  std::vector<std::filesystem::path> kept;
  for (const std::filesystem::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) break;
    const std::filesystem::path& path = entries->path();
    // Only files named as images: the search never reads every file of a folder.
    if (has_disc_image_extension(path) && is_disc_image_path(path) && open_disc_image(path).image)
      kept.push_back(path);
  }
  // Directory order is unspecified, so sorting makes the choice repeatable. With a.ccd, b.cue and
  // c.cue the answer is b.cue, as the whole list is searched for "cue" before "ccd".
  std::sort(kept.begin(), kept.end());
  for (const char* preferred : {"cue", "ccd"}) {
    for (const std::filesystem::path& path : kept)
      if (lower_extension(path) == preferred) return path;
  }
  if (kept.size() == 1) return kept.front();
  return std::nullopt;
}

bool passes_write_test(const std::filesystem::path& folder) {
  const std::filesystem::path probe = folder / ".recomp-write-test";
  // The system would stop at an embedded NUL and create the probe under a shorter path.
  if (probe.native().find('\0') != std::string::npos) return false;
  int fd;
  do {
    fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

}  // namespace recomp
