// The run log: one text file per run that any thread may append lines to.
//
// Start-up opens it once, before the panic hook exists, and it stays open
// until the process ends. The log is "<stem>.log" (`log_name_stem`); the
// previous run's log survives beside it as "<stem>-previous.log". Its first
// line names the program: "<title> <version>, on linux x86_64".
//
// A running copy holds a lock on its log file as long as it runs, and a log
// so held is never moved aside or cut by another copy: a second copy started
// meanwhile writes "<stem>-2.log" (with "<stem>-2-previous.log"), a third
// "<stem>-3.log", and so on.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace recomp {

// The first line of every log: "<title> <version>, on <system> <architecture>".
std::string run_log_header(std::string_view title, std::string_view version);

// Opens the run log for this run. `base_folder` is where the log belongs:
// start-up passes the XDG data folder when settings live in the XDG folders,
// else `program_folder()`. When there is no base folder or the log can't be
// opened there, `fallback_folder` is asked for a second folder (start-up
// passes the XDG data folder, or SDL3's preference folder where there is no
// XDG folder to be had, so SDL3 is loaded only when needed).
// The path of the first log opened in the process is remembered; a later
// open replaces the file that lines go to. The header line is written in
// every case; without a log file every line is dropped.
//
// What open_run_log has to tell the player, each a text without "warning: ".
struct RunLogNotices {
  // When another copy of the program is running and writing the usual log:
  // "Another copy of <title> is running and writing its log to <path>, so
  // this copy's log is <path>" (or "so this copy keeps no log").
  std::optional<std::string> another_copy;
  // When the base folder's log was in the way of something other than a
  // folder refusing to be written (a folder or another file in its name) and
  // the log went to the fallback folder: "the run log can't be written to
  // <path>: <reason>, so this run's log is <path>".
  std::optional<std::string> moved;
};

RunLogNotices open_run_log(std::string_view title, std::string_view version,
                           const std::optional<std::filesystem::path>& base_folder,
                           const std::function<std::optional<std::filesystem::path>()>& fallback_folder);

struct RunLogFile {
  std::filesystem::path path;
  int descriptor = -1;
  // The usual log, when a running copy holds it and this one has another name.
  std::optional<std::filesystem::path> held_by_another_copy;
};

// Opens "<stem>.log" in the folder for a new run (read-write for everyone
// before the umask, and locked while this copy runs), first moving an
// earlier run's log to "<stem>-previous.log"; when a running copy holds
// that log, the next of "<stem>-2.log" ... "<stem>-99.log" that none holds,
// the same way. None when none can be opened; then `refused_with`, when
// given, gets the errno of the refusal.
std::optional<RunLogFile> run_log_open_file(const std::filesystem::path& folder, int* refused_with = nullptr);

// Appends "<text>\n" to the run log. Any thread; never blocks and never
// fails: when another thread is writing at the same instant the line is
// dropped, and so is a line that the file refuses (a full disk), which is
// said once on standard error: "warning: the run log can't be written to
// <path>: <reason>, so lines of this run are missing from it".
void write_run_log_line(std::string_view text);

// The path of the first log file opened; none when no log was opened.
std::optional<std::filesystem::path> run_log_path();

// Closes the log and forgets its path, as before the first open: for a test
// program, whose tests each start without a log. Only while no other thread
// writes a line or panics.
void forget_run_log();

}  // namespace recomp
