// The six nearest-first cycle lists as records of their globals: where the
// entries are kept, the stale byte, the cursor and the end, the builder,
// and the number by which the Windows release's marking routine names the
// list.
#pragma once

#include "layout/layout.h"

namespace kolv {

inline constexpr u32 CYCLE_LIST_ENTRY_SIZE = 8;  // +0 the record, +4 its squared distance
inline constexpr u32 CYCLE_LIST_EMPTY = 0xFFFFFFFFu;  // cursor of an empty list
inline constexpr u32 CYCLE_LIST_COUNT = 6;
inline constexpr u32 CYCLE_LIST_MARK_NONE = 10;  // the marking routine's "mark nothing"
inline constexpr u32 MARKED_POINT_COUNT = 128;
inline constexpr u32 MARKED_POINT_SIZE = 8;  // +0 the object, +4 x, +6 y
inline constexpr u32 GROUP_MARKER_COUNT = 240;

// The Windows marking routine's numbers of the lists.
enum class CycleList : u32 {
  mode_b = 1,
  marked_terrain = 2,
  structures = 3,
  mode_a = 4,
  mode_c = 5,
  engaged_groups = 6,
};

struct CycleListSlot {
  CycleList number;
  u32 storage;
  u32 capacity;  // entries
  recomp::Global<u8> stale;
  recomp::Global<u32> cursor, end;
  recomp::Routine builder;
};

template <class L>
constexpr u32 object_list_capacity() {
  return L::is_dos ? 960 : 241;
}

template <class L>
constexpr CycleListSlot cycle_list_slot(CycleList list) {
  switch (list) {
    case CycleList::mode_b:
      return {list, L::mode_list_b, object_list_capacity<L>(), L::mode_list_b_stale, L::mode_list_b_cursor,
              L::mode_list_b_end, L::build_mode_list_b};
    case CycleList::marked_terrain:
      return {list, L::marked_terrain_list_room, 128, L::marked_terrain_list_stale, L::marked_terrain_list_cursor,
              L::marked_terrain_list_end, L::build_marked_terrain_list};
    case CycleList::structures:
      return {list, L::structure_list_room, 128, L::structure_list_stale, L::structure_list_cursor,
              L::structure_list_end, L::build_own_structure_list};
    case CycleList::mode_a:
      return {list, L::mode_list_a, object_list_capacity<L>(), L::mode_list_a_stale, L::mode_list_a_cursor,
              L::mode_list_a_end, L::build_mode_list_a};
    case CycleList::mode_c:
      return {list, L::mode_list_c, object_list_capacity<L>(), L::mode_list_c_stale, L::mode_list_c_cursor,
              L::mode_list_c_end, L::build_mode_list_c};
    case CycleList::engaged_groups:
      break;
  }
  return {CycleList::engaged_groups, L::engaged_group_list, object_list_capacity<L>(), L::engaged_group_list_stale,
          L::engaged_group_list_cursor, L::engaged_group_list_end, L::build_engaged_group_list};
}

// The stale byte of the list the Windows marking routine numbers `number`.
inline recomp::Global<u8> windows_list_stale(u32 number) {
  return cycle_list_slot<Win>(static_cast<CycleList>(number)).stale;
}

}  // namespace kolv
