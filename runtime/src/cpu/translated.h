// What every translated routine of the game includes: named guest addresses,
// typed globals, the call helpers and the entry trace.
#pragma once

#include <initializer_list>
#include <span>

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "cpu/instructions.h"

namespace recomp {

// A guest routine's entry address.
struct Routine {
  u32 address;
  constexpr bool exists() const { return address != 0; }
};

// A stretch of the game's code that the program runs from the player's
// executable (cpu/interpreter.h): from `start` until execution reaches
// `resume`, where the translated code takes over.
struct GameCodeStretch {
  const char* name;
  u32 start;
  u32 resume;
};

// A guest global of type T (u8, u16, u32 or their signed forms).
template <class T>
struct Global {
  u32 address;
};

template <class T>
inline T get(CpuState& c, Global<T> g) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
  return static_cast<T>(read_guest_memory(c, g.address, sizeof(T)));
}
template <class T, class V>
inline void put(CpuState& c, Global<T> g, V value) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
  write_guest_memory(c, g.address, sizeof(T), static_cast<u32>(static_cast<T>(value)));
}

// The return address of a call whose guest address is not known: a distinct
// value inside the calling routine, its entry plus the call site's number.
constexpr u32 return_point(Routine caller, u32 call_site) { return caller.address + call_site; }

// The first thing every translated routine does.
inline void function_entry(CpuState& c, Routine self) {
  if (c.entry_trace) [[unlikely]]
    trace_guest_function_entry(c, self.address);
}

[[nodiscard]] inline bool call_guest(CpuState& c, Routine callee, u32 return_address) {
  return call_guest(c, callee.address, return_address);
}

// Stack argument `number` of the routine that has just been entered (1 is
// the leftmost of the prototype, at ESP+4).
inline u32 stack_argument(CpuState& c, unsigned number) { return rd32(c, c.esp + 4 * number); }

// A guest CALL of a cdecl routine by name with dword arguments: they are
// pushed, the routine is called, and the caller removes them after it came
// back. Returns whether the caller goes on.
[[nodiscard]] inline bool call_guest_cdecl(CpuState& c, Routine callee, std::initializer_list<u32> arguments,
                                           u32 return_address) {
  push_arguments(c, arguments);
  if (!call_guest(c, callee, return_address)) return false;
  c.esp += 4 * static_cast<u32>(arguments.size());
  return true;
}

// A guest CALL of a stdcall routine by name: the callee removes the
// arguments. Returns whether the caller goes on.
[[nodiscard]] inline bool call_guest_stdcall(CpuState& c, Routine callee, std::initializer_list<u32> arguments,
                                             u32 return_address) {
  push_arguments(c, arguments);
  return call_guest(c, callee, return_address);
}

// An import of the Windows release: the address of its import slot and the
// name of its import entry, "<dll>!<function>" with the DLL in lowercase.
// Either may be unknown (0 or nullptr), not both.
struct Import {
  const char* name;
  u32 slot;
};

// Where a call of the import goes: the dword in its slot, or, for an import
// whose slot is not known, the thunk of the import entry of that name. Stops
// the game when the game's import table has no such entry.
u32 import_target(CpuState& c, Import import);

// A guest CALL of a Win32 import (stdcall: the handler removes the
// arguments). Returns whether the caller goes on.
[[nodiscard]] inline bool call_import(CpuState& c, Import import, std::initializer_list<u32> arguments,
                                      u32 return_address) {
  push_arguments(c, arguments);
  return call_guest_indirect(c, import_target(c, import), return_address);
}

// A switch through a table of code addresses in the game's image: the
// address read from entry `index`, and which of the routine's own labels it
// is (its position in `labels`), or -1 when it is none of them.
struct SwitchTarget {
  u32 address;
  int label;
};
SwitchTarget switch_target(CpuState& c, u32 table, u32 index, std::span<const u32> labels);

// FS:[offset], the thread information block of the Windows release.
inline u32 read_fs(CpuState& c, u32 offset) { return rd32(c, c.fs_base + offset); }
inline void write_fs(CpuState& c, u32 offset, u32 value) { wr32(c, c.fs_base + offset, value); }

