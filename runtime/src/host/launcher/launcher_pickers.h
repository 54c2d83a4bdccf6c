// The launcher's file and folder pickers and the two mailboxes their picks
// arrive in.
//
// SDL may answer a picker on a thread of its own, so a pick is not handed to
// the launcher directly: the completion handler puts it into its slot (the
// folder slot for a game folder or game file, the disc slot for the CD of an
// installed copy), replacing a pick not yet taken, and the launcher's loop takes it
// out once per pass. Each slot has its own lock and lives for the process.
// A picker that fails (SDL finds no file chooser on the desktop) leaves its
// reason, SDL's error text, in a third slot of the same kind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/launcher/launcher_window.h"

namespace recomp {

enum class PickerSlot { folder, disc };

void put_picked_path(PickerSlot slot, std::string path);
// The slot's pick, leaving the slot empty; none when there is none.
std::optional<std::string> take_picked_path(PickerSlot slot);

void put_picker_failure(std::string reason);
// Why the last picker failed, leaving the slot empty; none when none did.
std::optional<std::string> take_picker_failure();

// What the status line says when a picker failed, in the player's words;
// SDL's reason is for the run log. SDL finding no file chooser on the
// desktop (no zenity, no desktop portal) is told apart from other failures.
std::string picker_failure_text(std::string_view sdl_reason);

// Where a picker opens: the folder itself, a file's folder, else the
// program's folder; absolute, ending with "/" ("/" when there is nothing).
// None when the result would hold a zero byte.
std::optional<std::string> picker_start_location(const std::filesystem::path& current);

// Completion handlers with SDL's dialog-callback signature: a cancelled
// picker (no path, or one empty path) leaves the slot as it was, and so the
// folder, its verdict and the rows; a failed one (no list) puts SDL's error
// text into the failure slot; otherwise the first path, as UTF-8 with
// invalid sequences replaced, goes into the folder or disc slot. The user
// data is the number a picker was shown with (none: 0); the answer of a
// picker dropped by `drop_open_pickers` is ignored.
void folder_picker_done(void* userdata, const char* const* filelist, int filter);
void disc_picker_done(void* userdata, const char* const* filelist, int filter);

// The pickers, without filters and for one path each, with their titles,
// opening at `picker_start_location` of `current`; the chooser process a
// picker starts is watched for (host/launcher/chooser_processes.h).
inline constexpr const char* folder_picker_title = "Choose the game folder";
inline constexpr const char* game_file_picker_title = "Choose a disc image or game file";
// The installed DOS copy's CD is chosen as a file (its disc image, or a file
// on it) or as a folder (where it is mounted); both answer into the disc slot.
inline constexpr const char* disc_picker_title = "Choose the CD of the installed DOS copy: its disc image or a file on it";
inline constexpr const char* disc_folder_picker_title = "Choose the CD of the installed DOS copy: its folder";
void show_folder_picker(const LauncherWindow& window, const std::filesystem::path& current);
void show_game_file_picker(const LauncherWindow& window, const std::filesystem::path& current);
void show_disc_picker(const LauncherWindow& window, const std::filesystem::path& current);
void show_disc_folder_picker(const LauncherWindow& window, const std::filesystem::path& current);

// The launcher ends: the answers of the pickers shown so far, which come when
// their choosers are ended, are ignored.
void drop_open_pickers();

}  // namespace recomp
