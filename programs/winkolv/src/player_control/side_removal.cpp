// Once per frame the first side that is still in play but has no group with
// a live leader gets its state step; when its end is settled the side is
// taken out of play (its live objects stepped through their orders while the
// removal flag is up; the Windows copy first dissolves the side's friendly
// pairings) and, in a linked game, its regions go to another side or to
// nobody, with the structures that cannot stay released.
#include "player_control/side_removal.h"

#include "core_services/object_record.h"
#include "cpu/instructions.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

constexpr u32 SIDES = 4;
constexpr u32 REGIONS = 64;
constexpr u32 REGION_SIZE = 30;
constexpr u32 REGION_OWNER = 8;
constexpr u32 REGION_FLAGS = 24;
constexpr u8 NO_OWNER = 4;
constexpr u8 REGION_RELEASE_FLAGS = 0x0F;
constexpr u32 STRUCTURES = 35;
constexpr u32 STRUCTURE_SIZE = 80;
constexpr u32 STRUCTURE_TYPE = 4;
constexpr u32 STRUCTURE_ACTIVE = 28;
constexpr u32 STRUCTURE_REGION = 30;
constexpr u32 STRUCTURE_RELEASED = 69;
constexpr u8 FREE_STRUCTURE = 255;
constexpr u8 TYPE_2 = 2;
constexpr u8 NO_PAIR = 255;
constexpr u8 LIVE = 4;

// One side's turn: a side in play whose live group count is 0 gets its
// state step. True when it was stepped (the turn is over).
template <class L>
[[nodiscard]] bool side_turn(CpuState& c, u32 side, recomp::Routine step, u32 site, bool& unwound) {
  if (rd8(c, L::side_in_play + side) == 0 || rd8(c, L::live_group_counts + side) != 0) return false;
  unwound = !recomp::call_guest(c, step, return_point(L::check_sides_for_defeat, site));
  return true;
}

// Steps every live object of `side` through its orders, EAX, EBP and ECX
// kept around each call; false when a call came back elsewhere.
template <class L>
[[nodiscard]] bool step_side_objects(CpuState& c, recomp::Routine self, u8 side) {
  u8 flags = 0;
  u32 record = L::object_table;
  for (u32 i = 0; i < OBJECT_COUNT; ++i, record += OBJECT_RECORD_SIZE) {
    flags = rd8(c, record + ObjectRecord::side_flags);
    if ((flags & LIVE) != 0 && (flags & 3) == side) {
      recomp::push32(c, c.eax);
      recomp::push32(c, c.ebp);
      recomp::push32(c, c.ecx);
      c.ebp = record;
      GUEST_CALL_OR(c, L::step_object_orders_saving_registers, return_point(self, 1), false);
      c.ecx = recomp::pop32(c);
      c.ebp = recomp::pop32(c);
      c.eax = recomp::pop32(c);
    }
    recomp::service_check(c);
  }
  recomp::set_ah(c, flags);
  c.ecx = 0;
  c.ebp = record - OBJECT_RECORD_SIZE;
  return true;
}

}  // namespace

template <class L>
void check_sides_for_defeat(CpuState& c) {
  constexpr recomp::Routine self = L::check_sides_for_defeat;
  recomp::function_entry(c, self);
  if (get(c, L::game_end_flag) != 0) return recomp::guest_return(c);
  bool unwound = false;
  if (side_turn<L>(c, 0, L::update_side_state_1, 1, unwound) || side_turn<L>(c, 1, L::update_side_state_2, 2, unwound)) {
    if (!unwound) recomp::guest_return(c);
    return;
  }
  if (get(c, L::link_play_on) == 0) return recomp::guest_return(c);
  const int16_t players = static_cast<int16_t>(get(c, L::player_count_word));
  if (players <= 2) return recomp::guest_return(c);
  if (side_turn<L>(c, 2, L::update_side_state_3, 3, unwound)) {
    if (!unwound) recomp::guest_return(c);
    return;
  }
  if (players <= 3) return recomp::guest_return(c);
  if (side_turn<L>(c, 3, L::update_side_state_4, 4, unwound) && unwound) return;
  recomp::guest_return(c);
}

