// The engage handlers: the state handlers that pace an object's fight with
// the enemy its group is set on. Each counts the frames of its cycle, fires
// on its fire frame when the reload has run out, and on its pursuit frames
// keeps after the group's target: walks towards the nearest member of the
// target's group when the line to it is blocked, takes a random member of
// that group (or the target itself) as the next target when it is in sight,
// or drops back to idle when nothing is left to fight.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_orders/engage_handlers.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"
#include "object_orders/target_references.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

namespace Field {
// Subtracted from 100 to give the reload, so a higher rate means a shorter wait: a rate of 90
// loads 10.
inline constexpr u32 fire_rate = 117;
// Loaded after each shot and tested for 0 before the next one. The handlers here never count it
// down themselves.
inline constexpr u32 reload = 120;
inline constexpr u32 sight_check_count = 154;
inline constexpr u32 value155 = 155;
// Kept in 0-3 by the timed handler, which takes its long wait, and may change target, only when
// the value comes round to 0.
inline constexpr u32 engage_cycle = 156;
}  // namespace Field

constexpr u8 no_target = 255;
constexpr u8 unreplaced_kind = 32;       // a group's target of this kind is attacked itself
constexpr u8 approaching = 0x08;         // flags135
constexpr u8 walks_after_checks = 6;     // value155
constexpr u8 sight_checks_before_walk = 2;
constexpr u8 full_reload = 100;
constexpr u8 rapid_fire_state = 57;
constexpr i8 rapid_fire_reload = 5;
constexpr u8 goal_sequence = 251;
// The timed handler tests its tick count as a signed byte, and 127 is the largest value that still
// reads as positive there.
constexpr u8 longest_wait = 127;

// The call sites, shared by the four handlers (each names itself).
enum Site : u32 {
  nearest_member = 1,
  skill,
  reach,
  sight,
  approach,
  after_checks,
  pick,
  reset,
  path_step,
  on_screen,
  attack,
  scale_reload,
  goal_spot,
  halt,
  release,
  goal_reset,
};

// The timed form changes target only on every fourth cycle and otherwise goes straight back to its
// fire frame. The plain form picks again on each pursuit that gets that far; it alone calls
// raise_group_member_skill when the search finds nobody, and follow_path_step for a follower.
enum class Pursuit { plain, timed };

// Turns a record address back into its index by dividing its distance from the table by the record
// size. The division runs in the guest registers, so EAX is lost and callers must save whatever
// they hold there.
template <class L>
u8 object_index(CpuState& c, u32 record) {
  c.eax = record - L::object_table;
  recomp::divide_u8(c, OBJECT_RECORD_SIZE);
  return recomp::al(c);
}

// The reload from the fire rate (AL holds it too); the Windows copies scale
// it by the game's setting.
template <class L>
[[nodiscard]] bool load_reload(CpuState& c, recomp::Routine self) {
  // Byte arithmetic: a fire rate of 95 gives 5 and a rate of 100 gives 0, which lets the next fire
  // frame shoot without waiting.
  const u8 reload = static_cast<u8>(full_reload - rd8(c, c.ebp + Field::fire_rate));
  wr8(c, c.ebp + Field::reload, reload);
  recomp::set_al(c, reload);
  // A false result makes each handler return at once without its own guest_return, so the steps
  // after the reload are skipped.
  if constexpr (!L::is_dos)
    GUEST_CALL_OR(c, L::scale_object_value_by_setting, return_point(self, scale_reload), false);
  return true;
}

// Drops the object to idle; a follower of the plain handlers takes its next
// path step.
template <class L>
void reset_to_idle(CpuState& c, recomp::Routine self, Pursuit form) {
  GUEST_CALL(c, L::reset_object_state, return_point(self, reset));
  // The link is read as signed, so 1 to 127 take the path step, while 0 and 255 (which reads as
  // -1, the leader's value) do not.
  if (form == Pursuit::plain && static_cast<i8>(rd8(c, c.ebp + ObjectRecord::group_link)) >= 1)
    GUEST_CALL(c, L::follow_path_step, return_point(self, path_step));
  recomp::guest_return(c);
}

