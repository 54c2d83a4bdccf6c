// The behaviour of an armed object, one body with several entries: a
// start-up delay, an immediate fire when told to, the search for an enemy
// (in the directions the object may face, or by a rotating scan) with the
// engagement that turns, aims and fires, and the ordered action, which lets
// the action decision pick the point and object, turns towards the aim
// point one step at a time and fires once the object faces it.
#include "core_services/object_record.h"
#include "object_actions/behaviour.h"
#include "session_win/queued_record.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;
namespace B = BehaviourFields;

namespace {

enum Site : u32 {
  pointer_test = 1,
  fire_direction,
  fire_launch_point,
  fire_weapon,
  reload_scale,
  search,
  search_sides,
  scan,
  scan_sides,
  id_list,
  engagement,
  engage_launch_point,
  engage_aim,
  engage_spread,
  engage_direction,
  engage_enemy,
  engage_fire,
  order_action,
  order_range,
  order_aim,
  order_new_action,
  order_direction,
  order_launch_point,
  order_action_again,
  order_range_again,
  order_aim_again,
  order_enemy,
  order_spread,
  order_fire,
};

constexpr u32 direction_mask = 18;  // of the queued record
constexpr u32 countdown = 20;       // of the queued record
constexpr u32 handed_countdowns = 19;
constexpr u32 fire_rate = 32;       // of the queued record
constexpr u32 queued_x = 14, queued_y = 16;

constexpr u8 fire_at_once = 0x20;  // flags103
constexpr u8 order_checked = 0x80;  // flags103
constexpr u8 order_pending = 0x08;  // flags98
constexpr u8 order_acting = 0x10;   // side_flags
constexpr u8 search_pause_after_fire = 4;
constexpr u8 facing_check_interval = 15;
constexpr u8 turn_pause = 2;
constexpr u8 handed_countdown = 8;
constexpr u8 acting_link_mode = 2;
constexpr u8 no_enemy = 255;
constexpr u32 no_target = 0xFFFFFFFFu;
constexpr u16 fire_point_dx = 14, fire_point_dy = 12;
constexpr u16 target_aim_dy = 12, order_aim_dy = 8;

u8 field(CpuState& c, u32 offset) { return rd8(c, c.ebp + offset); }
void set_field(CpuState& c, u32 offset, u32 v) { wr8(c, c.ebp + offset, v); }

// A byte counted down to 0 at the least.
void count_down(CpuState& c, u32 address) {
  const u8 v = rd8(c, address) - 1u;
  wr8(c, address, (v & 0x80) != 0 ? 0 : v);
}

// The reload: the fire delay from the queued record's fire rate (the Windows
// release then rescales it by a setting).
template <class L>
[[nodiscard]] bool reload(CpuState& c, recomp::Routine self) {
  c.edi = object_queued_record<L>(c, c.ebp);
  set_field(c, B::fire_delay, 100u - rd8(c, c.edi + fire_rate));
  if constexpr (!L::is_dos) GUEST_CALL_OR(c, L::scale_object_value_by_setting, return_point(self, reload_scale), false);
  return true;
}

// Fires the weapon with the attack value in ESI; EBP kept around the call.
template <class L>
[[nodiscard]] bool fire(CpuState& c, u8 attack_value, u32 return_address) {
  const u32 object = c.ebp;
  c.esi = attack_value;
  GUEST_CALL_OR(c, L::launch_object_shot, return_address, false);
  c.ebp = object;
  return true;
}

// The immediate fire from its second step, at the point of the record in
// EDI.
template <class L>
[[nodiscard]] bool fire_at_once_now(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp;
  set_field(c, ObjectRecord::flags103, field(c, ObjectRecord::flags103) & ~fire_at_once);
  if (field(c, B::fire_delay) != 0) return true;
  const u32 edi = c.edi;
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x) + fire_point_dx);
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y) + fire_point_dy);
  recomp::set_cx(c, rd16(c, edi + queued_x));
  recomp::set_dx(c, rd16(c, edi + queued_y));
  GUEST_CALL_OR(c, L::direction_from_delta, return_point(self, fire_direction), false);
  c.edi = edi;
  c.ebp = object;
  set_field(c, ObjectRecord::direction, recomp::al(c));
  GUEST_CALL_OR(c, L::offset_target_point_by_table, return_point(self, fire_launch_point), false);
  c.ebp = object;
  if (!fire<L>(c, field(c, B::attack_value), return_point(self, fire_weapon))) return false;
  return reload<L>(c, self);
}

