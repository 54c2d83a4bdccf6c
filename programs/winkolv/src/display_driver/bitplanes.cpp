// A whole uncompressed 320 x 200 picture of eight interleaved bit planes
// (each image row 8 plane rows of 40 bytes, plane 0 first, bit 7 the
// leftmost pixel) converted into a planar page of 82-byte rows, one pixel
// and one map-mask write at a time; and the mode-X transfer's four command
// handlers all set to its plain copy.
#include "display_driver/bitplanes.h"

#include "display_driver/driver.h"

namespace kolv {

using recomp::return_point;

namespace {
using D = Dos;

constexpr u32 picture_rows = 200, byte_columns = 40, plane_row_bytes = 40, planes = 8;
constexpr u32 image_row_bytes = planes * plane_row_bytes;
constexpr u32 transfer_handlers = 4;
}  // namespace

// ESI = the picture, EDI = the page: every register kept; the map mask is
// left at plane 0 and bytes 80-81 of each row are not written.
void convert_bitplanes_to_planar_page(CpuState& c) {
  constexpr recomp::Routine self = D::convert_bitplanes_to_planar_page;
  recomp::function_entry(c, self);
  recomp::push_all_registers(c);
  CALL_SLOT(D, c, slot::begin_direct_drawing, return_point(self, 1));
  vga::out16(c, vga::sequencer_index, vga::map_mask(1));
  recomp::set_dl(c, 1);
  for (recomp::set_dh(c, picture_rows); recomp::dh(c) != 0; recomp::set_dh(c, recomp::dh(c) - 1)) {
    for (recomp::set_ch(c, byte_columns); recomp::ch(c) != 0; recomp::set_ch(c, recomp::ch(c) - 1)) {
      for (i32 bit = 7; bit >= 0; --bit) {
        recomp::set_cl(c, static_cast<u32>(bit));
        u8 colour = 0;
        for (i32 plane = static_cast<i32>(planes) - 1; plane >= 0; --plane)
          colour = static_cast<u8>(colour << 1 | ((recomp::rd8(c, c.esi + static_cast<u32>(plane) * plane_row_bytes) >> bit) & 1));
        recomp::set_ah(c, colour);
        recomp::wr8(c, c.edi, colour);
        recomp::set_dl(c, recomp::dl(c) << 1);
        if (static_cast<i8>(recomp::dl(c)) > 8) {
          recomp::set_dl(c, 1);
          ++c.edi;
        }
        vga::out16(c, vga::sequencer_index, vga::map_mask(recomp::dl(c)));
      }
      ++c.esi;
    }
    c.esi += image_row_bytes - byte_columns;
    c.edi += planar_row_bytes - 80;
    recomp::service_check(c);
  }
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// EAX, ECX and EDI kept.
void set_transfer_handlers_to_copy(CpuState& c) {
  recomp::function_entry(c, D::set_transfer_handlers_to_copy);
  for (u32 i = 0; i < transfer_handlers; ++i)
    recomp::wr32(c, D::transfer_handler_table + 4 * i, D::transfer_copy_handler.address);
  recomp::guest_return(c);
}

}  // namespace kolv
