// The launcher: its window with the main and advanced screens, run until the
// player starts the game or quits. Keyboard, mouse, game pad, dropped files
// and the pickers choose the game folder or disc and change the settings;
// starting judges the folder again, prepares a folder the game can run from
// (the installed copy's disc, an unpacked disc image, a copy of a read-only
// folder), saves the settings and hands the options back to start-up. When
// the settings can't be saved the launcher says so first, and Start again
// plays with them unsaved.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "host/launcher/launcher_rows.h"
#include "host/launcher/unpack.h"
#include "host/sdl/sdl3.h"
#include "start/launch_options.h"
#include "start/program_description.h"

namespace recomp {

enum class LaunchOutcome {
  start,      // the player started the game and the folder is ready
  quit,       // the player quit
  no_window,  // the window didn't open: the game starts with the options read so far
};

struct LaunchResult {
  LaunchOutcome outcome = LaunchOutcome::quit;
  LaunchOptions options;  // for start and no_window
};

// What the launcher reaches outside itself.
struct LauncherEnvironment {
  std::optional<Sdl3Library> sdl;  // none: SDL3 couldn't be loaded
  std::optional<std::filesystem::path> sdl_pref_folder;  // where the legacy "launcher.ini" lies
  RunLogWriter log;
};

// The launcher with SDL3 as the system gives it and the run log.
LaunchResult run_launcher(const ProgramDescription& description, LaunchOptions options);
LaunchResult run_launcher_in(const LauncherEnvironment& environment, const ProgramDescription& description,
                             LaunchOptions options);

// The game folder a picked or dropped path stands for: a file named as a disc
// image, whether it opens or not; a file of the game's folder
// (`game_folder_of_file`) stands for that folder; any other file, and a path
// that isn't there, stays itself, for its verdict to say so. A folder (or the
// one a file stands for) is turned into the device of a CD mounted there, a
// disc image inside it, or its parent when the game's files are there rather
// than in it.
std::filesystem::path resolve_picked_folder(const ProgramDescription& description, const std::filesystem::path& picked);

// Why starting didn't go through, and the row to select for the player.
struct StartFailure {
  std::string message;
  RowKind row = RowKind::Folder;  // Disc, Start, or Folder for the first row
  // Where the run log is, when the message leaves its details there: a place
  // the player must go to, shown on a line of its own.
  std::optional<std::filesystem::path> run_log{};
};

// Makes the chosen folder playable before the game starts: the installed
// copy's disc prepared, a disc image checked and unpacked, a read-only folder
// copied. `progress` gives the callbacks of a work with the label it shows.
std::optional<StartFailure> run_start_sequence(const ProgramDescription& description, LaunchOptions& options,
                                               const std::function<UnpackProgress(std::string_view label)>& progress,
                                               const RunLogWriter& log);

}  // namespace recomp
