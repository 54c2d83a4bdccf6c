// The order step: an object takes up a fight with the object its caller
// picked. It turns to it, tests the weapon range (an object out of range is
// sent towards it), lets both engage each other, chooses its fighting state,
// marks both groups and draws whether its next shot is straight or
// scattered.
#include <utility>

#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_orders/order_steps.h"
#include "object_orders/target_checks.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

namespace Field {
// Byte offsets from the start of an object's record, which EBP holds for the acting object.
// `aim_x`, `aim_y` and `shot_word` are 16-bit fields, the others single bytes.
inline constexpr u32 accuracy = 2;
inline constexpr u32 scan_range = 4;
inline constexpr u32 aim_x = 66;
inline constexpr u32 aim_y = 68;
inline constexpr u32 shot_word = 70;
inline constexpr u32 fire_rate = 117;  // signed
inline constexpr u32 value119 = 119;
inline constexpr u32 doubled_scatter = 147;
}  // namespace Field

namespace GroupField {
inline constexpr u32 attacker_value = 62;
inline constexpr u32 engaged_copy = 68;
}  // namespace GroupField

// The first two are bits of the group's flags, the next two bits of the object's `flags98`; their
// equal values have nothing to do with each other.
constexpr u8 group_not_engaged = 0x20;     // GroupRecord flags
constexpr u8 group_moving_flag = 0x01;     // GroupRecord flags, cleared at the end for a leader
constexpr u8 no_order_step = 0x20;         // flags98
constexpr u8 order_step_allowed = 0x10;    // flags98
constexpr u8 group_timer = 75;
constexpr u8 fighting_state = 5;
constexpr u8 rapid_fire_state = 57;
constexpr i8 rapid_fire_rate = 92;
constexpr u8 first_fight_frames = 3;
// Only the high byte is used; the target's index fills the low byte, so a straight shot at object
// 7 is stored as 0x5507.
constexpr u16 straight_shot = 0x5500;
constexpr u16 aim_point_only = 0xFFFF;
constexpr u16 target_mode2_offset = 8;
constexpr u8 accuracy_base = 128;
constexpr u8 blind_mode = 15;

u32 squared(i32 d) { return static_cast<u32>(d * d); }

// A raised accuracy: a quarter more, at most 127; unless the object takes
// it unchanged.
u8 effective_accuracy(CpuState& c) {
  // The accuracy is a byte. With `target_check_pending` set it is returned as stored, without the
  // raise and without the cap.
  const u8 accuracy = rd8(c, c.ebp + Field::accuracy);
  if ((rd8(c, c.ebp + ObjectRecord::flags103) & target_check_pending) != 0) return accuracy;
  const u8 raised = static_cast<u8>((accuracy >> 2) + accuracy);
  // Bit 7 shows that the sum passed 127. An accuracy of 100 gives 25 + 100 = 125 and stays; 103
  // gives 25 + 103 = 128 and becomes 127.
  return (raised & 0x80) != 0 ? 127 : raised;
}

}  // namespace

// Expects the object in EBP and the target's index in DH. All registers are restored at the end,
// so the stored direction is the result to look for, together with whatever the scan changes.
template <class L>
void turn_to_target_object(CpuState& c) {
  constexpr recomp::Routine self = L::turn_to_target_object;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  c.esi = object_record<L>(recomp::dh(c));
  push32(c, c.esi);
  push32(c, c.ebp);
  // The scan is run for the target, not for the object: the swap puts the target's record into
  // EBP. The two pushes before it bring both records back in their usual places.
  std::swap(c.esi, c.ebp);
  GUEST_CALL(c, L::scan_units_in_same_region, return_point(self, 1));
  c.ebp = pop32(c);
  c.esi = pop32(c);
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, c.esi + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, c.esi + ObjectRecord::y));
  GUEST_CALL(c, L::direction_from_delta, return_point(self, 2));
  wr8(c, c.ebp + object_direction, recomp::al(c));
  GUEST_CALL(c, L::test_object_direction, return_point(self, 3));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Expects the object in EBP and the target in ESI, and answers in CF: set when the target is out
