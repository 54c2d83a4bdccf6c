// Two steps of the computer player's long pass over its groups: committed
// groups heading into a territory that is not side 1's and not freshly taken
// are sent on to the territory they were last ordered to, and groups on a
// structure task are called back once the task is over.
#include "ai_decisions/ai_tick.h"
#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u32 OBJECT_SIZE = 184;
constexpr u32 group_target_region = 12;  // the territory the group was last ordered to
constexpr u8 side_one = 1;
// A unit whose +40 field holds this value is passed over before the field is ever used as the
// address of a site.
constexpr u32 structure_ptr_marker = 8324;
constexpr u8 links_to_map_area = 0x40;  // ObjectRecord +135
constexpr u8 task_building = 7;
constexpr u8 task_recalled = 8;
constexpr u8 task_staffing = 9;
// Added to the side's point to get the recall destination: a side point of (1000, 500) gives an
// order to (1080, 700). The sum is cut to 16 bits when it is stored.
constexpr u16 recall_offset_x = 80;
constexpr u16 recall_offset_y = 200;
// The flag bits of a structure (+6) or map area (+15).
constexpr u8 site_taken = 0x02;
// Cleared once a staffing task ends, in the structure's byte +6 or the map area's byte +15,
// depending on which kind of site the lead unit is linked to.
constexpr u8 site_task_mark = 0x04;
constexpr u8 site_closed = 0x08;
// Structure and map-area fields.
constexpr u32 structure_flags = 6;
constexpr u32 structure_capacity = 26;  // i16
constexpr u32 structure_filled = 28;    // i16
constexpr u32 structure_region = 30;
constexpr u32 structure_task_byte = 55;
constexpr u32 area_flags = 15;
constexpr u32 area_task_byte_a = 17;
constexpr u32 area_task_byte_b = 25;
// Unit fields.
constexpr u32 unit_structure_ptr = 40;
constexpr u32 unit_link_131 = 131;
constexpr u32 unit_flags135 = 135;
constexpr u32 unit_link_150 = 150;

// DEC CL at the foot of a loop: CF is kept.
void count_down_cl(CpuState& c) {
  // Setting the compare flags overwrites CF, so it is saved first and put back. Only CL is counted
  // down; the upper 24 bits of ECX keep their value.
  const u8 cf = c.cf;
  const u32 cl = c.ecx & 0xFF;
  recomp::set_compare_flags(c, cl, 1, 1);
  c.cf = cf;
  c.ecx = (c.ecx & 0xFFFFFF00u) | ((cl - 1) & 0xFF);
}

}  // namespace

// Walks the AI records and the group records in step, so entry i of one table belongs to entry i
// of the other. An empty group, a group without a first member or one that is not committed is
// passed over.
template <class L>
void reroute_committed_groups(CpuState& c) {
  constexpr recomp::Routine self = L::reroute_committed_groups;
  recomp::function_entry(c, self);
  c.ecx = (c.ecx & 0xFFFFFF00u) | AI_GROUP_COUNT;
  c.ebp = L::ai_group_table;
  c.esi = L::group_table;
  for (;;) {
    const u32 ai = c.ebp, group = c.esi;
    if (rd8(c, ai + AiGroupRecord::active) != 0 && rd8(c, group + GroupRecord::member_count) != 0 &&
        rd8(c, group + GroupRecord::first_member) != empty_member &&
        (rd8(c, ai + AiGroupRecord::flags) & ai_group_committed) != 0) {
      GUEST_CALL(c, L::find_group_goal_region, return_point(self, 1));
      if (!c.cf) {
        c.edi = c.eax;
        // A goal that side 1 already owns, or one whose capture timer is still running, needs no
        // new order, so the group is left as it is.
        if (rd8(c, c.edi + Region::owner) != side_one && rd16(c, c.edi + Region::capture_timer) == 0) {
          // The order takes its inputs in EAX, EBP and ESI, so all registers are saved around it;
          // the loop count in CL has to survive the call too.
          recomp::push_all_registers(c);
          // The member byte is an index into the object table: member 3 lies 3 * 184 = 552 bytes
          // in.
          c.ebp = L::object_table + rd8(c, group + GroupRecord::first_member) * OBJECT_SIZE;
          c.eax = 0;
          // The order uses the territory stored in the group record, not the one just found in
          // EDI; that one served for the owner and timer test.
          c.esi = rd32(c, group + group_target_region);
          GUEST_CALL(c, L::order_unit_to_region, return_point(self, 2));
          recomp::pop_all_registers(c);
        }
      }
      // Both table cursors are set again from their copies, since the calls above may leave other
      // values in EBP and ESI. CL has no such copy.
      c.ebp = ai;
      c.esi = group;
    }
    c.esi += GROUP_RECORD_SIZE;
    c.ebp += AI_GROUP_RECORD_SIZE;
    count_down_cl(c);
    recomp::service_check(c);
    if ((c.ecx & 0xFF) == 0) break;
  }
  recomp::guest_return(c);
}

