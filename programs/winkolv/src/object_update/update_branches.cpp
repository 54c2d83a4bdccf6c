// The branches that end the object update step: firing at the saved point,
// holding in place with the weapon turned toward the action's point, and the
// scan for targets with the engagement that follows a find.
#include <utility>

#include "cpu/instructions.h"
#include "object_movement/movement_records.h"
#include "object_update/update_branches.h"
#include "object_update/update_records.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

namespace {

// The call sites of the branches, numbered after those of the step.
enum Site : u32 {
  // The numbers follow from the order of the names, starting at 0x20. Inserting a name shifts the
  // return point of each later call in the list.
  fire_launch_at_point = 0x20,
  fire_direction,
  fire_special_attack,
  fire_offset_target,
  fire_offset_table,
  fire_shot_effect,
  fire_aimed_shot,
  fire_scale_delay,
  fire_new_action,
  hold_action_sequence,
  hold_action,
  hold_turn_direction,
  hold_engagement,
  hold_direction,
  hold_weapon,
  hold_scale_delay,
  scan_action,
  scan_facing_test,
  scan_target,
  scan_facing_test_after,
  scan_sides,
  scan_map_item,
  scan_facing_test_item,
  scan_stand_down,
  scan_classify_item,
  scan_phase_up,
  search_facing_test,
  search_target,
  search_facing_test_after,
  search_sides,
  engage_id_list,
  engage_region_scan,
  engage_object,
  engage_other,
  engage_react,
  engage_group_timer,
};
// Keeps the last branch site below the site at which the step finishes, so the two cannot
// coincide.
static_assert(engage_group_timer < finishing_site);

template <class L>
constexpr u32 at(Site site) {
  // The branches are parts of the update step, not routines with addresses of their own, so their
  // calls return to points of that step.
  return recomp::return_point(L::step_object_update_mode, site);
}

// In DH after a search this means that nothing was found; in a group's attacker byte it means that
// no attacker is recorded.
inline constexpr u8 no_index = 255;
inline constexpr u8 companion_state = 18;
inline constexpr u32 record_size = OBJECT_RECORD_SIZE;
inline constexpr u32 map_item_size = 40;
inline constexpr u32 map_item_flags = 13;
inline constexpr u32 shot_launch_count = 31;  // byte of the record a launched shot leaves in EBP

// 100 less a rate, as a byte.
u8 delay_from_rate(u8 rate) { return static_cast<u8>(100 - rate); }

// Turns the weapon one direction toward AL: down when the difference has
// bit 2 set, else up; the turn pauses the hold for two ticks.
void turn_weapon_one_step(CpuState& c, u32 object, u32 queued) {
  const u8 facing = rd8(c, queued + QueuedRecord::facing);
  // Bit 2 of the difference picks the shorter way round the eight directions. Facing 6 toward 1
  // gives 0xFB, bit 2 clear, so the weapon goes up to 7; facing 1 toward 6 gives 5, bit 2 set, so
  // it goes down to 0. Opposite directions differ by 4 and turn down.
  const u8 difference = static_cast<u8>(recomp::al(c) - facing);
  const u8 turned = (difference & 4) != 0 ? facing - 1 : facing + 1;
  // The mask wraps both ends: 8 becomes 0 and -1 becomes 7.
  wr8(c, queued + QueuedRecord::facing, turned & 7);
  wr8(c, object + ObjectRecord::step_counter, 2);
}

// The attack delay after an attack; the Windows release then rescales it by
// the side's setting.
template <class L>
[[nodiscard]] bool set_attack_delay(CpuState& c, u8 delay, Site site) {
  // EBP must be the attacking object. The plain delay is stored first and any rescaling follows
  // it.
  wr8(c, c.ebp + ObjectField::attack_delay, delay);
  if constexpr (!L::is_dos) GUEST_CALL_OR(c, L::scale_object_value_by_setting, at<L>(site), false);
  return true;
}

// `direction_from_delta` with EDI kept on the stack around it.
template <class L>
[[nodiscard]] bool direction_keeping_edi(CpuState& c, Site site) {
  recomp::push32(c, c.edi);
  GUEST_CALL_OR(c, L::direction_from_delta, at<L>(site), false);
  c.edi = recomp::pop32(c);
  return true;
}

// Puts back the kept target point of the queued record (EDI, DX and CX on
// the stack, in this order from the top).
void restore_target_point(CpuState& c) {
  c.edi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  wr16(c, c.edi + QueuedRecord::target_point_x, c.ecx);
  wr16(c, c.edi + QueuedRecord::target_point_y, c.edx);
}

// The engagement of the object of index DH: both objects engage each other,
// the target's weapon and group are alerted and both groups get the report.
template <class L>
UpdateEnd engage_target(CpuState& c) {
  // EBP is the object that found the target and DH the target's index. From here on ESI is the
  // target's record.
  const u32 o = c.ebp;
  GUEST_CALL_OR(c, L::add_unit_to_id_list, at<L>(engage_id_list), UpdateEnd::unwound);
  c.esi = L::object_table + recomp::dh(c) * record_size;
  // The region scan runs with the roles exchanged, the target in EBP. The full register save
  // undoes the exchange afterwards.
  recomp::push_all_registers(c);
  std::swap(c.ebp, c.esi);
  GUEST_CALL_OR(c, L::scan_units_in_same_region, at<L>(engage_region_scan), UpdateEnd::unwound);
  recomp::pop_all_registers(c);
  c.ebx = get(c, L::current_group_record);
  GUEST_CALL_OR(c, L::update_object_engagement, at<L>(engage_object), UpdateEnd::unwound);
  // The second engagement update sees the pair from the target's side; the next swap restores the
  // roles for the weapon reaction.
  std::swap(c.ebp, c.esi);
  GUEST_CALL_OR(c, L::update_object_engagement, at<L>(engage_other), UpdateEnd::unwound);
  std::swap(c.ebp, c.esi);
  GUEST_CALL_OR(c, L::react_weapon_to_object, at<L>(engage_react), UpdateEnd::unwound);
  GUEST_CALL_OR(c, L::set_group_timer_75, at<L>(engage_group_timer), UpdateEnd::unwound);
  // With CF clear, EBX is used as the group to alert. Its attacker is written only while none is
  // recorded, so an earlier attacker is not replaced.
  if (!c.cf && rd8(c, c.ebx + GroupField::attacker) == no_index) {
    const u8 acting = get(c, L::acting_object_index);
    wr8(c, c.ebx + GroupField::report_byte, rd8(c, c.esi + ObjectField::group_report_byte));
    wr8(c, c.ebx + GroupField::attacker, acting);
    wr8(c, c.ebx + GroupField::attacker_copy, acting);
    wr8(c, c.ebx + GroupRecord::countdown, 75);
  }
  const u32 group = get(c, L::current_group_record);
  // The value 0xFFFFFFFF stands for no group, and nothing may be written through it.
  if (group != 0xFFFFFFFFu) wr8(c, group + GroupField::report_byte, rd8(c, o + ObjectField::group_report_byte));
  return UpdateEnd::done;
}

// The target probe in the direction ObjectRecord.direction is lent to:
// EAX kept around the search.
template <class L>
[[nodiscard]] bool probe_direction(CpuState& c, recomp::Routine search, Site site) {
  // AH holds the object's own direction while the field is lent to the probe, so EAX has to
  // survive the search.
  recomp::push32(c, c.eax);
  GUEST_CALL_OR(c, search, at<L>(site), false);
  c.eax = recomp::pop32(c);
  return true;
}

// The map-item trip: with no target in the weapon's direction, a companion
// two or four slots further on in the object table may be sent to a near,
// unclaimed map item.
template <class L>
UpdateEnd send_companion_to_map_item(CpuState& c) {
  const u32 o = c.ebp;
  GUEST_GO_ON_OR(probe_direction<L>(c, L::find_map_item_in_direction, scan_map_item), UpdateEnd::unwound);
  // The caller arrives with the weapon's facing still in the direction field. It is put back here,
  // before any exit to the finish.
  wr8(c, o + ObjectRecord::direction, recomp::ah(c));
  GUEST_CALL_OR(c, L::compare_facing_with_none, at<L>(scan_facing_test_item), UpdateEnd::unwound);
  GUEST_CALL_OR(c, L::stand_down_object_weapon, at<L>(scan_stand_down), UpdateEnd::unwound);
  // DH is the item's index and DL is compared as its distance, of which 8 is still near enough.
  const u8 item = recomp::dh(c);
  if (item == no_index || recomp::dl(c) > 8) return UpdateEnd::finish;
  if ((rd8(c, o + ObjectRecord::side_flags) & side_no_map_item_trip) != 0) return UpdateEnd::finish;
  const u32 record = L::map_item_records + item * map_item_size;
  if ((rd8(c, record + map_item_flags) & 1) != 0) return UpdateEnd::finish;
  // A slot past the table's last record holds no object and never
  // qualifies: the objects in the last four slots have fewer candidates.
  const auto qualifies = [&c](u32 other) {
    // The bound is tested first, so the record of a slot past the end is not read.
    return other < object_table_end<L>() &&
           (rd8(c, other + ObjectRecord::side_flags) & present_on_map) != 0 &&
           rd8(c, other + ObjectRecord::state) == companion_state;
  };
  // The slot two further on is preferred; the one four further on is tried only if the first does
  // not qualify.
  u32 companion = o + 2 * record_size;
  if (!qualifies(companion)) {
    companion = o + 4 * record_size;
    if (!qualifies(companion)) return UpdateEnd::finish;
  }
  // The companion starts its trip from this object's own position.
  wr16(c, companion + ObjectRecord::x, rd16(c, o + ObjectRecord::x));
  wr16(c, companion + ObjectRecord::y, rd16(c, o + ObjectRecord::y));
  c.ebp = c.edi = companion;
  wr8(c, companion + ObjectRecord::flags98, rd8(c, companion + ObjectRecord::flags98) | 0x20);
  c.esi = record;
  GUEST_CALL_OR(c, L::classify_object_map_item, at<L>(scan_classify_item), UpdateEnd::unwound);
  // The weapon phase belongs to this object again, not to the companion.
  c.ebp = o;
  GUEST_CALL_OR(c, L::start_weapon_phase_up, at<L>(scan_phase_up), UpdateEnd::unwound);
  return UpdateEnd::finish;
}

// Searching mode: the search direction turns by one each tick and is
// probed; a find there also sets the weapon's facing.
template <class L>
UpdateEnd search_for_target(CpuState& c) {
  const u32 o = c.ebp;
  // The direction wraps from 7 to 0, so eight ticks cover the full circle.
  const u8 direction = (rd8(c, o + ObjectField::search_direction) + 1) & 7;
  wr8(c, o + ObjectField::search_direction, direction);
  // The object's real direction waits in AH while the field carries the search direction, and is
  // written back as soon as the probe returns.
  recomp::set_ah(c, rd8(c, o + ObjectRecord::direction));
  wr8(c, o + ObjectRecord::direction, direction);
  recomp::set_al(c, 0);
  GUEST_CALL_OR(c, L::compare_facing_with_none, at<L>(search_facing_test), UpdateEnd::unwound);
  GUEST_GO_ON_OR(probe_direction<L>(c, L::find_target_in_direction, search_target), UpdateEnd::unwound);
  wr8(c, o + ObjectRecord::direction, recomp::ah(c));
  GUEST_CALL_OR(c, L::compare_facing_with_none, at<L>(search_facing_test_after), UpdateEnd::unwound);
  if (recomp::dh(c) == no_index) return UpdateEnd::finish;
  // The reach must be at least twice the value in DL: a find at 5 needs a reach of 10.
  if (rd8(c, o + ObjectField::reach) < static_cast<u8>(2 * recomp::dl(c))) return UpdateEnd::finish;
  GUEST_CALL_OR(c, L::compare_object_sides, at<L>(search_sides), UpdateEnd::unwound);
  // CF set by the side comparison rejects the find.
  if (c.cf) return UpdateEnd::finish;
  c.edi = object_queued_record<L>(c, o);
  wr8(c, c.edi + QueuedRecord::facing, rd8(c, o + ObjectField::search_direction));
  return engage_target<L>(c);
}

}  // namespace

