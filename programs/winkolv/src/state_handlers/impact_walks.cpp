// The DOS release's walks over a list of object indexes: an impact of
// strength DH on each listed object, and the removal of those it leaves
// below zero.
#include "state_handlers/idle_actions.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd8;
using recomp::return_point;

constexpr u8 list_end = 255;
// The list holds one byte per object at the most, and its end.
constexpr u32 list_limit = 241;

// Walks the list; `spared` (bits 0-2 of a side byte) skips the objects of
// one side, and `remove` takes an object out of play.
[[nodiscard]] bool walk_list(CpuState& c, recomp::Routine self, int spared, recomp::Routine remove,
                             bool keep_ebx) {
  c.esi = Dos::listed_object_indexes;
  recomp::set_dl(c, 184);
  for (u32 n = 0; n < list_limit; ++n) {
    const u8 index = rd8(c, c.esi);
    c.eax = (c.eax & 0xFFFFFF00u) | index;
    ++c.esi;
    if (index == list_end) return true;
    c.eax = 184u * index;
    c.ebp = Dos::object_table + c.eax;
    recomp::service_check(c);
    if (spared >= 0 && (rd8(c, c.ebp + 49) & 7) == spared) continue;
    GUEST_CALL_OR(c, Dos::set_object_after_impact, return_point(self, 1), false);
    if (!c.sf || (rd8(c, c.ebp + 49) & 4) == 0) continue;
    push32(c, c.esi);
    push32(c, c.edx);
    if (keep_ebx) push32(c, c.ebx);
    GUEST_CALL_OR(c, remove, return_point(self, 2), false);
    if (keep_ebx) c.ebx = pop32(c);
    c.edx = pop32(c);
    c.esi = pop32(c);
  }
  return true;
}

}  // namespace

void apply_impact_to_listed_objects_by_side(CpuState& c) {
  constexpr recomp::Routine self = Dos::apply_impact_to_listed_objects_by_side;
  recomp::function_entry(c, self);
  const u8 spared = rd8(c, c.ebp + 49) & 7;
  c.ebx = (c.ebx & 0xFFFFFF00u) | spared;
  if (walk_list(c, self, spared, Dos::step_object_orders_saving_registers, true)) recomp::guest_return(c);
}

void apply_impact_to_listed_objects(CpuState& c) {
  constexpr recomp::Routine self = Dos::apply_impact_to_listed_objects;
  recomp::function_entry(c, self);
  if (walk_list(c, self, -1, Dos::remove_object_now, false)) recomp::guest_return(c);
}

}  // namespace kolv
