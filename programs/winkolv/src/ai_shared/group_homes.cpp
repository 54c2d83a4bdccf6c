// The home territories of the computer player's groups at level start: each
// live group's home is the territory its first member stands in (-1 when it
// stands in none).
#include "ai_decisions/ai_records.h"
#include "ai_shared/region_steps.h"
#include "core_services/object_record.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;

template <class L>
void set_group_home_regions(CpuState& c) {
  constexpr recomp::Routine self = L::set_group_home_regions;
  recomp::function_entry(c, self);
  c.edi = L::group_table;
  c.edx = L::ai_group_table;
  for (c.ecx = GROUP_COUNT; c.ecx != 0; --c.ecx, c.edx += AI_GROUP_RECORD_SIZE, c.edi += GROUP_RECORD_SIZE) {
    recomp::service_check(c);
    if (rd8(c, c.edx + AiGroupRecord::active) == 0) continue;
    const u8 first = rd8(c, c.edi + GroupRecord::first_member);
    if (first == empty_member) continue;
    c.ebp = object_record<L>(first);
    c.eax = (c.eax & 0xFFFF0000u) | rd16(c, c.ebp + ObjectRecord::x);
    c.ebx = (c.ebx & 0xFFFF0000u) | rd16(c, c.ebp + ObjectRecord::y);
    recomp::push32(c, c.edi);
    recomp::push32(c, c.ecx);
    recomp::push32(c, c.edx);
    GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
    const bool outside = c.cf;
    c.edx = recomp::pop32(c);
    c.ecx = recomp::pop32(c);
    c.edi = recomp::pop32(c);
    // GroupRecord +12: the home territory.
    wr32(c, c.edi + GroupRecord::ai_record, outside ? ai_none : c.esi);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(set_group_home_regions)

}  // namespace kolv
