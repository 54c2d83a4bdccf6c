// The spare-group test: whether a group of the computer player may leave the
// territory it is bound to without leaving the territory too weak, and the
// pick of the strongest such group of a territory.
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
using recomp::wr8;

namespace {

// Decides whether a computer group can be taken out of its region, and records the strongest such
// group in the region record. The pick walks the AI group table and runs the test on each active
// group bound to the region. The test answers in the carry flag, set for a refusal, and leaves the
// group's strength sum in a global. The pick reads that global straight after a passing test,
// before the next test resets it.
constexpr u32 strength_ceiling = 65535;
constexpr u32 no_spare_strength = 0xFFFFFFFFu;  // -1
constexpr u8 no_spare_group = 255;

}  // namespace

// Takes the region in EDI and the group number in BL. EBX, ECX, EDX, ESI and EBP are overwritten,
// so a caller that needs them saves them first.
template <class L>
void group_can_leave_region(CpuState& c) {
  constexpr recomp::Routine self = L::group_can_leave_region;
  recomp::function_entry(c, self);
  const u32 region = c.edi;
  put(c, L::tested_group_strength_sum, 0u);
  c.esi = group_record<L>(c.ebx & 0xFF) + GroupRecord::first_member;
  u32 last_member = 0;
  for (c.ecx = GROUP_MEMBER_SLOTS; c.ecx != 0; --c.ecx, ++c.esi) {
    recomp::service_check(c);
    const u8 slot = rd8(c, c.esi);
    if (slot == empty_member) continue;
    c.ebp = object_record<L>(slot);
    last_member = c.ebp;
    if ((rd8(c, c.ebp + ObjectRecord::side_flags) & present_on_map) == 0) continue;
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    recomp::push32(c, c.ebx);
    recomp::push32(c, c.edi);
    GUEST_CALL(c, L::compute_unit_strength, return_point(self, 1));
    c.edi = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    put(c, L::tested_group_strength_sum, get(c, L::tested_group_strength_sum) + c.eax);
  }
  u32 sum = get(c, L::tested_group_strength_sum);
  // A group without strength is never spare. This exit also guarantees that last_member has been
  // set before its side is read below.
  if (sum == 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  if (sum > strength_ceiling) {
    sum = strength_ceiling;
    put(c, L::tested_group_strength_sum, sum);
  }
  // The side of the member in the last slot used, live or not.
  const u32 side = rd8(c, last_member + ObjectRecord::side_flags) & side_mask;
  // What the side keeps once the group has gone, read as signed 16 bits: strength 100 less a sum
  // of 150 gives -50 and is refused.
  const u16 remainder = static_cast<u16>(rd16(c, region + Region::side_strength + 2 * side) - sum);
  c.ebx = (c.ebx & 0xFFFF0000u) | remainder;
  if (static_cast<i16>(remainder) < 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  // With a guard factor of 2 and a threat of 5, the need is 16 * 2 * 5 = 160: a remainder of 180
  // lets the group go, 150 does not.
  const u32 need = static_cast<u16>(16u * get(c, L::ai_guard_factor)) * u32{rd8(c, region + Region::threat)};
  c.eax = need;
  c.edx = need >> 16;
  if (need > 0xFFFFu) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.cf = static_cast<i16>(remainder) < static_cast<i16>(need) ? 1 : 0;
  recomp::guest_return(c);
}

template <class L>
void pick_spare_group(CpuState& c) {
  constexpr recomp::Routine self = L::pick_spare_group;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 region = c.edi;
  wr8(c, region + Region::spare_group, no_spare_group);
  // As a signed number this is -1, so the first group that passes wins the comparison, and the
  // value surviving to the end means that none passed.
  put(c, L::spare_group_best_sum, no_spare_strength);
  c.edx = L::ai_group_table;
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i, c.edx += AI_GROUP_RECORD_SIZE) {
    recomp::service_check(c);
    if (rd8(c, c.edx + AiGroupRecord::active) == 0) continue;
    if (rd32(c, c.edx + AiGroupRecord::region) != region) continue;
    c.ebx = (c.ebx & 0xFFFFFF00u) | i;
    c.ecx = AI_GROUP_COUNT - i;
    recomp::push32(c, c.edi);
    recomp::push32(c, c.ebx);
    recomp::push32(c, c.ecx);
    recomp::push32(c, c.edx);
    GUEST_CALL(c, L::group_can_leave_region, return_point(self, 1));
    c.edx = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.ebx = recomp::pop32(c);
    c.edi = recomp::pop32(c);
    if (c.cf) continue;
    const u32 strength = get(c, L::tested_group_strength_sum);
    // Equal sums go to the later group: with sums 40, 70 and 70, the third group's number is kept.
    if (static_cast<i32>(strength) >= static_cast<i32>(get(c, L::spare_group_best_sum))) {
      put(c, L::spare_group_best_sum, strength);
      wr8(c, region + Region::spare_group, i);
    }
  }
  recomp::pop_all_registers(c);
  c.cf = get(c, L::spare_group_best_sum) == no_spare_strength ? 1 : 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(group_can_leave_region)
KOLV_FOR_BOTH_RELEASES(pick_spare_group)

}  // namespace kolv
