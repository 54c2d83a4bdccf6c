// The information panel's picture: 38 rows of 48 pixels from a chunky
// picture of 48-byte rows (pixel (x, y) from byte 49 + 48 y + x), in the
// planar image layout: row count, width in units of 8, one byte per row,
// then from offset 40 the four planes one after the other, plane p holding
// the pixels x = 4k + p of each row.
#include "text/panel_image.h"

#include "core_services/object_record.h"

namespace kolv {
namespace {

using recomp::rd32;
using recomp::rd8;
using recomp::wr16;
using recomp::wr32;
using recomp::wr8;

constexpr u32 panel_rows = 38;
constexpr u32 panel_width_units = 6;  // of 8 pixels
constexpr u32 source_row_bytes = 48;
constexpr u32 plane_row_bytes = 12;
constexpr u32 prepare_image_slot = 33;

}  // namespace

template <class L>
void build_planar_panel_image(CpuState& c) {
  const recomp::Routine self = L::build_planar_panel_image;
  recomp::function_entry(c, self);
  c.esi = get(c, L::panel_source_pointer) + source_row_bytes;
  c.edi = L::panel_image_buffer;
  wr8(c, c.edi, panel_rows);
  wr8(c, c.edi + 1, panel_width_units);
  c.eax = 0x04040404;
  for (u32 at = 2; at < 38; at += 4) wr32(c, c.edi + at, c.eax);
  wr16(c, c.edi + 38, c.eax);
  c.edi = (c.edi + 43) & ~3u;
  recomp::set_dl(c, 4);
  do {
    recomp::set_ch(c, panel_rows);
    recomp::push32(c, c.esi);
    do {
      for (u32 k = 0; k < plane_row_bytes; ++k) {
        recomp::set_al(c, rd8(c, c.esi + 1 + 4 * k));
        wr8(c, c.edi + k, c.eax);
      }
      c.esi += source_row_bytes;
      c.edi += plane_row_bytes;
      recomp::set_ch(c, recomp::ch(c) - 1u);
    } while (recomp::ch(c) != 0);
    c.esi = recomp::pop32(c) + 1;
    recomp::set_dl(c, recomp::dl(c) - 1u);
  } while (recomp::dl(c) != 0);
  // The flag of image 0 is cleared so the driver prepares the new picture;
  // the flags of images 0 to 3 come back afterwards.
  c.esi = rd32(c, L::image_prepared_flags);
  recomp::push32(c, c.esi);
  wr8(c, L::image_prepared_flags, 0);
  put(c, L::current_image_number, 0);
  c.esi = L::panel_image_buffer;
  GUEST_CALL_INDIRECT(c, rd32(c, L::render_driver_table + 4 * prepare_image_slot), recomp::return_point(self, 1));
  c.esi = recomp::pop32(c);
  wr32(c, L::image_prepared_flags, c.esi);
  recomp::guest_return(c);
}

// The route the current object would take to the pointer: planned with the
// ordinary planner into the scratch nodes (which it takes while
// `route_scratch_flag` is 1), then listed as map points from the object
// along the chain, at most as many nodes as the scratch area holds, and
// ended with (-1, -1).
template <class L>
void preview_route_to_pointer(CpuState& c) {
  const recomp::Routine self = L::preview_route_to_pointer;
  recomp::function_entry(c, self);
  put(c, L::route_scratch_flag, 1);
  GUEST_CALL(c, L::current_object_record, recomp::return_point(self, 1));
  if (rd8(c, c.ebp + ObjectRecord::mode) != 2) {
    put(c, L::route_preview_colour, (c.ecx & 0xFF) + 4);
    c.esi = c.edi = L::route_scratch_nodes;
    c.eax = 0xFFFFFFFF;
    c.ecx = 2 * L::route_scratch_node_count;
    recomp::store_string(c, 4, 1);
    c.ecx = 19;
    if (!L::is_dos && (get(c, L::pointer_mode_flags) & 2) != 0 && get(c, L::pointer_map_point_valid) != 0) {
      c.eax = static_cast<u32>(get(c, L::pointer_map_point_x));
      c.ebx = static_cast<u32>(get(c, L::pointer_map_point_y));
    } else {
      const bool in_view = get(c, L::pointer_in_view) != 0;
      recomp::set_ax(c, in_view ? get(c, L::view_pointer_x) : get(c, L::mouse_x));
      recomp::set_bx(c, in_view ? get(c, L::view_pointer_y) : get(c, L::mouse_y));
      recomp::set_ax(c, recomp::ax(c) + get(c, L::camera_x));
      recomp::set_bx(c, recomp::bx(c) + get(c, L::camera_y));
    }
    wr16(c, c.esi, c.eax);
    wr16(c, c.esi + 2, c.ebx);
    wr32(c, c.esi + 4, 0);
    c.ebx = c.esi + 4;
    put(c, L::route_preview_flag, 1);
    GUEST_CALL(c, L::plan_route_step, recomp::return_point(self, 2));
    put(c, L::route_preview_flag, 0);

    c.edi = L::route_preview_points;
    c.eax = 0;
    c.ebx = 0;
    c.ecx = L::route_scratch_node_count;
    const auto append = [&c](u32 x, u32 y) {
      wr32(c, c.edi, x);
      wr32(c, c.edi + 4, y);
      c.edi += 8;
    };
    append(recomp::rd16(c, c.ebp + ObjectRecord::x), recomp::rd16(c, c.ebp + ObjectRecord::y));
    c.esi = L::route_scratch_nodes;
    while (c.esi != 0) {
      append(recomp::rd16(c, c.esi), recomp::rd16(c, c.esi + 2));
      c.esi = rd32(c, c.esi + 4);
      if (c.esi == 0xFFFFFFFF || --c.ecx == 0) break;
      recomp::service_check(c);
    }
    append(0xFFFFFFFF, 0xFFFFFFFF);
  }
  put(c, L::route_scratch_flag, 0);
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(build_planar_panel_image)
KOLV_FOR_BOTH_RELEASES(preview_route_to_pointer)

}  // namespace kolv