void remove_side(CpuState& c) {
  using L = Dos;
  constexpr recomp::Routine self = L::remove_side;
  recomp::function_entry(c, self);
  const u32 side = c.eax;
  if (rd8(c, L::side_in_play + side) == 0) {
    put(c, L::side_removal_flag, 0);
    return recomp::guest_return(c);
  }
  put(c, L::side_removal_flag, 1);
  wr8(c, L::side_in_play + side, 0);
  const u16 left = static_cast<u16>(get(c, L::sides_in_play_count) - 1);
  put(c, L::sides_in_play_count, left);
  if (left == 1) wr32(c, L::side_focus_marker, 0xFFFFFFFFu);
  if (!step_side_objects<L>(c, self, static_cast<u8>(side))) return;
  put(c, L::side_removal_flag, 0);
  recomp::guest_return(c);
}

namespace {

enum WinSite : u32 {
  win_step_objects = 1,
  win_pair_list,
  win_colours,
  win_marker_table,
};

// Dissolves every pairing: the list handler for each ordered pair of two
// different sides, then an empty table and fresh colour entries.
[[nodiscard]] bool dissolve_all_pairs(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::eliminate_side;
  for (u32 a = 0; a < SIDES; ++a)
    for (u32 b = 0; b < SIDES; ++b) {
      if (a == b) continue;
      c.eax = a;
      c.ecx = b;
      GUEST_CALL_OR(c, L::process_id_list, return_point(self, win_pair_list), false);
    }
  for (u32 i = 0; i < SIDES * SIDES; ++i) wr8(c, L::side_pair_table + i, NO_PAIR);
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::set_side_colour_entries, return_point(self, win_colours), false);
  recomp::pop_all_registers(c);
  return true;
}

// The table work of the elimination; false when a call came back elsewhere.
[[nodiscard]] bool dissolve_pairings(CpuState& c, u32 side) {
  using L = Win;
  constexpr recomp::Routine self = L::eliminate_side;
  const u16 left = get(c, L::sides_in_play_count);
  if (left == 1) {
    wr32(c, L::side_view_point_state, 0xFFFFFFFFu);
    return true;
  }
  if (left == 2) return dissolve_all_pairs(c);
  const u32 row = L::side_pair_table + SIDES * side;
  if (rd32(c, row) == 0xFFFFFFFFu) {
    GUEST_CALL_OR(c, L::clear_side_marker_table, return_point(self, win_marker_table), false);
    if (recomp::dh(c) == 3) return dissolve_all_pairs(c);
    return true;
  }
  for (u32 j = 0; j < SIDES; ++j) {
    const u8 friendly = rd8(c, row + j);
    // Only side numbers name table entries; anything else is left alone.
    if (friendly >= SIDES) continue;
    wr8(c, row + friendly, NO_PAIR);
    wr8(c, L::side_pair_table + SIDES * friendly + side, NO_PAIR);
    c.eax = side;
    c.ecx = friendly;
    GUEST_CALL_OR(c, L::process_id_list, return_point(self, win_pair_list), false);
  }
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::set_side_colour_entries, return_point(self, win_colours), false);
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

void eliminate_side(CpuState& c) {
  using L = Win;
  constexpr recomp::Routine self = L::eliminate_side;
  recomp::function_entry(c, self);
  const u32 side = c.eax;
  if (rd8(c, L::side_in_play + side) == 0) return recomp::guest_return(c);
  recomp::push_all_registers(c);
  put(c, L::eliminating_side, 1);
  wr8(c, L::side_in_play + side, 0);
  put(c, L::sides_in_play_count, static_cast<u16>(get(c, L::sides_in_play_count) - 1));
  if (!dissolve_pairings(c, side)) return;
  recomp::pop_all_registers(c);
  if (!step_side_objects<L>(c, self, static_cast<u8>(c.eax))) return;
  put(c, L::eliminating_side, 0);
  recomp::guest_return(c);
}

void clear_side_marker_table(CpuState& c) {
  using L = Win;
  recomp::function_entry(c, L::clear_side_marker_table);
  for (u32 i = 0; i <= SIDES; ++i) wr8(c, L::side_value_counts + i, 0);
  u8 value = 0;
  for (u32 i = 0; i < SIDES * SIDES; ++i) {
    value = static_cast<u8>(rd8(c, L::side_pair_table + i) + 1);
    wr8(c, L::side_value_counts + value, rd8(c, L::side_value_counts + value) + 1);
  }
  // DH counts the sides that occur; DL keeps the last value + 1.
  u8 sides = 0;
  for (u32 slot = 1; slot <= SIDES; ++slot)
    if (rd8(c, L::side_value_counts + slot) != 0) ++sides;
  recomp::set_dl(c, value);
  recomp::set_dh(c, sides);
  c.ecx = SIDES;
  c.edi = L::side_value_counts + 1;
  c.esi = L::side_pair_table;
  recomp::guest_return(c);
}