template <class L>
UpdateEnd fire_at_saved_point(CpuState& c) {
  const u32 o = c.ebp;
  // EDI must hold the object's queued record on entry.
  wr8(c, c.edi + QueuedRecord::alert_countdown, alert_ticks);
  wr8(c, o + ObjectField::action_param, 4);
  if ((rd8(c, o + ObjectRecord::flags103) & hold_flag) != 0) return hold_in_place<L>(c);
  // No shot is fired until the attack delay has run out.
  if (rd8(c, o + ObjectField::attack_delay) != 0) return UpdateEnd::finish;

  recomp::set_cx(c, rd16(c, c.edi + QueuedRecord::target_point_x));
  recomp::set_dx(c, rd16(c, c.edi + QueuedRecord::target_point_y));
  // Pushed in the order that `restore_target_point` undoes: x, y, then the record address on top.
  // Whatever is pushed later has to be popped before that call.
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  recomp::push32(c, c.edi);
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, o + ObjectField::saved_point_x));
  recomp::set_dx(c, rd16(c, o + ObjectField::saved_point_y));
  // The saved point stands in for the target point while the shot is made; both ways out below put
  // the kept point back.
  wr16(c, c.edi + QueuedRecord::target_point_x, c.ecx);
  wr16(c, c.edi + QueuedRecord::target_point_y, c.edx);

  const u8 kind = rd8(c, o + ObjectRecord::kind);
  // This kind launches straight at the point, with x in EAX and y in EBX. It neither turns the
  // weapon nor sets a delay here, and it raises a flag instead of calling for the new action.
  if (kind == 32) {
    recomp::push_all_registers(c);
    c.eax = recomp::cx(c);
    c.ebx = recomp::dx(c);
    GUEST_CALL_OR(c, L::launch_attack_at_point, at<L>(fire_launch_at_point), UpdateEnd::unwound);
    recomp::pop_all_registers(c);
    put(c, L::start_new_action_flag, 1);
    restore_target_point(c);
    return UpdateEnd::finish;
  }

  GUEST_GO_ON_OR(direction_keeping_edi<L>(c, fire_direction), UpdateEnd::unwound);
  // The weapon takes the direction at once, without the one-step turning used while holding.
  wr8(c, c.edi + QueuedRecord::facing, recomp::al(c));
  if (kind == 24) {
    // The flag bit and the special attack flag are both set only around the launch.
    wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) | fires_at_saved_point);
    put(c, L::special_attack_flag, 1);
    GUEST_CALL_OR(c, L::launch_object_special_attack, at<L>(fire_special_attack), UpdateEnd::unwound);
    put(c, L::special_attack_flag, 0);
    wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) & ~fires_at_saved_point);
  } else {
    GUEST_CALL_OR(c, L::choose_object_offset_target, at<L>(fire_offset_target), UpdateEnd::unwound);
    GUEST_CALL_OR(c, L::select_type_offset_table, at<L>(fire_offset_table), UpdateEnd::unwound);
    c.esi = rd8(c, o + ObjectField::attack_target);
    // A launched shot leaves its record in EBP, where its counter is raised if CF is clear, so the
    // object's address is kept on the stack.
    recomp::push32(c, c.ebp);
    GUEST_CALL_OR(c, L::choose_shot_effect_by_kind, at<L>(fire_shot_effect), UpdateEnd::unwound);
    GUEST_CALL_OR(c, L::launch_aimed_shot, at<L>(fire_aimed_shot), UpdateEnd::unwound);
    if (!c.cf) wr8(c, c.ebp + shot_launch_count, rd8(c, c.ebp + shot_launch_count) + 1);
    c.ebp = recomp::pop32(c);
  }
  const u32 queued = object_queued_record<L>(c, o);
  // A rate of 70 gives a delay of 30. It is set whether or not the shot was launched, unlike in
  // the hold branch.
  GUEST_GO_ON_OR(set_attack_delay<L>(c, delay_from_rate(rd8(c, queued + QueuedRecord::attack_rate)), fire_scale_delay),
                 UpdateEnd::unwound);
  restore_target_point(c);
  GUEST_CALL_OR(c, L::start_new_action, at<L>(fire_new_action), UpdateEnd::unwound);
  return UpdateEnd::finish;
}

