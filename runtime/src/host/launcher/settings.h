// Where the player's launcher settings and the run log live, and the settings
// file itself.
//
// Files live "beside the program" (program_folder) unless XDG mode is on; then
// the configuration folder holds the settings and the data folder the logs.
// The location is one process-wide value behind a mutex, settled at start by
// `load_settings_location` and changed again only by `set_xdg_mode`. A
// program run from its build folder (`runs_from_build_folder`) is always in
// XDG mode when the XDG folders can be had, so that a rebuild that removes
// the build folder leaves the player's files alone.
//
// The settings file "<stem>.settings.ini" holds "key=value" lines after a fixed
// header line. A file of that name without the header was not written by this
// program: it is neither read nor overwritten, and settings go to the legacy
// "launcher.ini" in SDL's preference folder instead. Writes go to a temporary
// file beside the target that is then renamed over it, so a crash never
// leaves a half-written settings file; what a killed write left is removed
// when the settings are next read or written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "start/launch_options.h"
#include "start/program_description.h"

namespace recomp {

struct SettingsLocation {
  std::filesystem::path config_folder;
  std::filesystem::path data_folder;
};

// Every settings file this program writes begins with these 45 bytes.
inline constexpr std::string_view settings_header = "; Launcher settings for this recompiled game\n";

// The XDG location when XDG mode is on, else none (beside the program).
std::optional<SettingsLocation> settings_location();

// Whether the files are kept in the XDG folders because the program runs
// from its build folder; what earlier runs left beside the program is then
// still used.
bool files_kept_from_build_folder();

// The variable's value when it is an absolute path; otherwise `HOME` joined
// with the fallback; none without an absolute `HOME`.
std::optional<std::filesystem::path> xdg_folder(const char* variable, const std::filesystem::path& fallback);

// The title in small letters with spaces as "-", then "-nimbel".
std::string xdg_program_name(std::string_view title);

// Both XDG folders of the program, or none when either base is missing.
std::optional<SettingsLocation> xdg_folders(std::string_view title);

// At start, before the run log opens: XDG mode when "--xdg" is given, the
// program runs from its build folder, or the XDG configuration folder holds
// a settings file with the header. None when
// that went as asked; else why XDG mode was wanted but couldn't be had, and
// the files stay beside the program.
std::optional<std::string> load_settings_location(const ProgramDescription& description, bool xdg_given);

// On: creates both XDG folders and a settings file holding the header alone,
// then keeps files there; when that fails the location stays and the result
// says why ("the XDG folder /x can't be made (Permission denied)"). Off:
// files go beside the program again; this program's settings files and the
// configuration folder (when then empty) are removed, the logs stay.
std::optional<std::string> set_xdg_mode(std::string_view title, bool on);

// "<stem>.settings.ini".
std::string settings_file_name();

bool carries_settings_header(std::string_view text);

// The settings file that may be read and written; none when there is no
// folder or the file there is not one of ours.
std::optional<std::filesystem::path> settings_file_path();

// The settings file's text, else that of "settings.ini" with the header in
// the same folder, else, for a program run from its build folder, the text of
// those two beside the program, which it wrote before it kept its files in
// the XDG folders: the first that holds a setting line, else the first that
// holds the header alone (as XDG mode leaves one at first).
std::optional<std::string> read_settings_text();

// "launcher.ini" in SDL's preference folder for this program, when SDL gave one.
std::optional<std::filesystem::path> legacy_launcher_ini_path(
    const std::optional<std::filesystem::path>& sdl_pref_folder);

// Applies the settings (or the legacy "launcher.ini" when they hold no
// setting line) to the options. Choices
// made on the command line (`options.given`) win: a folder argument, "--disc=",
// "--drawing=", "--renderer=", "--language=", "--mod-on=" and "--mod-off=";
// the file's scale and full-screen lines do override the command line.
// A saved folder that is no longer there leaves the folder as it was and is
// noted in `saved_folder_gone`. "hotkey." lines go to the hotkey table.
void apply_settings_file(const ProgramDescription& description, LaunchOptions& options,
                         const std::optional<std::filesystem::path>& sdl_pref_folder);

// The path made absolute and canonical, as text with invalid UTF-8 replaced;
// the given path as text when that fails.
std::string absolute_display_path(const std::filesystem::path& path);

// The whole settings file for these options, header first, hotkey lines last.
std::string settings_text(const ProgramDescription& description, const LaunchOptions& options);

// Writes the text to a temporary file beside the path (".<name>.<pid>.tmp"),
// flushes it, renames it over the path and flushes the folder. None when it
// went through; else why not, in the system's words ("No space left on
// device"), with the old file whole and no temporary file left.
std::optional<std::string> write_settings_file(const std::filesystem::path& path, std::string_view text);

// Removes the temporary files that writes of the named file by processes no
// longer running left in the folder when they were killed part-way. Those
// of this process and of any process still running stay.
void remove_settings_leftovers(const std::filesystem::path& folder, std::string_view name);

struct SettingsSaveFailure {
  std::filesystem::path path;  // the file that couldn't be written; empty when there was none to write
  std::string reason;
};

// What the launcher does when the player starts the game: switches XDG mode
// when the choice differs, then writes the settings file, falling back to the
// legacy "launcher.ini", which counts only while the next start reads it. A
// failure is logged ("launcher: the settings couldn't be saved to <path>
// (<reason>)") and given back, naming the settings file when it was tried.
std::optional<SettingsSaveFailure> save_settings(const ProgramDescription& description, const LaunchOptions& options,
                                                 const std::optional<std::filesystem::path>& sdl_pref_folder,
                                                 const RunLogWriter& log);

// What the launcher does when the player quits after rebinding hotkeys: the
// settings file (or "launcher.ini") keeps its other lines and gets the
// current hotkey lines in place of its own; without a file, one holding the
// header and the hotkey lines is written. A failure leaves the old file whole
// and is said on standard error and in the run log ("warning: the hotkeys
// you set couldn't be saved to <path> (<reason>); the next start has the
// hotkeys as before"), and given back.
std::optional<SettingsSaveFailure> save_hotkeys(const std::optional<std::filesystem::path>& sdl_pref_folder,
                                                const RunLogWriter& log);

// Feeds every "key=value" line of the settings (or of "launcher.ini") to the
// hotkey table; it takes the "hotkey." lines.
void load_hotkeys_from_settings(const std::optional<std::filesystem::path>& sdl_pref_folder);

}  // namespace recomp
