// The computer player's job groups: which idle groups may staff a
// territory, sending the chosen groups there, the check whether enough
// strength has gathered next to a claim, the region pass that moves a group
// from its claim to gathering and into the claim, the structure orders in
// claims that enemies still hold, and the DOS release's push of a unit on
// into the next territory.
#include "ai_decisions/job_groups.h"

#include <algorithm>

#include "core_services/object_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The flag that marks an order as the computer player's own while it is
// submitted.
template <class L>
constexpr recomp::Global<u8> computer_order_flag = L::internal_order_flag;

// The neighbour list holds at most 64 territories; a count beyond it stops
// at the list's end.
u32 neighbour_walk_length(u32 count_low_byte) { return std::min<u32>(count_low_byte, NEIGHBOUR_LIST_CAPACITY); }

// Modes of a lead unit whose group must have some value to be listed.
bool needs_member_value(u8 mode) { return mode == 16 || mode == 15 || mode == 0; }

inline constexpr u8 kind_checked_mode = 32;    // listed only with +139 = 3
inline constexpr u8 kind_never_listed = 34;
inline constexpr u8 ready_mode_139 = 3;
inline constexpr u8 mode_one = 1;

// Consulted by lead_unit_qualifies for lead units whose mode does not settle the question by
// itself.
inline constexpr u8 qualifying_unit_kinds[] = {30, 6, 26, 25, 27, 24};
inline constexpr u32 STRUCTURE_ORDER_CODE = 5;
// Fills the first order word of a structure order; the coordinates then go into the second and
// third words, not the first and second as in a move order.
inline constexpr u16 EMPTY_REFERENCE = 3456;
// Half the side of the square searched for enemies, which thus measures 128 by 128 around the
// target point.
inline constexpr u32 TARGET_SQUARE_HALF = 64;

// Starting value for a signed comparison: a territory worth less than this would not be chosen.
inline constexpr i32 NO_WORTH_YET = -1000000;
inline constexpr u32 HOME_APPROACH_X = 80;
inline constexpr u32 HOME_APPROACH_Y = 72;
// Put into the territory's capture timer after an advance. While that timer is not zero,
// reroute_committed_groups leaves groups heading there alone.
inline constexpr u16 ADVANCE_HOLD_TIME = 1020;
inline constexpr u32 MOVE_ORDER_CODE = 1;

}  // namespace

// ESI = the target territory. Lists the idle groups fit for it.
template <class L>
void check_ai_job_units(CpuState& c) {
  // Leaves the fitting records in the job list and their number in the job count, and returns CF
  // set when there are none. dispatch_ai_jobs then works from that list.
  constexpr recomp::Routine self = L::check_ai_job_units;
  recomp::function_entry(c, self);
  // EDX holds the target territory for the whole loop, because ESI becomes the cursor over the
  // group records.
  c.edx = c.esi;
  c.esi = L::ai_group_table;
  c.edi = L::ai_job_list;
  c.ecx = AI_GROUP_COUNT;
  put(c, L::ai_job_count, 0u);
  const u8 region_flags = rd8(c, c.edx + Region::flags24);
  for (;;) {
    const u32 record = c.esi;
    const u8 flags = rd8(c, record + AiGroupRecord::flags);
    const u8 state = rd8(c, record + AiGroupRecord::state);
    // The tests below can only turn this to false, so a group has to pass every one that the
    // territory's flags switch on.
    bool fit = rd8(c, record + AiGroupRecord::active) != 0 && (flags & ai_group_bound) != 0 &&
               (flags & ai_group_committed) != 0 && state == AiGroupState::idle;
    // This flag keeps out groups whose lead unit is in mode 1; a group without a usable lead unit
    // (CF set) is dropped as well.
    if (fit && (region_flags & region_no_mode_one) != 0) {
      c.eax = record;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
      fit = !c.cf && rd8(c, c.eax + ObjectRecord::mode) != mode_one;
    }
    if (fit && (region_flags & region_valued_units) != 0) {
      c.eax = record;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 2));
      fit = !c.cf;
      if (fit) {
        const u8 kind = rd8(c, c.eax + ObjectRecord::kind);
        if (kind == kind_checked_mode && rd8(c, c.eax + ObjectRecord::announced_mode) != ready_mode_139) fit = false;
        if (kind == kind_never_listed) fit = false;
      }
      // In modes 0, 15 and 16 the members' values must not add up to zero. The sum is copied to a
      // local before the registers are restored, since restoring them overwrites EAX.
      if (fit && needs_member_value(rd8(c, c.eax + ObjectRecord::mode))) {
        recomp::push_all_registers(c);
        c.ebp = c.eax;
        GUEST_CALL(c, L::sum_group_member_values, return_point(self, 3));
        const u32 sum = c.eax;
        recomp::pop_all_registers(c);
        fit = sum != 0;
      }
    }
    if constexpr (!L::is_dos) {
      // With the filter on, the Windows release lists a group only if the target borders the
      // territory the group stands in. The neighbour list is built for the group's territory and
      // then searched for the target.
      if (fit && get(c, L::neighbour_filter_flag) != 0) {
        recomp::push_all_registers(c);
        // EDX is pushed separately because the target is needed for the search before the full
        // register set is restored.
        recomp::push32(c, c.edx);
        c.esi = rd32(c, record + AiGroupRecord::region);
        GUEST_CALL(c, L::match_unit_regions, return_point(self, 4));
        c.edx = recomp::pop32(c);
        const u32 count = get(c, L::neighbour_region_count);
        bool borders = false;
        for (u32 i = 0; i < std::min(count, NEIGHBOUR_LIST_CAPACITY) && !borders; ++i) {
          borders = rd32(c, L::neighbour_region_list + 4 * i) == c.edx;
          recomp::service_check(c);
        }
        recomp::pop_all_registers(c);
        fit = borders;
      }
    }
    if (fit) {
      wr32(c, c.edi, record);
      put(c, L::ai_job_count, get(c, L::ai_job_count) + 1);
      c.edi += AI_JOB_ENTRY_SIZE;
    }
    c.esi += AI_GROUP_RECORD_SIZE;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  c.cf = get(c, L::ai_job_count) == 0;
  recomp::guest_return(c);
}

