// Engaging an enemy object: the attacked object answers through the
// engagement routine (modes 1 and 2), or drops what it does and takes its
// attacker as its target.
#include <utility>

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"

namespace kolv {

using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// Decides how an attacked object reacts, with the attacker in EBP and the target in ESI. Targets
// in mode 2, and those in mode 1 once the side comparison allows it, are passed to the engagement
// routine with the roles swapped. For other modes the reaction falls to the target or its group's
// first member, which must pass several checks before its paths are released and its attacker
// becomes its target. The registers saved on entry are restored on every way out, and a region
// scan follows only when there was an answer or a reaction.
enum Site : u32 {
  answer_mode2 = 1,
  scan_after_mode2,
  sides,
  answer_mode1,
  scan_after_mode1,
  current_record,
  release_paths,
  mode2_hook,
  group_marked,
  release_claim,
  on_screen,
  announce,
  scan_after_reaction,
};

// Targets of these kinds do not react, and attackers of these kinds cause no side announcement.
constexpr u8 unmoved_kinds[] = {36, 38};
constexpr u8 does_not_react = 0x08;  // flags135
// This side is excused from the group's countdown only; the later checks still hold for it.
constexpr u8 side_that_always_reacts = 1;  // while no game mode is set
constexpr u32 readiness = 108;
// Read only while a game mode is set: 84 ends the call and 85 passes.
constexpr u8 least_readiness = 85;
constexpr u8 reacting_sequence = 251;
constexpr u32 no_object = 0xFFFFFFFF;

bool unmoved(u8 kind) { return kind == unmoved_kinds[0] || kind == unmoved_kinds[1]; }

}  // namespace

template <class L>
void engage_enemy_object(CpuState& c) {
  static constexpr recomp::Routine self = L::engage_enemy_object;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  // Undoes only the register save made on entry, so anything pushed later must be popped before
  // this is called.
  auto done = [&c] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };
  const u32 attacker = c.ebp;
  u32 target = c.esi;
  if (target == no_object) return done();
  if (((rd8(c, target + ObjectRecord::side_flags) ^ rd8(c, attacker + ObjectRecord::side_flags)) & side_mask) == 0)
    return done();
  if ((rd8(c, target + ObjectRecord::flags135) & does_not_react) != 0 || unmoved(rd8(c, target + ObjectRecord::kind)))
    return done();
  // A target of modes 1 and 2 answers with the roles swapped.
  auto answer = [&](u32 answer_site, u32 scan_site) {
    // The engagement routine now sees the target as the acting object. The registers are restored
    // before the scan, which therefore runs with the caller's attacker and target.
    std::swap(c.ebp, c.esi);
    GUEST_CALL(c, L::update_object_engagement, return_point(self, answer_site));
    recomp::pop_all_registers(c);
    if (answer_site == answer_mode2) wr8(c, target + ObjectRecord::step_counter, 0);
    GUEST_CALL(c, L::scan_units_in_same_region, return_point(self, scan_site));
    recomp::guest_return(c);
  };
  if (rd8(c, target + ObjectRecord::mode) == 2) return answer(answer_mode2, scan_after_mode2);

  recomp::push_all_registers(c);
  std::swap(c.ebp, c.esi);
  // DH receives the attacker's table index, so the fourth record gives 3, while the swap puts the
  // target in EBP for the comparison.
  c.eax = attacker - L::object_table;
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  recomp::set_dh(c, recomp::al(c));
  GUEST_CALL(c, L::compare_object_sides, return_point(self, sides));
  const bool not_enemies = c.cf;
  recomp::pop_all_registers(c);
  if (not_enemies) return done();
  if (rd8(c, target + ObjectRecord::mode) == 1) return answer(answer_mode1, scan_after_mode1);

  const u8 group_index = rd8(c, target + ObjectRecord::group_index);
  if (group_index == no_group) return done();
  c.eax = group_index * GROUP_RECORD_SIZE;
  const u32 group = L::group_table + c.eax;
  // From here the group's first member may stand in for the object that was hit. The checks and
  // writes below then apply to that member; the kind and flags135 tests above are not repeated for
  // it.
  if (rd8(c, target + ObjectRecord::group_link) != 255) {
    target = object_record<L>(rd8(c, group + GroupRecord::first_member));
    c.esi = target;
  }
  const u8 game_mode = get(c, L::game_mode);
  const u8 target_side = rd8(c, target + ObjectRecord::side_flags) & side_mask;
  if (!(game_mode == 0 && target_side == side_that_always_reacts) && rd8(c, group + GroupRecord::engage_countdown) != 0)
    return done();
  // The reaction below sets this same bit on its target, so an object that has just reacted
  // provokes no such reaction as an attacker while the bit stands.
  if ((rd8(c, attacker + ObjectRecord::flags103) & target_check_pending) != 0) return done();
  if (game_mode != 0) {
    if (rd8(c, target + readiness) < least_readiness) return done();
  } else if (get(c, L::current_object_id) != 0) {
    recomp::push_all_registers(c);
    GUEST_CALL(c, L::current_object_record, return_point(self, current_record));
    const bool current = c.ebp == target;
    recomp::pop_all_registers(c);
    if (current) return done();
  }
  recomp::push32(c, c.ebp);
  recomp::push32(c, c.esi);
  recomp::push32(c, c.edx);
  c.ebp = target;
  GUEST_CALL(c, L::release_object_paths, return_point(self, release_paths));
  c.edx = recomp::pop32(c);
  c.esi = recomp::pop32(c);
  c.ebp = recomp::pop32(c);
  // The mode 2 test above saw the object that was hit; a first member standing in for it can still
  // be in mode 2 here.
  if (rd8(c, target + ObjectRecord::mode) == 2) GUEST_CALL(c, L::empty_order_hook, return_point(self, mode2_hook));
  wr8(c, target + ObjectRecord::action_sequence, reacting_sequence);
  wr8(c, target + OrderFields::action_countdown, 0);
  // The tag comes from the object pass, not from EBP, so the pass index has to name the attacker
  // during this call.
  wr16(c, target + TargetNaming::tag, get(c, L::object_pass_index));
  wr8(c, target + ObjectRecord::flags103, rd8(c, target + ObjectRecord::flags103) | target_check_pending);
  if (target_side == get(c, L::local_player_side)) {
    recomp::push32(c, c.ebp);
    c.ebp = target;
    GUEST_CALL(c, L::is_group_marked, return_point(self, group_marked));
    // Carry clear means marked. The flag is only ever raised here, never cleared.
    const bool marked = !c.cf;
    c.ebp = recomp::pop32(c);
    if (marked) put(c, L::marked_group_alert_flag, 1);
  }
  c.edi = target;
  recomp::push32(c, c.esi);
  GUEST_CALL(c, L::release_object_map_item_claim, return_point(self, release_claim));
  c.esi = recomp::pop32(c);
  recomp::set_ax(c, recomp::rd16(c, target + ObjectRecord::x));
  recomp::set_bx(c, recomp::rd16(c, target + ObjectRecord::y));
  GUEST_CALL(c, L::is_on_screen, return_point(self, on_screen));
  // The announcement needs the reacting object's position, not the attacker's, to be on screen.
  if (c.cf && !unmoved(rd8(c, attacker + ObjectRecord::kind)))
    GUEST_CALL(c, L::announce_side_event, return_point(self, announce));
  // Restores the caller's ESI as well, so the scan gets the object that was hit even when its
  // first member reacted.
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::scan_units_in_same_region, return_point(self, scan_after_reaction));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(engage_enemy_object)

}  // namespace kolv
