// A file locked the way another running copy of the program holds its run
// log or the lock of a game folder it is making; let go by closing, as a
// copy that ends or crashes does.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace recomp::testing {

struct HeldLock {
  int fd = -1;
  explicit HeldLock(const std::filesystem::path& path) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  }
  void let_go() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  ~HeldLock() { let_go(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
};

}  // namespace recomp::testing
