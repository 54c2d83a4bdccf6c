// The overview's pointer label: EAX, EBX = the block's column and row in the
// overview area, ESI = the left shape, EDX = the right shape or 0. Every
// register comes back as it was.
#include "render/shapes.h"

namespace kolv {

using recomp::rd8;
using recomp::wr8;

namespace {

struct ShapeSize {
  u32 width, rows;
};
constexpr ShapeSize shape_size[2] = {{4, 5}, {8, 10}};

}  // namespace

template <class L>
void draw_shape_pair(CpuState& c) {
  recomp::function_entry(c, L::draw_shape_pair);
  const ShapeSize size = shape_size[get(c, L::high_resolution_flag) != 0];
  recomp::push_all_registers(c);
  c.edi = get(c, L::span_destination_base) + get(c, L::overview_offset);
  c.ebx *= get(c, L::panel_stride);  // the low 32 bits of the signed product
  c.edi += c.ebx + c.eax;
  const bool pair = c.edx != 0;
  for (u32 row = 0; row < size.rows; ++row) {
    for (u32 k = 0; k < size.width; ++k) {
      recomp::set_al(c, rd8(c, c.esi + k));
      if (recomp::al(c) != 0) wr8(c, c.edi + k, recomp::al(c));
      if (pair) {
        recomp::set_al(c, rd8(c, c.edx + k));
        if (recomp::al(c) != 0) wr8(c, c.edi + size.width + k, recomp::al(c));
      }
    }
    c.edi += get(c, L::panel_stride);
    if (pair) c.edx += size.width;
    recomp::set_add_flags(c, c.esi, size.width, 4);
    c.esi += size.width;
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_shape_pair)

}  // namespace kolv
