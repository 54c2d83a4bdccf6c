// Spreading an order point over a group set: a unit of a set that is not the
// set's leading group goes to a free spot near the point, taken from a fixed
// table of 240 offsets, so that the groups of one order don't crowd onto one
// point.
#include "core_services/object_record.h"
#include "orders/group_details.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

constexpr u32 HOME_ZONE_SIZE = 160;
constexpr u8 AVOIDED_MAP_ITEM = 31;
constexpr u32 MAP_ITEM_DESCRIPTOR_SIZE = 25;

enum Site : u32 { zone_1 = 1, set_search = 5, structure = 6, spot = 7, clear = 8 };

// The first spot of a unit: mode-1 units start further out.
template <class L>
u32 start_spot(CpuState& c, u32 object) {
  return rd8(c, object + ObjectRecord::mode) == 1 ? 9 : 0;
}

}  // namespace

template <class L>
void spread_order_point(CpuState& c) {
  constexpr recomp::Routine self = L::spread_order_point;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u16 x = rd16(c, L::order_point);
  const u16 y = rd16(c, L::order_point + 2);
  const auto leave = [&c] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };

  // A point inside a home zone stays where it is: the first zone, or in a
  // linked game any of the four.
  bool in_zone = false;
  const auto test_zones = [&]() -> bool {
    const u32 zones = get(c, L::link_play_flag) != 0 ? 4 : 1;
    for (u32 k = 0; k < zones && !in_zone; ++k) {
      c.eax = rd16(c, L::side_home_points + 4 * k);
      c.ebx = rd16(c, L::side_home_points + 4 * k + 2);
      c.ecx = c.eax + HOME_ZONE_SIZE;
      c.edx = c.ebx + HOME_ZONE_SIZE;
      c.esi = x;
      c.edi = y;
      recomp::push_all_registers(c);
      GUEST_CALL_OR(c, L::point_in_rectangle, return_point(self, zone_1 + k), false);
      recomp::pop_all_registers(c);
      in_zone = c.cf;
    }
    return true;
  };
  // Only a unit of a set's other groups moves.
  bool in_other_group = false;
  const auto test_set = [&]() -> bool {
    recomp::set_al(c, rd8(c, c.ebp + ObjectRecord::group_index));
    GUEST_CALL_OR(c, L::find_group_detail_record, return_point(self, set_search), false);
    in_other_group = !c.cf && recomp::cl(c) != 0;
    return true;
  };
  if constexpr (L::is_dos) {
    if (!test_zones()) return;
    if (in_zone) return leave();
    if (!test_set()) return;
    if (!in_other_group) return leave();
  } else {
    if (!test_set()) return;
    if (!in_other_group) return leave();
    if (!test_zones()) return;
    if (in_zone) return leave();
  }

  push32(c, c.ebp);
  push32(c, c.ecx);
  put(c, L::saved_record_pointer, c.ebp);
  c.edi = L::order_spot_taken;
  c.ebp = ORDER_SPOT_ATTEMPTS;
  const u32 object = get(c, L::saved_record_pointer);
  const u32 first = start_spot<L>(c, object);
  c.ecx = first;
  // Windows: the first candidate keeps the unit's place relative to the
  // unit that received the order first.
  bool formation = !L::is_dos && rd16(c, L::formation_reference) != 0xFFFF;

  for (;;) {
    bool accepted = false;
    if (formation || rd8(c, c.edi + c.ecx) == 0) {
      if (formation) {
        formation = false;
        c.eax = static_cast<u16>(rd16(c, object + ObjectRecord::x) - rd16(c, L::formation_reference));
        c.ebx = static_cast<u16>(rd16(c, object + ObjectRecord::y) - rd16(c, L::formation_reference + 2));
        recomp::push_all_registers(c);  // frame A
        c.ebp = get(c, L::saved_record_pointer);
      } else {
        c.eax = rd16(c, L::order_spot_offsets + 4 * c.ecx);
        c.ebx = rd16(c, L::order_spot_offsets + 4 * c.ecx + 2);
        recomp::push_all_registers(c);  // frame A
        c.ebp = get(c, L::saved_record_pointer);
        if (rd8(c, c.ebp + ObjectRecord::mode) == 1) {
          recomp::set_ax(c, recomp::ax(c) * 2u);
          recomp::set_bx(c, recomp::bx(c) * 2u);
        }
      }
      put(c, L::order_spot_dx, c.eax);
      put(c, L::order_spot_dy, c.ebx);
      recomp::set_ax(c, x + recomp::ax(c));
      recomp::set_bx(c, y + recomp::bx(c));
      if ((recomp::ax(c) | recomp::bx(c)) & 0x8000) {
        recomp::pop_all_registers(c);
      } else {
        recomp::push_all_registers(c);  // frame B
        push32(c, c.ebp);
        push32(c, get(c, L::saved_record_pointer));
        bool on_free_structure = false;
        if (get(c, L::order_code) == 1) {
          GUEST_CALL(c, L::find_structure_at_point, return_point(self, structure));
          on_free_structure = c.cf && rd8(c, get(c, L::saved_record_pointer) + 4) == 0;
        }
        put(c, L::saved_record_pointer, pop32(c));
        c.ebp = pop32(c);
        recomp::pop_all_registers(c);  // frame B
        if (on_free_structure) {
          recomp::pop_all_registers(c);  // frame A
        } else {
          GUEST_CALL(c, L::check_order_spot, return_point(self, spot));
          const bool refused = c.cf;
          recomp::pop_all_registers(c);  // frame A
          accepted = !refused;
        }
      }
    }
    if (accepted) {
      wr8(c, c.edi + c.ecx, 1);
      c.ecx = pop32(c);
      c.ebp = pop32(c);
      wr16(c, L::order_point, x + get(c, L::order_spot_dx));
      wr16(c, L::order_point + 2, y + get(c, L::order_spot_dy));
      return leave();
    }
    recomp::set_cl(c, recomp::cl(c) + 1);
    if (recomp::cl(c) == ORDER_SPOT_COUNT) {
      GUEST_CALL(c, L::clear_order_spots, return_point(self, clear));
      c.ecx = first;
    }
    if (--c.ebp == 0) {
      c.ecx = pop32(c);
      c.ebp = pop32(c);
      return leave();
    }
    recomp::service_check(c);
  }
}

