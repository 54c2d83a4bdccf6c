// The action sequence: whether an object's action has ended (its point
// reached, its target gone) and whether the object takes over its group's
// action, with the target checks of both.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

// The forms of a target reference's first word.
inline constexpr u16 target_tag_group = 0xFB2E;   // -1234: W1 = the group's offset in its table
inline constexpr u16 target_tag_object = 0xEF1F;  // -4321: W1 = the object's offset in its table

inline constexpr u8 move_to_point = 1;
inline constexpr u8 attack_target = 2;
inline constexpr u8 attack_target_5 = 5;
inline constexpr u8 ended_at_once = 12;

inline constexpr u8 terrain_always_usable = 23;
inline constexpr u8 second_terrain_class_mode = 15;
inline constexpr u32 terrain_class_table_size = 67;

bool tag_form(u8 mode) { return mode == 1 || mode == 2; }

// (x + 8, y + 8) of the object against the point at `words`.
bool at_point(CpuState& c, u32 words) {
  return static_cast<u16>(rd16(c, c.ebp + ObjectRecord::x) + node_offset) == rd16(c, words) &&
         static_cast<u16>(rd16(c, c.ebp + ObjectRecord::y) + node_offset) == rd16(c, words + 2);
}

}  // namespace

template <class L>
void run_action_sequence(CpuState& c) {
  constexpr recomp::Routine self = L::run_action_sequence;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  const u32 o = c.ebp;
  c.ebx = get(c, L::current_group_record);
  const auto finish = [&c] {
    recomp::pop_all_registers(c);
    recomp::guest_return(c);
  };

  u8 code = rd8(c, o + ObjectRecord::action_sequence);
  if ((code & 0x80) != 0) code = static_cast<u8>(-code);
  if (code == move_to_point) {
    if (!at_point(c, o + MoveField::saved_point)) return finish();
    wr8(c, o + ObjectRecord::action_sequence, 0);
  } else if (code == attack_target_5 || code == attack_target) {
    GUEST_CALL(c, L::check_object_action_target, return_point(self, 1));
    if (c.cf) return finish();
  } else if (code == ended_at_once) {
    wr8(c, o + ObjectRecord::action_sequence, 0);
    return finish();
  }

  // The group step.
  if (rd8(c, o + ObjectRecord::group_link) != stands_for_group || rd8(c, o + ObjectRecord::group_index) == no_group)
    return finish();
  const u8 g = rd8(c, c.ebx + GroupMove::action_code);
  if (g == move_to_point) {
    if (at_point(c, c.ebx + GroupMove::action_target)) {
      wr8(c, o + ObjectRecord::flags177, rd8(c, o + ObjectRecord::flags177) & ~uses_second_image);
      GUEST_CALL(c, L::set_group_standard_sprite, return_point(self, 2));
      wr8(c, c.ebx + GroupMove::action_code, 0);
      return finish();
    }
  } else if (g == attack_target_5 || g == attack_target || g == ended_at_once) {
    GUEST_CALL(c, L::check_group_action_target, return_point(self, 3));
    if (!c.cf) return finish();
  } else {
    return finish();
  }

  // The object takes over the group's action.
  recomp::set_al(c, g);
  GUEST_CALL(c, L::choose_action_for_mode, return_point(self, 4));
  wr8(c, o + ObjectRecord::action_sequence, recomp::al(c));
  for (u32 word = 0; word < 6; word += 2)
    wr16(c, o + MoveField::saved_point + word, rd16(c, c.ebx + GroupMove::action_target + word));
  finish();
}

