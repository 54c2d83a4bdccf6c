// The open host files behind guest file handles.
//
// A `HostFile` owns one file descriptor; the file position is the
// descriptor's own. Writes go straight to the descriptor with no buffer in
// between, so whatever the game wrote has reached the operating system when
// the call returns, even if the process ends right after.
//
// A file that replaces another (every create that empties or makes a file,
// see `open_guest_file`) is written beside its target, `<target>.replacing`,
// under a lock that says it is being written. Its close flushes it, renames
// it over the target and flushes the folder: the target is either the old
// file or the whole new one, and a write that failed or a process that ended
// before the close leaves the old one.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "cpu/types.h"

namespace recomp {

// Where a replacing file is written and what it replaces.
struct PendingReplacement {
  std::filesystem::path target;
  std::filesystem::path written;  // beside the target
  bool failed = false;            // a write failed: the target stays as it was
};

class HostFile {
 public:
  HostFile() = default;
  explicit HostFile(int descriptor) : descriptor_(descriptor) {}
  HostFile(int descriptor, PendingReplacement replacement)
      : descriptor_(descriptor), replacement_(std::move(replacement)) {}
  HostFile(HostFile&& other) noexcept
      : descriptor_(other.release()), replacement_(std::exchange(other.replacement_, std::nullopt)) {}
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();

  int descriptor() const { return descriptor_; }
  // Closes the file; a replacing file then takes its target's place unless a
  // write failed. False when a replacement did not happen.
  bool close();
  void note_write_failure() {
    if (replacement_) replacement_->failed = true;
  }
  // What the file replaces when it is closed; null for a plain file.
  const PendingReplacement* replacement() const { return replacement_ ? &*replacement_ : nullptr; }

 private:
  int release() {
    const int d = descriptor_;
    descriptor_ = -1;
    return d;
  }
  int descriptor_ = -1;
  std::optional<PendingReplacement> replacement_;
};

// The name a replacing file is written under, beside its target.
inline constexpr std::string_view replacement_suffix = ".replacing";
std::filesystem::path replacement_path(const std::filesystem::path& target);
// Whether a folder entry's name is one a replacing file is written under.
bool is_replacement_name(std::string_view name);

// Guest handle -> open host file. Removing an entry closes its file.
using FileTable = std::unordered_map<u32, HostFile>;

enum class SeekOrigin { start, current, end };

struct WriteOutcome {
  u64 written = 0;
  int error = 0;  // the host's errno of the failure, 0 when everything was written
};

// Writes every byte at the file position, repeating short and interrupted
// writes. A failure, or a write that takes nothing, ends it; the bytes written
// until then are counted.
WriteOutcome host_file_write(HostFile& file, std::span<const u8> bytes);
// The new position, or nothing when the host refuses (a position below 0).
std::optional<u64> host_file_seek(HostFile& file, SeekOrigin origin, i64 offset);
// The size from the file's metadata; 0 when the host can't tell.
u64 host_file_length(const HostFile& file);
// Cuts or extends the file (the extension reads as zeros); failures are ignored.
void host_file_set_length(HostFile& file, u64 length);

}  // namespace recomp
