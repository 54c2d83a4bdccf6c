// The file choosers that the launcher's pickers start as processes, ended
// when the launcher ends, whatever ends it; and the process of a message box,
// ended with the program.
//
// SDL has no call that closes a file dialog it shows. Where it runs the
// dialog as a child process ("zenity --file-selection", on desktops without
// the desktop portal), that process stays on the screen after the program
// has gone. So while a picker is open the launcher looks among the program's
// own child processes for the chooser and hands each one found, as a pidfd
// (which stands for that process and never for a later one given the same
// number), to a warden: a small process forked for the purpose that waits on
// a socket only the program holds. When the program's end of the socket
// closes, because the launcher is done with the choosers or because the
// program ended (quit, a signal, a crash), the warden ends them: SIGTERM,
// then SIGKILL for one still there after a second. No other process is ever
// signalled.
//
// A chooser the desktop portal shows isn't the program's process; the portal
// closes it when the program ends.
//
// SDL's message box (the box of a failed start, or of a panic) has a process
// of its own on most desktops too: under X11 a copy of the program that SDL
// forks to show it, under Wayland zenity. Ended by a signal while the box is
// shown, the program would leave it on the screen; so the box's process is
// handed to the same warden.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace recomp {

// A picker was shown; its chooser process is looked for until it answers.
void note_chooser_shown();
// The picker answered (or failed): no chooser process is looked for now.
void note_chooser_answered();

// One pass of the launcher's loop (looking at most every 50 ms): the
// chooser processes found since the last look, handed to the warden; the ids
// are for the run log.
std::vector<pid_t> watch_chooser_processes();

// The launcher ends: the chooser of a picker shown a moment ago and not
// answered yet is given up to a second from its showing to appear, then every
// chooser handed over is ended, waiting for the warden. Whether one of them
// was still open.
bool end_chooser_processes();

// Shows a message box: `show` shows it and returns when the player has closed
// it. Meanwhile the program's child processes are looked at (at once, then
// every 50 ms) and the box's, once found, is handed to the warden, which ends
// it when the program ends, and given to `found` (from another thread), for
// the run log. The box's process is a child that runs zenity's message box,
// or a copy of this program (never the warden). Once the box is closed, the
// warden goes unless choosers are handed to it too.
void show_with_box_process_watched(const std::function<void()>& show, const std::function<void(pid_t)>& found);

// Whether a command line, as /proc gives it, is that of a file chooser:
// zenity, run directly or through env, its first argument
// "--file-selection" (as SDL runs it; its message boxes are other words).
bool is_chooser_command_line(std::span<const std::string> arguments);

// Whether it is that of zenity's message box: run directly or through env,
// its first argument "--question" (as SDL runs it), "--error", "--warning"
// or "--info".
bool is_message_box_command_line(std::span<const std::string> arguments);

// The parent's process id in the text of /proc/<pid>/stat.
std::optional<pid_t> parent_in_stat(std::string_view stat);

}  // namespace recomp
