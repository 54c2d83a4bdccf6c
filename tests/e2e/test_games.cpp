// Writes the test program's game folders into the folder its argument names,
// for a person to start the test program on them by hand (see README.md):
// "windows", whose WINKOLV.EXE tours the Windows release's paths in its
// window, and "dos", whose DRAV.EXE tours the DOS machine, with the files
// that tour reads.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "test_program_executable.h"

namespace {

namespace fs = std::filesystem;

bool write(const fs::path& path, const std::vector<recomp::u8>& bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) std::fprintf(stderr, "can't write %s\n", path.string().c_str());
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  using namespace recomp::testing::test_program;
  const fs::path folder = argv[1];
  const std::string input = "from the test";
  const bool written = write(folder / "windows/Kolv/WINKOLV.EXE", windows_tour_executable()) &&
                       write(folder / "dos/DRAV.EXE", dos_tour_executable()) &&
                       write(folder / "dos/Kolv/MAIN.PAC", {}) &&
                       write(folder / "dos/data/Input.dat", {input.begin(), input.end()}) &&
                       write(folder / "dos/data/second.dat", {1, 2});
  if (!written) return 1;
  std::printf("%s: the Windows tour (Alt opens the menu, space draws with Glide, S plays a sound, Escape ends)\n"
              "%s: the DOS tour (the space bar goes on from each screen)\n",
              (folder / "windows").string().c_str(), (folder / "dos").string().c_str());
  return 0;
}