// ESI = the territory, AL = the number of job-list entries to send.
template <class L>
void dispatch_ai_jobs(CpuState& c) {
  // Needs a job list filled by check_ai_job_units and an AL no larger than its count: the loop
  // does not compare against the job count itself.
  constexpr recomp::Routine self = L::dispatch_ai_jobs;
  recomp::function_entry(c, self);
  put(c, L::ai_job_region, c.esi);
  c.esi = L::ai_job_list;
  recomp::set_cl(c, recomp::al(c));
  // CL counts down to 0 (0 standing for 256); the list ends after 240.
  for (u32 sent = 0; sent < AI_JOB_CAPACITY; ++sent) {
    if constexpr (!L::is_dos) {
      // The Windows release adds up the claim's strength before each entry and stops once the need
      // is met, so fewer than AL groups may go. With a need of 100, a sum of 100 stops and 99
      // sends one more.
      c.eax = get(c, L::ai_job_region);
      GUEST_CALL(c, L::sum_claim_strength, return_point(self, 1));
      if (get(c, L::ai_job_need) <= c.eax) break;
    }
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    c.ebx = rd32(c, c.esi);
    const u32 region = get(c, L::ai_job_region);
    // State, post and claim are set together because the scans match on different fields:
    // find_ai_group_by_state compares the post, scan_ai_unit_records the claim.
    wr8(c, c.ebx + AiGroupRecord::state, AiGroupState::claim_assigned);
    wr32(c, c.ebx + AiGroupRecord::post_region, region);
    wr32(c, c.ebx + AiGroupRecord::claim, region);
    recomp::push32(c, c.esi);
    c.eax = c.ebx;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 2));
    c.esi = recomp::pop32(c);
    // The order expects the unit in EBP, the territory in ESI and 0 in EAX. The list cursor and
    // the count in CL wait on the guest stack.
    c.ebp = c.eax;
    c.eax = 0;
    c.esi = get(c, L::ai_job_region);
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::order_unit_to_region, return_point(self, 3));
    recomp::pop_all_registers(c);
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    c.esi += AI_JOB_ENTRY_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    if (recomp::cl(c) == 0) break;
    recomp::service_check(c);
  }
  // Runs even if no entry was sent, but has an effect only when the territory carries the home
  // flag.
  c.esi = get(c, L::ai_job_region);
  GUEST_CALL(c, L::call_neighbour_units_to_region, return_point(self, 4));
  recomp::guest_return(c);
}

