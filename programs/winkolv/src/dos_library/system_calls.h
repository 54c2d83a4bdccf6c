// The DOS run-time library's calls towards the machine that the platform
// layer reaches without an address: the DOS call and the date call with
// their blocks, the environment look-up, the arc tangent and the two
// program launches. Translated callers call them through this record, so
// that a test can put its own function in a slot (and put it back).
#pragma once

#include "cpu/cpu_state.h"

namespace kolv::dos_library {

using recomp::CpuState;
using recomp::i32;
using recomp::u32;

// The library's register block: EAX, EBX, ECX, EDX, ESI, EDI, carry word.
namespace register_block {
enum : u32 { eax = 0, ebx = 4, ecx = 8, edx = 12, esi = 16, edi = 20, carry = 24 };
constexpr u32 size = 28;
}  // namespace register_block

// The date block: day, month, year (word), day of the week.
namespace date_block {
enum : u32 { day = 0, month = 1, year = 2, day_of_week = 4 };
}  // namespace date_block

struct SystemCalls {
  // Int 21h with the registers of the block at `in`; the registers and the
  // carry come back in the block at `out`. Returns the output EAX; the
  // processor's registers are kept.
  u32 (*dos_call)(CpuState& c, u32 in, u32 out);
  // Int 21h AH=2Ah into the date block at `block`.
  void (*get_date)(CpuState& c, u32 block);
  // The address of the value of the environment variable named at `name`,
  // or 0 when it is not set.
  u32 (*environment_value)(CpuState& c, u32 name);
  // The arc tangent of the double at [ESP]: removes those 8 bytes and leaves
  // the result in radians on the x87 stack.
  void (*arc_tangent)(CpuState& c);
  // Runs a program and waits for it. `arguments` is the guest address of
  // the call's stack arguments: the mode, the program's path, the argument
  // texts (argument 0 first) and a null entry. Returns the program's exit
  // code, or -1 when it could not be run. `spawn_on_path` also looks in the
  // folders of the PATH variable when the name has neither a backslash nor
  // a colon.
  i32 (*spawn)(CpuState& c, u32 arguments);
  i32 (*spawn_on_path)(CpuState& c, u32 arguments);
};

SystemCalls& system_calls();

}  // namespace kolv::dos_library
