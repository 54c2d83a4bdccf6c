// The four launch routines of shots. They differ in the flight kind they
// store, their sound, the heading of the shot that flies a quarter turn
// sideways and the height profile of the aimed shot.
#include "shots/shot_launches.h"

#include "cpu/instructions.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// The field is a pointer to the terrain byte under the shooter, and launch_shot reads the launch
// height through it.
inline constexpr u32 shooter_terrain_cell = 16;  // ObjectRecord: its layer-2 byte
inline constexpr u8 no_sound = 255;
inline constexpr u8 no_channel = 255;
// advance_frame_and_ramp adds 16 a frame while the ramp is at most 239, so a shot starting at 16
// reaches 240 after 14 frames and stays there.
inline constexpr u8 launched_ramp = 16;
inline constexpr u16 marked_trail_code = 42;
inline constexpr u16 salvo_code = 41;
inline constexpr u32 last_profile = 4;
// Squared distances of 1024 and more use the last entry, 1023.
inline constexpr u32 size_table_entries = 1024;

enum class Variant { direct, kind_66, kind_2, aimed };

// Numbers the guest calls so that each has a return point of its own within the launching routine.
enum Site : u32 { scale = 1, allowed, scatter, on_screen, play, pan, volume, set_up, angle };

// Starts the launch sound `sound` at the view x that the screen test left,
// with the launch volume.
template <class L, Variant variant>
[[nodiscard]] bool play_launch_sound(CpuState& c, recomp::Routine self, u8 sound) {
  c.eax = sound;
  // Returning true only means that the launch goes on, also when no sound was played. False is
  // kept for a call that did not come back to this point, and the caller must then stop at once.
  if (sound == no_sound || get(c, L::sound_effects_on) == 0) return true;
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::play_sound_effect_dos, recomp::return_point(self, play), false);
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {c.eax}, recomp::return_point(self, play)),
                   false);
    // The result passes through memory, because restoring the registers on the next line would
    // overwrite it in EAX.
    put(c, L::saved_call_result, c.eax);
    recomp::pop_all_registers(c);
    c.eax = get(c, L::saved_call_result);
  }
  // Only the aimed variant keeps the channel in EAX over the pan call. The direct variant goes on
  // with the EAX that the call leaves.
  if constexpr (variant == Variant::aimed) recomp::push32(c, c.eax);
  GUEST_CALL_OR(c, L::set_sound_pan_from_view_x, recomp::return_point(self, pan), false);
  if constexpr (variant == Variant::aimed) c.eax = recomp::pop32(c);
  c.edx = get(c, L::launch_sound_volume);
  // The volume is left as it is when the setting is 255 or when the sound got no channel, which AL
  // shows as 255.
  if (c.edx == no_sound || (c.eax & 0xFF) == no_channel) return true;
  if constexpr (L::is_dos) {
    GUEST_CALL_OR(c, L::set_sound_effect_volume_dos, recomp::return_point(self, volume), false);
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(
        recomp::call_guest_cdecl(c, L::set_sound_effect_volume_win, {c.eax, c.edx}, recomp::return_point(self, volume)),
        false);
    recomp::pop_all_registers(c);
  }
  return true;
}

// The heading from the launch point to the aimed point in 256ths of a turn,
// with ECX = CX zero-extended.
template <class L>
[[nodiscard]] bool compute_heading(CpuState& c, recomp::Routine self, u8& heading) {
  // The angle routine is given whole 32-bit registers, so leftovers in the upper halves must be
  // cleared first.
  c.eax &= 0xFFFF, c.ebx &= 0xFFFF, c.ecx &= 0xFFFF, c.edx &= 0xFFFF;
  if constexpr (L::is_dos) {
    recomp::push32(c, c.ebp);
    GUEST_CALL_OR(c, L::angle_between_points, recomp::return_point(self, angle), false);
    c.ebp = recomp::pop32(c);
  } else {
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::angle_between_points, {c.eax, c.ebx, c.ecx, c.edx},
                                            recomp::return_point(self, angle)),
                   false);
    put(c, L::saved_call_result, c.eax);
    recomp::pop_all_registers(c);
    c.eax = get(c, L::saved_call_result);
  }
  // Turns degrees into 256ths: 90 gives 23040 / 360 = 64, and 359 gives 255. EDX is cleared
  // because the 32-bit divide takes EDX and EAX together as its dividend.
  c.eax <<= 8;
  c.edx = 0;
  c.ebx = 360;
  recomp::divide_u32(c, c.ebx);
  heading = static_cast<u8>(c.eax);
  return true;
}

