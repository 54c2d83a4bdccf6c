// Staffing a territory from the job list: list the idle groups fit for it,
// sort them nearest first, set the territory's need and send as many as
// reach it, taking over the holder of the least worth territory when the
// idle groups fall short. The DOS release's second entry into the same code
// recruits the nearest group in mode 2 and nudges its lead unit.
#include "ai_decisions/group_passes.h"

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "map/region_record.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr32;
using recomp::wr8;

namespace {

// Bits 0 and 1 of `Region::flags24`: territories the DOS release recruits for.
inline constexpr u8 recruiting_region_flags = 0x03;
inline constexpr u8 recruited_group_flags = ai_group_bound | ai_group_committed;
inline constexpr u16 nudge_distance = 10;

// The end of the staffing code that both entries share: with the need set,
// send the listed groups when they reach it (CF clear), else CF set.
template <class L>
void send_listed_groups_when_enough(CpuState& c) {
  constexpr recomp::Routine self = L::staff_region_job;
  push32(c, c.esi);
  GUEST_CALL(c, L::find_ai_job_entry, return_point(self, 6));
  c.esi = pop32(c);
  if (c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::dispatch_ai_jobs, return_point(self, 7));
  c.cf = false;
  recomp::guest_return(c);
}

// From the need on (the need is in `ai_job_need`, ESI = the territory on
// the stack): take groups from the list, or the holder of the least worth
// territory with them.
template <class L>
void staff_with_need_set(CpuState& c) {
  constexpr recomp::Routine self = L::staff_region_job;
  c.esi = pop32(c);
  push32(c, c.esi);
  GUEST_CALL(c, L::find_ai_job_entry, return_point(self, 2));
  c.esi = pop32(c);
  if (!c.cf) {
    GUEST_CALL(c, L::dispatch_ai_jobs, return_point(self, 3));
    c.cf = false;
    return recomp::guest_return(c);
  }
  // The idle groups fall short: take over a holder of no more worth.
  push32(c, c.esi);
  GUEST_CALL(c, L::find_lowest_worth_holder, return_point(self, 4));
  c.esi = pop32(c);
  if (c.cf) return recomp::guest_return(c);
  c.ebx = rd32(c, c.eax + AiGroupRecord::post_region);
  c.ebx = rd32(c, c.ebx + Region::worth);
  if (c.ebx > rd32(c, c.esi + Region::worth)) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::add_ai_job_entry, return_point(self, 5));
  send_listed_groups_when_enough<L>(c);
}

}  // namespace

// ESI = the territory. Sends idle groups there: CF clear when it sent some,
// CF set when none was fit or they could not reach the need.
template <class L>
void computer_player_order_helper(CpuState& c) {
  constexpr recomp::Routine self = L::computer_player_order_helper;
  recomp::function_entry(c, self);
  push32(c, c.esi);
  GUEST_CALL(c, L::check_ai_job_units, return_point(self, 1));
  c.esi = pop32(c);
  if (c.cf) return recomp::guest_return(c);
  push32(c, c.esi);
  GUEST_CALL(c, L::scan_ai_jobs, return_point(self, 2));
  c.esi = pop32(c);
  GUEST_CALL(c, L::staff_region_job, return_point(self, 3));
  recomp::guest_return(c);
}

// ESI = the territory, with the job list sorted for it. Sets its need and
// sends the groups that reach it.
template <class L>
void staff_region_job(CpuState& c) {
  constexpr recomp::Routine self = L::staff_region_job;
  recomp::function_entry(c, self);
  push32(c, c.esi);
  c.eax = c.esi;
  GUEST_CALL(c, L::ai_entry_value, return_point(self, 1));
  recomp::put(c, L::ai_job_need, c.eax);
  staff_with_need_set<L>(c);
}

