// The main thread's whole life: options, settings, run log, panic hook, the
// launcher when it is wanted, the game folder, then the game thread.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "start/launch_options.h"
#include "start/program_description.h"

namespace recomp {

// Runs the program with its arguments (without the program's own name) and
// returns the process's exit status: 0 when the game thread returned or the
// player quit the launcher, 1 when the game failed or its folder can't be
// used, 101 when the main thread itself failed.
int run_program(const ProgramDescription& description, std::span<const std::string> arguments);

// The Windows release's command line: the description's words without any
// renderer or language argument, then the chosen renderer's and language's.
std::string build_command_line(const ProgramDescription& description, const LaunchOptions& options);

// Settles the game folder before the game thread starts: a mounted CD or a
// folder holding a disc image gives the image, an image is checked and
// unpacked (once), a read-only folder is copied (once), the files are
// checked, and an installed DOS copy gets its disc folder. Nothing when the
// game may start with `options.folder` (and `disc_folder`); otherwise the
// player has seen why in the error box and the result is the exit status, 1.
std::optional<int> settle_game_folder(const ProgramDescription& description, LaunchOptions& options,
                                      std::optional<std::filesystem::path>& disc_folder);

// The warning when XDG mode was wanted at start but couldn't be had: why, then
// where the settings file and the run log are kept instead (none: not at all).
std::string xdg_fallback_warning(std::string_view why, const std::optional<std::filesystem::path>& settings_file,
                                 const std::optional<std::filesystem::path>& log_file);

// What "--help" (or "-h") prints: how to start the program, its folder
// argument and its options, a line each.
std::string help_text(const ProgramDescription& description);

// What "--version" prints: "<title> <version>".
std::string version_text(const ProgramDescription& description);

// Where the run log goes when its own folder (`refused`: beside the program,
// or the XDG data folder) can't take it: the XDG data folder, made when
// missing, unless that is the folder refused; SDL3's preference folder only
// where no other XDG data folder can be had, when SDL3 gives one; else none.
std::optional<std::filesystem::path> run_log_fallback_folder(std::string_view title,
                                                             const std::optional<std::filesystem::path>& refused);

// The line for standard error when no folder took the run log: the folders
// tried (none: there was none to try), then that the run keeps no log.
std::string no_run_log_text(const std::vector<std::filesystem::path>& tried);

// Collects argv[1..] as texts; none when one isn't valid UTF-8.
std::optional<std::vector<std::string>> collect_arguments(int argc, char** argv);

}  // namespace recomp
