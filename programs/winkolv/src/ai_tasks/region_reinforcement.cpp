// Side 1 sends its nearest idle unit to the first of its territories whose
// weighted worth the strength it has there doesn't match; the searches for a
// unit to recruit (the nearest mode-2 unit, the single-unit task whose
// territory is worth least); and the recheck of the units of start-zone
// territories that aren't yet bound for side 0's start zone.
#include "ai_tasks/region_census.h"

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::pop32;
using recomp::push32;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

namespace {

constexpr u8 side_one = 1;
constexpr u8 not_reinforced = 0x03;  // flags24 bits 0 and 1
// Territories whose weighted worth is below this get no reinforcement, however few units hold
// them.
constexpr u32 least_reinforced_worth = 500;
constexpr u8 task_region = 4;
constexpr u8 mode_two = 2;
constexpr u8 action_code_mask = 0x7F;
constexpr u8 action_not_recruited = 16;
// Serves both as "no record" and as the largest unsigned value, so a search can start from it and
// let smaller values replace it.
constexpr u32 none = 0xFFFFFFFFu;
// Offsets from side 0's home point to the spot that counts as its start zone. They are subtracted
// from a unit's target, so the match is to one exact point and not to an area.
constexpr u16 zone_dx = 80;
constexpr u16 zone_dy = 72;
// Added to a path node's y, so it matches a node 48 above the home point. Only the path test
// accepts this second height.
constexpr u16 zone_path_dy_above = 48;
constexpr u32 group_point_set = 58;  // GroupRecord byte: 1 = +44/+46 hold its point
constexpr u32 group_point_x = 44;
constexpr u32 group_point_y = 46;
constexpr u32 group_pending = 4;      // GroupRecord dword, 0 = nothing to do
constexpr u32 group_countdown = 16;   // GroupRecord byte

}  // namespace

