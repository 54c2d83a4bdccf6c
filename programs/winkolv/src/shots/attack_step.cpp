// The attack step of an object by its kind: the salvo, the group fire at a
// point, the bullet attack and the aimed shot with its spread, with the
// launch sound of the aimed shot and the engagement of the queued target.
#include "shots/attack_step.h"

#include "shots/bullet_record.h"
#include "shots/object_fields.h"
#include "shots/shot_direction.h"
#include "shots/shot_record.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

inline constexpr u8 salvo_kind = 24;
inline constexpr u8 group_kind = 32;
inline constexpr u8 bullet_kind = 34;
inline constexpr u8 idle_kind = 36;
inline constexpr u8 kind_66_shooter = 38;
inline constexpr u8 straight_weapon = 3;
inline constexpr u8 no_accuracy_bonus = 0x80;  // flags103
inline constexpr u8 blocked_limit = 2;
inline constexpr u8 attack_given_up_code = 6;
inline constexpr u8 bullet_attack_event = 3;
inline constexpr u8 bullet_attacked = 1;  // flags152

// The numbers identify return points within one routine. prepare_attack reaches its second and
// third sites by adding 1 and 2 to the first, so each offset target, offset table and action must
// stay consecutive.
enum Site : u32 {
  offset_target = 1,
  offset_table,
  action,
  scatter,
  direction,
  sound,
  launch,
  group_offset_target,
  group_offset_table,
  group_action,
  group_fire,
  bullet_offset_target,
  bullet_offset_table,
  bullet_action,
  engage,
  bullet_scatter,
  bullet_direction,
  bullet_on_screen,
  bullet_launch,
};

template <class L>
constexpr u32 at(Site site) {
  return recomp::return_point(L::step_object_attack, site);
}

// The spread of the aim in DI: the wider the less skilled the object.
void load_spread(CpuState& c, u32 object) {
  u8 v = rd8(c, object + Weapon::skill);
  if ((rd8(c, object + ObjectRecord::flags103) & no_accuracy_bonus) == 0) {
    // Without the flag, skill rises by a quarter and is capped at 127. Skill 60 becomes 75 and
    // gives a spread of 13, against 17 with the flag; skill 110 would reach 137, is capped, and
    // gives 0.
    v = static_cast<u8>(v + (v >> 2));
    if ((v & 0x80) != 0) v = 127;
  }
  const u16 spread = static_cast<u16>(static_cast<u16>(128 - v) >> 2);
  // Only the low half of edi is replaced; the upper half is kept.
  c.edi = (c.edi & 0xFFFF0000u) | spread;
}

// The launch and target points of the object, the launch speed, and the
// object's action update, which may call off the attack (CF set).
template <class L>
[[nodiscard]] bool prepare_attack(CpuState& c, u32 object, Site first) {
  // False means that the guest stack went elsewhere and the caller must return at once. An attack
  // called off still returns true, with the carry flag set, so callers test both.
  GUEST_CALL_OR(c, L::choose_object_offset_target, at<L>(first), false);
  GUEST_CALL_OR(c, L::select_type_offset_table, at<L>(static_cast<Site>(first + 1)), false);
  put(c, L::launch_speed, rd8(c, object + Weapon::shot_speed));
  GUEST_CALL_OR(c, L::update_object_action, at<L>(static_cast<Site>(first + 2)), false);
  return true;
}

// Kind 38 fires without scatter or launch sound and uses its own launch routine; other kinds
// reaching this point get both. A called-off attack returns with carry set.
template <class L>
void aimed_shot(CpuState& c, u32 object, u8 kind) {
  if (!prepare_attack<L>(c, object, offset_target)) return;
  if (c.cf) return recomp::guest_return(c);
  load_spread(c, object);
  if (kind != kind_66_shooter) GUEST_CALL(c, L::scatter_aim_point, at<L>(scatter));
  if (!face_target_point<L>(c, at<L>(direction))) return;
  // The launch leaves the new shot's record in ebp, so the object's address is kept on the stack
  // meanwhile.
  recomp::push32(c, c.ebp);
  c.esi = get(c, L::launch_speed);
  if (kind == kind_66_shooter) {
    GUEST_CALL(c, L::launch_shot_kind_66, at<L>(launch));
  } else {
    GUEST_CALL(c, L::set_launch_sound_by_kind, at<L>(sound));
    GUEST_CALL(c, L::launch_aimed_shot, at<L>(launch));
  }
  // A clear carry means a shot was launched, and its base height is raised by one. Carry is
  // cleared afterwards in any case, so a failed launch still counts as a completed step.
  if (!c.cf) wr8(c, c.ebp + Shot::base_height, rd8(c, c.ebp + Shot::base_height) + 1);
  c.ebp = recomp::pop32(c);
  c.cf = false;
  recomp::guest_return(c);
}

