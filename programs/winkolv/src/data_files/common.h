// Small helpers shared by the routines of this folder.
#pragma once

#include <initializer_list>

#include "layout/layout.h"

namespace kolv {

// A guest call with dword stack arguments that the caller removes again
// (the first argument lies nearest the return address). Returns whether the
// caller goes on.
[[nodiscard]] inline bool call_with_stack_arguments(CpuState& c, recomp::Routine callee, u32 return_address,
                                                    std::initializer_list<u32> arguments) {
  for (auto it = arguments.end(); it != arguments.begin();) recomp::push32(c, *--it);
  if (!recomp::call_guest(c, callee, return_address)) return false;
  c.esp += 4 * static_cast<u32>(arguments.size());
  return true;
}

// The world type (0-4) of the current level: byte 110 of its level record.
template <class L>
u32 current_world_type(CpuState& c) {
  return recomp::rd8(c, L::level_records + get(c, L::current_level_number) * 240u + 0x6E);
}

}  // namespace kolv
