// A group's passes over its claim: the order pass, which ends the job when
// side 1 has taken the claim and sends the group in to occupy the claim when
// it stands there, and the decision to move the group's lead unit onto the
// target point of the territory it stands in, with its distance and mover
// tests.
//
// In the DOS release the order pass and the region pass (job_groups.cpp) are
// one stretch of code with two entries, the region pass's first; neither
// runs on into the other, so each entry is its own routine here, and both
// releases share the one body of each.
#include "ai_decisions/group_passes.h"

#include "ai_decisions/ai_records.h"
#include "core_services/object_record.h"
#include "map/region_record.h"
#include "object_actions/group_record.h"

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

// Further job states the passes test.
inline constexpr u8 pass_state_fetching_item = 5;
inline constexpr u8 pass_state_structure_errand = 6;

inline constexpr u8 taken_by_side_one = 1;  // Region::owner

// Bits of `Region::flags24`.
inline constexpr u8 pass_home_region = 0x02;
inline constexpr u8 pass_closed_to_mode_one = 0x20;
inline constexpr u8 pass_closed_to_kinds = 0x40;

inline constexpr u8 on_ai_route = 0x04;  // ObjectRecord::flags135

// The unit kinds a territory closed to kinds keeps out.
inline constexpr u8 kind_needs_announced_three = 32;
inline constexpr u8 announced_three = 3;
inline constexpr u8 kind_kept_out = 34;
inline constexpr u8 kind_needs_member_values = 4;
inline constexpr u8 mode_one = 1;

// 160 pixels, squared.
inline constexpr u32 far_from_target_squared = 160 * 160;

bool claim_is_none(u32 claim) { return claim == 0 || claim == ai_none; }

}  // namespace

// ESI = the group. Ends its job when side 1 holds its claim; sends it in to
// occupy the claim when it stands there and nobody occupies it yet.
template <class L>
void computer_player_order_pass(CpuState& c) {
  constexpr recomp::Routine self = L::computer_player_order_pass;
  recomp::function_entry(c, self);
  if (rd8(c, c.esi + AiGroupRecord::active) == 0) return recomp::guest_return(c);
  const u8 state = rd8(c, c.esi + AiGroupRecord::state);
  if (state == AiGroupState::holding || state == pass_state_fetching_item) return recomp::guest_return(c);
  if (state != AiGroupState::claim_assigned && state != AiGroupState::sent_in && state != pass_state_structure_errand &&
      state != AiGroupState::occupying && state != AiGroupState::gathering)
    return recomp::guest_return(c);
  c.eax = rd32(c, c.esi + AiGroupRecord::region);
  wr32(c, L::view_rect, c.eax);
  c.ebx = rd32(c, c.esi + AiGroupRecord::claim);
  if (claim_is_none(c.ebx)) return recomp::guest_return(c);

  if (rd8(c, c.ebx + Region::owner) != taken_by_side_one) {
    if (c.eax != c.ebx) return recomp::guest_return(c);
    recomp::set_al(c, AiGroupState::occupying);
    c.ebx = rd32(c, c.esi + AiGroupRecord::claim);
    GUEST_CALL(c, L::find_ai_group_by_state, return_point(self, 1));
    if (c.cf) return recomp::guest_return(c);
    c.eax = c.esi;
    GUEST_CALL(c, L::ai_record_to_unit_record, return_point(self, 2));
    if (rd8(c, c.eax + GroupRecord::countdown) != 0) return recomp::guest_return(c);
    c.eax = c.esi;
    GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 3));
    if (c.cf) return recomp::guest_return(c);
    push32(c, c.esi);
    c.ebp = c.eax;
    c.esi = rd32(c, L::view_rect);
    GUEST_CALL(c, L::submit_region_target_order, return_point(self, 4));
    c.esi = pop32(c);
    wr8(c, c.esi + AiGroupRecord::state, AiGroupState::occupying);
    wr32(c, c.esi + AiGroupRecord::post_region, rd32(c, c.esi + AiGroupRecord::claim));
    return recomp::guest_return(c);
  }

  // Side 1 has taken the claim: the job is over. The claim stays named.
  wr8(c, c.esi + AiGroupRecord::state, AiGroupState::idle);
  push32(c, c.ebx);
  push32(c, c.esi);
  push32(c, c.esi);
  c.eax = c.esi;
  GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 5));
  c.esi = pop32(c);
  c.ebp = c.eax;
  GUEST_CALL(c, L::send_unit_to_region_item, return_point(self, 6));
  c.esi = pop32(c);
  c.eax = pop32(c);
  GUEST_CALL(c, L::dispatch_region_holders, return_point(self, 7));
  recomp::guest_return(c);
}

