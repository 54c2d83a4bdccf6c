#include "host/launcher/unpack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <thread>
#include <utility>

#include "disc_file_access.h"
#include "disc_image.h"
#include "disc_listing.h"
#include "base/file_locks.h"
#include "base/stop_request.h"
#include "base/text.h"

namespace recomp {
namespace {

namespace fs = std::filesystem;

constexpr int max_listing_depth = 16;
constexpr u64 disc_sector_bytes = 2048;  // a logical sector's user bytes
static_assert(unpack_chunk_bytes % disc_sector_bytes == 0, "a chunk of the image is whole sectors");

std::error_code last_error() { return {errno, std::system_category()}; }

// The part of `path` below `base`, compared component by component; nothing
// when `path` doesn't lie strictly below `base` or steps back up with "..".
std::optional<fs::path> path_below(const fs::path& base, const fs::path& path) {
  auto at = path.begin();
  for (const fs::path& component : base) {
    if (component.empty()) continue;  // a trailing separator
    if (at == path.end() || *at != component) return std::nullopt;
    ++at;
  }
  fs::path rest;
  for (; at != path.end(); ++at) {
    if (at->empty() || *at == ".") continue;
    if (*at == ".." || *at == "/") return std::nullopt;
    rest /= *at;
  }
  if (rest.empty()) return std::nullopt;
  return rest;
}

// Removes what an earlier, interrupted run left and makes the staging folder
// afresh, so everything below it is this run's own (nothing left there could
// lead a write elsewhere).
std::error_code make_fresh_folder(const fs::path& folder) {
  std::error_code error;
  fs::remove_all(folder, error);  // usually there is nothing to remove
  if (folder.has_parent_path()) {
    fs::create_directories(folder.parent_path(), error);
    if (error) return error;
  }
  if (::mkdir(folder.c_str(), 0777) != 0) return last_error();
  return {};
}

std::error_code write_all(int fd, const u8* data, std::size_t count) {
  while (count > 0) {
    const ssize_t wrote = ::write(fd, data, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) return last_error();
    data += wrote;
    count -= static_cast<std::size_t>(wrote);
  }
  return {};
}

// Creates the file (replacing one of that name; a link there is not
// followed) with `mode` before the process's mask.
int create_file(const fs::path& path, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Why a file's copying ended early: its reading, its writing, or a cancel.
enum class Fault { reading, writing, cancelled };

// Asked between two chunks of a file, with the file's bytes written so far:
// reports them and tells whether the work is to stop.
using BetweenChunks = std::function<bool(u64 file_done)>;

// Why a file couldn't be unpacked: the image's reading (its text) or the
// file's writing (the system's).
struct UnpackFailure {
  Fault fault = Fault::reading;
  std::string text;
};

// Writes one file of the image through `buffer` (unpack_chunk_bytes), a
// chunk at a time. The file is made only once its whole range is known to
// lie in the image; one left half written by a failure or a cancel is
// removed.
std::optional<UnpackFailure> unpack_file(const DiscImage& image, const DiscFileEntry& entry, const fs::path& path,
                                         u8* buffer, const BetweenChunks& between_chunks) {
  if (std::string error = disc_range_error(image, entry.extent, entry.size); !error.empty())
    return UnpackFailure{Fault::reading, std::move(error)};
  const int fd = create_file(path, 0666);
  if (fd < 0) return UnpackFailure{Fault::writing, last_error().message()};
  std::optional<UnpackFailure> failure;
  for (u64 done = 0; done < entry.size && !failure;) {
    if (done > 0 && between_chunks(done)) {
      failure = UnpackFailure{Fault::cancelled, {}};
      break;
    }
    const u64 chunk = std::min<u64>(unpack_chunk_bytes, entry.size - done);
    if (std::string error = read_disc_bytes_into(image, entry.extent + done / disc_sector_bytes, chunk, buffer);
        !error.empty())
      failure = UnpackFailure{Fault::reading, std::move(error)};
    else if (std::error_code error = write_all(fd, buffer, chunk))
      failure = UnpackFailure{Fault::writing, error.message()};
    done += chunk;
  }
  if (::close(fd) != 0 && !failure) failure = UnpackFailure{Fault::writing, last_error().message()};
  if (failure) ::unlink(path.c_str());
  return failure;
}

// Copies one file's bytes and permission bits, adding write permission for
// everyone. Reading failures name the source; writing failures give the
// system's error for the caller to word. `size` is the listed one: chunks
// short of it are followed by `between_chunks`.
struct FileCopyFailure {
  Fault fault = Fault::reading;
  std::error_code error;
};

std::optional<FileCopyFailure> copy_file_contents(const fs::path& from, const fs::path& to, u64 size,
                                                  std::vector<u8>& buffer, const BetweenChunks& between_chunks) {
  DiscFileHandle source = open_disc_file(from, false);
  if (!source.is_open()) {
    const int error = source.wrong_type ? EINVAL : source.error;
    return FileCopyFailure{Fault::reading, {error, std::system_category()}};
  }
  struct stat info {};
  if (::fstat(source.fd, &info) != 0) return FileCopyFailure{Fault::reading, last_error()};
  const int target = create_file(to, 0666);
  if (target < 0) return FileCopyFailure{Fault::writing, last_error()};
  std::optional<FileCopyFailure> failure;
  for (u64 done = 0;;) {
    if (done > 0 && done < size && between_chunks(done)) {
      failure = FileCopyFailure{Fault::cancelled, {}};
      break;
    }
    const ssize_t got = ::read(source.fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failure = FileCopyFailure{Fault::reading, last_error()};
      break;
    }
    if (got == 0) break;
    if (std::error_code error = write_all(target, buffer.data(), static_cast<std::size_t>(got))) {
      failure = FileCopyFailure{Fault::writing, error};
      break;
    }
    done += static_cast<u64>(got);
  }
  // The game overwrites some of its files, and a CD's are read-only. Special
  // bits (set-user-ID and the like) are not carried over.
  (void)::fchmod(target, (info.st_mode & 0777) | 0222);
  if (::close(target) != 0 && !failure) failure = FileCopyFailure{Fault::writing, last_error()};
  return failure;
}

using DirectoryKey = std::pair<dev_t, ino_t>;

struct ListingWalk {
  fs::path root;                           // canonical
  std::set<DirectoryKey> reached_by_link;  // folders already listed through a link
  std::vector<DirectoryKey> ancestors;     // the folders being listed, outermost first
};

bool is_within(const fs::path& root, const fs::path& path) { return path == root || path_below(root, path); }

std::optional<FolderListingError> walk_folder(ListingWalk& walk, const fs::path& folder, int depth,
                                              std::vector<FolderFile>& list) {
  std::error_code error;
  fs::directory_iterator entries(folder, error);
  if (error) return FolderListingError{folder, error};
  for (const fs::directory_iterator end; entries != end; entries.increment(error)) {
    if (error) return FolderListingError{folder, error};
    const fs::path& path = entries->path();
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0) return FolderListingError{path, last_error()};
    const bool link = S_ISLNK(own.st_mode);
    if (link) {
      const fs::path target = fs::canonical(path, error);
      if (error) return FolderListingError{path, error};
      if (!is_within(walk.root, target)) continue;  // never read what lies outside the folder
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return FolderListingError{path, last_error()};
    if (S_ISREG(info.st_mode)) {
      list.push_back({path, static_cast<u64>(info.st_size)});
      continue;
    }
    if (!S_ISDIR(info.st_mode) || depth >= max_listing_depth) continue;
    const DirectoryKey key{info.st_dev, info.st_ino};
    if (std::find(walk.ancestors.begin(), walk.ancestors.end(), key) != walk.ancestors.end()) continue;
    if (link && !walk.reached_by_link.insert(key).second) continue;
    walk.ancestors.push_back(key);
    auto failure = walk_folder(walk, path, depth + 1, list);
    walk.ancestors.pop_back();
    if (failure) return failure;
  }
  return std::nullopt;
}

// The bytes that the listed files claim more than once: each file's extent
// counted once where several overlap. A disc may link a few files to the same
// bytes; a damaged or hostile one that makes thousands of files share one
// extent would write far more than it holds.
u64 shared_bytes(const std::vector<DiscFileEntry>& listing) {
  std::vector<std::pair<u64, u64>> ranges;  // first byte, end
  ranges.reserve(listing.size());
  u64 total = 0;
  for (const DiscFileEntry& entry : listing) {
    if (entry.size == 0) continue;
    const u64 first = entry.extent * disc_sector_bytes;  // below 2^43: no overflow
    ranges.emplace_back(first, first + entry.size);
    total += entry.size;
  }
  std::sort(ranges.begin(), ranges.end());
  u64 covered = 0, end = 0;
  for (const auto& [first, last] : ranges) {
    if (last <= end) continue;
    covered += last - std::max(first, end);
    end = last;
  }
  return total - covered;
}

void report(const UnpackProgress& progress, u64 done, u64 total) {
  if (progress.report) progress.report(done, total);
}

// A stop by signal cancels the work as the player's cancel does.
bool cancelled(const UnpackProgress& progress) {
  return requested_stop_signal() != 0 || (progress.cancelled && progress.cancelled());
}

struct StopHold {
  StopHold() { begin_stop_hold(); }
  ~StopHold() { end_stop_hold(); }
  StopHold(const StopHold&) = delete;
  StopHold& operator=(const StopHold&) = delete;
};

// Runs the work with a stop by signal held off: a stop asked for meanwhile
// cancels it, and once the work has removed its staging folder the program
// ends as that stop means.
template <typename Work>
std::optional<std::string> holding_stop_off(const Work& work) {
  std::optional<std::string> result;
  {
    const StopHold hold;
    if (requested_stop_signal() == 0) result = work();
  }
  if (const int signal = requested_stop_signal()) end_for_stop(signal);
  return result;
}

// How often a copy that waits for another looks again whether the lock is
// free, and asks whether to cancel the wait.
constexpr auto preparation_wait_step = std::chrono::milliseconds(20);

// The lock of one target's making, held while the object lives. The file is
// removed before the lock is let go: a copy that opened it meanwhile then
// gets its lock on a file that is no longer there, sees so, and opens the
// file anew.
class PreparationLock {
 public:
  PreparationLock() = default;
  ~PreparationLock() {
    if (fd_ < 0) return;
    ::unlink(path_.c_str());
    ::close(fd_);
  }
  PreparationLock(const PreparationLock&) = delete;
  PreparationLock& operator=(const PreparationLock&) = delete;

  // Takes the lock of the target's making, waiting while another copy of the
  // program holds it. Nothing once it is held; else the text of a cancelled
  // wait, or `failed` with the lock file's fault when it can't be made or locked.
  std::optional<std::string> take(const fs::path& target, const UnpackProgress& progress, const std::string& failed);

 private:
  fs::path path_;
  int fd_ = -1;
};

// Why the lock file can't be made or locked (`step`), naming it: something
// other than a file in its place (a folder, a link) is in the way; else the
// system's reason.
std::string lock_file_failure(const fs::path& path, const char* step, std::error_code reason) {
  std::string text = "its lock file " + path_text(path) + " can't be " + step + ": ";
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return text + reason.message();
  const char* what = S_ISDIR(info.st_mode) ? "a folder" : S_ISLNK(info.st_mode) ? "a link" : "something else";
  return text + what + " is in its place. Move or delete it.";
}

std::optional<std::string> PreparationLock::take(const fs::path& target, const UnpackProgress& progress,
                                                 const std::string& failed) {
  const fs::path path = preparation_lock_path(target);
  std::error_code error;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), error);
    if (error) return failed + error.message();
  }
  bool waited = false;
  for (;;) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return failed + lock_file_failure(path, "made", last_error());
    for (LockTry lock = try_lock_file(fd); lock != LockTry::taken; lock = try_lock_file(fd)) {
      if (lock == LockTry::failed) {
        const std::error_code reason = last_error();
        ::close(fd);
        return failed + lock_file_failure(path, "locked", reason);
      }
      if (!waited && progress.waiting) progress.waiting(target, true);
      waited = true;
      if (cancelled(progress)) {
        ::close(fd);
        return std::string(waiting_stopped_text);
      }
      std::this_thread::sleep_for(preparation_wait_step);
    }
    if (is_file_at(fd, path)) {
      path_ = path;
      fd_ = fd;
      break;
    }
    ::close(fd);  // the copy waited for let go and removed the file
  }
  if (waited && progress.waiting) progress.waiting(target, false);
  return std::nullopt;
}

