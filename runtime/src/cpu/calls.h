// Control transfer between guest routines, and between the host and guest
// code.
//
// The calling protocol: a guest CALL pushes its return address R and runs the
// callee; a guest RET leaves the popped address in `return_check`. After every
// call the caller goes on only when `return_check` equals R; otherwise it
// returns at once, and so does every host frame above it, until the frame
// whose own R matches. Host frames thus unwind to whatever guest frame the
// guest stack returns to.
#pragma once

#include <initializer_list>

#include "cpu/cpu_state.h"
#include "cpu/guest_memory.h"
#include "host/timers/timers.h"

namespace recomp {

// Transfers control to a guest address, as a call (the caller pushed the
// return address) or a jump (nothing pushed): import thunks from 0xF0000000
// up run their handler, other addresses their translated function. Stops the
// game when there is none.
void call_guest_address(CpuState& c, u32 target);

// Calls guest code from the host with dword arguments (the first ends at
// ESP+4) and the return address 0; returns EAX. EBX, EBP, ESI and EDI are
// kept; ESP is not restored.
u32 call_guest_function(CpuState& c, u32 target, std::initializer_list<u32> arguments);

// What the host keeps across guest code that it runs in the middle of other
// guest code (timer callbacks, hardware interrupts, the mouse handler): the
// general registers, the flags with the interrupt-disable flag, and the x87
// registers, top and control word.
struct SavedGuestState {
  u32 regs[8];
  u8 cf, zf, sf, of, df, last_result, interrupts_disabled;
  double fpu_stack[8];
  unsigned fpu_top;
  u8 c0, c1, c2, c3;
  u16 fpu_control;
};
SavedGuestState save_guest_state(const CpuState& c);
void restore_guest_state(CpuState& c, const SavedGuestState& saved);

// The service point that translated loops visit when `service_due` is set.
void run_service_point(CpuState& c);

// Sleeps the game thread and adds the time that really passed to the
// machine's idle seconds.
void host_sleep(CpuState& c, u64 seconds, u32 nanoseconds);

// Called at the entry of every translated function while `entry_trace` is on.
void trace_guest_function_entry(CpuState& c, u32 address);

// Stops the game: guest calls nested past `max_call_depth`.
[[noreturn]] void stop_runaway_recursion(CpuState& c);

// Runs the translated function at `target` (no push), by exact address.
inline void enter_guest_function(CpuState& c, u32 target) {
  if (HostFunction f = find_function(c.function_table, target)) [[likely]]
    f(c);
  else
    call_guest_address(c, target);  // reports the missing code
}

// A guest CALL of a routine by its address. Returns whether the caller goes
// on after the call.
[[nodiscard]] inline bool call_guest(CpuState& c, u32 target, u32 return_address) {
  push32(c, return_address);
  if (++c.call_depth > c.max_call_depth) [[unlikely]]
    stop_runaway_recursion(c);
  enter_guest_function(c, target);
  --c.call_depth;
  return c.return_check == return_address;
}

// A guest CALL through a register or memory operand: imports and computed
// targets.
[[nodiscard]] inline bool call_guest_indirect(CpuState& c, u32 target, u32 return_address) {
  push32(c, return_address);
  if (++c.call_depth > c.max_call_depth) [[unlikely]]
    stop_runaway_recursion(c);
  call_guest_address(c, target);
  --c.call_depth;
  return c.return_check == return_address;
}

// Pushes dword arguments for a call, the last first, so that the first ends
// at ESP (the order of both stdcall and cdecl).
inline void push_arguments(CpuState& c, std::initializer_list<u32> arguments) {
  for (const u32* a = arguments.end(); a != arguments.begin();) push32(c, *--a);
}

// A guest CALL of a COM method: pushes the arguments, then the object, and
// calls through the dword at `method_offset` of the object's method table
// (whose address is the object's first dword). The method removes what was
// pushed (stdcall). Returns whether the caller goes on.
[[nodiscard]] inline bool call_com_method(CpuState& c, u32 object, u32 method_offset,
                                          std::initializer_list<u32> arguments, u32 return_address) {
  push_arguments(c, arguments);
  push32(c, object);
  return call_guest_indirect(c, rd32(c, rd32(c, object) + method_offset), return_address);
}

// A guest RET n.
inline void guest_return(CpuState& c, u32 popped_bytes = 0) {
  c.return_check = rd32(c, c.esp);
  c.esp += 4 + popped_bytes;
}

// A guest RETF n of 32-bit code: pops the return address into
// `return_check`, drops the code selector dword and removes n more bytes.
inline void far_return(CpuState& c, u32 popped_bytes = 0) {
  c.return_check = rd32(c, c.esp);
  c.esp += 8 + popped_bytes;
}

// A guest far CALL of 32-bit code: pushes the code selector as a dword, then
// the return address, and runs the callee, which ends with a far return.
// Returns whether the caller goes on after the call.
[[nodiscard]] inline bool call_guest_far(CpuState& c, u32 target, u16 code_selector,
                                         u32 return_address) {
  push32(c, code_selector);
  return call_guest(c, target, return_address);
}

// A loop back-edge of translated code.
inline void service_check(CpuState& c) {
  if (service_due.load(std::memory_order_relaxed)) [[unlikely]]
    run_service_point(c);
}

}  // namespace recomp