namespace {

enum class RouteTest { go_on, leave, unwound };

// The tests between the state and the route (the owner, another occupier,
// movers, the closed-territory flags and the distance); EBX = the region,
// ESI = the group.
template <class L>
[[nodiscard]] RouteTest route_tests(CpuState& c) {
  constexpr recomp::Routine self = L::try_route_unit_to_region_target;
  const u32 region = c.ebx;
  if (rd8(c, region + Region::owner) == taken_by_side_one) return RouteTest::leave;

  // Another group already occupies the region.
  for (u32 i = 0; i < AI_GROUP_COUNT; ++i) {
    const u32 other = ai_group_address<L>(i);
    if (rd8(c, other + AiGroupRecord::active) != 0 && other != c.esi &&
        rd32(c, other + AiGroupRecord::region) == region &&
        rd8(c, other + AiGroupRecord::state) == AiGroupState::occupying)
      return RouteTest::leave;
    recomp::service_check(c);
  }

  GUEST_CALL_OR(c, L::group_has_ai_mover, return_point(self, 3), RouteTest::unwound);
  if (c.cf) return RouteTest::leave;

  if ((rd8(c, region + Region::flags24) & pass_closed_to_mode_one) != 0) {
    recomp::push_all_registers(c);
    c.eax = c.esi;
    GUEST_CALL_OR(c, L::ai_record_unit_on_side_one, return_point(self, 4), RouteTest::unwound);
    const bool in_mode_one = rd8(c, c.eax + ObjectRecord::mode) == mode_one;
    recomp::pop_all_registers(c);
    if (in_mode_one) return RouteTest::leave;
  }

  if ((rd8(c, region + Region::flags24) & pass_closed_to_kinds) != 0) {
    recomp::push_all_registers(c);
    c.eax = c.esi;
    GUEST_CALL_OR(c, L::ai_record_unit_on_side_one, return_point(self, 5), RouteTest::unwound);
    const u32 unit = c.eax;
    const u8 kind = rd8(c, unit + ObjectRecord::kind);
    bool kept_out = false;
    if (kind == kind_needs_announced_three) {
      kept_out = rd8(c, unit + ObjectRecord::announced_mode) != announced_three;
    } else if (kind == kind_kept_out) {
      kept_out = true;
    } else if (kind == kind_needs_member_values) {
      c.ebp = unit;
      GUEST_CALL_OR(c, L::sum_group_member_values, return_point(self, 6), RouteTest::unwound);
      kept_out = c.eax == 0;
    }
    recomp::pop_all_registers(c);
    if (kept_out) return RouteTest::leave;
  }

  GUEST_CALL_OR(c, L::unit_far_from_region_target, return_point(self, 7), RouteTest::unwound);
  return c.cf ? RouteTest::leave : RouteTest::go_on;
}

}  // namespace