// The height profile of the aimed shot, chosen by the distance to the aimed
// point in units of 128 pixels.
template <class L>
void choose_height_profile(CpuState& c, u32 s) {
  // The shift rounds down, so 100 pixels one way count as 0 and 100 the other way as -1.
  // Differences of 500 and 100 give 3 and 0, a squared distance of 9.
  const i16 a = static_cast<i16>(static_cast<i16>(c.eax - c.ecx) >> 7);
  const u16 a2 = static_cast<u16>(a * a);
  const i16 b = static_cast<i16>(static_cast<i16>(c.ebx - c.edx) >> 7);
  u16 d = static_cast<u16>(static_cast<u16>(b * b) + a2);
  if (static_cast<i16>(d) >= static_cast<i16>(size_table_entries)) d = size_table_entries - 1;
  const u8 t = rd8(c, get(c, L::squared_distance_table_address) + d);
  // The table's values count from 1 and the profiles from 0, so 3 picks profile 2; 5 and above all
  // pick the last, profile 4.
  c.esi = static_cast<u32>(t) - 1;
  if (static_cast<i32>(c.esi) > static_cast<i32>(last_profile)) c.esi = last_profile;
  c.esi = rd32(c, L::arc_profile_table + 4 * c.esi);
  // The first byte of a profile is its number of entries, and the pointer stored in the shot is
  // moved past it to the entries themselves.
  c.ebx = rd8(c, c.esi);
  c.esi += 1;
  recomp::set_ax(c, rd16(c, s + Shot::steps_left));
  c.edx &= 0xFFFF0000u;
  // Spreads the shot's steps evenly over the profile: 40 steps over 8 entries give 5 for each. DX
  // is cleared first as the upper half of the dividend, and steps_left has to be set before this
  // runs.
  recomp::divide_u16(c, c.ebx & 0xFFFF);
  wr16(c, s + Shot::profile_countdown, c.eax);
  wr16(c, s + Shot::profile_step, c.eax);
  wr32(c, s + Shot::profile_ptr, c.esi);
  wr16(c, s + Shot::flight_frames, 0);
}