// of range, in which case the object has already been sent towards it.
template <class L>
void check_target_in_range(CpuState& c) {
  constexpr recomp::Routine self = L::check_target_in_range;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 x = rd16(c, c.esi + ObjectRecord::x);
  const u16 y = rd16(c, c.esi + ObjectRecord::y);
  // Squared distances are compared, which spares a square root. Each difference is first cut to a
  // signed 16-bit value, so its square fits in 32 bits.
  const u32 d = squared(static_cast<i16>(x - rd16(c, c.ebp + ObjectRecord::x))) +
                squared(static_cast<i16>(y - rd16(c, c.ebp + ObjectRecord::y)));
  // One unit of weapon range counts as 8 here. A range of 10 gives 80, squared 6400: a target 60
  // away on both axes (7200) is out of range, one at exactly 80 is within it.
  const u32 range = 8u * rd8(c, c.ebp + OrderFields::weapon_range);
  const u32 r = range * range;
  const bool out_of_range = static_cast<i32>(r) < static_cast<i32>(d);
  if (out_of_range) {
    put(c, L::range_test_distance, d);
    // The limit left for the move is an eighth below the squared range: 6400 becomes 5600, so it
    // corresponds to a point a little inside the weapon's range.
    put(c, L::range_test_limit, r - (r >> 3));
    recomp::set_ax(c, x);
    recomp::set_bx(c, y);
    GUEST_CALL(c, L::move_object_towards_point, return_point(self, 1));
  }
  recomp::pop_all_registers(c);
  // The answer is set after the registers are restored, as the last step before the return.
  c.cf = out_of_range;
  recomp::guest_return(c);
}

// Works on the group of the object at ESI. CF set means the object has no group link and nothing
// was written; with CF clear EBX holds the group's record, which `run_object_order` goes on using.
template <class L>
void set_group_timer_75(CpuState& c) {
  recomp::function_entry(c, L::set_group_timer_75);
  if (rd8(c, c.esi + ObjectRecord::group_link) == 0) {
    c.cf = 1;
    return recomp::guest_return(c);
  }
  c.eax = rd8(c, c.esi + ObjectRecord::group_index) * GROUP_RECORD_SIZE;
  c.ebx = L::group_table + c.eax;
  wr8(c, c.ebx + GroupRecord::countdown, group_timer);
  c.cf = 0;
  recomp::guest_return(c);
}

// Takes the object in EBP and the target in ESI. It chooses a scatter radius in DI, has the target
// point scattered by it, turns the object to the resulting point and stores that point as the aim.
template <class L>
void compute_direction_to_object(CpuState& c) {
  constexpr recomp::Routine self = L::compute_direction_to_object;
  recomp::function_entry(c, self);
  recomp::set_ax(c, rd16(c, c.ebp + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, c.ebp + ObjectRecord::y));
  recomp::set_cx(c, rd16(c, c.esi + ObjectRecord::x));
  recomp::set_dx(c, rd16(c, c.esi + ObjectRecord::y));
  // A target in mode 2 is aimed at 8 to the right of its stored x.
  if (rd8(c, c.esi + ObjectRecord::mode) == 2) recomp::set_cx(c, recomp::cx(c) + target_mode2_offset);
  c.edi = 0;
  const u8 state = rd8(c, c.ebp + ObjectRecord::state);
  if (state != fighting_state && state != rapid_fire_state) {
    // Scatter from the accuracy alone.
    const u16 radius = static_cast<u16>(static_cast<u16>(accuracy_base - effective_accuracy(c)) >> 2);
    // The better the accuracy, the smaller the radius: a stored 40 is raised to 50, and (128 - 50)
    // >> 2 gives 19. At the cap of 127 the radius is 0.
    recomp::set_di(c, radius);
  } else {
    // In the fighting states only a target farther than the scan range
    // scatters the aim.
    push32(c, c.eax);
    push32(c, c.ebx);
    GUEST_CALL(c, L::is_object_within_32_tiles, return_point(self, 1));
    // The value in AL is scaled by two and a half in byte arithmetic to compare with the scan
    // range: 10 becomes 20 + 5 = 25, so a scan range of 24 scatters the aim and one of 25 does
    // not.
    const u8 doubled = static_cast<u8>(2 * recomp::al(c));
    const u8 distance = static_cast<u8>(doubled + (doubled >> 2));
    if (rd8(c, c.ebp + Field::scan_range) < distance) {
      // XOR with 0x7F equals 127 minus the accuracy for values up to 127. A raised accuracy of 50
      // gives 77 >> 3 = 9, about half the radius of the other branch; `blind_mode` cuts it further
      // to 2.
      c.edi = static_cast<u8>(effective_accuracy(c) ^ 0x7F) >> 3;
      if (rd8(c, c.ebp + ObjectRecord::mode) == blind_mode) c.edi >>= 2;
    }
    c.ebx = pop32(c);
    c.eax = pop32(c);
    recomp::service_check(c);
  }
  // The doubling comes last, so it applies to the radius of either branch; a radius of 0 stays 0.
  if (rd8(c, c.ebp + Field::doubled_scatter) != 0) recomp::set_di(c, recomp::di(c) << 1);
  GUEST_CALL(c, L::scatter_aim_point, return_point(self, 2));
  // CX and DX now hold the scattered point. They are saved because the direction calls come before
  // the point is stored.
  push32(c, c.ecx);
  push32(c, c.edx);
  GUEST_CALL(c, L::direction_from_delta, return_point(self, 3));
  wr8(c, c.ebp + object_direction, recomp::al(c));
  GUEST_CALL(c, L::test_object_direction, return_point(self, 4));
  c.edx = pop32(c);
  c.ecx = pop32(c);
  wr16(c, c.ebp + Field::aim_x, recomp::cx(c));
  wr16(c, c.ebp + Field::aim_y, recomp::dx(c));
  // A provisional mark: `run_object_order` overwrites it with its own shot word as soon as this
  // routine returns.
  wr16(c, c.ebp + Field::shot_word, aim_point_only);
  recomp::guest_return(c);
}