// The aim spread in DI: the accuracy, with a quarter more unless the order
// is checked (at most 127 then), taken from 128 and quartered.
void set_spread(CpuState& c) {
  u8 a = field(c, B::accuracy);
  if ((field(c, ObjectRecord::flags103) & order_checked) == 0) {
    a = static_cast<u8>(a + a / 4);
    if ((a & 0x80) != 0) a = 127;
  }
  recomp::set_di(c, static_cast<u16>(128u - a) / 4);
}

// The engagement of the enemy with index DH.
template <class L>
[[nodiscard]] bool engage(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp;
  GUEST_CALL_OR(c, L::add_unit_to_id_list, return_point(self, id_list), false);
  const u32 target = object_record<L>(recomp::dh(c));
  c.esi = target;
  put(c, L::engaged_target, target);
  GUEST_CALL_OR(c, L::update_object_engagement, return_point(self, engagement), false);
  c.ebp = object;
  c.esi = target;
  GUEST_CALL_OR(c, L::offset_target_point_by_table, return_point(self, engage_launch_point), false);
  c.ebp = object;
  c.esi = target;
  recomp::set_cx(c, rd16(c, target + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, target + ObjectRecord::y) + target_aim_dy);
  put(c, L::attack_value_copy, field(c, B::attack_value));
  put(c, L::aim_adjusted_flag, u8{0});
  GUEST_CALL_OR(c, L::adjust_aim_point, return_point(self, engage_aim), false);
  c.ebp = object;
  const u32 eax = c.eax, ecx = c.ecx;
  set_spread(c);
  c.eax = eax;
  c.ecx = ecx;
  GUEST_CALL_OR(c, L::choose_random_object_variant, return_point(self, engage_spread), false);
  c.ebp = object;
  {
    const u32 a = c.eax, b = c.ebx, x = c.ecx, d = c.edx;
    GUEST_CALL_OR(c, L::direction_from_delta, return_point(self, engage_direction), false);
    c.ebp = object;
    set_field(c, B::aim_direction, recomp::al(c));
    c.eax = a;
    c.ebx = b;
    c.ecx = x;
    c.edx = d;
  }
  if (field(c, B::fire_delay) != 0) return true;
  c.esi = get(c, L::engaged_target);
  GUEST_CALL_OR(c, L::engage_enemy_object, return_point(self, engage_enemy), false);
  c.ebp = object;
  if (!fire<L>(c, get(c, L::attack_value_copy), return_point(self, engage_fire))) return false;
  return reload<L>(c, self);
}

// Whether the found enemy (DH, DL) is one to engage: in range and of
// another live side.
template <class L>
[[nodiscard]] bool enemy_found(CpuState& c, u32 return_address, bool& found) {
  found = false;
  if (recomp::dh(c) == no_enemy) return true;
  if (static_cast<u8>(2 * recomp::dl(c)) > field(c, B::range)) return true;
  const u32 object = c.ebp;
  GUEST_CALL_OR(c, L::compare_object_sides, return_address, false);
  c.ebp = object;
  found = !c.cf;
  return true;
}

// The search in the directions the queued record allows.
template <class L>
[[nodiscard]] bool facing_search(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp;
  c.edi = object_queued_record<L>(c, object);
  count_down(c, object + B::search_delay);
  const u8 step = field(c, B::step_counter) - 1u;
  set_field(c, B::step_counter, step);
  if ((step & 0x80) != 0) {
    const u8 mask = rd8(c, c.edi + direction_mask);
    const u8 facing = field(c, ObjectRecord::direction);
    if ((mask & ~(1u << (facing & 7))) != 0) {
      const u8 turned = (facing + 1u) & 7;
      set_field(c, ObjectRecord::direction, turned);
      if ((mask & (1u << turned)) == 0) return true;
    }
    set_field(c, B::step_counter, facing_check_interval);
  }
  if (field(c, B::search_delay) != 0) return true;
  recomp::set_al(c, 0);
  GUEST_CALL_OR(c, L::find_enemy_in_facing_sector, return_point(self, search), false);
  c.ebp = object;
  bool found = false;
  if (!enemy_found<L>(c, return_point(self, search_sides), found)) return false;
  return !found || engage<L>(c, self);
}

