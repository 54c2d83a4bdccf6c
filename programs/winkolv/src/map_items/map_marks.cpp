// The marks that objects leave on the ground: 50 records of a point and a
// side, drawn every frame as an image with an overlay over it, mirrored when
// the stored x is negative.
#include "map_items/map_items.h"

#include "cpu/instructions.h"
#include "map_items/map_item_record.h"

namespace kolv {

using recomp::get;
using recomp::put;
using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::return_point;

namespace {

constexpr u32 draw_image_alt_slot = 1;
// Marks up to 16 pixels beyond the left or top edge are still drawn, since part of the image may
// reach into the view.
constexpr i16 mark_margin = -16;

}  // namespace

// Returns the record in EDI with carry clear, or carry set when the 50 are taken. An x of 0 marks
// a free record, so the caller takes it by storing a nonzero x.
template <class L>
void find_free_mark(CpuState& c) {
  recomp::function_entry(c, L::find_free_mark);
  c.edi = L::mark_table;
  for (c.ecx = MARK_COUNT; c.ecx != 0; --c.ecx) {
    if (rd16(c, c.edi + Mark::x) == 0) {
      c.cf = 0;
      recomp::guest_return(c);
      return;
    }
    c.edi += MARK_RECORD_SIZE;
  }
  c.cf = 1;
  recomp::guest_return(c);
}

template <class L>
void draw_marks(CpuState& c) {
  constexpr recomp::Routine self = L::draw_marks;
  recomp::function_entry(c, self);
  for (u32 n = 0; n < MARK_COUNT; ++n) {
    recomp::service_check(c);
    const u32 mark = L::mark_table + n * MARK_RECORD_SIZE;
    c.esi = mark;
    c.ecx = MARK_COUNT - n;
    if (rd16(c, mark + Mark::x) == 0) continue;
    // The handler and the drawing calls may change ESI and ECX; the pops after the visibility test
    // restore them for hidden marks too.
    recomp::push32(c, c.esi);
    recomp::push32(c, c.ecx);
    c.ebx = rd8(c, mark + Mark::side);
    // Runs before `mark_base_image` is read, so a value that the side's handler stores there
    // applies to this mark.
    GUEST_CALL_INDIRECT(c, rd32(c, L::player_type_handler_table + 4 * c.ebx), return_point(self, 1));
    const i16 stored_x = static_cast<i16>(rd16(c, mark + Mark::x));
    const bool mirrored = stored_x < 0;
    put(c, L::working_point_x, static_cast<u16>(stored_x));
    // A stored x of -300 gives map x 300 and the image after the base one; with the camera at 200
    // the mark is drawn at view x 100.
    u16 x = static_cast<u16>(mirrored ? -stored_x : stored_x);
    const u16 image = static_cast<u16>(get(c, L::mark_base_image) + (mirrored ? 1 : 0));
    x = static_cast<u16>(x - get(c, L::camera_x));
    const u16 y = static_cast<u16>(rd16(c, mark + Mark::y) - get(c, L::camera_y));
    const bool shown = static_cast<i16>(x) >= mark_margin && static_cast<i16>(x) <= static_cast<i16>(get(c, L::view_width)) &&
                       static_cast<i16>(y) >= mark_margin && static_cast<i16>(y) <= static_cast<i16>(get(c, L::view_height));
    if (shown) {
      // Kept in guest memory because the first drawing call may change AX and BX, and the overlay
      // needs the same point.
      put(c, L::working_point_x, x);
      put(c, L::working_point_y, y);
      const u32 draw = rd32(c, L::render_driver_table + 4 * draw_image_alt_slot);
      recomp::set_ax(c, x);
      recomp::set_bx(c, y);
      recomp::set_cx(c, image);
      GUEST_CALL_INDIRECT(c, draw, return_point(self, 2));
      // The overlay has its mirrored form in the next image as well, and must be drawn second to
      // lie on top.
      recomp::set_cx(c, L::mark_overlay_image + (mirrored ? 1 : 0));
      recomp::set_ax(c, get(c, L::working_point_x));
      recomp::set_bx(c, get(c, L::working_point_y));
      GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * draw_image_alt_slot), return_point(self, 3));
    }
    c.ecx = recomp::pop32(c);
    c.esi = recomp::pop32(c);
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(find_free_mark)
KOLV_FOR_BOTH_RELEASES(draw_marks)

}  // namespace kolv
