// The progress screen shown while the launcher unpacks a disc or copies the
// game, and the player's way to cancel that work.
//
// The unpacking and copying call back after each chunk of a file (a
// megabyte at most); the screen is redrawn only when the whole percentage
// changes. Input that comes meanwhile is
// taken and dropped, except Escape, the game pad's B button and a
// window-close request, which ask for the work to be cancelled (a close
// also asks the launcher to quit once the work has stopped).
#pragma once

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
  bool cancel_requested = false;
  bool quit_requested = false;  // the window was asked to close
};

// done x 100 / max(total, 1), in whole per cent.
u64 progress_percent(u64 done, u64 total);

// Draws "<label>: <percent>%" over a bar when the percentage changed since
// the last drawing; takes the pending input in any case.
void draw_progress(ProgressScreen& screen, u64 done, u64 total);

// Takes the pending input; true once cancelling was asked for.
bool progress_cancelled(ProgressScreen& screen);

// The callbacks that unpacking and copying report to and ask; the screen
// shows 0% as soon as the work asks first.
UnpackProgress progress_callbacks(ProgressScreen& screen);

}  // namespace recomp