// ESI = the territory. For a home territory, sends in every group that
// stands in a bordering territory.
template <class L>
void call_neighbour_units_to_region(CpuState& c) {
  // Builds the list of territories bordering the home territory, then walks all group records once
  // per neighbour and redirects the groups standing there.
  constexpr recomp::Routine self = L::call_neighbour_units_to_region;
  recomp::function_entry(c, self);
  if ((rd8(c, c.esi + Region::flags24) & region_home) == 0) return recomp::guest_return(c);
  // This global is shared: dispatch_ai_jobs keeps its target in it and find_nearest_open_region
  // uses it as scratch, so its value does not outlast a call to either.
  put(c, L::ai_job_region, c.esi);
  GUEST_CALL(c, L::match_unit_regions, return_point(self, 1));
  c.ecx = get(c, L::neighbour_region_count);
  if (c.ecx == 0) return recomp::guest_return(c);
  c.esi = L::neighbour_region_list;
  const u32 listed = neighbour_walk_length(recomp::cl(c));
  for (u32 n = 0; n < listed; ++n) {
    c.edi = rd32(c, c.esi);
    c.esi += 4;
    c.ebp = L::ai_group_table;
    // ECX holds two counters, CL for the neighbours and CH for the groups, so the whole register
    // must survive the order below.
    recomp::set_ch(c, AI_GROUP_COUNT);
    for (;;) {
      const u32 record = c.ebp;
      if (ai_group_takes_part(c, record) && rd32(c, record + AiGroupRecord::region) == c.edi) {
        c.eax = get(c, L::ai_job_region);
        // A group already sent into this same territory gets no second order. Any other group
        // taking part is redirected, even if it was gathering for a different claim.
        const bool already_sent = rd8(c, record + AiGroupRecord::state) == AiGroupState::sent_in &&
                                  rd32(c, record + AiGroupRecord::claim) == c.eax;
        if (!already_sent) {
          recomp::push_all_registers(c);
          const u32 region = get(c, L::ai_job_region);
          wr8(c, record + AiGroupRecord::state, AiGroupState::sent_in);
          wr32(c, record + AiGroupRecord::post_region, region);
          wr32(c, record + AiGroupRecord::claim, region);
          c.eax = record;
          GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 2));
          c.esi = get(c, L::ai_job_region);
          c.ebp = c.eax;
          c.eax = 0;
          GUEST_CALL(c, L::order_unit_to_region, return_point(self, 3));
          recomp::pop_all_registers(c);
        }
      }
      c.ebp += AI_GROUP_RECORD_SIZE;
      recomp::set_ch(c, recomp::ch(c) - 1u);
      if (recomp::ch(c) == 0) break;
      recomp::service_check(c);
    }
    recomp::set_cl(c, recomp::cl(c) - 1u);
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// ESI = the asking group. CF set when the groups gathering for its claim
// reach the strength the claim needs; every register kept.
template <class L>
void gathered_strength_sufficient(CpuState& c) {
  // Adds up the strength of the groups in the gathering state that share the asking group's claim.
  // An asking group still in the claim-assigned state is therefore not counted itself.
  constexpr recomp::Routine self = L::gathered_strength_sufficient;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.eax = rd32(c, c.esi + AiGroupRecord::claim);
  c.esi = L::ai_group_table;
  c.ecx = AI_GROUP_COUNT;
  c.ebx = 0;
  for (;;) {
    if (ai_group_takes_part(c, c.esi) && rd32(c, c.esi + AiGroupRecord::claim) == c.eax &&
        rd8(c, c.esi + AiGroupRecord::state) == AiGroupState::gathering)
      c.ebx += rd32(c, c.esi + AiGroupRecord::strength);
    c.esi += AI_GROUP_RECORD_SIZE;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::push32(c, c.ebx);
  GUEST_CALL(c, L::ai_entry_value, return_point(self, 1));
  c.ebx = recomp::pop32(c);
  // Both figures are copied to locals because restoring the registers overwrites EAX and EBX. CF
  // is set last, so it is what the caller sees.
  const u32 gathered = c.ebx;
  const u32 need = c.eax;
  recomp::pop_all_registers(c);
  // Equality is enough: 120 gathered against a need of 120 sets CF. A need of 0 sets it even when
  // no group is gathering.
  c.cf = gathered >= need;
  recomp::guest_return(c);
}

namespace {

// Walks `count` entries of the neighbour list for `wanted`.
template <class L>
bool neighbours_hold(CpuState& c, u32 count_low_byte, u32 wanted) {
  // Takes the low byte of the count and searches at most 64 entries; a count of 0 finds nothing.
  const u32 listed = neighbour_walk_length(count_low_byte);
  for (u32 i = 0; i < listed; ++i) {
    if (rd32(c, L::neighbour_region_list + 4 * i) == wanted) return true;
    recomp::service_check(c);
  }
  return false;
}

}  // namespace

// ESI = the group. Moves it from a fresh claim to gathering or into the
// claim, and from gathering into the claim.
template <class L>
void computer_player_region_pass(CpuState& c) {
  // Advances one group by at most one step per call. From claim assigned it joins a launched
  // attack, goes straight in or starts gathering; from gathering it goes in once no other group is
  // still on its way. Groups in other states are left alone.
  constexpr recomp::Routine self = L::computer_player_region_pass;
  recomp::function_entry(c, self);
  const u32 record = c.esi;
  const u8 state = rd8(c, record + AiGroupRecord::state);
  recomp::set_al(c, state);
  if (state == AiGroupState::claim_assigned) {
    // Strength comes first: if the groups already gathering suffice, the attack on the claim is
    // launched and none of the steps below apply.
    GUEST_CALL(c, L::gathered_strength_sufficient, return_point(self, 1));
    if (c.cf) {
      c.eax = rd32(c, record + AiGroupRecord::claim);
      GUEST_CALL(c, L::launch_attack_on_claim, return_point(self, 2));
      return recomp::guest_return(c);
    }
    c.ebx = rd32(c, record + AiGroupRecord::claim);
    // Each scan looks for one state, passed in AL, so two are needed. Both leave out the asking
    // group in ESI. Groups that are already gathering do not count, so beside them this group
    // still takes the path of a lone one.
    recomp::set_al(c, AiGroupState::claim_assigned);
    GUEST_CALL(c, L::scan_ai_unit_records, return_point(self, 3));
    bool others = c.cf;
    if (!others) {
      recomp::set_al(c, AiGroupState::occupying);
      GUEST_CALL(c, L::scan_ai_unit_records, return_point(self, 4));
      others = c.cf;
    }
    if (!others) {
      // The only group on its claim: straight in when the claim borders.
      recomp::push32(c, c.esi);
      c.esi = rd32(c, record + AiGroupRecord::region);
      GUEST_CALL(c, L::match_unit_regions, return_point(self, 5));
      recomp::set_cl(c, get(c, L::neighbour_region_count));
      if (recomp::cl(c) == 0) {
        c.esi = recomp::pop32(c);
        return recomp::guest_return(c);
      }
      c.esi = recomp::pop32(c);
      c.eax = rd32(c, record + AiGroupRecord::claim);
      recomp::push32(c, c.esi);
      const bool borders = neighbours_hold<L>(c, recomp::cl(c), c.eax);
      c.esi = recomp::pop32(c);
      // A claim that does not border the group's territory leaves the state at claim assigned, so
      // the next pass asks again from wherever the group stands by then.
      if (!borders) return recomp::guest_return(c);
      wr8(c, record + AiGroupRecord::state, AiGroupState::sent_in);
      recomp::push_all_registers(c);
      // The lead unit goes to EBP and the claim to ESI for the release; the full save around it
      // gives the caller its registers back.
      c.eax = c.esi;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 6));
      c.ebp = c.eax;
      c.esi = rd32(c, record + AiGroupRecord::claim);
      GUEST_CALL(c, L::ai_release_unit, return_point(self, 7));
      recomp::pop_all_registers(c);
      return recomp::guest_return(c);
    }
    // Others work on the same claim: gather in the own territory.
    recomp::push32(c, c.esi);
    c.esi = rd32(c, record + AiGroupRecord::region);
    GUEST_CALL(c, L::match_unit_regions, return_point(self, 8));
    c.esi = recomp::pop32(c);
    if (get(c, L::neighbour_region_count) == 0) return recomp::guest_return(c);
    recomp::set_cl(c, get(c, L::neighbour_region_count));
    c.ebx = L::neighbour_region_list;
    c.eax = rd32(c, record + AiGroupRecord::claim);
    // Gathering starts only next to the claim. Further away the group keeps its state and the
    // order it already has.
    if (!neighbours_hold<L>(c, recomp::cl(c), c.eax)) return recomp::guest_return(c);
    recomp::push32(c, c.esi);
    c.eax = c.esi;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 9));
    c.ebp = c.eax;
    // The destination is the territory the group stands in, not its claim, so it waits there for
    // the others.
    c.esi = rd32(c, record + AiGroupRecord::region);
    c.eax = 0;
    // The flag is raised for this one call and dropped right after, so that orders submitted later
    // do not carry it.
    put(c, computer_order_flag<L>, 1);
    GUEST_CALL(c, L::order_unit_to_region, return_point(self, 10));
    put(c, computer_order_flag<L>, 0);
    c.esi = recomp::pop32(c);
    wr8(c, record + AiGroupRecord::state, AiGroupState::gathering);
    // The post moves to the gathering place while the claim stays as it was;
    // gathered_strength_sufficient matches on the claim and so still counts this group.
    wr32(c, record + AiGroupRecord::post_region, rd32(c, record + AiGroupRecord::region));
    return recomp::guest_return(c);
  }
  if (state != AiGroupState::gathering) return recomp::guest_return(c);
  recomp::set_al(c, AiGroupState::claim_assigned);
  c.ebx = rd32(c, record + AiGroupRecord::claim);
  // The group waits as long as another one on the same claim is still in the claim-assigned state.
  // Once there is none it goes in, with no strength test on this path.
  GUEST_CALL(c, L::scan_ai_unit_records, return_point(self, 11));
  if (c.cf) return recomp::guest_return(c);
  // Pushed twice on purpose: the inner copy is restored after the unit lookup, the outer one
  // returns the group record for the state change at the end.
  recomp::push32(c, c.esi);
  recomp::push32(c, c.esi);
  c.eax = c.esi;
  GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 12));
  c.esi = recomp::pop32(c);
  c.ebp = c.eax;
  c.esi = rd32(c, record + AiGroupRecord::claim);
  c.eax = 0;
  // The order below needs EAX, EBP and ESI exactly as just set, and calling in the neighbours
  // changes registers.
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::call_neighbour_units_to_region, return_point(self, 13));
  recomp::pop_all_registers(c);
  put(c, computer_order_flag<L>, 1);
  GUEST_CALL(c, L::order_unit_to_region, return_point(self, 14));
  put(c, computer_order_flag<L>, 0);
  c.esi = recomp::pop32(c);
  wr8(c, c.esi + AiGroupRecord::state, AiGroupState::sent_in);
  recomp::guest_return(c);
}