// Keeps after the target of the object's group, and returns from the
// handler.
template <class L>
void pursue(CpuState& c, recomp::Routine self, Pursuit form) {
  const u32 object = c.ebp;
  c.ebx = get(c, L::current_group_record);
  const u8 target_index = rd8(c, c.ebx + GroupRecord::target_object);
  // The fight also stops while the group's engage countdown is running, even though a target is
  // still named.
  if (target_index == no_target || rd8(c, c.ebx + GroupRecord::engage_countdown) != 0) return reset_to_idle<L>(c, self, form);
  const u32 target = object_record<L>(target_index);
  c.esi = target;
  // The XOR leaves only the bits in which the two objects differ. With no difference under the
  // side mask both are on one side, and the object must not go on attacking.
  if (((rd8(c, target + ObjectRecord::side_flags) ^ rd8(c, object + ObjectRecord::side_flags)) & side_mask) == 0)
    return reset_to_idle<L>(c, self, form);
  // An object with a link of 0 skips the member search and the sight test, so ESI still holds the
  // group's target itself for the steps below.
  if (rd8(c, object + ObjectRecord::group_link) != 0) {
    // The search takes the target's group record in ESI and leaves the member it found there as an
    // object record. Carry set means that nobody was found.
    c.esi = group_record<L>(rd8(c, target + ObjectRecord::group_index));
    GUEST_CALL(c, L::find_nearest_object, return_point(self, nearest_member));
    if (c.cf) {
      if (form == Pursuit::plain) GUEST_CALL(c, L::raise_group_member_skill, return_point(self, skill));
      return reset_to_idle<L>(c, self, form);
    }
    // The check takes the object in EAX and the enemy in EBX, so both registers are saved around
    // it and popped in reverse order.
    push32(c, c.eax);
    push32(c, c.ebx);
    c.eax = c.ebp;
    c.ebx = c.esi;
    GUEST_CALL(c, L::check_object_order_target, return_point(self, reach));
    c.ebx = pop32(c);
    c.eax = pop32(c);
    if (c.cf) return reset_to_idle<L>(c, self, form);
    recomp::push_all_registers(c);
    const u8 looker = object_index<L>(c, c.ebp);
    object_index<L>(c, c.esi);
    // AH is set last because each index division overwrites AX. The sight test then gets the
    // looking object's index in AH and the enemy's in AL.
    recomp::set_ah(c, looker);
    GUEST_CALL(c, L::check_sight_between_objects, return_point(self, sight));
    const bool blocked = c.cf;
    // The answer is already held in a local, and restoring the registers brings ESI back to the
    // nearest member, which approach_object needs as its destination.
    recomp::pop_all_registers(c);
    if (blocked) {
      GUEST_CALL(c, L::approach_object, return_point(self, approach));
      return recomp::guest_return(c);
    }
  }
  // Carry set means a walk towards the object in ESI has just begun, so no new target may be
  // picked in this frame.
  GUEST_CALL(c, L::approach_after_sight_checks, return_point(self, after_checks));
  if (c.cf) return recomp::guest_return(c);
  // EBX is loaded afresh because pick_random_group_member reads the target index through it.
  c.ebx = get(c, L::current_group_record);
  if (form == Pursuit::timed) {
    if ((rd8(c, c.ebp + Field::engage_cycle) & 3) != 0) {
      // On cycles 1 to 3 the target stays. Frame 1 makes the next due frame 2, the fire frame.
      wr8(c, c.ebp + ObjectRecord::frame_counter, 1);
      return recomp::guest_return(c);
    }
    // On cycle 0 the handler has just stored its long wait in the step counter. The value is kept
    // across the pick so that the new engagement cannot shorten it.
    const u8 ticks = rd8(c, c.ebp + ObjectRecord::step_counter);
    GUEST_CALL(c, L::pick_random_group_member, return_point(self, pick));
    wr8(c, c.ebp + ObjectRecord::step_counter, ticks);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::pick_random_group_member, return_point(self, pick));
  recomp::guest_return(c);
}

// Counts the handler's tick down: true when a frame is due.
bool tick(CpuState& c) {
  // A count of 1 falls due on the next call and a count of 3 on the third. A count of 0 wraps to
  // 255 and is not due, so handlers must store at least 1.
  const u32 ticks = c.ebp + ObjectRecord::step_counter;
  const u8 left = static_cast<u8>(rd8(c, ticks) - 1);
  wr8(c, ticks, left);
  return left == 0;
}

