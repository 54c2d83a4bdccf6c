// The import-handler rule as every import handler follows it: stdcall
// arguments at ESP+4 upward, the result in EAX, the return address into
// `return_check`, and the return address and the arguments removed from the
// guest stack.
#pragma once

#include "cpu/calls.h"
#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"

namespace recomp {

// Argument `number` of the call, 1 being the leftmost of the prototype.
inline u32 stdcall_argument(CpuState& c, unsigned number) { return rd32(c, c.esp + 4 * number); }

// Sets EAX and returns to the caller, removing `argument_count` arguments.
inline void finish_import(CpuState& c, unsigned argument_count, u32 result) {
  c.eax = result;
  guest_return(c, 4 * argument_count);
}

// A function the game needs only for a fixed answer. Every name with the same
// answer and argument count shares one instantiation, whichever DLL it is of.
template <u32 Result, unsigned ArgumentCount>
void constant_stub(CpuState& c) {
  finish_import(c, ArgumentCount, Result);
}

// Win32's ERROR_NOACCESS: the answer of a handler asked to move data through
// a guest range that passes the end of the address space.
inline constexpr u32 error_no_access = 998;

}  // namespace recomp