// Removes the staging folder when the work ends without reaching its target.
struct StagingCleanup {
  fs::path staging;
  bool keep = false;
  ~StagingCleanup() {
    if (keep) return;
    std::error_code ignored;
    fs::remove_all(staging, ignored);
  }
};

int open_folder(const fs::path& folder) {
  int fd;
  do {
    fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Flushes every file and folder below the folder, and the folder itself, to
// the disk: one flush of the file system that holds them (the files written,
// the finishing step's among them, all lie on it), cheaper than one per file
// and missing none. A file system that can't flush a folder on its own
// (EINVAL) has done so with the rest.
std::error_code flush_folder_tree(const fs::path& folder) {
  const FolderFlushCalls& calls = folder_flush_calls();
  const int fd = open_folder(folder);
  if (fd < 0) return last_error();
  std::error_code error;
  if (calls.flush_file_system(fd) != 0 || (calls.flush(fd) != 0 && errno != EINVAL)) error = last_error();
  ::close(fd);
  return error;
}

// Makes a rename into the folder holding `path` last. A failure costs only
// that (the next run finds the staging name and starts over), so it isn't
// reported.
void flush_folder_of(const fs::path& path) {
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error).lexically_normal();
  if (error) return;
  const int fd = open_folder((absolute.has_filename() ? absolute : absolute.parent_path()).parent_path());
  if (fd < 0) return;
  (void)folder_flush_calls().flush(fd);
  ::close(fd);
}

// The last steps of unpacking and copying alike: the finishing step on the
// staging folder, then the staging folder renamed to the target. A folder
// whose finishing step failed can never become the target, and what the step
// left in it (an archive's files, possibly large) is removed with it. Only a
// folder whose every byte is on the disk takes the target's name.
std::optional<std::string> finish_and_move(const fs::path& staging, const fs::path& target,
                                           const FinishingStep& finish, const std::string& failed) {
  if (finish) {
    if (auto message = finish(staging)) {
      std::error_code ignored;
      fs::remove_all(staging, ignored);
      return message;
    }
  }
  if (std::error_code error = flush_folder_tree(staging)) return failed + error.message();
  const FolderFlushCalls& calls = folder_flush_calls();
  if (calls.rename(staging.c_str(), target.c_str()) != 0) return failed + last_error().message();
  flush_folder_of(target);
  return std::nullopt;
}

std::optional<std::string> unpack_into_staging(const fs::path& image_path, const fs::path& target,
                                               const UnpackProgress& progress, const FinishingStep& finish,
                                               const AlreadyMade& already_made) {
  DiscImageOpening opening = open_disc_image(image_path);
  if (!opening.image) return opening.error;
  const DiscImage& image = *opening.image;
  const std::vector<DiscFileEntry> listing = list_disc_files(image);
  u64 total = 0;
  for (const DiscFileEntry& entry : listing) total += entry.size;

  const std::string failed = "The disc couldn't be unpacked into " + path_text(target) + ": ";
  if (shared_bytes(listing) > image.length) return failed + "its files share more bytes than the image holds";
  PreparationLock lock;
  if (auto message = lock.take(target, progress, failed)) return message;
  if (already_made && already_made(target)) return std::nullopt;
  if (progress.making) progress.making(target);
  const fs::path staging = staging_folder_path(target, "unpacking");
  StagingCleanup cleanup{staging};
  if (std::error_code error = make_fresh_folder(staging)) return failed + error.message();
  if (total > free_space_at(staging)) return failed + std::make_error_code(std::errc::no_space_on_device).message();

  // One buffer for every file, never cleared: each chunk is read whole over it.
  const std::unique_ptr<u8[]> buffer(new u8[unpack_chunk_bytes]);
  u64 done = 0;
  const BetweenChunks between_chunks = [&](u64 file_done) {
    report(progress, done + file_done, total);
    return cancelled(progress);
  };
  for (const DiscFileEntry& entry : listing) {
    if (cancelled(progress)) return std::string(unpacking_cancelled_text);
    if (!is_safe_relative_path(entry.path))
      return failed + "the disc names a file \"" + utf8_lossy(entry.path) + "\" that can't be written safely";
    const fs::path destination = staging / entry.path;
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) return failed + error.message();
    if (auto failure = unpack_file(image, entry, destination, buffer.get(), between_chunks)) {
      if (failure->fault == Fault::cancelled) return std::string(unpacking_cancelled_text);
      if (failure->fault == Fault::reading)
        return "The image ends early or can't be read at " + entry.path + ": " + failure->text;
      return failed + failure->text;
    }
    done += entry.size;
    report(progress, done, total);
  }

  if (cancelled(progress)) return std::string(unpacking_cancelled_text);
  auto failure = finish_and_move(staging, target, finish, failed);
  cleanup.keep = !failure;
  return failure;
}

