// The placing of the computer's units at level start: every live unit of
// side 1 is marked, and the k-th of them in table order takes the k-th
// placement record in use, which binds it to the record's territory and
// orders it there.
#include "ai_shared/ai_setup.h"

#include "ai_decisions/ai_records.h"

namespace kolv {

using recomp::get;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 placement_flags = 1;
constexpr u32 placement_region = 7;
constexpr u8 placement_in_use = 0x01;
constexpr u8 placed_unit_flags = ai_group_bound | ai_group_committed;
constexpr u32 highest_region_number = REGION_COUNT;

}  // namespace

// A region number above the table's 64 territories binds nothing, like 0.
template <class L>
void place_computer_units(CpuState& c) {
  constexpr recomp::Routine self = L::place_computer_units;
  recomp::function_entry(c, self);
  c.esi = L::ai_group_table;
  c.edi = L::ai_placement_records - ai_placement_record_size;
  recomp::set_ch(c, 0);
  for (recomp::set_cl(c, AI_GROUP_COUNT); recomp::cl(c) != 0;
       recomp::set_cl(c, recomp::cl(c) - 1u), c.esi += AI_GROUP_RECORD_SIZE) {
    recomp::service_check(c);
    const u32 record = c.esi;
    c.eax = record;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
    if (c.cf) {
      wr8(c, record + AiGroupRecord::active, 0);
      continue;
    }
    wr8(c, record + AiGroupRecord::active, 1);
    wr8(c, record + AiGroupRecord::state, AiGroupState::idle);
    wr8(c, record + AiGroupRecord::countdown, 0);
    bool placed = false;
    while (recomp::ch(c) < ai_placement_count) {
      recomp::set_ch(c, recomp::ch(c) + 1u);
      c.edi += ai_placement_record_size;
      if ((rd8(c, c.edi + placement_flags) & placement_in_use) != 0) {
        placed = true;
        break;
      }
    }
    if (!placed) continue;
    const u32 number = rd8(c, c.edi + placement_region);
    if (number == 0 || number > highest_region_number || get(c, L::region_help_flag) == 0) continue;
    wr8(c, record + AiGroupRecord::flags, rd8(c, record + AiGroupRecord::flags) | placed_unit_flags);
    recomp::push_all_registers(c);
    const u32 region = ai_region<L>(number - 1);
    wr32(c, record + AiGroupRecord::post_region, region);
    wr32(c, record + AiGroupRecord::claim, region);
    wr8(c, record + AiGroupRecord::state, AiGroupState::claim_assigned);
    c.esi = region;
    c.eax = record;
    recomp::push32(c, c.esi);
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 2));
    c.esi = recomp::pop32(c);
    if (!c.cf) {
      c.ebp = c.eax;
      recomp::set_ax(c, 0);
      GUEST_CALL(c, L::order_unit_to_region, return_point(self, 3));
    }
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(place_computer_units)

}  // namespace kolv