namespace {

// Whether the lead unit in EAX may be sent to a structure (mode 0 and 16
// need some value in the group's members). Returns false when the routine
// unwound.
template <class L>
[[nodiscard]] bool lead_unit_qualifies(CpuState& c, bool& qualifies) {
  // The return value tells whether the call came back normally; the verdict itself goes into the
  // reference. Callers must stop on false, when the verdict has not been set.
  constexpr recomp::Routine self = L::send_units_to_region_structures;
  const u8 mode = rd8(c, c.eax + ObjectRecord::mode);
  if (mode == 0 || mode == 16) {
    c.ebp = c.eax;
    // The caller's group cursor and loop count are in ESI and ECX and have to survive the summing.
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    GUEST_CALL_OR(c, L::sum_group_member_values, return_point(self, 2), false);
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
    qualifies = c.eax != 0;
    return true;
  }
  // These modes qualify outright, although check_ai_job_units asks for a member value in mode 15.
  if (mode == 15 || mode == 3) {
    qualifies = true;
    return true;
  }
  // Every remaining mode is decided by the kind of the lead unit.
  const u8 kind = rd8(c, c.eax + ObjectRecord::kind);
  qualifies = std::find(std::begin(qualifying_unit_kinds), std::end(qualifying_unit_kinds), kind) !=
              std::end(qualifying_unit_kinds);
  return true;
}

}  // namespace

