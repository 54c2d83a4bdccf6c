// The pointer tables of a saved game and their routine pairs. Data pointers
// are kept as distances from `save_data_base` (0 and -1 stay as they are),
// the routine addresses of movers, map sprites and effects as distances from
// a fixed routine of their module, and a group's type record as a distance
// from the type data block or, marked, from the group type copy pool.
#include "saved_games/pointer_rebasing.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::wr32;

enum class Rebase { to_offsets, to_pointers };

template <Rebase d>
constexpr u32 shift(u32 value, u32 base) {
  return d == Rebase::to_offsets ? value - base : value + base;
}

// A data pointer: 0 (none) and 0xFFFFFFFF (free) are never rebased.
template <class L, Rebase d>
void rebase_data_pointer(CpuState& c, u32 field) {
  const u32 value = rd32(c, field);
  if (value == 0 || value == 0xFFFFFFFFu) return;
  wr32(c, field, shift<d>(value, get(c, L::save_data_base)));
}

// A routine address, whatever it holds.
template <Rebase d>
void rebase_code_address(CpuState& c, u32 field, u32 base) {
  wr32(c, field, shift<d>(rd32(c, field), base));
}

// ESI walks `count` records of `size` bytes from `table`, ECX counts down;
// both are left as the walk ends (ESI behind the last record, ECX 0).
template <class Record>
void walk(CpuState& c, u32 table, u32 count, u32 size, Record record) {
  c.esi = table;
  c.ecx = count;
  for (;;) {
    record(c.esi);
    c.esi += size;
    if (--c.ecx == 0) break;
    recomp::service_check(c);
  }
}

template <class L, Rebase d>
void rebase_map_areas(CpuState& c) {
  walk(c, L::level_area_list, L::map_area_records_rebased, MAP_AREA_RECORD_SIZE,
       [&](u32 r) { rebase_data_pointer<L, d>(c, r + 21); });
}

template <class L, Rebase d>
void rebase_map_items(CpuState& c) {
  walk(c, L::map_item_records, MAP_ITEM_RECORD_COUNT, MAP_ITEM_RECORD_SIZE, [&](u32 r) {
    rebase_data_pointer<L, d>(c, r + 4);
    rebase_data_pointer<L, d>(c, r + 8);
  });
}

// +0 against the type data block, or marked against the pool when that
// distance is negative; +4 against the type data block, only 0 kept.
template <class L, Rebase d>
void rebase_groups(CpuState& c) {
  constexpr u32 pool = L::group_type_copies;
  walk(c, L::group_table, GROUP_RECORD_COUNT, SAVED_GROUP_RECORD_SIZE, [&](u32 r) {
    const u32 types = get(c, L::type_data_block);
    c.eax = types;
    u32 type = rd32(c, r);
    u32 second = rd32(c, r + 4);
    if constexpr (d == Rebase::to_offsets) {
      type -= types;
      if (second != 0) second -= types;
      if (static_cast<i32>(type) < 0) type = ((type + types) - pool) | POOL_TYPE_MARK;
    } else if ((type & POOL_TYPE_MARK) != 0) {
      type = (type & ~POOL_TYPE_MARK) + pool;
      second += types;
    } else {
      type += types;
      if (second != 0) second += types;
    }
    wr32(c, r, type);
    wr32(c, r + 4, second);
  });
  c.ebx = pool;
}

template <class L, Rebase d>
void rebase_movers(CpuState& c) {
  walk(c, L::mover_records, MOVER_RECORD_COUNT, MOVER_RECORD_SIZE,
       [&](u32 r) { rebase_code_address<d>(c, r + 18, L::spawn_periodic_movers.address); });
}

template <class L, Rebase d>
void rebase_map_sprites(CpuState& c) {
  walk(c, L::map_sprite_table, MAP_SPRITE_RECORD_COUNT, MAP_SPRITE_RECORD_SIZE, [&](u32 r) {
    rebase_code_address<d>(c, r + 12, L::spawn_fixed_map_sprite.address);
    rebase_data_pointer<L, d>(c, r + 16);
  });
}

template <class L, Rebase d>
void rebase_second_pool(CpuState& c) {
  walk(c, L::roamer_table, SECOND_POOL_RECORD_COUNT, SECOND_POOL_RECORD_SIZE, [&](u32 r) {
    rebase_code_address<d>(c, r + 10, L::spawn_periodic_movers.address);
    rebase_data_pointer<L, d>(c, r + 14);
  });
}

// Both tables, the first completely, then the second.
template <class L, Rebase d>
void rebase_reference_entries(CpuState& c) {
  const auto entry = [&](u32 r) { rebase_data_pointer<L, d>(c, r + 4); };
  walk(c, L::reference_entries, REFERENCE_ENTRY_COUNT, REFERENCE_ENTRY_SIZE, entry);
  walk(c, L::second_reference_entries, REFERENCE_ENTRY_COUNT, REFERENCE_ENTRY_SIZE, entry);
}

template <class L, Rebase d>
void rebase_ai_groups(CpuState& c) {
  walk(c, L::ai_group_records, AI_GROUP_RECORD_COUNT, AI_GROUP_RECORD_SIZE, [&](u32 r) {
    rebase_data_pointer<L, d>(c, r + 0);
    rebase_data_pointer<L, d>(c, r + 4);
    rebase_data_pointer<L, d>(c, r + 12);
  });
}

