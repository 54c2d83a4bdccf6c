// Three set-up routines that the structure types name: each puts its
// structure into state 8 with no work. The watch structure and the lamp
// structure stamp their terrain block under the structure (passing y + 32,
// which the stamp moves back up) and build their overlay list from their
// template with a count factor of a fifth of the full pool; the lamp and the
// linked structures draw their random lamp bits, and a linked structure
// takes its region and its owner side's pool.
#include "object_drawing/structure_types_setup.h"

#include "object_drawing/structure_drawing.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;

constexpr u8 set_up_state = 8;

enum Site : u32 { random_bits = 1, stamp, overlays, region, pool };

// The terrain block under the structure and its overlay list.
template <class L>
void stamp_and_build_overlays(CpuState& c, recomp::Routine self, u32 type, u32 block, u32 overlay_template) {
  const u32 s = c.ebp;
  recomp::set_ax(c, rd16(c, s + SR::x));
  recomp::set_bx(c, rd16(c, s + SR::y) + 32u);
  c.ecx = rd8(c, type + StructureTypeRecord::width);
  recomp::set_dl(c, rd8(c, type + StructureTypeRecord::height));
  c.esi = block;
  GUEST_CALL(c, L::stamp_terrain_block, return_point(self, stamp));
  c.eax = rd16(c, s + SR::pool_full);
  c.edx = 0;
  recomp::set_bx(c, 5);
  recomp::divide_u16(c, 5);
  recomp::set_cx(c, recomp::ax(c));
  recomp::set_ax(c, rd16(c, s + SR::x));
  recomp::set_bx(c, rd16(c, s + SR::y));
  c.esi = overlay_template;
  c.edi = rd32(c, s + SR::extra_pointer);
  GUEST_CALL(c, L::build_structure_overlays, return_point(self, overlays));
  recomp::guest_return(c);
}

// State 8, no work, no blinking and fresh random lamp bits.
template <class L>
[[nodiscard]] bool start_lamps(CpuState& c, recomp::Routine self) {
  const u32 s = c.ebp;
  wr8(c, s + SR::state, set_up_state);
  wr32(c, s + SR::work_left, 0);
  wr8(c, s + SR::blink_counter, 0);
  GUEST_CALL_OR(c, L::random_second_stream, return_point(self, random_bits), false);
  wr8(c, s + SR::random_lights, recomp::al(c));
  return true;
}

}  // namespace

template <class L>
void set_up_watch_structure(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_watch_structure;
  recomp::function_entry(c, self);
  const u32 s = c.ebp;
  wr8(c, s + SR::state, set_up_state);
  wr8(c, s + SR::sprite_frame, 0);
  wr8(c, s + SR::flags, rd8(c, s + SR::flags) & ~ownership_seen);
  wr32(c, s + SR::work_left, 0);
  stamp_and_build_overlays<L>(c, self, c.esi, L::watch_terrain_block, L::watch_overlay_template);
}

template <class L>
void set_up_lamp_structure(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_lamp_structure;
  recomp::function_entry(c, self);
  const u32 type = c.esi;
  if (!start_lamps<L>(c, self)) return;
  stamp_and_build_overlays<L>(c, self, type, L::lamp_structure_terrain_block, L::lamp_structure_overlay_template);
}

template <class L>
void set_up_linked_structure(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_linked_structure;
  recomp::function_entry(c, self);
  if (!start_lamps<L>(c, self)) return;
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebp);
  GUEST_CALL(c, L::assign_structure_region, return_point(self, region));
  GUEST_CALL(c, L::copy_side_pool_to_structure, return_point(self, pool));
  c.ebp = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_up_watch_structure)
KOLV_FOR_BOTH_RELEASES(set_up_lamp_structure)
KOLV_FOR_BOTH_RELEASES(set_up_linked_structure)

}  // namespace kolv
