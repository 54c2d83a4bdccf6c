// COM interfaces in guest memory: each vtable slot holds the thunk address of
// an import entry, so a method call takes the same road as any imported
// function.
#pragma once

#include <span>
#include <string_view>

#include "cpu/function_table.h"
#include "cpu/types.h"

namespace recomp {

struct CpuState;

// One method of an interface: its vtable offset (a multiple of 4), the stack
// dwords its handler removes (the object included), and the handler.
struct ComMethod {
  u32 offset;
  u32 stack_dwords;
  HostFunction handler;
};

// A new vtable of `slot_count` slots on the guest heap. Every slot gets an
// import entry named "<interface> method 0x<offset>" with the first method
// listed for its offset, or none; a call through a slot without a handler
// stops the game. Returns the vtable's guest address.
u32 build_com_vtable(CpuState& c, std::string_view interface_name, u32 slot_count,
                     std::span<const ComMethod> methods);

// A new 8-byte object on the guest heap whose first dword is the vtable.
u32 new_guest_com_object(CpuState& c, u32 vtable);

}  // namespace recomp
