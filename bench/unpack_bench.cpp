// Unpacking a CD image of about 300 MB beside a plain reader that reads each
// file's whole extent with one pread and writes it out, and copying the same
// files as a folder against the system's "cp -r" of that folder (run from
// here, process start included). All work in one temporary folder, on
// /dev/shm when there is one, else in the system's temporary folder;
// wall-clock time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "disc_image.h"
#include "disc_listing.h"
#include "host/launcher/unpack.h"
#include "iso_writer.h"

namespace {

namespace fs = std::filesystem;
using recomp::u64;
using recomp::u8;

// Shaped like a game's disc: a few large files and many small ones in folders.
constexpr int large_files = 8;
constexpr std::size_t large_file_bytes = 25u << 20;
constexpr int folders = 10;
constexpr int small_files_per_folder = 40;
constexpr std::size_t small_file_bytes = 256u << 10;

std::vector<u8> file_bytes(std::size_t size, u64 seed) {
  std::vector<u8> bytes(size);
  u64 state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (std::size_t i = 0; i < size; i += 8) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    for (std::size_t k = 0; k < 8 && i + k < size; ++k) bytes[i + k] = static_cast<u8>(state >> (8 * k));
  }
  return bytes;
}

void write_file(const fs::path& path, const std::vector<u8>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The image and the same files as a folder, made once for all benchmarks and
// removed at exit.
struct Sample {
  fs::path folder;
  fs::path image;
  fs::path source;
  u64 total = 0;

  Sample() {
    const fs::path shm = "/dev/shm";
    std::error_code error;
    std::string pattern =
        ((fs::is_directory(shm, error) ? shm : fs::temp_directory_path()) / "kolv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
    image = folder / "kolv.iso";
    source = folder / "source";

    recomp::testing::IsoImageSpec spec;
    std::vector<recomp::testing::IsoEntry> data;
    for (int n = 0; n < large_files; ++n) {
      const std::string name = "MOVIE" + std::to_string(n) + ".JV";
      auto bytes = file_bytes(large_file_bytes, static_cast<u64>(n));
      write_file(source / "CUTS" / name, bytes);
      data.push_back(recomp::testing::iso_file(name + ";1", std::move(bytes)));
      total += large_file_bytes;
    }
    spec.root.push_back(recomp::testing::iso_directory("CUTS", std::move(data)));
    for (int f = 0; f < folders; ++f) {
      std::vector<recomp::testing::IsoEntry> files;
      const std::string folder_name = "DATA" + std::to_string(f);
      for (int n = 0; n < small_files_per_folder; ++n) {
        const std::string name = "F" + std::to_string(n) + ".DAT";
        auto bytes = file_bytes(small_file_bytes, static_cast<u64>(1000 + f * 100 + n));
        write_file(source / folder_name / name, bytes);
        files.push_back(recomp::testing::iso_file(name + ";1", std::move(bytes)));
        total += small_file_bytes;
      }
      spec.root.push_back(recomp::testing::iso_directory(folder_name, std::move(files)));
    }
    write_file(image, recomp::testing::write_iso_image(spec));
  }
  ~Sample() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

Sample& sample() {
  static Sample s;
  return s;
}

// Each run writes a new folder; removing the last one is not timed.
template <typename Operation>
void run_into_new_folders(benchmark::State& state, Operation operation) {
  Sample& s = sample();
  const fs::path target = s.folder / "target";
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(target);
    fs::remove_all(s.folder / "target.unpacking");
    fs::remove_all(s.folder / "target.copying");
    state.ResumeTiming();
    operation(s, target);
  }
  fs::remove_all(target);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * s.total));
}

void BM_UnpackDiscImage(benchmark::State& state) {
  run_into_new_folders(state, [&](Sample& s, const fs::path& target) {
    if (auto failure = recomp::unpack_disc_image(s.image, target, {}, {})) state.SkipWithError(failure->c_str());
  });
}
BENCHMARK(BM_UnpackDiscImage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The plain reader: the same listing, then per file one read of its whole
// extent (plain 2048-byte sectors lie in one stretch) into a buffer that is
// not cleared, and one write. Nothing is checked beyond what the calls say.
void BM_PlainExtentReader(benchmark::State& state) {
  run_into_new_folders(state, [&](Sample& s, const fs::path& target) {
    recomp::DiscImageOpening opening = recomp::open_disc_image(s.image);
    if (!opening.image) return state.SkipWithError(opening.error.c_str());
    for (const recomp::DiscFileEntry& entry : recomp::list_disc_files(*opening.image)) {
      const fs::path path = target / entry.path;
      fs::create_directories(path.parent_path());
      const std::unique_ptr<u8[]> bytes(new u8[entry.size]);
      const ssize_t got = ::pread(opening.image->fd, bytes.get(), entry.size, static_cast<off_t>(entry.extent * 2048));
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (got != static_cast<ssize_t>(entry.size) || fd < 0 ||
          ::write(fd, bytes.get(), entry.size) != static_cast<ssize_t>(entry.size))
        return state.SkipWithError("the plain reader failed");
      ::close(fd);
    }
  });
}
BENCHMARK(BM_PlainExtentReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CopyGameFolder(benchmark::State& state) {
  run_into_new_folders(state, [&](Sample& s, const fs::path& target) {
    if (auto failure = recomp::copy_game_folder(s.source, target, {}, {})) state.SkipWithError(failure->c_str());
  });
}
BENCHMARK(BM_CopyGameFolder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SystemCpRecursive(benchmark::State& state) {
  run_into_new_folders(state, [&](Sample& s, const fs::path& target) {
    const std::string command = "cp -r '" + s.source.string() + "' '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp -r failed");
  });
}
BENCHMARK(BM_SystemCpRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
