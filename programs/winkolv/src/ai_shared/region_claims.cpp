// The claims of uncontested territories: a territory that side 1 has not
// taken, whose countdown runs and where only side 1 has strength, gets the
// first free group of side 1 bound to it, sent to the centre of its marker
// tile.
#include "ai_decisions/ai_records.h"
#include "ai_shared/region_steps.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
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

constexpr u8 side_one = 1;
constexpr u32 flags111 = 111;
constexpr u8 left_out = 0x01;
constexpr u8 order_to_point = 1;
constexpr u8 has_a_task = ai_group_ready | ai_group_errand;

}  // namespace

template <class L>
void claim_uncontested_regions(CpuState& c) {
  constexpr recomp::Routine self = L::claim_uncontested_regions;
  recomp::function_entry(c, self);
  if (get(c, L::uncontested_claim_off) != 0) return recomp::guest_return(c);
  c.esi = L::region_table;
  for (c.ecx = REGION_COUNT; c.ecx != 0; --c.ecx, c.esi += REGION_RECORD_SIZE) {
    recomp::service_check(c);
    const u32 region = c.esi;
    if (rd16(c, region + Region::capture_timer) == 0) continue;
    // Strength is one word per side: the word at +2 is side 1's and must be non-zero, the one at
    // +0 is side 0's and must be zero.
    if (rd16(c, region + Region::side_strength + 2) == 0) continue;
    if (rd16(c, region + Region::side_strength) != 0) continue;
    if (rd8(c, region + Region::owner) == side_one) continue;
    // ESI hands over the territory. The callee restores all registers, which keeps this loop's ECX
    // and ESI intact.
    GUEST_CALL(c, L::send_group_to_claim_region, return_point(self, 1));
  }
  recomp::guest_return(c);
}

// Walks the records in table order for the territory in ESI and submits at most one order.
// Registers come back restored, so the caller is not told whether a group went.
template <class L>
void send_group_to_claim_region(CpuState& c) {
  constexpr recomp::Routine self = L::send_group_to_claim_region;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 region = c.esi;
  c.ebp = L::ai_group_table;
  // BL counts the group number in step with EBP, because a group's two records share one index.
  // The count wraps within the byte and leaves the upper 24 bits alone.
  c.ebx &= 0xFFFFFF00u;
  for (c.ecx = AI_GROUP_COUNT; c.ecx != 0; --c.ecx, c.ebp += AI_GROUP_RECORD_SIZE, c.ebx = (c.ebx & 0xFFFFFF00u) | ((c.ebx + 1) & 0xFF)) {
    recomp::service_check(c);
    const u32 record = c.ebp;
    if (rd8(c, record + AiGroupRecord::active) == 0) continue;
    const u8 flags = rd8(c, record + AiGroupRecord::flags);
    if ((flags & ai_group_bound) == 0) continue;
    if ((flags & ai_group_committed) != 0) continue;
    if (rd32(c, record + AiGroupRecord::region) != region) continue;
    // A group of the territory already on such a task: none is sent.
    if ((flags & has_a_task) != 0) break;
    // A second register frame inside the one taken on entry. Both the skip and the order path must
    // pop it, or the final pop would restore the wrong frame.
    recomp::push_all_registers(c);
    const u8 first = rd8(c, group_record<L>(c.ebx & 0xFF) + GroupRecord::first_member);
    const u32 unit = object_record<L>(first);
    if (first == empty_member || (rd8(c, unit + flags111) & left_out) != 0) {
      recomp::pop_all_registers(c);
      continue;
    }
    put(c, L::order_object, unit);
    put(c, L::order_code, order_to_point);
    put(c, L::order_args_z, 0u);
    // A tile spans 16 units and 8 reaches its middle: tile 10 gives 10 * 16 + 8 = 168.
    put(c, L::order_args_x, static_cast<u16>(rd8(c, region + Region::target_tile_x) * 16u + 8u));
    put(c, L::order_args_y, static_cast<u16>(rd8(c, region + Region::target_tile_y) * 16u + 8u));
    recomp::push32(c, c.edi);
    recomp::push32(c, c.ebp);
    GUEST_CALL(c, L::submit_order, return_point(self, 1));
    c.ebp = recomp::pop32(c);
    c.edi = recomp::pop32(c);
    recomp::pop_all_registers(c);
    // The pop has put this record back in EBP. The ready flag is part of has_a_task, so a later
    // call that reaches this record while the flag stands sends no further group.
    wr8(c, c.ebp + AiGroupRecord::flags, rd8(c, c.ebp + AiGroupRecord::flags) | ai_group_ready);
    break;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(claim_uncontested_regions)
KOLV_FOR_BOTH_RELEASES(send_group_to_claim_region)

}  // namespace kolv