u8 next_frame(CpuState& c) {
  const u32 frame = c.ebp + ObjectRecord::frame_counter;
  const u8 next = static_cast<u8>(rd8(c, frame) + 1);
  wr8(c, frame, next);
  return next;
}

void set_counters(CpuState& c, u8 frame, u8 ticks) {
  wr8(c, c.ebp + ObjectRecord::frame_counter, frame);
  wr8(c, c.ebp + ObjectRecord::step_counter, ticks);
}

}  // namespace

template <class L>
void engage_cycle_alternating(CpuState& c) {
  static constexpr recomp::Routine self = L::engage_cycle_alternating;
  recomp::function_entry(c, self);
  if (!tick(c)) return recomp::guest_return(c);
  // With a count of 1 this handler runs a frame on every call: frame 1 fires and frame 2 pursues.
  wr8(c, c.ebp + ObjectRecord::step_counter, 1);
  const u8 frame = next_frame(c);
  if (frame == 0) return recomp::guest_return(c);
  if (frame >= 2) {
    wr8(c, c.ebp + ObjectRecord::frame_counter, 0);
    return pursue<L>(c, self, Pursuit::plain);
  }
  if (rd8(c, c.ebp + Field::reload) != 0) {
    // While the reload runs, the frame goes back to 0, so the next call reaches frame 1 again and
    // repeats the test.
    set_counters(c, 0, 1);
    return recomp::guest_return(c);
  }
  // The screen test needs the object's position in AX and BX, so the caller's values are put aside
  // until the cue is set.
  push32(c, c.eax);
  push32(c, c.ebx);
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  GUEST_CALL(c, L::is_on_screen, return_point(self, on_screen));
  if (!c.cf) {
    put(c, L::sound_cue, 1);
    put(c, L::sound_cue_x, static_cast<u16>(get(c, L::sound_pan_position)));
  }
  c.ebx = pop32(c);
  c.eax = pop32(c);
  // The flag is up only during the launch. This handler raises its own sound cue above, and only
  // for an object on screen.
  put(c, L::fire_sound_suppress_flag, 1);
  GUEST_CALL(c, L::launch_object_attack, return_point(self, attack));
  put(c, L::fire_sound_suppress_flag, 0);
  if (!load_reload<L>(c, self)) return;
  recomp::guest_return(c);
}

template <class L>
void engage_cycle_fourth_frame(CpuState& c) {
  static constexpr recomp::Routine self = L::engage_cycle_fourth_frame;
  recomp::function_entry(c, self);
  if (!tick(c)) return recomp::guest_return(c);
  wr8(c, c.ebp + ObjectRecord::step_counter, 3);
  const u8 frame = next_frame(c);
  if (frame < 4) return recomp::guest_return(c);
  // Frames past the fourth all pursue, and the counter is not set back here before they do.
  if (frame >= 5) return pursue<L>(c, self, Pursuit::plain);
  if (rd8(c, c.ebp + Field::reload) != 0) {
    // Frame 3 with one tick left brings the handler back to frame 4 on the next call, so the shot
    // goes off as soon as the reload reaches 0 instead of three ticks later.
    set_counters(c, 3, 1);
    return recomp::guest_return(c);
  }
  GUEST_CALL(c, L::launch_object_attack, return_point(self, attack));
  if (!load_reload<L>(c, self)) return;
  // AL is read after the reload step, so where the scaling call runs, the value it leaves there
  // decides. Unscaled, a fire rate of 95 gives 5 and enters state 57, while 94 gives 6 and does
  // not.
  if (static_cast<i8>(recomp::al(c)) <= rapid_fire_reload) wr8(c, c.ebp + ObjectRecord::state, rapid_fire_state);
  recomp::guest_return(c);
}

template <class L>
void engage_cycle_second_frame(CpuState& c) {
  static constexpr recomp::Routine self = L::engage_cycle_second_frame;
  recomp::function_entry(c, self);
  if (!tick(c)) return recomp::guest_return(c);
  wr8(c, c.ebp + ObjectRecord::step_counter, 3);
  // Tested before the frame is advanced, so pursuit comes one due tick after the shot: from 0 the
  // frames go to 1, then to 2 with the shot, then to the pursuit.
  if (rd8(c, c.ebp + ObjectRecord::frame_counter) == 2) return pursue<L>(c, self, Pursuit::plain);
  if (rd8(c, c.ebp + Field::reload) != 0) {
    // The frame stands still while the reload runs, and the test is repeated on the next call.
    wr8(c, c.ebp + ObjectRecord::step_counter, 1);
    return recomp::guest_return(c);
  }
  if (next_frame(c) != 2) return recomp::guest_return(c);
  GUEST_CALL(c, L::launch_object_attack_marked, return_point(self, attack));
  if (!load_reload<L>(c, self)) return;
  recomp::guest_return(c);
}

