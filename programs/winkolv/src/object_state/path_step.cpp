// The fallback move of an object with nothing else to do: on along its own
// path, or, for a group member, to its place in the group: a formation
// place around the group's first member turned by the group's heading, or
// the group's gathering point.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr8;

namespace {

inline constexpr u32 LINE_STEPS_LEFT = 72;  // s16
inline constexpr u8 path_step_off = 0x40;   // `side_flags`
inline constexpr u8 holds_map_item = 0x08;  // `side_flags`
inline constexpr u8 in_place = 0x80;        // `side_flags`
inline constexpr u8 gathering = 0x10;       // `flags135`
inline constexpr u8 not_a_member = 0x80;    // `group_link`
inline constexpr u8 keeps_formation = 0x01;  // the group's byte +9
inline constexpr u8 walking_to_place = 7;
inline constexpr i16 arrived_steps = 5;

namespace Group {
inline constexpr u32 formation = 8;
inline constexpr u32 heading = 10;  // u16 byte offset in the rotation table
inline constexpr u32 gather_x = 50;
inline constexpr u32 gather_y = 56;
inline constexpr u32 members_hold = 63;
}  // namespace Group
// From a heading's first rotation factor to its second.
inline constexpr u32 second_factor = 256;

// IMUL word: DX:AX = AX * the s16 at `factor`.
void multiply_by_factor(CpuState& c, i16 value, u32 factor) {
  const i32 product = i32{value} * static_cast<i16>(rd16(c, factor));
  recomp::set_ax(c, static_cast<u32>(product));
  recomp::set_dx(c, static_cast<u32>(product) >> 16);
}

}  // namespace

template <class L>
void point_at_least_32_away(CpuState& c) {
  recomp::function_entry(c, L::point_at_least_32_away);
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ecx);
  recomp::push32(c, c.edx);
  const i32 dx = static_cast<i16>(recomp::ax(c) - rd16(c, c.ebp + ObjectRecord::x));
  const i32 dy = static_cast<i16>(recomp::bx(c) - rd16(c, c.ebp + ObjectRecord::y));
  c.edx = static_cast<u32>(dx * dx + dy * dy);
  recomp::set_add_flags(c, c.edx, static_cast<u32>(-1024), 4);
  c.edx = recomp::pop32(c);
  c.ecx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  recomp::guest_return(c);
}

template <class L>
void compute_group_place(CpuState& c) {
  constexpr recomp::Routine self = L::compute_group_place;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const auto no_place = [&c] {
    c.eax &= 0xFFFF0000;
    c.ebx &= 0xFFFF0000;
    c.cf = true;
    recomp::guest_return(c);
  };
  if ((rd8(c, o + ObjectRecord::side_flags) & holds_map_item) != 0) return no_place();
  recomp::set_cl(c, rd8(c, o + ObjectRecord::group_link));
  if (recomp::cl(c) == 0 || (recomp::cl(c) & not_a_member) != 0) return no_place();
  recomp::set_cl(c, recomp::cl(c) - 1);
  c.ebx = get(c, L::current_group_record);
  c.edx = rd32(c, L::formation_list_table + ((rd8(c, c.ebx + Group::formation) + 1) & 0xFF) * 4);

  if (get(c, L::formation_by_path_flag) == 0) {
    if ((rd8(c, o + ObjectRecord::flags135) & gathering) != 0) {
      recomp::push32(c, c.esi);
      c.esi = get(c, L::current_group_record);
      c.eax = rd16(c, c.esi + Group::gather_x);
      c.ebx = rd16(c, c.esi + Group::gather_y);
      if (rd16(c, o + ObjectRecord::x) != c.eax || rd16(c, o + ObjectRecord::y) != c.ebx) {
        c.esi = recomp::pop32(c);
        c.cf = false;
        return recomp::guest_return(c);
      }
      // On the gathering point: the member takes the map item there, or,
      // refused, the whole group is stepped.
      recomp::push_all_registers(c);
      GUEST_CALL(c, L::enter_map_item_state, return_point(self, 1));
      if (c.cf) {
        GUEST_CALL(c, L::for_each_group_member_object, return_point(self, 2));
        GUEST_CALL(c, L::step_object_if_grouped, return_point(self, 3));
      }
      recomp::pop_all_registers(c);
      c.esi = recomp::pop32(c);
      c.cf = true;
      return recomp::guest_return(c);
    }
    if ((rd8(c, c.ebx + GroupRecord::flags) & keeps_formation) == 0) return no_place();
  }

  // The formation place: the member's offset (dx, dy) turned by the
  // heading's factors A and B (scaled by 1024), each product floored.
  c.edi = rd16(c, c.ebx + Group::heading) + get(c, L::rotation_table_ptr);
  recomp::push32(c, c.ebx);
  c.esi = c.edx + recomp::cl(c) * 2u;
  const auto dx = [&c] { return static_cast<i16>(static_cast<i8>(rd8(c, c.esi))); };
  const auto dy = [&c] { return static_cast<i16>(static_cast<i8>(rd8(c, c.esi + 1))); };
  multiply_by_factor(c, dx(), c.edi + second_factor);
  GUEST_CALL(c, L::shift_product_right_10, return_point(self, 4));
  recomp::set_cx(c, recomp::ax(c));
  multiply_by_factor(c, dy(), c.edi);
  GUEST_CALL(c, L::shift_product_right_10, return_point(self, 5));
  recomp::set_cx(c, recomp::cx(c) + recomp::ax(c));  // P
  multiply_by_factor(c, dx(), c.edi);
  GUEST_CALL(c, L::shift_product_right_10, return_point(self, 6));
  recomp::set_bx(c, recomp::ax(c));
  multiply_by_factor(c, dy(), c.edi + second_factor);
  GUEST_CALL(c, L::shift_product_right_10, return_point(self, 7));
  recomp::set_di(c, recomp::ax(c) - recomp::bx(c));  // Q
  c.ebx = recomp::pop32(c);
  recomp::set_ax(c, rd8(c, c.ebx + GroupRecord::first_member) * OBJECT_RECORD_SIZE);
  const u32 first = L::object_table + recomp::ax(c);
  recomp::set_ax(c, rd16(c, first + ObjectRecord::x) + recomp::cx(c));
  recomp::set_bx(c, rd16(c, first + ObjectRecord::y) + recomp::di(c));
  c.cf = false;
  recomp::guest_return(c);
}

