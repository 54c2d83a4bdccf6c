// The DOS release's extra image at the pointer: a positive
// `pointer_extra_image` is an image number, a negative one names, by its
// one's complement, a record of the image entry table whose first word is
// the image number.
#include "core_services/pointer_image.h"

namespace kolv {
namespace {

using L = Dos;
using recomp::return_point;

constexpr u32 image_entry_size = 25;
constexpr u32 draw_image_slot = 0;

}  // namespace

void draw_pointer_extra_image(CpuState& c) {
  recomp::function_entry(c, L::draw_pointer_extra_image);
  const i16 image = get(c, L::pointer_extra_image);
  if (image == 0) return recomp::guest_return(c);
  if (image > 0) {
    GUEST_CALL(c, L::fill_small_table_with_16, return_point(L::draw_pointer_extra_image, 1));
    if (get(c, L::pointer_colour_flag))
      GUEST_CALL(c, L::fill_small_table_with_32, return_point(L::draw_pointer_extra_image, 2));
    recomp::set_cx(c, static_cast<u16>(image));
  } else {
    recomp::set_ax(c, static_cast<u16>(~image));
    GUEST_CALL(c, L::image_entry_record, return_point(L::draw_pointer_extra_image, 3));
    recomp::set_cx(c, recomp::rd16(c, c.ebp));
  }
  // At the mouse as it is, whatever the view pointer says.
  recomp::set_ax(c, get(c, L::mouse_x));
  recomp::set_bx(c, get(c, L::mouse_y));
  GUEST_CALL_INDIRECT(c, recomp::rd32(c, L::render_driver_table + 4 * draw_image_slot),
                      return_point(L::draw_pointer_extra_image, 4));
  recomp::guest_return(c);
}

// EBP = the record AX of the image entry table; EBX = 25; DX = the high word
// of the 16-bit product.
void image_entry_record(CpuState& c) {
  recomp::function_entry(c, L::image_entry_record);
  c.ebx = image_entry_size;
  const u32 product = u32{recomp::ax(c)} * image_entry_size;
  recomp::set_ax(c, product);
  recomp::set_dx(c, product >> 16);
  c.ebp = recomp::ax(c) + L::image_entry_table;
  recomp::guest_return(c);
}

}  // namespace kolv
