// The volleys of four-mount objects: the state handler around the ordinary
// update, the search for one target per mount, and the volley in which each
// member of the group takes the next mount that has a target.
#include "shots/volley.h"

#include "object_actions/group_record.h"
#include "shots/object_fields.h"

namespace kolv {

namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

// Runs the ordinary update of an object under state 9, then tries a volley and puts the object
// back into state 56. A volley starts only when the fire countdown is 0. Four scans each write a
// target number or 255 into their byte of mount_targets, and if any found one, the countdown is
// reloaded and the members of the object's group take turns calling fire_mount_shot for the
// object. The scans report a target by setting carry, while the tests inside them use carry to
// reject one.
inline constexpr u8 updating_state = 9;
inline constexpr u8 volley_state = 56;
inline constexpr u8 no_target = 255;
inline constexpr u8 volley_limit = 12;
inline constexpr u8 reload_base = 100;
inline constexpr u8 counter_mask = 15;
inline constexpr u8 sideways_kind = 15;
// The counter runs from 0 to 15 and wraps, so a member with the sideways weapon takes part on
// turns 0 to 9 and sits out 10 to 15.
inline constexpr u8 last_sideways_volley_turn = 9;

// The mounts' scans: their entry of `mount_targets` and the direction they
// look in, relative to the object's own.
struct MountScan {
  u32 entry;
  u8 offset;
};
// The entries follow the order of the scans, not the mount numbers: mount 0 has entry 2. An offset
// of 254 is -2 in byte arithmetic, the mirror of mount 1's 2.
inline constexpr MountScan mount_1_scan{0, 2};
inline constexpr MountScan mount_3_scan{1, 254};
inline constexpr MountScan mount_0_scan{2, 0};
inline constexpr MountScan mount_2_scan{3, 4};

template <class L>
void scan_mount(CpuState& c, recomp::Routine self, MountScan scan) {
  recomp::function_entry(c, self);
  // Written before the search, so a scan that finds nothing leaves 255 and never a target from an
  // earlier volley.
  wr8(c, L::mount_targets + scan.entry, no_target);
  recomp::set_al(c, scan.offset);
  GUEST_CALL(c, L::find_mount_target, recomp::return_point(self, 1));
  if (c.cf) wr8(c, L::mount_targets + scan.entry, (c.edx >> 8) & 0xFF);
  recomp::guest_return(c);
}

// The volley's reload of the fire countdown from the object's fire rate.
u8 volley_reload(u8 fire_rate) {
  // The reload is one and a half times 100 minus the fire rate, unless that sets bit 7; then it is
  // only half. Rate 40 gives 60 + 30 = 90, while rate 0 gives 100 + 50 = 150 and so falls back to
  // 50.
  const u8 t = static_cast<u8>(reload_base - fire_rate);
  const u8 half = t >> 1;
  const u8 sum = static_cast<u8>(t + half);
  return (sum & 0x80) != 0 ? half : sum;
}

}  // namespace

// Sets carry when the sector holds a target that passes the range, side and region tests, and
// clears it otherwise. The target's number is handed back in DH, where scan_mount reads it, so it
// has to survive the later tests.
template <class L>
void find_mount_target(CpuState& c) {
  constexpr recomp::Routine self = L::find_mount_target;
  recomp::function_entry(c, self);
  const auto none = [&c] {
    c.cf = false;
    recomp::guest_return(c);
  };
  // The search gathers the objects of the mount's sector itself.
  GUEST_CALL(c, L::find_enemy_in_facing_sector, recomp::return_point(self, 1));
  const u8 target = (c.edx >> 8) & 0xFF;
  if (target == no_target) return none();
  recomp::push_all_registers(c);
  // The range test takes its point from the shared working point, so the target's centre is put
  // there for the call and the former values are restored before the result is looked at.
  const u16 kept_x = get(c, L::working_point_x), kept_y = get(c, L::working_point_y);
  const u32 record = object_record<L>(target);
  recomp::set_cx(c, rd16(c, record + ObjectRecord::x));
  recomp::set_low16(c.edx, rd16(c, record + ObjectRecord::y));
  GUEST_CALL(c, L::offset_point_to_object_centre, recomp::return_point(self, 2));
  put(c, L::working_point_x, static_cast<u16>(c.ecx));
  put(c, L::working_point_y, static_cast<u16>(c.edx));
  GUEST_CALL(c, L::test_weapon_range, recomp::return_point(self, 3));
  put(c, L::working_point_x, kept_x);
  put(c, L::working_point_y, kept_y);
  recomp::pop_all_registers(c);
  // This is still the carry of the range test, so nothing between that call and here may change
  // it.
  if (c.cf) return none();
  GUEST_CALL(c, L::compare_object_sides, recomp::return_point(self, 4));
  if (c.cf) return none();
  GUEST_CALL(c, L::unit_region_flag_test, recomp::return_point(self, 5));
  if (c.cf) return none();
  c.cf = true;
  recomp::guest_return(c);
}