template <class L>
void engage_cycle_timed(CpuState& c) {
  static constexpr recomp::Routine self = L::engage_cycle_timed;
  recomp::function_entry(c, self);
  const u32 ticks = c.ebp + ObjectRecord::step_counter;
  const u8 left = static_cast<u8>(rd8(c, ticks) - 1);
  wr8(c, ticks, left);
  // Due only once the count drops below 0, unlike tick: a stored 1 goes to 0, then to -1, and so
  // takes two calls.
  if (static_cast<i8>(left) >= 0) return recomp::guest_return(c);
  wr8(c, ticks, 1);
  const u8 frame = next_frame(c);
  if (frame < 2) return recomp::guest_return(c);
  if (frame == 2) {
    if (rd8(c, c.ebp + Field::reload) != 0) {
      // Frame 1 makes the next due frame the fire frame again, so the handler keeps retrying until
      // the reload has run out.
      wr8(c, c.ebp + ObjectRecord::frame_counter, 1);
      return recomp::guest_return(c);
    }
    wr8(c, ticks, 0);
    GUEST_CALL(c, L::attack_target_object, return_point(self, attack));
    if (!load_reload<L>(c, self)) return;
    wr8(c, ticks, 1);
    return recomp::guest_return(c);
  }
  wr8(c, ticks, 1);
  const u8 cycle = (rd8(c, c.ebp + Field::engage_cycle) + 1) & 3;
  wr8(c, c.ebp + Field::engage_cycle, cycle);
  if (cycle == 0) {
    // A fire rate of 90 gives 10 * 8 = 80 ticks. A rate of 80 gives 160, which would read as
    // negative in the signed test, so it becomes 127.
    const u8 wait = static_cast<u8>((full_reload - rd8(c, c.ebp + Field::fire_rate)) * 8);
    wr8(c, ticks, wait >= 128 ? longest_wait : wait);
  }
  wr8(c, c.ebp + ObjectRecord::frame_counter, 0);
  const u8 sequence = rd8(c, c.ebp + ObjectRecord::action_sequence);
  if (sequence != goal_sequence) {
    // Starting from 1 leaves out the empty frame, so the next due frame is the fire frame.
    wr8(c, c.ebp + ObjectRecord::frame_counter, 1);
    return pursue<L>(c, self, Pursuit::timed);
  }
  if (rd16(c, c.ebp + TargetNaming::tag) != no_target_object) {
    // Negating 251 in a byte gives 5, so the object leaves the goal sequence while its named
    // target stays in place.
    wr8(c, c.ebp + ObjectRecord::action_sequence, static_cast<u8>(-sequence));
    return recomp::guest_return(c);
  }
  // With no target object named, the value and goal_y fields hold the point to test.
  recomp::set_ax(c, rd16(c, c.ebp + TargetNaming::value));
  recomp::set_bx(c, rd16(c, c.ebp + TargetNaming::goal_y));
  GUEST_CALL(c, L::test_point_obstructed, return_point(self, goal_spot));
  if (c.cf) {
    // Carry set keeps the object fighting. Cycles 1 to 3 return directly to the fire frame, while
    // cycle 0 also passes through frame 1 after its long wait.
    if ((rd8(c, c.ebp + Field::engage_cycle) & 3) != 0) wr8(c, c.ebp + ObjectRecord::frame_counter, 1);
    return recomp::guest_return(c);
  }
  c.eax = get(c, L::current_group_record);
  GUEST_CALL(c, L::halt_object_in_place, return_point(self, halt));
  GUEST_CALL(c, L::release_object_paths, return_point(self, release));
  GUEST_CALL(c, L::reset_object_state, return_point(self, goal_reset));
  recomp::guest_return(c);
}

