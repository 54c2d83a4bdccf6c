// The redeploy of the computer player's units out of foreign territories: a
// slice of 20 object records per call (a sweep of the table in twelve
// calls), each unit of side 1 that stands in another side's territory sent
// to the nearest territory of its own side; and that nearest-territory
// search, which the withdrawal of groups uses too.
#include "ai_decisions/ai_records.h"
#include "ai_shared/region_steps.h"
#include "core_services/object_record.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 slice_records = 20;
constexpr u32 flags111 = 111;
constexpr u8 listed_unit = 0x10;  // +111 bit 4: listed among the side's units
constexpr u8 stands_for_group = 0x80;
constexpr u8 kept_in_place = 0x40;  // `side_flags` bit 6
constexpr u8 state_out = 18;
constexpr u8 kind_36 = 36;
constexpr u8 kind_38 = 38;
constexpr u8 no_target_object = 255;

enum Site : u32 { unit_record = 1, region_lookup, nearest_region, group_point, region_order };

// Whether the unit at EBP leaves the territory it stands in; R (ESI) is
// that territory. Unwound when a call came back elsewhere.
enum class Candidate { leaves, stays, unwound };

template <class L>
Candidate leaves_its_region(CpuState& c, recomp::Routine self) {
  const u32 unit = c.ebp;
  const u8 side_flags = rd8(c, unit + ObjectRecord::side_flags);
  if ((side_flags & present_on_map) == 0) return Candidate::stays;
  if ((rd8(c, unit + ObjectRecord::group_link) & stands_for_group) == 0) return Candidate::stays;
  if ((rd8(c, unit + flags111) & listed_unit) == 0) return Candidate::stays;
  if (rd8(c, unit + ObjectRecord::state) == state_out) return Candidate::stays;
  const u8 kind = rd8(c, unit + ObjectRecord::kind);
  if (kind == kind_38 || kind == kind_36) return Candidate::stays;
  if ((side_flags & kept_in_place) != 0) return Candidate::stays;
  if (!recomp::call_guest(c, L::get_ai_unit_record, return_point(self, unit_record))) return Candidate::unwound;
  if (c.cf || (rd8(c, c.eax + AiGroupRecord::flags) & ai_group_committed) != 0) return Candidate::stays;
  c.eax = (c.eax & 0xFFFF0000u) | rd16(c, unit + ObjectRecord::x);
  c.ebx = (c.ebx & 0xFFFF0000u) | rd16(c, unit + ObjectRecord::y);
  if (!recomp::call_guest(c, L::find_region_at_point, return_point(self, region_lookup))) return Candidate::unwound;
  if (c.cf) return Candidate::stays;
  const u32 region = c.esi;
  if (rd8(c, region + Region::owner) == (rd8(c, unit + ObjectRecord::side_flags) & side_mask)) return Candidate::stays;
  const u8 ai_flags = rd8(c, ai_group_address<L>(rd8(c, unit + ObjectRecord::group_index)) + AiGroupRecord::flags);
  if ((ai_flags & ai_group_ready) != 0 || (ai_flags & ai_group_bound) == 0) return Candidate::stays;
  if (rd16(c, region + Region::capture_timer) != 0) {
    // While the territory is newly taken, a unit leaves only when side 1,
    // less what the territory must keep, is weaker than side 0 there.
    const u16 keep = static_cast<u16>(16u * get(c, L::ai_guard_factor) * rd8(c, region + Region::threat));
    const u16 margin = static_cast<u16>(rd16(c, region + Region::side_strength + 2) - keep - rd16(c, region + Region::side_strength));
    if ((margin & 0x8000) == 0) return Candidate::stays;
  }
  return Candidate::leaves;
}

}  // namespace

template <class L>
void redeploy_units_from_foreign_regions(CpuState& c) {
  constexpr recomp::Routine self = L::redeploy_units_from_foreign_regions;
  recomp::function_entry(c, self);
  c.ebp = get(c, L::ai_object_scan_pointer);
  for (c.ecx = slice_records; c.ecx != 0; --c.ecx, c.ebp += OBJECT_RECORD_SIZE) {
    recomp::service_check(c);
    const Candidate candidate = leaves_its_region<L>(c, self);
    if (candidate == Candidate::unwound) return;
    if (candidate == Candidate::stays) continue;
    const u32 unit = c.ebp;
    const u32 region = c.esi;
    c.eax = (c.eax & 0xFFFF0000u) | rd16(c, unit + ObjectRecord::x);
    c.ebx = (c.ebx & 0xFFFF0000u) | rd16(c, unit + ObjectRecord::y);
    c.edx = (c.edx & 0xFFFFFF00u) | (rd8(c, unit + ObjectRecord::side_flags) & side_mask);
    GUEST_CALL(c, L::find_nearest_side_region, return_point(self, nearest_region));
    const u32 nearest = c.esi;
    GUEST_CALL(c, L::region_of_ready_group, return_point(self, group_point));
    const bool already_there = !c.cf && c.eax == nearest;
    // A side without a territory of its own gives no order, and the home
    // territory stays as it is.
    if (!already_there && nearest != ai_none) {
      put(c, L::chosen_region, nearest);
      c.eax = 1;
      GUEST_CALL(c, L::order_unit_to_region, return_point(self, region_order));
    }
    const u32 group = group_record<L>(rd8(c, unit + ObjectRecord::group_index));
    wr8(c, group + GroupRecord::target_object, no_target_object);
    // GroupRecord +12: the home territory.
    if (rd32(c, group + GroupRecord::ai_record) == region)
      wr32(c, group + GroupRecord::ai_record, get(c, L::chosen_region));
  }
  put(c, L::ai_object_scan_pointer, c.ebp);
  const u32 left = get(c, L::ai_object_scan_remaining) - slice_records;
  put(c, L::ai_object_scan_remaining, left);
  // A cursor that a saved game left off the table starts a new sweep too.
  constexpr u32 table_end = L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
  if (left == 0 || c.ebp < L::object_table || c.ebp >= table_end) {
    put(c, L::ai_object_scan_remaining, OBJECT_COUNT);
    put(c, L::ai_object_scan_pointer, L::object_table);
  }
  recomp::guest_return(c);
}

template <class L>
void find_nearest_side_region(CpuState& c) {
  constexpr recomp::Routine self = L::find_nearest_side_region;
  recomp::function_entry(c, self);
  const u16 x = static_cast<u16>(c.eax);
  const u16 y = static_cast<u16>(c.ebx);
  const u8 side = static_cast<u8>(c.edx);
  put(c, L::chosen_region, c.esi);
  put(c, L::working_point_x, x);
  put(c, L::working_point_y, y);
  u32 best = 0xFFFFFFFFu;
  u32 result = ai_none;
  for (u32 i = 0; i < REGION_COUNT; ++i) {
    recomp::service_check(c);
    const u32 region = ai_region<L>(i);
    if (rd8(c, region + Region::owner) != side) continue;
    const i32 dx = static_cast<i16>(static_cast<u16>(rd8(c, region + Region::target_tile_x) * 16u - x));
    const i32 dy = static_cast<i16>(static_cast<u16>(rd8(c, region + Region::target_tile_y) * 16u - y));
    const u32 d = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
    if (d < best && region != get(c, L::chosen_region)) {
      best = d;
      result = region;
    }
  }
  c.esi = result;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(redeploy_units_from_foreign_regions)
KOLV_FOR_BOTH_RELEASES(find_nearest_side_region)

}  // namespace kolv
