// A stop that the player asked for with SIGINT or SIGTERM, handed from
// start-up's signal watcher to the game thread, which ends the program at its
// next hand-off to the host as a normal quit does.
#pragma once

namespace recomp {

// Asks for the stop; the first signal asked for is the one kept.
void request_stop(int signal);

// The signal whose stop is asked for; 0 while none is.
int requested_stop_signal();

}  // namespace recomp