template <class L, Rebase d>
void rebase_structures(CpuState& c) {
  walk(c, L::structure_records, STRUCTURE_RECORD_COUNT, STRUCTURE_RECORD_SIZE, [&](u32 r) {
    for (const u32 field : {22u, 30u, 46u, 60u}) rebase_data_pointer<L, d>(c, r + field);
  });
}

// The list lies in the block that its u32 names at the time of the call.
template <class L, Rebase d>
void rebase_tile_changes(CpuState& c) {
  walk(c, get(c, L::work_buffer_2), TILE_CHANGE_ENTRY_COUNT, TILE_CHANGE_ENTRY_SIZE,
       [&](u32 r) { rebase_data_pointer<L, d>(c, r); });
}

template <class L, Rebase d>
void rebase_shots(CpuState& c) {
  walk(c, L::shot_table, SHOT_RECORD_COUNT, SHOT_RECORD_SIZE, [&](u32 r) { rebase_data_pointer<L, d>(c, r + 16); });
}

// +166 between +32 and +36; +40 keeps the structure marker as it is.
template <class L, Rebase d>
void rebase_objects(CpuState& c) {
  walk(c, L::object_table, SAVED_OBJECT_RECORD_COUNT, SAVED_OBJECT_RECORD_SIZE, [&](u32 r) {
    for (const u32 field : {8u, 12u, 16u, 20u, 24u, 28u, 32u, 166u, 36u}) rebase_data_pointer<L, d>(c, r + field);
    if (rd32(c, r + 40) != STRUCTURE_PTR_MARKER) rebase_data_pointer<L, d>(c, r + 40);
  });
}

template <class L, Rebase d>
void rebase_cell_animations(CpuState& c) {
  walk(c, L::cell_animation_records, CELL_ANIMATION_RECORD_COUNT, CELL_ANIMATION_RECORD_SIZE,
       [&](u32 r) { rebase_data_pointer<L, d>(c, r); });
}

// +20 against the effect module's first routine, free records too.
template <class L, Rebase d>
void rebase_effects(CpuState& c) {
  constexpr u32 EFFECT_CODE_ANCHOR = L::call_effect_table_routine.address;
  walk(c, L::effect_table, EFFECT_RECORD_COUNT, EFFECT_RECORD_SIZE, [&](u32 r) {
    rebase_code_address<d>(c, r + 20, EFFECT_CODE_ANCHOR);
    rebase_data_pointer<L, d>(c, r + 36);
    rebase_data_pointer<L, d>(c, r + 40);
  });
}

template <class L, Rebase d>
void rebase_path_nodes(CpuState& c) {
  const auto node = [&](u32 r) { rebase_data_pointer<L, d>(c, r + 4); };
  walk(c, L::path_nodes, PATH_NODE_COUNT, PATH_NODE_SIZE, node);
  walk(c, L::second_path_nodes, PATH_NODE_COUNT, PATH_NODE_SIZE, node);
}

}  // namespace

// EAX is kept by every pair but the group table's (there EAX = the type data
// block and EBX = the pool as the walk ends).
#define KOLV_DEFINE_REBASING_PAIR(table, walker, keeps_eax)                      \
  template <class L>                                                  \
  void table##_pointers_to_offsets(CpuState& c) {                     \
    recomp::function_entry(c, L::table##_pointers_to_offsets);        \
    const u32 eax = c.eax;                                            \
    walker<L, Rebase::to_offsets>(c);                                 \
    if constexpr (keeps_eax) c.eax = eax;                             \
    recomp::guest_return(c);                                          \
  }                                                                   \
  template <class L>                                                  \
  void table##_offsets_to_pointers(CpuState& c) {                     \
    recomp::function_entry(c, L::table##_offsets_to_pointers);        \
    const u32 eax = c.eax;                                            \
    walker<L, Rebase::to_pointers>(c);                                \
    if constexpr (keeps_eax) c.eax = eax;                             \
    recomp::guest_return(c);                                          \
  }                                                                   \
  KOLV_FOR_BOTH_RELEASES(table##_pointers_to_offsets)                 \
  KOLV_FOR_BOTH_RELEASES(table##_offsets_to_pointers)

KOLV_DEFINE_REBASING_PAIR(map_area, rebase_map_areas, true)
KOLV_DEFINE_REBASING_PAIR(map_item, rebase_map_items, true)
KOLV_DEFINE_REBASING_PAIR(group, rebase_groups, false)
KOLV_DEFINE_REBASING_PAIR(mover, rebase_movers, true)
KOLV_DEFINE_REBASING_PAIR(map_sprite, rebase_map_sprites, true)
KOLV_DEFINE_REBASING_PAIR(second_pool, rebase_second_pool, true)
KOLV_DEFINE_REBASING_PAIR(reference_entry, rebase_reference_entries, true)
KOLV_DEFINE_REBASING_PAIR(ai_group, rebase_ai_groups, true)
KOLV_DEFINE_REBASING_PAIR(structure, rebase_structures, true)
KOLV_DEFINE_REBASING_PAIR(tile_change, rebase_tile_changes, true)
KOLV_DEFINE_REBASING_PAIR(shot, rebase_shots, true)
KOLV_DEFINE_REBASING_PAIR(object, rebase_objects, true)
KOLV_DEFINE_REBASING_PAIR(cell_animation, rebase_cell_animations, true)
KOLV_DEFINE_REBASING_PAIR(effect, rebase_effects, true)
KOLV_DEFINE_REBASING_PAIR(path_node, rebase_path_nodes, true)

}  // namespace kolv
