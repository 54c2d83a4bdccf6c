#include "base/run_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "base/file_locks.h"
#include "base/file_replace.h"
#include "base/program_paths.h"
#include "base/text.h"

namespace recomp {
namespace {

#if defined(__linux__)
constexpr const char* system_name = "linux";
#else
constexpr const char* system_name = "unknown";
#endif

#if defined(__x86_64__)
constexpr const char* architecture_name = "x86_64";
#elif defined(__aarch64__)
constexpr const char* architecture_name = "aarch64";
#else
constexpr const char* architecture_name = "unknown";
#endif

// The log lock is a flag taken without waiting: a thread never blocks on the
// log, and a failing thread that writes again from inside its own write can't
// deadlock (a mutex locked twice by one thread would be undefined).
std::atomic_flag log_lock = ATOMIC_FLAG_INIT;
int log_descriptor = -1;     // guarded by log_lock
std::string log_file_text;   // the open log's path, for the warning; guarded by log_lock
bool write_failure_said = false;  // guarded by log_lock

// Set at the first open and read without a lock by the panic hook; freed only
// by forget_run_log.
std::atomic<const std::filesystem::path*> remembered_path{nullptr};

bool try_lock_log() { return !log_lock.test_and_set(std::memory_order_acquire); }
void unlock_log() { log_lock.clear(std::memory_order_release); }

// Writes every byte of the pieces; gives up at the first error, whose errno
// it gives (0 when everything was written).
int write_completely(int descriptor, iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t written = writev(descriptor, pieces, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    auto left = static_cast<size_t>(written);
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return 0;
}

// Said once on standard error, by the thread whose line the file refused
// first (a full disk, the file-size limit): the log goes on being tried.
void say_write_failure(int error) {
  if (write_failure_said) return;
  write_failure_said = true;
  const std::string text = "warning: the run log can't be written to " + log_file_text + ": " +
                           std::generic_category().message(error) + ", so lines of this run are missing from it\n";
  write_whole(STDERR_FILENO, text);
}

void remember_path(const std::filesystem::path& path) {
  if (remembered_path.load(std::memory_order_acquire) != nullptr) return;
  const auto* copy = new std::filesystem::path(path);
  const std::filesystem::path* expected = nullptr;
  if (!remembered_path.compare_exchange_strong(expected, copy, std::memory_order_acq_rel)) delete copy;
}

// A copy of the program that can't have the usual log takes "<stem>-2.log",
// and so on up to this number.
constexpr int last_log_number = 99;

// How often a log name is tried again when another copy starting at the same
// instant takes it between two steps.
constexpr int claim_attempts = 8;

// A lock on the whole file, taken without waiting: whether another process
// holds it. A file system without such locks counts as one where nobody does.
bool held_by_another(int descriptor) { return try_lock_file(descriptor) == LockTry::held_elsewhere; }

// What one log name gave: a log for this run, the log of a copy that is
// running (it holds the lock of its log as long as it runs), or nothing
// usable in the folder.
struct Claim {
  enum Outcome { log, held, failed } outcome = failed;
  int descriptor = -1;
  int error = 0;  // what the failure was, when it failed
};

Claim failed_with(int error) { return Claim{Claim::failed, -1, error}; }

// One try at the log's name. The lock of the file at the path, once this
// copy holds it, tells that no running copy writes there: an empty file is
// taken as it is; an earlier run's log is moved to the previous log's name
// (or, when that fails, cut and reused) and a new file made in its place.
// Nothing is ever moved or cut while another copy holds the lock.
std::optional<Claim> try_claim_log(const std::filesystem::path& path, const std::filesystem::path& previous) {
  bool writable = true;
  int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0 && errno == EACCES) {
    // Another user's log: its lock can still be asked, and the file moved aside.
    writable = false;
    descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  }
  if (descriptor < 0) return failed_with(errno);
  if (held_by_another(descriptor)) {
    close(descriptor);
    return Claim{Claim::held};
  }
  if (!is_file_at(descriptor, path)) {  // moved aside by another copy meanwhile
    close(descriptor);
    return std::nullopt;
  }
  struct stat info {};
  if (writable && fstat(descriptor, &info) == 0 && info.st_size == 0) return Claim{Claim::log, descriptor};
  if (rename(path.c_str(), previous.c_str()) != 0) {
    const int refused = writable ? 0 : EACCES;
    if (writable && ftruncate(descriptor, 0) == 0) return Claim{Claim::log, descriptor};
    const int error = refused != 0 ? refused : errno;
    close(descriptor);
    return failed_with(error);
  }
  const int fresh = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  const int made = fresh < 0 ? errno : 0;
  const bool taken = fresh >= 0 && held_by_another(fresh);
  close(descriptor);  // the previous log's lock
  if (fresh >= 0 && !taken) return Claim{Claim::log, fresh};
  if (taken) close(fresh);  // another copy took the new file first
  else if (made != EEXIST) return failed_with(made);
  return std::nullopt;
}

Claim claim_log(const std::filesystem::path& path, const std::filesystem::path& previous) {
  for (int attempt = 0; attempt < claim_attempts; ++attempt)
    if (auto claim = try_claim_log(path, previous)) return *claim;
  return Claim{Claim::held};  // taken each time by copies starting at the same instant
}

// The usual log of the folder, when a running copy holds it.
std::optional<std::filesystem::path> held_log_in(const std::filesystem::path& folder) {
  const auto path = folder / (log_name_stem() + ".log");
  const int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0) return std::nullopt;
  const bool held = held_by_another(descriptor);
  close(descriptor);
  if (held) return path;
  return std::nullopt;
}

}  // namespace

