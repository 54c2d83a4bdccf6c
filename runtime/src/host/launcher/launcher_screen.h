// One frame of a launcher list screen: the background and header, the
// advanced screen's heading, every row on its box with its texts, and the two
// help lines (or a warning) at the bottom.
#pragma once

#include <optional>
#include <span>

#include "host/launcher/game_files.h"
#include "host/launcher/launcher_rows.h"
#include "host/launcher/launcher_window.h"

namespace recomp {

// Draws the screen and presents it, except while a picture of the launcher is
// being taken (`set_launcher_picture_mode`).
void draw_launcher_screen(const LauncherWindow& window, const ProgramDescription& description,
                          const LaunchOptions& options, std::span<const LauncherRow> rows,
                          const GameFileVerdict& verdict, const std::optional<CaseDuplicates>& warnings,
                          std::size_t selected, bool advanced);

// While on, screens are drawn but not presented. Process-wide.
void set_launcher_picture_mode(bool on);

// The first help line when there is no warning.
std::string_view launcher_hint(const ProgramDescription& description, const LaunchOptions& options);

}  // namespace recomp