namespace {

// The class of a target point outside the tag form: 1 inside a map area, on
// a map item the target holds whatever the terrain (nullopt), else the
// class `terrain_class` gives. Every register comes back as it was. Returns
// whether the routine goes on.
template <class L, class TerrainClass>
[[nodiscard]] bool point_target_class(CpuState& c, recomp::Routine self, u32 words, u32 site, u8& result,
                                      bool& on_item, TerrainClass terrain_class) {
  recomp::push_all_registers(c);
  recomp::set_ax(c, rd16(c, words + 2));
  recomp::set_bx(c, rd16(c, words + 4));
  on_item = false;
  GUEST_CALL_OR(c, L::find_area_at_point, return_point(self, site), false);
  if (c.cf) {
    result = 1;
  } else {
    recomp::push32(c, c.eax);
    recomp::push32(c, c.ebx);
    GUEST_CALL_OR(c, L::find_map_item_at_point, return_point(self, site + 1), false);
    c.ebx = recomp::pop32(c);
    c.eax = recomp::pop32(c);
    if (c.cf) {
      on_item = true;
    } else {
      GUEST_GO_ON_OR(terrain_class(result), false);
    }
  }
  recomp::pop_all_registers(c);
  return true;
}

// `is_enemy_target` with every register kept; its object goes into
// `enemy_target_object`. Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool enemy_target(CpuState& c, recomp::Routine self, u32 site, bool& not_a_target) {
  recomp::push_all_registers(c);
  GUEST_CALL_OR(c, L::is_enemy_target, return_point(self, site), false);
  put(c, L::enemy_target_object, c.esi);
  not_a_target = c.cf;
  recomp::pop_all_registers(c);
  return true;
}

// The tag forms of a group or an object as the target: does it still hold?
// Returns whether the routine goes on.
template <class L>
[[nodiscard]] bool tagged_target_holds(CpuState& c, recomp::Routine self, u16 w0, u16 w1, u32 site, bool& holds) {
  if (w0 == target_tag_group) {
    c.edx = L::group_table + w1;
    holds = false;
    if (rd8(c, c.edx + GroupRecord::member_count) == 0) return true;
    GUEST_CALL_OR(c, L::same_side_as_group_leader, return_point(self, site), false);
  } else {
    c.edx = L::object_table + w1;
    holds = false;
    if ((rd8(c, c.edx + ObjectRecord::side_flags) & present_on_map) == 0) return true;
    GUEST_CALL_OR(c, L::same_side_as_object, return_point(self, site + 1), false);
  }
  holds = c.zf == 0;
  return true;
}

}  // namespace

template <class L>
void check_object_action_target(CpuState& c) {
  constexpr recomp::Routine self = L::check_object_action_target;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u32 words = o + MoveField::saved_point;
  const u16 w0 = rd16(c, words);
  const auto clear = [&c, o] {
    wr16(c, o + ObjectRecord::action_sequence, 0);
    c.cf = false;
    recomp::guest_return(c);
  };
  const auto holds = [&c] {
    c.cf = true;
    recomp::guest_return(c);
  };

  if (tag_form(rd8(c, o + ObjectRecord::mode))) {
    if (w0 == target_tag_group || w0 == target_tag_object) {
      bool ok = false;
      if (!tagged_target_holds<L>(c, self, w0, rd16(c, words + 2), 1, ok)) return;
      return ok ? holds() : clear();
    }
    recomp::push32(c, c.ebx);
    recomp::set_ax(c, rd16(c, words + 2));
    recomp::set_bx(c, rd16(c, words + 4));
    GUEST_CALL(c, L::tile_class_for_object, return_point(self, 3));
    c.ebx = recomp::pop32(c);
    if (recomp::al(c) == 0) return clear();
    // The point's terrain holds: the action stays, yet the caller goes on
    // to its group step as after an ended action.
    c.cf = false;
    return recomp::guest_return(c);
  }

  if (w0 == target_tag_point) {
    u8 terrain = 0;
    bool on_item = false;
    const auto terrain_class = [&c, self](u8& out) {
      GUEST_CALL_OR(c, L::tile_class_for_object, return_point(self, 6), false);
      out = recomp::al(c);
      return true;
    };
    if (!point_target_class<L>(c, self, words, 4, terrain, on_item, terrain_class)) return;
    if (on_item) return holds();
    return terrain == 0 ? clear() : holds();
  }
  bool not_a_target = false;
  if (!enemy_target<L>(c, self, 7, not_a_target)) return;
  return not_a_target ? clear() : holds();
}

