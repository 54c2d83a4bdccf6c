// Turning a CD image or a read-only folder into an ordinary writable game
// folder: the image is unpacked file by file from its ISO 9660 file system,
// the folder copied. Both build the new folder under a staging name beside the
// target ("<target>.unpacking", "<target>.copying"), a chunk of a file at a
// time, reporting progress by bytes as they go; they run a finishing step on
// the complete staging folder, and only then rename it to the target, so a
// half-made folder never carries the target's name. A run that fails or is
// cancelled removes its staging folder, so nothing half made is left behind.
//
// Only one copy of the program makes a target at a time: two copies started
// at once on the same disc would otherwise share one staging folder. The work
// first takes the target's lock, an advisory lock on the file
// "<target>.lock" beside it (`preparation_lock_path`), and while another copy
// holds it, waits for that copy, telling the caller and asking it whether to
// stop waiting. Once the lock is held it asks the caller whether the target
// is already made (the other copy finished it), and then does nothing. The
// file is removed when the lock is let go.
//
// Before the rename the staging folder's files are flushed, with one flush of
// the file system that holds them, and the staging folder itself; after it,
// the folder that holds the target. A power cut then leaves either the
// staging name (removed by the next run) or the target with every byte.
//
// A stop by SIGINT or SIGTERM (base/stop_request.h) cancels the work as the
// player's cancel does; once the staging folder is removed, the work ends the
// program as that stop means, instead of returning.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cpu/types.h"

namespace recomp {

// The most bytes of a file read and written at once (whole sectors of a disc):
// small enough that the progress moves and a cancel takes hold within a large
// file, large enough that the calls cost nothing next to the copying.
inline constexpr std::size_t unpack_chunk_bytes = std::size_t{1} << 20;

// What the work reports to and asks, all optional: `report` after each
// chunk written (once for an empty file) with (bytes done, bytes in all);
// `cancelled` before each file, before each later chunk of a file and before
// the finishing step, a true answer ending the work with
// `unpacking_cancelled_text` or `copying_cancelled_text`, and while the work
// waits for another copy of the program, a true answer ending the wait (and
// the work) with `waiting_stopped_text`; `waiting` with the target and true
// when another copy of the program is making the same target and the work
// begins to wait for it, and with false once the wait is over and the lock
// is this work's; `making` with the target once the lock is this work's and
// the target isn't made already, as the work begins to make it (never when
// the copy waited for made it).
struct UnpackProgress {
  std::function<void(u64 done, u64 total)> report{};
  std::function<bool()> cancelled{};
  std::function<void(const std::filesystem::path& target, bool waiting)> waiting{};
  std::function<void(const std::filesystem::path& target)> making{};
};

inline constexpr std::string_view unpacking_cancelled_text = "Unpacking cancelled";
inline constexpr std::string_view copying_cancelled_text = "Copying cancelled";
// Only this work's wait ended: the other copy's work goes on.
inline constexpr std::string_view waiting_stopped_text = "Stopped waiting; the other copy goes on preparing the game";
// Run once on the complete staging folder; nothing on success, else the text
// that ends the operation, and the staging folder is removed.
using FinishingStep = std::function<std::optional<std::string>(const std::filesystem::path& staging_folder)>;
// Asked once the target's lock is held: whether the target already holds
// what the work would make, made by another copy of the program meanwhile.
// Without it (or when it answers false) the work goes on, and a target that
// exists then makes the final rename fail.
using AlreadyMade = std::function<bool(const std::filesystem::path& target)>;

// The system calls that make a finished folder last, as the unpack and the
// copy use them: one flush of a file system, one of a file or folder, and the
// rename. A test puts recording ones in their place (and the system's back).
struct FolderFlushCalls {
  int (*flush_file_system)(int fd);
  int (*flush)(int fd);
  int (*rename)(const char* from, const char* to);
};
FolderFlushCalls& folder_flush_calls();
// The system's syncfs, fsync and rename.
FolderFlushCalls system_folder_flush_calls();

// One file of a folder tree to copy.
struct FolderFile {
  std::filesystem::path path;
  u64 size = 0;
};

// The target with its extension set to `word` ("game" gives "game.unpacking",
// "game.v2" gives "game.unpacking" too).
std::filesystem::path staging_folder_path(const std::filesystem::path& target, std::string_view word);

// The file whose lock guards the making of the target: "game" gives
// "game.lock". Targets that share a staging folder ("game", "game.v2") share
// it too.
std::filesystem::path preparation_lock_path(const std::filesystem::path& target);

// Whether another copy of the program holds the target's lock now, as it
// does while it makes the target.
bool preparation_lock_held(const std::filesystem::path& target);

// Whether a path read from a disc or an archive may be joined onto a folder:
// "/" between components, none empty, ".", ".." or holding "\", NUL or
// another control byte.
bool is_safe_relative_path(std::string_view path);

// Unpacks every file of the image into the target. Messages: the image's own
// when it doesn't open; "The disc couldn't be unpacked into <target>: <reason>"
// (a lock file that can't be made or used named in the reason);
// "The image ends early or can't be read at <path on the disc>: <reason>"; or
// the finishing step's text.
std::optional<std::string> unpack_disc_image(const std::filesystem::path& image, const std::filesystem::path& target,
                                             const UnpackProgress& progress, const FinishingStep& finish,
                                             const AlreadyMade& already_made = {});

// Copies every file of the source tree into the target, each made writable
// for everyone (files from a CD are read-only, and the game overwrites some).
// Messages: "<path> can't be read: <reason>" for the source, "The game
// couldn't be copied into <target>: <reason>" for anything written, or the
// finishing step's text.
std::optional<std::string> copy_game_folder(const std::filesystem::path& source, const std::filesystem::path& target,
                                            const UnpackProgress& progress, const FinishingStep& finish,
                                            const AlreadyMade& already_made = {});

// What stopped a folder listing: the folder or entry, and the system's error.
struct FolderListingError {
  std::filesystem::path path;
  std::error_code error;
};

// Appends the regular files under the folder, with their sizes, to the list.
// Symbolic links are followed only to what lies inside the folder, and never
// to a folder already listed through a link or to an ancestor of the link (so
// there are no loops); links leading out, FIFOs, sockets and devices are left
// out, and so are folders more than 16 levels below the folder listed at depth
// 0. A folder or entry that can't be read (a dangling link among them) ends
// the listing.
std::optional<FolderListingError> list_folder_files(const std::filesystem::path& folder, int depth,
                                                    std::vector<FolderFile>& list);

}  // namespace recomp
