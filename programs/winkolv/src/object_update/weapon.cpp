// An object's weapon: the phase level with its step, the fire cycle kept in
// the queued record (readying, reloading, the target search in the weapon's
// facing, standing down), the shot at a target, and the readying and
// standing down in reaction to another object.
#include "cpu/instructions.h"
#include "object_update/object_update.h"
#include "object_update/update_records.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

// The high nibble of the phase byte is a signed step and the low nibble is the level it moves, so
// 0x10 means +1 and 0xF0 means -1.
inline constexpr u8 phase_up = 0x10;
inline constexpr u8 phase_down = 0xF0;
// Readiness is compared with this as a signed byte: below it the weapon cannot fire, at it the
// cycle timer runs towards a shot, and above it a shot has just been taken and the reload is due.
inline constexpr u8 ready_level = 3;
inline constexpr u8 readying_ticks = 5;
inline constexpr u8 standing_down_ticks = 25;
inline constexpr u8 reaction_ticks = 136;
inline constexpr u8 group_marked_ticks = 75;

i8 signed_byte(u8 v) { return static_cast<i8>(v); }

// Kinds whose weapon has no fire cycle.
bool skips_fire_cycle(u8 kind) { return kind == 34 || kind == 32 || kind == 27 || kind == 36 || kind == 38; }

// The shared part of the phase-step entries: AH is the new step.
template <class L>
void set_phase_step_from_ah(CpuState& c) {
  // Only the step nibble is replaced, and the level stays where it was. AH must have a clear low
  // nibble, or its bits would be ORed into the level. AL and EDI are overwritten on the way.
  c.edi = object_queued_record<L>(c, c.ebp);
  recomp::set_al(c, recomp::ah(c) | (rd8(c, c.edi + QueuedRecord::phase) & 0x0F));
  wr8(c, c.edi + QueuedRecord::phase, c.eax);
  // This is the guest return of the entry that called the helper, so an entry must do nothing
  // after it and must not return again.
  recomp::guest_return(c);
}

}  // namespace

// Moves the level by the stored step and holds it within 0 to 2. From 0x11 the step is 1 and the
// byte becomes 0x12; the next call computes 3 and holds it at 2. From 0xF0 the sum is 0xFF, whose
// sign bit turns it into 0. The step nibble is kept, so further calls at a limit leave the byte
// unchanged.
template <class L>
void step_weapon_phase(CpuState& c) {
  recomp::function_entry(c, L::step_weapon_phase);
  c.edi = object_queued_record<L>(c, c.ebp);
  const u8 phase = rd8(c, c.edi + QueuedRecord::phase);
  // The shift has to be made on the signed value: 0xF0 then gives 0xFF, which is -1 in the 8-bit
  // sum below, where an unsigned shift would give 15.
  const u8 step = static_cast<u8>(signed_byte(phase) >> 4);
  u8 level = static_cast<u8>((phase & 0x0F) + step);
  if ((level & 0x80) != 0)
    level = 0;
  else if (level > 2)
    level = 2;
  const u8 result = (phase & 0xF0) | level;
  wr8(c, c.edi + QueuedRecord::phase, result);
  recomp::set_al(c, step);
  recomp::set_bl(c, result);
  recomp::set_bh(c, result & 0xF0);
  recomp::guest_return(c);
}

template <class L>
void start_weapon_phase_up(CpuState& c) {
  recomp::function_entry(c, L::start_weapon_phase_up);
  recomp::set_ah(c, phase_up);
  set_phase_step_from_ah<L>(c);
}

template <class L>
void set_weapon_phase_step(CpuState& c) {
  recomp::function_entry(c, L::set_weapon_phase_step);
  set_phase_step_from_ah<L>(c);
}

template <class L>
void start_weapon_phase_down(CpuState& c) {
  recomp::function_entry(c, L::start_weapon_phase_down);
  recomp::set_ah(c, phase_down);
  set_phase_step_from_ah<L>(c);
}

// EDI must already be the queued record; unlike its neighbours this routine does not look it up
// from EBP. A higher fire rate gives a shorter wait: a rate of 30 stores 70, which runs out on the
// 71st count because the timer must fall below zero.
template <class L>
void reload_weapon_timer(CpuState& c) {
  recomp::function_entry(c, L::reload_weapon_timer);
  recomp::set_al(c, 100 - rd8(c, c.edi + QueuedRecord::fire_rate));
  wr8(c, c.edi + QueuedRecord::cycle_timer, c.eax);
  recomp::guest_return(c);
}