// Takes the launch point in AX and BX, the aimed point in CX and DX and the shooter in EBP. It
// tests whether the shot may start, plays the sound, has a record set up and fills in what differs
// by variant. On success carry is clear and EBP holds the new shot; a refusal returns with carry
// set.
template <class L, Variant variant>
void launch_shot(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  const auto refuse = [&c] {
    c.cf = true;
    recomp::guest_return(c);
  };
  if constexpr (!L::is_dos && variant != Variant::kind_66) {
    GUEST_CALL(c, L::scale_shot_speed_by_setting, recomp::return_point(self, scale));
  }
  // Two equal points give no direction to fly in, so there is no shot.
  if ((c.eax & 0xFFFF) == (c.ecx & 0xFFFF) && (c.ebx & 0xFFFF) == (c.edx & 0xFFFF)) return refuse();
  if (c.esi == 0) return refuse();
  GUEST_CALL(c, L::check_shot_launch_allowed, recomp::return_point(self, allowed));
  if (c.cf) return recomp::guest_return(c);
  GUEST_CALL(c, L::scatter_group_at_target_point, recomp::return_point(self, scatter));
  // The pointer is saved while EBP still means the shooter. After the set-up EBP is the shot, and
  // the end of the routine needs this pointer for the launch height.
  put(c, L::shared_scratch_dword, rd32(c, c.ebp + shooter_terrain_cell));
  recomp::push32(c, c.eax);
  recomp::push32(c, c.edx);
  GUEST_CALL(c, L::is_on_screen, recomp::return_point(self, on_screen));
  if constexpr (variant == Variant::direct || variant == Variant::aimed) {
    const u8 sound = variant == Variant::direct ? get(c, L::second_launch_sound) : get(c, L::launch_sound);
    // Carry from the screen test means off screen, and such a launch is silent.
    if (!c.cf && !play_launch_sound<L, variant>(c, self, sound)) return;
  }
  c.edx = recomp::pop32(c);
  // EAX is only read here and stays on the stack; its pop comes after the set-up, as the last of
  // the five.
  c.eax = recomp::rd32(c, c.esp);
  const u32 kept[] = {c.ebx, c.ecx, c.edx, c.esi};
  for (const u32 r : kept) recomp::push32(c, r);
  GUEST_CALL(c, L::setup_shot_from_object, recomp::return_point(self, set_up));
  // Carry is read before the pops, and all five pops are done before the refusal, so the stack is
  // level on both paths.
  const bool full = c.cf;
  c.esi = recomp::pop32(c);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  if (full) return refuse();

  const u32 s = c.ebp;
  u8 flags = 2;
  if constexpr (variant == Variant::direct) {
    // The direct variant is told by the caller, through working_point_x, which of three flag sets
    // the shot gets.
    const u16 code = get(c, L::working_point_x);
    flags = code == marked_trail_code ? 0x15 : code == salvo_code ? 0x25 : 0x03;
  } else if constexpr (variant == Variant::kind_66) {
    flags = 0x42;
  } else if constexpr (variant == Variant::aimed) {
    flags = shot_flags::puff;
  }
  wr8(c, s + Shot::flags, flags);
  wr8(c, s + Shot::flight_mode, variant == Variant::kind_2 ? 1 : 0);
  if constexpr (variant != Variant::aimed) wr8(c, s + Shot::speed_ramp, launched_ramp);

  u8 heading = 0;
  // The heading changes EAX, EBX and EDX, but the height profile still needs both points, so this
  // variant keeps the registers around it.
  if constexpr (variant == Variant::aimed) {
    recomp::push_all_registers(c);
    if (!compute_heading<L>(c, self, heading)) return;
    recomp::pop_all_registers(c);
  } else {
    if (!compute_heading<L>(c, self, heading)) return;
  }
  // Adding 192 in a byte is the same as taking away 64, a quarter turn: 64 becomes 0 and 0 becomes
  // 192.
  if constexpr (variant == Variant::kind_66) heading = static_cast<u8>(heading + 192);
  wr8(c, s + Shot::heading, heading);

  if constexpr (variant == Variant::aimed) {
    choose_height_profile<L>(c, s);
  } else {
    wr16(c, s + Shot::profile_countdown, 0);
    wr32(c, s + Shot::profile_ptr, 0);
    wr16(c, s + Shot::flight_frames, 0);
  }
  const u8 code = rd8(c, get(c, L::shared_scratch_dword)) & 0x7F;
  // The shot starts one above the ground under the shooter. reach_step_point strikes only where
  // the terrain is higher than the shot, so from ground of height 3 the shot flies at 4 and
  // strikes at 5.
  recomp::set_al(c, rd8(c, L::terrain_height_table + code) + 1);
  c.ebx = L::terrain_height_table;
  wr8(c, s + Shot::base_height, c.eax & 0xFF);
  c.cf = false;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void launch_direct_shot(CpuState& c) {
  launch_shot<L, Variant::direct>(c, L::launch_direct_shot);
}
template <class L>
void launch_shot_kind_66(CpuState& c) {
  launch_shot<L, Variant::kind_66>(c, L::launch_shot_kind_66);
}
template <class L>
void launch_shot_kind_2(CpuState& c) {
  launch_shot<L, Variant::kind_2>(c, L::launch_shot_kind_2);
}
template <class L>
void launch_aimed_shot(CpuState& c) {
  launch_shot<L, Variant::aimed>(c, L::launch_aimed_shot);
}

KOLV_FOR_BOTH_RELEASES(launch_direct_shot)
KOLV_FOR_BOTH_RELEASES(launch_shot_kind_66)
KOLV_FOR_BOTH_RELEASES(launch_shot_kind_2)
KOLV_FOR_BOTH_RELEASES(launch_aimed_shot)

}  // namespace kolv
