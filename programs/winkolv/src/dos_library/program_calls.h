// The run-time library calls of the DOS release's main routine and its fault
// machinery, reached without a guest call: the command line, the
// environment, two text routines, the set-jump and long-jump pair, the
// signals and the clean-up before the exit. Register arguments (EAX, EDX)
// and results (EAX) as the library has them; every other general register is
// kept unless a slot says otherwise. Tests put their own functions in the
// slots and put the old ones back.
#pragma once

#include "layout/layout.h"

namespace kolv::dos_library {

struct ProgramCalls {
  // EAX = buffer: copies the command line after the program's name into it,
  // zero-ended, without the blanks before it; EAX = the buffer.
  void (*getcmd)(CpuState& c);
  // EAX = name of an environment variable: EAX = its value's address in the
  // environment block, 0 when it is not set.
  void (*getenv)(CpuState& c);
  // EAX = text: upper-cases its letters in place; EAX = the text.
  void (*strupr)(CpuState& c);
  // EAX = text, EDX = text to find: EAX = its first occurrence, 0 when there
  // is none (an empty text to find is found at the start).
  void (*strstr)(CpuState& c);
  // EAX = jump buffer: keeps the registers and the stack pointer there with
  // `resume`, the code address where a long jump to the buffer goes on; EAX
  // = 0.
  void (*setjmp)(CpuState& c, u32 resume);
  // EAX = jump buffer, EDX = value: takes the registers and the stack back
  // from the buffer, EAX = the value (1 for 0), and goes on at the buffer's
  // resume address. It does not come back to its caller's code: the caller
  // returns at once without touching the guest state.
  void (*longjmp)(CpuState& c);
  // EAX = signal number, EDX = handler address (0 = the default action, 1 =
  // ignore): EAX = the previous handler, -1 for a number out of range.
  void (*signal)(CpuState& c);
  // EAX = signal number: the handler goes back to the default action and is
  // called with EAX = the number (`return_address` pushed for it). Returns
  // whether the caller goes on; EAX = 0 after the handler, the default action
  // or an ignored signal, -1 for a number out of range.
  bool (*raise)(CpuState& c, u32 return_address);
  // Undoes what the library's start-up installed, before its exit.
  void (*clean_up)(CpuState& c);
};

ProgramCalls& program_calls();

// The signal numbers the library knows: 1 to this count.
inline constexpr u32 library_signal_count = 31;

}  // namespace kolv::dos_library