template <class L>
void approach_after_sight_checks(CpuState& c) {
  static constexpr recomp::Routine self = L::approach_after_sight_checks;
  recomp::function_entry(c, self);
  const u32 count = c.ebp + Field::sight_check_count;
  // Carry tells the caller what happened: clear with a count of 0 or 1, when nothing is changed,
  // and set once a walk has begun.
  if (rd8(c, count) < sight_checks_before_walk) {
    c.cf = false;
    return recomp::guest_return(c);
  }
  wr8(c, count, 0);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::approach_object, return_point(self, 1));
  recomp::pop_all_registers(c);
  wr8(c, c.ebp + Field::value155, walks_after_checks);
  // Set after the walk because approach_object itself returns with carry clear.
  c.cf = true;
  recomp::guest_return(c);
}

template <class L>
void approach_object(CpuState& c) {
  static constexpr recomp::Routine self = L::approach_object;
  recomp::function_entry(c, self);
  // ESI names the object to walk to and EBP the one that walks. The destination is the position at
  // this moment and does not follow later movement.
  recomp::set_ax(c, rd16(c, c.esi + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.esi + ObjectRecord::y));
  GUEST_CALL(c, L::claim_cell_entry_for_object_path, return_point(self, 1));
  GUEST_CALL(c, L::start_object_path, return_point(self, 2));
  GUEST_CALL(c, L::set_object_substate_4, return_point(self, 3));
  wr8(c, c.ebp + ObjectRecord::flags135, rd8(c, c.ebp + ObjectRecord::flags135) | approaching);
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void pick_random_group_member(CpuState& c) {
  static constexpr recomp::Routine self = L::pick_random_group_member;
  recomp::function_entry(c, self);
  const u32 target = object_record<L>(rd8(c, c.ebx + GroupRecord::target_object));
  c.esi = target;
  GUEST_CALL(c, L::engage_enemy_object, return_point(self, 1));
  if (rd8(c, target + ObjectRecord::kind) != unreplaced_kind && rd8(c, target + ObjectRecord::group_link) != 0) {
    const u32 group = group_record<L>(rd8(c, target + ObjectRecord::group_index));
    c.esi = group;
    GUEST_CALL(c, L::random_next, return_point(self, 2));
    // Scales the 16-bit random number to the member count: 0x8000 with 6 members gives 0x30000, so
    // DX is 3. The result stays below the count, which also leaves DH at 0.
    const u32 product = recomp::ax(c) * u32{rd8(c, group + GroupRecord::member_count)};
    recomp::set_ax(c, product);
    recomp::set_dx(c, product >> 16);
    for (u32 slot = 0; slot < GROUP_MEMBER_SLOTS; ++slot) {
      const u8 member = rd8(c, group + GroupRecord::first_member + slot);
      if (member != empty_member) {
        // DL is the number of occupied slots to pass over and DH counts them, so 3 picks the
        // fourth member present. If the slots run out first, nothing is reassigned.
        if (recomp::dl(c) == recomp::dh(c)) {
          recomp::set_dh(c, member);
          GUEST_CALL(c, L::reassign_object_from_player_query, return_point(self, 3));
          return recomp::guest_return(c);
        }
        recomp::set_dh(c, recomp::dh(c) + 1u);
      }
      recomp::service_check(c);
    }
    return recomp::guest_return(c);
  }
  // A target without a group, or of kind 32, is attacked itself, as long as it can still be
  // targeted.
  if ((rd8(c, target + ObjectRecord::side_flags) & targetable) != 0) {
    recomp::set_dh(c, rd8(c, c.ebx + GroupRecord::target_object));
    GUEST_CALL(c, L::reassign_object_from_player_query, return_point(self, 4));
    return recomp::guest_return(c);
  }
  // With the group's target cleared, the next pursuit finds 255 there and drops to idle.
  wr8(c, get(c, L::current_group_record) + GroupRecord::target_object, no_target);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(engage_cycle_alternating)
KOLV_FOR_BOTH_RELEASES(engage_cycle_fourth_frame)
KOLV_FOR_BOTH_RELEASES(engage_cycle_second_frame)
KOLV_FOR_BOTH_RELEASES(engage_cycle_timed)
KOLV_FOR_BOTH_RELEASES(approach_after_sight_checks)
KOLV_FOR_BOTH_RELEASES(approach_object)
KOLV_FOR_BOTH_RELEASES(pick_random_group_member)

}  // namespace kolv
