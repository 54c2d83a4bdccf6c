// A folder of the fuzz target's own under the system's temporary folder
// (TMPDIR): made once, emptied after each input, removed at exit. It owns its
// path, and nothing but that folder and what lies in it is ever removed.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace recomp::fuzzing {

class FuzzFolder {
 public:
  explicit FuzzFolder(const char* name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~FuzzFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  FuzzFolder(const FuzzFolder&) = delete;
  FuzzFolder& operator=(const FuzzFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Removes everything in the folder, never the folder itself.
  void empty() const {
    std::error_code error;
    for (std::filesystem::directory_iterator it(path_, error), end; !error && it != end; it.increment(error)) {
      std::error_code ignored;
      std::filesystem::remove_all(it->path(), ignored);
    }
  }

 private:
  std::filesystem::path path_;
};

}  // namespace recomp::fuzzing