std::optional<std::string> copy_into_staging(const fs::path& source, const fs::path& target,
                                             const UnpackProgress& progress, const FinishingStep& finish,
                                             const AlreadyMade& already_made) {
  std::vector<FolderFile> files;
  if (auto failure = list_folder_files(source, 0, files))
    return path_text(failure->path) + " can't be read: " + failure->error.message();
  u64 total = 0;
  for (const FolderFile& file : files) total += file.size;

  const std::string failed = "The game couldn't be copied into " + path_text(target) + ": ";
  PreparationLock lock;
  if (auto message = lock.take(target, progress, failed)) return message;
  if (already_made && already_made(target)) return std::nullopt;
  if (progress.making) progress.making(target);
  const fs::path staging = staging_folder_path(target, "copying");
  StagingCleanup cleanup{staging};
  if (std::error_code error = make_fresh_folder(staging)) return failed + error.message();
  if (total > free_space_at(staging)) return failed + std::make_error_code(std::errc::no_space_on_device).message();

  std::vector<u8> buffer(unpack_chunk_bytes);
  u64 done = 0;
  const BetweenChunks between_chunks = [&](u64 file_done) {
    report(progress, done + file_done, total);
    return cancelled(progress);
  };
  for (const FolderFile& file : files) {
    if (cancelled(progress)) return std::string(copying_cancelled_text);
    // Only what lies below the source is joined onto the staging folder: an
    // absolute path would replace it.
    const std::optional<fs::path> relative = path_below(source, file.path);
    if (!relative) return failed + path_text(file.path) + " isn't inside " + path_text(source);
    const fs::path destination = staging / *relative;
    std::error_code error;
    fs::create_directories(destination.parent_path(), error);
    if (error) return failed + error.message();
    if (auto failure = copy_file_contents(file.path, destination, file.size, buffer, between_chunks)) {
      if (failure->fault == Fault::cancelled) return std::string(copying_cancelled_text);
      if (failure->fault == Fault::reading) return path_text(file.path) + " can't be read: " + failure->error.message();
      return failed + failure->error.message();
    }
    done += file.size;
    report(progress, done, total);
  }

  if (cancelled(progress)) return std::string(copying_cancelled_text);
  auto failure = finish_and_move(staging, target, finish, failed);
  cleanup.keep = !failure;
  return failure;
}

}  // namespace

