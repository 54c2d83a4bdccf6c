// The territories' countdowns after an owner change, and the sweep of the
// computer player's unit records that clears the idle and region-task flags
// once what they wait for has come about.
#include "ai_decisions/ai_records.h"
#include "ai_shared/region_steps.h"
#include "core_services/object_record.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u8 side_one = 1;
constexpr u8 kept_in_place = 0x40;  // `side_flags` bit 6

// The region of the group point of the unit at EBP, with EBP, ESI, ECX, EBX
// and EDI kept on the guest stack around the call; CF and EAX come through.
template <class L>
[[nodiscard]] bool group_point_region(CpuState& c, u32 return_address) {
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.edi);
  GUEST_CALL_OR(c, L::region_of_ready_group, return_address, false);
  c.edi = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
  return true;
}

}  // namespace

template <class L>
void count_down_region_timers(CpuState& c) {
  constexpr recomp::Routine self = L::count_down_region_timers;
  recomp::function_entry(c, self);
  c.edi = L::region_table;
  c.eax = 0;
  for (c.ecx = REGION_COUNT; c.ecx != 0; --c.ecx, c.edi += REGION_RECORD_SIZE) {
    recomp::service_check(c);
    const u16 left = rd16(c, c.edi + Region::capture_timer);
    if (left != 0) wr16(c, c.edi + Region::capture_timer, left - 1u);
  }
  recomp::guest_return(c);
}

template <class L>
void sweep_ai_unit_flags(CpuState& c) {
  constexpr recomp::Routine self = L::sweep_ai_unit_flags;
  recomp::function_entry(c, self);
  c.edi = L::ai_group_table;
  c.ebx = L::group_table;
  for (c.ecx = (c.ecx & 0xFFFFFF00u) | AI_GROUP_COUNT; (c.ecx & 0xFF) != 0;
       c.ecx = (c.ecx & 0xFFFFFF00u) | ((c.ecx - 1) & 0xFF), c.edi += AI_GROUP_RECORD_SIZE, c.ebx += GROUP_RECORD_SIZE) {
    recomp::service_check(c);
    if (rd8(c, c.edi + AiGroupRecord::active) == 0) continue;
    const u8 first = rd8(c, c.ebx + GroupRecord::first_member);
    if (first == empty_member) continue;
    c.ebp = object_record<L>(first);
    if ((rd8(c, c.edi + AiGroupRecord::flags) & ai_group_errand) != 0) {
      GUEST_CALL(c, L::clear_idle_unit_flag, return_point(self, 1));
    }
    if ((rd8(c, c.edi + AiGroupRecord::flags) & ai_group_ready) == 0) continue;
    c.esi = rd32(c, c.edi + AiGroupRecord::region);
    if (c.esi == ai_none || rd8(c, c.esi + Region::owner) != side_one) continue;
    if (!group_point_region<L>(c, return_point(self, 2))) return;
    if (!c.cf && c.eax == c.esi) {
      wr8(c, c.edi + AiGroupRecord::flags, rd8(c, c.edi + AiGroupRecord::flags) & ~ai_group_ready);
    }
  }
  recomp::guest_return(c);
}

template <class L>
void clear_idle_unit_flag(CpuState& c) {
  constexpr recomp::Routine self = L::clear_idle_unit_flag;
  recomp::function_entry(c, self);
  c.esi = rd32(c, c.edi + AiGroupRecord::region);
  if (c.esi == ai_none) return recomp::guest_return(c);
  if (!group_point_region<L>(c, return_point(self, 1))) return;
  if (!c.cf) return recomp::guest_return(c);
  if ((rd8(c, c.ebp + ObjectRecord::side_flags) & kept_in_place) != 0) return recomp::guest_return(c);
  wr8(c, c.edi + AiGroupRecord::flags, rd8(c, c.edi + AiGroupRecord::flags) & ~ai_group_errand);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(count_down_region_timers)
KOLV_FOR_BOTH_RELEASES(sweep_ai_unit_flags)
KOLV_FOR_BOTH_RELEASES(clear_idle_unit_flag)

}  // namespace kolv
