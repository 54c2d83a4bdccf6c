// The library's reports: printf to the standard output, the assertion
// report, and the handler of the structured-exception frames.
#include <string>

#include "base/run_log.h"
#include "cpu/guest_strings.h"
#include "game_library/library.h"
#include "host/kernel32/files/file_handler_support.h"

namespace kolv::library {

using recomp::stack_argument;

// The text goes to the runtime's standard output as a write of the standard
// output handle would send it. Result: the length of the formatted text.
void printf(CpuState& c) {
  recomp::function_entry(c, Win::printf);
  const std::string text = format_print_text(c, stack_argument(c, 1), c.esp + 8);
  recomp::file_handlers::write_to_standard_output(text_stream_bytes(text));
  c.eax = static_cast<u32>(text.size());
  recomp::guest_return(c);
}

// The report goes to the run log and the game carries on: its callers go on
// after the report with what they have.
void _assert(CpuState& c) {
  recomp::function_entry(c, Win::_assert);
  recomp::write_run_log_line(assertion_text(c, stack_argument(c, 1), stack_argument(c, 2), stack_argument(c, 3)));
  recomp::guest_return(c);
}

std::string assertion_text(CpuState& c, u32 expression, u32 file, u32 line) {
  return "Assertion failed: " + recomp::read_guest_string(c, expression) + ", file " +
         recomp::read_guest_string(c, file) + ", line " + std::to_string(line);
}

// The runtime dispatches no exception into the game (a fault of the game's
// code ends the program with the runtime's report), so the handler is never
// called with one; were it called, it passes the exception on to the next
// frame of the chain. Result: 1, ExceptionContinueSearch.
void _except_handler3(CpuState& c) {
  recomp::function_entry(c, Win::_except_handler3);
  c.eax = continue_search;
  recomp::guest_return(c);
}

}  // namespace kolv::library
