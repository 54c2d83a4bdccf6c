// Services over all objects or all structures of a region: the objects of
// one side that stand in an object's region lose their region flag (and
// their unit records are updated), and the DOS release's demotion of a
// region's stage-5 structures.
#include "core_services/object_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

// The structure table is walked as 35 records of 80 bytes, 2800 bytes in all; the offsets below
// count from a record's start.
inline constexpr u32 STRUCTURE_COUNT = 35;
inline constexpr u32 STRUCTURE_SIZE = 80;
namespace Structure {
inline constexpr u32 type_index = 4;
inline constexpr u32 active = 28;  // u16
inline constexpr u32 region = 30;
inline constexpr u32 stage = 65;
}  // namespace Structure
inline constexpr u8 in_region = 0x04;  // `flags135`
inline constexpr u8 full_stage = 5;

}  // namespace

// EBP holds the calling object: its position gives the region and its side the filter. Each
// present object of that side with the region flag set then has its own position looked up. The
// caller's own record is not left out, so it can lose the flag too. If the caller stands in no
// region (CF set), nothing changes.
template <class L>
void release_side_objects_in_region(CpuState& c) {
  constexpr recomp::Routine self = L::release_side_objects_in_region;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 caller = c.ebp;
  recomp::set_ax(c, rd16(c, caller + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, caller + ObjectRecord::y));
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
  if (!c.cf) {
    const u32 region = c.esi;
    const u8 side = rd8(c, caller + ObjectRecord::side_flags) & side_mask;
    // EDI is the loop counter and is not saved around the lookup, so find_region_at_point has to
    // leave it alone.
    for (c.edi = L::object_table; c.edi < L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
         c.edi += OBJECT_RECORD_SIZE) {
      const u8 flags = rd8(c, c.edi + ObjectRecord::side_flags);
      if ((flags & present_on_map) != 0 && (flags & side_mask) == side &&
          (rd8(c, c.edi + ObjectRecord::flags135) & in_region) != 0) {
        recomp::set_ax(c, rd16(c, c.edi + ObjectRecord::x));
        recomp::set_bx(c, rd16(c, c.edi + ObjectRecord::y));
        GUEST_CALL(c, L::find_region_at_point, return_point(self, 2));
        if (c.esi == region) {
          wr8(c, c.edi + ObjectRecord::flags135, rd8(c, c.edi + ObjectRecord::flags135) & ~in_region);
          if (rd8(c, caller + ObjectRecord::mode) != 2) {
            // flag_unit_record takes its object in EBP. Without the save and restore, EBP would
            // stay on this object and EDI could lose the loop's place.
            recomp::push_all_registers(c);
            c.ebp = c.edi;
            GUEST_CALL(c, L::flag_unit_record, return_point(self, 3));
            recomp::pop_all_registers(c);
          }
        }
      }
      recomp::service_check(c);
    }
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(release_side_objects_in_region)

void demote_region_structures(CpuState& c) {
  recomp::function_entry(c, Dos::demote_region_structures);
  recomp::push_all_registers(c);
  const u32 region = c.esi;
  for (u32 s = Dos::structure_records; s < Dos::structure_records + STRUCTURE_COUNT * STRUCTURE_SIZE;
       s += STRUCTURE_SIZE) {
    // Stage 5 alone passes and becomes 4 before the drawing is updated, so a second run skips the
    // structure unless its stage was raised again.
    if (rd8(c, s + Structure::type_index) == 0 && rd32(c, s + Structure::region) == region &&
        recomp::rd16(c, s + Structure::active) != 0 && rd8(c, s + Structure::stage) == full_stage) {
      wr8(c, s + Structure::stage, full_stage - 1);
      recomp::push_all_registers(c);
      GUEST_CALL(c, Dos::update_structure_drawing, return_point(Dos::demote_region_structures, 1));
      recomp::pop_all_registers(c);
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace kolv
