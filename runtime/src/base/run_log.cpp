#include "base/run_log.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "base/program_paths.h"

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
int log_descriptor = -1;  // guarded by log_lock

// Set once, never freed, read without a lock by the panic hook.
std::atomic<const std::filesystem::path*> remembered_path{nullptr};

bool try_lock_log() { return !log_lock.test_and_set(std::memory_order_acquire); }
void unlock_log() { log_lock.clear(std::memory_order_release); }

// Writes every byte of the pieces; gives up at the first error.
void write_completely(int descriptor, iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t written = writev(descriptor, pieces, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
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
}

void remember_path(const std::filesystem::path& path) {
  if (remembered_path.load(std::memory_order_acquire) != nullptr) return;
  const auto* copy = new std::filesystem::path(path);
  const std::filesystem::path* expected = nullptr;
  if (!remembered_path.compare_exchange_strong(expected, copy, std::memory_order_acq_rel)) delete copy;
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

std::optional<RunLogFile> run_log_open_file(const std::filesystem::path& folder) {
  const std::string stem = log_name_stem();
  const auto path = folder / (stem + ".log");
  std::error_code error;
  if (std::filesystem::is_regular_file(path, error)) {
    std::filesystem::rename(path, folder / (stem + "-previous.log"), error);  // a failed move reuses the old log
  }
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return std::nullopt;
  return RunLogFile{path, descriptor};
}

void open_run_log(std::string_view title, std::string_view version,
                  const std::optional<std::filesystem::path>& base_folder,
                  const std::function<std::optional<std::filesystem::path>()>& fallback_folder) {
  std::optional<RunLogFile> opened;
  if (base_folder) opened = run_log_open_file(*base_folder);
  if (!opened && fallback_folder) {
    if (const auto folder = fallback_folder()) opened = run_log_open_file(*folder);
  }
  if (opened) {
    remember_path(opened->path);
    // Start-up is the only caller; waiting here for a writer is harmless.
    while (!try_lock_log()) std::this_thread::yield();
    if (log_descriptor >= 0) close(log_descriptor);
    log_descriptor = opened->descriptor;
    unlock_log();
  }
  write_run_log_line(run_log_header(title, version));
}

void write_run_log_line(std::string_view text) {
  if (!try_lock_log()) return;
  if (log_descriptor >= 0) {
    char line_feed = '\n';
    iovec pieces[2] = {{const_cast<char*>(text.data()), text.size()}, {&line_feed, 1}};
    write_completely(log_descriptor, pieces, 2);
  }
  unlock_log();
}

std::optional<std::filesystem::path> run_log_path() {
  if (const auto* path = remembered_path.load(std::memory_order_acquire)) return *path;
  return std::nullopt;
}

}  // namespace recomp
