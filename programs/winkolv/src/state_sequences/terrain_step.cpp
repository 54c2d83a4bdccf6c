// The terrain step test: one step from the step point against the object's
// pass table, through the axis tests of the movement code.
#include "state_sequences/object_fields.h"
#include "state_sequences/sequences.h"

namespace kolv {

template <class L>
void test_terrain_step(CpuState& c) {
  recomp::function_entry(c, L::test_terrain_step);
  recomp::set_cl(c, 0);
  put(c, L::step_block_cell_x, 0u);
  put(c, L::step_block_cell_y, 0u);
  c.ebx = recomp::rd32(c, c.ebp + ObjectField::pass_table);
  const u16 x = get(c, L::step_point_x);
  const u16 y = get(c, L::step_point_y);
  c.eax = (static_cast<u16>(y << 3) & 0xFF80u) + (x >> 4);
  c.edi = L::tile_map + 0x4000 + c.eax;  // the layer-2 cell
  const auto dx = static_cast<int8_t>(recomp::dl(c));
  const auto dy = static_cast<int8_t>(recomp::dh(c));
  recomp::Routine next{};
  if (dx == 0) {
    if (dy == 0) {
      c.cf = 0;
      return recomp::guest_return(c);
    }
    next = dy > 0 ? L::test_step_y_plus : L::test_step_y_minus;
  } else if (dx > 0) {
    next = dy == 0 ? L::test_step_x_plus : dy > 0 ? L::test_step_diagonal_xp_yp : L::test_step_diagonal_xp_ym;
  } else {
    next = dy == 0 ? L::test_step_x_minus : dy > 0 ? L::test_step_diagonal_xm_yp : L::test_step_diagonal_xm_ym;
  }
  // The axis test or the diagonal block ends the routine with its own return.
  recomp::enter_guest_function(c, next.address);
}

KOLV_FOR_BOTH_RELEASES(test_terrain_step)

}  // namespace kolv
