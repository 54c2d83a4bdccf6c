/*
 * Resolves the targets of guest import calls and table switches, and builds the guest stack frame
 * for exception handling.
 */
#include "cpu/translated.h"

#include <string_view>

#include "base/panic.h"

namespace recomp {

u32 import_target(CpuState& c, Import import) {
  if (import.slot != 0) return rd32(c, import.slot);
  const std::string_view name = import.name ? import.name : "";
  // The thunk address is the base plus the entry's index, so entry 3 gives base + 3.
  for (u32 i = 0; i < c.imports.size(); ++i)
    if (c.imports[i].name == name) return import_thunk_base + i;
  panic("the game's import table has no " + std::string(name));
}

SwitchTarget switch_target(CpuState& c, u32 table, u32 index, std::span<const u32> labels) {
  const u32 address = rd32(c, table + 4 * index);
  for (std::size_t i = 0; i < labels.size(); ++i)
    if (labels[i] == address) return {address, static_cast<int>(i)};
  return {address, -1};
}

void open_exception_frame(CpuState& c, u32 scope_table, u32 handler, u32 local_bytes) {
  push32(c, c.ebp);
  c.ebp = c.esp;
  push32(c, 0xFFFFFFFFu);
  push32(c, scope_table);
  push32(c, handler);
  // Pushed last, so ESP points at the record, link first and handler above it, when it becomes the
  // chain head.
  push32(c, read_fs(c, 0));
  write_fs(c, 0, c.esp);
  c.esp -= local_bytes;
}

}  // namespace recomp
