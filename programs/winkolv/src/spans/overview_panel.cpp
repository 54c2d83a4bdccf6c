// The overview panel's drawer and its marks, route, lines and pixels.
#include "spans/overview_panel.h"

#include <algorithm>

#include "spans/overview_layout.h"

namespace kolv {
namespace {

using recomp::rd16;
using recomp::rd32;
using recomp::rd8;
using recomp::wr32;
using recomp::wr8;

// The first panel byte of the overview image.
template <class L>
u32 overview_origin(CpuState& c) {
  return get(c, L::panel_picture_address) + static_cast<u32>(get(c, L::overview_offset));
}

// The fill routines use fill_clip_width as both the right limit and the distance between rows, so
// it must be the panel's stride whenever EDI points into the panel. Call this before such a fill,
// since the clip is shared state that other drawing may have set for another image.
template <class L>
void point_fill_clip_at_panel(CpuState& c) {
  put(c, L::fill_clip_width, static_cast<u32>(get(c, L::panel_stride)));
  put(c, L::fill_clip_height, static_cast<u32>(get(c, L::panel_rows)));
}

// Whether overview pixel (px, py) lies inside the image: left and top by
// sign, right and bottom unsigned.
template <class L>
bool inside_overview(CpuState& c, u32 px, u32 py) {
  if (static_cast<i32>(px) < 0 || static_cast<i32>(py) < 0) return false;
  return px < static_cast<u32>(get(c, L::overview_width)) && py < static_cast<u32>(get(c, L::overview_height));
}

// Does no bounds check of its own. The pixel routines test inside_overview first;
// draw_overview_line does not, so its end points must already lie in the image.
template <class L>
u32 panel_pixel_address(CpuState& c, u32 px, u32 py) {
  return overview_origin<L>(c) + px + py * static_cast<u32>(get(c, L::panel_stride));
}

}  // namespace

// Entries are four bytes, so index 3 reads table + 12. An index of -1 reads entry 0 and one of
// 5000 reads the last entry, which lets callers pass coordinates off the map.
u32 overview_table_entry(CpuState& c, u32 table, i32 index) {
  const i32 i = std::clamp(index, 0, static_cast<i32>(overview_table_entries - 1));
  return rd32(c, table + 4 * static_cast<u32>(i));
}

// Arguments travel to the called routines in the guest registers, so each group of register writes
// belongs to the call right after it. Later draws overwrite earlier ones: the image must come
// before the marks, the route and the view rectangle.
template <class L>
void draw_overview_panel(CpuState& c) {
  constexpr recomp::Routine self = L::draw_overview_panel;
  recomp::function_entry(c, self);
  if constexpr (!L::is_dos) {
    put(c, L::overview_blanked, 0);
    GUEST_CALL(c, L::has_overview_structure, recomp::return_point(self, 1));
    // The answer comes back in the carry flag; clear means there is no such structure.
    if (!c.cf) {
      // No structure that allows the overview: the box and a pixel round
      // it in colour 0, and nothing else this frame.
      put(c, L::overview_blanked, 1);
      point_fill_clip_at_panel<L>(c);
      const i32 left = get(c, L::overview_box_left), top = get(c, L::overview_box_top);
      // The fill takes its right and bottom edges as inclusive. A box at left 10 with width 100
      // gives columns 9 to 110, which is the box and one pixel on either side.
      c.eax = static_cast<u32>(left - 1);
      c.ebx = static_cast<u32>(top - 1);
      c.ecx = static_cast<u32>(left + get(c, L::overview_box_width));
      c.edx = static_cast<u32>(top + get(c, L::overview_box_height));
      c.esi = 0;
      c.edi = get(c, L::panel_picture_address);
      GUEST_CALL(c, L::fill_solid_spans, recomp::return_point(self, 2));
      return recomp::guest_return(c);
    }
  }
  GUEST_CALL(c, L::step_overview_blink, recomp::return_point(self, 3));
  const u32 border = static_cast<u32>(get(c, L::overview_border_countdown));
  // Counts the calls that still draw the border: a value of 3 gives it in this call and the next
  // two, and 0 leaves it alone until the countdown is set again.
  if (border != 0) {
    put(c, L::overview_border_countdown, border - 1);
    point_fill_clip_at_panel<L>(c);
    const i32 left = get(c, L::overview_left), top = get(c, L::overview_top);
    c.eax = static_cast<u32>(left - 1);
    c.ebx = static_cast<u32>(top - 1);
    c.ecx = static_cast<u32>(left + get(c, L::overview_width));
    c.edx = static_cast<u32>(top + get(c, L::overview_height));
    c.esi = 0;
    // The corners are panel coordinates here, so the base is the panel picture and not the
    // overview's first byte.
    c.edi = get(c, L::panel_picture_address);
    GUEST_CALL(c, L::draw_span_rectangle_outline, recomp::return_point(self, 4));
  }
  GUEST_CALL(c, L::update_overview_blink_marks, recomp::return_point(self, 5));

  // Bit 1 is set when terrain is shown and bit 0 when territory is shown. Terrain_off 0 with
  // territory_on 1 gives 3, the translucent blend; terrain_off 1 with territory_on 1 gives 1, the
  // remapped image. Only AL changes; the upper bytes of EAX stay.
  c.eax = (c.eax & 0xFFFFFF00u) |
          static_cast<u8>(((get(c, L::overview_terrain_off) ^ 1) << 1) | get(c, L::overview_territory_on));
  const u8 selector = recomp::al(c);
  if (selector == 0) {
    GUEST_CALL(c, L::copy_span_unrolled, L::overview_span_copy_return);
  } else if (selector == 2) {
    GUEST_CALL(c, L::copy_overview_image, recomp::return_point(self, 6));
  } else if (selector < 2) {
    GUEST_CALL(c, L::draw_span_remapped_unrolled, recomp::return_point(self, 7));
  } else {
    GUEST_CALL(c, L::draw_span_translucent_unrolled, recomp::return_point(self, 8));
  }
  GUEST_CALL(c, L::draw_overview_object_marks, recomp::return_point(self, 9));
  GUEST_CALL(c, L::draw_overview_route, recomp::return_point(self, 10));

  // The view rectangle in overview pixels, clipped by the panel's clip.
  c.eax = overview_table_entry(c, L::overview_x_table, get(c, L::camera_x));
  c.ebx = overview_table_entry(c, L::overview_y_table, get(c, L::camera_y));
  // The scaled size is added to the scaled corner instead of scaling the far corner, so the frame
  // keeps one size wherever the camera stands. A view width of 0 would look up index -1, which
  // clamps to entry 0.
  c.ecx = overview_table_entry(c, L::overview_x_table, static_cast<i32>(rd32(c, L::view_width.address) - 1)) + c.eax;
  c.edx = overview_table_entry(c, L::overview_y_table, static_cast<i32>(rd32(c, L::view_height.address) - 1)) + c.ebx;
  c.esi = get(c, L::view_frame_colour);
  c.edi = overview_origin<L>(c);
  GUEST_CALL(c, L::draw_span_rectangle_outline, recomp::return_point(self, 11));

  // The same test made draw_overview_object_marks fill the label map earlier in this call.
  if (get(c, L::overview_labels_on) == 1) {
    GUEST_CALL(c, L::draw_overview_pointer_label, recomp::return_point(self, 12));
  }
  recomp::guest_return(c);
}

// Each six-byte record holds x and y as 16-bit map positions, then the panel colour and the label
// byte. Where marks share a pixel the later one wins, except that a panel pixel of the protected
// colour stays.
template <class L>
void draw_overview_object_marks(CpuState& c) {
  recomp::function_entry(c, L::draw_overview_object_marks);
  const u32 width = static_cast<u32>(get(c, L::overview_width));
  const bool labels = get(c, L::overview_labels_on) == 1;
  if (labels) {
    // Whole dwords: the last one to three bytes keep their values.
    const u32 map = get(c, L::overview_label_map);
    c.ecx = (width * static_cast<u32>(get(c, L::overview_height))) >> 2;
    // Sets the map's bytes to 255, which remains wherever no mark writes its label byte.
    c.eax = 0xFFFFFFFFu;
    for (c.edi = map; c.ecx != 0; --c.ecx, c.edi += 4) wr32(c, c.edi, c.eax);
  }
  const u32 origin = overview_origin<L>(c);
  const u32 stride = static_cast<u32>(get(c, L::panel_stride));
  const u32 count = get(c, L::overview_object_mark_count);
  c.esi = L::overview_object_marks;
  for (u32 i = 0; i < count; ++i, c.esi += object_mark_size) {
    const u32 px = overview_table_entry(c, L::overview_x_table, rd16(c, c.esi));
    const u32 py = overview_table_entry(c, L::overview_y_table, rd16(c, c.esi + 2));
    c.edi = origin + px + py * stride;
    if (rd8(c, c.edi) != object_mark_protected_colour) wr8(c, c.edi, rd8(c, c.esi + 4));
    // The label map is packed at the overview's width, while the panel uses its stride. The label
    // is written even where the protected colour kept the mark off the panel.
    if (labels) wr8(c, get(c, L::overview_label_map) + px + py * width, rd8(c, c.esi + 5));
    recomp::service_check(c);
  }
  recomp::guest_return(c);
}

// Integer error stepping from (EAX, EBX) to (ECX, EDX), both ends included. All registers are
// restored, and draw_overview_route relies on that to carry ECX and EDX into the next segment.
template <class L>
void draw_overview_line(CpuState& c) {
  recomp::function_entry(c, L::draw_overview_line);
  recomp::push_all_registers(c);
  i32 x0 = static_cast<i32>(c.eax), y0 = static_cast<i32>(c.ebx);
  i32 x1 = static_cast<i32>(c.ecx), y1 = static_cast<i32>(c.edx);
  const u32 stride = static_cast<u32>(get(c, L::panel_stride));
  const u8 colour = static_cast<u8>(get(c, L::route_line_colour));
  if (x0 != x1 || y0 != y1) {
    // Going left to right keeps dx from being negative, so only the row step needs a sign.
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    const i32 dx = x1 - x0;
    i32 dy = y1 - y0;
    u32 row_step = stride;
    if (dy < 0) {
      dy = -dy;
      // Wraps on purpose: adding this unsigned value to the address moves up one row.
      row_step = 0u - stride;
    }
    u32 p = panel_pixel_address<L>(c, static_cast<u32>(x0), static_cast<u32>(y0));
    if (dx > dy) {
      // With dx 4 and dy 1 the error runs 2, 1, 0, then -1, which becomes 3 and steps a row.
      // Columns 0 to 2 lie on the first row, 3 and 4 on the second.
      i32 error = dx >> 1;
      for (i32 n = dx; n != 0; --n) {
        wr8(c, p, colour);
        ++p;
        error -= dy;
        if (error < 0) {
          error += dx;
          p += row_step;
        }
        recomp::service_check(c);
      }
    } else {
      i32 error = dy >> 1;
      for (i32 n = dy; n != 0; --n) {
        wr8(c, p, colour);
        p += row_step;
        error -= dx;
        if (error < 0) {
          error += dy;
          ++p;
        }
        recomp::service_check(c);
      }
    }
  }
  // The last pixel, from the panel origin afresh.
  wr8(c, panel_pixel_address<L>(c, static_cast<u32>(x1), static_cast<u32>(y1)), colour);
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

// Joins the points up to the first negative x. A negative first x draws nothing, and a single
// point draws only the end mark.
template <class L>
void draw_overview_route(CpuState& c) {
  constexpr recomp::Routine self = L::draw_overview_route;
  recomp::function_entry(c, self);
  c.esi = L::route_point_list;
  if (static_cast<i32>(rd32(c, c.esi)) < 0) return recomp::guest_return(c);
  c.eax = overview_table_entry(c, L::overview_x_table, static_cast<i32>(rd32(c, c.esi)));
  c.ebx = overview_table_entry(c, L::overview_y_table, static_cast<i32>(rd32(c, c.esi + 4)));
  // The list's last entry ends the route whatever it holds.
  for (u32 entry = 1; entry < L::route_preview_entries; ++entry) {
    c.esi += route_point_size;
    const i32 x = static_cast<i32>(rd32(c, c.esi));
    if (x < 0) break;
    c.ecx = overview_table_entry(c, L::overview_x_table, x);
    c.edx = overview_table_entry(c, L::overview_y_table, static_cast<i32>(rd32(c, c.esi + 4)));
    GUEST_CALL(c, L::draw_overview_line, recomp::return_point(self, 1));
    // The end of this segment is the start of the next, and after the loop EAX and EBX hold the
    // route's last point.
    c.eax = c.ecx;
    c.ebx = c.edx;
    recomp::service_check(c);
  }
  // The end mark: the point and its four diagonal neighbours.
  recomp::set_cl(c, rd8(c, L::overview_side_colours + get(c, L::local_player_side)) + 4);
  // Copied out because the loop below reuses EAX and EBX. At x 0 the left neighbours wrap to
  // 0xFFFFFFFF, which plot_overview_pixel rejects as negative.
  const u32 x = c.eax, y = c.ebx;
  const u32 mark[5][2] = {{x, y}, {x - 1, y - 1}, {x + 1, y - 1}, {x + 1, y + 1}, {x - 1, y + 1}};
  for (u32 k = 0; k < 5; ++k) {
    c.eax = mark[k][0];
    c.ebx = mark[k][1];
    GUEST_CALL(c, L::plot_overview_pixel, recomp::return_point(self, 2 + k));
  }
  recomp::guest_return(c);
}

// Writes CL at (EAX, EBX), or nothing when the point is outside the image; all registers are kept.
template <class L>
void plot_overview_pixel(CpuState& c) {
  recomp::function_entry(c, L::plot_overview_pixel);
  recomp::push_all_registers(c);
  if (inside_overview<L>(c, c.eax, c.ebx)) wr8(c, panel_pixel_address<L>(c, c.eax, c.ebx), recomp::cl(c));
  recomp::pop_all_registers(c);
  recomp::guest_return(c);
}

template <class L>
void read_overview_pixel(CpuState& c) {
  recomp::function_entry(c, L::read_overview_pixel);
  // EDX keeps its value outside the image; inside, ZF tells a pixel of 0.
  if (inside_overview<L>(c, c.eax, c.ebx)) {
    // The byte is widened, so the whole of EDX is replaced. Outside the image ZF is left as it
    // was, too.
    c.edx = rd8(c, panel_pixel_address<L>(c, c.eax, c.ebx));
    c.zf = c.edx == 0;
  }
  recomp::guest_return(c);
}

KOLV_FOR_BOTH_RELEASES(draw_overview_panel)
KOLV_FOR_BOTH_RELEASES(draw_overview_object_marks)
KOLV_FOR_BOTH_RELEASES(draw_overview_route)
KOLV_FOR_BOTH_RELEASES(draw_overview_line)
KOLV_FOR_BOTH_RELEASES(plot_overview_pixel)
KOLV_FOR_BOTH_RELEASES(read_overview_pixel)

}  // namespace kolv
