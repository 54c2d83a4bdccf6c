// One image drawn at a screen point, moved by the offset its descriptor
// carries, with the blitter of the current resolution.
#include "orders/settings.h"

namespace kolv {

using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

// Draws the image whose number is in CX at the point (AX, BX). draw_image_at turns away numbers at
// or above the limit, calls ensure_image_present, lets add_image_offset shift the point and then
// calls the blitter that high_resolution_flag selects. The presence call must come first, because
// add_image_offset reads the image's data through image_data_table.
template <class L>
void draw_image_at(CpuState& c) {
  constexpr recomp::Routine self = L::draw_image_at;
  recomp::function_entry(c, self);
  if (recomp::cx(c) >= L::image_count_limit) return recomp::guest_return(c);
  // Sign extension keeps points left of or above the screen negative: 0xFFFC becomes -4.
  c.eax = static_cast<u32>(static_cast<i32>(static_cast<i16>(c.eax)));
  c.ebx = static_cast<u32>(static_cast<i32>(static_cast<i16>(c.ebx)));
  c.ecx &= 0xFFFF;
  recomp::push32(c, c.eax);
  recomp::push32(c, c.ebx);
  recomp::push32(c, c.ecx);
  GUEST_CALL(c, L::ensure_image_present, return_point(self, 1));
  c.ecx = recomp::pop32(c);
  c.ebx = recomp::pop32(c);
  c.eax = recomp::pop32(c);
  c.esi = get(c, L::blit_parameter_esi);
  c.edx = get(c, L::blit_parameter_edx) + 16u;
  GUEST_CALL(c, L::add_image_offset, return_point(self, 2));
  const recomp::Routine blitter =
      get(c, L::high_resolution_flag) != 0 ? L::draw_image_high_resolution : L::draw_image_low_resolution;
  if constexpr (L::is_dos) {
    GUEST_CALL(c, blitter, return_point(self, 3));
  } else {
    recomp::push_all_registers(c);
    recomp::push_arguments(c, {c.eax, c.ebx, c.ecx, c.edx, c.esi});
    GUEST_CALL(c, blitter, return_point(self, 3));
    // Drops the five 4-byte arguments, so that pop_all_registers finds the saved registers.
    c.esp += 20;
    recomp::pop_all_registers(c);
  }
  recomp::guest_return(c);
}

template <class L>
void add_image_offset(CpuState& c) {
  recomp::function_entry(c, L::add_image_offset);
  const u32 edx = c.edx;
  c.edi = rd32(c, L::image_data_table + 4 * c.ecx);
  // The shifted value is cut to 8 bits and then added to both x and y: 5 gives 20, 64 gives 0.
  const u32 offset = static_cast<u8>(rd8(c, c.edi + 1) << 2);
  c.eax += offset;
  const u32 y = c.ebx;
  c.ebx = y + offset;
  c.cf = c.ebx < y;
  c.zf = c.ebx == 0;
  c.sf = c.ebx >> 31;
  c.of = ((~(y ^ offset) & (y ^ c.ebx)) >> 31) & 1;
  c.last_result = static_cast<u8>(c.ebx);
  c.edx = edx;
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_image_at)
KOLV_FOR_BOTH_RELEASES(add_image_offset)

}  // namespace kolv
