// The image heap's usage: the peak seen so far, and a small bar that shows
// the usage against the heap's size.
#include "core_services/image_eviction.h"

namespace kolv {

using recomp::guest_return;
using recomp::return_point;

template <class L>
void update_image_heap_peak(CpuState& c) {
  recomp::function_entry(c, L::update_image_heap_peak);
  c.eax = get(c, L::image_heap_top) - get(c, L::image_heap_base);
  const u32 peak = get(c, L::image_heap_peak);
  if (peak == 0xFFFFFFFFu || static_cast<recomp::i32>(c.eax) > static_cast<recomp::i32>(peak))
    put(c, L::image_heap_peak, c.eax);
  guest_return(c);
}

template <class L>
void draw_image_heap_meter(CpuState& c) {
  recomp::function_entry(c, L::draw_image_heap_meter);
  const auto at = [](u32 site) { return return_point(L::draw_image_heap_meter, site); };
  if (get(c, L::image_heap_meter_on) == 0) return guest_return(c);
  // The frame, then the empty inside.
  c.eax = 32, c.ebx = 64, c.ecx = 64, c.ebp = 32;
  recomp::set_dx(c, 128);
  GUEST_CALL(c, L::fill_rectangle_planar, at(1));
  c.eax = 36, c.ebx = 68, c.ecx = 60, c.edx = 124, c.ebp = 20;
  GUEST_CALL(c, L::fill_rectangle_planar, at(2));
  // The filled part: 56 rows for a full heap.
  c.ebx = get(c, L::image_heap_capacity_kb);
  c.ecx = 56;
  c.eax = ((get(c, L::image_heap_top) - get(c, L::image_heap_base)) >> 10) * 56;
  c.edx = 0;
  recomp::divide_u32(c, c.ebx);
  c.ebx = static_cast<u16>(124 - recomp::ax(c));
  c.eax = 36, c.ecx = 60, c.edx = 124, c.ebp = 24;
  GUEST_CALL(c, L::fill_rectangle_planar, at(3));
  guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(update_image_heap_peak)
KOLV_FOR_BOTH_RELEASES(draw_image_heap_meter)

}  // namespace kolv