template <class L>
UpdateEnd hold_in_place(CpuState& c) {
  const u32 o = c.ebp;
  // In a link game holding goes on only with option 2; outside one the option is not consulted.
  if (get(c, L::link_session_flag) != 0 && get(c, L::link_behaviour_option) != 2) return UpdateEnd::done;
  c.edi = get(c, L::current_group_record);
  // An object in no group has no group to end its hold.
  if (c.edi != 0xFFFFFFFFu && rd8(c, c.edi + GroupField::ends_hold) != 0) {
    // The group ends the hold: all three marks of it are cleared before the action sequence runs,
    // so the next update does not come back here through them.
    wr8(c, o + ObjectRecord::side_flags, rd8(c, o + ObjectRecord::side_flags) & ~side_holds);
    wr8(c, o + ObjectRecord::flags98, rd8(c, o + ObjectRecord::flags98) & ~acts_first);
    wr8(c, o + ObjectRecord::flags103, rd8(c, o + ObjectRecord::flags103) & ~hold_flag);
    GUEST_CALL_OR(c, L::run_action_sequence, at<L>(hold_action_sequence), UpdateEnd::unwound);
    return UpdateEnd::done;
  }
  c.edi = object_queued_record<L>(c, o);
  const u8 countdown = rd8(c, c.edi + QueuedRecord::hold_countdown) - 1;
  // A result with bit 7 set is stored as 0, so the countdown rests there: 1 becomes 0, and 0 stays
  // 0 instead of turning into 255.
  wr8(c, c.edi + QueuedRecord::hold_countdown, (countdown & 0x80) != 0 ? 0 : countdown);
  const u8 counter = rd8(c, o + ObjectRecord::step_counter) - 1;
  wr8(c, o + ObjectRecord::step_counter, counter);
  // Work is done only once the counter passes below zero. A counter of 2 gives 1, then 0, then
  // 0xFF, so two ticks pass idle and the third acts.
  if ((counter & 0x80) == 0) return UpdateEnd::done;

  // With the counter back at zero the next tick acts again, unless a turn sets a pause.
  wr8(c, o + ObjectRecord::step_counter, 0);
  put(c, L::current_attack_kind, rd8(c, o + ObjectField::attack_target));
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, c.edi + QueuedRecord::target_point_x));
  recomp::set_dx(c, rd16(c, c.edi + QueuedRecord::target_point_y));
  // Preset to no object, so that a value found here after the call comes from the action.
  put(c, L::action_engage_object, 0xFFFFFFFFu);
  if constexpr (!L::is_dos) put(c, L::action_turn_point_x, 0);
  GUEST_CALL_OR(c, L::update_object_action, at<L>(hold_action), UpdateEnd::unwound);
  // With CF set there is nothing to fire at, and the tick ends without a shot.
  if (c.cf) {
    if constexpr (!L::is_dos) {
      // The Windows release still turns the weapon toward the point the
      // action aimed at.
      if ((rd8(c, o + ObjectRecord::flags98) & acts_first) == 0 || get(c, L::action_turn_point_x) == 0xFFFF)
        return UpdateEnd::done;
      recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
      recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
      recomp::set_cx(c, get(c, L::action_turn_point_x));
      recomp::set_dx(c, get(c, L::action_turn_point_y));
      GUEST_GO_ON_OR(direction_keeping_edi<L>(c, hold_turn_direction), UpdateEnd::unwound);
      if (recomp::al(c) != rd8(c, c.edi + QueuedRecord::facing) && get(c, L::behaviour_toggle) != 0)
        turn_weapon_one_step(c, o, c.edi);
    }
    return UpdateEnd::done;
  }
  // The direction is measured from a point 14 and 12 beyond the coordinates the action leaves in
  // AX and BX.
  recomp::set_ax(c, recomp::ax(c) + 14);
  recomp::set_bx(c, recomp::bx(c) + 12);
  const u32 engaged = get(c, L::action_engage_object);
  if (engaged != 0xFFFFFFFFu) {
    recomp::push_all_registers(c);
    // The engaged object is updated in EBP with this object in ESI, and the register save brings
    // back the coordinates for the direction call.
    c.esi = o;
    c.ebp = engaged;
    GUEST_CALL_OR(c, L::update_object_engagement, at<L>(hold_engagement), UpdateEnd::unwound);
    recomp::pop_all_registers(c);
  }
  GUEST_GO_ON_OR(direction_keeping_edi<L>(c, hold_direction), UpdateEnd::unwound);
  if (recomp::al(c) != rd8(c, c.edi + QueuedRecord::facing)) {
    // With the toggle at zero the weapon does not turn here. Either way a weapon that does not
    // face the target holds its fire for this tick.
    if (get(c, L::behaviour_toggle) != 0) turn_weapon_one_step(c, o, c.edi);
    return UpdateEnd::done;
  }
  c.ebx = get(c, L::current_group_record);
  if (rd8(c, o + ObjectField::attack_delay) != 0) return UpdateEnd::done;
  GUEST_CALL_OR(c, L::fire_object_weapon, at<L>(hold_weapon), UpdateEnd::unwound);
  // The delay begins only after a shot that CF reports as made. For kind 32 the rate comes from
  // the object, for the others from the queued record: 80 gives a delay of 20.
  if (!c.cf) {
    const u8 rate = rd8(c, o + ObjectRecord::kind) == 32
                        ? rd8(c, o + ObjectField::own_attack_rate)
                        : rd8(c, object_queued_record<L>(c, o) + QueuedRecord::attack_rate);
    GUEST_GO_ON_OR(set_attack_delay<L>(c, delay_from_rate(rate), hold_scale_delay), UpdateEnd::unwound);
  }
  wr8(c, o + ObjectRecord::step_counter, 0);
  return UpdateEnd::done;
}

