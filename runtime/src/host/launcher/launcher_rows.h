// The rows of the launcher's two list screens, the main screen and the
// advanced settings: which rows a program's description and the chosen game
// folder give, the value each value row shows, how a step changes it, the
// geometry that drawing and the pointer share, and how long texts are cut.
//
// A description that lists renderers, languages, switches or mods gets rows
// for them; one that lists none gets only the fixed rows.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cpu/types.h"
#include "host/launcher/game_folder.h"
#include "host/video/sdl_video.h"
#include "start/launch_options.h"
#include "start/program_description.h"

namespace recomp {

enum class RowKind : u8 {
  Folder,
  File,
  Disc,
  Scale,
  Drawing,
  Display,
  Renderer,
  Language,
  Switch,
  Mod,
  Files,
  SkipLauncher,
  Hotkeys,
  Advanced,
  Back,
  Start,
  Quit,
};

struct LauncherRow {
  RowKind kind = RowKind::Folder;
  std::size_t index = 0;  // the switch's or the mod's position in the description; 0 otherwise
  bool operator==(const LauncherRow&) const = default;
};

std::string_view row_kind_name(RowKind kind);
// The kind's name; a switch or mod row adds its index: "Switch(0)".
std::string row_log_name(const LauncherRow& row);

// Whether the chosen renderer is the one named "software" (any letter case).
bool renderer_is_software(std::span<const CommandChoice> renderers, std::size_t index);
// Whether a renderer named "glide" (any letter case) is listed.
bool glide_renderer_listed(std::span<const CommandChoice> renderers);

// Whether the folder is an installed copy that needs its CD, and that CD's
// folder or image (or the message why there is none), each remembering its
// last question and answer: the screen asks sixty times a second.
bool installed_copy_cached(const ProgramDescription& description, const std::filesystem::path& folder);
FolderChoice installed_copy_disc_cached(const ProgramDescription& description, const std::filesystem::path& disc);
// Both forget their answers: a disc may have been put in or taken out since.
void forget_installed_copy_answers();

// The main screen's rows (advanced false) or the advanced screen's.
std::vector<LauncherRow> build_launcher_rows(const ProgramDescription& description,
                                             const std::filesystem::path& folder, bool advanced);

// The position of the first row of that kind, if there is one.
std::optional<std::size_t> find_row(std::span<const LauncherRow> rows, RowKind kind);

// A value row's value as "< value >"; none for other rows, and for a
// renderer or language outside its list or a 3D row with the software renderer.
// The files' place, when the build folder fixes it, is the value alone.
std::optional<std::string> launcher_value_text(const ProgramDescription& description, const LauncherRow& row,
                                               const LaunchOptions& options);

// Changes the row's option by a step of -1, +1 or 0 (0 acts as +1 where a
// value counts). Skipping the launcher changes only while the folder is good;
// the files' place not while the program runs from its build folder.
void change_launcher_value(const ProgramDescription& description, const LauncherRow& row, LaunchOptions& options,
                           int step, bool verdict_good);

// A row's box on the 320 x 240 canvas and the top of its text line. The main
// screen's first row is the taller header row.
struct LauncherRowBox {
  sdl3::FRect box{};
  float text_y = 0;
};
LauncherRowBox launcher_row_box(std::size_t index, std::size_t row_count, bool advanced);

// The row under a canvas point, if any.
std::optional<std::size_t> launcher_row_at(float x, float y, std::size_t row_count, bool advanced);

// Where on a row the pointer is: -1 on the left arrow, +1 on the right one,
// 0 elsewhere (always 0 on a row without a value).
int launcher_step_at(float x, const std::optional<std::string>& value_text);

// Where a right-aligned text starts so that it ends at x 304.
float right_aligned_x(std::string_view text);

// The two ways the CD row takes an installed copy's CD, shown side by side on
// the row once it is activated, since a file chooser can't choose a folder
// nor a folder chooser a file: a folder (where the CD is mounted, say), or a
// file (a disc image, or any file on the CD).
enum class DiscSource : u8 { folder, file };
// "Folder...", "Image or file...".
std::string_view disc_source_label(DiscSource source);
// The button's outline on the CD row, 2 units around its label at the row's
// text line: the file's label ends at x 304 as a value does, the folder's
// lies left of it.
sdl3::FRect disc_source_box(DiscSource source, const LauncherRowBox& row);
// The button under a canvas point on that row, if any: within its outline's
// width, anywhere in the row's height.
std::optional<DiscSource> disc_source_at(float x, float y, const LauncherRowBox& row);
// What the CD row says while no CD checks out.
inline constexpr std::string_view choose_disc_text = "Choose its folder or image...";

// The folder's path in one line of up to 48 characters or two, cut at a
// separator where one fits; longer than 96 characters it keeps its last 93
// behind "...".
std::vector<std::string> folder_path_lines(std::string_view path);
// The two lines in the folder's place when the search for the game found
// nothing: where it looked first (a long path cut in its middle, so that its
// end stays), then how many other places it looked in.
std::vector<std::string> search_place_lines(std::span<const std::filesystem::path> places);
// The status line under the game-folder row: 36 characters or fewer as one
// line for the full-size font; longer, broken into lines of up to 48
// characters for the small font, at most two, at a space, or after a path's
// separator when only that lets the rest fit the second line; the second is
// cut at the right with "..." when the text goes on.
std::vector<std::string> status_lines(std::string_view text);
inline constexpr std::size_t status_line_full_size = 36;
// Whether `status_lines` shows the text whole, without cutting its end.
bool status_text_fits(std::string_view text);
// The text made short enough for the status line to show it whole, so that
// its end (where a message gives its reason) stays: the paths named (those
// in the text, the one named first first) lose characters from their middle
// to "...", each keeping at least 16, until the text fits; when that isn't
// enough, so does the text before its last ": " (or all of it, when there is
// none), keeping at least 24. A path not named is cut only then.
std::string fit_status_text(std::string_view text, std::span<const std::string> paths);
// A line at the bottom of the screen, centred within the rows' width (x 12
// to 308): at full size up to 37 characters; longer, at the largest of
// three-quarter size (49) and half size (74) that takes it whole, so that a
// path the player must go to can have a line of its own; longer still, its
// middle gives way to "..." at half size.
struct FittedLine {
  std::string text;
  float scale = 1;
};
FittedLine fit_bottom_line(std::string_view text);
// 28 characters or fewer unchanged, else the first 25 and "...".
std::string cut_disc_name(std::string_view text);

}  // namespace recomp
