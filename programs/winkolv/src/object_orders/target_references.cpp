// The map point of a target reference, and the value word of a reference to
// an object or its group.
#include "object_orders/target_references.h"

#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;

// On success ESI is the record, CX and DX its position, and carry is clear. Any tag that is
// neither a group nor an object returns carry set with CX and DX still holding the pair, which for
// a point is already its x and y.
template <class L>
void resolve_target_reference_position(CpuState& c) {
  recomp::function_entry(c, L::resolve_target_reference_position);
  c.edi = rd32(c, c.ebp + ObjectRecord::queued_record);
  if constexpr (!L::is_dos) {
    // A queued record pointer of 0 or all ones names no record, so the scratch record is read in
    // its place.
    if (c.edi == 0 || c.edi == 0xFFFFFFFF) c.edi = L::scratch_queued_record;
  }
  recomp::set_cx(c, rd16(c, c.edi + QueuedRecord::target_tag));
  recomp::set_dx(c, rd16(c, c.edi + QueuedRecord::target_value));
  const u16 tag = recomp::cx(c);
  if (tag == group_reference_tag) {
    // The value is a byte offset, not an index, so it is added without scaling. The member byte
    // below is an index and has to be multiplied by the record size.
    const u32 group = L::group_table + recomp::dx(c);
    recomp::set_al(c, rd8(c, group + GroupRecord::first_member));
    if (recomp::al(c) == empty_member) {
      // No leader: the words in the first member slots, as they stand.
      c.esi = group + GroupRecord::first_member + 2;
      recomp::set_cx(c, rd16(c, c.esi));
      recomp::set_dx(c, rd16(c, c.esi + 2));
      c.cf = 0;
      return recomp::guest_return(c);
    }
    recomp::set_ax(c, recomp::al(c) * OBJECT_RECORD_SIZE);
    c.esi = L::object_table + recomp::ax(c);
  } else if (tag == object_reference_tag) {
    c.esi = L::object_table + recomp::dx(c);
    recomp::service_check(c);
  } else {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  recomp::set_cx(c, rd16(c, c.esi + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, c.esi + ObjectRecord::y));
  c.cf = 0;
  recomp::guest_return(c);
}

// The caller must have stored `group_reference_tag` already: the group branch leaves the tag
// alone, and only the other branch changes it. The value is returned in AX and is not stored here.
template <class L>
void make_target_reference_value(CpuState& c) {
  recomp::function_entry(c, L::make_target_reference_value);
  if (rd8(c, c.esi + ObjectRecord::group_link) != 0) {
    recomp::set_al(c, rd8(c, c.esi + ObjectRecord::group_index));
    recomp::set_ax(c, recomp::al(c) * GROUP_RECORD_SIZE);
  } else {
    c.eax = c.esi - L::object_table;
    put(c, L::order_target_tag, object_reference_tag);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(resolve_target_reference_position)
KOLV_FOR_BOTH_RELEASES(make_target_reference_value)

}  // namespace kolv
