// Attacks played as short frame sequences, one tick per call, that fire once
// at a fixed frame when the fire delay has run out; and the fire routines
// they call: a sound when the attacker is on screen (at most one attack
// sound a frame), a scattered aim point and a launch.
#include "core_services/object_record.h"
#include "effects/effect_kinds.h"
#include "object_actions/behaviour.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

namespace B = BehaviourFields;

// Drives an attack from state kept in the object's record, whose address arrives in EBP: a step
// counter, a frame counter and a fire delay. The step routines count ticks through next_frame or
// step_single_shot and, at the firing frame, call a fire routine and reload the delay. Most fire
// routines go through is_on_screen for the sound and scatter_aim for the target before launching;
// the muzzle shot does neither. Helpers that return false mean guest control has left, and the
// caller must then return at once without finishing the guest routine.
constexpr u8 frame_ticks = 3;
constexpr u8 attack_frame = 4;
constexpr u8 strike_frame = 3;
// Serves both as the frame number and as the step count loaded for that frame.
constexpr u8 shot_hold_frame = 2;
constexpr u8 mode_attack = 15;
constexpr u8 mode_marked = 16;
constexpr u32 attack_sound = 27;
constexpr u32 marked_sound = 43;
constexpr u8 muzzle_launch_kind = 29;
constexpr u16 no_target = 0xFFFF;

// A higher attack parameter shortens the wait: 70 leaves a delay of 30.
u8 reload_after_shot(CpuState& c, u32 object) { return 100u - rd8(c, object + B::attack_parameter); }

// The fire delay after a shot, rescaled by the Windows release's setting.
template <class L>
[[nodiscard]] bool set_fire_delay(CpuState& c, u32 object, u32 return_address) {
  wr8(c, object + B::fire_delay, reload_after_shot(c, object));
  if constexpr (!L::is_dos) {
    // The fire routine may have changed EBP, so the object is put back before the scaling call.
    c.ebp = object;
    GUEST_CALL_OR(c, L::scale_object_value_by_setting, return_address, false);
  }
  return true;
}

// One tick of the three-tick frame step: whether a new frame began.
bool next_frame(CpuState& c, u32 object) {
  // Counts 3, 2, 1, 0, so the third call begins a frame. A counter already at 0 wraps to 255 and
  // does not begin one.
  const u8 ticks = rd8(c, object + ObjectRecord::step_counter) - 1u;
  wr8(c, object + ObjectRecord::step_counter, ticks);
  if (ticks != 0) return false;
  wr8(c, object + ObjectRecord::step_counter, frame_ticks);
  wr8(c, object + ObjectRecord::frame_counter, rd8(c, object + ObjectRecord::frame_counter) + 1u);
  return true;
}

// The single-shot sequence: frame 1 fires (or waits for the fire delay),
// frame 2 lasts three ticks, the next frame ends the attack.
template <class L>
void step_single_shot(CpuState& c, recomp::Routine self, recomp::Routine fire, bool clears_target) {
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u8 ticks = rd8(c, object + ObjectRecord::step_counter) - 1u;
  wr8(c, object + ObjectRecord::step_counter, ticks);
  // Unlike next_frame, this waits for the counter to drop below zero, so a stored 2 lasts three
  // calls and a stored 0 acts on the very next one.
  if (static_cast<i8>(ticks) >= 0) return recomp::guest_return(c);
  const u8 frame = rd8(c, object + ObjectRecord::frame_counter) + 1u;
  wr8(c, object + ObjectRecord::frame_counter, frame);
  if (frame == shot_hold_frame) {
    wr8(c, object + ObjectRecord::step_counter, shot_hold_frame);
    return recomp::guest_return(c);
  }
  if (static_cast<i8>(frame) > static_cast<i8>(shot_hold_frame)) {
    GUEST_CALL(c, L::start_new_action, return_point(self, 1));
    c.ebp = object;
    GUEST_CALL(c, L::reset_object_state, return_point(self, 2));
    return recomp::guest_return(c);
  }
  wr8(c, object + ObjectRecord::step_counter, 0);
  if (rd8(c, object + B::fire_delay) != 0) {
    // Undoing the frame step makes the next call reach this same test, so the delay is checked on
    // every tick until it runs out.
    wr8(c, object + ObjectRecord::frame_counter, frame - 1u);
    return recomp::guest_return(c);
  }
  if (clears_target) wr16(c, object + B::facing_words + 4, no_target);
  wr8(c, object + ObjectRecord::step_counter, 0);
  GUEST_CALL(c, fire, return_point(self, 3));
  // The muzzle routine has already set the delay itself; this starts afresh from the attack
  // parameter, so the Windows scaling is not applied on top of an earlier result.
  if (!set_fire_delay<L>(c, object, return_point(self, 4))) return;
  recomp::guest_return(c);
}