// Every call renews the alert countdown, but readying begins only when it is not already running
// and the level is short of ready, so repeated calls do not restart the timer. A weapon that is
// standing down is turned round from the readiness it has reached.
template <class L>
void ready_object_weapon(CpuState& c) {
  constexpr recomp::Routine self = L::ready_object_weapon;
  recomp::function_entry(c, self);
  // EDI and EAX are saved because the record lookup and the phase entry called below overwrite
  // them.
  push32(c, c.edi);
  push32(c, c.eax);
  c.edi = object_queued_record<L>(c, c.ebp);
  wr8(c, c.edi + QueuedRecord::alert_countdown, alert_ticks);
  if (signed_byte(rd8(c, c.edi + QueuedRecord::cycle)) <= 0 &&
      signed_byte(rd8(c, c.edi + QueuedRecord::readiness)) < ready_level) {
    wr8(c, c.edi + QueuedRecord::cycle, 1);
    wr8(c, c.edi + QueuedRecord::cycle_timer, readying_ticks);
    GUEST_CALL(c, L::start_weapon_phase_up, return_point(self, 1));
  }
  c.eax = pop32(c);
  c.edi = pop32(c);
  recomp::guest_return(c);
}

// Readiness 0xFF marks a weapon that is fully down, so it is left alone, as is one already
// standing down. A readying in progress is cancelled, since its cycle of 1 passes the test.
template <class L>
void stand_down_object_weapon(CpuState& c) {
  recomp::function_entry(c, L::stand_down_object_weapon);
  c.edi = object_queued_record<L>(c, c.ebp);
  if (signed_byte(rd8(c, c.edi + QueuedRecord::cycle)) >= 0 && rd8(c, c.edi + QueuedRecord::readiness) != 0xFF) {
    wr8(c, c.edi + QueuedRecord::cycle, 0xFF);
    wr8(c, c.edi + QueuedRecord::cycle_timer, standing_down_ticks);
  }
  recomp::guest_return(c);
}

// EBP is the weapon's object and ESI the other one. Modes 1 and 2 of the other object stand the
// weapon down and further non-zero modes ready it; mode 0, and kinds 34 and 22 in whatever mode,
// are settled by random draws.
template <class L>
void react_weapon_to_object(CpuState& c) {
  static constexpr recomp::Routine self = L::react_weapon_to_object;
  recomp::function_entry(c, self);
  const u32 other = c.esi;
  // Both helpers return false when the call came back elsewhere, and the guest return must then be
  // skipped. Registers are saved around the calls so that the caller gets them back.
  const auto ready = [&c] {
    push32(c, c.esi);
    push32(c, c.ebx);
    GUEST_CALL_OR(c, L::ready_object_weapon, return_point(self, 1), false);
    c.ebx = pop32(c);
    c.esi = pop32(c);
    return true;
  };
  const auto stand_down = [&c] {
    recomp::push_all_registers(c);
    GUEST_CALL_OR(c, L::stand_down_object_weapon, return_point(self, 2), false);
    recomp::pop_all_registers(c);
    return true;
  };
  const u8 kind = rd8(c, other + ObjectRecord::kind);
  if (kind != 34 && kind != 22) {
    const u8 mode = rd8(c, other + ObjectRecord::mode);
    if (mode == 1 || mode == 2) {
      if (stand_down()) recomp::guest_return(c);
      return;
    }
    if (mode != 0) {
      if (ready()) recomp::guest_return(c);
      return;
    }
  }
  // The countdown belongs to the other object, so one draw on it blocks further draws by other
  // weapons too until `step_weapon_cycle`, run for that object, has counted it to zero.
  if (rd8(c, other + ObjectField::reaction_countdown) != 0) return recomp::guest_return(c);
  wr8(c, other + ObjectField::reaction_countdown, reaction_ticks);
  GUEST_CALL(c, L::random_pick_with_mask, return_point(self, 3));
  if (!c.cf) {
    // A second draw on the other object's threshold, lowered by 30.
    const u8 threshold = rd8(c, other + ObjectField::draw_threshold);
    // A threshold of 50 is drawn as 20, and one of 20 would become -10 and is drawn as 0. The
    // field is changed only for this draw and put back afterwards.
    const u8 lowered = static_cast<u8>(threshold - 30);
    wr8(c, other + ObjectField::draw_threshold, (lowered & 0x80) != 0 ? 0 : lowered);
    push32(c, c.ebp);
    c.ebp = other;
    GUEST_CALL(c, L::random_pick_with_mask, return_point(self, 4));
    c.ebp = pop32(c);
    wr8(c, other + ObjectField::draw_threshold, threshold);
  }
  // Carry from either draw readies the weapon; it stands down only when both leave carry clear.
  // The flag is still that of the last draw, so nothing that changes it may come between the draw
  // and this test.
  if (c.cf ? ready() : stand_down()) recomp::guest_return(c);
}

