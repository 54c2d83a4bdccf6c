// The terrain cell tests of a straight step along one axis, and the
// diagonal steps that run two of them: a cell that the object's terrain
// table blocks refuses the step, names the cell and the axis, and snaps the
// object's position on that axis to the tile grid.
#include "object_movement/movement_records.h"
#include "object_movement/object_movement.h"

namespace kolv {

using recomp::rd16;
using recomp::rd8;
using recomp::return_point;
using recomp::wr16;

namespace {

enum class Direction { up, down, right, left };

inline constexpr u8 x_blocked = 0x01;  // CL
inline constexpr u8 y_blocked = 0x02;  // CL
inline constexpr u8 half_cell = 8;
inline constexpr u8 cell_bits = 15;

// The table byte of the cell at EDI, into AL. A first cell blocks with
// bit 7 of it, the neighbour of a point that straddles two cells with any
// bit.
bool cell_blocks(CpuState& c, bool first) {
  const u8 t = rd8(c, c.ebx + (rd8(c, c.edi) & terrain_code_mask));
  recomp::set_al(c, t);
  return first ? (t & 0x80) != 0 : t != 0;
}

template <class L>
void blocked_on_y(CpuState& c) {
  const u32 y = c.ebp + ObjectRecord::y;
  const u16 v = rd16(c, y);
  wr16(c, y, static_cast<i8>(recomp::dh(c)) < 0 ? (v & 0xFFF0) | half_cell : (v + half_cell) & 0xFFF0);
  recomp::set_cl(c, recomp::cl(c) | y_blocked);
  put(c, L::second_blocking_cell, c.edi);
  c.cf = true;
}

template <class L>
void blocked_on_x(CpuState& c) {
  const u32 x = c.ebp + ObjectRecord::x;
  const u16 v = rd16(c, x);
  wr16(c, x, static_cast<i8>(recomp::dl(c)) < 0 ? v & 0xFFF0 : (v + half_cell) & 0xFFF0);
  recomp::set_cl(c, recomp::cl(c) | x_blocked);
  put(c, L::first_blocking_cell, c.edi);
  c.cf = true;
}

// Sets CF as the test of one axis leaves it, with CL, the blocking cell and
// the object's position.
template <class L, Direction d>
void test_cells(CpuState& c) {
  const u8 xl = get(c, L::step_point_x) & cell_bits;
  const u8 yl = get(c, L::step_point_y) & cell_bits;
  c.cf = false;
  if constexpr (d == Direction::up || d == Direction::down) {
    if ((yl & half_cell) != 0) return;
    if constexpr (d == Direction::down) {
      if ((yl & 7) == 0) return;
      c.edi += TILE_ROW_CELLS;
    }
    if (cell_blocks(c, true)) return blocked_on_y<L>(c);
    if (xl == 0) return;
    c.edi += 1;
    if (cell_blocks(c, false)) return blocked_on_y<L>(c);
  } else {
    if constexpr (d == Direction::right) {
      if ((xl & half_cell) != 0 || (xl & 7) == 0) return;
      c.edi += 1;
    } else {
      if ((xl & half_cell) == 0) return;
    }
    if ((yl & half_cell) == 0 && cell_blocks(c, true)) return blocked_on_x<L>(c);
    if (yl == 0) return;
    c.edi += TILE_ROW_CELLS;
    if (cell_blocks(c, false)) return blocked_on_x<L>(c);
  }
}

template <class L, Direction d>
void axis_test(CpuState& c, recomp::Routine self) {
  recomp::function_entry(c, self);
  test_cells<L, d>(c);
  recomp::guest_return(c);
}

// Both axes of a diagonal step; neither test's snap of the position stays.
template <class L>
void diagonal_test(CpuState& c, recomp::Routine self, recomp::Routine x_test, recomp::Routine y_test) {
  recomp::function_entry(c, self);
  const u32 o = c.ebp;
  const u16 x = rd16(c, o + ObjectRecord::x);
  const u16 y = rd16(c, o + ObjectRecord::y);
  recomp::push32(c, x);
  recomp::push32(c, y);
  recomp::push32(c, c.edi);
  GUEST_CALL(c, x_test, return_point(self, 1));
  c.edi = recomp::rd32(c, c.esp);
  GUEST_CALL(c, y_test, return_point(self, 2));
  c.edi = recomp::pop32(c);
  wr16(c, o + ObjectRecord::y, recomp::pop32(c));
  wr16(c, o + ObjectRecord::x, recomp::pop32(c));
  c.cf = recomp::cl(c) != 0;
  recomp::guest_return(c);
}

}  // namespace

template <class L>
void test_step_y_minus(CpuState& c) {
  axis_test<L, Direction::up>(c, L::test_step_y_minus);
}
template <class L>
void test_step_y_plus(CpuState& c) {
  axis_test<L, Direction::down>(c, L::test_step_y_plus);
}
template <class L>
void test_step_x_plus(CpuState& c) {
  axis_test<L, Direction::right>(c, L::test_step_x_plus);
}
template <class L>
void test_step_x_minus(CpuState& c) {
  axis_test<L, Direction::left>(c, L::test_step_x_minus);
}
template <class L>
void test_step_diagonal_xp_yp(CpuState& c) {
  diagonal_test<L>(c, L::test_step_diagonal_xp_yp, L::test_step_x_plus, L::test_step_y_plus);
}
template <class L>
void test_step_diagonal_xp_ym(CpuState& c) {
  diagonal_test<L>(c, L::test_step_diagonal_xp_ym, L::test_step_x_plus, L::test_step_y_minus);
}
template <class L>
void test_step_diagonal_xm_yp(CpuState& c) {
  diagonal_test<L>(c, L::test_step_diagonal_xm_yp, L::test_step_x_minus, L::test_step_y_plus);
}
template <class L>
void test_step_diagonal_xm_ym(CpuState& c) {
  diagonal_test<L>(c, L::test_step_diagonal_xm_ym, L::test_step_x_minus, L::test_step_y_minus);
}

KOLV_FOR_BOTH_RELEASES(test_step_y_minus)
KOLV_FOR_BOTH_RELEASES(test_step_y_plus)
KOLV_FOR_BOTH_RELEASES(test_step_x_plus)
KOLV_FOR_BOTH_RELEASES(test_step_x_minus)
KOLV_FOR_BOTH_RELEASES(test_step_diagonal_xp_yp)
KOLV_FOR_BOTH_RELEASES(test_step_diagonal_xp_ym)
KOLV_FOR_BOTH_RELEASES(test_step_diagonal_xm_yp)
KOLV_FOR_BOTH_RELEASES(test_step_diagonal_xm_ym)

}  // namespace kolv
