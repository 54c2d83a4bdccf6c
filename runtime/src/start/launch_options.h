// How this run goes: the game folder or disc image, the disc in the emulated CD
// drive, scale, full screen, 3D on the processor, and whether the launcher
// window is shown at all.
//
// Start-up reads the command line once into `LaunchArguments`; every later
// step asks that record, never the arguments. It fills `LaunchOptions` from
// the record and the environment, asks `launcher_wanted`, and on the launcher
// path lets `decide_launcher_skip` apply the settings file and decide whether
// the launcher may be left out. The launcher edits the same record; start-up
// then hands the display choices to the game thread through the environment
// (`export_launch_options`).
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

// The command line as start-up reads it, once. An argument shorter than two
// characters or not beginning with "--" names the folder ("-h" asks for the
// help instead); the options without
// a value are known in any letter case except "--window", the names of those
// with a value ("--scale=", ...) only in small letters. An argument equal to
// the name of one of the program's switches, in any letter case, sets it
// whether it begins with "--" or not; one without "--" still counts as a
// folder argument.
struct LaunchArguments {
  std::optional<std::filesystem::path> folder;  // the first folder argument
  std::optional<std::filesystem::path> disc;    // after the first "--disc="
  std::optional<u32> scale;                     // the first "--scale=" with a whole number, as written
  bool fullscreen = false;                      // "--fullscreen"
  bool window = false;                          // "--window", exactly so
  bool processor_drawing = false;               // "--drawing=processor"
  bool drawing_named = false;                   // an argument begins with "--drawing="
  bool renderer_named = false;                  // an argument begins with "--renderer="
  bool language_named = false;                  // an argument begins with "--language="
  std::optional<std::size_t> renderer;          // the first "--renderer=" naming one of the description's
  std::optional<std::size_t> language;          // the same for "--language="
  std::vector<bool> switches;                   // one per GuestSwitch: an argument equals its name
  std::vector<std::optional<bool>> mods;        // one per ModDescriptor: "--mod-off=" (wins), "--mod-on=", or neither
  bool play = false;                            // "--play"
  bool launcher = false;                        // "--launcher"
  bool xdg = false;                             // "--xdg"
  bool help = false;                            // "--help", or "-h" exactly so (then no folder argument)
  bool version = false;                         // "--version"
  // One line for each argument beginning with "--" that names no option
  // ("unknown option --bogus, ignored") or gives an option a value it doesn't
  // take ("--drawing=gpu: --drawing= takes processor or card").
  std::vector<std::string> warnings;
};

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
  // They are, because the program runs from its build folder, which a
  // rebuild may remove: the launcher offers no other place.
  bool xdg_for_build_folder = false;
  bool skip_launcher = false;      // skip the launcher at the next start
  bool folder_found = false;       // no folder argument, and the folder search found the game in `folder`
  // The settings file's folder when it is no longer there (moved or deleted):
  // `folder` then stays as the search left it, and the launcher says so.
  std::optional<std::filesystem::path> saved_folder_gone;
  // Why the XDG folders were asked for ("--xdg", or a settings file there) and
  // couldn't be had, so that the files stay beside the program; the launcher
  // tells the player, who may have started it from a desktop.
  std::optional<std::string> xdg_refused;
  // Another running copy writes the usual run log, so this copy writes one
  // of its own; the launcher says where.
  bool another_copy_logging = false;
  LaunchArguments given;           // the command line, for the steps that let it win over the settings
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

bool is_positional_argument(std::string_view argument);

// Reads the arguments (after the program's name) in one pass.
LaunchArguments read_launch_arguments(const ProgramDescription& description, std::span<const std::string> arguments);

// The options as the command line and the environment give them (`RECOMP_SCALE`,
// the settings location). Without a folder argument the folder is searched for:
// "game" in the working folder, "game" beside the executable, "game" in the
// XDG data folder or else the program folder, ".", the executable's folder; the
// first that holds any build's first file wins (`folder_found`), "game" when
// none does.
LaunchOptions read_launch_options(const ProgramDescription& description, const LaunchArguments& given,
                                  const FileFinder& find_file);

// "warning: <text>" on standard error, and the same line in the run log.
void print_warning(std::string_view text, const RunLogWriter& log);

// False for "--play", a `RECOMP_SCRIPT` with more than white space, or any
// `RECOMP_HEADLESS`.
bool launcher_wanted(const LaunchArguments& given);

// The launcher path's starting point: without a folder argument the launcher
// starts with the folder the search found, and with an empty one when the
// search found nothing; the settings file's folder, applied next, wins over
// either. Full screen unless "--window" is given exactly so.
void prepare_launcher_options(LaunchOptions& options);

// True when the game starts without the launcher. Applies the settings file to
// the options unless "--launcher" is given; skips only when the saved choice is
// on, the saved folder is still there, and the folder checks out and needs no
// preparation. No key held at start
// is looked at: SDL3 knows the modifiers only from a focused window of its own.
bool decide_launcher_skip(const ProgramDescription& description, LaunchOptions& options,
                          const LaunchSkipServices& services);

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