// Each call does one thing according to the sign of the cycle byte: positive readies, negative
// stands down, and zero reloads, waits or fires.
template <class L>
void step_weapon_cycle(CpuState& c) {
  constexpr recomp::Routine self = L::step_weapon_cycle;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (skips_fire_cycle(rd8(c, o + ObjectRecord::kind))) return recomp::guest_return(c);
  if (const u8 countdown = rd8(c, o + ObjectField::reaction_countdown); countdown != 0)
    wr8(c, o + ObjectField::reaction_countdown, countdown - 1);
  // From here on each exit must go through `leave`, which takes EBP off the guest stack again; the
  // exit for kinds without a cycle comes before the push.
  push32(c, c.ebp);
  const auto leave = [&c] {
    c.ebp = pop32(c);
    recomp::guest_return(c);
  };
  c.edi = object_queued_record<L>(c, o);
  const u32 r = c.edi;
  const i8 cycle = signed_byte(rd8(c, r + QueuedRecord::cycle));
  const u8 readiness = rd8(c, r + QueuedRecord::readiness);
  const auto count_down_timer = [&c, r] {
    const u8 timer = rd8(c, r + QueuedRecord::cycle_timer) - 1;
    wr8(c, r + QueuedRecord::cycle_timer, timer);
    return signed_byte(timer) < 0;
  };
  // The timer is not reloaded between levels, so only the first one waits. With readiness 0 and a
  // timer of 5, the sixth step reaches 1, the seventh 2 and the eighth 3, where the cycle goes to
  // 0 and the fire timer is loaded.
  if (cycle > 0) {
    if (!count_down_timer()) return leave();
    wr8(c, r + QueuedRecord::readiness, readiness + 1);
    if (signed_byte(readiness + 1) >= ready_level) {
      wr8(c, r + QueuedRecord::cycle, 0);
      GUEST_CALL(c, L::reload_weapon_timer, return_point(self, 1));
    }
    return leave();
  }
  // One level is lost per step: from 3 the fourth step reaches -1, stored as 0xFF, which ends the
  // cycle and starts the phase downwards.
  if (cycle < 0) {
    wr8(c, r + QueuedRecord::readiness, readiness - 1);
    if (signed_byte(readiness - 1) >= 0) return leave();
    wr8(c, r + QueuedRecord::cycle, 0);
    c.ebp = o;
    GUEST_CALL(c, L::start_weapon_phase_down, return_point(self, 2));
    return leave();
  }
  if (signed_byte(readiness) < ready_level) return leave();
  // A shot raises readiness to 4, so the step after it comes here, drops back to 3 and loads the
  // timer for the next shot.
  if (signed_byte(readiness) > ready_level) {
    wr8(c, r + QueuedRecord::readiness, readiness - 1);
    GUEST_CALL(c, L::reload_weapon_timer, return_point(self, 3));
    return leave();
  }
  // When no shot follows, the timer is left below zero, and the search is repeated on the next
  // step instead of after a full reload.
  if (!count_down_timer()) return leave();

  // The search in the weapon's facing, on the object's borrowed direction.
  c.ebp = o;
  const u8 direction = rd8(c, o + ObjectRecord::direction);
  wr8(c, o + ObjectRecord::direction, rd8(c, r + QueuedRecord::facing));
  recomp::set_al(c, 0);
  GUEST_CALL(c, L::find_target_in_direction, return_point(self, 4));
  // The direction is put back before the result is tested, so that no exit leaves the object
  // facing the weapon's way.
  wr8(c, o + ObjectRecord::direction, direction);
  const u8 distance = recomp::dl(c);
  // DH is the index of the target found, with 255 for none, and DL its distance. Twice the
  // distance must not exceed the reach: a reach of 20 allows 10 but not 11.
  if (recomp::dh(c) == 255) return leave();
  if (signed_byte(distance) > signed_byte(rd8(c, c.edi + QueuedRecord::range))) return leave();
  if (static_cast<u8>(2 * distance) > rd8(c, o + ObjectField::reach)) return leave();
  GUEST_CALL(c, L::add_unit_to_id_list, return_point(self, 5));
  wr8(c, c.edi + QueuedRecord::readiness, rd8(c, c.edi + QueuedRecord::readiness) + 1);
  wr8(c, o + ObjectField::shot_byte, rd8(c, c.edi + QueuedRecord::shot_byte));
  push32(c, c.edi);
  GUEST_CALL(c, L::fire_weapon_at_object, return_point(self, 6));
  c.edi = pop32(c);
  wr8(c, c.edi + QueuedRecord::alert_countdown, alert_ticks);
  leave();
}

