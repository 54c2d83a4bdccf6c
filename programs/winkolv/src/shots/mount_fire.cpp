// The shots of four-mount objects: one shot from a mount at the mount's
// target (or, while the group fires at a point, at that point), and the
// group's fire at a point with one shot per member.
#include "shots/mount_fire.h"

#include "object_actions/group_record.h"
#include "shots/bullet_record.h"
#include "shots/object_fields.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd8;
using recomp::wr16;
using recomp::wr8;

inline constexpr u32 mount_count = 4;
inline constexpr u32 shot_numbers = 12;
// The offset tables' dimensions fit together: a row holds two 16-bit offsets (4 bytes), a
// direction holds three rows (12 bytes) and a mount's table holds eight directions (96 bytes). The
// 12 shot numbers are likewise 4 mounts times 3 rows, so a change to one of these constants has to
// be carried through the others.
inline constexpr u32 mount_table_size = 96;
inline constexpr u32 mount_direction_stride = 12;
inline constexpr u32 mount_row_stride = 4;
inline constexpr i32 muzzle_margin = 6;
inline constexpr u8 no_target = 255;
inline constexpr u8 no_channel = 255;
inline constexpr u32 firing_sound = 27;
inline constexpr u32 sprite_bullet_sound = 43;
inline constexpr u8 direct_shot_sound = 29;
inline constexpr u8 straight_kind = 3;
inline constexpr u8 sideways_kind = 15;
inline constexpr u8 sprite_bullet_kind = 16;
inline constexpr u16 sprite_bullet_offset = 7;
inline constexpr u8 reload_base = 100;
inline constexpr u8 counter_mask = 15;
// A sideways weapon fires in group fire only while a member's counter is 0 to 3, which is 4 of the
// 16 values that `counter_mask` allows.
inline constexpr u8 last_sideways_group_turn = 3;

// Per mount: the entry of `mount_targets` that holds its target and its
// table's place among the four offset tables (mounts 3, 1, 0, 2).
inline constexpr u32 mount_target_entry[mount_count] = {2, 0, 3, 1};
inline constexpr u32 mount_table_index[mount_count] = {2, 1, 3, 0};

// Each value marks one call site and goes into `return_point` with the calling routine. The three
// routines share the one enum, so their numbers never coincide.
enum Site : u32 {
  on_screen = 1,
  play,
  aim,
  straight,
  sideways,
  bullet,
  group_screen,
  group_play,
  group_straight,
  group_sideways,
  mount_shot,
  random_x,
  random_y,
  member_shot,
  setting,
};

// The firing-sound rule: the request of sound `number` while sound effects
// are on, its channel in `last_sound_result`; EAX is kept.
template <class L>
[[nodiscard]] bool request_firing_sound(CpuState& c, recomp::Routine self, u32 site, u32 number) {
  // Written before the sound-effects test, so that with effects off the result reads 255 and not
  // the channel of an earlier sound.
  put(c, L::last_sound_result, no_channel);
  if (get(c, L::sound_effects_on) == 0) return true;
  const u32 eax = c.eax;
  if constexpr (L::is_dos) {
    c.eax = number;
    GUEST_CALL_OR(c, L::play_sound_effect_dos, recomp::return_point(self, site), false);
    put(c, L::last_sound_result, c.eax & 0xFF);
  } else {
    // The result has to be read from EAX before `pop_all_registers` brings the caller's registers
    // back.
    recomp::push_all_registers(c);
    GUEST_GO_ON_OR(recomp::call_guest_cdecl(c, L::play_sound_effect_win, {number}, recomp::return_point(self, site)),
                   false);
    put(c, L::last_sound_result, c.eax & 0xFF);
    recomp::pop_all_registers(c);
  }
  c.eax = eax;
  return true;
}

// The ordinary firing sound, once until someone clears the played flag.
template <class L>
[[nodiscard]] bool play_firing_sound_once(CpuState& c, recomp::Routine self, u32 site) {
  if (get(c, L::firing_sound_played) == 0 && !request_firing_sound<L>(c, self, site, firing_sound)) return false;
  // The flag is set even when sound effects are off, since the request then also counts as done.
  // False is returned only when the sound call itself did not run through, and callers must then
  // return at once.
  put(c, L::firing_sound_played, 1);
  return true;
}

