// The step test of mode-1 objects: the tiles a step enters are looked up in
// the second tile layer through the object's terrain table; a blocked
// straight step snaps the object's coordinate to the tile grid. The
// collision test is one body with an entry per direction.
#include "core_services/object_record.h"
#include "object_actions/group_record.h"
#include "object_state/object_state.h"

namespace kolv {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

namespace {

inline constexpr u32 CELL_CLASS = 97;
inline constexpr u32 FLAG101 = 101;
inline constexpr u32 SHARED_ENTRY = 66;  // of both terrain tables
inline constexpr u32 second_layer = 0x4000;
inline constexpr u32 ROW = 128;
namespace Group {
inline constexpr u32 point_x = 44;
inline constexpr u32 point_y = 46;
inline constexpr u32 point_set = 58;
}  // namespace Group
inline constexpr u8 horizontal = 1;  // bits of CL
inline constexpr u8 vertical = 2;
inline constexpr u8 impassable = 0x80;
inline constexpr u32 cleared_entries[] = {0, 45, 53, 54, 55};

enum class Direction { up, down, right, left };

// Looks at cell `offset` from the cell of the step point (EDI is left at
// it): the terrain table's byte for the cell's code, in AL.
u8 look_at(CpuState& c, u32 cell, u32 offset) {
  c.edi = cell + offset;
  recomp::set_al(c, rd8(c, c.ebx + (rd8(c, c.edi) & 0x7F)));
  return recomp::al(c);
}

// Blocked: snaps the object's coordinate across the step, marks the axis and
// keeps the cell.
template <class L>
void blocked(CpuState& c, bool across_x) {
  const u32 o = c.ebp;
  if (across_x) {
    const u16 x = rd16(c, o + ObjectRecord::x);
    wr16(c, o + ObjectRecord::x, static_cast<i8>(recomp::dl(c)) < 0 ? x & 0xFFF0 : (x + 8) & 0xFFF0);
    recomp::set_cl(c, recomp::cl(c) | horizontal);
    put(c, L::blocking_cell_x, c.edi);
  } else {
    const u16 y = rd16(c, o + ObjectRecord::y);
    wr16(c, o + ObjectRecord::y, static_cast<i8>(recomp::dh(c)) < 0 ? (y & 0xFFF0) + 8 : (y + 8) & 0xFFF0);
    recomp::set_cl(c, recomp::cl(c) | vertical);
    put(c, L::blocking_cell_y, c.edi);
  }
  c.cf = 1;
}

// The test of one direction from the cell in EDI, with the carry as the
// result. The cells on the far side of a tile boundary block on bit 7 of
// their table byte; the last one, looked at only off the boundary, on any
// bit.
template <class L>
void direction_test(CpuState& c, Direction d) {
  const u32 cell = c.edi;
  const u16 px = get(c, L::step_point_x);
  const u16 py = get(c, L::step_point_y);
  const bool across_x = d == Direction::right || d == Direction::left;
  u32 edge[2] = {0, 0};
  unsigned edges = 0;
  u32 last = 0;
  bool off_boundary = false;
  c.cf = 0;
  switch (d) {
    case Direction::up:
      if ((py & 8) != 0) return;
      edge[edges++] = 0;
      edge[edges++] = 1;
      last = 2;
      off_boundary = (px & 15) != 0;
      break;
    case Direction::down:
      if ((py & 8) != 0 || (py & 7) == 0) return;
      edge[edges++] = 2 * ROW;
      edge[edges++] = 2 * ROW + 1;
      last = 2 * ROW + 2;
      off_boundary = (px & 15) != 0;
      break;
    case Direction::right:
      if ((px & 8) != 0 || (px & 7) == 0) return;
      edge[edges++] = ROW + 2;
      if ((py & 8) == 0) edge[edges++] = 2;
      last = 2 * ROW + 2;
      off_boundary = (py & 15) != 0;
      break;
    case Direction::left:
      if ((px & 8) == 0) return;
      edge[edges++] = ROW;
      if ((py & 8) == 0) edge[edges++] = 0;
      last = 2 * ROW;
      off_boundary = (py & 15) != 0;
      break;
  }
  for (unsigned i = 0; i < edges; ++i) {
    if ((look_at(c, cell, edge[i]) & impassable) != 0) return blocked<L>(c, across_x);
  }
  if (off_boundary && look_at(c, cell, last) != 0) blocked<L>(c, across_x);
}

template <class L>
void direction_entry(CpuState& c, recomp::Routine self, Direction d) {
  recomp::function_entry(c, self);
  direction_test<L>(c, d);
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void test_step_collision(CpuState& c) {
  recomp::function_entry(c, L::test_step_collision);
  const u32 o = c.ebp;
  recomp::set_cl(c, 0);
  put(c, L::blocking_cell_x, 0);
  put(c, L::blocking_cell_y, 0);
  c.ebx = rd32(c, o + ObjectRecord::step_table);
  const u16 px = get(c, L::step_point_x);
  const u16 py = get(c, L::step_point_y);
  c.edi = L::tile_map + second_layer + ((u32{py} << 3) & 0xFF80) + (px >> 4);
  const i8 dx = static_cast<i8>(recomp::dl(c));
  const i8 dy = static_cast<i8>(recomp::dh(c));
  const Direction across_x = dx > 0 ? Direction::right : Direction::left;
  const Direction across_y = dy > 0 ? Direction::down : Direction::up;
  recomp::service_check(c);  // between the set-up and the tests
  if (dx == 0 && dy == 0) {
    c.cf = 0;
  } else if (dx == 0) {
    direction_test<L>(c, across_y);
  } else if (dy == 0) {
    direction_test<L>(c, across_x);
  } else {
    // Both axes, horizontal first, from the same cell; neither snap stays.
    const u16 x = rd16(c, o + ObjectRecord::x);
    const u16 y = rd16(c, o + ObjectRecord::y);
    const u32 cell = c.edi;
    direction_test<L>(c, across_x);
    recomp::service_check(c);  // between the two tests
    c.edi = cell;
    direction_test<L>(c, across_y);
    wr16(c, o + ObjectRecord::y, y);
    wr16(c, o + ObjectRecord::x, x);
    c.cf = recomp::cl(c) != 0;
  }
  recomp::guest_return(c);
}

template <class L>
void test_step_collision_up(CpuState& c) {
  direction_entry<L>(c, L::test_step_collision_up, Direction::up);
}

template <class L>
void test_step_collision_down(CpuState& c) {
  direction_entry<L>(c, L::test_step_collision_down, Direction::down);
}

template <class L>
void test_step_collision_right(CpuState& c) {
  direction_entry<L>(c, L::test_step_collision_right, Direction::right);
}

template <class L>
void test_step_collision_left(CpuState& c) {
  direction_entry<L>(c, L::test_step_collision_left, Direction::left);
}

template <class L>
void test_mode1_object_step(CpuState& c) {
  constexpr recomp::Routine self = L::test_mode1_object_step;
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  put(c, L::sequence_step_flag, 0);
  put(c, L::step_hold_flag, 0);
  recomp::push32(c, rd32(c, o + ObjectRecord::step_table));
  GUEST_CALL(c, L::run_sequence_step, return_point(self, 1));
  const bool sequence_carry = c.cf;
  // The tables the object names now and their shared entries go on the
  // stack, each entry in the low byte of ECX.
  const u32 current = rd32(c, o + ObjectRecord::step_table);
  const u32 base = rd32(c, o + ObjectRecord::terrain_table);
  recomp::push32(c, current);
  recomp::set_cl(c, rd8(c, current + SHARED_ENTRY));
  recomp::push32(c, c.ecx);
  recomp::push32(c, base);
  recomp::set_cl(c, rd8(c, base + SHARED_ENTRY));
  recomp::push32(c, c.ecx);
  if (sequence_carry) {
    recomp::push_all_registers(c);
    // The group's point on a type-0 structure opens the shared entry; an
    // object outside every group has no point.
    u8 shared = 255;
    const u8 index = rd8(c, o + ObjectRecord::group_index);
    if (index < GROUP_COUNT) {
      const u32 group = group_record<L>(index);
      if (rd8(c, group + Group::point_set) == 1) {
        c.eax = rd16(c, group + Group::point_x);
        c.ebx = rd16(c, group + Group::point_y);
        GUEST_CALL(c, L::is_type_zero_structure_at_point, return_point(self, 2));
        if (c.cf) shared = 0;
      }
    }
    wr8(c, current + SHARED_ENTRY, shared);
    wr8(c, base + SHARED_ENTRY, shared);
    recomp::pop_all_registers(c);
  }
  const u32 cleared = rd32(c, o + ObjectRecord::step_table) + rd8(c, o + CELL_CLASS);
  for (const u32 e : cleared_entries) wr8(c, cleared + e, 0);
  recomp::push32(c, cleared);
  const auto shift = [&c, o](int dx, int dy) {
    put(c, L::step_point_x, get(c, L::step_point_x) + dx);
    wr16(c, o + ObjectRecord::x, rd16(c, o + ObjectRecord::x) + dx);
    put(c, L::step_point_y, get(c, L::step_point_y) + dy);
    wr16(c, o + ObjectRecord::y, rd16(c, o + ObjectRecord::y) + dy);
  };
  shift(-7, -8);
  GUEST_CALL(c, L::test_step_collision, return_point(self, 3));
  shift(7, 8);
  const u32 reopened = recomp::pop32(c);
  for (const u32 e : cleared_entries) wr8(c, reopened + e, 255);
  const u8 base_shared = static_cast<u8>(recomp::pop32(c));
  wr8(c, recomp::pop32(c) + SHARED_ENTRY, base_shared);
  const u8 current_shared = static_cast<u8>(recomp::pop32(c));
  wr8(c, recomp::pop32(c) + SHARED_ENTRY, current_shared);
  wr32(c, o + ObjectRecord::step_table, recomp::pop32(c));
  if (!c.cf && get(c, L::step_hold_flag) == 0) wr8(c, o + FLAG101, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(test_step_collision)
KOLV_FOR_BOTH_RELEASES(test_step_collision_up)
KOLV_FOR_BOTH_RELEASES(test_step_collision_down)
KOLV_FOR_BOTH_RELEASES(test_step_collision_right)
KOLV_FOR_BOTH_RELEASES(test_step_collision_left)
KOLV_FOR_BOTH_RELEASES(test_mode1_object_step)

}  // namespace kolv
