/*
 * Turns a failure into a log entry, a crash file and a message to the player. Start-up stores the
 * title and registers a plain function, which fetches the title again and calls `panic_hook`. That
 * builds the report text once, writes it to the run log with a backtrace and to the crash file,
 * and only then tells the player, so both records exist before a message box may wait for a click.
 * A flag per thread marks a report in progress, so a failure inside the hook can't start another
 * one. The remaining helpers decode the script variable and make backtrace lines readable.
 */
#include "start/panic_hook.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "host/video/error_box.h"
#include "base/run_log.h"

namespace recomp {
namespace {

// Set by start-up and never freed (a failing thread may be reading it): the
// hook is a plain function pointer, so the title lives here.
std::atomic<const std::string*> installed_title{nullptr};

// A panic from inside the hook (only a fault of the hook itself could cause
// one) is printed plainly instead of being reported again.
thread_local bool reporting = false;

// The acquire load pairs with the release store in `install_panic_hook`, so a failing thread that
// sees the pointer also sees the finished string.
void installed_hook(const PanicInfo& failure) {
  const std::string* title = installed_title.load(std::memory_order_acquire);
  panic_hook(title ? std::string_view(*title) : std::string_view("recomp"), failure);
}

// The next code point of strict UTF-8 (no overlong forms, no surrogates);
// false for an invalid sequence.
bool next_code_point(std::string_view text, std::size_t& at, char32_t& code) {
  // `char` may be signed, so without the cast a byte such as 0xE2 would be negative and pass the
  // test for ASCII.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length;
  char32_t minimum;
  if (lead < 0x80) {
    code = lead;
    ++at;
    return true;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of codes below 0x80.
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return false;
  }
  if (text.size() - at < length) return false;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  // Catches what the lead byte lets through: E0 80 80 decodes to 0, below the minimum 0x800, and
  // F4 90 80 80 to 0x110000, past the last code point.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
  at += length;
  return true;
}

// Unicode's White_Space property.
bool is_white_space(char32_t code) {
  return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 || code == 0x1680 ||
         (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 || code == 0x202F ||
         code == 0x205F || code == 0x3000;
}

// Reads to the end even after a visible character, because an invalid sequence further on still
// makes the answer false.
bool holds_more_than_white_space(std::string_view text) {
  bool found = false;
  for (std::size_t at = 0; at < text.size();) {
    char32_t code;
    if (!next_code_point(text, at, code)) return false;
    if (!is_white_space(code)) found = true;
  }
  return found;
}

// Truncates the file, so it holds the latest report alone. One `write` may take only part of the
// text, hence the loop; an interrupted call is repeated, and any other failure keeps what was
// written so far.
void write_crash_report(const std::string& text) {
  const int descriptor = open("recomp-crash.log", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  close(descriptor);
}

void print_error_line(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// A name that isn't a mangled C++ one, such as "main", comes back unchanged. The demangler
// allocates its result with malloc, so it must be released with `free`.
std::string demangle(const std::string& name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || plain == nullptr) return name;
  std::string result(plain);
  std::free(plain);
  return result;
}

}  // namespace

// The title is stored before the hook is registered, so the hook can't run without it.
void install_panic_hook(std::string title) {
  installed_title.store(new std::string(std::move(title)), std::memory_order_release);
  set_panic_hook(&installed_hook);
}

bool is_headless_or_scripted() {
  if (std::getenv("RECOMP_HEADLESS") != nullptr) return true;
  const char* script = std::getenv("RECOMP_SCRIPT");
  return script != nullptr && holds_more_than_white_space(script);
}

std::string crash_report_text(std::string_view title, const PanicInfo& failure) {
  return std::string(title) + " stopped with an error:\n\n" + describe_panic(failure);
}

std::string crash_box_text(const std::string& report, const std::optional<std::filesystem::path>& log_path) {
  if (!log_path) return report;
  return report + "\n\nPlease send this file with your report:\n" + log_path->string();
}

std::string describe_backtrace_frame(int number, std::string_view symbol_text) {
  const std::string prefix = std::to_string(number) + ": ";
  // "<module>(<symbol>+<offset>) [<address>]"; the module's own name may hold
  // parentheses, so the parts are found from the end.
  const auto address_start = symbol_text.rfind(" [");
  if (address_start == std::string_view::npos || address_start == 0 || symbol_text[address_start - 1] != ')') {
    return prefix + std::string(symbol_text);
  }
  const auto open = symbol_text.rfind('(', address_start - 1);
  if (open == std::string_view::npos) return prefix + std::string(symbol_text);
  const auto module = symbol_text.substr(0, open);
  // For "./game(_Z3runv+0x1c) [0x5581]" the module is "./game" and this is "_Z3runv+0x1c", which
  // gives "run() in ./game".
  const auto inside = symbol_text.substr(open + 1, address_start - 1 - (open + 1));
  const auto plus = inside.rfind('+');
  // Without a "+" `plus` is npos, and the whole text counts as the name.
  const auto name = inside.substr(0, plus);
  if (!name.empty()) return prefix + demangle(std::string(name)) + " in " + std::string(module);
  if (plus != std::string_view::npos) return prefix + std::string(module) + std::string(inside.substr(plus));
  return prefix + std::string(symbol_text);
}

std::string capture_backtrace() {
  void* frames[128];
  // Frames come innermost first, so a stack deeper than 128 loses its outermost callers.
  const int count = backtrace(frames, 128);
  char** symbols = backtrace_symbols(frames, count);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '\n';
    if (symbols != nullptr) {
      text += describe_backtrace_frame(i, symbols[i]);
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "%p", frames[i]);
      text += std::to_string(i) + ": " + address;
    }
  }
  // `backtrace_symbols` returns one block holding all the strings, so a single `free` suffices; a
  // null result is fine here too.
  std::free(symbols);
  return text;
}

void panic_hook(std::string_view title, const PanicInfo& failure) noexcept {
  if (reporting) {
    // The function is noexcept: an exception leaving it would terminate the process, so even this
    // plain line is guarded.
    try {
      print_error_line(describe_panic(failure));
    } catch (...) {
    }
    return;
  }
  reporting = true;
  try {
    const std::string text = crash_report_text(title, failure);
    write_run_log_line("\n" + text + "\n\nbacktrace:\n" + capture_backtrace());
    write_crash_report(text);
    const std::string box_text = crash_box_text(text, run_log_path());
    if (is_headless_or_scripted()) {
      print_error_line(box_text);
    } else {
      show_error_box_without_stopping(std::string(title), box_text);
    }
  } catch (...) {
    // Out of memory while reporting: nothing more can be said.
  }
  // Reached after a caught exception as well, so a later failure on this thread is reported in
  // full again.
  reporting = false;
}

}  // namespace recomp
