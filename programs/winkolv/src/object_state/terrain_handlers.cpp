// The handlers of the special terrain values 100-127, which the tile update
// runs through its table of code addresses: bonus pick-up, the sides' home
// tiles, structure entry and claim from a structure's cells, the long-stay
// counter, and (Windows release) pushing objects back from other sides'
// tiles. A handler is entered with EAX = the value, ESI = the value - 100,
// EBX = the object's layer-2 cell and EBP = the object, and returns AL = 0
// with the zero flag set and the carry clear unless said otherwise.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_geometry/map_item_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::pop32;
using recomp::push32;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr8;

namespace {

inline constexpr u32 SPECIAL_TILE_COUNTER = 140;  // u16
inline constexpr u32 ITEM_RESTORE_CODE = 20;
inline constexpr u32 STRUCTURE_SIDE = 5;
inline constexpr u32 STRUCTURE_WORK = 34;  // u32
inline constexpr u32 QUEUED_FROM = 8;      // two u16 words of the queued record
inline constexpr u32 QUEUED_TO = 10;
inline constexpr u32 second_layer = 0x4000;
inline constexpr u32 entry_cell_offset = 129;  // one row down, one column right
inline constexpr u8 updated_flag = 0x04;      // `flags103`
inline constexpr u8 can_be_picked = 0x80;     // the item's flags
inline constexpr u8 bonus_cap = 127;
inline constexpr u16 large_bonus = 20;
inline constexpr u16 small_bonus = 10;
inline constexpr i16 long_stay = 200;
inline constexpr i16 home_push = 150;
inline constexpr i32 gate_push = 32;
inline constexpr u16 push_back_image = 2758;
inline constexpr u16 push_back_mode = 3;

template <class L>
constexpr u32 spare_record() {
  return L::object_table + OBJECT_COUNT * OBJECT_RECORD_SIZE;
}

// The common exit of the handlers: AL = 0 with the flags of XOR AL, AL
// (zero flag set, carry, sign and overflow clear).
void handled(CpuState& c) {
  recomp::set_al(c, 0);
  recomp::set_logic_flags(c, 0, 1);
  recomp::guest_return(c);
}

void mark_updated(CpuState& c) {
  wr8(c, c.ebp + ObjectRecord::flags103, rd8(c, c.ebp + ObjectRecord::flags103) | updated_flag);
}

// |a - b| as the 16-bit signed difference that the reach test compares.
i16 distance(u16 a, u16 b) {
  const i16 d = static_cast<i16>(a - b);
  return d < 0 ? static_cast<i16>(-d) : d;
}

// The tile side of a home tile's value: 100, 111 and 112 are sides 0, 2 and
// 3; every other value is side 1.
u8 home_side(u8 value) {
  return value == 100 ? 0 : value == 111 ? 2 : value == 112 ? 3 : 1;
}

template <class L>
constexpr recomp::Routine side_state_routine(u8 side) {
  return side == 0 ? L::update_side_state_1
         : side == 1 ? L::update_side_state_2
         : side == 2 ? L::update_side_state_3
                     : L::update_side_state_4;
}

}  // namespace

template <class L>
void pick_up_bonus_item(CpuState& c) {
  constexpr recomp::Routine self = L::pick_up_bonus_item;
  recomp::function_entry(c, self);
  mark_updated(c);
  const u32 o = c.ebp;
  if (o == spare_record<L>()) return handled(c);
  u16 px = rd16(c, o + ObjectRecord::x);
  u16 py = rd16(c, o + ObjectRecord::y);
  i16 reach = 16;
  if (rd8(c, o + ObjectRecord::mode) == 1) {
    px -= 8;
    py -= 8;
    reach = 24;
  }
  for (u32 item = L::map_item_records; item < L::map_item_records + MAP_ITEM_COUNT * MAP_ITEM_RECORD_SIZE;
       item += MAP_ITEM_RECORD_SIZE) {
    const u16 x = rd16(c, item + MapItem::x);
    const u32 descriptor = rd32(c, item + MapItem::descriptor);
    const bool bonus = descriptor == L::bonus_item_descriptor_large || descriptor == L::bonus_item_descriptor_small;
    if (static_cast<i16>(x) < 0 || (rd8(c, item + MapItem::flags) & can_be_picked) == 0 ||
        distance(px, x) >= reach || distance(py, rd16(c, item + MapItem::y)) >= reach || !bonus) {
      recomp::service_check(c);
      continue;
    }
    const u8 mode = rd8(c, o + ObjectRecord::mode);
    if (mode != 16 && mode != 15 && mode != 0) return handled(c);
    GUEST_CALL(c, L::sum_group_member_values, return_point(self, 1));
    if (c.eax != 0) return handled(c);
    c.edi = descriptor;
    GUEST_CALL(c, L::share_bonus_among_group, return_point(self, 2));
    recomp::set_ax(c, x);
    recomp::set_bx(c, rd16(c, item + MapItem::y));
    GUEST_CALL(c, L::map_point_to_cell, return_point(self, 3));
    wr8(c, c.esi + second_layer, rd8(c, item + ITEM_RESTORE_CODE));
    wr16(c, item + MapItem::x, free_map_item);
    return handled(c);
  }
  handled(c);
}

