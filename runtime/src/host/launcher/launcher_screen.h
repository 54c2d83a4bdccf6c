// One frame of a launcher list screen: the background and header, the
// advanced screen's heading, every row on its box with its texts, and the two
// help lines (or a warning, or a notice's help) at the bottom.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/launcher/game_files.h"
#include "host/launcher/launcher_rows.h"
#include "host/launcher/launcher_window.h"

namespace recomp {

// What the launcher tells the player until the next pick: why a picker or
// the start didn't go through, or a warning from the start, in the status
// line in place of the verdict (which stays when the text is empty), and two
// help lines shown instead of the usual ones (none when empty), where a place
// the player must go to has room to be whole. The status line may cut the
// middle of the paths named in `paths` (besides the chosen folder's and the
// others it knows) to fit.
struct LauncherNotice {
  std::string text;
  std::array<std::string, 2> help{};
  std::vector<std::string> paths{};
};

// Draws the screen and presents it, except while a picture of the launcher is
// being taken (`set_launcher_picture_mode`). With `disc_choice`, the selected
// CD row shows its two buttons with that one marked.
void draw_launcher_screen(const LauncherWindow& window, const ProgramDescription& description,
                          const LaunchOptions& options, std::span<const LauncherRow> rows,
                          const GameFileVerdict& verdict, const std::optional<CaseDuplicates>& warnings,
                          std::size_t selected, bool advanced,
                          const std::optional<LauncherNotice>& notice = std::nullopt,
                          std::optional<DiscSource> disc_choice = std::nullopt);

// While on, screens are drawn but not presented. Process-wide.
void set_launcher_picture_mode(bool on);

// The first help line when there is no warning.
std::string_view launcher_hint(const ProgramDescription& description, const LaunchOptions& options);

}  // namespace recomp