// Sends the lead unit of every group that stands in its claim, while
// enemies gather round the claim's target point, to the claim's first
// structure.
template <class L>
void send_units_to_region_structures(CpuState& c) {
  // Narrows each group down in turn: its state and place, its lead unit, side-0 ownership with
  // strength in the claim, and objects near the target point. Only then is a structure looked up,
  // and finding none leaves the group's state unchanged.
  constexpr recomp::Routine self = L::send_units_to_region_structures;
  recomp::function_entry(c, self);
  c.esi = L::ai_group_table;
  c.ecx = AI_GROUP_COUNT;
  for (;;) {
    const u32 record = c.esi;
    const u8 state = rd8(c, record + AiGroupRecord::state);
    const u32 region = rd32(c, record + AiGroupRecord::region);
    if (ai_group_takes_part(c, record) && (state == AiGroupState::occupying || state == AiGroupState::sent_in) &&
        region == rd32(c, record + AiGroupRecord::claim) &&
        (rd8(c, region + Region::flags24) & (region_flag_bit0 | region_home)) == 0) {
      c.eax = record;
      GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
      bool qualifies = false;
      if (!lead_unit_qualifies<L>(c, qualifies)) return;
      c.eax = region;
      if (qualifies && rd8(c, region + Region::owner) == 0 &&
          rd16(c, region + Region::side_strength) != 0) {
        // A tile is 16 units wide: target tile (10, 20) gives the point (160, 320) and a square
        // from (96, 256) to (224, 384).
        const u32 x = rd8(c, region + Region::target_tile_x) * 16u;
        const u32 y = rd8(c, region + Region::target_tile_y) * 16u;
        recomp::push32(c, c.esi);
        recomp::push32(c, c.ecx);
        // Near the map's edge the subtraction goes below zero, such as 0 - 64. It is stored as an
        // unsigned word but read back as signed, so the bounds test still works.
        c.eax = x - TARGET_SQUARE_HALF;
        c.ebx = y - TARGET_SQUARE_HALF;
        c.ecx = x + TARGET_SQUARE_HALF;
        c.edx = y + TARGET_SQUARE_HALF;
        wr32(c, L::view_rect + 0, c.eax);
        wr32(c, L::view_rect + 4, c.ebx);
        wr32(c, L::view_rect + 8, c.ecx);
        wr32(c, L::view_rect + 12, c.edx);
        GUEST_CALL(c, L::collect_objects_in_rect, return_point(self, 3));
        c.ecx = recomp::pop32(c);
        c.esi = recomp::pop32(c);
        recomp::set_bl(c, 0);
        // The bounds are read again from the global rectangle after the call, rather than taken
        // from the values computed before it.
        const auto left = static_cast<i32>(rd32(c, L::view_rect + 0));
        const auto top = static_cast<i32>(rd32(c, L::view_rect + 4));
        const auto right = static_cast<i32>(rd32(c, L::view_rect + 8));
        const auto bottom = static_cast<i32>(rd32(c, L::view_rect + 12));
        // The list holds at most one entry per object before its end mark.
        for (u32 i = 0; i <= OBJECT_COUNT; ++i) {
          const u8 index = rd8(c, L::foreign_object_list + i);
          if (index == 255) break;
          const u32 object = L::object_table + index * OBJECT_RECORD_SIZE;
          // Every object not of side 1 counts, and all four edges belong to the square. The
          // collected list is tested again here by exact position.
          if ((rd8(c, object + ObjectRecord::side_flags) & side_mask) != 1) {
            const auto ox = static_cast<i32>(rd16(c, object + ObjectRecord::x));
            const auto oy = static_cast<i32>(rd16(c, object + ObjectRecord::y));
            if (left <= ox && ox <= right && top <= oy && oy <= bottom) recomp::set_bl(c, recomp::bl(c) + 1u);
          }
          recomp::service_check(c);
        }
        if (recomp::bl(c) != 0) {
          c.eax = region;
          c.ebp = L::structure_records;
          // BL has done its work as the object counter and now counts the structure records left
          // to search.
          recomp::set_bl(c, STRUCTURE_COUNT);
          for (;;) {
            const u32 structure = c.ebp;
            // A negative x or a set top bit in the type index rules a record out; the first
            // remaining one in the claim is used.
            if (static_cast<i16>(rd16(c, structure + StructureRecord::x)) >= 0 &&
                (rd8(c, structure + StructureRecord::type_index) & 0x80) == 0 &&
                rd32(c, structure + StructureRecord::region) == c.eax) {
              recomp::push32(c, c.esi);
              recomp::push32(c, c.ecx);
              c.edi = structure;
              c.eax = record;
              GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 4));
              c.ebp = c.eax;
              GUEST_CALL(c, L::send_unit_to_structure, return_point(self, 5));
              c.ecx = recomp::pop32(c);
              c.esi = recomp::pop32(c);
              // This state fails the test at the top of the loop, so the group is not ordered
              // again on the next pass. The break limits it to one structure.
              wr8(c, record + AiGroupRecord::state, AiGroupState::sent_to_structure);
              break;
            }
            c.ebp += STRUCTURE_RECORD_SIZE;
            recomp::set_bl(c, recomp::bl(c) - 1u);
            if (recomp::bl(c) == 0) break;
            recomp::service_check(c);
          }
        }
      }
    }
    c.esi += AI_GROUP_RECORD_SIZE;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