namespace {

enum class Verdict { goes_on, ends, unwound };

// Whether the task of the group (state 7 or 9, lead unit `unit`) is over.
template <class L>
Verdict structure_task_verdict(CpuState& c, recomp::Routine self, u8 state, u32 unit) {
  // The lead unit is parked in a global because EAX is reused below; the caller reads it back from
  // there when it clears marks.
  put(c, L::saved_object_record, unit);
  const u32 site = rd32(c, unit + unit_structure_ptr);
  // This bit decides what the pointer at +40 leads to. Structures and map areas keep their flags
  // and task bytes at different offsets, so each later access to the site depends on it.
  const bool area = (rd8(c, unit + unit_flags135) & links_to_map_area) != 0;
  u8 owner;
  if (area) {
    // A map area is placed by its two leading words, so its territory is looked up by position.
    // The lookup returns the territory in ESI, which holds the caller's group cursor and is
    // therefore pushed.
    recomp::push32(c, c.esi);
    c.eax = (c.eax & 0xFFFF0000u) | rd16(c, site + 0);
    c.ebx = (c.ebx & 0xFFFF0000u) | rd16(c, site + 2);
    if (!recomp::call_guest(c, L::find_region_at_point, return_point(self, 2))) return Verdict::unwound;
    // No territory: the byte 8 past the end of the territory table.
    owner = rd8(c, c.esi + Region::owner);
    c.esi = recomp::pop32(c);
  } else {
    owner = rd8(c, rd32(c, site + structure_region) + Region::owner);
  }
  // Losing the territory ends either kind of task, whatever the state of the site.
  if (owner != side_one) return Verdict::ends;
  c.eax = get(c, L::saved_object_record);
  if (state == task_building) {
    recomp::push32(c, c.edi);
    c.edi = site;
    const i16 filled = static_cast<i16>(rd16(c, site + structure_filled));
    const i16 capacity = static_cast<i16>(rd16(c, site + structure_capacity));
    c.edi = recomp::pop32(c);
    // Building goes on while the filled count lies strictly between 0 and the capacity: 5 of 10
    // goes on, while 0 of 10 and 10 of 10 both end the task.
    if (filled <= 0) return Verdict::ends;
    recomp::set_compare_flags(c, static_cast<u16>(capacity), static_cast<u16>(filled), 2);
    return capacity > filled ? Verdict::goes_on : Verdict::ends;
  }
  // The caller lets in states 7 and 9 alone, so everything after this line deals with staffing.
  if (state != task_staffing) return Verdict::goes_on;
  // Both 0 and 255 stand for no link here. Any other value, or a byte other than 255 at +131,
  // keeps the task going without a look at the site.
  const u8 link150 = rd8(c, unit + unit_link_150);
  if (link150 != 0 && link150 != 255) return Verdict::goes_on;
  if (rd8(c, unit + unit_link_131) != 255) return Verdict::goes_on;
  c.eax = site;
  const u8 flags = rd8(c, site + (area ? area_flags : structure_flags));
  // Staffing goes on only at a site that is taken and not closed: flags 0x02 pass, 0x0A end the
  // task through the closed bit. A structure must also still have a filled byte of 0.
  if ((flags & site_taken) == 0) return Verdict::ends;
  if ((flags & site_closed) != 0) return Verdict::ends;
  if (!area && rd8(c, site + structure_filled) != 0) return Verdict::ends;
  return Verdict::goes_on;
}

}  // namespace

