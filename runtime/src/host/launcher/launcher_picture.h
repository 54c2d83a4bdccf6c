// A picture of the launcher for scripted runs. Scripted runs never show the
// launcher, yet automated checks need to see what it would show: a script
// word "launcher:<name>" has the main screen drawn once for the options as
// the command line gave them, with "Start game" selected, and saved as
// "<name>.png" in the script's output folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/sdl/sdl3.h"
#include "start/launch_options.h"
#include "start/program_description.h"

namespace recomp {

// The rest of the script's first word that begins with "launcher:"; none
// when no word does.
std::optional<std::string> launcher_picture_name(std::string_view script);

// Does nothing unless `RECOMP_SCRIPT` asks for the picture. Prints
// "launcher saved as <name>.png", or "no window for the launcher's picture".
void render_launcher_picture(const ProgramDescription& description, const LaunchOptions& options);
void render_launcher_picture_on(const std::optional<Sdl3Library>& sdl, const ProgramDescription& description,
                                const LaunchOptions& options);

}  // namespace recomp