// The frame of a routine guarded by structured exception handling, as the
// game's compiler lays it out below EBP. The registration record (previous
// link, handler) lies at EBP-16 and is the head of the FS:[0] chain while
// the frame is open.
namespace exception_frame {
inline constexpr u32 try_level = 4;            // EBP-4: the guarded block running, -1 for none
inline constexpr u32 scope_table = 8;          // EBP-8
inline constexpr u32 handler = 12;             // EBP-12
inline constexpr u32 registration = 16;        // EBP-16: the previous FS:[0]
inline constexpr u32 exception_pointers = 20;  // EBP-20: written by the handler for the filter
inline constexpr u32 saved_stack = 24;         // EBP-24: ESP after the prologue
}  // namespace exception_frame

// The prologue: PUSH EBP; MOV EBP,ESP; PUSH -1; PUSH scope_table;
// PUSH handler; PUSH FS:[0]; MOV FS:[0],ESP; SUB ESP,local_bytes. The routine
// then pushes the registers it keeps and stores ESP at EBP-24.
void open_exception_frame(CpuState& c, u32 scope_table, u32 handler, u32 local_bytes);
// Unlinks the frame: FS:[0] = the previous registration at EBP-16.
inline void unlink_exception_frame(CpuState& c) { write_fs(c, 0, rd32(c, c.ebp - exception_frame::registration)); }
inline void set_try_level(CpuState& c, u32 level) { wr32(c, c.ebp - exception_frame::try_level, level); }

}  // namespace recomp

// A guest CALL by name: when the guest stack does not come back to this
// call's return address, the current routine returns at once.
#define GUEST_CALL(c, callee, return_address)                           \
  do {                                                                  \
    if (!::recomp::call_guest((c), (callee), (return_address))) return; \
  } while (0)

// A guest CALL through a computed address (a table entry, an import slot).
#define GUEST_CALL_INDIRECT(c, target, return_address)                           \
  do {                                                                           \
    if (!::recomp::call_guest_indirect((c), (target), (return_address))) return; \
  } while (0)

// Calls with dword stack arguments, pushed the last first; each returns from
// the current routine when the guest stack did not come back to the call.
// A cdecl call by name, the arguments removed after the call:
//   GUEST_CALL_CDECL(c, L::empty_hook, return_address, text, value);
#define GUEST_CALL_CDECL(c, callee, return_address, ...)                                     \
  do {                                                                                       \
    if (!::recomp::call_guest_cdecl((c), (callee), {__VA_ARGS__}, (return_address))) return; \
  } while (0)

// A stdcall call by name, the callee removes the arguments.
#define GUEST_CALL_STDCALL(c, callee, return_address, ...)                                     \
  do {                                                                                         \
    if (!::recomp::call_guest_stdcall((c), (callee), {__VA_ARGS__}, (return_address))) return; \
  } while (0)

// A Win32 import, declared with IMPORT in a declaration file:
//   GUEST_CALL_IMPORT(c, L::import_SetCursor, return_address, cursor);
#define GUEST_CALL_IMPORT(c, import, return_address, ...)                               \
  do {                                                                                  \
    if (!::recomp::call_import((c), (import), {__VA_ARGS__}, (return_address))) return; \
  } while (0)

// A call of a COM method through the object's method table; the object is
// pushed last, the method removes everything:
//   GUEST_COM_CALL(c, surface, 0x80, return_address, 0);  // Unlock(surface, 0)
#define GUEST_COM_CALL(c, object, method_offset, return_address, ...)                                        \
  do {                                                                                                       \
    if (!::recomp::call_com_method((c), (object), (method_offset), {__VA_ARGS__}, (return_address))) return; \
  } while (0)

// Helpers that make guest calls for a routine (a part of its body, a step of
// a routine written as steps) return whether the routine goes on: a
// `[[nodiscard]] bool`, or for a step the step that follows, with a value of
// its own for "the guest stack went elsewhere". Inside such a helper, a call
// that does not come back makes the helper return `unwound` at once; its
// caller passes that on the same way until the routine returns.
//   GUEST_CALL_OR(c, L::set_mouse_position, return_address, false);
//   GUEST_GO_ON_OR(call_guest_cdecl(c, L::empty_hook, {text}, return_address), false);
//   GUEST_GO_ON_OR(load_map_position<L>(f, site), Step::unwound);
#define GUEST_GO_ON_OR(goes_on, unwound) \
  do {                                   \
    if (!(goes_on)) return (unwound);    \
  } while (0)

// A guest CALL by name inside such a helper.
#define GUEST_CALL_OR(c, callee, return_address, unwound) \
  GUEST_GO_ON_OR(::recomp::call_guest((c), (callee), (return_address)), unwound)