// Judges the lead unit of every group in state 7 or 9 and, when the task is over, orders the group
// back and moves it to state 8. The cursors are kept on the guest stack through each turn, as the
// calls reuse the registers.
template <class L>
void check_structure_task_groups(CpuState& c) {
  constexpr recomp::Routine self = L::check_structure_task_groups;
  recomp::function_entry(c, self);
  c.ecx = (c.ecx & 0xFFFFFF00u) | AI_GROUP_COUNT;
  c.ebp = L::ai_group_table;
  c.esi = L::group_table;
  for (;;) {
    recomp::push32(c, c.ebp);
    recomp::push32(c, c.esi);
    const u32 ai = c.ebp, group = c.esi;
    const u8 state = rd8(c, ai + AiGroupRecord::state);
    if (rd8(c, ai + AiGroupRecord::active) != 0 && rd8(c, group + GroupRecord::member_count) != 0 &&
        rd8(c, group + GroupRecord::first_member) != empty_member &&
        (state == task_building || state == task_staffing)) {
      c.eax = ai;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
      const u32 unit = c.eax;
      if (!c.cf && rd32(c, unit + unit_structure_ptr) != structure_ptr_marker) {
        const Verdict verdict = structure_task_verdict<L>(c, self, state, unit);
        if (verdict == Verdict::unwound) return;
        if (verdict == Verdict::ends) {
          recomp::service_check(c);
          // The verdict may have left the site's address in EAX, so the lead unit is read back
          // from the global.
          c.eax = get(c, L::saved_object_record);
          // A building task leaves the site's mark and task bytes alone; a staffing task has to
          // release them.
          if (state == task_staffing) {
            const u32 site = rd32(c, c.eax + unit_structure_ptr);
            if ((rd8(c, c.eax + unit_flags135) & links_to_map_area) != 0) {
              wr8(c, site + area_flags, rd8(c, site + area_flags) & ~site_task_mark);
              wr8(c, site + area_task_byte_b, 0);
              wr8(c, site + area_task_byte_a, 0);
            } else {
              wr8(c, site + structure_flags, rd8(c, site + structure_flags) & ~site_task_mark);
              wr8(c, site + structure_task_byte, 0);
            }
          }
          // The destination, subject and code must all be in the order globals before the
          // submission reads them. The subject is the group's first member, worked out from its
          // index.
          recomp::push_all_registers(c);
          c.ebp = L::object_table + rd8(c, group + GroupRecord::first_member) * OBJECT_SIZE;
          wr16(c, L::order_words + 0, static_cast<u16>(rd16(c, L::side_point + 0) + recall_offset_x));
          wr16(c, L::order_words + 2, static_cast<u16>(rd16(c, L::side_point + 2) + recall_offset_y));
          wr16(c, L::order_words + 4, 0);
          put(c, L::order_subject, c.ebp);
          put(c, L::order_code, u8{1});
          GUEST_CALL(c, L::submit_order, return_point(self, 3));
          recomp::pop_all_registers(c);
          // State 8 fails the state test above, so the next pass does not recall the same group
          // again.
          wr8(c, ai + AiGroupRecord::state, task_recalled);
        }
      }
    }
    c.esi = recomp::pop32(c);
    c.ebp = recomp::pop32(c);
    c.esi += GROUP_RECORD_SIZE;
    c.ebp += AI_GROUP_RECORD_SIZE;
    count_down_cl(c);
    recomp::service_check(c);
    if ((c.ecx & 0xFF) == 0) break;
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(reroute_committed_groups)
KOLV_FOR_BOTH_RELEASES(check_structure_task_groups)

}  // namespace kolv
