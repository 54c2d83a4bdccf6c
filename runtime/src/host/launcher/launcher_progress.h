// The progress screen shown while the launcher unpacks a disc or copies the
// game, and the player's way to cancel that work. While another copy of the
// program is making the same game folder, the screen says so and where, and
// the work waits for it; cancelling ends the wait.
//
// The unpacking and copying call back after each chunk of a file (a
// megabyte at most); the screen is redrawn only when the whole percentage
// changes. Input that comes meanwhile is
// taken and dropped, except Escape, the game pad's B button and a
// window-close request, which ask for the work to be cancelled (a close
// also asks the launcher to quit once the work has stopped).
#pragma once

#include <filesystem>
#include <limits>
#include <string>

#include "host/launcher/launcher_window.h"
#include "host/launcher/unpack.h"
#include "start/program_description.h"

namespace recomp {

struct ProgressScreen {
  const LauncherWindow* window = nullptr;
  const ProgramDescription* description = nullptr;
  std::string label;  // "Unpacking the disc", "Copying the game from the disc"
  sdl3::Event event{};
  u64 last_percent = std::numeric_limits<u64>::max();  // none drawn yet
  bool waiting = false;  // the screen says that another copy is making the folder
  std::filesystem::path waited_for{};  // the folder another copy was making, once the work waited for it
  bool cancel_requested = false;
  bool quit_requested = false;  // the window was asked to close
};

// done x 100 / max(total, 1), in whole per cent.
u64 progress_percent(u64 done, u64 total);

// Draws "<label>: <percent>%" over a bar when the percentage changed since
// the last drawing; takes the pending input in any case.
void draw_progress(ProgressScreen& screen, u64 done, u64 total);

// Says that another copy of the program is preparing the game in the
// target folder and that the launcher waits for it; takes the pending input.
void draw_waiting(ProgressScreen& screen, const std::filesystem::path& target);

// Takes the pending input; true once cancelling was asked for.
bool progress_cancelled(ProgressScreen& screen);

// The callbacks that unpacking and copying report to and ask; the screen
// shows 0% as soon as the work asks first, or once a wait for another copy
// is over.
UnpackProgress progress_callbacks(ProgressScreen& screen);

}  // namespace recomp
