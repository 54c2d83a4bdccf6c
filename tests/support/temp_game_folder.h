// A temporary game folder inside a folder of its own ("outer"), so a test
// can put files beside it and see whether anything reaches them; removed
// with everything in it at the end of the test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace recomp::testing {

class TempGameFolder {
 public:
  TempGameFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "k32-files-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("couldn't make a temporary folder");
    outer = pattern;
    game = outer / "game";
    std::filesystem::create_directory(game);
  }
  ~TempGameFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(outer, ignored);
  }
  TempGameFolder(const TempGameFolder&) = delete;
  TempGameFolder& operator=(const TempGameFolder&) = delete;

  std::filesystem::path outer;
  std::filesystem::path game;
};

inline void write_host_file(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string read_host_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace recomp::testing
