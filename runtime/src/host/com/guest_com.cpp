/*
 * Lays out COM vtables and objects in guest memory, giving each slot its own entry in c.imports
 * and storing that entry's thunk address in the slot.
 */
#include "host/com/guest_com.h"

#include <cstdio>
#include <string>

#include "cpu/guest_memory.h"
#include "host/guest_heap.h"

namespace recomp {

u32 build_com_vtable(CpuState& c, std::string_view interface_name, u32 slot_count,
                     std::span<const ComMethod> methods) {
  const u32 vtable = guest_heap_alloc(c, 4 * slot_count);
  for (u32 slot = 0; slot < slot_count; ++slot) {
    const u32 offset = 4 * slot;
    HostFunction handler = nullptr;
    for (const ComMethod& method : methods) {
      if (method.offset == offset) {
        handler = method.handler;
        break;
      }
    }
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, " method 0x%x", offset);
    // The index is taken before the push, so it names the new entry; the thunk address encodes it,
    // so entries must keep their places afterwards.
    const u32 index = static_cast<u32>(c.imports.size());
    c.imports.push_back({std::string(interface_name) + suffix, handler});
    wr32(c, vtable + offset, import_thunk_base + index);
  }
  return vtable;
}

u32 new_guest_com_object(CpuState& c, u32 vtable) {
  const u32 object = guest_heap_alloc(c, 8);
  wr32(c, object, vtable);
  return object;
}

}  // namespace recomp