// The object's queued record for the shot's damage and range bytes; 0 when
// a DOS object has none (its copy would write into low memory).
template <class L>
u32 writable_queued_record(CpuState& c, u32 object) {
  const u32 queued = object_queued_record<L>(c, object);
  return is_missing_record(queued) ? 0 : queued;
}

// Copies the object's shot damage into its queued record and resets that record's range from
// `range_copy`. Without a usable record both writes are skipped.
template <class L>
void load_shot_bytes(CpuState& c, u32 object) {
  const u32 queued = writable_queued_record<L>(c, object);
  if (queued == 0) return;
  wr8(c, queued + QueuedWeapon::damage, rd8(c, object + Weapon::shot_damage));
  wr8(c, queued + QueuedWeapon::range, rd8(c, queued + QueuedWeapon::range_copy));
}

template <class L>
void set_working_point(CpuState& c, u16 x, u16 y) {
  put(c, L::working_point_x, x);
  put(c, L::working_point_y, y);
}

// One shot of group fire from the object's own position at the group's
// point: a straight shot (with the DOS copy's firing sound) or a sideways
// one.
template <class L>
[[nodiscard]] bool fire_group_launch(CpuState& c, recomp::Routine self, u8 kind) {
  const u32 object = c.ebp;
  // The caller's registers are kept around the whole launch, as the code below loads EAX, EBX,
  // ECX, EDX and ESI with the launch's arguments.
  recomp::push_all_registers(c);
  const u16 x = rd16(c, object + ObjectRecord::x), y = rd16(c, object + ObjectRecord::y);
  recomp::set_ax(c, x);
  recomp::set_bx(c, y);
  const u8 direction = rd8(c, object + ObjectRecord::direction);
  recomp::set_dl(c, direction);
  put(c, L::mount_saved_direction, direction);
  if (kind == straight_kind) {
    if constexpr (L::is_dos) {
      // A clear carry flag is taken as "on screen"; off-screen shots make no firing sound here and
      // leave the played flag alone.
      GUEST_CALL_OR(c, L::is_on_screen, recomp::return_point(self, group_screen), false);
      if (!c.cf && !play_firing_sound_once<L>(c, self, group_play)) return false;
    }
    c.esi = rd8(c, object + Weapon::shot_speed);
    load_shot_bytes<L>(c, object);
  } else {
    c.esi = rd8(c, object + Weapon::shot_speed);
  }
  // EAX and EBX are loaded again in full, because the screen test and the sound may have run since
  // and only the low halves were set before.
  c.eax = x, c.ebx = y;
  set_working_point<L>(c, x, y);
  c.ecx = get(c, L::group_fire_point_x);
  c.edx = get(c, L::group_fire_point_y);
  if (kind == straight_kind) {
    put(c, L::second_launch_sound, direct_shot_sound);
    GUEST_CALL_OR(c, L::launch_direct_shot, recomp::return_point(self, group_straight), false);
  } else {
    GUEST_CALL_OR(c, L::launch_shot_kind_2, recomp::return_point(self, group_sideways), false);
  }
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

// Entered from `fire_mount_shot` with the shooter in EBP, the target's record in ESI and the
// launch point in EAX and EBX. It plays the sound, aims, launches by weapon kind and finally puts
// the shooter's direction back, so aiming at a target leaves the object's facing as it was.
template <class L>
void launch_mount_shot_at_target(CpuState& c) {
  constexpr recomp::Routine self = L::launch_mount_shot_at_target;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u8 direction = rd8(c, object + ObjectRecord::direction);
  put(c, L::mount_saved_direction, direction);
  recomp::set_dl(c, direction);
  const u8 kind = rd8(c, object + Weapon::weapon_kind);
  GUEST_CALL(c, L::is_on_screen, recomp::return_point(self, on_screen));
  if (!c.cf) {
    // On Windows the straight and sideways kinds get no sound at this point; on DOS they play the
    // ordinary firing sound like the other kinds.
    const bool silent = !L::is_dos && (kind == straight_kind || kind == sideways_kind);
    if (kind == sprite_bullet_kind) {
      if (!request_firing_sound<L>(c, self, play, sprite_bullet_sound)) return;
    } else if (!silent && !play_firing_sound_once<L>(c, self, play)) {
      return;
    }
  }
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  // Kept across the aiming call and written back after it, so only the two aim coordinates are
  // taken from that call.
  const u16 third = rd16(c, object + Weapon::facing_third);
  const u16 ax = static_cast<u16>(c.eax);
  GUEST_CALL(c, L::compute_direction_to_object, recomp::return_point(self, aim));
  recomp::set_ax(c, ax);
  wr16(c, object + Weapon::facing_third, third);
  c.ecx = rd16(c, object + Weapon::facing_aim_x) + 8u;
  c.edx = rd16(c, object + Weapon::facing_aim_y) + 8u;
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.esi = rd8(c, object + Weapon::shot_speed);
  load_shot_bytes<L>(c, object);
  if (kind == straight_kind) {
    recomp::push_all_registers(c);
    load_shot_bytes<L>(c, object);
    set_working_point<L>(c, static_cast<u16>(c.eax), static_cast<u16>(c.ebx));
    c.eax = get(c, L::working_point_x);
    c.ebx = get(c, L::working_point_y);
    put(c, L::second_launch_sound, direct_shot_sound);
    GUEST_CALL(c, L::launch_direct_shot, recomp::return_point(self, straight));
    recomp::pop_all_registers(c);
  } else if (kind == sideways_kind) {
    recomp::push_all_registers(c);
    // Four bytes per direction, x offset first: direction 3 reads x at byte 12 and y at byte 14.
    // The saved direction is used because the object's own field may have changed during aiming.
    const u32 offset = L::kind15_launch_offsets + 4u * get(c, L::mount_saved_direction);
    set_working_point<L>(c, static_cast<u16>(c.eax + rd16(c, offset)), static_cast<u16>(c.ebx + rd16(c, offset + 2)));
    c.eax = get(c, L::working_point_x);
    recomp::set_bx(c, get(c, L::working_point_y));
    GUEST_CALL(c, L::launch_shot_kind_2, recomp::return_point(self, sideways));
    recomp::pop_all_registers(c);
  } else {
    if (kind == sprite_bullet_kind) {
      put(c, L::effect_launch_variant, 1);
      recomp::set_ax(c, c.eax - sprite_bullet_offset);
      recomp::set_bx(c, c.ebx - sprite_bullet_offset);
    }
    recomp::push_all_registers(c);
    // Cleared first, so that a nonzero value after the call can only mean that a bullet was
    // launched. Only then is there a record whose range can be raised by one.
    put(c, L::launched_record, 0);
    GUEST_CALL(c, L::launch_bullet, recomp::return_point(self, bullet));
    recomp::pop_all_registers(c);
    put(c, L::effect_launch_variant, 0);
    const u32 launched = get(c, L::launched_record);
    if (launched != 0) wr8(c, launched + Bullet::range, rd8(c, launched + Bullet::range) + 1);
  }
  wr8(c, object + ObjectRecord::direction, get(c, L::mount_saved_direction));
  recomp::guest_return(c);
}

// Takes a shot number from 0 to 11 in CL and the shooter in EBP. The number modulo 4 picks the
// mount, and the number divided by 4 picks the row in its offset table. Shot 6 is mount 2, row 1;
// with direction 5 its entry lies at 3 * 96 + 5 * 12 + 1 * 4 = 352 bytes into the tables.
template <class L>
void fire_mount_shot(CpuState& c) {
  constexpr recomp::Routine self = L::fire_mount_shot;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  const u8 number = c.ecx & 0xFF;
  if (number >= shot_numbers) return recomp::guest_return(c);
  const u32 mount = number % mount_count;
  const u8 target = rd8(c, L::mount_targets + mount_target_entry[mount]);
  const bool group_fire = get(c, L::group_fire_flag) != 0;
  if (!group_fire && target == no_target) return recomp::guest_return(c);
  // From here on, each ordinary exit has to pop ECX before it returns.
  recomp::push32(c, c.ecx);
  const u32 row = number / mount_count;
  const u32 entry = L::mount_offset_tables + mount_table_index[mount] * mount_table_size +
                    rd8(c, object + ObjectRecord::direction) * mount_direction_stride + row * mount_row_stride;
  c.eax = static_cast<u16>(rd16(c, object + ObjectRecord::x) + rd16(c, entry) - muzzle_margin);
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y) + rd16(c, entry + 2) - muzzle_margin);
  const u8 kind = rd8(c, object + Weapon::weapon_kind);
  // These two kinds fire from the object's own position, so the muzzle point just computed is not
  // used, and the mount needs no target.
  if (group_fire && (kind == straight_kind || kind == sideways_kind)) {
    if (!fire_group_launch<L>(c, self, kind)) return;
    c.ecx = recomp::pop32(c);
    return recomp::guest_return(c);
  }
  // Group fire of another weapon kind takes the ordinary road towards the
  // mount's last target; with none it fires nothing.
  if (target == no_target) {
    c.ecx = recomp::pop32(c);
    return recomp::guest_return(c);
  }
  c.esi = object_record<L>(target);
  GUEST_CALL(c, L::launch_mount_shot_at_target, recomp::return_point(self, mount_shot));
  c.ecx = recomp::pop32(c);
  // CH goes up by one for a shot sent through the mount's launch, while CL keeps the shot number:
  // 0x0006 becomes 0x0106. Group launches and mounts without a target leave CH unchanged.
  recomp::set_ch(c, (c.ecx >> 8) + 1);
  recomp::guest_return(c);
}

