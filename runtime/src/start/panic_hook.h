// The process's panic hook: the crash report, the failure in the run log and
// the message that tells the player which file to send.
//
// The hook only reports. It returns to `panic`, which then throws `Panic`;
// the failing thread's outermost frame turns that into the exit status (1
// for the game thread, 101 for the main thread).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/panic.h"

namespace recomp {

// Installs `panic_hook` with this title as the process's panic hook. Called
// once by start-up, after the run log is open.
void install_panic_hook(std::string title);

// Reports a failure:
// - "<title> stopped with an error:\n\n<failure description>" (the text);
// - the run log gets "\n<text>\n\nbacktrace:\n<numbered frames>";
// - "recomp-crash.log" in the working folder gets the text alone;
// - the player gets the text and the log's path on standard error, and in an
//   error message box unless the run is headless or scripted.
// Nothing inside it stops or throws; a write that fails is skipped.
void panic_hook(std::string_view title, const PanicInfo& failure) noexcept;

// True when RECOMP_HEADLESS is set (to anything, even nothing) or when
// RECOMP_SCRIPT is valid UTF-8 holding something other than white space.
bool is_headless_or_scripted();

// "<title> stopped with an error:\n\n<failure description>"
std::string crash_report_text(std::string_view title, const PanicInfo& failure);

// The message box's text: the report and, when a run log is known,
// "\n\nPlease send this file with your report:\n<log path>".
std::string crash_box_text(const std::string& report, const std::optional<std::filesystem::path>& log_path);

// The calling thread's stack, one numbered line per frame, no final line feed.
std::string capture_backtrace();

// One frame of the backtrace from the system's symbol text
// ("<module>(<symbol>+<offset>) [<address>]"): "<n>: <function> in <module>"
// with the function demangled, "<n>: <module>+<offset>" for a frame without
// a name, else "<n>: " and the text as it came.
std::string describe_backtrace_frame(int number, std::string_view symbol_text);

}  // namespace recomp
