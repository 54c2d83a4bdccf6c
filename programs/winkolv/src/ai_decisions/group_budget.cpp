// How much of side 1's strength the computer player may commit, and which
// groups stay committed: every active group is measured, the allowance is
// the total less the reserve share, moved by the region balance, and the
// groups bound to a territory are kept committed one after another in table
// order while they fit. A group that was committed and no longer fits goes
// to the rally territory.
#include "ai_decisions/group_budget.h"

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "cpu/instructions.h"
#include "object_actions/group_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 not_counted = 0xFFFFFFFFu;
constexpr u8 kind_excluded_a = 38;
constexpr u8 kind_excluded_b = 36;
constexpr u8 mode_held = 2;
constexpr u8 region_counts_held = 0x01;  // flags24 bit 0

// The measuring loop's count is the low byte of the game's count; the list
// and the group table hold 240 entries, so a count of 0 (256 turns) or
// above 240 measures 240.
u32 measured_groups(u32 count) {
  const u32 turns = count & 0xFF;
  return turns == 0 || turns > AI_GROUP_COUNT ? AI_GROUP_COUNT : turns;
}

}  // namespace

template <class L>
void balance_committed_groups(CpuState& c) {
  constexpr recomp::Routine self = L::balance_committed_groups;
  recomp::function_entry(c, self);

  // Measure every group.
  u32 group = get(c, L::group_scan_start);
  u32 entry = L::group_strength_list;
  u32 record = L::ai_group_table;
  const u32 turns = measured_groups(get(c, L::group_scan_count));
  c.ecx = (get(c, L::group_scan_count) & 0xFFFFFF00u) | turns;
  for (u32 turn = 0; turn < turns; ++turn) {
    wr32(c, entry, not_counted);
    recomp::push32(c, record);  // EBP
    c.esi = group;
    c.edi = entry;
    c.ebp = record;
    if (rd8(c, record + AiGroupRecord::active) != 0) {
      c.eax = group;
      GUEST_CALL(c, L::refresh_unit_record, recomp::return_point(self, 1));
      GUEST_CALL(c, L::vary_by_ai_rate, recomp::return_point(self, 2));
      wr32(c, entry, c.eax);
      const u8 member = rd8(c, group + GroupRecord::first_member);
      if (member != no_group) {
        const u32 unit = L::object_table + static_cast<u16>(member * OBJECT_RECORD_SIZE);
        if ((rd8(c, unit + ObjectRecord::side_flags) & side_mask) == 1) {
          const u8 kind = rd8(c, unit + ObjectRecord::kind);
          if (kind == kind_excluded_a || kind == kind_excluded_b) {
            wr32(c, entry, not_counted);
          } else if (rd8(c, unit + ObjectRecord::mode) == mode_held) {
            recomp::push32(c, c.esi);
            recomp::push32(c, c.edi);
            recomp::push32(c, c.ecx);
            recomp::set_ax(c, rd16(c, unit + ObjectRecord::x));
            recomp::set_bx(c, rd16(c, unit + ObjectRecord::y));
            GUEST_CALL(c, L::find_region_at_point, recomp::return_point(self, 3));
            const bool found = !c.cf;
            const u32 region = c.esi;
            c.ecx = recomp::pop32(c);
            c.edi = recomp::pop32(c);
            c.esi = recomp::pop32(c);
            if (found && (rd8(c, region + Region::flags24) & region_counts_held) == 0)
              wr32(c, entry, not_counted);
          }
        }
      }
    }
    c.ebp = recomp::pop32(c);
    record += AI_GROUP_RECORD_SIZE;
    entry += 4;
    group += GROUP_RECORD_SIZE;
    c.ebp = record;
    c.edi = entry;
    c.esi = group;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    recomp::service_check(c);
  }

  // The total always covers the whole list.
  u32 total = 0;
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) {
    const u32 strength = rd32(c, L::group_strength_list + 4 * i);
    if (strength != not_counted) total += strength;
  }
  put(c, L::ai_strength_total, total);
  put(c, L::ai_share_free, total);
  put(c, L::ai_strength_uncommitted, total);

  // The allowance: the total less the reserve share, moved by the region
  // balance, within 0 and the total, and leaving at least the reserve
  // minimum free.
  c.ecx = static_cast<u8>(100u - get(c, L::ai_reserve_percent));
  const u64 product = u64{total} * c.ecx;
  c.eax = static_cast<u32>(product);
  c.edx = static_cast<u32>(product >> 32);
  recomp::divide_u32(c, 100);
  c.eax += get(c, L::region_half_difference);
  c.eax -= get(c, L::ai_balance_adjust);
  if ((c.eax & 0x80000000u) != 0) c.eax = 0;
  if (static_cast<i32>(c.eax) > static_cast<i32>(total)) c.eax = total;
  put(c, L::ai_share_committed, c.eax);
  put(c, L::ai_share_free, get(c, L::ai_share_free) - c.eax);
  const i32 shortfall = static_cast<i32>(get(c, L::ai_reserve_minimum) - get(c, L::ai_share_free));
  if (shortfall > 0) {
    put(c, L::ai_share_free, get(c, L::ai_share_free) + static_cast<u32>(shortfall));
    c.eax -= static_cast<u32>(shortfall);
    if ((c.eax & 0x80000000u) != 0) c.eax = 0;
    put(c, L::ai_share_committed, c.eax);
  }
  put(c, L::ai_last_allowance, c.eax);

  // Keep committed, in table order, the bound groups that fit.
  c.esi = L::ai_group_table;
  c.ebx = L::group_strength_list;
  c.edx = 0;
  c.ecx = AI_GROUP_COUNT;
  for (; c.ecx != 0; --c.ecx) {
    const u32 g = c.esi;
    if (rd8(c, g + AiGroupRecord::active) != 0) {
      const u8 flags = rd8(c, g + AiGroupRecord::flags);
      put(c, L::ai_group_was_committed, static_cast<u8>((flags >> 4) & 1));
      wr8(c, g + AiGroupRecord::flags, flags & ~ai_group_committed);
      const u32 strength = rd32(c, c.ebx);
      c.ebp = c.edx + strength;
      if (c.ebp > c.eax) {
        if (get(c, L::ai_group_was_committed) != 0)
          GUEST_CALL(c, L::send_ai_group_to_rally_region, recomp::return_point(self, 4));
      } else if (strength != not_counted && (flags & ai_group_bound) != 0) {
        c.edx = c.ebp;
        wr8(c, g + AiGroupRecord::flags, rd8(c, g + AiGroupRecord::flags) | ai_group_committed);
      }
    }
    c.esi += AI_GROUP_RECORD_SIZE;
    c.ebx += 4;
    recomp::service_check(c);
  }

  put(c, L::ai_committed_strength, c.edx);
  const u32 uncommitted = get(c, L::ai_strength_uncommitted);
  recomp::set_compare_flags(c, uncommitted, c.edx, 4);
  put(c, L::ai_strength_uncommitted, uncommitted - c.edx);
  recomp::guest_return(c);
}