// The attack sound of this frame when the object is on screen: made (or,
// with sound effects off, only claimed) by the first attack of the frame.
// Gives false when the guest stack went elsewhere.
template <class L>
[[nodiscard]] bool claim_attack_sound(CpuState& c, u32 object, bool pan, recomp::Routine self) {
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y));
  GUEST_CALL_OR(c, L::is_on_screen, return_point(self, 1), false);
  // A set carry means off screen. Both that and a sound already claimed this frame count as
  // success, so the attack goes on silently.
  if (c.cf || get(c, L::ambient_sound_flag) != 0) return true;
  // AX still holds the object's x, which scatter_aim needs after the sound calls.
  const u32 eax = c.eax;
  GUEST_GO_ON_OR(effect_kinds::request_sound<L>(c, attack_sound, return_point(self, 2)), false);
  put(c, L::ambient_sound_flag, u8{1});
  if (pan) {
    recomp::set_al(c, get(c, L::sound_channel_byte));
    GUEST_CALL_OR(c, L::set_channel_sound_level, return_point(self, 3), false);
  }
  c.eax = eax;
  return true;
}

// The aim point scattered around the attack point, from the object's
// position in AX, BX; the attack value in ESI.
template <class L>
[[nodiscard]] bool scatter_aim(CpuState& c, u32 object, u32 return_address) {
  recomp::set_cx(c, rd16(c, object + B::attack_point_x));
  recomp::set_dx(c, rd16(c, object + B::attack_point_y));
  c.edi = 1;
  c.ebp = object;
  GUEST_CALL_OR(c, L::choose_random_object_variant, return_address, false);
  // Loaded after the call, so that the call cannot disturb the value handed to the launch.
  c.esi = rd8(c, object + B::attack_value);
  return true;
}

}  // namespace

template <class L>
void step_attack_frames(CpuState& c) {
  constexpr recomp::Routine self = L::step_attack_frames;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!next_frame(c, object)) return recomp::guest_return(c);
  const u8 frame = rd8(c, object + ObjectRecord::frame_counter);
  if (frame > attack_frame) {
    GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
    return recomp::guest_return(c);
  }
  if (frame < attack_frame) return recomp::guest_return(c);
  if (rd8(c, object + B::fire_delay) != 0) {
    // The step counter was already reloaded with 3, so going back to frame 3 rechecks the delay
    // every third tick, not every tick as in the single-shot sequence.
    wr8(c, object + ObjectRecord::frame_counter, frame - 1u);
    return recomp::guest_return(c);
  }
  const u8 mode = rd8(c, object + ObjectRecord::mode);
  // Any mode other than 15 or 16 fires the plain effect.
  if (mode == mode_attack)
    GUEST_CALL(c, L::fire_attack_at_target, return_point(self, 2));
  else if (mode == mode_marked)
    GUEST_CALL(c, L::fire_marked_effect_at_target, return_point(self, 3));
  else
    GUEST_CALL(c, L::fire_effect_at_target, return_point(self, 4));
  if (!set_fire_delay<L>(c, object, return_point(self, 5))) return;
  recomp::guest_return(c);
}

template <class L>
void step_strike_frames(CpuState& c) {
  constexpr recomp::Routine self = L::step_strike_frames;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!next_frame(c, object)) return recomp::guest_return(c);
  const u8 frame = rd8(c, object + ObjectRecord::frame_counter);
  if (frame < strike_frame) return recomp::guest_return(c);
  if (frame > strike_frame) {
    GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
    return recomp::guest_return(c);
  }
  // A strike does not wait for an earlier delay, but leaves double the usual one without the
  // Windows scaling: a parameter of 40 gives 60, stored as 120.
  wr8(c, object + B::fire_delay, static_cast<u8>(2 * reload_after_shot(c, object)));
  wr16(c, object + B::facing_words, rd16(c, object + B::attack_point_x));
  wr16(c, object + B::facing_words + 2, rd16(c, object + B::attack_point_y));
  wr16(c, object + B::facing_words + 4, no_target);
  GUEST_CALL(c, L::fire_at_target_reference, return_point(self, 2));
  recomp::guest_return(c);
}

template <class L>
void step_muzzle_shot_frames(CpuState& c) {
  step_single_shot<L>(c, L::step_muzzle_shot_frames, L::fire_shot_from_muzzle, false);
}

