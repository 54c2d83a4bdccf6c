// A small file layer for the data-file tests: named files in memory behind
// the platform routines each release uses to reach files. The DOS release
// opens through open_data_file_dos and reads, seeks and closes through
// interrupt 21h; the Windows release opens through open_data_file_win and
// uses the text module's file-block routines. Every platform call is a
// recording stub of the harness, so tests check the calls' order as well.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "guest_harness.h"
#include "layout/layout.h"

namespace kolv::testing {

using recomp::u64;
using recomp::testing::GuestHarness;

struct FakeFile {
  std::vector<u8> bytes;
  std::optional<u32> category;  // when set, the file opens only with this path category
};

class FakeFiles {
 public:
  // Registers the release's platform routines as stubs of `t`.
  FakeFiles(GuestHarness& t, bool dos);

  // Also registers the release's whole-file load, disk test and block read
  // of the data-file layer's platform.
  void serve_loaders();
  // DOS only: also the whole-file write, the close of the current data-file
  // handle and the folder check.
  void serve_writers();

  void add(const std::string& name, std::vector<u8> bytes, std::optional<u32> category = std::nullopt);
  void remove(const std::string& name) { files_.erase(name); }
  std::vector<u8>* find(const std::string& name);

  // Files open right now, and every open in order ("NAME@category").
  std::size_t open_count() const { return open_.size(); }
  const std::vector<std::string>& opens() const { return opens_; }
  // Whole-file loads ("NAME@category") and disk tests, in order.
  const std::vector<std::string>& loads() const { return loads_; }
  const std::vector<std::string>& disk_tests() const { return disk_tests_; }
  // Whole-file writes ("NAME@category"), in order.
  const std::vector<std::string>& writes() const { return writes_; }
  // Reads of each size, in order.
  const std::vector<u32>& read_sizes() const { return read_sizes_; }

  // The n-th read from now on (0 = the next) reports a failure: DOS with
  // carry set, Windows with no bytes.
  void fail_read(int n) { failing_read_ = n; }

  // The handle a successful open gives: DOS handles count from 5, Windows
  // streams are guest addresses.
  u32 first_handle() const { return dos_ ? 5 : stream_base; }
  static constexpr u32 stream_base = 0x30000000u;

 private:
  struct Open {
    std::string name;
    u64 position = 0;
  };
  u32 open(CpuState& c, u32 name_address, u32 category);
  // Reads up to `count` bytes to `buffer`; nullopt: the read failed.
  std::optional<u32> read(CpuState& c, u32 handle, u32 count, u32 buffer);
  std::optional<u64> seek(u32 handle, u8 origin, recomp::i64 offset);
  bool close(u32 handle);
  void serve_int21(CpuState& c);

  GuestHarness& t_;
  bool dos_;
  std::map<std::string, FakeFile> files_;
  std::map<u32, Open> open_;
  std::vector<std::string> opens_;
  std::vector<u32> read_sizes_;
  std::vector<std::string> loads_, disk_tests_, writes_;
  bool exists(CpuState& c, u32 name_address, u32 category);
  void load_whole(CpuState& c, u32 category, u32 name_address, u32 destination);
  u32 next_handle_;
  int failing_read_ = -1;
};

// The zero-terminated text at a guest address.
std::string guest_text(CpuState& c, u32 address);
// Writes `text` and a zero byte.
void put_text(CpuState& c, u32 address, const std::string& text);
void put_bytes(CpuState& c, u32 address, const std::vector<u8>& bytes);
std::vector<u8> guest_bytes(CpuState& c, u32 address, u32 size);

}  // namespace kolv::testing
