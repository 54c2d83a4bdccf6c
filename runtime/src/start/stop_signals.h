// How the program ends on SIGINT (Ctrl+C) and SIGTERM: as a console program
// does, with the status 128 + the signal's number. Before the game thread
// runs, it ends at once, unless the game is being unpacked or copied: that
// work stops after the chunk it is writing, removes its half-made folder and
// ends the program (it is waited for ten seconds at most). While the game
// thread runs, it ends the program at its next hand-off to the host after
// closing the game's files, as a normal quit does, and a game thread that
// doesn't get there within two seconds is not waited for. A second signal
// ends the program at once. A process forked from the program ends on these
// signals as any process does.
#pragma once

namespace recomp {

// Installs the handlers and starts the thread that watches for them; later
// calls change nothing. Also does what fail_writes_past_the_file_size_limit
// does.
void end_on_stop_signals();

// A write past the file-size limit (RLIMIT_FSIZE) fails with EFBIG, which the
// writer reports as it reports a full disk, instead of ending the program
// without a word (SIGXFSZ is ignored). Processes forked from the program
// take the signal's default action again.
void fail_writes_past_the_file_size_limit();

// Whether the game thread runs, so that a stop waits for it.
void set_game_thread_running(bool running);

}  // namespace recomp
