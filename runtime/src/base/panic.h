// The panic path: every failure of the game's code or a missing piece of the
// runtime stops the game through here.
//
// `panic` hands the message and its source location to the installed hook
// (the crash report in a real run, a recorder in tests) and then unwinds the
// failing thread with a `Panic` exception, which the thread's outermost frame
// turns into the process's exit status.
#pragma once

#include <exception>
#if !defined(__clang__)
#include <source_location>
#endif
#include <string>

namespace recomp {

struct PanicInfo {
  std::string message;
  std::string file;
  unsigned line = 0;
  unsigned column = 0;
};

// What unwinds a failing thread. Catch it only at a thread's outermost frame
// (or in a test).
class Panic : public std::exception {
 public:
  explicit Panic(PanicInfo info) : info_(std::move(info)) {}
  const char* what() const noexcept override { return info_.message.c_str(); }
  const PanicInfo& info() const noexcept { return info_; }

 private:
  PanicInfo info_;
};

using PanicHook = void (*)(const PanicInfo&);

// Installs the hook that reports a panic; nullptr restores the default, which
// prints "panicked at <file>:<line>:<column>:\n<message>" on standard error.
// Returns the previous hook.
PanicHook set_panic_hook(PanicHook hook);

// "panicked at <file>:<line>:<column>:\n<message>"
std::string describe_panic(const PanicInfo& info);

// Where a panic was raised: std::source_location where the standard library
// and compiler agree on it, the compiler's builtins otherwise.
struct SourceLocation {
  const char* file;
  unsigned line;
  unsigned column;
#if defined(__clang__)
  static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                          unsigned column = __builtin_COLUMN()) {
    return {file, line, column};
  }
#else
  static constexpr SourceLocation current(std::source_location here = std::source_location::current()) {
    return {here.file_name(), here.line(), here.column()};
  }
#endif
};

[[noreturn]] void panic(std::string message, SourceLocation where = SourceLocation::current());

}  // namespace recomp