namespace {

// The body of the structure order from the multiply on: AL = the size of a
// type record.
template <class L>
void send_unit_to_structure_body(CpuState& c, recomp::Routine self) {
  // The product is the type record's offset: index 3 lies three record sizes in. Only AX is
  // written, yet the next line adds all of EAX, so the upper half must be zero on entry.
  recomp::set_ax(c, static_cast<u32>(recomp::al(c)) * rd8(c, c.edi + StructureRecord::type_index));
  c.edx = c.eax + L::structure_type_table;
  // Clearing AH and BH widens the two anchor bytes to words before the position is added: an
  // anchor of 24 at x = 400 gives 424.
  recomp::set_ah(c, 0);
  recomp::set_bh(c, 0);
  recomp::set_al(c, rd8(c, c.edx + StructureTypeRecord::anchor_dx));
  recomp::set_bl(c, rd8(c, c.edx + StructureTypeRecord::anchor_dy));
  recomp::set_ax(c, recomp::ax(c) + rd16(c, c.edi + StructureRecord::x));
  recomp::set_bx(c, recomp::bx(c) + rd16(c, c.edi + StructureRecord::y));
  put(c, L::order_subject, c.ebp);
  put(c, L::order_code, STRUCTURE_ORDER_CODE);
  wr16(c, L::order_words + 0, EMPTY_REFERENCE);
  wr16(c, L::order_words + 2, recomp::ax(c));
  wr16(c, L::order_words + 4, recomp::bx(c));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::submit_order, return_point(self, 1));
  recomp::pop_all_registers(c);
  // Set after the registers are restored, so the caller sees CF clear whatever the submission left
  // in it.
  c.cf = false;
  recomp::guest_return(c);
}

}  // namespace