template <class L>
UpdateEnd scan_for_targets(CpuState& c) {
  const u32 o = c.ebp;
  const u8 flags98 = rd8(c, o + ObjectRecord::flags98);
  // Holding takes precedence over both kinds of scan, and needs both flags.
  if ((flags98 & acts_first) != 0 && (rd8(c, o + ObjectRecord::flags103) & hold_flag) != 0) return hold_in_place<L>(c);
  if (get(c, L::behaviour_toggle) == 0) return search_for_target<L>(c);

  c.edi = object_queued_record<L>(c, o);
  if ((flags98 & acts_first) != 0) {
    put(c, L::current_attack_kind, rd8(c, o + ObjectField::attack_target));
    recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
    recomp::set_cx(c, rd16(c, c.edi + QueuedRecord::target_point_x));
    recomp::set_dx(c, rd16(c, c.edi + QueuedRecord::target_point_y));
    // The outcome of the action is not tested; the scan goes on in any case.
    GUEST_CALL_OR(c, L::update_object_action, at<L>(scan_action), UpdateEnd::unwound);
  }
  c.eax = 0;
  const u8 counter = rd8(c, o + ObjectRecord::step_counter) - 1;
  wr8(c, o + ObjectRecord::step_counter, counter);
  if ((counter & 0x80) != 0) {
    // The weapon turns: it passes the directions its mask doesn't allow
    // and pauses ten ticks on each it does.
    const u8 mask = rd8(c, c.edi + QueuedRecord::facing_mask);
    u8 facing = rd8(c, c.edi + QueuedRecord::facing);
    // The weapon moves only if the mask allows some direction besides the present one. With mask 5
    // and facing 0 it steps to 1, which is not allowed, and the tick ends with the counter still
    // negative; the next tick steps to 2, which is allowed, and pauses there. A mask of 0 leaves
    // the weapon where it is.
    if ((mask & ~(1u << facing) & 0xFF) != 0) {
      facing = (facing + 1) & 7;
      wr8(c, c.edi + QueuedRecord::facing, facing);
      if ((mask & (1u << facing)) == 0) return UpdateEnd::finish;
    }
    wr8(c, o + ObjectRecord::step_counter, 10);
  }
  recomp::set_ah(c, rd8(c, o + ObjectRecord::direction));
  // The probe looks along the object's direction field, so the weapon's facing is lent to it and
  // the real direction is kept in AH.
  wr8(c, o + ObjectRecord::direction, rd8(c, c.edi + QueuedRecord::facing));
  recomp::set_al(c, 0);
  GUEST_CALL_OR(c, L::compare_facing_with_none, at<L>(scan_facing_test), UpdateEnd::unwound);
  GUEST_GO_ON_OR(probe_direction<L>(c, L::find_target_in_direction, scan_target), UpdateEnd::unwound);
  // The direction is still lent at this point; the map-item branch puts it back itself.
  if (recomp::dh(c) == no_index) return send_companion_to_map_item<L>(c);
  wr8(c, o + ObjectRecord::direction, recomp::ah(c));
  GUEST_CALL_OR(c, L::compare_facing_with_none, at<L>(scan_facing_test_after), UpdateEnd::unwound);
  // A find is dropped when twice the value in DL exceeds the reach.
  if (static_cast<u8>(2 * recomp::dl(c)) > rd8(c, o + ObjectField::reach)) return UpdateEnd::finish;
  GUEST_CALL_OR(c, L::compare_object_sides, at<L>(scan_sides), UpdateEnd::unwound);
  if (c.cf) return UpdateEnd::finish;
  return engage_target<L>(c);
}

// The definitions live in this source file, so each branch is instantiated here for both layouts
// to let the update step link to it.
template UpdateEnd fire_at_saved_point<Dos>(CpuState&);
template UpdateEnd fire_at_saved_point<Win>(CpuState&);
template UpdateEnd hold_in_place<Dos>(CpuState&);
template UpdateEnd hold_in_place<Win>(CpuState&);
template UpdateEnd scan_for_targets<Dos>(CpuState&);
template UpdateEnd scan_for_targets<Win>(CpuState&);

}  // namespace kolv