// Expects the object in EBP and the target's index in DH. The routine can end early at three
// places, and each leaves more done than the one before: nothing, then the list entry and the
// turn, then also the move towards the target.
template <class L>
void run_object_order(CpuState& c) {
  constexpr recomp::Routine self = L::run_object_order;
  recomp::function_entry(c, self);
  const u8 target_index = recomp::dh(c);
  const u32 target = object_record<L>(target_index);
  if ((rd8(c, group_record<L>(rd8(c, target + ObjectRecord::group_index)) + GroupRecord::flags) & group_not_engaged) != 0)
    return recomp::guest_return(c);
  const u32 o = c.ebp;
  c.ebx = get(c, L::current_group_record);
  // A link of 255 marks the object that acts for its whole group. Any other object drops its own
  // action sequence and target tag here, so that an older order does not linger.
  const bool stands_for_group = rd8(c, o + ObjectRecord::group_link) == 255;
  if (!stands_for_group) {
    wr8(c, o + ObjectRecord::action_sequence, 0);
    wr16(c, o + TargetNaming::tag, 0);
  }
  // At this point the group takes the target only if it has none; the unconditional write comes
  // later, once the range test has passed.
  if (rd8(c, c.ebx + GroupRecord::target_object) == 255 && stands_for_group) {
    wr8(c, c.ebx + GroupRecord::target_object, target_index);
    wr8(c, c.ebx + GroupField::engaged_copy, target_index);
  }
  GUEST_CALL(c, L::add_unit_to_id_list, return_point(self, 1));
  GUEST_CALL(c, L::turn_to_target_object, return_point(self, 2));
  const u8 flags98 = rd8(c, c.ebp + ObjectRecord::flags98);
  // Both bits must agree: 0x10 goes on, while 0x30 and 0x00 stop. The object has already turned to
  // its target by then.
  if ((flags98 & no_order_step) != 0 || (flags98 & order_step_allowed) == 0) return recomp::guest_return(c);
  c.esi = object_record<L>(recomp::dh(c));
  GUEST_CALL(c, L::check_target_in_range, return_point(self, 3));
  if (c.cf) return recomp::guest_return(c);

  // These counters last only if the state chosen below is the plain fighting state, since the
  // other choices set their own. An object that was already fighting restarts at frame 3 with step
  // count 1 instead of frame 0 with 3.
  wr16(c, c.ebp + ObjectRecord::frame_counter, 0);
  wr8(c, c.ebp + ObjectRecord::step_counter, 3);
  if (rd8(c, c.ebp + ObjectRecord::state) == fighting_state) {
    wr8(c, c.ebp + ObjectRecord::frame_counter, first_fight_frames);
    wr8(c, c.ebp + ObjectRecord::step_counter, 1);
  }
  GUEST_CALL(c, L::engage_enemy_object, return_point(self, 4));
  push32(c, c.esi);
  push32(c, c.ebp);
  // The second engagement runs with the roles reversed, so `object_pass_index` must name the
  // target while EBP holds its record. The old index is kept on the stack and put back afterwards;
  // the group update below still needs it.
  recomp::set_al(c, get(c, L::object_pass_index));
  push32(c, c.eax);
  put(c, L::object_pass_index, recomp::dh(c));
  std::swap(c.esi, c.ebp);
  GUEST_CALL(c, L::engage_enemy_object, return_point(self, 5));
  c.eax = pop32(c);
  put(c, L::object_pass_index, recomp::al(c));
  c.ebp = pop32(c);
  c.esi = pop32(c);

  auto set_state = [&c](u8 state, u8 steps) {
    wr8(c, c.ebp + ObjectRecord::state, state);
    wr8(c, c.ebp + ObjectRecord::frame_counter, 0);
    wr8(c, c.ebp + ObjectRecord::step_counter, steps);
  };
  const u8 mode = rd8(c, c.ebp + ObjectRecord::mode);
  // `blind_mode` is decided first and excludes all the rest. Otherwise later choices override
  // earlier ones: an object in mode 3 ends in state 19 even if its fire rate had just given it
  // state 57.
  if (mode == blind_mode) {
    set_state(65, 1);
  } else {
    wr8(c, c.ebp + ObjectRecord::state, fighting_state);
    // The rate is compared as a signed byte: 92 to 127 choose rapid fire, while a byte of 128 or
    // more counts as negative and keeps the plain fighting state.
    if (static_cast<i8>(rd8(c, c.ebp + Field::fire_rate)) >= rapid_fire_rate) set_state(rapid_fire_state, 1);
    if (mode == 3) {
      set_state(19, get(c, L::state19_step_value));
    } else if (mode == 16) {
      wr8(c, c.ebp + ObjectRecord::state, 71);
      wr16(c, c.ebp + ObjectRecord::frame_counter, 0);
      wr8(c, c.ebp + ObjectRecord::step_counter, 1);
    } else if (rd8(c, c.ebp + ObjectRecord::group_value) != 0) {
      const u8 target_mode = rd8(c, c.esi + ObjectRecord::mode);
      if (target_mode == 1 || target_mode == 2 || get(c, L::state49_any_target_flag) != 0) set_state(49, 5);
    }
  }

  // EBX is loaded again because the calls in between may have used it.
  c.ebx = get(c, L::current_group_record);
  wr8(c, c.ebx + GroupRecord::target_object, recomp::dh(c));
  wr8(c, c.ebx + GroupField::engaged_copy, recomp::dh(c));
  wr8(c, c.ebx + GroupRecord::countdown, group_timer);
  // DH still holds the target's index, which the shot word needs after the next calls; each branch
  // below pops EDX exactly once.
  push32(c, c.edx);
  GUEST_CALL(c, L::set_group_timer_75, return_point(self, 6));
  // EBX is now the target's group. If that group has no target yet it takes this object as its
  // own, whereas a group that is already engaged only has its countdown renewed.
  if (!c.cf && rd8(c, c.ebx + GroupRecord::target_object) == 255) {
    wr8(c, c.ebx + GroupField::attacker_value, rd8(c, c.esi + Field::value119));
    wr8(c, c.ebx + GroupRecord::target_object, get(c, L::object_pass_index));
    wr8(c, c.ebx + GroupField::engaged_copy, get(c, L::object_pass_index));
    wr8(c, c.ebx + GroupRecord::countdown, group_timer);
  }
  GUEST_CALL(c, L::random_pick_with_mask, return_point(self, 7));
  if (c.cf) {
    GUEST_CALL(c, L::compute_direction_to_object, return_point(self, 8));
    c.edx = pop32(c);
    // A scattered shot stores the negated index: object 7 gives 0xFFF9. This and the straight form
    // 0x5507 both still carry the index.
    recomp::set_dx(c, static_cast<u16>(-static_cast<u16>(recomp::dh(c))));
  } else {
    c.edx = pop32(c);
    recomp::set_dl(c, recomp::dh(c));
    recomp::set_dh(c, straight_shot >> 8);
  }
  wr16(c, c.ebp + Field::shot_word, recomp::dx(c));
  // This tests bit 7 alone, so it covers the 255 checked at the start and every other link from
  // 128 up.
  if ((rd8(c, c.ebp + ObjectRecord::group_link) & 0x80) != 0) {
    const u32 flags = get(c, L::current_group_record) + GroupRecord::flags;
    wr8(c, flags, rd8(c, flags) & ~group_moving_flag);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(turn_to_target_object)
KOLV_FOR_BOTH_RELEASES(check_target_in_range)
KOLV_FOR_BOTH_RELEASES(set_group_timer_75)
KOLV_FOR_BOTH_RELEASES(compute_direction_to_object)
KOLV_FOR_BOTH_RELEASES(run_object_order)

}  // namespace kolv