// The third facing word is cleared before firing; fire_attack_at_target then fills the first two
// with the attack point.
template <class L>
void step_attack_shot_frames(CpuState& c) {
  step_single_shot<L>(c, L::step_attack_shot_frames, L::fire_attack_at_target, true);
}

template <class L>
void step_marked_shot_frames(CpuState& c) {
  step_single_shot<L>(c, L::step_marked_shot_frames, L::fire_marked_effect_at_target, true);
}

template <class L>
void fire_effect_at_target(CpuState& c) {
  constexpr recomp::Routine self = L::fire_effect_at_target;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!claim_attack_sound<L>(c, object, true, self)) return;
  if (!scatter_aim<L>(c, object, return_point(self, 4))) return;
  // The change to EAX and whatever the launch does are undone by the matching pop. Return points 1
  // to 3 belong to claim_attack_sound, so numbering continues at 4.
  recomp::push_all_registers(c);
  c.eax += 2;
  GUEST_CALL(c, L::launch_effect_from_table, return_point(self, 5));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void fire_attack_at_target(CpuState& c) {
  constexpr recomp::Routine self = L::fire_attack_at_target;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (!claim_attack_sound<L>(c, object, false, self)) return;
  // Copied from the record, so the object faces the attack point itself and not the scattered aim.
  wr16(c, object + B::facing_words, rd16(c, object + B::attack_point_x));
  wr16(c, object + B::facing_words + 2, rd16(c, object + B::attack_point_y));
  if (!scatter_aim<L>(c, object, return_point(self, 4))) return;
  recomp::push_all_registers(c);
  c.eax += 2;
  GUEST_CALL(c, L::attack_target_object, return_point(self, 5));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void fire_marked_effect_at_target(CpuState& c) {
  constexpr recomp::Routine self = L::fire_marked_effect_at_target;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y));
  GUEST_CALL(c, L::is_on_screen, return_point(self, 1));
  // This sound neither checks nor sets the once-a-frame flag, so several marked shots in a frame
  // can each request it.
  if (!c.cf && !effect_kinds::request_sound<L>(c, marked_sound, return_point(self, 2))) return;
  if (!scatter_aim<L>(c, object, return_point(self, 3))) return;
  recomp::push_all_registers(c);
  c.eax += 2;
  put(c, L::launch_option_dword, 0u);
  put(c, L::launch_option_flag1, u8{1});
  put(c, L::launch_option_flag2, u8{1});
  GUEST_CALL(c, L::launch_effect_from_table, return_point(self, 4));
  // Both flags are set only around this launch, so later launches do not inherit them.
  put(c, L::launch_option_flag2, u8{0});
  put(c, L::launch_option_flag1, u8{0});
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void fire_shot_from_muzzle(CpuState& c) {
  constexpr recomp::Routine self = L::fire_shot_from_muzzle;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  put(c, L::attack_value_copy, rd8(c, object + B::attack_value));
  // Each direction has four bytes, x then y: direction 3 reads x at offset 12 and y at offset 14.
  const u32 offset = L::muzzle_offset_table + 4u * rd8(c, object + ObjectRecord::direction);
  // The sum is kept to 16 bits, so negative offsets work: 100 plus 0xFFF8 gives 92.
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x) + rd16(c, offset));
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y) + rd16(c, offset + 2));
  recomp::set_cx(c, rd16(c, object + B::attack_point_x));
  recomp::set_dx(c, rd16(c, object + B::attack_point_y));
  c.esi = get(c, L::attack_value_copy);
  put(c, L::working_point_x, u16{0});
  put(c, L::launch_kind, u8{muzzle_launch_kind});
  GUEST_CALL(c, L::launch_shot_with_second_sound, return_point(self, 2));
  c.ebp = object;
  if (!set_fire_delay<L>(c, object, return_point(self, 3))) return;
  recomp::guest_return(c);
}

// The step and fire templates are defined only in this file, so each needs its instances for both
// releases here.
KOLV_FOR_BOTH_RELEASES(step_attack_frames)
KOLV_FOR_BOTH_RELEASES(step_strike_frames)
KOLV_FOR_BOTH_RELEASES(step_muzzle_shot_frames)
KOLV_FOR_BOTH_RELEASES(step_attack_shot_frames)
KOLV_FOR_BOTH_RELEASES(step_marked_shot_frames)
KOLV_FOR_BOTH_RELEASES(fire_effect_at_target)
KOLV_FOR_BOTH_RELEASES(fire_attack_at_target)
KOLV_FOR_BOTH_RELEASES(fire_marked_effect_at_target)
KOLV_FOR_BOTH_RELEASES(fire_shot_from_muzzle)

}  // namespace kolv