std::string run_log_header(std::string_view title, std::string_view version) {
  std::string header(title);
  header += ' ';
  header += version;
  header += ", on ";
  header += system_name;
  header += ' ';
  header += architecture_name;
  return header;
}

std::optional<RunLogFile> run_log_open_file(const std::filesystem::path& folder, int* refused_with) {
  const std::string stem = log_name_stem();
  if (refused_with) *refused_with = 0;
  std::optional<std::filesystem::path> held;
  for (int number = 1; number <= last_log_number; ++number) {
    const std::string name = number == 1 ? stem : stem + "-" + std::to_string(number);
    const auto path = folder / (name + ".log");
    const Claim claim = claim_log(path, folder / (name + "-previous.log"));
    if (claim.outcome == Claim::held) {
      if (!held) held = path;
      continue;
    }
    if (claim.outcome == Claim::failed) {
      if (refused_with) *refused_with = claim.error;
      return std::nullopt;
    }
    return RunLogFile{path, claim.descriptor, held};
  }
  return std::nullopt;
}

// A folder that only refuses to be written (read-only, missing, another
// user's) is the usual reason for a log elsewhere, as for an installed
// program; anything else in the way is worth a word.
bool refused_quietly(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
}

RunLogNotices open_run_log(std::string_view title, std::string_view version,
                           const std::optional<std::filesystem::path>& base_folder,
                           const std::function<std::optional<std::filesystem::path>()>& fallback_folder) {
  std::optional<RunLogFile> opened;
  std::optional<std::filesystem::path> held;
  int refused = 0;
  if (base_folder) {
    opened = run_log_open_file(*base_folder, &refused);
    if (opened) held = opened->held_by_another_copy;
    else held = held_log_in(*base_folder);
  }
  if (!opened && fallback_folder) {
    if (const auto folder = fallback_folder()) opened = run_log_open_file(*folder);
  }
  if (!held && opened) held = opened->held_by_another_copy;
  RunLogNotices notices;
  if (held) {
    notices.another_copy = "Another copy of " + std::string(title) + " is running and writing its log to " +
                           path_text(*held) + ", so " +
                           (opened ? "this copy's log is " + path_text(opened->path) : std::string("this copy keeps no log"));
  } else if (base_folder && opened && refused != 0 && !refused_quietly(refused)) {
    notices.moved = "the run log can't be written to " + path_text(*base_folder / (log_name_stem() + ".log")) + ": " +
                    std::generic_category().message(refused) + ", so this run's log is " + path_text(opened->path);
  }
  if (opened) {
    remember_path(opened->path);
    // Start-up is the only caller; waiting here for a writer is harmless.
    while (!try_lock_log()) std::this_thread::yield();
    if (log_descriptor >= 0) close(log_descriptor);
    log_descriptor = opened->descriptor;
    log_file_text = path_text(opened->path);
    write_failure_said = false;
    unlock_log();
  }
  write_run_log_line(run_log_header(title, version));
  return notices;
}

void write_run_log_line(std::string_view text) {
  if (!try_lock_log()) return;
  if (log_descriptor >= 0) {
    char line_feed = '\n';
    iovec pieces[2] = {{const_cast<char*>(text.data()), text.size()}, {&line_feed, 1}};
    if (const int error = write_completely(log_descriptor, pieces, 2)) say_write_failure(error);
  }
  unlock_log();
}

std::optional<std::filesystem::path> run_log_path() {
  if (const auto* path = remembered_path.load(std::memory_order_acquire)) return *path;
  return std::nullopt;
}

void forget_run_log() {
  while (!try_lock_log()) std::this_thread::yield();
  if (log_descriptor >= 0) close(log_descriptor);
  log_descriptor = -1;
  log_file_text.clear();
  write_failure_said = false;
  unlock_log();
  delete remembered_path.exchange(nullptr, std::memory_order_acq_rel);
}

}  // namespace recomp
