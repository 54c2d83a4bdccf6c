/*
 * Asks the system afresh on each call and keeps no state of its own.
 */
#include "base/file_locks.h"

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace recomp {

bool is_file_at(int descriptor, const std::filesystem::path& path) {
  struct stat held {}, named {};
  // Device and inode together identify a file; a path that names nothing fails stat and gives
  // false.
  return fstat(descriptor, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

LockTry try_lock_file(int descriptor) {
  for (;;) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) return LockTry::taken;
    if (errno == EWOULDBLOCK) return LockTry::held_elsewhere;
    if (errno != EINTR) return LockTry::failed;
  }
}

}  // namespace recomp
