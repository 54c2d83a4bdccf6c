// The structure starts in state 8 with no work; its footprint block goes
// into the terrain layer under it, and its overlay list is built from the
// class's template with a count factor of a fifth of its full pool.
#include "object_drawing/structure_footprint.h"

#include "object_drawing/structure_fields.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

namespace {

namespace SR = StructureRecord;

constexpr u8 set_up_state = 8;
constexpr u16 BLOCK_LIFT = 32;  // the stamping takes it off again

}  // namespace

template <class L>
void set_up_structure_footprint(CpuState& c) {
  constexpr recomp::Routine self = L::set_up_structure_footprint;
  recomp::function_entry(c, self);
  const u32 record = c.ebp;
  wr8(c, record + SR::state, set_up_state);
  wr32(c, record + SR::work_left, 0);
  recomp::set_ax(c, rd16(c, record + SR::x));
  recomp::set_bx(c, rd16(c, record + SR::y) + BLOCK_LIFT);
  c.ecx = rd8(c, c.esi + StructureTypeRecord::width);
  recomp::set_dl(c, rd8(c, c.esi + StructureTypeRecord::height));
  c.esi = L::structure_footprint_block;
  GUEST_CALL(c, L::stamp_terrain_block, recomp::return_point(self, 1));
  c.ebp = record;
  recomp::set_ax(c, rd16(c, record + SR::pool_full));
  recomp::set_dx(c, 0);
  recomp::divide_u16(c, 5);
  recomp::set_cx(c, recomp::ax(c));
  recomp::set_ax(c, rd16(c, record + SR::x));
  recomp::set_bx(c, rd16(c, record + SR::y));
  c.esi = L::footprint_overlay_template;
  c.edi = rd32(c, record + SR::extra_pointer);
  GUEST_CALL(c, L::build_structure_overlays, recomp::return_point(self, 2));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_up_structure_footprint)

}  // namespace kolv
