// Attacks: the cycle of an attacking object, the shots it fires at the object
// it follows or at a stored map point, and the attacks along a line.
#include "state_handlers/attacks.h"

#include "core_services/object_record.h"
#include "effects/effect_kinds.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

constexpr u32 accuracy = 2, retarget_limit = 4, step_counter = 60, aim_x = 66, aim_y = 68, aim_object = 70,
              saved_point = 80, reload_bonus = 117, attack_target = 118, reload_counter = 120;
// The saved point's first word when the object aims at a stored map point.
constexpr u16 stored_map_point = 3456;
constexpr u8 no_object = 255;

// DI = the spread of an aim at a stored map point, from the accuracy: the
// less accurate, the wider (a quarter more unless +103 bit 7 says otherwise).
void load_spread(CpuState& c, u32 object) {
  u16 value = rd8(c, object + accuracy);
  if ((rd8(c, object + ObjectRecord::flags103) & 0x80) == 0) {
    u8 sum = static_cast<u8>(value + (value >> 2));
    if (sum & 0x80) sum = 127;
    value = sum;
  }
  recomp::set_di(c, static_cast<u16>(128 - value) >> 1);
}

// The aim follows the object in +70 unless +71 bit 7 says none: the object
// turns to it and takes a fresh aim point; the word +70 and AX survive the
// call. False when the call unwound.
template <class L>
[[nodiscard]] bool refresh_aim(CpuState& c, u32 object, u32 return_address) {
  recomp::set_dx(c, rd16(c, object + aim_object));
  if (recomp::dh(c) & 0x80) return true;
  const u16 followed = recomp::dx(c);
  c.eax = recomp::dl(c) * OBJECT_RECORD_SIZE;
  c.esi = L::object_table + c.eax;
  const u16 ax = recomp::ax(c);
  GUEST_CALL_OR(c, L::compute_direction_to_object, return_address, false);
  recomp::set_ax(c, ax);
  wr16(c, object + aim_object, followed);
  return true;
}

// The shared tail of the two shots: from the launch point in AX, BX, aim at
// the stored map point or at the followed object and launch.
template <class L>
void aim_and_launch(CpuState& c, recomp::Routine self, bool test_obstruction, recomp::Routine launch, u32 sound) {
  const u32 object = c.ebp;
  const bool at_map_point = rd16(c, object + saved_point) == stored_map_point;
  if (at_map_point) {
    if (test_obstruction) {
      const u32 eax = c.eax, ebx = c.ebx;
      recomp::set_ax(c, rd16(c, object + saved_point + 2));
      recomp::set_bx(c, rd16(c, object + saved_point + 4));
      GUEST_CALL(c, L::test_point_obstructed, return_point(self, 1));
      c.eax = eax, c.ebx = ebx;
      if (!c.cf) return recomp::guest_return(c);
    } else {
      recomp::set_cx(c, rd16(c, object + saved_point + 2));
      recomp::set_dx(c, rd16(c, object + saved_point + 4));
    }
    load_spread(c, object);
    GUEST_CALL(c, L::scatter_target_point, return_point(self, 2));
  } else {
    const u32 eax = c.eax, ebx = c.ebx;
    if (!refresh_aim<L>(c, object, return_point(self, 3))) return;
    c.eax = eax, c.ebx = ebx;
    recomp::set_cx(c, rd16(c, object + aim_x));
    recomp::set_dx(c, rd16(c, object + aim_y) + 12);
  }
  c.esi = get(c, L::attack_target_index);
  push32(c, c.ebp);
  put(c, L::working_point_x, 0);
  if (sound != 0) put(c, L::launch_sound_number, sound);
  GUEST_CALL(c, launch, return_point(self, 4));
  c.ebp = pop32(c);
  recomp::guest_return(c);
}

// AX, BX = the object's position plus the table's offset for its facing.
template <class L>
void load_launch_point(CpuState& c, u32 table, u16 less) {
  const u32 object = c.ebp;
  put(c, L::attack_target_index, rd8(c, object + attack_target));
  c.ecx = rd8(c, object + ObjectRecord::direction);
  const u32 entry = table + 4 * c.ecx;
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x) + rd16(c, entry) - less);
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y) + rd16(c, entry + 2) - less);
}