// EBP is the firing object and DH the target's index. Several fields of the firing object are lent
// to the launch as parameters, with their own values kept on the guest stack, so the pops at the
// end must mirror the pushes exactly.
template <class L>
void fire_weapon_at_object(CpuState& c) {
  constexpr recomp::Routine self = L::fire_weapon_at_object;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  c.esi = L::object_table + recomp::dh(c) * OBJECT_RECORD_SIZE;
  push32(c, c.edx);
  GUEST_CALL(c, L::set_group_timer_75, return_point(self, 1));
  // The group is marked only while it has no attacker, so the first one recorded is not replaced
  // by later shots.
  if (!c.cf && rd8(c, c.ebx + GroupField::attacker) == 255) {
    const u8 acting = get(c, L::acting_object_index);
    wr8(c, c.ebx + GroupField::report_byte, rd8(c, o + ObjectField::group_report_byte));
    wr8(c, c.ebx + GroupRecord::countdown, group_marked_ticks);
    wr8(c, c.ebx + GroupField::attacker, acting);
    wr8(c, c.ebx + GroupField::attacker_copy, acting);
  }
  c.edx = pop32(c);
  // DL carries the threshold from before the quartering and is popped last, which is what finally
  // restores the field. The copy pushed further down is already the possibly quartered value and
  // is thrown away.
  recomp::set_dl(c, rd8(c, o + ObjectField::draw_threshold));
  push32(c, c.edx);
  GUEST_CALL(c, L::quarter_draw_threshold_if_clear, return_point(self, 2));
  for (u32 word = 0; word < 3; ++word) push32(c, rd16(c, o + ObjectField::facing_words + 2 * word));
  // The third facing word holds the target index during the attack, which is why all three words
  // were saved first.
  wr16(c, o + ObjectField::facing_words + 4, recomp::dh(c));
  push32(c, rd8(c, o + ObjectField::draw_threshold));
  push32(c, rd8(c, o + ObjectRecord::direction));
  push32(c, rd8(c, o + ObjectField::attack_target));
  wr8(c, o + ObjectField::attack_target, rd8(c, object_queued_record<L>(c, o) + QueuedRecord::attack_kind));
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
  GUEST_CALL(c, L::is_on_screen, return_point(self, 3));
  if (!c.cf) {
    put(c, L::pending_combat_sound, 1);
    put(c, L::attack_sound_handled, 1);
    put(c, L::pending_combat_sound_x, static_cast<u16>(get(c, L::last_onscreen_x)));
  }
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::launch_object_attack, return_point(self, 4));
  put(c, L::attack_sound_handled, 0);
  c.ebp = o;
  wr8(c, o + ObjectField::attack_target, pop32(c));
  wr8(c, o + ObjectRecord::direction, pop32(c));
  pop32(c);  // the quartered threshold
  for (u32 word = 3; word-- > 0;) wr16(c, o + ObjectField::facing_words + 2 * word, pop32(c));
  c.edx = pop32(c);
  wr8(c, o + ObjectField::draw_threshold, recomp::dl(c));
  recomp::guest_return(c);
}

// EBP is the firing object and ESI the target. When the check leaves carry clear the threshold is
// divided by four, so 50 becomes 12. Nothing here restores it; `fire_weapon_at_object` does that
// after the launch.
template <class L>
void quarter_draw_threshold_if_clear(CpuState& c) {
  constexpr recomp::Routine self = L::quarter_draw_threshold_if_clear;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 o = c.ebp;
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, c.esi + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, c.esi + ObjectRecord::y));
  GUEST_CALL(c, L::check_shot_launch_allowed, return_point(self, 1));
  if (!c.cf) wr8(c, o + ObjectField::draw_threshold, rd8(c, o + ObjectField::draw_threshold) >> 2);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(step_weapon_phase)
KOLV_FOR_BOTH_RELEASES(start_weapon_phase_up)
KOLV_FOR_BOTH_RELEASES(set_weapon_phase_step)
KOLV_FOR_BOTH_RELEASES(start_weapon_phase_down)
KOLV_FOR_BOTH_RELEASES(reload_weapon_timer)
KOLV_FOR_BOTH_RELEASES(ready_object_weapon)
KOLV_FOR_BOTH_RELEASES(stand_down_object_weapon)
KOLV_FOR_BOTH_RELEASES(react_weapon_to_object)
KOLV_FOR_BOTH_RELEASES(step_weapon_cycle)
KOLV_FOR_BOTH_RELEASES(fire_weapon_at_object)
KOLV_FOR_BOTH_RELEASES(quarter_draw_threshold_if_clear)

}  // namespace kolv