// Walks the territories in table order and acts on the first one that side 1 owns, that has
// flags24 bits 0 and 1 clear, and whose strength present doesn't exceed its weighted worth. At
// most one territory is handled per call.
template <class L>
void find_undermanned_region(CpuState& c) {
  constexpr recomp::Routine self = L::find_undermanned_region;
  recomp::function_entry(c, self);
  for (u32 i = 0; i < REGION_COUNT; ++i) {
    const u32 region = ai_region<L>(i);
    c.esi = region;
    c.ecx = REGION_COUNT - i;
    if (rd8(c, region + Region::owner) == side_one && (rd8(c, region + Region::flags24) & not_reinforced) == 0) {
      c.ebx = region;
      GUEST_CALL(c, L::sum_region_holder_strength, return_point(self, 1));
      // The strength present comes back in EDX and is kept on the guest stack across
      // percent_share, which returns the weighted worth in EAX.
      push32(c, c.edx);
      c.eax = region;
      GUEST_CALL(c, L::percent_share, return_point(self, 2));
      c.edx = pop32(c);
      const u32 present = c.edx;
      const u32 worth = c.eax;
      c.esi = region;
      c.ecx = REGION_COUNT - i;
      // With worth 800 and 500 present, the shortfall passed on is 300. Equal values also pass,
      // with a shortfall of 0.
      if (worth >= least_reinforced_worth && present <= worth) {
        c.eax = worth - present;
        c.ebx = c.eax;
        GUEST_CALL(c, L::send_region_reinforcement, return_point(self, 3));
        // The walk ends here even if no unit could be sent, so later territories wait for another
        // call.
        return recomp::guest_return(c);
      }
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Takes the territory in ESI and the shortfall in EAX, builds the candidate list through the
// ai_job routines and orders the first entry to hold the territory. It gives no order when there
// are no candidates or when find_ai_job_entry sets carry.
template <class L>
void send_region_reinforcement(CpuState& c) {
  constexpr recomp::Routine self = L::send_region_reinforcement;
  recomp::function_entry(c, self);
  const u32 region = c.esi;
  const u32 shortfall = c.eax;
  GUEST_CALL(c, L::check_ai_job_units, return_point(self, 1));
  // EAX and ESI are loaded again after each call, since the next routine expects the shortfall and
  // territory there.
  c.eax = shortfall;
  c.esi = region;
  if (get(c, L::ai_job_count) == 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::scan_ai_jobs, return_point(self, 2));
  c.eax = shortfall;
  c.esi = region;
  // The need must be stored before find_ai_job_entry runs, as it is passed through this cell and
  // not only in EAX.
  put(c, L::ai_job_need, shortfall);
  GUEST_CALL(c, L::find_ai_job_entry, return_point(self, 3));
  if (c.cf) return recomp::guest_return(c);
  // Only the nearest candidate goes, even when it takes several to cover
  // the shortfall: later passes send the others.
  c.ebx = region;
  // The head of the list becomes the record to order, in ESI, with the territory in EBX.
  c.esi = rd32(c, L::ai_job_list);
  GUEST_CALL(c, L::order_group_to_hold_region, return_point(self, 4));
  recomp::guest_return(c);
}

// DOS release only: the Windows release has no path that recruits a mode-2
// unit.
void find_nearest_mode_2_unit(CpuState& c) {
  using L = Dos;
  // Takes a point in EAX and EBX and returns the nearest matching group record in EAX, with carry
  // set if there is none. Other registers and the four work cells are restored before returning.
  constexpr recomp::Routine self = L::find_nearest_mode_2_unit;
  recomp::function_entry(c, self);
  for (const u32 r : {c.ebx, c.ecx, c.edx, c.esi, c.ebp}) push32(c, r);
  // The work cells are global, so their old contents go on the stack and whoever was using them
  // finds them unchanged.
  for (u32 k = 0; k < 4; ++k) push32(c, rd32(c, L::nearest_unit_cells + 4 * k));
  const u32 point_x = c.eax;
  const u32 point_y = c.ebx;
  // The cells hold the point's x and y, the best record so far and its distance. Starting the
  // distance at the maximum lets the first smaller one win.
  wr32(c, L::nearest_unit_cells + 0, point_x);
  wr32(c, L::nearest_unit_cells + 4, point_y);
  wr32(c, L::nearest_unit_cells + 8, none);
  wr32(c, L::nearest_unit_cells + 12, none);
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    recomp::set_cl(c, AI_GROUP_COUNT - n);
    c.eax = record;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
    if (!c.cf) {
      c.ebp = c.eax;
      const u32 unit = c.ebp;
      if (rd8(c, unit + ObjectRecord::mode) == mode_two) {
        c.eax = record;
        GUEST_CALL(c, L::ai_record_to_unit_record, return_point(self, 2));
        const u32 group = c.eax;
        // The group must have something pending and its countdown must have run out. The unit's
        // current action, with bit 7 ignored, must not be 16.
        if (rd32(c, group + group_pending) != 0 && rd8(c, group + group_countdown) == 0 &&
            (rd8(c, rd32(c, unit + ObjectRecord::action_pointer)) & action_code_mask) != action_not_recruited) {
          // The x term is the full square of the signed 16-bit difference;
          // the y term keeps only the low half of its square and adds the
          // raw difference's high half, as the game computes it.
          const u32 ex = u32{rd16(c, unit + ObjectRecord::x)} - point_x;
          const u32 ey = u32{rd16(c, unit + ObjectRecord::y)} - point_y;
          const i32 dx = static_cast<i16>(static_cast<u16>(ex));
          const i32 dy = static_cast<i16>(static_cast<u16>(ey));
          // For point (100, 100), a unit at (130, 110) gets 900 + 100 = 1000. One at (130, 90) has
          // ey = 0xFFFFFFF6, so the high half is added and it gets 0xFFFF03E8, ranking far behind.
          const u32 d = static_cast<u32>(dx * dx) + (static_cast<u32>(dy * dy) & 0xFFFF) + (ey & 0xFFFF0000u);
          // The strict comparison keeps the earlier record when two distances are equal.
          if (d < rd32(c, L::nearest_unit_cells + 12)) {
            wr32(c, L::nearest_unit_cells + 8, record);
            wr32(c, L::nearest_unit_cells + 12, d);
          }
        }
      }
    }
    recomp::service_check(c);
  }
  // The result and the carry must be read before the next loop puts the old cell contents back.
  c.eax = rd32(c, L::nearest_unit_cells + 8);
  c.cf = rd32(c, L::nearest_unit_cells + 12) == none;
  // Pops run in the reverse order of the pushes: cells 3 down to 0, then the registers from EBP
  // back to EBX.
  for (u32 k = 4; k-- > 0;) wr32(c, L::nearest_unit_cells + 4 * k, pop32(c));
  c.ebp = pop32(c);
  c.esi = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

// Returns in EAX the participating group in state 4 whose post territory has the lowest worth,
// with carry clear. If there is none, carry is set and EAX is left as it was.
template <class L>
void find_least_valuable_region_task(CpuState& c) {
  recomp::function_entry(c, L::find_least_valuable_region_task);
  c.edx = none;
  c.ebx = none;
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    recomp::set_cl(c, AI_GROUP_COUNT - n);
    if (ai_group_takes_part(c, record) && rd8(c, record + AiGroupRecord::state) == task_region) {
      const u32 worth = rd32(c, rd32(c, record + AiGroupRecord::post_region) + Region::worth);
      // An equal worth replaces the one kept: the last of equals wins.
      if (c.edx >= worth) {
        c.edx = worth;
        c.ebx = record;
      }
    }
    recomp::service_check(c);
  }
  recomp::set_cl(c, 0);
  if (c.edx == none) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  c.eax = c.ebx;
  c.cf = false;
  recomp::guest_return(c);
}

// Visits each participating group whose territory has the home flag and tries to route those not
// yet bound for side 0's start zone. Afterwards start_zone_unit_seen tells whether any visited
// group was already bound.
template <class L>
void recheck_start_zone_region_units(CpuState& c) {
  constexpr recomp::Routine self = L::recheck_start_zone_region_units;
  recomp::function_entry(c, self);
  // unit_bound_for_start_zone only ever sets this flag, so it has to be cleared before the walk.
  put(c, L::start_zone_unit_seen, u8{0});
  for (u32 n = 0; n < AI_GROUP_COUNT; ++n) {
    const u32 record = ai_group_address<L>(n);
    c.esi = record;
    recomp::set_cl(c, AI_GROUP_COUNT - n);
    // The participation test comes first, so the territory pointer is followed only for groups
    // that pass it.
    if (ai_group_takes_part(c, record) &&
        (rd8(c, rd32(c, record + AiGroupRecord::region) + Region::flags24) & region_home) != 0) {
      push32(c, c.esi);
      push32(c, c.ecx);
      GUEST_CALL(c, L::unit_bound_for_start_zone, return_point(self, 1));
      if (!c.cf) {
        c.esi = record;
        GUEST_CALL(c, L::try_route_unit_to_region_target, return_point(self, 2));
      }
      c.ecx = pop32(c);
      c.esi = pop32(c);
    }
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Tests the group record in ESI and answers in carry, set when it is bound for the zone. All
// registers are restored, so carry and start_zone_unit_seen are its only results.
template <class L>
void unit_bound_for_start_zone(CpuState& c) {
  constexpr recomp::Routine self = L::unit_bound_for_start_zone;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 zone_x = get(c, L::home_point_x);
  const u16 zone_y = get(c, L::home_point_y);
  c.eax = c.esi;
  GUEST_CALL(c, L::ai_record_to_unit_record, return_point(self, 1));
  const u32 group = c.eax;
  bool bound = false;
  // With the home point at (200, 100), a group point of (280, 172) matches. The casts keep the
  // arithmetic in 16 bits like the stored coordinates.
  if (rd8(c, group + group_point_set) == 1 && static_cast<u16>(rd16(c, group + group_point_x) - zone_dx) == zone_x &&
      static_cast<u16>(rd16(c, group + group_point_y) - zone_dy) == zone_y) {
    bound = true;
  } else {
    c.eax = c.esi;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 2));
    if (!c.cf) {
      // When the group's point doesn't match, the unit's own path is tried. Both 0 and 0xFFFFFFFF
      // mean there is no path to read.
      const u32 path = rd32(c, c.eax + ObjectRecord::own_path);
      if (path != 0 && path != none && static_cast<u16>(rd16(c, path) - zone_dx) == zone_x) {
        const u16 node_y = rd16(c, path + 2);
        // For a home y of 100, the node's y may be 172 or 52.
        bound = static_cast<u16>(node_y - zone_dy) == zone_y || static_cast<u16>(node_y + zone_path_dy_above) == zone_y;
      }
    }
  }
  if (bound) put(c, L::start_zone_unit_seen, u8{1});
  recomp::pop_all_registers(c);
  // Carry is set last because it is the return value and the calls above also use it.
  c.cf = bound;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_undermanned_region)
KOLV_FOR_BOTH_RELEASES(send_region_reinforcement)
KOLV_FOR_BOTH_RELEASES(find_least_valuable_region_task)
KOLV_FOR_BOTH_RELEASES(recheck_start_zone_region_units)
KOLV_FOR_BOTH_RELEASES(unit_bound_for_start_zone)

}  // namespace kolv
