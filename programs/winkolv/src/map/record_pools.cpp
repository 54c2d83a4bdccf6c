// The two pools of ten-byte records, free when the first word is -1: the
// free-slot search of the map-item marks, and the frame's walk over the
// impact spots that steps and draws each live one.
#include "map/record_pools.h"

namespace kolv {

// Walks tables of fixed-size guest records in which a first word of 0xFFFF means free. The two
// general routines take table, count and record size as arguments, so the map sprites' update
// shares the same pass, while the ten-byte routines supply their own tables. Cursors live in guest
// registers, and both passes carry the draw list's end in EDI from one turn to the next and store
// it after the last.
void find_free_record(CpuState& c, u32 table, u32 count, u32 record_size) {
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ecx);
  c.edi = table;
  c.eax = 0xFFFFFFFFu;
  bool found = false;
  for (c.ecx = count; c.ecx != 0;) {
    if (recomp::rd16(c, c.edi) == 0xFFFF) {
      found = true;
      break;
    }
    c.edi += record_size;
    if (--c.ecx != 0) recomp::service_check(c);
  }
  c.ecx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.cf = !found;
}

bool pass_over_records(CpuState& c, u32 list_end, u32 table, u32 count, u32 record_size, u32 turn,
                       u32 return_address) {
  c.edi = recomp::rd32(c, list_end);
  c.esi = table;
  for (c.ecx = count; c.ecx != 0; --c.ecx, c.esi += record_size) {
    recomp::service_check(c);
    if (recomp::rd16(c, c.esi) == 0xFFFF) continue;
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    // On false the two saved registers are still on the guest stack and the list end is not
    // stored, so the caller has to return at once.
    if (!recomp::call_guest(c, turn, return_address)) return false;
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
  }
  recomp::wr32(c, list_end, c.edi);
  return true;
}

template <class L>
void find_free_ten_byte_slot(CpuState& c) {
  recomp::function_entry(c, L::find_free_ten_byte_slot);
  find_free_record(c, L::map_item_mark_table, L::ten_byte_pool_count, TEN_BYTE_RECORD_SIZE);
  recomp::guest_return(c);
}

template <class L>
void update_impact_spots(CpuState& c) {
  constexpr recomp::Routine self = L::update_impact_spots;
  recomp::function_entry(c, self);
  c.ebp = L::impact_spot_table;
  c.ecx = L::ten_byte_pool_count;
  c.edi = get(c, L::sprite_draw_list_end);
  // The count is tested after the turn, so it must be at least 1: a count of 0 would wrap ECX to
  // 0xFFFFFFFF.
  do {
    recomp::service_check(c);
    if (recomp::rd16(c, c.ebp) != 0xFFFF) {
      recomp::push32(c, c.ebp);
      recomp::push32(c, c.ecx);
      GUEST_CALL(c, L::update_impact_spot, recomp::return_point(self, 1));
      c.ecx = recomp::pop32(c);
      c.ebp = recomp::pop32(c);
    }
    c.ebp += TEN_BYTE_RECORD_SIZE;
  } while (--c.ecx != 0);
  put(c, L::sprite_draw_list_end, c.edi);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_ten_byte_slot)
KOLV_FOR_BOTH_RELEASES(update_impact_spots)

}  // namespace kolv
