// How this run goes: the game folder or disc image, the disc in the emulated CD
// drive, scale, full screen, 3D on the processor, and whether the launcher
// window is shown at all.
//
// Start-up fills `LaunchOptions` from the command line and the environment,
// asks `launcher_wanted`, and on the launcher path lets `decide_launcher_skip`
// apply the settings file and decide whether the launcher may be left out. The
// launcher edits the same record; start-up then hands the display choices to
// the game thread through the environment (`export_launch_options`).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "start/program_description.h"
#include "base/text.h"

namespace recomp {

struct LaunchOptions {
  std::filesystem::path folder;  // game folder, disc image or CD device; empty lets the launcher decide
  std::filesystem::path disc;    // the disc of a DOS copy installed to a hard disk; empty for none
  std::vector<bool> switches;    // one per GuestSwitch of the description
  std::vector<u8> mods;          // one per ModDescriptor: 1 on, 0 off
  std::size_t renderer = 0;      // index into the description's renderers; past the end means none
  std::size_t language = 0;      // index into its languages; same rule
  u32 scale = 3;                 // 3D scale, 1 to 6
  bool fullscreen = false;
  bool drawing = false;  // 3D drawn by the processor instead of OpenGL
  bool xdg = false;                // settings and logs kept in the XDG folders
  bool skip_launcher = false;      // skip the launcher at the next start
};

// Appends one line to the run log; start-up passes write_run_log_line.
using RunLogWriter = std::function<void(std::string_view line)>;

// Finds a relative path ("/" between components) under a folder without regard
// to ASCII case; start-up passes find_file_case_insensitive.
using FileFinder =
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path& folder, std::string_view relative)>;

// What the launch decision needs to know of the chosen folder before it lets
// the game start without the launcher. Start-up wires it to the game-file
// detection, the disc-image test and the write test.
struct FolderCheck {
  bool found = false;              // detection found a game there
  std::string verdict;             // detection's text, logged when not found
  bool needs_preparation = false;  // a disc image to unpack or a read-only folder to copy
};
using FolderChecker = std::function<FolderCheck(const std::filesystem::path& folder)>;

// The services of other subsystems that `decide_launcher_skip` consults.
struct LaunchSkipServices {
  std::optional<std::filesystem::path> sdl_pref_folder;  // where the legacy "launcher.ini" lies
  FolderChecker check_folder;
  RunLogWriter log;
};

// 0 becomes 1, values above 6 become 6.
u32 clamp_scale(u32 scale);

// An argument shorter than two characters or not beginning with "--" names the folder.
bool is_positional_argument(std::string_view argument);
bool has_positional_argument(std::span<const std::string> arguments);

// The options as the command line and the environment give them (`RECOMP_SCALE`,
// the settings location). Without a folder argument the folder is searched for:
// "game" in the working folder, "game" beside the executable, "game" in the
// XDG data folder or else the program folder, ".", the executable's folder; the
// first that holds any build's first file wins, "game" when none does.
LaunchOptions read_launch_options(const ProgramDescription& description, std::span<const std::string> arguments,
                                  const FileFinder& find_file);

// One line for each argument beginning with "--" that names no option
// ("unknown option --bogus, ignored") or gives an option a value it doesn't
// take ("--drawing=gpu: --drawing= takes processor or card");
// the options that take no value are known in any letter case except
// "--window", the names of those with a value only in small letters.
std::vector<std::string> launch_option_warnings(const ProgramDescription& description,
                                                std::span<const std::string> arguments);
// Each warning on standard error after "warning: ", and in the run log.
void warn_about_launch_options(const ProgramDescription& description, std::span<const std::string> arguments,
                               const RunLogWriter& log);

// False for "--play" (any letter case), a `RECOMP_SCRIPT` with more than white
// space, or any `RECOMP_HEADLESS`.
bool launcher_wanted(std::span<const std::string> arguments);

// The launcher path's starting point: without a folder argument the folder is
// left for the settings file or the player; full screen unless "--window" is
// given exactly so.
void prepare_launcher_options(std::span<const std::string> arguments, LaunchOptions& options);

// True when the game starts without the launcher. Applies the settings file to
// the options unless "--launcher" is given; skips only when the saved choice is
// on, Shift isn't held and the folder checks out and needs no preparation.
bool decide_launcher_skip(const ProgramDescription& description, std::span<const std::string> arguments,
                          LaunchOptions& options, const LaunchSkipServices& services);

// The run-log lines that sum up the choices ("launcher: game ...", "launcher: disc ...").
void log_launcher_summary(std::span<const CommandChoice> renderers, const LaunchOptions& options,
                          const RunLogWriter& log);

// A path for the log: in double quotes, with "\" before quotes and backslashes
// and control characters escaped.
std::string quote_path_for_log(const std::filesystem::path& path);

// Hands the display choices to the game thread: `RECOMP_SCALE`, `RECOMP_FULLSCREEN`
// when full screen, `RECOMP_GLIDE`=cpu for processor drawing unless already set.
void export_launch_options(const LaunchOptions& options);

}  // namespace recomp