// Fires at a plain point and leaves the caller's registers unchanged; the outcome is told by carry
// alone, set for a refusal.
template <class L>
void group_attack(CpuState& c, u32 object) {
  recomp::push_all_registers(c);
  const auto refuse = [&c] {
    recomp::pop_all_registers(c);
    c.cf = true;
    recomp::guest_return(c);
  };
  // For weapons other than kind 3, the word that normally holds the target's x may hold a tag
  // marking a group or object reference. Such a target has no point to fire at, so it is refused.
  if (rd8(c, object + Weapon::weapon_kind) != straight_weapon) {
    c.edi = object_queued_record<L>(c, object);
    const u16 tag = rd16(c, c.edi + QueuedWeapon::target_x);
    if (tag == group_reference_tag || tag == object_reference_tag) return refuse();
  }
  if (!prepare_attack<L>(c, object, group_offset_target)) return;
  if (c.cf) return refuse();
  c.eax = c.ecx & 0xFFFF;
  c.ebx = c.edx & 0xFFFF;
  GUEST_CALL(c, L::fire_group_at_point, at<L>(group_fire));
  recomp::pop_all_registers(c);
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void bullet_attack(CpuState& c, u32 object) {
  if (!prepare_attack<L>(c, object, bullet_offset_target)) return;
  if (c.cf) return recomp::guest_return(c);
  // After two blocked shots the object gives up: the count restarts at 0, the code is stored and
  // carry reports that no attack took place.
  if (rd8(c, object + Weapon::blocked_shot_count) >= blocked_limit) {
    wr8(c, object + Weapon::blocked_shot_count, 0);
    wr8(c, object + Weapon::attack_given_up, attack_given_up_code);
    c.cf = true;
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::engage_queued_target, at<L>(engage));
  load_spread(c, object);
  GUEST_CALL(c, L::scatter_aim_point, at<L>(bullet_scatter));
  if (!face_target_point<L>(c, at<L>(bullet_direction))) return;
  recomp::push32(c, c.ebp);
  c.esi = get(c, L::launch_speed);
  recomp::push_all_registers(c);
  // Cleared first, so that a nonzero value after the launch can only belong to this bullet.
  put(c, L::launched_record, 0);
  // This inner save protects the aim, direction and speed registers from the screen test, since
  // launch_bullet still needs them.
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, object + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, object + ObjectRecord::y));
  GUEST_CALL(c, L::is_on_screen, at<L>(bullet_on_screen));
  // Clear carry means on screen. The event fields are then filled before the launch, and
  // combat_on_screen is cleared right after it so that it does not carry over to later shots.
  if (!c.cf) {
    put(c, L::combat_event_kind, bullet_attack_event);
    put(c, L::combat_on_screen, 1);
    put(c, L::combat_event_word, static_cast<u16>(get(c, L::on_screen_view_x)));
  }
  recomp::pop_all_registers(c);
  const u32 queued = object_queued_record<L>(c, object);
  // Range and damage come from the queued weapon and must be in the object before launch_bullet
  // runs.
  wr8(c, object + Weapon::weapon_range, rd8(c, queued + QueuedWeapon::range));
  wr8(c, object + Weapon::shot_damage, rd8(c, queued + QueuedWeapon::damage));
  GUEST_CALL(c, L::launch_bullet, at<L>(bullet_launch));
  put(c, L::combat_on_screen, 0);
  recomp::pop_all_registers(c);
  const u32 launched = get(c, L::launched_record);
  if (launched != 0) wr8(c, launched + Bullet::range, rd8(c, launched + Bullet::range) + 1);
  c.ebp = recomp::pop32(c);
  // The bit is set once ebp is the object again, whether or not a bullet was recorded.
  wr8(c, c.ebp + ObjectRecord::flags152, rd8(c, c.ebp + ObjectRecord::flags152) | bullet_attacked);
  c.cf = false;
  recomp::guest_return(c);
}

}  // namespace

// Takes the object in ebp and picks the attack by its kind. Carry set on return means no attack
// was made, as for kind 36. The salvo step is entered in place of this routine and returns to the
// caller itself.
template <class L>
void step_object_attack(CpuState& c) {
  recomp::function_entry(c, L::step_object_attack);
  const u32 object = c.ebp;
  put(c, L::attack_action_done, 0);
  const u8 kind = rd8(c, object + ObjectRecord::kind);
  switch (kind) {
    case salvo_kind:
      return recomp::enter_guest_function(c, L::step_salvo_attack.address);
    case group_kind:
      return group_attack<L>(c, object);
    case bullet_kind:
      return bullet_attack<L>(c, object);
    case idle_kind:
      c.cf = true;
      return recomp::guest_return(c);
    default:
      return aimed_shot<L>(c, object, kind);
  }
}

// Kind 25 gets sound 18, kind 30 sound 21 and kind 6 sound 22; other kinds store 255.
template <class L>
void set_launch_sound_by_kind(CpuState& c) {
  recomp::function_entry(c, L::set_launch_sound_by_kind);
  u8 sound;
  switch (rd8(c, c.ebp + ObjectRecord::kind)) {
    case 25:
      sound = 18;
      break;
    case 30:
      sound = 21;
      break;
    case 6:
      sound = 22;
      break;
    default:
      sound = 255;
  }
  put(c, L::launch_sound, sound);
  recomp::guest_return(c);
}

// The enemy test looks at the object's own target reference, so the queued one is swapped in for
// the call. With carry clear, the old reference is put back before the object is engaged; with
// carry set, the queued one stays.
template <class L>
void engage_queued_target(CpuState& c) {
  constexpr recomp::Routine self = L::engage_queued_target;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 object = c.ebp;
  c.edi = object_queued_record<L>(c, object);
  const u32 kept = rd32(c, object + Weapon::target_reference);
  recomp::push32(c, kept);
  wr32(c, object + Weapon::target_reference, rd32(c, c.edi + QueuedWeapon::target_x));
  GUEST_CALL(c, L::is_enemy_target, recomp::return_point(self, 1));
  recomp::pop32(c);
  if (!c.cf) {
    wr32(c, object + Weapon::target_reference, kept);
    // The check may have changed ebp, and the engagement needs the attacking object there.
    c.ebp = object;
    GUEST_CALL(c, L::engage_enemy_object, recomp::return_point(self, 2));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(step_object_attack)
KOLV_FOR_BOTH_RELEASES(set_launch_sound_by_kind)
KOLV_FOR_BOTH_RELEASES(engage_queued_target)

}  // namespace kolv
