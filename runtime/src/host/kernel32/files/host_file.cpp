#include "host/kernel32/files/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>

#include "base/file_replace.h"

namespace recomp {

HostFile& HostFile::operator=(HostFile&& other) noexcept {
  if (this != &other) {
    close();
    descriptor_ = other.release();
    replacement_ = std::exchange(other.replacement_, std::nullopt);
  }
  return *this;
}

HostFile::~HostFile() { close(); }

std::filesystem::path replacement_path(const std::filesystem::path& target) {
  return std::filesystem::path(target.string() + std::string(replacement_suffix));
}

bool is_replacement_name(std::string_view name) {
  return name.size() > replacement_suffix.size() && name.ends_with(replacement_suffix);
}

bool HostFile::close() {
  bool done = true;
  if (descriptor_ >= 0) {
    // What a replacement renames must have reached the disk first.
    if (replacement_ && !replacement_->failed && ::fsync(descriptor_) != 0) replacement_->failed = true;
    if (::close(release()) != 0 && replacement_) replacement_->failed = true;
  }
  if (replacement_) {
    const PendingReplacement replacement = std::exchange(replacement_, std::nullopt).value();
    if (replacement.failed || ::rename(replacement.written.c_str(), replacement.target.c_str()) != 0) {
      ::unlink(replacement.written.c_str());
      done = false;
    } else {
      flush_folder(replacement.target.parent_path());
    }
  }
  return done;
}

WriteOutcome host_file_write(HostFile& file, std::span<const u8> bytes) {
  WriteOutcome outcome;
  while (outcome.written < bytes.size()) {
    const ssize_t n = ::write(file.descriptor(), bytes.data() + outcome.written, bytes.size() - outcome.written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      outcome.error = errno;
      break;
    }
    if (n == 0) {
      outcome.error = EIO;
      break;
    }
    outcome.written += static_cast<u64>(n);
  }
  if (outcome.error) file.note_write_failure();
  return outcome;
}

std::optional<u64> host_file_seek(HostFile& file, SeekOrigin origin, i64 offset) {
  const int whence = origin == SeekOrigin::start ? SEEK_SET : origin == SeekOrigin::current ? SEEK_CUR : SEEK_END;
  const off_t position = ::lseek(file.descriptor(), static_cast<off_t>(offset), whence);
  if (position < 0) return std::nullopt;
  return static_cast<u64>(position);
}

u64 host_file_length(const HostFile& file) {
  struct stat info;
  if (::fstat(file.descriptor(), &info) != 0 || info.st_size < 0) return 0;
  return static_cast<u64>(info.st_size);
}

void host_file_set_length(HostFile& file, u64 length) {
  if (length > static_cast<u64>(std::numeric_limits<off_t>::max())) return;
  while (::ftruncate(file.descriptor(), static_cast<off_t>(length)) != 0 && errno == EINTR) {
  }
}

}  // namespace recomp