template <class L>
void scan_mount_1_target(CpuState& c) {
  scan_mount<L>(c, L::scan_mount_1_target, mount_1_scan);
}
template <class L>
void scan_mount_3_target(CpuState& c) {
  scan_mount<L>(c, L::scan_mount_3_target, mount_3_scan);
}
template <class L>
void scan_mount_0_target(CpuState& c) {
  scan_mount<L>(c, L::scan_mount_0_target, mount_0_scan);
}
template <class L>
void scan_mount_2_target(CpuState& c) {
  scan_mount<L>(c, L::scan_mount_2_target, mount_2_scan);
}

template <class L>
void fire_side_volley(CpuState& c) {
  constexpr recomp::Routine self = L::fire_side_volley;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  if (rd8(c, object + Weapon::fire_countdown) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::scan_mount_1_target, recomp::return_point(self, 1));
  GUEST_CALL(c, L::scan_mount_3_target, recomp::return_point(self, 2));
  GUEST_CALL(c, L::scan_mount_0_target, recomp::return_point(self, 3));
  GUEST_CALL(c, L::scan_mount_2_target, recomp::return_point(self, 4));
  // Four entries of 255 read as one 32-bit value mean that no mount has a target; the countdown
  // then stays at 0 and the next call scans again.
  if (rd32(c, L::mount_targets) == 0xFFFFFFFFu) return recomp::guest_return(c);
  // Reloaded before the group is looked up, so an object without a group also waits the full
  // countdown.
  wr8(c, object + Weapon::fire_countdown, volley_reload(rd8(c, object + Weapon::fire_rate)));
  if constexpr (!L::is_dos) GUEST_CALL(c, L::scale_object_value_by_setting, recomp::return_point(self, 5));
  // The volley needs the object's group; without one it fires nothing.
  const u8 group_index = rd8(c, object + ObjectRecord::group_index);
  if (group_index == no_group) return recomp::guest_return(c);
  const u32 group = group_record<L>(group_index);
  recomp::push32(c, c.edx);
  // Counts occupied slots only: with three members and an empty second slot, the walk ends after
  // the fourth slot.
  u8 left = rd8(c, group + GroupRecord::member_count);
  put(c, L::volley_shot_count, 0);
  const u8 weapon = rd8(c, object + Weapon::weapon_kind);
  for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot, recomp::service_check(c)) {
    const u8 index = rd8(c, group + GroupRecord::first_member + slot);
    if (index == empty_member) continue;
    const u32 member = object_record<L>(index);
    const u8 counter = (rd8(c, member + Weapon::volley_counter) + 1) & counter_mask;
    wr8(c, member + Weapon::volley_counter, counter);
    if (weapon != sideways_kind || counter <= last_sideways_volley_turn) {
      for (;;) {
        // CH tells whether the member's turn is over: while fire_mount_shot leaves it unchanged,
        // the call is repeated with the next count in CL. The count rises with each call, so 12
        // calls end the whole volley.
        const u8 tally = (c.ecx >> 8) & 0xFF;
        recomp::set_low8(c.ecx, get(c, L::volley_shot_count));
        c.ebp = object;
        GUEST_CALL(c, L::fire_mount_shot, recomp::return_point(self, 6));
        const u8 count = get(c, L::volley_shot_count) + 1;
        put(c, L::volley_shot_count, count);
        if (count == volley_limit) {
          // EDX was pushed before the loop, so this early way out has to pop it too.
          c.edx = recomp::pop32(c);
          return recomp::guest_return(c);
        }
        if (((c.ecx >> 8) & 0xFF) != tally) break;
      }
    }
    if (get(c, L::volley_shot_count) == volley_limit) break;
    if (--left == 0) break;
  }
  c.edx = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void step_volley_state(CpuState& c) {
  constexpr recomp::Routine self = L::step_volley_state;
  recomp::function_entry(c, self);
  const u32 object = c.ebp;
  wr8(c, object + ObjectRecord::state, updating_state);
  GUEST_CALL(c, L::step_object_update_mode, recomp::return_point(self, 1));
  // Saved after the update and restored after the volley, so the update's changes to the facing
  // fields stay and those made while firing are undone. The values come off the stack in reverse
  // order.
  recomp::push32(c, rd32(c, object + Weapon::facing_aim_x));
  recomp::push32(c, (c.eax & 0xFFFF0000u) | rd16(c, object + Weapon::facing_third));
  c.ebp = object;
  GUEST_CALL(c, L::fire_side_volley, recomp::return_point(self, 2));
  c.eax = recomp::pop32(c);
  wr16(c, object + Weapon::facing_third, c.eax);
  wr32(c, object + Weapon::facing_aim_x, recomp::pop32(c));
  // Written whether or not a volley was fired, and over any state the update has set.
  wr8(c, object + ObjectRecord::state, volley_state);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_mount_target)
KOLV_FOR_BOTH_RELEASES(scan_mount_1_target)
KOLV_FOR_BOTH_RELEASES(scan_mount_3_target)
KOLV_FOR_BOTH_RELEASES(scan_mount_0_target)
KOLV_FOR_BOTH_RELEASES(scan_mount_2_target)
KOLV_FOR_BOTH_RELEASES(fire_side_volley)
KOLV_FOR_BOTH_RELEASES(step_volley_state)

}  // namespace kolv
