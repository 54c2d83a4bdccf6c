// A stop that the player asked for with SIGINT or SIGTERM, handed from
// start-up's signal watcher to the work that ends the program: the game
// thread, at its next hand-off to the host as a normal quit does, or an unpack
// or copy of the game, once it has removed what it half made.
#pragma once

namespace recomp {

// Asks for the stop; the first signal asked for is the one kept.
void request_stop(int signal);

// The signal whose stop is asked for; 0 while none is.
int requested_stop_signal();

// Work that must tidy up before a stop ends the program (an unpack, which
// removes its half-made folder) holds the stop off while it runs: the watcher
// waits for the holds to end, a while, before ending the program itself.
// Such work takes its hold before it makes anything, looks at
// requested_stop_signal() after that and as it goes, and once tidy lets go
// and ends the program with end_for_stop() when a stop came meanwhile.
void begin_stop_hold();
void end_stop_hold();
bool stop_held();

// Ends the program as a stop by the signal means, as a console program ends:
// standard output flushed as far as nobody is writing it (a thread stuck
// inside a write must not keep the program from ending), status 128 + signal.
[[noreturn]] void end_for_stop(int signal);

}  // namespace recomp
