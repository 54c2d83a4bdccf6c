// The fire cycle: a short firing animation that fires on its frame 3, and
// the aimed fire at the target the object's record names.
#include "core_services/object_record.h"
#include "state_sequences/handler_entry.h"
#include "state_sequences/sequences.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;
namespace F = ObjectField;

constexpr u32 facing_x = 66;
constexpr u32 facing_y = 68;
// A word: with its high bit set the stored point is used as it stands, while a high byte of 85
// makes the low byte an object index.
constexpr u32 target_marker = 70;
constexpr u32 saved_point_tag = 80;
constexpr u32 saved_point_x = 82;
constexpr u32 saved_point_y = 84;
constexpr u16 saved_point_present = 3456;
constexpr u8 marker_names_object = 85;
constexpr u32 shot_value_input = 117;
constexpr u32 shot_value = 120;
constexpr u8 shot_sound = 31;

}  // namespace

// Aims at the saved point if its tag is present, otherwise at the point kept in the record, and
// spends a shot only when the launch succeeds.
template <class L>
void fire_at_target_reference(CpuState& c) {
  constexpr recomp::Routine self = L::fire_at_target_reference;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  recomp::set_ax(c, rd16(c, o + F::x));
  recomp::set_bx(c, rd16(c, o + F::y));
  GUEST_CALL(c, L::is_on_screen, return_point(self, 1));
  if (rd16(c, o + saved_point_tag) == saved_point_present) {
    c.ecx = rd16(c, o + saved_point_x);
    c.edx = rd16(c, o + saved_point_y);
    const u8 skill = rd8(c, o + F::skill_level);
    u8 a = skill;
    // Unless bit 7 of byte 103 is set, skill gains a quarter, capped at 127. Skill 40 becomes 50
    // and DI (128 - 50) / 2 = 39; skill 120 is capped and gives 0.
    if (!(rd8(c, o + 103) & 0x80)) {
      a = skill + (skill >> 2);
      if (a & 0x80) a = 127;
    }
    recomp::set_di(c, static_cast<u16>(128 - a) >> 1);
    GUEST_CALL(c, L::scatter_target_point, return_point(self, 2));
  } else {
    c.edx = rd16(c, o + target_marker) | (c.edx & 0xFFFF0000u);
    const u8 high = recomp::dh(c);
    if (!(high & 0x80)) {
      // Any other marker names no target, so nothing is fired.
      if (high != marker_names_object) return recomp::guest_return(c);
      // A marker of 0x5507 becomes 7 and selects object 7. This bare index is also what is written
      // back after the call, so the field no longer carries the 85.
      recomp::set_dh(c, 0);
      wr16(c, o + target_marker, recomp::dx(c));
      c.esi = L::object_table + F::record_size * recomp::dl(c);
      const u16 marker = recomp::dx(c);
      const u16 ax = recomp::ax(c);
      recomp::push32(c, marker);
      recomp::push32(c, ax);
      GUEST_CALL(c, L::compute_direction_to_object, return_point(self, 3));
      // Popped in reverse order of the pushes: AX first, then the marker.
      recomp::set_ax(c, recomp::pop32(c));
      wr16(c, o + target_marker, recomp::pop32(c));
    }
    c.ecx = rd16(c, o + facing_x) + 8u;
    c.edx = rd16(c, o + facing_y) + 8u;
  }
  c.eax = rd16(c, o + F::x);
  c.ebx = rd16(c, o + F::y);
  c.esi = rd8(c, o) >> 3;
  // Values below 8 shift down to 0 and are raised to 1.
  if (c.esi == 0) c.esi = 1;
  recomp::push_all_registers(c);
  c.edi = rd8(c, o + F::direction);
  // Each direction has two 32-bit offsets, x then y: direction 3 reads bytes 24 and 28.
  c.eax += rd32(c, L::shot_origin_offset_table + 8 * c.edi);
  c.ebx += rd32(c, L::shot_origin_offset_table + 8 * c.edi + 4);
  put(c, L::shot_launch_sound, shot_sound);
  GUEST_CALL(c, L::launch_aimed_shot, return_point(self, 4));
  // Carry clear means launched. This uses EBP as the call left it, so it must come before the
  // registers are restored.
  if (!c.cf) {
    const u32 kind = c.ebp + 33;
    wr8(c, kind, (rd8(c, kind) | 0x08) & ~0x04);
  }
  const bool launched = !c.cf;
  recomp::pop_all_registers(c);
  // EBP is again what it was before the launch, so the count lowered is the firing object's.
  if (launched) wr8(c, c.ebp + F::shots_left, rd8(c, c.ebp + F::shots_left) - 1);
  recomp::guest_return(c);
}

// Each frame lasts three calls. From counter 1 and frame 0, calls 1 and 4 advance the frame, call
// 7 fires and call 10 resets the state. A counter of 0 would wrap to 255 and wait that much
// longer.
template <class L>
void run_state_fire_cycle(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_fire_cycle;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u8 steps = rd8(c, o + ObjectRecord::step_counter) - 1;
  wr8(c, o + ObjectRecord::step_counter, steps);
  if (steps != 0) return recomp::guest_return(c);
  wr8(c, o + ObjectRecord::step_counter, 3);
  const u8 frame = rd8(c, o + F::frame_counter) + 1;
  wr8(c, o + F::frame_counter, frame);
  if (frame < 3) return recomp::guest_return(c);
  if (frame > 3) {
    GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
    return recomp::guest_return(c);
  }
  // An input of 40 gives 60, doubled to 120. The value is stored before the scaling call and the
  // shot.
  const u8 value = static_cast<u8>(100 - rd8(c, o + shot_value_input));
  recomp::set_al(c, static_cast<u8>(value + value));
  wr8(c, o + shot_value, recomp::al(c));
  if constexpr (!L::is_dos) GUEST_CALL(c, L::scale_object_value_by_setting, return_point(self, 2));
  GUEST_CALL(c, L::fire_at_target_reference, return_point(self, 3));
  recomp::guest_return(c);
}

// Calls made while the phase flag is set do not count. From frame 0 the second counted call resets
// the state.
template <class L>
void run_state_count_to_2(CpuState& c) {
  constexpr recomp::Routine self = L::run_state_count_to_2;
  recomp::function_entry(c, self);
  if (get(c, L::frame_phase_flag) != 0) return recomp::guest_return(c);
  const u8 frame = rd8(c, c.ebp + F::frame_counter) + 1;
  wr8(c, c.ebp + F::frame_counter, frame);
  if (frame >= 2) GUEST_CALL(c, L::reset_object_state, return_point(self, 1));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(fire_at_target_reference)
KOLV_FOR_BOTH_RELEASES(run_state_fire_cycle)
KOLV_FOR_BOTH_RELEASES(run_state_count_to_2)

}  // namespace kolv