// One direction of the rotating scan.
template <class L>
[[nodiscard]] bool scan_step(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp;
  const u8 direction = (field(c, B::scan_direction) + 1u) & 7;
  set_field(c, B::scan_direction, direction);
  const u8 facing = field(c, ObjectRecord::direction);
  set_field(c, ObjectRecord::direction, direction);
  recomp::set_al(c, 0);
  GUEST_CALL_OR(c, L::find_enemy_in_facing_sector, return_point(self, scan), false);
  c.ebp = object;
  set_field(c, ObjectRecord::direction, facing);
  bool found = false;
  if (!enemy_found<L>(c, return_point(self, scan_sides), found)) return false;
  if (!found) return true;
  set_field(c, ObjectRecord::direction, field(c, B::scan_direction));
  return engage<L>(c, self);
}

// Adjusts the aim point in CX, DX for the object the action decision chose,
// with EAX, EBX, ESI, EDI and EBP kept.
template <class L>
[[nodiscard]] bool aim_at_action_target(CpuState& c, u32 return_address) {
  const u32 a = c.eax, b = c.ebx, s = c.esi, d = c.edi, object = c.ebp;
  c.esi = get(c, L::action_target);
  GUEST_CALL_OR(c, L::adjust_aim_point, return_address, false);
  c.eax = a;
  c.ebx = b;
  c.esi = s;
  c.edi = d;
  c.ebp = object;
  return true;
}

// The ordered action from its test of a lost target point: the order is
// abandoned when it is checked; otherwise the object turns towards the aim
// point in CX, DX (the saved one while reloading) and fires when it faces it.
template <class L>
[[nodiscard]] bool turn_and_fire(CpuState& c, recomp::Routine self, bool lost) {
  const u32 object = c.ebp;
  if (lost && (field(c, ObjectRecord::flags103) & order_checked) != 0) {
    wr8(c, object + ObjectRecord::action_sequence, 0);
    set_field(c, ObjectRecord::flags103, field(c, ObjectRecord::flags103) & ~order_checked);
    set_field(c, ObjectRecord::flags98, field(c, ObjectRecord::flags98) & ~order_pending);
    set_field(c, ObjectRecord::side_flags, field(c, ObjectRecord::side_flags) & ~order_acting);
    GUEST_CALL_OR(c, L::start_new_action, return_point(self, order_new_action), false);
    return true;
  }
  if (field(c, B::fire_delay) != 0) {
    recomp::set_cx(c, get(c, L::saved_aim_x));
    recomp::set_dx(c, get(c, L::saved_aim_y));
  }
  recomp::set_ax(c, recomp::ax(c) + fire_point_dx);
  recomp::set_bx(c, recomp::bx(c) + fire_point_dy);
  const u32 esi = c.esi, edi = c.edi;
  GUEST_CALL_OR(c, L::direction_from_delta, return_point(self, order_direction), false);
  c.esi = esi;
  c.edi = edi;
  c.ebp = object;
  const u8 aim = recomp::al(c), facing = field(c, ObjectRecord::direction);
  if (aim != facing) {
    if (get(c, L::frame_parity) == 0) return true;
    const u8 turned = (static_cast<u8>(aim - facing) & 4) != 0 ? facing - 1u : facing + 1u;
    set_field(c, ObjectRecord::direction, turned & 7);
    set_field(c, B::step_counter, turn_pause);
    return true;
  }
  if (field(c, B::fire_delay) != 0) return true;
  put(c, L::attack_value_copy, field(c, B::attack_value));
  GUEST_CALL_OR(c, L::offset_target_point_by_table, return_point(self, order_launch_point), false);
  c.ebp = object;
  auto give_up = [&c] {
    set_field(c, B::step_counter, 0);
    return true;
  };
  c.edi = object_queued_record<L>(c, object);
  GUEST_CALL_OR(c, L::update_object_action, return_point(self, order_action_again), false);
  c.ebp = object;
  if (c.cf) return give_up();
  put(c, L::engaged_target, get(c, L::action_target));
  GUEST_CALL_OR(c, L::set_object_target_point, return_point(self, order_range_again), false);
  c.ebp = object;
  if (c.cf) return give_up();
  recomp::set_dx(c, recomp::dx(c) + order_aim_dy);
  if (!aim_at_action_target<L>(c, return_point(self, order_aim_again))) return false;
  const u32 eax = c.eax, ecx = c.ecx;
  set_spread(c);
  c.eax = eax;
  c.ecx = ecx;
  c.esi = get(c, L::engaged_target);
  GUEST_CALL_OR(c, L::engage_enemy_object, return_point(self, order_enemy), false);
  c.ebp = object;
  GUEST_CALL_OR(c, L::choose_random_object_variant, return_point(self, order_spread), false);
  c.ebp = object;
  if (!fire<L>(c, get(c, L::attack_value_copy), return_point(self, order_fire))) return false;
  if (!reload<L>(c, self)) return false;
  return give_up();
}