// EDI = a structure, EBP = a unit: orders the unit to the structure's
// approach point.
template <class L>
void send_unit_to_structure(CpuState& c) {
  constexpr recomp::Routine self = L::send_unit_to_structure;
  recomp::function_entry(c, self);
  // Loads the whole of EAX, which also clears the upper half that the body relies on.
  c.eax = STRUCTURE_TYPE_RECORD_SIZE;
  send_unit_to_structure_body<L>(c, self);
}

// Windows entry for callers that bring their own record size in AL. EDI and EBP are as for
// send_unit_to_structure, and the upper half of EAX must be zero.
void send_unit_to_structure_any_size(CpuState& c) {
  constexpr recomp::Routine self = Win::send_unit_to_structure_any_size;
  recomp::function_entry(c, self);
  send_unit_to_structure_body<Win>(c, self);
}

// ESI = a group standing in a territory of side 1, EBP = its unit: orders
// the unit on into a bordering territory (or the nearest open one).
void advance_unit_to_next_region(CpuState& c) {
  using L = Dos;
  // Picks a destination, checks it against the territory of a ready group and then submits the
  // move. CF set means that no order was given.
  constexpr recomp::Routine self = L::advance_unit_to_next_region;
  recomp::function_entry(c, self);
  const u8 flags = rd8(c, c.esi + AiGroupRecord::flags);
  // The group must be active and bound and must not be on an errand.
  if (rd8(c, c.esi + AiGroupRecord::active) == 0 || (flags & ai_group_errand) != 0 || (flags & ai_group_bound) == 0) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  c.esi = rd32(c, c.esi + AiGroupRecord::region);
  GUEST_CALL(c, L::match_unit_regions, return_point(self, 1));
  if (get(c, L::neighbour_region_count) == 0) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  recomp::set_cl(c, get(c, L::neighbour_region_count));
  c.esi = L::neighbour_region_list;
  // EBP collects the best territory during the walk, so the unit is pushed and comes back right
  // after it.
  recomp::push32(c, c.ebp);
  c.edx = static_cast<u32>(NO_WORTH_YET);
  c.ebp = 0xFFFFFFFFu;
  const u32 listed = neighbour_walk_length(recomp::cl(c));
  for (u32 n = 0; n < listed; ++n) {
    c.edi = rd32(c, c.esi);
    // A bordering home territory wins at once, whatever its worth or owner, and ends the walk.
    if ((rd8(c, c.edi + Region::flags24) & region_home) != 0) {
      c.ebp = c.edi;
      break;
    }
    if (rd8(c, c.edi + Region::owner) != 1) {
      GUEST_CALL(c, L::get_region_worth, return_point(self, 2));
      // The comparison is signed and lets equals through, so the last of several best neighbours
      // wins: worths of 5, 8 and 8 pick the third.
      if (static_cast<i32>(c.ebx) >= static_cast<i32>(c.edx)) {
        c.edx = c.ebx;
        c.ebp = c.edi;
      }
    }
    c.esi += 4;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    recomp::service_check(c);
  }
  c.eax = c.ebp;
  c.ebp = recomp::pop32(c);
  // No neighbour was chosen, so the search widens to the whole map. It reads the unit from EBP,
  // which is why the pop has to come first.
  if (c.eax == 0xFFFFFFFFu) {
    GUEST_CALL(c, L::find_nearest_open_region, return_point(self, 3));
    if (c.cf) return recomp::guest_return(c);
  }
  recomp::push32(c, c.eax);
  GUEST_CALL(c, L::region_of_ready_group, return_point(self, 4));
  c.esi = recomp::pop32(c);
  if (!c.cf) {
    // If a ready group's territory was returned, the advance is dropped when it is the chosen one
    // itself or is not owned by side 1.
    if (c.eax == c.esi || rd8(c, c.eax + Region::owner) != 1) {
      c.cf = true;
      return recomp::guest_return(c);
    }
  }
  if ((rd8(c, c.esi + Region::flags24) & region_home) != 0) {
    c.eax = get(c, L::home_point_x) + HOME_APPROACH_X;
    c.ebx = get(c, L::home_point_y) + HOME_APPROACH_Y;
  } else {
    // Adding 8 aims at the middle of the 16-unit tile: tile 10 gives 168.
    c.eax = rd8(c, c.esi + Region::target_tile_x) * 16u + 8u;
    c.ebx = rd8(c, c.esi + Region::target_tile_y) * 16u + 8u;
  }
  put(c, L::order_subject, c.ebp);
  put(c, L::order_code, MOVE_ORDER_CODE);
  wr16(c, L::order_words + 4, 1);
  wr16(c, L::order_words + 0, recomp::ax(c));
  wr16(c, L::order_words + 2, recomp::bx(c));
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::submit_order, return_point(self, 5));
  recomp::pop_all_registers(c);
  // ESI is again the chosen territory after the restore. The timer starts only here, so an advance
  // given up earlier leaves it untouched.
  wr16(c, c.esi + Region::capture_timer, ADVANCE_HOLD_TIME);
  c.cf = false;
  recomp::guest_return(c);
}

