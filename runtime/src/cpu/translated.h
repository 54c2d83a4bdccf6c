// What every translated routine of the game includes: named guest addresses,
// typed globals, the call helpers and the entry trace.
#pragma once

#include "cpu/calls.h"
#include "cpu/guest_memory.h"
#include "cpu/instructions.h"

namespace recomp {

// A guest routine's entry address.
struct Routine {
  u32 address;
  constexpr bool exists() const { return address != 0; }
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

}  // namespace recomp

// A guest CALL by name: when the guest stack does not come back to this
// call's return address, the current routine returns at once.
#define GUEST_CALL(c, callee, return_address)                          \
  do {                                                                 \
    if (!::recomp::call_guest((c), (callee), (return_address))) return; \
  } while (0)

// A guest CALL through a computed address (a table entry, an import slot).
#define GUEST_CALL_INDIRECT(c, target, return_address)                          \
  do {                                                                          \
    if (!::recomp::call_guest_indirect((c), (target), (return_address))) return; \
  } while (0)

// A cdecl call by name with dword arguments, removed after the call:
//   GUEST_CALL_CDECL(c, L::empty_hook, return_address, text, value);
#define GUEST_CALL_CDECL(c, callee, return_address, ...)                                        \
  do {                                                                                          \
    if (!::recomp::call_guest_cdecl((c), (callee), {__VA_ARGS__}, (return_address))) return; \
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
