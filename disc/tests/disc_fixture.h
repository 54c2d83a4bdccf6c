// A fresh folder for each test, removed with everything in it afterwards, and
// the sample disc the tests read in its several forms.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "iso_writer.h"

namespace recomp::testing {

struct TemporaryFolder {
  std::filesystem::path path;
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kolv-disc-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path / name; }
};

// A small disc with the shapes the readers meet: versions, a trailing dot, a
// nested folder, a file over several sectors and an empty one.
inline IsoImageSpec sample_disc() {
  std::vector<u8> big(5000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<u8>(i * 7 + 3);
  IsoImageSpec spec;
  spec.root = {
      iso_file("README.TXT;1", "Read me first.\n"),
      iso_directory("DATA", {iso_file("MAP.DAT;1", big), iso_directory("SUB", {iso_file("EMPTY.;1", "")})}),
      iso_file("SETUP.EXE;1", "MZ"),
  };
  return spec;
}

}  // namespace recomp::testing