template <class L>
void share_bonus_among_group(CpuState& c) {
  constexpr recomp::Routine self = L::share_bonus_among_group;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 group = group_record<L>(rd8(c, c.ebp + ObjectRecord::group_index));
  const u8 count = rd8(c, group + GroupRecord::member_count);
  if (count != 0) {
    recomp::set_ax(c, c.edi == L::bonus_item_descriptor_large ? large_bonus : small_bonus);
    recomp::divide_u8(c, count);
    const u8 share = recomp::al(c);
    u8 remainder = recomp::ah(c);
    for (u32 slot = group + GroupRecord::first_member; slot < group + GroupRecord::first_member + 21; ++slot) {
      const u8 member = rd8(c, slot);
      if (member != empty_member) {
        const u32 points = object_record<L>(member) + ObjectRecord::group_value;
        u8 total = static_cast<u8>(rd8(c, points) + share + remainder);
        if ((total & 0x80) != 0) total = bonus_cap;
        wr8(c, points, total);
      }
      remainder = 0;
      recomp::service_check(c);
    }
  }
  GUEST_CALL(c, L::announce_bonus_pickup, return_point(self, 1));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void enter_side_home_tile(CpuState& c) {
  constexpr recomp::Routine self = L::enter_side_home_tile;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (o == spare_record<L>()) return handled(c);
  const u8 k = home_side(recomp::al(c));
  const u8 s = rd8(c, o + ObjectRecord::side_flags) & side_mask;
  bool refused = rd8(c, L::side_state + k) == 0 || s == k;
  if constexpr (L::is_dos) {
    if (refused) return handled(c);
  } else {
    if (!refused && get(c, L::link_play_active) != 0) refused = rd8(c, L::alliance_table + 4u * k + s) == s;
    if (refused) {
      recomp::set_bx(c, static_cast<u16>((k & 1) == 0 ? -home_push : home_push));
      GUEST_CALL(c, L::push_object_back, return_point(self, 1));
      return handled(c);
    }
  }
  c.eax = s;
  GUEST_CALL(c, side_state_routine<L>(k), return_point(self, 2));
  handled(c);
}

template <class L>
void enter_structure_corner_tile(CpuState& c) {
  constexpr recomp::Routine self = L::enter_structure_corner_tile;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (o == spare_record<L>()) return handled(c);
  u32 queued = rd32(c, o + ObjectRecord::queued_record);
  if constexpr (!L::is_dos) {
    if (queued == 0 || queued == 0xFFFFFFFFu) queued = L::default_queued_record;
  }
  if (rd16(c, queued + QUEUED_FROM) == rd16(c, queued + QUEUED_TO)) return handled(c);
  if (rd8(c, o + ObjectRecord::mode) != 1) return handled(c);
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
  recomp::set_bx(c, rd16(c, o + ObjectRecord::y));
  GUEST_CALL(c, L::is_type_zero_structure_at_point, return_point(self, 1));
  if (!c.cf) {
    recomp::pop_all_registers(c);
    c.eax = 0;
    return handled(c);
  }
  const bool at_work = rd32(c, get(c, L::found_record) + STRUCTURE_WORK) != 0;
  recomp::pop_all_registers(c);
  if (!at_work) GUEST_CALL(c, L::enter_structure_at_object_cell, return_point(self, 2));
  handled(c);
}

// The corner-tile handler's way out where no structure was found, XOR EAX,
// EAX and the return, entered on its own: EAX = 0 with the XOR's flags (zero
// set, carry clear), every other register kept.
void corner_tile_zero_return(CpuState& c) {
  recomp::function_entry(c, Win::corner_tile_zero_return);
  c.eax = 0;
  recomp::set_logic_flags(c, 0, 4);
  recomp::guest_return(c);
}

template <class L>
void terrain_handler_none(CpuState& c) {
  recomp::function_entry(c, L::terrain_handler_none);
  handled(c);
}

template <class L>
void terrain_handler_none_2(CpuState& c) {
  recomp::function_entry(c, L::terrain_handler_none_2);
  handled(c);
}

template <class L>
void terrain_handler_none_3(CpuState& c) {
  recomp::function_entry(c, L::terrain_handler_none_3);
  handled(c);
}

// The DOS release's handler claims the structure whose entry cell the object
// stands on, then halts a group's leader and moves it 64 pixels down; the
// Windows release enters only at the leader test.
template <class L>
void claim_structure_entry_tile(CpuState& c) {
  constexpr recomp::Routine self = L::claim_structure_entry_tile;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if constexpr (L::is_dos) {
    if (o == spare_record<L>()) return handled(c);
    put(c, L::placement_scratch, entry_cell_offset);
    GUEST_CALL(c, L::find_structure_at_object_cell, return_point(self, 1));
    if (!c.cf) return handled(c);
    wr8(c, c.esi + STRUCTURE_SIDE, rd8(c, o + ObjectRecord::side_flags) & side_mask);
  }
  if ((rd8(c, o + ObjectRecord::group_link) & 0x80) != 0) {
    recomp::push_all_registers(c);
    c.eax = get(c, L::current_group_record);
    GUEST_CALL(c, L::halt_object_in_place, return_point(self, 2));
    recomp::set_ax(c, rd16(c, o + ObjectRecord::x));
    recomp::set_bx(c, rd16(c, o + ObjectRecord::y) + 64u);
    GUEST_CALL(c, L::start_move_to_point, return_point(self, 3));
    recomp::pop_all_registers(c);
  }
  handled(c);
}

template <class L>
void test_structure_entry_tile(CpuState& c) {
  constexpr recomp::Routine self = L::test_structure_entry_tile;
  recomp::function_entry(c, self);
  if (c.ebp == spare_record<L>()) return handled(c);
  put(c, L::placement_scratch, entry_cell_offset);
  GUEST_CALL(c, L::find_structure_at_object_cell, return_point(self, 1));
  if (c.cf) GUEST_CALL(c, L::structure_entry_stub, return_point(self, 2));
  handled(c);
}

template <class L>
void count_long_stay_tile(CpuState& c) {
  constexpr recomp::Routine self = L::count_long_stay_tile;
  recomp::function_entry(c, self);
  mark_updated(c);
  const u32 counter = c.ebp + SPECIAL_TILE_COUNTER;
  wr16(c, counter, rd16(c, counter) + 1u);
  if (static_cast<i16>(rd16(c, counter)) <= long_stay) return handled(c);
  put(c, L::orders_from_tile, 1);
  push32(c, c.edi);
  c.edi = c.ebp;
  GUEST_CALL(c, L::step_object_orders, return_point(self, 1));
  c.edi = pop32(c);
  put(c, L::orders_from_tile, 0);
  handled(c);
}

template <class L>
void set_tile_handled_flag(CpuState& c) {
  recomp::function_entry(c, L::set_tile_handled_flag);
  mark_updated(c);
  put(c, L::orders_from_tile, 0);
  handled(c);
}

// Changes nothing, not even the flags.
template <class L>
void structure_entry_stub(CpuState& c) {
  recomp::function_entry(c, L::structure_entry_stub);
  recomp::guest_return(c);
}

// Orders the object (Windows release) to the point BX pixels below it.
void push_object_back(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::push_object_back;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  if (rd8(c, o + ObjectRecord::mode) == 2) return recomp::guest_return(c);
  put(c, L::order_object, o);
  wr16(c, L::order_point, rd16(c, o + ObjectRecord::x));
  wr16(c, L::order_point + 2, rd16(c, o + ObjectRecord::y) + recomp::bx(c));
  wr16(c, L::order_point + 4, push_back_mode);
  put(c, L::order_code, 1);
  push32(c, c.eax);
  c.eax = push_back_image;
  GUEST_CALL(c, L::set_group_sprite, return_point(self, 1));
  c.eax = pop32(c);
  put(c, L::local_order_flag, 1);
  recomp::push_all_registers(c);
  GUEST_CALL(c, L::submit_order, return_point(self, 2));
  recomp::pop_all_registers(c);
  put(c, L::local_order_flag, 0);
  recomp::guest_return(c);
}

namespace {

// A side gate of the Windows release: the gate test of side `k` with the
// push of `offset` pixels; returns AL = k.
void side_gate(CpuState& c, recomp::Routine self, u32 k, i32 offset) {
  recomp::function_entry(c, self);
  push32(c, c.ebx);
  c.eax = k;
  c.ebx = static_cast<u32>(offset);
  GUEST_CALL(c, Win::submit_side_marker_order, return_point(self, 1));
  c.ebx = pop32(c);
  recomp::guest_return(c);
}

}  // namespace

void side_gate_handler_0(CpuState& c) {
  side_gate(c, Win::side_gate_handler_0, 0, -gate_push);
}

void side_gate_handler_1(CpuState& c) {
  side_gate(c, Win::side_gate_handler_1, 1, gate_push);
}

void side_gate_handler_3(CpuState& c) {
  side_gate(c, Win::side_gate_handler_3, 3, gate_push);
}

KOLV_FOR_BOTH_RELEASES(pick_up_bonus_item)
KOLV_FOR_BOTH_RELEASES(share_bonus_among_group)
KOLV_FOR_BOTH_RELEASES(enter_side_home_tile)
KOLV_FOR_BOTH_RELEASES(enter_structure_corner_tile)
KOLV_FOR_BOTH_RELEASES(terrain_handler_none)
KOLV_FOR_BOTH_RELEASES(terrain_handler_none_2)
KOLV_FOR_BOTH_RELEASES(terrain_handler_none_3)
KOLV_FOR_BOTH_RELEASES(claim_structure_entry_tile)
KOLV_FOR_BOTH_RELEASES(test_structure_entry_tile)
KOLV_FOR_BOTH_RELEASES(count_long_stay_tile)
KOLV_FOR_BOTH_RELEASES(set_tile_handled_flag)
KOLV_FOR_BOTH_RELEASES(structure_entry_stub)

}  // namespace kolv