template <class L>
void clear_order_spots(CpuState& c) {
  recomp::function_entry(c, L::clear_order_spots);
  recomp::push_all_registers(c);
  c.edi = L::order_spot_taken;
  c.ecx = ORDER_SPOT_COUNT;
  recomp::set_al(c, 0);
  recomp::store_string(c, 1, 1);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void check_order_spot(CpuState& c) {
  constexpr recomp::Routine self = L::check_order_spot;
  recomp::function_entry(c, self);
  push32(c, c.eax);
  push32(c, c.ebx);
  const auto fail = [&c] {
    c.ebx = pop32(c);
    c.eax = pop32(c);
    c.cf = 1;
    recomp::guest_return(c);
  };
  const u16 width = get(c, L::map_pixel_width);
  const u16 height = get(c, L::map_pixel_height);
  if (recomp::ax(c) > width || recomp::bx(c) > height) return fail();
  c.eax -= 8;
  c.ebx -= 8;
  if (static_cast<i32>(c.eax) < 0 || static_cast<i32>(c.ebx) < 0) return fail();
  if (rd8(c, c.ebp + ObjectRecord::mode) == 1) {
    c.eax -= 8;
    c.ebx -= 7;
    if (static_cast<i32>(c.eax) < 0 || static_cast<i32>(c.ebx) < 0) return fail();
    if (recomp::ax(c) > width || recomp::bx(c) > height) return fail();
  } else {
    recomp::push_all_registers(c);
    put(c, L::map_item_size_flag, 1);
    recomp::set_ax(c, recomp::ax(c) + 8u);
    recomp::set_bx(c, recomp::bx(c) + 8u);
    GUEST_CALL(c, L::find_map_item_at_point_filtered, return_point(self, 1));
    if (c.cf) {
      // The descriptor's index, as an 8-bit division: a pointer outside the
      // table keeps the low bits of a quotient too wide.
      c.eax = c.edi - L::map_item_descriptors;
      recomp::divide_u8(c, MAP_ITEM_DESCRIPTOR_SIZE);
      if (recomp::al(c) == AVOIDED_MAP_ITEM) {
        recomp::pop_all_registers(c);
        return fail();
      }
    }
    recomp::pop_all_registers(c);
  }
  c.ebx = pop32(c);
  c.eax = pop32(c);
  GUEST_CALL(c, L::probe_around_object, return_point(self, 2));
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(spread_order_point)
KOLV_FOR_BOTH_RELEASES(clear_order_spots)
KOLV_FOR_BOTH_RELEASES(check_order_spot)

}  // namespace kolv