// EBP = a unit: the nearest territory side 1 does not own, other than the
// one under the unit.
void find_nearest_open_region(CpuState& c) {
  using L = Dos;
  // Returns the territory in EAX with CF clear, or CF set when the unit stands in no territory or
  // no open one exists.
  constexpr recomp::Routine self = L::find_nearest_open_region;
  recomp::function_entry(c, self);
  c.eax = rd16(c, c.ebp + ObjectRecord::x);
  c.ebx = rd16(c, c.ebp + ObjectRecord::y);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ebp);
  GUEST_CALL(c, L::find_region_at_point, return_point(self, 1));
  c.ebp = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  // The three pops come before this test, so the early return leaves the guest stack balanced.
  if (c.cf) return recomp::guest_return(c);
  // The view rectangle serves as scratch: position at +0 and +4, best squared distance at +8, best
  // territory at +12. A rectangle stored there before the call is lost.
  wr32(c, L::view_rect + 0, c.eax);
  wr32(c, L::view_rect + 4, c.ebx);
  put(c, L::ai_job_region, c.esi);
  c.esi = L::region_table;
  recomp::set_cl(c, REGION_COUNT);
  wr32(c, L::view_rect + 8, 0xFFFFFFFFu);
  wr32(c, L::view_rect + 12, 0xFFFFFFFFu);
  for (;;) {
    // Passes over the territory under the unit, records whose left edge is 0xFFFF and those side 1
    // owns.
    if (c.esi != get(c, L::ai_job_region) && rd16(c, c.esi + Region::left) != 0xFFFF &&
        rd8(c, c.esi + Region::owner) != 1) {
      const auto dx = static_cast<i16>(rd8(c, c.esi + Region::target_tile_x) * 16u - c.eax);
      const auto dy = static_cast<i16>(rd8(c, c.esi + Region::target_tile_y) * 16u - c.ebx);
      const u32 d = static_cast<u32>(dx * dx) + static_cast<u32>(dy * dy);
      // Equal distances replace the earlier find, so the last of several nearest territories is
      // returned, unlike the item search, which keeps the first.
      if (d <= rd32(c, L::view_rect + 8)) {
        wr32(c, L::view_rect + 8, d);
        wr32(c, L::view_rect + 12, c.esi);
      }
    }
    c.esi += REGION_RECORD_SIZE;
    recomp::set_cl(c, recomp::cl(c) - 1u);
    if (recomp::cl(c) == 0) break;
    recomp::service_check(c);
  }
  // The squared distance is at most 2^31, so this value can only mean that no territory passed the
  // tests.
  if (rd32(c, L::view_rect + 8) == 0xFFFFFFFFu) {
    c.cf = true;
    return recomp::guest_return(c);
  }
  c.eax = rd32(c, L::view_rect + 12);
  c.cf = false;
  recomp::guest_return(c);
}

// EDI = a territory: EBX = its worth. The flags are kept.
void get_region_worth(CpuState& c) {
  recomp::function_entry(c, Dos::get_region_worth);
  // The caller compares this value as signed, so a negative worth ranks below zero.
  c.ebx = rd32(c, c.edi + Region::worth);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_ai_job_units)
KOLV_FOR_BOTH_RELEASES(dispatch_ai_jobs)
KOLV_FOR_BOTH_RELEASES(call_neighbour_units_to_region)
KOLV_FOR_BOTH_RELEASES(gathered_strength_sufficient)
KOLV_FOR_BOTH_RELEASES(computer_player_region_pass)
KOLV_FOR_BOTH_RELEASES(send_units_to_region_structures)
KOLV_FOR_BOTH_RELEASES(send_unit_to_structure)

}  // namespace kolv