// The ordered action.
template <class L>
[[nodiscard]] bool ordered_action(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp;
  if (get(c, L::link_play_active) != 0 && get(c, L::link_mode_byte) != acting_link_mode) return true;
  c.edi = object_queued_record<L>(c, object);
  count_down(c, c.edi + countdown);
  const u8 step = field(c, B::step_counter) - 1u;
  set_field(c, B::step_counter, step);
  if ((step & 0x80) == 0) return true;
  set_field(c, B::step_counter, 0);
  put(c, L::attack_value_copy, field(c, B::attack_value));
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, c.edi + queued_x));
  recomp::set_dx(c, rd16(c, c.edi + queued_y));
  put(c, L::action_target, no_target);
  GUEST_CALL_OR(c, L::update_object_action, return_point(self, order_action), false);
  c.ebp = object;
  if (c.cf) return true;
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::set_object_target_point, return_point(self, order_range), false);
  const bool lost = c.cf;
  recomp::pop_all_registers(c);
  if (!lost) {
    put(c, L::saved_aim_x, recomp::cx(c));
    put(c, L::saved_aim_y, recomp::dx(c));
    if (!aim_at_action_target<L>(c, return_point(self, order_aim))) return false;
  }
  return turn_and_fire<L>(c, self, lost);
}

template <class L>
[[nodiscard]] bool behave(CpuState& c, recomp::Routine self) {
  const u32 object = c.ebp;
  const u16 delay = rd16(c, object + B::behaviour_delay);
  if (delay != behaviour_delay_off) {
    wr16(c, object + B::behaviour_delay, delay + 1u);
    if (static_cast<u16>(delay + 1u) != behaviour_delay_end) return true;
    wr16(c, object + B::behaviour_delay, behaviour_delay_off);
  }
  if ((field(c, ObjectRecord::flags103) & fire_at_once) != 0) {
    c.edi = object_queued_record<L>(c, object);
    set_field(c, B::search_delay, search_pause_after_fire);
    return fire_at_once_now<L>(c, self);
  }
  const u32 edi = c.edi;
  GUEST_CALL_OR(c, L::test_object_pointer, return_point(self, pointer_test), false);
  c.edi = edi;
  if (c.zf) return true;
  if ((field(c, ObjectRecord::side_flags) & order_acting) != 0 || (field(c, ObjectRecord::flags98) & order_pending) != 0 ||
      (field(c, ObjectRecord::flags103) & order_checked) != 0)
    return ordered_action<L>(c, self);
  return get(c, L::frame_parity) == 0 ? scan_step<L>(c, self) : facing_search<L>(c, self);
}

}  // namespace

template <class L>
void run_object_behaviour(CpuState& c) {
  static constexpr recomp::Routine self = L::run_object_behaviour;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!behave<L>(c, self)) return;
  c.ebp = object;
  recomp::guest_return(c);
}

template <class L>
void fire_at_handed_record(CpuState& c) {
  static constexpr recomp::Routine self = L::fire_at_handed_record;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if ((field(c, ObjectRecord::flags103) & fire_at_once) != 0) {
    recomp::wr8(c, c.edi + handed_countdowns, handed_countdown);
    recomp::wr8(c, c.edi + countdown, handed_countdown);
    if (!fire_at_once_now<L>(c, self)) return;
  }
  c.ebp = object;
  recomp::guest_return(c);
}

template <class L>
void test_ordered_action_lost(CpuState& c) {
  static constexpr recomp::Routine self = L::test_ordered_action_lost;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!turn_and_fire<L>(c, self, true)) return;
  c.ebp = object;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_object_behaviour)
template void fire_at_handed_record<Dos>(CpuState&);
template void test_ordered_action_lost<Win>(CpuState&);

}  // namespace kolv