// Takes the firing object in EBP and the point in EAX and EBX, and does nothing while the object's
// fire countdown is running. The group fire flag is set only for the length of the member loop; it
// is what makes `fire_mount_shot` use the point.
template <class L>
void fire_group_at_point(CpuState& c) {
  constexpr recomp::Routine self = L::fire_group_at_point;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (rd8(c, object + Weapon::fire_countdown) != 0) return recomp::guest_return(c);
  put(c, L::group_fire_point_x, c.eax);
  put(c, L::group_fire_point_y, c.ebx);
  put(c, L::group_fire_flag, 1);
  const u8 group_index = rd8(c, object + ObjectRecord::group_index);
  // An object without a group, and a group without members, fire nothing;
  // the walk keeps to the member list.
  const u32 group = group_record<L>(group_index);
  const u32 members = group_index == no_group ? 0 : rd8(c, group + GroupRecord::member_count);
  const u8 weapon = rd8(c, object + Weapon::weapon_kind);
  for (u32 i = 0; i < members && i < GROUP_MEMBER_SLOTS; ++i, recomp::service_check(c)) {
    const u8 index = rd8(c, group + GroupRecord::first_member + i);
    if (index == empty_member) continue;
    const u32 member = object_record<L>(index);
    // The counter runs from 0 to 15 and wraps. A sideways weapon at 3 moves to 4 and skips its
    // shot; at 15 it moves to 0 and fires. It advances even when the shot is skipped.
    const u8 counter = (rd8(c, member + Weapon::volley_counter) + 1) & counter_mask;
    wr8(c, member + Weapon::volley_counter, counter);
    if (weapon == sideways_kind && counter > last_sideways_group_turn) continue;
    const u32 x = get(c, L::group_fire_point_x), y = get(c, L::group_fire_point_y);
    GUEST_CALL(c, L::random_next, recomp::return_point(self, random_x));
    // Scatters each coordinate by -8 to +7: with x = 100 and low bits of 3, the shot goes to 95.
    put(c, L::group_fire_point_x, x + static_cast<u32>(static_cast<i32>(c.eax & 15) - 8));
    GUEST_CALL(c, L::random_next, recomp::return_point(self, random_y));
    put(c, L::group_fire_point_y, y + static_cast<u32>(static_cast<i32>(c.eax & 15) - 8));
    // Shot number 0 means mount 0, row 0, and EBP names the firing object, so the member only
    // decides whether a shot is fired.
    c.ecx = 0;
    c.ebp = object;
    GUEST_CALL(c, L::fire_mount_shot, recomp::return_point(self, member_shot));
    // The unscattered point comes back after each shot, so the scatter does not add up from member
    // to member.
    put(c, L::group_fire_point_x, x);
    put(c, L::group_fire_point_y, y);
  }
  put(c, L::group_fire_flag, 0);
  c.ebp = object;
  const u32 queued = object_queued_record<L>(c, object);
  // A larger reload value gives a shorter wait: 30 leaves a countdown of 70.
  wr8(c, object + Weapon::fire_countdown, static_cast<u8>(reload_base - rd8(c, queued + QueuedWeapon::fire_reload)));
  if constexpr (!L::is_dos) GUEST_CALL(c, L::scale_object_value_by_setting, recomp::return_point(self, setting));
  recomp::guest_return(c);
}

// The header only declares these templates, so the instances that registration.cpp refers to for
// both releases have to be made here.
KOLV_FOR_BOTH_RELEASES(launch_mount_shot_at_target)
KOLV_FOR_BOTH_RELEASES(fire_mount_shot)
KOLV_FOR_BOTH_RELEASES(fire_group_at_point)

}  // namespace kolv
