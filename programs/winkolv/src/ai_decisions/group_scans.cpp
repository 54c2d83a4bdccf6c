// Two questions the computer player's passes ask of the other groups: is
// another active group in a given state working on the same claim, and is
// a group in a given state posted at a given territory. A third routine
// sends every group occupying a territory back to "claim assigned".
#include "ai_decisions/group_scans.h"

#include "ai_decisions/ai_records.h"
#include "cpu/instructions.h"

namespace kolv {

using recomp::put;
using recomp::rd32;
using recomp::rd8;
using recomp::wr8;

namespace {

// The flags of the loop's last DEC CL (to 0) after a scan that found nothing.
void flags_after_full_scan(CpuState& c) { recomp::set_compare_flags(c, 1, 1, 1); }

}  // namespace

template <class L>
void scan_ai_unit_records(CpuState& c) {
  recomp::function_entry(c, L::scan_ai_unit_records);
  recomp::push32(c, c.edi);
  recomp::push32(c, c.ecx);
  const u8 state = recomp::al(c);
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) {
    const u32 record = ai_group_address<L>(i);
    if (ai_group_takes_part(c, record) && rd8(c, record + AiGroupRecord::state) == state && record != c.esi &&
        rd32(c, record + AiGroupRecord::claim) == c.ebx) {
      put(c, L::ai_found_group, record);
      recomp::set_compare_flags(c, c.ebx, c.ebx, 4);
      c.ecx = recomp::pop32(c);
      c.edi = recomp::pop32(c);
      c.cf = 1;
      return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
  flags_after_full_scan(c);
  c.ecx = recomp::pop32(c);
  c.edi = recomp::pop32(c);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void find_ai_group_by_state(CpuState& c) {
  recomp::function_entry(c, L::find_ai_group_by_state);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.ecx);
  const u8 state = recomp::al(c);
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) {
    const u32 record = ai_group_address<L>(i);
    if (ai_group_takes_part(c, record) && rd8(c, record + AiGroupRecord::state) == state &&
        (c.ebx == ai_none || rd32(c, record + AiGroupRecord::post_region) == c.ebx)) {
      c.eax = record;
      recomp::set_compare_flags(c, c.ebx, c.ebx, 4);
      c.ecx = recomp::pop32(c);
      c.esi = recomp::pop32(c);
      c.cf = 1;
      return recomp::guest_return(c);
    }
    recomp::service_check(c);
  }
  flags_after_full_scan(c);
  c.ecx = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.cf = 0;
  recomp::guest_return(c);
}

template <class L>
void ai_repeat_step(CpuState& c) {
  constexpr recomp::Routine self = L::ai_repeat_step;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  for (;;) {
    recomp::set_al(c, AiGroupState::occupying);
    c.ebx = c.esi;
    recomp::push32(c, c.esi);
    GUEST_CALL(c, L::find_ai_group_by_state, recomp::return_point(self, 1));
    c.esi = recomp::pop32(c);
    if (!c.cf) break;
    wr8(c, c.eax + AiGroupRecord::state, AiGroupState::claim_assigned);
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(scan_ai_unit_records)
KOLV_FOR_BOTH_RELEASES(find_ai_group_by_state)
KOLV_FOR_BOTH_RELEASES(ai_repeat_step)

}  // namespace kolv