template <class L>
void check_group_action_target(CpuState& c) {
  constexpr recomp::Routine self = L::check_group_action_target;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u32 words = c.ebx + GroupMove::action_target;
  const u16 w0 = rd16(c, words);
  const u8 mode = rd8(c, o + ObjectRecord::mode);
  const auto reset = [&c, o] {
    wr8(c, o + ObjectRecord::flags177, rd8(c, o + ObjectRecord::flags177) & ~uses_second_image);
    GUEST_CALL(c, L::set_group_standard_sprite, return_point(L::check_group_action_target, 1));
    wr8(c, c.ebx + GroupMove::action_code, 0);
    c.cf = false;
    recomp::guest_return(c);
  };
  const auto holds = [&c] {
    c.cf = true;
    recomp::guest_return(c);
  };

  if (tag_form(mode)) {
    if (w0 == target_tag_group || w0 == target_tag_object) {
      bool ok = false;
      if (!tagged_target_holds<L>(c, self, w0, rd16(c, words + 2), 2, ok)) return;
      return ok ? holds() : reset();
    }
    recomp::push32(c, c.ebx);
    recomp::set_ax(c, rd16(c, words + 2));
    recomp::set_bx(c, rd16(c, words + 4));
    GUEST_CALL(c, L::accept_destination_point, return_point(self, 4));
    c.ebx = recomp::pop32(c);
    return c.cf ? holds() : reset();
  }

  if (w0 == target_tag_point) {
    u8 terrain = 0;
    bool on_item = false;
    const auto terrain_class = [&c, mode](u8& out) {
      GUEST_CALL_OR(c, L::tile_cell_address, return_point(L::check_group_action_target, 7), false);
      const u8 code = rd8(c, c.esi + tile_layer_2) & terrain_code_mask;
      const u32 table = L::terrain_class_tables + (mode == second_terrain_class_mode ? terrain_class_table_size : 0);
      out = code == terrain_always_usable ? 1 : rd8(c, table + code);
      return true;
    };
    if (!point_target_class<L>(c, self, words, 5, terrain, on_item, terrain_class)) return;
    if (on_item) return holds();
    return terrain == 0 ? reset() : holds();
  }

  // The group's words stand in the object's target reference for the test.
  const u32 saved = rd32(c, o + MoveField::saved_point);
  wr16(c, o + MoveField::saved_point, w0);
  wr16(c, o + MoveField::saved_point + 2, rd16(c, words + 2));
  bool not_a_target = false;
  if (!enemy_target<L>(c, self, 8, not_a_target)) return;
  wr32(c, o + MoveField::saved_point, saved);
  if (not_a_target) return reset();
  c.edx = get(c, L::enemy_target_object);
  GUEST_CALL(c, L::same_side_as_object, return_point(self, 9));
  return c.zf != 0 ? reset() : holds();
}

template <class L>
void same_side_as_object(CpuState& c) {
  recomp::function_entry(c, L::same_side_as_object);
  recomp::set_compare_flags(c, rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask,
                            rd8(c, c.edx + ObjectRecord::side_flags) & side_mask, 1);
  recomp::guest_return(c);
}

template <class L>
void same_side_as_group_leader(CpuState& c) {
  recomp::function_entry(c, L::same_side_as_group_leader);
  // The leader's record (an empty first slot, 255, names a record past the
  // table, which is read as the game does).
  const u32 leader = L::object_table + static_cast<u16>(rd8(c, c.edx + GroupRecord::first_member) * OBJECT_RECORD_SIZE);
  recomp::set_compare_flags(c, rd8(c, c.ebp + ObjectRecord::side_flags) & side_mask,
                            rd8(c, leader + ObjectRecord::side_flags) & side_mask, 1);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(run_action_sequence)
KOLV_FOR_BOTH_RELEASES(check_object_action_target)
KOLV_FOR_BOTH_RELEASES(check_group_action_target)
KOLV_FOR_BOTH_RELEASES(same_side_as_object)
KOLV_FOR_BOTH_RELEASES(same_side_as_group_leader)

}  // namespace kolv