// The line of an attack from the attacker's centre to its aim point; the new
// effect record's attack range is raised by one.
template <class L>
void launch_attack_line(CpuState& c, recomp::Routine self, bool aimed) {
  const u32 object = c.ebp;
  if (!refresh_aim<L>(c, object, return_point(self, 3))) return;
  c.ecx = rd16(c, object + aim_x) + 8u;
  c.edx = rd16(c, object + aim_y) + 8u;
  c.eax = rd16(c, object + ObjectRecord::x);
  c.ebx = rd16(c, object + ObjectRecord::y);
  c.esi = rd8(c, object + attack_target);
  recomp::push_all_registers(c);
  c.eax += 8;
  c.ebx += 8;
  put(c, L::launched_effect_record, 0);
  if (aimed) {
    put(c, L::aimed_launch_flag, 1);
    put(c, L::aimed_attack_in_progress, 1);
  }
  GUEST_CALL(c, L::launch_effect_from_table, return_point(self, 4));
  if (aimed) {
    put(c, L::aimed_attack_in_progress, 0);
    put(c, L::aimed_launch_flag, 0);
  }
  recomp::pop_all_registers(c);
  c.eax = get(c, L::launched_effect_record);
  if (c.eax != 0) wr8(c, c.eax + 11, rd8(c, c.eax + 11) + 1);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void fire_attack_shot(CpuState& c) {
  constexpr recomp::Routine self = L::fire_attack_shot;
  recomp::function_entry(c, self);
  load_launch_point<L>(c, L::muzzle_offset_table, 0);
  aim_and_launch<L>(c, self, false, L::launch_shot_with_second_sound, 29);
}

template <class L>
void attack_target_object(CpuState& c) {
  constexpr recomp::Routine self = L::attack_target_object;
  recomp::function_entry(c, self);
  load_launch_point<L>(c, L::attack_offset_table, 8);
  aim_and_launch<L>(c, self, true, L::launch_shot_kind_2, 0);
}

template <class L>
void step_attack_cycle(CpuState& c) {
  constexpr recomp::Routine self = L::step_attack_cycle;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u8 delay = rd8(c, object + step_counter) - 1;
  wr8(c, object + step_counter, delay);
  if ((delay & 0x80) == 0) return recomp::guest_return(c);

  const u8 phase = rd8(c, object + ObjectRecord::frame_counter) + 1;
  wr8(c, object + ObjectRecord::frame_counter, phase);
  const i8 signed_phase = static_cast<i8>(phase);
  if (signed_phase == 2) {
    wr8(c, object + step_counter, 2);
    return recomp::guest_return(c);
  }
  if (signed_phase < 2) {
    if (rd8(c, object + reload_counter) != 0) {
      wr8(c, object + ObjectRecord::frame_counter, phase - 1);
      return recomp::guest_return(c);
    }
    wr8(c, object + step_counter, 0);
    GUEST_CALL(c, L::fire_attack_shot, return_point(self, 1));
    const bool nothing_launched = c.cf;
    recomp::set_al(c, 100 - rd8(c, object + reload_bonus));
    wr8(c, object + reload_counter, recomp::al(c));
    if constexpr (!L::is_dos) {
      c.ebp = object;
      GUEST_CALL(c, L::scale_object_value_by_setting, return_point(self, 2));
    }
    c.cf = nothing_launched;
    return recomp::guest_return(c);
  }

  wr8(c, object + ObjectRecord::frame_counter, 0);
  if (rd8(c, object + ObjectRecord::action_sequence) == static_cast<u8>(-5)) {
    wr8(c, object + ObjectRecord::action_sequence, 5);
    return recomp::guest_return(c);
  }
  recomp::set_al(c, 0);
  GUEST_CALL(c, L::choose_nearby_enemy_object, return_point(self, 3));
  if (recomp::dh(c) != no_object) {
    recomp::set_dl(c, recomp::dl(c) * 2);
    if (recomp::dl(c) <= rd8(c, object + retarget_limit)) {
      GUEST_CALL(c, L::compare_object_sides, return_point(self, 4));
      if (!c.cf) {
        GUEST_CALL(c, L::run_object_order, return_point(self, 5));
        return recomp::guest_return(c);
      }
    }
  }
  GUEST_CALL(c, L::reset_object_state, return_point(self, 6));
  recomp::guest_return(c);
}

template <class L>
void launch_object_attack(CpuState& c) {
  constexpr recomp::Routine self = L::launch_object_attack;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y));
  if (get(c, L::aimed_attack_in_progress) == 0 && get(c, L::attack_sound_played) == 0) {
    GUEST_CALL(c, L::is_on_screen, return_point(self, 1));
    if (!c.cf) {
      if (!effect_kinds::request_sound<L>(c, 27, return_point(self, 2))) return;
      put(c, L::attack_sound_played, 1);
    }
  }
  launch_attack_line<L>(c, self, false);
}

template <class L>
void launch_aimed_object_attack(CpuState& c) {
  constexpr recomp::Routine self = L::launch_aimed_object_attack;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y));
  GUEST_CALL(c, L::is_on_screen, return_point(self, 1));
  if (!c.cf && !effect_kinds::request_sound<L>(c, 43, return_point(self, 2))) return;
  launch_attack_line<L>(c, self, true);
}

KOLV_FOR_BOTH_RELEASES(fire_attack_shot)
KOLV_FOR_BOTH_RELEASES(attack_target_object)
KOLV_FOR_BOTH_RELEASES(step_attack_cycle)
KOLV_FOR_BOTH_RELEASES(launch_object_attack)
KOLV_FOR_BOTH_RELEASES(launch_aimed_object_attack)

}  // namespace kolv