// ESI = the group. Routes its lead unit onto the target of the territory it
// stands in when nothing speaks against it: CF set when it routed the unit
// and when it refused at once, CF clear when it left the group alone.
template <class L>
void try_route_unit_to_region_target(CpuState& c) {
  constexpr recomp::Routine self = L::try_route_unit_to_region_target;
  recomp::function_entry(c, self);
  const auto refuse = [&c] {
    c.cf = true;
    recomp::guest_return(c);
  };
  const auto leave = [&c] {
    c.cf = false;
    recomp::guest_return(c);
  };
  if (rd8(c, c.esi + AiGroupRecord::active) == 0) return refuse();
  c.ebx = rd32(c, c.esi + AiGroupRecord::region);
  if ((rd8(c, c.ebx + Region::flags24) & pass_home_region) != 0) {
    // A home territory: routed home unless already on the way.
    GUEST_CALL(c, L::unit_heading_home, return_point(self, 1));
    if (c.cf) return leave();
  } else {
    const u8 state = rd8(c, c.esi + AiGroupRecord::state);
    if (state == AiGroupState::occupying || state == AiGroupState::idle || state == pass_state_fetching_item ||
        state == AiGroupState::holding)
      return refuse();
    if (state == AiGroupState::sent_in) {
      c.eax = rd32(c, c.esi + AiGroupRecord::claim);
      push32(c, c.esi);
      push32(c, c.ebx);
      GUEST_CALL(c, L::sum_claim_strength, return_point(self, 2));
      c.ebx = pop32(c);
      c.esi = pop32(c);
      if (c.eax != rd32(c, c.esi + AiGroupRecord::strength)) return refuse();
    }
    switch (route_tests<L>(c)) {
      case RouteTest::unwound:
        return;
      case RouteTest::leave:
        return leave();
      case RouteTest::go_on:
        break;
    }
  }
  push32(c, c.ebx);
  push32(c, c.esi);
  c.eax = c.esi;
  GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 8));
  c.esi = pop32(c);
  c.ebx = pop32(c);
  c.ebp = c.eax;
  push32(c, c.esi);
  c.esi = c.ebx;
  GUEST_CALL(c, L::route_unit_to_region_target, return_point(self, 9));
  c.esi = pop32(c);
  refuse();
}

// ESI = the group, EBX = a territory. CF set when the lead unit stands 160
// pixels or more from the top-left corner of the territory's target tile.
template <class L>
void unit_far_from_region_target(CpuState& c) {
  constexpr recomp::Routine self = L::unit_far_from_region_target;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  push32(c, c.ebx);
  push32(c, c.esi);
  c.eax = c.esi;
  GUEST_CALL(c, L::ai_record_unit_on_side_one, return_point(self, 1));
  c.esi = pop32(c);
  c.ebx = pop32(c);
  c.ebp = c.eax;
  c.edi = c.ebx;
  const auto square = [](u32 tile, u16 at) {
    const i32 d = static_cast<i16>(static_cast<u16>(tile * 16u - at));
    return static_cast<u32>(d * d);
  };
  const u32 distance = square(rd8(c, c.edi + Region::target_tile_x), rd16(c, c.ebp + ObjectRecord::x)) +
                       square(rd8(c, c.edi + Region::target_tile_y), rd16(c, c.ebp + ObjectRecord::y));
  recomp::pop_all_registers(c);
  c.cf = distance >= far_from_target_squared;
  recomp::guest_return(c);
}

// ESI = the group. CF set when one of its members still moves on a route of
// the computer player.
template <class L>
void group_has_ai_mover(CpuState& c) {
  constexpr recomp::Routine self = L::group_has_ai_mover;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ecx);
  push32(c, c.edx);
  push32(c, c.edi);
  c.eax = c.esi;
  GUEST_CALL(c, L::ai_record_to_unit_record, return_point(self, 1));
  bool moving = false;
  for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot) {
    const u8 member = rd8(c, c.eax + GroupRecord::first_member + slot);
    if (member != empty_member && (rd8(c, object_record<L>(member) + ObjectRecord::flags135) & on_ai_route) != 0) {
      moving = true;
      break;
    }
    recomp::service_check(c);
  }
  c.edi = pop32(c);
  c.edx = pop32(c);
  c.ecx = pop32(c);
  c.eax = pop32(c);
  c.cf = moving;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(computer_player_order_pass)
KOLV_FOR_BOTH_RELEASES(try_route_unit_to_region_target)
KOLV_FOR_BOTH_RELEASES(unit_far_from_region_target)
KOLV_FOR_BOTH_RELEASES(group_has_ai_mover)

}  // namespace kolv