template <class L>
void transfer_side_regions(CpuState& c) {
  constexpr recomp::Routine self = L::transfer_side_regions;
  recomp::function_entry(c, self);
  const u8 old_owner = recomp::al(c);
  const u8 new_owner = recomp::bl(c);
  c.esi = L::region_table;
  for (u32 i = 0; i < REGIONS; ++i, c.esi += REGION_SIZE) {
    if (rd8(c, c.esi + REGION_OWNER) == old_owner) {
      wr8(c, c.esi + REGION_OWNER, new_owner);
      if (new_owner == NO_OWNER) {
        if ((rd8(c, c.esi + REGION_FLAGS) & REGION_RELEASE_FLAGS) != 0)
          GUEST_CALL(c, L::release_region_structures, return_point(self, 1));
      } else {
        GUEST_CALL(c, L::release_region_type2_structures, return_point(self, 2));
      }
    }
    recomp::service_check(c);
  }
  // ESI is one past the region table here.
  GUEST_CALL(c, L::ai_repeat_step, return_point(self, 3));
  GUEST_CALL(c, L::refresh_ai_unit_records, return_point(self, 4));
  GUEST_CALL(c, L::build_region_markers, return_point(self, 5));
  GUEST_CALL(c, L::trace_region_borders, return_point(self, 6));
  GUEST_CALL(c, L::reset_render_state, return_point(self, 7));
  recomp::guest_return(c);
}

namespace {

// remove_structure with EBP = the structure, every register kept around it.
template <class L>
[[nodiscard]] bool remove_structure_keeping(CpuState& c, recomp::Routine self, u32 structure) {
  recomp::push_all_registers(c);
  c.ebp = structure;
  GUEST_CALL_OR(c, L::remove_structure, return_point(self, 1), false);
  recomp::pop_all_registers(c);
  return true;
}

}  // namespace

template <class L>
void release_region_structures(CpuState& c) {
  constexpr recomp::Routine self = L::release_region_structures;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 region = c.esi;
  for (u32 i = 0; i < STRUCTURES; ++i) {
    const u32 s = L::structure_table + i * STRUCTURE_SIZE;
    const u8 type = rd8(c, s + STRUCTURE_TYPE);
    if (type != FREE_STRUCTURE) {
      put(c, L::structure_is_type2, type == TYPE_2 ? 1 : 0);
      if (rd32(c, s + STRUCTURE_REGION) == region) {
        if (rd16(c, s + STRUCTURE_ACTIVE) != 0) {
          c.ebp = s;
          if (!remove_structure_keeping<L>(c, self, s)) return;
          wr16(c, s + STRUCTURE_ACTIVE, 0);
          put(c, L::structure_is_type2, 0);
        }
        wr32(c, s + STRUCTURE_RELEASED, 0xFFFFFFFFu);
      }
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void release_region_type2_structures(CpuState& c) {
  constexpr recomp::Routine self = L::release_region_type2_structures;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 region = c.esi;
  for (u32 i = 0; i < STRUCTURES; ++i) {
    const u32 s = L::structure_table + i * STRUCTURE_SIZE;
    if (rd8(c, s + STRUCTURE_TYPE) == TYPE_2 && rd32(c, s + STRUCTURE_REGION) == region) {
      c.ebp = s;
      if (!remove_structure_keeping<L>(c, self, s)) return;
      wr16(c, s + STRUCTURE_ACTIVE, 0);
      wr32(c, s + STRUCTURE_RELEASED, 0xFFFFFFFFu);
    }
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(check_sides_for_defeat)
KOLV_FOR_BOTH_RELEASES(transfer_side_regions)
KOLV_FOR_BOTH_RELEASES(release_region_structures)
KOLV_FOR_BOTH_RELEASES(release_region_type2_structures)

}  // namespace kolv
