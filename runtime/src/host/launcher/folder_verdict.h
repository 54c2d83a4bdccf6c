// The line under the launcher's game-folder row: what the chosen folder or
// disc image holds and whether the game can start from it. An installed copy
// of the DOS release keeps part of the game on its CD, so for one the chosen
// disc decides too.
#pragma once

#include <string_view>

#include "host/launcher/game_files.h"
#include "start/launch_options.h"
#include "start/program_description.h"

namespace recomp {

// Detection's verdict on the folder; for an installed copy that needs its CD,
// good only with a disc that checks out (", installed" added), else
// "Installed copy: choose its CD" without a disc, "There is no file or folder
// <disc>" for a disc that is no longer there, or the disc check's message.
// Without a folder (the search found no game) it says what to do.
inline constexpr std::string_view no_game_found_text = "No game found: choose its folder or a disc image";
GameFileVerdict folder_verdict(const ProgramDescription& description, const LaunchOptions& options);

}  // namespace recomp