template <class L>
void send_ai_group_to_rally_region(CpuState& c) {
  constexpr recomp::Routine self = L::send_ai_group_to_rally_region;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 record = c.esi;
  if (rd8(c, record + AiGroupRecord::active) != 0) {
    const u8 state = rd8(c, record + AiGroupRecord::state);
    const bool gives_up_claim = state == AiGroupState::sent_in || state == AiGroupState::claim_assigned ||
                                state == AiGroupState::gathering || state == AiGroupState::occupying;
    if (state == AiGroupState::occupying &&
        (rd8(c, rd32(c, record + AiGroupRecord::region) + Region::flags24) & region_home) != 0) {
      wr8(c, record + AiGroupRecord::flags, rd8(c, record + AiGroupRecord::flags) | ai_group_committed);
      recomp::pop_all_registers(c);
      c.cf = 0;
      return recomp::guest_return(c);
    }
    if (gives_up_claim) {
      const u32 claim = rd32(c, record + AiGroupRecord::claim);
      if (claim != 0 && claim != ai_none) {
        recomp::push32(c, c.esi);
        c.eax = claim;
        GUEST_CALL(c, L::reset_groups_on_claim, recomp::return_point(self, 1));
        c.esi = recomp::pop32(c);
      }
    }
    c.eax = c.esi;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, recomp::return_point(self, 2));
    if (!c.cf) {
      c.ebp = c.eax;
      c.esi = get(c, L::ai_rally_region);
      c.eax = 0;
      GUEST_CALL(c, L::order_unit_to_region, recomp::return_point(self, 3));
    }
  }
  recomp::pop_all_registers(c);
  c.cf = 0;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(balance_committed_groups)
KOLV_FOR_BOTH_RELEASES(send_ai_group_to_rally_region)

}  // namespace kolv
