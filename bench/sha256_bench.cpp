// SHA-256 over a 64 MiB buffer through libcrypto, beside the system's
// sha256sum on the same bytes (written to a temporary file and hashed by the
// command in the same run). Counters: "MB/s" ours, "sha256sum_MB/s" the
// command's (best of three runs, process start and file reading included),
// "sha_ni" whether /proc/cpuinfo lists the SHA extensions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "host/launcher/sha256.h"

namespace recomp {
namespace {

constexpr std::size_t buffer_size = std::size_t{64} << 20;

const std::vector<u8>& buffer() {
  static const std::vector<u8> data = [] {
    std::vector<u8> bytes(buffer_size);
    std::mt19937_64 rng(42);
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
      const u64 value = rng();
      for (int k = 0; k < 8; ++k) bytes[i + k] = static_cast<u8>(value >> (8 * k));
    }
    return bytes;
  }();
  return data;
}

std::string hex(const Sha256Digest& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (u8 byte : digest) text += digits[byte >> 4], text += digits[byte & 15];
  return text;
}

bool cpuinfo_lists_sha_ni() {
  std::ifstream in("/proc/cpuinfo");
  std::string word;
  while (in >> word)
    if (word == "sha_ni") return true;
  return false;
}

// The buffer in a temporary file for the command; removed at exit.
struct BufferFile {
  std::filesystem::path path;
  BufferFile() {
    path = std::filesystem::temp_directory_path() / ("kolv-sha256-bench-" + std::to_string(::getpid()));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(buffer().data()), static_cast<std::streamsize>(buffer().size()));
  }
  ~BufferFile() {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
};

// sha256sum's throughput on the buffer, or a negative number with `error` set.
double sha256sum_megabytes_per_second(std::string& error) {
  static const BufferFile file;
  const std::string expected = hex(sha256_digest(buffer()));
  const std::string command = "sha256sum '" + file.path.string() + "'";
  double best = 0;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return error = "couldn't start sha256sum", -1;
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = ::pclose(pipe);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!read || status != 0) return error = "sha256sum failed", -1;
    if (std::string(line).substr(0, 64) != expected) return error = "sha256sum gave another digest", -1;
    const double rate = static_cast<double>(buffer_size) / 1e6 / seconds;
    if (rate > best) best = rate;
  }
  return best;
}

// Our rate from the loop's own wall time, so both rates read as plain numbers.
void report(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["MB/s"] = static_cast<double>(state.iterations()) * buffer_size / 1e6 / seconds;
  state.counters["sha_ni"] = cpuinfo_lists_sha_ni() ? 1 : 0;
  std::string error;
  const double command_rate = sha256sum_megabytes_per_second(error);
  if (command_rate < 0) {
    state.SkipWithError(error.c_str());
    return;
  }
  state.counters["sha256sum_MB/s"] = command_rate;
}

void BM_Sha256Digest(benchmark::State& state) {
  const std::vector<u8>& data = buffer();
  state.SetLabel("libcrypto");
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(sha256_digest(data));
  report(state, start);
}
BENCHMARK(BM_Sha256Digest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace recomp
