// Sending the computer player's units onto the target point of a territory:
// the block test, the direct route with its marks, the route as a regular
// order, and the release of a group's reference before a direct move.
#include "ai_decisions/region_holding.h"

#include "core_services/object_record.h"

namespace kolv {
namespace {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

constexpr u8 computer_route_mark = 0x04;  // +135 bit 2
constexpr u8 no_path_flag = 0x40;         // +49 bit 6
constexpr u8 routing_refused = 0x04;      // +152 bit 2
constexpr u32 home_offset_x = 80;
constexpr u32 home_offset_y = 72;
constexpr u16 home_approach_rise = 120;

bool home_region(CpuState& c, u32 region) {
  return (rd8(c, region + Region::flags24) & region_home) != 0;
}

// EAX, EBX = the region's own target point: the target tile's pixel + 4.
void load_tile_point(CpuState& c, u32 region) {
  c.eax = u32{rd8(c, region + Region::target_tile_x)} * 16u + 4u;
  c.ebx = u32{rd8(c, region + Region::target_tile_y)} * 16u + 4u;
}

// EAX, EBX = side 1's point + (80, 72), added in 32 bits to the words.
template <class L>
void load_home_point(CpuState& c) {
  constexpr u32 side_one = L::special_tile_points + 4;
  c.eax = u32{rd16(c, side_one)} + home_offset_x;
  c.ebx = u32{rd16(c, side_one + 2)} + home_offset_y;
}

template <class L>
void load_target_point(CpuState& c, u32 region) {
  if (home_region(c, region)) return load_home_point<L>(c);
  load_tile_point(c, region);
}

// The order's tail from the store of its third word (or of x) on.
enum class OrderFrom { third_word, x };

template <class L>
void finish_target_order(CpuState& c, OrderFrom from) {
  constexpr recomp::Routine self = L::submit_region_target_order;
  if (from == OrderFrom::third_word) recomp::put(c, L::order_args_z, u16{1});
  recomp::put(c, L::order_args_x, static_cast<u16>(c.eax));
  recomp::put(c, L::order_args_y, static_cast<u16>(c.ebx));
  recomp::put(c, L::internal_order_flag, u8{1});
  GUEST_CALL(c, L::submit_order, recomp::return_point(self, 2));
  recomp::put(c, L::internal_order_flag, u8{0});
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void unit_order_blocked(CpuState& c) {
  constexpr recomp::Routine self = L::unit_order_blocked;
  recomp::function_entry(c, self);
  GUEST_CALL(c, L::check_two_conditions, recomp::return_point(self, 1));
  if (!c.cf) c.cf = (rd8(c, c.ebp + ObjectRecord::flags152) & routing_refused) != 0;
  recomp::guest_return(c);
}

template <class L>
void route_unit_to_region_target(CpuState& c) {
  constexpr recomp::Routine self = L::route_unit_to_region_target;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 region = c.esi;
  const bool home = home_region(c, region);
  if (!home) {
    GUEST_CALL(c, L::last_group_member, recomp::return_point(self, 1));
    if (!c.cf) c.ebp = c.eax;
  }
  GUEST_CALL(c, L::unit_order_blocked, recomp::return_point(self, 2));
  if (c.cf) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  load_target_point<L>(c, region);
  if ((rd8(c, c.ebp + ObjectRecord::side_flags) & no_path_flag) == 0) {
    for (const u32 r : {c.esi, c.eax, c.ebx}) push32(c, r);
    GUEST_CALL(c, L::set_object_path_point, recomp::return_point(self, 3));
    c.ebx = pop32(c);
    c.eax = pop32(c);
    c.esi = pop32(c);
    if (home) {
      recomp::set_bx(c, recomp::bx(c) - home_approach_rise);
      GUEST_CALL(c, L::push_object_path_point, recomp::return_point(self, 4));
    }
    GUEST_CALL(c, L::start_object_path, recomp::return_point(self, 5));
    if (rd8(c, c.ebp + ObjectRecord::group_link) != 255) {
      wr8(c, c.ebp + ObjectRecord::flags135, rd8(c, c.ebp + ObjectRecord::flags135) | computer_route_mark);
      recomp::pop_all_registers(c);
      return recomp::guest_return(c);
    }
  }
  GUEST_CALL(c, L::get_ai_unit_record, recomp::return_point(self, 6));
  if (!c.cf) {
    wr8(c, c.eax + AiGroupRecord::state, AiGroupState::occupying);
    wr32(c, c.eax + AiGroupRecord::post_region, rd32(c, c.eax + AiGroupRecord::region));
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void submit_region_target_order(CpuState& c) {
  constexpr recomp::Routine self = L::submit_region_target_order;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  load_tile_point(c, c.esi);
  if (home_region(c, c.esi)) {
    GUEST_CALL(c, L::route_unit_to_region_target, recomp::return_point(self, 1));
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  recomp::put(c, L::order_subject, c.ebp);
  recomp::put(c, L::order_code, u8{1});
  finish_target_order<L>(c, OrderFrom::third_word);
}

// Entered at the store of the order's third word: the rest of the order
// with the point in AX and BX, then the routine's restore of all registers.
void submit_region_target_order_from_third_word(CpuState& c) {
  recomp::function_entry(c, Win::submit_region_target_order_from_third_word);
  finish_target_order<Win>(c, OrderFrom::third_word);
}

// Entered at the store of the order point's x.
void submit_region_target_order_from_x(CpuState& c) {
  recomp::function_entry(c, Win::submit_region_target_order_from_x);
  finish_target_order<Win>(c, OrderFrom::x);
}

template <class L>
void ai_release_unit(CpuState& c) {
  constexpr recomp::Routine self = L::ai_release_unit;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::unit_order_blocked, recomp::return_point(self, 1));
  if (c.cf) {
    recomp::pop_all_registers(c);
    return recomp::guest_return(c);
  }
  load_target_point<L>(c, c.esi);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::group_record_of_unit, recomp::return_point(self, 2));
  GUEST_CALL(c, L::release_table16_refs, recomp::return_point(self, 3));
  recomp::pop_all_registers(c);
  GUEST_CALL(c, L::set_object_path_point, recomp::return_point(self, 4));
  GUEST_CALL(c, L::start_object_path, recomp::return_point(self, 5));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(unit_order_blocked)
KOLV_FOR_BOTH_RELEASES(route_unit_to_region_target)
KOLV_FOR_BOTH_RELEASES(submit_region_target_order)
KOLV_FOR_BOTH_RELEASES(ai_release_unit)

}  // namespace kolv