FolderFlushCalls system_folder_flush_calls() { return {::syncfs, ::fsync, ::rename}; }

FolderFlushCalls& folder_flush_calls() {
  static FolderFlushCalls calls = system_folder_flush_calls();
  return calls;
}

fs::path staging_folder_path(const fs::path& target, std::string_view word) {
  fs::path staging = target.has_filename() ? target : target.parent_path();
  // A target already named like its staging folder keeps its name apart.
  if (staging.extension() == "." + std::string(word)) return staging += "." + std::string(word);
  return staging.replace_extension(word);
}

fs::path preparation_lock_path(const fs::path& target) { return staging_folder_path(target, "lock"); }

bool preparation_lock_held(const fs::path& target) {
  const fs::path path = preparation_lock_path(target);
  // Never made here: a file that isn't there is held by nobody.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  // A lock taken here is let go at once, by the close.
  const bool held = try_lock_file(fd) == LockTry::held_elsewhere;
  ::close(fd);
  return held;
}

bool is_safe_relative_path(std::string_view path) {
  if (path.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = path.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    for (const char c : component)
      if (c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    if (end == path.size()) return true;
    start = end + 1;
  }
}

std::optional<std::string> unpack_disc_image(const fs::path& image, const fs::path& target,
                                             const UnpackProgress& progress, const FinishingStep& finish,
                                             const AlreadyMade& already_made) {
  return holding_stop_off([&] { return unpack_into_staging(image, target, progress, finish, already_made); });
}

std::optional<std::string> copy_game_folder(const fs::path& source, const fs::path& target,
                                            const UnpackProgress& progress, const FinishingStep& finish,
                                            const AlreadyMade& already_made) {
  return holding_stop_off([&] { return copy_into_staging(source, target, progress, finish, already_made); });
}

std::optional<FolderListingError> list_folder_files(const fs::path& folder, int depth, std::vector<FolderFile>& list) {
  ListingWalk walk;
  std::error_code error;
  walk.root = fs::canonical(folder, error);
  if (error) return FolderListingError{folder, error};
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return FolderListingError{folder, last_error()};
  walk.ancestors.push_back({info.st_dev, info.st_ino});
  return walk_folder(walk, folder, depth, list);
}

}  // namespace recomp