template <class L>
void follow_path_step(CpuState& c) {
  constexpr recomp::Routine self = L::follow_path_step;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if ((rd8(c, o + ObjectRecord::side_flags) & path_step_off) != 0) return recomp::guest_return(c);
  GUEST_CALL(c, L::advance_path_waypoint, return_point(self, 1));
  if (recomp::al(c) != 0) {
    GUEST_CALL(c, L::start_object_path, return_point(self, 2));
    return recomp::guest_return(c);
  }
  c.ebx = get(c, L::current_group_record);
  if (rd8(c, c.ebx + Group::members_hold) != 0) return recomp::guest_return(c);
  recomp::push32(c, c.ebx);
  GUEST_CALL(c, L::set_object_substate_4, return_point(self, 3));
  c.ebx = recomp::pop32(c);
  if ((rd8(c, c.ebx + GroupRecord::flags) & keeps_formation) == 0)
    GUEST_CALL(c, L::clear_object_substate_unless_flag, return_point(self, 4));
  GUEST_CALL(c, L::compute_group_place, return_point(self, 5));
  if (c.cf) return recomp::guest_return(c);
  if (get(c, L::formation_by_path_flag) == 0) {
    GUEST_CALL(c, L::point_at_least_32_away, return_point(self, 6));
    if (!c.cf) {
      GUEST_CALL(c, L::start_move_to_point, return_point(self, 7));
      wr8(c, o + ObjectRecord::state, walking_to_place);
      if (c.cf || static_cast<i16>(rd16(c, o + LINE_STEPS_LEFT)) <= arrived_steps)
        wr8(c, o + ObjectRecord::side_flags, rd8(c, o + ObjectRecord::side_flags) | in_place);
      return recomp::guest_return(c);
    }
  }
  // Far from the place, or formation places always by path: a one-point
  // path to it.
  GUEST_CALL(c, L::replace_object_path_with_point, return_point(self, 8));
  GUEST_CALL(c, L::start_object_path, return_point(self, 9));
  GUEST_CALL(c, L::set_object_substate_4, return_point(self, 10));
  wr8(c, o + ObjectRecord::side_flags, rd8(c, o + ObjectRecord::side_flags) & ~in_place);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(point_at_least_32_away)
KOLV_FOR_BOTH_RELEASES(compute_group_place)
KOLV_FOR_BOTH_RELEASES(follow_path_step)

}  // namespace kolv