// DOS: ESI = the territory, with the need already set. Adds the nearest
// group in mode 2 to the list, makes it take part in the passes, nudges its
// lead unit and sends the listed groups when they reach the need.
void recruit_unit_for_region(CpuState& c) {
  constexpr recomp::Routine self = Dos::recruit_unit_for_region;
  recomp::function_entry(c, self);
  if ((rd8(c, c.esi + Region::flags24) & recruiting_region_flags) == 0) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  c.eax = u32{rd8(c, c.esi + Region::target_tile_x)} * 16u;
  c.ebx = u32{rd8(c, c.esi + Region::target_tile_y)} * 16u;
  push32(c, c.esi);
  GUEST_CALL(c, Dos::find_nearest_mode_two_group, return_point(self, 1));
  c.esi = pop32(c);
  if (c.cf) return recomp::guest_return(c);
  wr8(c, c.eax + AiGroupRecord::flags, rd8(c, c.eax + AiGroupRecord::flags) | recruited_group_flags);
  push32(c, c.esi);
  GUEST_CALL(c, Dos::add_ai_job_entry, return_point(self, 2));
  GUEST_CALL(c, Dos::nudge_job_unit, return_point(self, 3));
  c.esi = pop32(c);
  send_listed_groups_when_enough<Dos>(c);
}

// DOS: EAX = a group. Orders its lead unit to its own position moved 10
// pixels down. A group without a lead unit of side 1 gets no order.
void nudge_job_unit(CpuState& c) {
  constexpr recomp::Routine self = Dos::nudge_job_unit;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, Dos::ai_record_unit_on_side_one, return_point(self, 1));
  if (!c.cf) {
    c.ebp = c.eax;
    recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
    recomp::set_bx(c, static_cast<u16>(rd16(c, c.ebp + ObjectRecord::y) + nudge_distance));
    GUEST_CALL(c, Dos::order_object_to_point, return_point(self, 2));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Windows: inside the order helper's test of the staffing result, the
// bytes read as ADD BH, AL and the helper's RET.
void computer_player_order_helper_inside_49(CpuState& c) {
  recomp::function_entry(c, Win::computer_player_order_helper_inside_49);
  const u8 sum = static_cast<u8>(recomp::bh(c) + recomp::al(c));
  recomp::set_add_flags(c, recomp::bh(c), recomp::al(c), 1);
  recomp::set_bh(c, sum);
  recomp::guest_return(c);
}

// Windows: inside the operand of the staffing code's call of the need, the
// bytes read as OUT DX, AL; ADD [EAX], EAX; ADD [EBX + need], AH; the code
// then runs on from the pop of the territory.
void staff_region_job_inside_52(CpuState& c) {
  recomp::function_entry(c, Win::staff_region_job_inside_52);
  recomp::write_io_port(c, static_cast<u16>(c.edx), 1, recomp::al(c));
  const u32 dword = rd32(c, c.eax);
  recomp::set_add_flags(c, dword, c.eax, 4);
  wr32(c, c.eax, dword + c.eax);
  const u32 at = c.ebx + Win::ai_job_need.address;
  const u8 byte = rd8(c, at);
  recomp::set_add_flags(c, byte, recomp::ah(c), 1);
  wr8(c, at, static_cast<u8>(byte + recomp::ah(c)));
  staff_with_need_set<Win>(c);
}

// Windows: two bytes further, ADD [EAX], AL, then the store of the need and
// the rest of the staffing code.
void staff_region_job_inside_54(CpuState& c) {
  recomp::function_entry(c, Win::staff_region_job_inside_54);
  const u8 byte = rd8(c, c.eax);
  recomp::set_add_flags(c, byte, recomp::al(c), 1);
  wr8(c, c.eax, static_cast<u8>(byte + recomp::al(c)));
  recomp::put(c, Win::ai_job_need, c.eax);
  staff_with_need_set<Win>(c);
}

KOLV_FOR_BOTH_RELEASES(computer_player_order_helper)
KOLV_FOR_BOTH_RELEASES(staff_region_job)

}  // namespace kolv
